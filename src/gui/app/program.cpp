/*
 * Runs the program's start-up and shutdown around the main window. start opens the databases
 * through app::startupCore and applies the number-format swap when configured. It then shows the
 * splash, asks for the password unless the command line carries it, rewrites a clear-text password
 * as a hash, and builds, loads and shows MainWindow. shutdown saves the window placement and the
 * configuration through app::shutdownCore, gives the number format back and destroys the window.
 * m_shutDown lets shutdown run only once, and the destructor also calls it. The splash picture and
 * the program icon are drawn in code.
 */
#include "app/program.h"

#include "app/mainwindow.h"
#include "app/password.h"
#include "app/passworddialog.h"
#include "app/startup.h"
#include "app/systemsettings.h"

#include <QApplication>
#include <QDate>
#include <QEventLoop>
#include <QFont>
#include <QLibraryInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>
#include <QTranslator>

namespace kalviren::gui {

namespace {

// The splash picture: 7500 by 4305 twips, drawn here rather than shipped.
QPixmap splashPicture(const QString& title) {
    // The twip sizes become pixels; at 96 dots per inch (15 twips per pixel) the picture is
    // 7500/15 = 500 by 4305/15 = 287 pixels.
    const double t = twipsPerPixel();
    QPixmap pix(qRound(7500 / t), qRound(4305 / t));
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, pix.height());
    g.setColorAt(0, QColor(14, 44, 82));
    g.setColorAt(1, QColor(6, 20, 40));
    p.fillRect(pix.rect(), g);

    // A rising price line across the lower half.
    QPen line(QColor(90, 200, 120), 3);
    p.setPen(line);
    const int w = pix.width();
    const int h = pix.height();
    // Heights are percentages of the picture, so smaller values sit higher. The twelve points make
    // eleven segments, with x running from 0.08 to 0.08 + 0.077 × 11 = 0.927 of the width.
    const int ys[] = {80, 74, 77, 66, 70, 58, 61, 50, 54, 42, 46, 34};
    for (int i = 0; i + 1 < 12; ++i) {
        p.drawLine(QPointF(w * (0.08 + 0.077 * i), h * ys[i] / 100.0),
                   QPointF(w * (0.08 + 0.077 * (i + 1)), h * ys[i + 1] / 100.0));
    }
    p.setPen(Qt::white);
    QFont big = p.font();
    big.setPointSize(30);
    big.setBold(true);
    p.setFont(big);
    // The title fills the band from h/10 to h/10 + h/4 = 35% of the height, where the subtitle
    // begins.
    p.drawText(QRect(0, h / 10, w, h / 4), Qt::AlignHCenter | Qt::AlignVCenter, title);
    QFont small = p.font();
    small.setPointSize(11);
    small.setBold(false);
    p.setFont(small);
    p.drawText(QRect(0, h * 35 / 100, w, h / 10), Qt::AlignHCenter,
               "Analisi tecnica e gestione dei portafogli");
    p.drawText(QRect(0, h * 86 / 100, w, h / 10), Qt::AlignHCenter, "Caricamento in corso ...");
    return pix;
}

}  // namespace

