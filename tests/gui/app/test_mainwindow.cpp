// The main window: the command map, the command tips, the print and document commands, the view
// and window commands, the introduction window and the caps-lock panel.

#include "app/aboutdialog.h"
#include "app/commandmap.h"
#include "app/commandtip.h"
#include "app/introwindow.h"
#include "acquisition/metastockcommands.h"
#include "app/mainwindow.h"
#include "app/preferencesdialog.h"
#include "app/startup.h"
#include "gui/scriptedprompter.h"
#include "support/testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// Converts a UTF-8 string_view from the command map to QString, passing the length explicitly so
// the view never needs a terminating zero.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Each test starts the core in a fresh temporary folder, then builds a main window whose URL
// opening and tip windows are recorded instead of shown, so tests can check them through opened,
// shownTips and the scripted prompter.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Redirects native user-scope QSettings into the temporary folder, so anything the window
        // saves stays out of the real user store and out of the other tests.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        // The window cannot be built without a started core, so ASSERT ends the test at once with
        // the core's error message when startup fails.
        auto r = app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()});
        ASSERT_TRUE(r.ok()) << r.error().message;
        // The window reads the flags from the shared state each time a command runs, so later
        // tests can change state.introFlags without rebuilding the window.
        state.introFlags = {0, 0, 0, 0};  // no tips, no introduction, unless a test turns them on
        makeWindow();
    }

    // Builds a window from the current state; tests that change settings read only at construction
    // call it again. Reassigning the unique_ptr destroys the previous window.
    void makeWindow() {
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        // Records every URL and reports success, so document and help commands are checked by what
        // they asked to open, without launching anything.
        window->setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        // Records the tip's title, then lets tipScript decide. The returned bool tells the window
        // whether the command goes on, and with no script every tip counts as continued.
        window->tipper().setWindowRunner([this](gui::TipWindow& w) {
            shownTips << w.titleLabel()->text();
            if (tipScript) return tipScript(w);
            return true;
        });
    }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    QList<QUrl> opened;
    QStringList shownTips;
    // The current test's answer to a tip window; while it is empty, every tip is accepted.
    std::function<bool(gui::TipWindow&)> tipScript;
};

// One expected command, as read from the test data file.
struct ExpectedCommand {
    QString menu, caption, shortcut, code;
    int level;
};

// Reads commands.txt, one command per line as menu|caption|shortcut|code|level. Any line that does
// not split into exactly five fields is skipped; for example, the empty piece after a final
// newline gives one field and is dropped.
std::vector<ExpectedCommand> expectedCommands() {
    std::vector<ExpectedCommand> list;
    for (const QString& line : QString::fromUtf8(test::readAll(test::testData("mainwindow/commands.txt"))).split('\n')) {
        const QStringList f = line.split('|');
        // toInt yields 0 for a level field that is not a number, so such a row expects level 0.
        if (f.size() == 5) list.push_back({f[0], f[1], f[2], f[3], f[4].toInt()});
    }
    return list;
}

}  // namespace

// Walks the command map in menu order, skipping non-command items, and compares it by index with
// the data file, so an insertion or a reordering shows as a mismatch. Every toolbar button must
// also name a command that findCommand resolves.
TEST(CommandMap, EveryCommandHasItsCaptionShortcutCodeAndLevel) {
    std::vector<ExpectedCommand> actual;
    for (const app::MenuDef& m : app::mainMenus())
        for (const app::MenuItem& i : m.items)
            if (i.kind == app::MenuItemKind::Command)
                actual.push_back({qs(m.caption), qs(i.caption), qs(i.shortcut), qs(i.tipCode), i.tipLevel});
    const auto expected = expectedCommands();
    // The sizes are asserted first, so the indexed loop below cannot run past the end of either
    // list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        // Labels each failure with the expected caption, so a mismatch names its command.
        SCOPED_TRACE(expected[n].caption.toStdString());
        EXPECT_EQ(actual[n].menu, expected[n].menu);
        EXPECT_EQ(actual[n].caption, expected[n].caption);
        EXPECT_EQ(actual[n].shortcut, expected[n].shortcut);
        EXPECT_EQ(actual[n].code, expected[n].code);
        EXPECT_EQ(actual[n].level, expected[n].level);
    }
    for (const app::ToolbarButton& b : app::toolbarButtons())
        EXPECT_NE(app::findCommand(b.command), nullptr) << b.command;
}

