// The windows of start-up: the password dialogs, the preferences, the desktop program's start and
// shutdown, and the main window's placement.

#include "app/introwindow.h"
#include "app/mainwindow.h"
#include "app/password.h"
#include "app/passworddialog.h"
#include "app/preferencesdialog.h"
#include "app/program.h"
#include "app/startup.h"
#include "app/systemsettings.h"
#include "gui/scriptedprompter.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// Every test gets its own program folder and its own per-user settings store.
class StartupWindows : public ::testing::Test {
protected:
    // Both native and INI user-scope settings are redirected, so saved window placement stays
    // inside this test's folder in either format.
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_tmp.path() + "settings");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_tmp.path() + "settings");
        // Ends with a slash because file names are appended straight to it.
        home = m_tmp.path() + "home/";
    }

    // Starts the core on home; EXPECT is used because ASSERT cannot appear in a function that
    // returns a value. r.error() is read only when the start failed.
    app::AppState startedState() {
        app::AppState s;
        auto r = app::startupCore(s, {home, QString(), QDate::currentDate()});
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
        return s;
    }

    TempFolder m_tmp;
    QString home;
    ScriptedPrompter prompter;
};

// No splash, and a URL opener that claims success, so starting the program opens nothing.
// commandLine carries the password given at launch.
gui::LaunchOptions launch(const QString& home, const QString& commandLine) {
    gui::LaunchOptions o;
    o.programDir = home;
    o.commandLine = commandLine;
    o.splash = false;
    o.urlOpener = [](const QUrl&) { return true; };
    return o;
}

}  // namespace

// A hash of "giusta" is stored. A wrong entry shows one Critical message and leaves the dialog
// unaccepted. The right password, surrounded by spaces, is accepted without another message, so
// the entry is trimmed.
TEST_F(StartupWindows, PasswordDialogRefusesAWrongPasswordAndAcceptsTheRightOne) {
    app::AppState s = startedState();
    ASSERT_TRUE(store::writeUserPassword(*s.systemDb, app::hashPassword("giusta")).ok());

    gui::PasswordDialog dialog(*s.systemDb, prompter, "kalviren");
    EXPECT_EQ(dialog.windowTitle(), "Digitazione Password ...");
    // The entry takes at most 12 characters and hides what is typed.
    EXPECT_EQ(dialog.entry()->maxLength(), 12);
    EXPECT_EQ(dialog.entry()->echoMode(), QLineEdit::Password);

    QTest::keyClicks(dialog.entry(), "sbagliata");
    dialog.okButton()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Password non valida, reinserire !!!");
    EXPECT_EQ(prompter.shown[0].caption, "Kalviren  v9");
    EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    dialog.entry()->clear();
    QTest::keyClicks(dialog.entry(), " giusta ");
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(prompter.shown.size(), 1u);
}

// On a mismatch, one message appears and the initial password remains stored. A matching pair
// stores a hash that verifies against "nuova1".
TEST_F(StartupWindows, PasswordChangeNeedsTheVerificationAndStoresAHash) {
    app::AppState s = startedState();
    gui::PasswordChangeDialog dialog(*s.systemDb, prompter);
    EXPECT_EQ(dialog.windowTitle(), "Imposta Nuova Password Utente ...");

    QTest::keyClicks(dialog.passwordEntry(), "nuova1");
    QTest::keyClicks(dialog.verifyEntry(), "nuova2");
    dialog.okButton()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Nuova Password e Verifica discordanti, reinserire !!!");
    // After the message, focus returns to the password entry, unless the dialog is not visible.
    EXPECT_TRUE(dialog.passwordEntry()->hasFocus() || !dialog.isVisible());
    EXPECT_TRUE(app::passwordMatches(app::initialPassword(), store::readSystemSettings(*s.systemDb)->userPassword))
        << "nothing stored after a mismatch";

    dialog.verifyEntry()->clear();
    QTest::keyClicks(dialog.verifyEntry(), "nuova1");
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QString stored = store::readSystemSettings(*s.systemDb)->userPassword;
    EXPECT_TRUE(app::isPasswordHash(stored));
    EXPECT_TRUE(app::passwordMatches("nuova1", stored));
}

