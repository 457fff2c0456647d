// The MetaStock windows and commands on a main window over a temporary program folder: the options
// window and Preferenze, the days check, the folder choice (the prompter's folder window) that a
// cancel leaves alone, the selection window with its assign mode, and the update command with its
// closing report (the same lines as kalviren-cli's).

#include "acquisition/metastockcommands.h"
#include "acquisition/metastockwindows.h"
#include "alarms/alarmpopup.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "app/systemsettings.h"
#include "core/acquisition/metastockwriter.h"
#include "gui/scriptedprompter.h"
#include "store/securities.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;
using Icon = gui::Prompter::Icon;

namespace {

// Each test gets a temp folder for settings and program home, and a loaded main window whose busy
// pause is zero. This fixture also registers its own set of MetaStock commands on that window.
class MetaStockWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        auto r = app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()});
        ASSERT_TRUE(r.ok()) << r.error().message;
        state.introFlags = {0, 0, 0, 0};  // no command tips
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        window->load();
        window->busy().setPauseLength(std::chrono::milliseconds(0));
        // A second set besides the window's own. runCommand("aggiornaMetastock") reaches this one,
        // as the hooks and the options runner set on it in the tests below show; the window's own
        // set is looked up separately in the alarm test.
        commands = &gui::registerMetaStockCommands(*window, state, prompter);
    }

    // Reads the options back from the system archive, so a test can compare what was saved with
    // what the state holds.
    app::MetaStockOptions storedOptions() {
        auto s = store::readSystemSettings(*state.systemDb);
        EXPECT_TRUE(s.ok());
        return s->metaStock;
    }

    // For one-value queries such as COUNT(*): the first column of the first row, which must exist.
    std::int64_t count(const std::string& sql) {
        store::Statement st(*state.dataDb, sql);
        EXPECT_TRUE(st.step());
        return st.getInt64(0);
    }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    gui::MetaStockCommands* commands = nullptr;
};

}  // namespace