// Checks that the menu bar matches the map (menu count, first and last menu), that every command
// has an action with the map's caption and shortcut, and which commands are enabled.
TEST_F(MainWindowTest, MenusFollowTheMapAndUnbuiltCommandsAreDisabled) {
    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(app::mainMenus().size()));
    EXPECT_EQ(menus.first()->text(), "&File");
    EXPECT_EQ(menus.last()->text(), "&Help");

    for (const app::MenuDef& m : app::mainMenus()) {
        for (const app::MenuItem& i : m.items) {
            if (i.kind != app::MenuItemKind::Command) continue;
            QAction* a = window->action(qs(i.id));
            ASSERT_NE(a, nullptr) << i.id;
            EXPECT_EQ(a->text(), qs(i.caption));
            // The expected shortcut is built from the map's text, so an empty shortcut in the map
            // expects an empty key sequence.
            EXPECT_EQ(a->shortcut(), QKeySequence(qs(i.shortcut)));
        }
    }
    // These commands have their windows built and must be enabled; the two in the next list must
    // stay disabled.
    for (const char* built : {"uscita", "password", "preferenze", "stampante", "stampaGrafico", "cascata", "icone",
                              "documentazione", "manuale", "informazioni", "barraStrumenti", "archivioTitoli",
                              "apriDatabase", "compattaDatabase", "eliminaPaniere", "graficoAT", "scansione",
                              "sistemaEsperto", "stampaSistemaEsperto"})
        EXPECT_TRUE(window->action(built)->isEnabled()) << built;
    for (const char* later : {"excel", "importaTsOmega"})
        EXPECT_FALSE(window->action(later)->isEnabled()) << later;
    // runCommand returns false for a disabled command and does nothing.
    EXPECT_FALSE(window->runCommand("excel")) << "a disabled command never runs";

    // Toolbar buttons are found by the object name "bt_" followed by the command id.
    auto* exitButton = window->toolBar()->findChild<QToolButton*>("bt_uscita");
    ASSERT_NE(exitButton, nullptr);
    EXPECT_TRUE(exitButton->isEnabled());
    EXPECT_TRUE(window->toolBar()->findChild<QToolButton*>("bt_graficoAT")->isEnabled());
    // Every toolbar command has its window now.
    for (QToolButton* button : window->toolBar()->findChildren<QToolButton*>(QRegularExpression("^bt_")))
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    // The number of bt_ buttons must equal the number of toolbar definitions, so no button is
    // missing or extra.
    EXPECT_EQ(window->toolBar()->findChildren<QToolButton*>(QRegularExpression("^bt_")).size(),
              static_cast<qsizetype>(app::toolbarButtons().size()));
}

// tbRealTime starts hidden. The attivazioneTB setting takes effect only in a window built after it
// is set, hence the second makeWindow.
TEST_F(MainWindowTest, RealTimeCommandsAppearOnlyWithTheirSetting) {
    EXPECT_FALSE(window->action("tbRealTime")->isVisible());
    state.config.startup.attivazioneTB = 1;
    makeWindow();
    EXPECT_TRUE(window->action("tbRealTime")->isVisible());
    EXPECT_TRUE(window->action("tbCiclico")->isVisible());
    EXPECT_TRUE(window->action("tbRealTime")->isEnabled());
}