// A plain-text password is stored directly. The command line " vecchia " matches it once trimmed,
// so the asker is never called, and after the start the stored value has been rewritten as a hash.
TEST_F(StartupWindows, ProgramStartsWithThePasswordOnTheCommandLineAndRewritesALegacyClearValue) {
    {
        app::AppState s = startedState();
        ASSERT_TRUE(store::writeUserPassword(*s.systemDb, "vecchia").ok());  // as an older release kept it
    }
    gui::Program program(prompter);
    bool asked = false;
    program.setPasswordAsker([&](app::AppState&) {
        asked = true;
        return false;
    });
    // Outcome::Running means the password was accepted and a main window exists.
    ASSERT_EQ(program.start(launch(home, " vecchia ")), gui::Program::Outcome::Running);
    EXPECT_FALSE(asked);
    ASSERT_NE(program.mainWindow(), nullptr);
    EXPECT_EQ(program.mainWindow()->windowTitle(), "Kalviren  v9");
    EXPECT_EQ(program.mainWindow()->statusPanel(1)->text(), "Nessun Portafoglio Attivo.");
    EXPECT_EQ(program.mainWindow()->statusPanel(2)->text(), "KalDatiV9.db");
    EXPECT_EQ(program.mainWindow()->statusPanel(4)->text(), QDate::currentDate().toString("dd/MM/yy"));
    const QString stored = store::readSystemSettings(*program.state().systemDb)->userPassword;
    EXPECT_TRUE(app::isPasswordHash(stored));
    EXPECT_TRUE(app::passwordMatches("vecchia", stored));
    // Shutdown must add no messages.
    program.shutdown();
    EXPECT_TRUE(prompter.shown.empty());
}

// When the asker refuses, start ends with no main window, and Kalviren.ini is left byte for byte
// as it was.
TEST_F(StartupWindows, CancellingThePasswordEndsWithoutRewritingAnything) {
    { startedState(); }
    const QByteArray config = test::readAll(home + "Kalviren.ini");
    gui::Program program(prompter);
    program.setPasswordAsker([](app::AppState&) { return false; });
    EXPECT_EQ(program.start(launch(home, "sbagliata")), gui::Program::Outcome::Ended);
    EXPECT_EQ(program.mainWindow(), nullptr);
    program.shutdown();
    EXPECT_EQ(test::readAll(home + "Kalviren.ini"), config);
}

// A database file that is not SQLite makes start fail with one warning naming the path and the
// reason, and the file is left untouched.
TEST_F(StartupWindows, DamagedDatabaseShowsTheWarningAndStops) {
    { startedState(); }
    test::writeAll(home + "KalDatiV9.db", "rotto");
    gui::Program program(prompter);
    EXPECT_EQ(program.start(launch(home, "")), gui::Program::Outcome::Failed);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Applicazione Kalviren ...");
    EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Warning);
    EXPECT_EQ(prompter.shown[0].text, "Errore: impossibile aprire il Data Base " + home +
                                          "KalDatiV9.db: Il file non è un archivio di dati valido (file is not a database)");
    EXPECT_EQ(test::readAll(home + "KalDatiV9.db"), "rotto");
}

// An unreadable configuration is reported once, and the defaults are used. At shutdown the file is
// set aside as Kalviren.ini.illeggibile, so the next start is silent.
TEST_F(StartupWindows, AnUnreadableConfigurationIsSaidOnceAtStartAndKeptAsideAtExit) {
    { startedState(); }
    // The length 16 is passed explicitly because the literal contains a zero byte, which would
    // otherwise end the QByteArray there.
    test::writeAll(home + "Kalviren.ini", QByteArray("\x7f" "ELF\x02\x01\x01\x00 binario", 16));
    {
        gui::Program program(prompter);
        program.setPasswordAsker([](app::AppState&) { return true; });
        ASSERT_EQ(program.start(launch(home, "")), gui::Program::Outcome::Running);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].caption, "Kalviren  v9");
        EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Warning);
        EXPECT_TRUE(prompter.shown[0].text.startsWith("Il file di configurazione " + home + "Kalviren.ini"));
        EXPECT_EQ(program.state().config, app::defaultConfigSettings(QDate::currentDate()));
        program.shutdown();
    }
    EXPECT_TRUE(QFile::exists(home + "Kalviren.ini.illeggibile"));
    prompter.shown.clear();
    gui::Program again(prompter);
    again.setPasswordAsker([](app::AppState&) { return true; });
    ASSERT_EQ(again.start(launch(home, "")), gui::Program::Outcome::Running);
    EXPECT_TRUE(prompter.shown.empty()) << "said once";
}