TEST_F(MetaStockWindowsTest, OptionsWindowSavesOnOkAndChangesNothingOnCancel) {
    app::MetaStockOptions before = storedOptions();
    before.dirMs = "/dati/ms";
    before.flagImportAll = 0;
    before.numPeriodiAgg = "5";
    ASSERT_TRUE(store::writeMetaStockOptions(*state.systemDb, before).ok());
    // Cleared so the test can tell whether the window writes the folder into the state.
    state.metaStockDir.clear();

    {
        // Opened inside a block so the window is destroyed before the checks after it; the state
        // counts it as an open child window only while it lives.
        gui::MetaStockOptionsWindow w(state, prompter);
        EXPECT_TRUE(state.ChildWindowOpen());
        EXPECT_EQ(w.folderBox()->text(), "/dati/ms");  // read from Preferenze on opening
        // flagImportAll 0 gives the recent-periods choice, with its frame enabled and the days
        // list on the saved "5".
        EXPECT_TRUE(w.recentChoice()->isChecked());
        EXPECT_TRUE(w.recentFrame()->isEnabled());
        EXPECT_EQ(w.daysList()->currentText(), "5");
        EXPECT_EQ(w.daysList()->count(), 9);
        w.importAllChoice()->setChecked(true);
        EXPECT_FALSE(w.recentFrame()->isEnabled());
        w.folderBox()->setText("/altrove");
        w.cancelButton()->click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_FALSE(state.ChildWindowOpen());
    // Neither the import-all choice nor "/altrove" reached the archive, and the state's folder
    // stays empty.
    EXPECT_EQ(storedOptions().dirMs, "/dati/ms");
    EXPECT_EQ(storedOptions().flagImportAll, 0);
    EXPECT_TRUE(state.metaStockDir.isEmpty());

    gui::MetaStockOptionsWindow w(state, prompter);
    w.importAllChoice()->setChecked(true);
    w.createCheck()->setChecked(true);
    w.showBeforeUpdate()->setChecked(true);
    w.daysList()->setEditText("20");
    w.folderBox()->setText("/nuova");
    w.okButton()->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const app::MetaStockOptions after = storedOptions();
    EXPECT_EQ(after.dirMs, "/nuova");
    // The import-all choice is saved as -1 while the two checks are saved as 1, so the two kinds
    // of box use different values for "on".
    EXPECT_EQ(after.flagImportAll, -1);
    EXPECT_EQ(after.flagCreaNuovi, 1);
    EXPECT_EQ(after.flagWindowMS, 1);
    EXPECT_EQ(after.numPeriodiAgg, "20");
    // Ok also updates the state at once: its MetaStock folder, the last folder used and its copy
    // of the options.
    EXPECT_EQ(state.metaStockDir, "/nuova");
    EXPECT_EQ(state.lastFolder, "/nuova");
    EXPECT_EQ(state.metaStockOptions.flagImportAll, -1);
}

TEST_F(MetaStockWindowsTest, DaysListAcceptsWholeNumbersFromOne) {
    gui::MetaStockOptionsWindow w(state, prompter);
    struct Case {
        const char* text;
        bool kept;
    };
    // Kept: whole numbers of at least 1. Refused: zero, a word, an empty text and a decimal.
    const Case cases[] = {{"1", true}, {"50", true}, {"0", false}, {"tre", false}, {"", false}, {"0.4", false}};
    for (const Case& c : cases) {
        // Cleared each round so the message count checks this case only.
        prompter.shown.clear();
        w.daysList()->setEditText(c.text);
        EXPECT_EQ(w.checkDays(), c.kept) << c.text;
        // A refused text is replaced by "2", and the check returns false with one critical
        // message.
        EXPECT_EQ(w.daysList()->currentText(), c.kept ? QString(c.text) : QString("2")) << c.text;
        ASSERT_EQ(prompter.shown.size(), c.kept ? 0u : 1u) << c.text;
        if (!c.kept) {
            EXPECT_EQ(prompter.shown[0].icon, Icon::Critical);
            EXPECT_EQ(prompter.shown[0].text,
                      "E' necessario digitare un numero intero di periodi maggiore di 1, reinserire ...");
        }
    }
    // "&Ok" with a bad text stays open and saves nothing.
    w.daysList()->setEditText("0");
    w.okButton()->click();
    EXPECT_NE(w.result(), QDialog::Accepted);
}

TEST_F(MetaStockWindowsTest, BrowseKeepsTheFolderWhenTheChoiceIsCancelled) {
    gui::MetaStockOptionsWindow w(state, prompter);
    w.folderBox()->setText("/prima");
    // prompter.paths is empty here, so the scripted folder window answers as cancelled.
    w.browseButton()->click();  // cancelled
    EXPECT_EQ(w.folderBox()->text(), "/prima");
    // One queued answer: the next folder window returns "/scelta".
    prompter.paths = {"/scelta"};
    w.browseButton()->click();
    EXPECT_EQ(w.folderBox()->text(), "/scelta");
    // Both times the folder window, opened on the folder of the text box.
    ASSERT_EQ(prompter.dialogs.size(), 2u);
    for (const auto& d : prompter.dialogs) {
        EXPECT_EQ(d.kind, ScriptedPrompter::Dialog::Folder);
        EXPECT_EQ(d.caption, "Selezione della Cartella Principale Dati Metastock ...");
        // "/prima" both times, since the cancelled choice left the box unchanged before the second
        // browse.
        EXPECT_EQ(d.folder, "/prima");
    }
}

TEST_F(MetaStockWindowsTest, SelectionWindowAndItsAssignMode) {
    // Two entries with names padded to 16 characters and symbols to 14; the second name holds a
    // control character between "Al" and "fa".
    const std::vector<acquisition::MasterEntry> entries = {
        {1, "e", 7, QString("Zeta").leftJustified(16), "", {}, {}, "D", 0, QString("ZZ").leftJustified(14), ""},
        {2, "e", 7, QString::fromLatin1("Al\x01" "fa").leftJustified(16), "", {}, {}, "D", 0,
         QString("AA").leftJustified(14), ""},
    };
    gui::MetaStockSelectionWindow w(entries, false);
    EXPECT_EQ(w.windowTitle(), "Selezione dei Titoli da importare dal formato Metastock ...");
    ASSERT_EQ(w.list()->count(), 2);
    // Rows are sorted by name, so "Alfa" comes before "Zeta". Each row is the name with the
    // control character shown as a space, a tab, then the symbol, both kept at their padded
    // widths.
    EXPECT_EQ(w.list()->item(0)->text(), QString("Al fa").leftJustified(16) + "\t" + QString("AA").leftJustified(14));
    w.selectAllButton()->click();
    EXPECT_EQ(w.selectedLines().size(), 2);
    w.deselectAllButton()->click();
    EXPECT_TRUE(w.selectedLines().isEmpty());

    // In assign mode the bulk selection buttons and the note are disabled and the action button
    // reads "Seleziona".
    gui::MetaStockSelectionWindow assign(entries, true);
    EXPECT_EQ(assign.windowTitle(), "Selezione Titolo per l'assegnazione del Ticker ...");
    EXPECT_EQ(assign.importButton()->text(), "Seleziona");
    EXPECT_FALSE(assign.selectAllButton()->isEnabled());
    EXPECT_FALSE(assign.deselectAllButton()->isEnabled());
    EXPECT_FALSE(assign.note()->isEnabled());
}

TEST_F(MetaStockWindowsTest, AssignTickerGivesTheTrimmedSymbol) {
    const QString folder = tmp.path() + "ms";
    test::writeMetaStockFolder(folder, {{1, "Enel", "ENEL.MI", 7, 'D', test::dailyBars(2)}});
    // Answers as the selection window would: it checks it was asked in assign mode and returns the
    // first entry's row in the window's format, name, tab, symbol.
    gui::SecuritySelector pickFirst = [](QWidget*, const std::vector<acquisition::MasterEntry>& entries,
                                         bool assignMode) -> std::optional<QStringList> {
        EXPECT_TRUE(assignMode);
        return QStringList{acquisition::PrintableText(entries[0].name) + "\t" + entries[0].symbol};
    };
    state.lastFolder = "/prima";
    prompter.paths = {folder};
    // The symbol comes back without the padding of its row: "ENEL.MI".
    EXPECT_EQ(gui::assignMetaStockTicker(nullptr, state, prompter, pickFirst).value_or("-"), "ENEL.MI");
    // The chosen folder becomes LastFolder for the next opening.
    EXPECT_EQ(state.lastFolder, folder);
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].kind, ScriptedPrompter::Dialog::Folder);
    EXPECT_EQ(prompter.dialogs[0].caption, "Selezione della Cartella Principale Dati Metastock ...");
    EXPECT_EQ(prompter.dialogs[0].folder, "/prima") << "the folder window opens on LastFolder";
    prompter.paths.clear();  // the folder window cancelled
    // A cancelled folder window gives no ticker and leaves LastFolder at the folder chosen before.
    EXPECT_FALSE(gui::assignMetaStockTicker(nullptr, state, prompter, pickFirst));
    EXPECT_EQ(state.lastFolder, folder);
    prompter.paths = {tmp.path()};  // no Master there
    // A folder with no Master gives no ticker and shows no message; the three calls opened three
    // folder windows.
    EXPECT_FALSE(gui::assignMetaStockTicker(nullptr, state, prompter, pickFirst));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(prompter.dialogs.size(), 3u);
}