// Expected outcomes: a tip shows only with the flags set and the row's Flag at -1. Continue and
// Esc let the command run, Cancel stops it, and a command with no ToolTip row runs after showing
// the "not available" message.
TEST_F(MainWindowTest, CommandTipTruthTable) {
    // Level 1 command "documentazione" (11.04.00.00) and level 2 "stampaStudio1"... use the print
    // command: it runs by showing its message, so whether it ran is visible in the prompter.
    const QString code = "01.06.07.00";
    struct Case {
        const char* name;
        app::IntroFlags flags;
        const char* setup;  // SQL on the system database
        std::function<bool(gui::TipWindow&)> answer;
        bool tipShown;
        bool ran;
        // Whether the "Suggerimenti non disponibili" message is expected.
        bool missingMessage;
    };
    // Each answer presses a real control and returns whether the dialog ended Accepted, so the
    // runner's result follows the button actually used.
    auto continueButton = [](gui::TipWindow& w) {
        w.continueButton()->click();
        return w.result() == QDialog::Accepted;
    };
    auto cancelButton = [](gui::TipWindow& w) {
        w.cancelButton()->click();
        return w.result() == QDialog::Accepted;
    };
    // The table expects Esc to let the command run, unlike the Cancel button.
    auto escape = [](gui::TipWindow& w) {
        QTest::keyClick(&w, Qt::Key_Escape);
        return w.result() == QDialog::Accepted;
    };
    // With studio1 announced but no print function set, running stampaStudio1 shows its "Stampa
    // non possibile" message. That message is how each case tells whether the command ran.
    window->announcePrintableWindow("studio1");  // as the study chart does while it is open
    const std::vector<Case> cases = {
        {"level off", {0, 0, 0, 0}, "UPDATE ToolTip SET Flag=-1", continueButton, false, true, false},
        {"level on, flag set, continue", {0, 1, 0, 0}, "UPDATE ToolTip SET Flag=-1", continueButton, true, true, false},
        {"level on, flag set, cancel", {0, 1, 0, 0}, "UPDATE ToolTip SET Flag=-1", cancelButton, true, false, false},
        {"level on, flag set, Esc runs", {0, 1, 0, 0}, "UPDATE ToolTip SET Flag=-1", escape, true, true, false},
        {"level on, flag cleared", {0, 1, 0, 0}, "UPDATE ToolTip SET Flag=0", continueButton, false, true, false},
        {"level on, no row", {0, 1, 0, 0}, "DELETE FROM ToolTip WHERE IDComando='01.06.07.00'", continueButton,
         false, true, true},
    };
    // Every case rebuilds ToolTip from a single row with Flag -1 and then applies its own SQL, so
    // no case depends on what an earlier case cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.systemDb->exec("DELETE FROM ToolTip");
        state.systemDb->exec("INSERT INTO ToolTip (IDComando, Flag, Descrizione, Messaggio) "
                             "VALUES ('01.06.07.00', -1, 'Stampa lo Studio Grafico 1', 'Spiegazione')");
        state.systemDb->exec(c.setup);
        state.introFlags = c.flags;
        // Clears the recorders, so each case sees only its own messages and tips.
        prompter.shown.clear();
        shownTips.clear();
        tipScript = c.answer;
        // The return value is not checked; the outcome is read from the recorded tips and
        // messages.
        window->runCommand("stampaStudio1");
        EXPECT_EQ(!shownTips.isEmpty(), c.tipShown);
        const bool ranMessage = std::any_of(prompter.shown.begin(), prompter.shown.end(), [](const auto& s) {
            return s.text.startsWith("Stampa non possibile, la finestra dello Studio Grafico 1");
        });
        EXPECT_EQ(ranMessage, c.ran);
        const bool missing = std::any_of(prompter.shown.begin(), prompter.shown.end(), [](const auto& s) {
            return s.text.startsWith("Suggerimenti non disponibili per il comando selezionato");
        });
        EXPECT_EQ(missing, c.missingMessage);
    }
    (void)code;
}

// Checking "don't show again" and pressing Continue stores the choice at once. Checking and then
// clearing the box leaves the tip on. One box silences every command that shares the tip code.
TEST_F(MainWindowTest, DontShowAgainIsStoredAtOnce) {
    // Flags set so that the tips of cascata, orizzontale, verticale and icone can appear.
    state.introFlags = {0, 1, 1, 1};
    tipScript = [](gui::TipWindow& w) {
        w.dontShowAgain()->setChecked(true);
        w.continueButton()->click();
        return true;
    };
    window->runCommand("cascata");
    EXPECT_EQ(shownTips.size(), 1);
    window->runCommand("cascata");
    EXPECT_EQ(shownTips.size(), 1) << "the second use shows no tip";

    // Checking and clearing the box again before continuing leaves the tip on.
    tipScript = [](gui::TipWindow& w) {
        w.dontShowAgain()->setChecked(true);
        w.dontShowAgain()->setChecked(false);
        w.continueButton()->click();
        return true;
    };
    window->runCommand("orizzontale");
    window->runCommand("orizzontale");
    // One tip from cascata plus two from orizzontale gives 3, because the box was left cleared.
    EXPECT_EQ(shownTips.size(), 3);

    // "Disponi Verticalmente" and "Disponi Icone" share one tip code.
    tipScript = [](gui::TipWindow& w) {
        w.dontShowAgain()->setChecked(true);
        w.continueButton()->click();
        return true;
    };
    window->runCommand("verticale");
    window->runCommand("icone");
    // verticale's tip makes 4. icone shares its code, which was just silenced, so the count stays
    // at 4.
    EXPECT_EQ(shownTips.size(), 4);
}