// shutdownCore saves the portfolio row and the start-up settings. At the next start that
// portfolio, rn 1 as the first row, becomes current and is named in status panel 1.
TEST_F(StartupWindows, LastPortfolioOpensAtStart) {
    {
        app::AppState s = startedState();
        s.dataDb->exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Pensione', 'Banca Uno')");
        s.config.startup.ultimoPortafoglio = "Pensione";
        s.config.startup.apriUltimoPortafoglio = 1;
        ASSERT_TRUE(app::shutdownCore(s).ok());
    }
    gui::Program program(prompter);
    program.setPasswordAsker([](app::AppState&) { return true; });
    ASSERT_EQ(program.start(launch(home, "")), gui::Program::Outcome::Running);
    EXPECT_EQ(program.state().currentPortfolio.rn, 1);
    EXPECT_EQ(program.mainWindow()->statusPanel(1)->text(), "Portafoglio Attivo:   Pensione   [Banca Uno]");
}

// Only width and height are compared in twips, within 1 for rounding; for example, 800 pixels at
// 15 twips per pixel is saved as 12000. On restore, the pixel geometry comes back exactly.
TEST_F(StartupWindows, PlacementIsSavedInTwipsAndRestored) {
    EXPECT_FALSE(gui::MainWindow::placementFromSettings().has_value()) << "nothing stored on a first start";
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Offset a tenth across and an eighth down at half size, so the rectangle lies inside the
    // screen and initialGeometry keeps it unchanged.
    const QRect chosen(available.x() + available.width() / 10, available.y() + available.height() / 8,
                       available.width() / 2, available.height() / 2);
    {
        gui::Program program(prompter);
        program.setPasswordAsker([](app::AppState&) { return true; });
        ASSERT_EQ(program.start(launch(home, "")), gui::Program::Outcome::Running);
        program.mainWindow()->setGeometry(chosen);
        program.shutdown();
    }
    const double t = gui::twipsPerPixel();
    const std::optional<QRect> saved = gui::MainWindow::placementFromSettings();
    ASSERT_TRUE(saved.has_value());
    EXPECT_NEAR(saved->width(), chosen.width() * t, 1.0);
    EXPECT_NEAR(saved->height(), chosen.height() * t, 1.0);

    gui::Program program(prompter);
    program.setPasswordAsker([](app::AppState&) { return true; });
    ASSERT_EQ(program.start(launch(home, "")), gui::Program::Outcome::Running);
    EXPECT_EQ(program.mainWindow()->geometry(), chosen);
}