TEST_F(MetaStockWindowsTest, UpdateCommandImportsTheTreeAndReportsWhatItDid) {
    const QString root = tmp.path() + "base";
    // The root holds one security with 3 bars, and the subfolder "Sotto" holds two with 4 each.
    test::writeMetaStockFolder(root, {{1, "Uno", "UNO", 7, 'D', test::dailyBars(3)}});
    test::writeMetaStockFolder(root + "/Sotto", {{1, "Due", "DUE", 6, 'D', test::dailyBars(4)},
                                                 {2, "Rotto", "ROTTO", 6, 'D', test::dailyBars(4)}});
    const QByteArray f2 = test::readAll(root + "/Sotto/F2.DAT");
    // Cut to 72 bytes (3 × 24 bytes): the file now ends after record 3, which the report names,
    // and that security gives 2 rows instead of 4.
    test::writeAll(root + "/Sotto/F2.DAT", f2.left(24 * 3));  // two whole bars of four
    state.metaStockDir = root;
    // No options window before the update; the import-all and create flags are set to -1.
    state.metaStockOptions.flagWindowMS = 0;
    state.metaStockOptions.flagImportAll = -1;
    state.metaStockOptions.flagCreaNuovi = -1;
    int hookCalls = 0;
    // Runs once after the import with its summary: 3 + 4 + 2 = 9 rows, from the root's bars, the
    // whole security in Sotto and the two left in the cut one.
    commands->setAfterImport([&](const acquisition::ImportSummary& s) {
        ++hookCalls;
        EXPECT_EQ(s.rowsWritten, 3 + 4 + 2);
    });

    ASSERT_TRUE(window->runCommand("aggiornaMetastock"));
    EXPECT_EQ(hookCalls, 1);
    // The running-job flag is clear again once the command returns.
    EXPECT_FALSE(state.batchJobRunning);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 9);
    // Securities of the subfolder get the subfolder's name as their basket.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli WHERE Paniere = 'Sotto'"), 2);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, Icon::Warning);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Fine Aggiornamento con la Base Dati Metastock ..."));
    EXPECT_TRUE(prompter.shown[0].text.contains("Righe scritte: 9"));
    // Only one message is shown, the closing report, here as a warning, with the row total and the
    // cut file named at its record.
    EXPECT_TRUE(prompter.shown[0].text.contains("F2.DAT è troncato al record 3")) << prompter.shown[0].text.toStdString();
}