// QTranslator looks for Qt's own qtbase catalogue for it_IT in Qt's translations folder, then
// falls back to the shorter locale names. The translator is parented to the application so it
// lives as long as the application does. When loading fails it is deleted and false is returned;
// otherwise the result is whether the install succeeded.
bool installQtItalian() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QIcon programIcon() {
    QIcon icon;
    // One pixmap per size lets QIcon pick the closest for each use. The pen width is at least 1.5
    // pixels: 16/12 ≈ 1.33 becomes 1.5, while 48 gives 4.
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pix(size, size);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(14, 44, 82));
        p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        p.setPen(QPen(QColor(90, 200, 120), std::max(1.5, size / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double s = size;
        const QPointF points[] = {{s * 0.15, s * 0.75}, {s * 0.38, s * 0.55}, {s * 0.55, s * 0.65}, {s * 0.85, s * 0.25}};
        p.drawPolyline(points, 4);
        // Painting must end before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pix);
    }
    return icon;
}

Program::Program(Prompter& prompter) : m_prompter(prompter) {
    // start calls this callable; it returns true only when the dialog is accepted. The dialog is
    // built at that point with the initial password shown in its note.
    m_askPassword = [this](app::AppState& state) {
        PasswordDialog dialog(*state.systemDb, m_prompter, app::initialPassword());
        return dialog.exec() == QDialog::Accepted;
    };
}

// Since shutdown returns at once after a first run or a failed start, destruction then does
// nothing more.
Program::~Program() { shutdown(); }

void Program::showSplash() {
    QSplashScreen splash(splashPicture(app::appTitle()), Qt::WindowStaysOnTopHint);
    splash.show();
    splash.repaint();
    // Four seconds on screen while the event loop keeps running.
    QEventLoop wait;
    // A nested event loop lets the splash keep painting for 4000 ms. The timer's context is the
    // loop, and the splash is closed when the loop ends.
    QTimer::singleShot(4000, &wait, &QEventLoop::quit);
    wait.exec();
    splash.close();
}

Program::Outcome Program::start(const LaunchOptions& options) {
    auto started = app::startupCore(m_state, {options.programDir, options.commandLine, QDate::currentDate()});
    if (!started) {
        m_prompter.error(nullptr, app::kDatabaseWarningCaption, started.error(), {}, Prompter::Icon::Warning);
        m_shutDown = true;  // nothing to save: the configuration stays as it was
        m_state.dataDb.reset();
        // Both databases close before Failed is returned, and m_shutDown stops shutdown from
        // writing anything later.
        m_state.systemDb.reset();
        return Outcome::Failed;
    }

    // The swap happens only when the setting is exactly 1, before the splash and the password
    // window.
    if (m_state.config.startup.scambiaImpostazioniInternazionali == 1) m_regional.apply();
    if (options.splash) showSplash();

    if (!app::commandLineMatches(m_state.commandLineArg, m_state.userPassword)) {
        if (!m_askPassword(m_state)) {
            // "Annulla": the databases close and the program ends without rewriting anything.
            m_state.dataDb.reset();
            m_state.systemDb.reset();
            // On this path the number format is given back here, because shutdown will return at
            // once.
            m_regional.restore();
            m_shutDown = true;
            return Outcome::Ended;
        }
    }
    // A configuration file that held nothing usable is said once; shutdown keeps it aside.
    if (const QString notice = app::configNotice(m_state, true); !notice.isEmpty())
        m_prompter.message(nullptr, Prompter::Icon::Warning, m_state.appTitle, notice);

    // A password still kept in the clear by an older release is rewritten as a hash.
    if (!app::isPasswordHash(m_state.userPassword)) {
        const QString hashed = app::hashPassword(m_state.userPassword);
        // When the write fails, userPassword keeps the clear text, so the value in memory stays in
        // the same form as the stored one.
        if (store::writeUserPassword(*m_state.systemDb, hashed)) m_state.userPassword = hashed;
    }

    m_main = std::make_unique<MainWindow>(m_state, m_regional, m_prompter);
    m_main->setWindowIcon(programIcon());
    if (options.urlOpener) m_main->setUrlOpener(options.urlOpener);
    // load runs before show, so placement, status panels and the last portfolio are in place
    // before the window appears.
    m_main->load();
    m_main->show();
    return Outcome::Running;
}

void Program::shutdown() {
    if (m_shutDown) return;
    m_shutDown = true;
    if (m_main) {
        // Placement is saved first, while the window still exists, then the window is hidden while
        // the configuration is written.
        m_main->savePlacement();
        m_main->hide();
    }
    auto saved = app::shutdownCore(m_state);
    // The number format is given back even when saving failed; the error is reported afterwards.
    m_regional.restore();
    if (!saved) {
        m_prompter.error(nullptr, m_state.appTitle, saved.error(),
                         "Impossibile salvare le impostazioni nel file di configurazione: ", Prompter::Icon::Warning);
    }
    // The main window is destroyed only after the configuration has been saved.
    m_main.reset();
}

}  // namespace kalviren::gui
