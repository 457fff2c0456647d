#pragma once
// The desktop program's start-up and shutdown around the core ones: the warning when a database
// cannot be opened, the number format, the splash window, the password check and the main window.

#include "app/appstate.h"
#include "app/documents.h"
#include "app/regional.h"
#include "widgets/prompter.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

namespace kalviren::gui {

class MainWindow;

// The program's icon: a rising price line on a dark square, drawn rather than shipped.
QIcon programIcon();

// Loads Qt's own Italian texts (the buttons and captions of the file, colour and print dialogs,
// the context menus of the edit boxes) into the application, whatever the system's language.
// False when the translation files are not installed: those texts then stay in English.
bool installQtItalian();

struct LaunchOptions {
    QString programDir;   // with a trailing "/"
    QString commandLine;  // the user password, if given
    bool splash = true;
    UrlOpener urlOpener;  // how documents are opened; empty: the desktop's default programs
};

class Program {
public:
    enum class Outcome { Running, Ended, Failed };

    // Asks the password when the command line does not carry it; true when the user got through.
    using PasswordAsker = std::function<bool(app::AppState&)>;

    explicit Program(Prompter& prompter);
    ~Program();

    // Runs start-up; on Running the main window is shown.
    Outcome start(const LaunchOptions& options);
    // The shutdown sequence; runs once, also when the main window closes.
    void shutdown();

    void setPasswordAsker(PasswordAsker asker) { m_askPassword = std::move(asker); }
    app::AppState& state() { return m_state; }
    MainWindow* mainWindow() const { return m_main.get(); }
    app::RegionalSwap& regional() { return m_regional; }

private:
    void showSplash();

    Prompter& m_prompter;
    app::AppState m_state;
    app::RegionalSwap m_regional;
    std::unique_ptr<MainWindow> m_main;
    PasswordAsker m_askPassword;
    bool m_shutDown = false;
};

}  // namespace kalviren::gui