TEST_F(MetaStockWindowsTest, AnUpdateThatBreaksAnArmedLineEndsWithItsPopup) {
    const QString root = tmp.path() + "base";
    test::writeMetaStockFolder(root, {{1, "Uno", "UNO", 7, 'D', test::dailyBars(8)}});
    state.metaStockDir = root;
    state.metaStockOptions.flagWindowMS = 0;
    state.metaStockOptions.flagImportAll = -1;
    state.metaStockOptions.flagCreaNuovi = -1;
    state.updateSettings.testAllarmi = -1;
    // First run: the security and its 8 bars now exist for the line below.
    ASSERT_TRUE(window->runCommand("aggiornaMetastock"));
    ASSERT_EQ(count("SELECT COUNT(*) FROM Valori"), 8);

    // A flat line armed half way between the last two closes: the last bar crosses it.
    std::vector<std::pair<std::int64_t, double>> rows;
    {
        store::Statement st(*state.dataDb, "SELECT Data, Chiusura FROM Valori ORDER BY Data");
        while (st.step()) rows.emplace_back(st.getInt64(0), st.getDouble(1));
    }
    // With equal closes the midpoint would equal both, and no bar would cross it.
    ASSERT_NE(rows[6].second, rows[7].second);
    // Worked: closes 10.0 then 12.0 give a level of 11.0 and up true, so the expected popup is
    // TrendlineUp.
    const double level = (rows[6].second + rows[7].second) / 2;
    const bool up = rows[7].second > rows[6].second;
    // ?2 is bound to both values, so the line is flat at the level; it runs from the first bar's
    // date to the third's for security RN 1.
    store::Statement line(*state.dataDb,
                          "INSERT INTO ElementiGrafici (RNTitolo, Tipo, DataP1, ValoreP1, DataP2, ValoreP2, Testo, Colore, "
                          "Spessore, TipoVisualizzazione) VALUES (1, 'LINE', ?1, ?2, ?3, ?2, 'TRENDLINE', 255, 1, 0)");
    line.bindAll(rows[0].first, level, rows[2].first).execute();
    // Sets both performance alarm flags of every security to -1.
    store::Statement(*state.dataDb, "UPDATE Titoli SET AllarmePerfUp=-1, AllarmePerfDown=-1").execute();

    // The update of the main window itself, wired to the alarm tests as the program has it (this
    // fixture registers a second set of commands without that hook).
    gui::MetaStockCommands* wired = nullptr;
    // The window's own set is the one child that is not this fixture's.
    for (gui::MetaStockCommands* c : window->findChildren<gui::MetaStockCommands*>())
        if (c != commands) wired = c;
    ASSERT_NE(wired, nullptr);
    // A second update of the same folder, through the set that runs the alarm tests afterwards.
    wired->UpdateFromMetaStock();
    const auto popups = gui::AlarmPopup::openPopups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->kind(), up ? alarms::AlarmKind::TrendlineUp : alarms::AlarmKind::TrendlineDown);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Allarmi"), 1);
    // Closes the popup so none stays open into later tests.
    gui::AlarmPopup::closeAll();
}