// A print command is enabled exactly when the command that opens its window is enabled. When that
// window is not built, running the print command fails.
TEST_F(MainWindowTest, PrintCommandsAreEnabledWithTheirWindowsAndNeedThemOpen) {
    // A print command is there to use once the window it prints exists. The composition analysis has
    // no command of its own: it comes with the return analysis that opens it.
    for (const app::PrintCommand& p : app::printCommands()) {
        SCOPED_TRACE(p.id);
        // composizione has no opening command of its own, so it follows rendimentiPortafoglio; any
        // other window name is used as the command id.
        const QString opener = qs(p.window) == "composizione" ? QStringLiteral("rendimentiPortafoglio") : qs(p.window);
        const QAction* windowCommand = window->action(opener);
        const bool windowBuilt = windowCommand && windowCommand->isEnabled();
        EXPECT_EQ(window->action(qs(p.id))->isEnabled(), windowBuilt);
        if (!windowBuilt) {
            EXPECT_FALSE(window->runCommand(qs(p.id)));
        }
    }
    EXPECT_TRUE(window->action("stampaGrafico")->isEnabled());
    EXPECT_TRUE(window->action("stampaSistemaEsperto")->isEnabled());
    // Announcing a window is enough to enable its print command, even without a menu command that
    // opens it.
    window->announcePrintableWindow("composizione");  // a window with no menu command of its own
    EXPECT_TRUE(window->action("stampaComposizione")->isEnabled());

    // With every window built, each command whose window is closed says so and prints nothing.
    for (const app::PrintCommand& p : app::printCommands()) {
        SCOPED_TRACE(p.id);
        window->announcePrintableWindow(qs(p.window));
        prompter.shown.clear();
        ASSERT_TRUE(window->runCommand(qs(p.id)));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, qs(p.message));
        EXPECT_EQ(prompter.shown[0].caption, "Kalviren  v9");
        EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
    }
    int printed = 0;
    // Once a print function is registered, stampaStudio1 calls it and shows no message. After
    // clearPrintableWindow, running the command again prints nothing, so printed stays at 1.
    window->setPrintableWindow("studio1", [&](QPrinter&) { ++printed; });
    prompter.shown.clear();
    window->runCommand("stampaStudio1");
    EXPECT_EQ(printed, 1);
    EXPECT_TRUE(prompter.shown.empty());
    window->clearPrintableWindow("studio1");
    window->runCommand("stampaStudio1");
    EXPECT_EQ(printed, 1);
}

// The prompter answers false, then true. Both runs still succeed, show no message and open the
// printer dialog on window->printer(), the one printer every print command uses.
TEST_F(MainWindowTest, PrinterSetupIsThePromptersOnTheProgramsOwnPrinter) {
    // Cancelled, then confirmed: both times the setup of the one printer every print command uses.
    prompter.printerSetups = {false, true};
    ASSERT_TRUE(window->runCommand("stampante"));
    ASSERT_TRUE(window->runCommand("stampante"));
    ASSERT_EQ(prompter.dialogs.size(), 2u);
    for (const auto& d : prompter.dialogs) {
        EXPECT_EQ(d.kind, ScriptedPrompter::Dialog::Printer);
        EXPECT_EQ(d.caption, "Impostazione Stampante ...");
        EXPECT_EQ(d.printer, &window->printer());
    }
    EXPECT_TRUE(prompter.shown.empty());
}

