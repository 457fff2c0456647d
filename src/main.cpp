// kalviren: the desktop program. Its command line is the user password; KALVIREN_PASSWORD does the
// same without showing it in the process list, and KALVIREN_NO_SPLASH=1 skips the splash wait.

#include "app/appstate.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "app/programdir.h"
#include "widgets/prompter.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(kalviren::app::kProductName));
    QApplication::setApplicationName(kalviren::app::appTitle());
    QApplication::setWindowIcon(kalviren::gui::programIcon());
    kalviren::gui::installQtItalian();

    QString commandLine = QApplication::arguments().mid(1).join(' ');
    if (commandLine.isEmpty()) commandLine = qEnvironmentVariable("KALVIREN_PASSWORD");

    kalviren::gui::DialogPrompter prompter;
    kalviren::gui::Program program(prompter);
    kalviren::gui::LaunchOptions options;
    options.programDir = kalviren::app::defaultProgramDir();
    options.commandLine = commandLine;
    options.splash = qEnvironmentVariable("KALVIREN_NO_SPLASH") != "1";

    switch (program.start(options)) {
    case kalviren::gui::Program::Outcome::Failed: return 1;
    case kalviren::gui::Program::Outcome::Ended: return 0;
    case kalviren::gui::Program::Outcome::Running: break;
    }
    // Closing the main window ends the event loop; the shutdown sequence runs after it.
    const int code = QApplication::exec();
    program.shutdown();
    return code;
}