TEST_F(MetaStockWindowsTest, UpdateReportNamesAFolderThatCouldNotBeRead) {
    // The same lines as kalviren-cli import-metastock: the folder not imported is counted and named
    // with its cause (here a "Master" that is a FIFO, which the update never opens).
    const QString root = tmp.path() + "base";
    test::writeMetaStockFolder(root, {{1, "Uno", "UNO", 7, 'D', test::dailyBars(3)}});
    QDir().mkpath(root + "/Rotta");
    // mkfifo must return 0: it makes a named pipe called MASTER, readable and writable by the
    // owner only.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/Rotta/MASTER").constData(), 0600), 0);
    state.metaStockDir = root;
    state.metaStockOptions.flagWindowMS = 0;
    state.metaStockOptions.flagImportAll = -1;
    state.metaStockOptions.flagCreaNuovi = -1;

    ASSERT_TRUE(window->runCommand("aggiornaMetastock"));
    // Only the root's 3 bars are written; the broken subfolder adds none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Valori"), 3);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, Icon::Warning);
    const QString text = prompter.shown[0].text;
    EXPECT_TRUE(text.contains("Cartelle importate: 1\nCartelle non importate: 1\n")) << text.toStdString();
    // The report counts one folder imported and one not, and one entry skipped or read in part,
    // then names the subfolder with its cause.
    EXPECT_TRUE(text.contains("Voci saltate o lette in parte: 1\n  ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Rotta: la cartella non è stata importata, nulla è stato scritto: Il file ")) << text.toStdString();
    EXPECT_TRUE(text.contains("MASTER non è un file regolare ma una FIFO")) << text.toStdString();
}

TEST_F(MetaStockWindowsTest, UpdateStopsWhenTheOptionsAreCancelledOrAnotherJobRuns) {
    const QString root = tmp.path() + "base";
    test::writeMetaStockFolder(root, {{1, "Uno", "UNO", 7, 'D', test::dailyBars(3)}});
    state.metaStockDir = root;
    state.metaStockOptions.flagCreaNuovi = -1;
    state.metaStockOptions.flagWindowMS = 1;
    int optionsShown = 0;
    // Answering false means the options window was cancelled.
    commands->setOptionsRunner([&] {
        ++optionsShown;
        return false;
    });
    ASSERT_TRUE(window->runCommand("aggiornaMetastock"));
    // flagWindowMS 1 shows the options first; once they are cancelled nothing is imported and no
    // security exists.
    EXPECT_EQ(optionsShown, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 0);

    state.metaStockOptions.flagWindowMS = 0;
    state.batchJobRunning = true;
    // Still true: the command ran but refused to import while another job is marked as running,
    // and said so in one message.
    ASSERT_TRUE(window->runCommand("aggiornaMetastock"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 0);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("Un'altra elaborazione"));
    // Cleared so the flag is not left set at the end of the test.
    state.batchJobRunning = false;
}

TEST_F(MetaStockWindowsTest, ImportSelectorPassesTheChosenNamesToTheFolderImport) {
    const QString folder = tmp.path() + "ms";
    test::writeMetaStockFolder(folder, {{1, "Scelto", "SC", 7, 'D', test::dailyBars(3)},
                                        {2, "Lasciato", "LA", 7, 'D', test::dailyBars(3)}});
    gui::SecuritySelector pick = [](QWidget*, const std::vector<acquisition::MasterEntry>& entries,
                                    bool assignMode) -> std::optional<QStringList> {
        EXPECT_FALSE(assignMode);
        gui::MetaStockSelectionWindow w(entries, assignMode);
        // selectedLines then holds only "Scelto".
        w.list()->item(1)->setSelected(true);  // sorted: "Lasciato", "Scelto"
        return w.selectedLines();
    };
    acquisition::ImportCallbacks cb;
    // importSelector turns the picker into the select callback that ImportMetaStockFolder calls
    // with the folder's entries.
    cb.select = gui::importSelector(nullptr, pick);
    acquisition::FolderImportOptions o;
    o.create = true;
    auto r = acquisition::ImportMetaStockFolder(*state.dataDb, folder, o, cb);
    ASSERT_TRUE(r.ok());
    // Only the chosen security is created, with ticker SC; "Lasciato" is left out although
    // creation is on.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Titoli WHERE Ticker1 = 'SC'"), 1);
}