// The Preferences dialog's MetaStock button runs the options through MetaStockCommands as a
// command, so that command's tip applies to it too.
TEST_F(MainWindowTest, PreferencesRunTheMetaStockOptionsThroughTheirCommand) {
    int optionsShown = 0;
    auto* metaStock = window->findChild<gui::MetaStockCommands*>();
    ASSERT_NE(metaStock, nullptr);
    // Counts calls instead of opening the options window.
    metaStock->setOptionsRunner([&] {
        ++optionsShown;
        return true;
    });
    // The preferences runner captures drive by reference, so each openPreferences uses whatever
    // drive holds at that moment.
    std::function<void(gui::PreferencesDialog&)> drive;
    window->setPreferencesRunner([&](gui::PreferencesDialog& d) { drive(d); });

    drive = [&](gui::PreferencesDialog& d) {
        EXPECT_TRUE(d.metaStockOptionsButton()->isEnabled());
        EXPECT_TRUE(d.internetOptionsButton()->isEnabled()) << "the internet options window is built";
        d.metaStockOptionsButton()->click();
    };
    window->openPreferences();
    EXPECT_EQ(optionsShown, 1);

    // The button passes the command's tip first: cancelling there opens nothing.
    state.introFlags = {0, 0, 0, 1};
    state.systemDb->exec("UPDATE ToolTip SET Flag=-1 WHERE IDComando='02.03.00.00'");
    tipScript = [](gui::TipWindow& w) {
        w.cancelButton()->click();
        return false;
    };
    window->openPreferences();
    EXPECT_EQ(shownTips.size(), 1);
    EXPECT_EQ(optionsShown, 1);
}

// Documents open from programDir + "Documenti/". When a file is missing, one message names it and
// nothing is opened.
TEST_F(MainWindowTest, DocumentsOpenFromTheProgramFolderOrSaySoWhenMissing) {
    window->runCommand("documentazione");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), state.programDir + "Documenti/index.htm");

    // With dati.htm removed, caricamentoDati leaves opened at one entry and shows a message
    // containing the file name.
    QFile::remove(state.programDir + "Documenti/dati.htm");
    window->runCommand("caricamentoDati");
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("dati.htm"));

    window->runCommand("manuale");
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[1].toLocalFile().endsWith("Documenti/KalvirenV9.pdf"));
    // The manual opened is a real file in the started program folder and begins with the PDF
    // signature.
    EXPECT_TRUE(test::readAll(state.programDir + "Documenti/KalvirenV9.pdf").startsWith("%PDF"));
}

// show() is needed because isVisible reports false for the bars of a hidden window. Each trigger
// flips both the check mark and the bar.
TEST_F(MainWindowTest, ViewCommandsToggleBarsAndTheirMarks) {
    window->show();
    QAction* toolbar = window->action("barraStrumenti");
    EXPECT_TRUE(toolbar->isChecked());
    toolbar->trigger();
    EXPECT_FALSE(toolbar->isChecked());
    EXPECT_FALSE(window->toolBar()->isVisible());
    toolbar->trigger();
    EXPECT_TRUE(window->toolBar()->isVisible());

    QAction* status = window->action("barraStato");
    status->trigger();
    EXPECT_FALSE(window->statusBar()->isVisible());

    // A tip cancelled on a view command leaves both the bar and its mark as they were.
    state.introFlags = {1, 1, 1, 1};
    tipScript = [](gui::TipWindow&) { return false; };
    status->trigger();
    EXPECT_FALSE(status->isChecked());
    EXPECT_FALSE(window->statusBar()->isVisible());
}