// First start with the introduction on and the tip levels off: the window covers at least three
// quarters of the screen each way, and the introduction's sub-window fits whole inside the child
// area.
TEST_F(StartupWindows, FirstStartTakesAShareOfTheScreenAndTheIntroductionIsInsideIt) {
    {
        app::AppState s = startedState();
        s.systemDb->exec("UPDATE Preferenze SET FlagIntro = 1, FlagLivello1 = 0, FlagLivello2 = 0, FlagLivello3 = 0");
    }
    gui::Program program(prompter);
    program.setPasswordAsker([](app::AppState&) { return true; });
    ASSERT_EQ(program.start(launch(home, "")), gui::Program::Outcome::Running);
    gui::MainWindow* main = program.mainWindow();
    // Lets pending layout and geometry events settle before anything is measured.
    QApplication::processEvents();

    const QRect available = main->screen()->availableGeometry();
    const QRect frame = main->geometry();
    EXPECT_TRUE(available.contains(frame)) << "main window inside the screen";
    EXPECT_GE(frame.width(), available.width() * 3 / 4);
    EXPECT_GE(frame.height(), available.height() * 3 / 4);

    auto* intro = main->findChild<gui::IntroWindow*>();
    ASSERT_NE(intro, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(intro->parentWidget());
    ASSERT_NE(sub, nullptr);
    const QRect area = main->childArea()->viewport()->rect();
    EXPECT_GE(sub->x(), 0);
    EXPECT_GE(sub->y(), 0);
    EXPECT_TRUE(area.contains(sub->geometry())) << "the introduction is whole inside the child area";
    EXPECT_GE(intro->width(), intro->minimumSizeHint().width());
    EXPECT_GE(intro->height(), intro->minimumSizeHint().height()) << "its texts and buttons all show";
}

// initialGeometry cases: with nothing stored, 85% of 1600 is 1360 at x 120, and 85% of 870 is 739
// at y 30 + 65 = 95. The rectangle below the screen is pulled back so that its right and bottom
// edges meet the screen's, giving x 1600 - 800 = 800 and y 900 - 600 = 300. An oversized rectangle
// becomes the available area.
TEST(MainWindowPlacement, StoredPlacementIsKeptInsideTheScreen) {
    const QRect available(0, 30, 1600, 870);  // a screen with a panel along its top
    struct Case {
        const char* name;
        std::optional<QRect> stored;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {"first start: 85% each way, centred", std::nullopt, QRect(120, 95, 1360, 739)},
        {"inside: kept", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {"left of the screen: moved in", QRect(-500, 100, 800, 600), QRect(0, 100, 800, 600)},
        {"below the screen (a monitor since removed)", QRect(2000, 1200, 800, 600), QRect(800, 300, 800, 600)},
        {"larger than the screen: shrunk to it", QRect(-10, 0, 2000, 1000), QRect(0, 30, 1600, 870)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gui::MainWindow::initialGeometry(c.stored, available), c.expected);
    }
}

// OK writes the flags to the system database and to state.introFlags, and writes the start options
// to the configuration. Standalone, the internet and MetaStock buttons are disabled.
TEST_F(StartupWindows, PreferencesStoreTheFlagsAndTheStartOptions) {
    app::AppState s = startedState();
    app::RegionalSwap regional;
    // The swap is applied first, so that clearing the box can be seen to undo it.
    regional.apply();
    s.config.startup.scambiaImpostazioniInternazionali = 1;

    gui::PreferencesDialog dialog(s, regional, prompter);
    EXPECT_EQ(dialog.windowTitle(), "Preferenze dell'Utente ...");
    EXPECT_FALSE(dialog.internetOptionsButton()->isEnabled());
    EXPECT_FALSE(dialog.metaStockOptionsButton()->isEnabled());
    EXPECT_TRUE(dialog.regionalSwap()->isChecked());
    EXPECT_FALSE(dialog.lastDatabase()->isChecked());

    dialog.livello2()->setChecked(false);
    dialog.intro()->setChecked(false);
    dialog.lastDatabase()->setChecked(true);
    dialog.lastPortfolio()->setChecked(true);
    dialog.regionalSwap()->setChecked(false);
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const auto flags = store::readSystemSettings(*s.systemDb)->intro;
    EXPECT_EQ(flags.flagLivello1, 1);
    EXPECT_EQ(flags.flagLivello2, 0);
    EXPECT_EQ(flags.flagIntro, 0);
    EXPECT_EQ(s.introFlags.flagLivello2, 0);
    // Checking "last database" stores the current database file name.
    EXPECT_EQ(s.config.startup.ultimoDatabase, "KalDatiV9.db");
    EXPECT_EQ(s.config.startup.apriUltimoPortafoglio, 1);
    EXPECT_EQ(s.config.startup.scambiaImpostazioniInternazionali, 0);
    EXPECT_FALSE(regional.isApplied()) << "turning the swap off restores the number format at once";
}

// Every ToolTip row, including one added for an unknown code, has Flag reset at the moment of the
// click. Cancelling the dialog afterwards still rejects it but does not undo the reset.
TEST_F(StartupWindows, ResetTipsTurnsEveryTipBackOn) {
    app::AppState s = startedState();
    s.systemDb->exec("UPDATE ToolTip SET Flag = 0");
    s.systemDb->exec("INSERT INTO ToolTip (IDComando, Flag) VALUES ('99.99.00.00', 0)");
    app::RegionalSwap regional;
    gui::PreferencesDialog dialog(s, regional, prompter);
    dialog.resetTipsButton()->click();
    store::Statement st(*s.systemDb, "SELECT COUNT(*) FROM ToolTip WHERE Flag = 0");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), 0);
    dialog.cancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// installQtItalian loads Qt's own Italian translations, so Qt's standard buttons and edit-box menu
// read in Italian.
TEST(QtTexts, QtsOwnDialogTextsReadInItalian) {
    ASSERT_TRUE(gui::installQtItalian()) << "qt6-translations-l10n provides qtbase_it.qm";
    // The standard buttons of Qt's dialogs (file, colour, print) and the edit boxes' menu.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annulla");
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), "&Copia");
    // Leave the other tests with Qt's texts as they found them.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}