// The fixed size and show() give the MDI viewport real dimensions for the arrangement checks.
TEST_F(MainWindowTest, WindowArrangements) {
    window->resize(1000, 700);
    window->show();
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget;
        w->setWindowTitle(QStringLiteral("Finestra %1").arg(i + 1));
        // Each widget is wrapped in a sub-window; subWindowList keeps their order, so windows[0]
        // and windows[1] compare by index.
        window->addChildWindow(w);
    }
    const auto windows = window->childArea()->subWindowList();
    const int areaWidth = window->childArea()->viewport()->width();
    const int areaHeight = window->childArea()->viewport()->height();

    // orizzontale gives every window the full viewport width, stacked top to bottom.
    window->runCommand("orizzontale");
    for (QMdiSubWindow* w : windows) EXPECT_EQ(w->width(), areaWidth);
    EXPECT_LT(windows[0]->y(), windows[1]->y());

    // verticale gives every window the full viewport height, side by side from left to right.
    window->runCommand("verticale");
    for (QMdiSubWindow* w : windows) EXPECT_EQ(w->height(), areaHeight);
    EXPECT_LT(windows[0]->x(), windows[1]->x());

    // icone lines up the minimized windows in one row. Their bottom is areaHeight - 1 because
    // QRect::bottom() is top + height - 1.
    windows[0]->showMinimized();
    windows[1]->showMinimized();
    window->runCommand("icone");
    EXPECT_EQ(windows[0]->y(), windows[1]->y()) << "icons in one row along the bottom";
    EXPECT_EQ(windows[0]->geometry().bottom(), areaHeight - 1);
}

// The introduction has six pages: Previous is disabled on page 1 and Next on page 6, the shortcut
// buttons are enabled, and Help opens index.htm.
TEST_F(MainWindowTest, IntroductionPagesAndButtons) {
    window->openIntroduction();
    auto* intro = window->findChild<gui::IntroWindow*>();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->page(), 1);
    EXPECT_EQ(intro->windowTitle(), "Come muovere i primi passi con Kalviren v9 ?");
    EXPECT_FALSE(intro->previousButton()->isEnabled());
    for (int page = 2; page <= 6; ++page) {
        intro->nextButton()->click();
        EXPECT_EQ(intro->page(), page);
        EXPECT_EQ(intro->windowTitle(), gui::introPageTitle(page));
    }
    EXPECT_FALSE(intro->nextButton()->isEnabled());
    EXPECT_TRUE(intro->previousButton()->isEnabled());
    EXPECT_TRUE(intro->findChild<QPushButton*>("intro_preferenze")->isEnabled());
    EXPECT_TRUE(intro->findChild<QPushButton*>("intro_graficoAT")->isEnabled());
    EXPECT_TRUE(intro->findChild<QPushButton*>("intro_wizard")->isEnabled());
    EXPECT_TRUE(intro->findChild<QPushButton*>("intro_datiStorici")->isEnabled());
    intro->helpButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("index.htm"));
}

// With flagIntro set, load opens both the introduction and the PDF manual. Status panel 4 shows
// today's date as two-digit day, month and year.
TEST_F(MainWindowTest, LoadShowsTheIntroductionAndTheManualWhenAsked) {
    state.introFlags.flagIntro = 1;
    window->load();
    EXPECT_NE(window->findChild<gui::IntroWindow*>(), nullptr);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("KalvirenV9.pdf"));
    EXPECT_EQ(window->statusPanel(4)->text(), QDate::currentDate().toString("dd/MM/yy"));
}

// The panel is inferred from typed text. An unshifted capital A means caps lock is on and shows
// "BLOC MAIUSC". A shifted capital A means it is off and clears the panel. The CapsLock key then
// sets it again.
TEST_F(MainWindowTest, CapsLockPanelFollowsWhatTheKeysType) {
    window->show();
    auto* edit = new QLineEdit(window.get());
    edit->show();
    QKeyEvent upper(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "A");
    QApplication::sendEvent(edit, &upper);
    EXPECT_EQ(window->statusPanel(3)->text(), "BLOC MAIUSC");
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    QApplication::sendEvent(edit, &shifted);
    EXPECT_EQ(window->statusPanel(3)->text(), "");
    QKeyEvent caps(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier);
    QApplication::sendEvent(edit, &caps);
    EXPECT_EQ(window->statusPanel(3)->text(), "BLOC MAIUSC");
}

// The system-information button shows one message mentioning SQLite, and OK accepts the dialog.
TEST(AboutDialog, ShowsVersionAndSystemInformation) {
    ScriptedPrompter prompter;
    gui::AboutDialog about(prompter);
    EXPECT_EQ(about.windowTitle(), "Informazioni su Kalviren ...");
    about.systemInfoButton()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("SQLite"));
    about.okButton()->click();
    EXPECT_EQ(about.result(), QDialog::Accepted);
}
