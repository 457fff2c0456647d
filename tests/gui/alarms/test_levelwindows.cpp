// The stop-loss and take-profit commands of the main window, the grid of all levels and the window
// of one security's levels, driven as the user drives them.

#include "alarms/alllevelswindow.h"
#include "alarms/levelcommands.h"
#include "alarms/levels.h"
#include "alarms/securitylevelsdialog.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "gui/scriptedprompter.h"
#include "store/securitypicker.h"
#include "support/testsupport.h"
#include "widgets/archivegrid.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// Keeps every notice in order instead of opening popups, so a test can read how many alarms were
// raised and their exact text.
class RecordingNotifier : public alarms::AlarmNotifier {
public:
    void notify(const alarms::AlarmNotice& notice) override { notices.push_back(notice); }
    std::vector<alarms::AlarmNotice> notices;
};

// Two securities exist before the window is built: Eni with a last close of 10 and Enel with 5,
// and every level below is measured against these closes.
class LevelWindows : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        state.introFlags = {0, 0, 0, 0};  // no command tips
        eni = addSecurity("Eni", 10.0f);
        enel = addSecurity("Enel", 5.0f);
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        window->resize(1200, 800);
        window->show();
        // registerLevelCommands attaches the level commands to the window and returns them; the
        // pointer is kept so a test can swap the notifier.
        commands = &gui::registerLevelCommands(*window, state, prompter);
    }

    std::int32_t addSecurity(const QString& nome, float close) {
        // Inserted directly, with AllarmeSL and AllarmeTP at -1 (the stored true) and in the
        // 'Milano' basket that pickerNode searches.
        store::Statement st(*state.dataDb, "INSERT INTO Titoli (Nome, Paniere, Tipo, AllarmeSL, AllarmeTP) "
                                           "VALUES (?1, 'Milano', 'TITOLO', -1, -1)");
        st.bind(1, nome).execute();
        // The row id of the insert is the security's RN.
        const auto rn = static_cast<std::int32_t>(state.dataDb->lastInsertRowId());
        // A single close on one fixed day serial, so the close passed in is also the security's
        // latest close.
        store::Statement v(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (?1, 45000, ?2)");
        v.bindAll(rn, close).execute();
        return rn;
    }
    // By default a level is on (Attivo -1) and not fired (Scattato 0); the RN of the new row is
    // returned.
    std::int32_t addLevel(std::int32_t security, const QString& tipo, float valore, int attivo = -1, int scattato = 0) {
        store::Statement st(*state.dataDb, "INSERT INTO SLeTP (RNTitolo, Tipo, Valore, Note, Attivo, Scattato) "
                                           "VALUES (?1, ?2, ?3, 'nota', ?4, ?5)");
        st.bindAll(security, tipo, valore, attivo, scattato).execute();
        return static_cast<std::int32_t>(state.dataDb->lastInsertRowId());
    }
    alarms::Level level(std::int32_t rn) {
        auto l = alarms::readLevel(*state.dataDb, rn);
        // A failed read and a missing row both give a default Level, so checks on it fail by value
        // instead of stopping the test.
        return l.ok() && l->has_value() ? **l : alarms::Level{};
    }
    std::int64_t count(const std::string& sql) {
        store::Statement st(*state.dataDb, sql);
        // Gives -1 when the query returns no row.
        return st.step() ? st.getInt64(0) : -1;
    }
    // nullptr while the all-levels window is not open.
    gui::AllLevelsWindow* allLevels() const { return window->findChild<gui::AllLevelsWindow*>(); }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    gui::LevelCommands* commands = nullptr;
    std::int32_t eni = 0;
    std::int32_t enel = 0;
};

// The picker node of a security under "Titoli" > "Milano"; nullptr when there is none.
QTreeWidgetItem* pickerNode(gui::SecurityPicker& picker, const QString& name) {
    QTreeWidget* tree = picker.tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        // Only the "Titoli" branch, and inside it only the "Milano" group, are searched, matching
        // the basket that addSecurity stores.
        if (top->text(0) != "Titoli") continue;
        for (int g = 0; g < top->childCount(); ++g) {
            QTreeWidgetItem* group = top->child(g);
            if (group->text(0) != "Milano") continue;
            for (int s = 0; s < group->childCount(); ++s)
                if (group->child(s)->text(0) == name) return group->child(s);
        }
    }
    return nullptr;
}

}  // namespace

TEST_F(LevelWindows, TestCommandLogsCountsAndNotifiesOnlyWhenNoOtherJobRuns) {
    // Against the closes: Eni '<' 11 fires (10 < 11), Eni '>=' 9 fires (10 ≥ 9) and Enel '>' 6
    // does not (5 is not above 6), so there are two alarms, both on Eni.
    addLevel(eni, "<", 11.0f);
    addLevel(eni, ">=", 9.0f);
    addLevel(enel, ">", 6.0f);
    RecordingNotifier notifier;
    // The notifier is a local; it is detached at the end so the commands keep no pointer to it.
    commands->setNotifier(&notifier);

    // While another batch job is marked as running, the command only shows one warning and writes
    // nothing.
    state.batchJobRunning = true;
    ASSERT_TRUE(window->runCommand("testSLTP"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Allarmi"), 0) << "refused while another job runs";
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Warning);
    state.batchJobRunning = false;

    ASSERT_TRUE(window->runCommand("testSLTP"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Allarmi WHERE RNTitolo = " + std::to_string(eni)), 2);
    EXPECT_EQ(window->statusPanel(1)->text(), "2 Allarmi Stop Loss o Take Profit scattati !");
    ASSERT_EQ(notifier.notices.size(), 2u);
    EXPECT_EQ(notifier.notices[0].text, "Allarme Stop Loss  nota  scattato sul Titolo:  Eni  al Valore:  10 !!!");
    // The run leaves the batch flag cleared once it ends.
    EXPECT_FALSE(state.batchJobRunning);

    // The two levels fired in the previous run are not reported again, so a third run finds
    // nothing.
    ASSERT_TRUE(window->runCommand("testSLTP"));
    EXPECT_EQ(window->statusPanel(1)->text(), "Nessun Allarme Stop Loss o Take Profit scattato.");
    commands->setNotifier(nullptr);
}

TEST_F(LevelWindows, ResetAndDeleteAllCommands) {
    // A stop at '<' 11 that is on and has already fired (-1).
    const auto stop = addLevel(eni, "<", 11.0f, -1, -1);
    addLevel(enel, "<", 1.0f);

    ASSERT_TRUE(window->runCommand("reimpostaSLTP"));
    // Reset turns the fired '<' level into a '>' level with the resistance note and clears its
    // fired flag.
    EXPECT_EQ(level(stop).tipo, ">");
    EXPECT_EQ(level(stop).note, "Perforazione al Rialzo della Resistenza");
    EXPECT_FALSE(level(stop).scattato);

    // Declining the question deletes nothing; the question defaults to No.
    prompter.answers = {false};
    ASSERT_TRUE(window->runCommand("cancellaSLTP"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Sei Sicuro ???");
    EXPECT_EQ(prompter.shown[0].text, "Vuoi cancellare tutti gli Stop Loss e Take Profit impostati ?");
    EXPECT_FALSE(prompter.shown[0].defaultYes);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SLeTP"), 2);

    prompter.answers = {true};
    ASSERT_TRUE(window->runCommand("cancellaSLTP"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SLeTP"), 0);
}

TEST_F(LevelWindows, AllLevelsGridEditsDeletesAndRereadsAfterTheTest) {
    // high starts off (Attivo 0), so nothing fires it yet; low, '<' 2, cannot fire while Eni
    // closes at 10.
    const auto high = addLevel(eni, "<", 11.0f, 0);
    const auto low = addLevel(eni, "<", 2.0f);
    addLevel(enel, ">", 6.0f);

    ASSERT_TRUE(window->runCommand("grigliaSLTP"));
    ASSERT_NE(allLevels(), nullptr);
    EXPECT_EQ(allLevels()->windowTitle(), "Impostazione di tutti i Segnali di Stop Loss e Take Profit ...");
    gui::ArchiveGrid* g = allLevels()->grid();
    gui::ArchiveGridModel* m = g->model();
    // The rows are Enel's 6, then Eni's 11 and 2, so row 1 is high and row 2 is low.
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), "TipoAllarme");
    EXPECT_TRUE(g->view()->isColumnHidden(8)) << "the level's RN";
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable) << "the security's name is locked";
    // Enel first (by name), then Eni's levels highest first.
    EXPECT_EQ(m->data(m->index(1, 4)).toString(), "11");

    // A 1 typed for Attivo is stored -1; a type typed here leaves the note alone.
    ASSERT_TRUE(m->setData(m->index(1, 6), "1", Qt::EditRole));
    EXPECT_EQ(count("SELECT Attivo FROM SLeTP WHERE RN = " + std::to_string(high)), -1);
    // Column 3 is the type and column 6 is Attivo.
    ASSERT_TRUE(m->setData(m->index(1, 3), "<=", Qt::EditRole));
    EXPECT_EQ(level(high).tipo, "<=");
    EXPECT_EQ(level(high).note, "nota");
    // A value that is not a number is refused with an error message, and the stored 11 stays.
    EXPECT_FALSE(m->setData(m->index(1, 4), "undici", Qt::EditRole));
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_TRUE(prompter.shown.back().text.startsWith("Errore nei dati: "))
        << prompter.shown.back().text.toStdString();
    EXPECT_EQ(level(high).valore, 11.0f);

    // The test fires the level just switched on, and the open grid shows it fired.
    EXPECT_EQ(m->data(m->index(1, 7)).toString(), "Falso");
    // high is now on and '<=' 11 against a close of 10, so it fires; low and Enel's '>' 6 still do
    // not.
    ASSERT_TRUE(window->runCommand("testSLTP"));
    EXPECT_TRUE(level(high).scattato);
    // The grid that is already open re-reads after the test and shows the fired flag.
    EXPECT_EQ(m->data(m->index(1, 7)).toString(), "Vero");

    // Row 2 is low, Eni's '<' 2; deleting it removes both the database row and the grid row.
    g->view()->selectRow(2);
    EXPECT_TRUE(g->deleteSelectedRows());
    EXPECT_FALSE(alarms::readLevel(*state.dataDb, low)->has_value());
    EXPECT_EQ(m->rowCount(), 2);
}

TEST_F(LevelWindows, NewSignalAsksPicksAndAddsOnlyWhenEveryAnswerIsGiven) {
    ASSERT_TRUE(window->runCommand("grigliaSLTP"));
    gui::AllLevelsWindow* w = allLevels();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->newLevelButton()->text(), "Nuovo &Segnale");

    prompter.answers = {false};
    // Answering No to the first question ends newLevel before the picker opens or any input is
    // asked.
    w->newLevelButton()->click();
    EXPECT_EQ(prompter.shown.back().text, "Aggiungere un altro Stop Loss o Take Profit alla Lista Corrente ?");
    EXPECT_TRUE(prompter.shown.back().defaultYes);
    EXPECT_TRUE(prompter.asked.empty()) << "No: the picker does not open";

    gui::SecurityPicker& picker = window->picker();
    const auto pickEni = [&] {
        // The selection is queued with a zero timer so it runs from the event loop while newLevel
        // is under way and the picker is open, then picks Eni as a user would.
        QTimer::singleShot(0, &picker, [&] {
            QTreeWidgetItem* item = pickerNode(picker, "Eni");
            ASSERT_NE(item, nullptr);
            item->setSelected(true);
            picker.selectButton()->click();
        });
    };

    prompter.answers = {true};
    // The inputs are asked in the order type, value, note; together with the picked Eni they make
    // one active, unfired level.
    prompter.inputs = {QString(">="), QString("12.5"), QString("rottura")};
    pickEni();
    w->newLevel();
    ASSERT_EQ(w->grid()->model()->rowCount(), 1) << "the grid re-reads";
    EXPECT_EQ(count("SELECT COUNT(*) FROM SLeTP WHERE RNTitolo = " + std::to_string(eni) +
                    " AND Tipo = '>=' AND Valore = 12.5 AND Note = 'rottura' AND Attivo = -1 AND Scattato = 0"),
              1);

    // A cancelled prompt adds nothing.
    prompter.answers = {true};
    // std::nullopt answers the value prompt as cancelled, so no level is written.
    prompter.inputs = {QString("<"), std::nullopt};
    pickEni();
    w->newLevel();
    EXPECT_EQ(count("SELECT COUNT(*) FROM SLeTP"), 1);
    EXPECT_EQ(w->grid()->model()->rowCount(), 1);
}

TEST_F(LevelWindows, SecurityWindowShowsOneSecurityAndTakesNewRows) {
    const auto a = addLevel(eni, "<", 9.0f);
    const auto b = addLevel(eni, ">", 12.0f, 0);
    addLevel(enel, "<", 4.0f);
    // The dialog counts as an open data window for as long as it lives.
    const int openBefore = state.dataWindowsOpen;

    gui::SecurityLevelsDialog dialog(state, prompter, eni, window.get());
    EXPECT_EQ(state.dataWindowsOpen, openBefore + 1);
    EXPECT_EQ(dialog.windowTitle(), "Modifica/Inserimento degli Stop Loss e Take Profit del Titolo ...");
    gui::SecurityLevelsModel* m = dialog.model();
    // The tester checks every change the model reports and stops the test at the first
    // inconsistency.
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(m->rowCount(), 3) << "two levels and the new-row line";
    EXPECT_EQ(m->headerData(2, Qt::Vertical).toString(), "*");
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Tipo:");
    EXPECT_TRUE(dialog.view()->isColumnHidden(1)) << "RN Titolo";
    // Rows are ordered by value, highest first: b's 12 on row 0, a's 9 on row 1, then the new-row
    // line.
    EXPECT_EQ(m->levelAt(0), b) << "highest first";
    // Column 4 shows Attivo as 0 or 1, while the database keeps -1 for on.
    EXPECT_EQ(m->data(m->index(0, 4)).toString(), "0");
    EXPECT_EQ(m->data(m->index(1, 4)).toString(), "1");
    EXPECT_FALSE(dialog.findChildren<QLabel*>().empty());

    // The type cell of a row brings the standard note of the four types, and only of those.
    ASSERT_TRUE(m->setData(m->index(1, 0), "<=", Qt::EditRole));
    EXPECT_EQ(level(a).note, "Raggiungimento o Rottura del Supporto");
    EXPECT_EQ(m->data(m->index(1, 3)).toString(), "Raggiungimento o Rottura del Supporto");
    // The edit is accepted, but the note written by '<=' stays.
    ASSERT_TRUE(m->setData(m->index(1, 0), "circa", Qt::EditRole));
    EXPECT_EQ(level(a).note, "Raggiungimento o Rottura del Supporto");
    // Writing 1 in column 4 turns b on, and it is stored as -1.
    ASSERT_TRUE(m->setData(m->index(0, 4), "1", Qt::EditRole));
    EXPECT_TRUE(level(b).attivo);
    EXPECT_EQ(count("SELECT Attivo FROM SLeTP WHERE RN = " + std::to_string(b)), -1);

    // Column 2 is the value; text that is not a number is refused with an error message, and 12
    // stays.
    EXPECT_FALSE(m->setData(m->index(0, 2), "dodici", Qt::EditRole));
    EXPECT_TRUE(prompter.shown.back().text.startsWith("Si è verificato il seguente errore: "));
    EXPECT_EQ(level(b).valore, 12.0f);

    // Typing on the new-row line adds a level of this security.
    ASSERT_TRUE(m->setData(m->index(2, 0), ">=", Qt::EditRole));
    // One more level row plus the new-row line, which moves down to row 3.
    ASSERT_EQ(m->rowCount(), 4);
    const std::int32_t added = m->levelAt(2);
    const alarms::Level fresh = level(added);
    EXPECT_EQ(fresh.securityRN, eni);
    EXPECT_EQ(fresh.tipo, ">=");
    // The '>=' type brings its own standard note, as '<=' did above.
    EXPECT_EQ(fresh.note, "Raggiungimento o Superamento della Resistenza");
    EXPECT_TRUE(m->isNewRowLine(3));
    ASSERT_TRUE(m->setData(m->index(2, 2), "10.5", Qt::EditRole));
    EXPECT_EQ(level(added).valore, 10.5f);
    // An empty type on the new-row line is refused, so Eni keeps three levels: a, b and the one
    // just added.
    EXPECT_FALSE(m->setData(m->index(3, 0), "", Qt::EditRole)) << "an empty new line adds nothing";
    EXPECT_EQ(count("SELECT COUNT(*) FROM SLeTP WHERE RNTitolo = " + std::to_string(eni)), 3);
}

TEST_F(LevelWindows, SecurityWindowSortsByHeaderAndDeletesWithCanc) {
    // The values 9, 12 and 10 make each sort order put a different level first.
    addLevel(eni, "<", 9.0f);
    const auto top = addLevel(eni, ">", 12.0f);
    addLevel(eni, ">", 10.0f);
    gui::SecurityLevelsDialog dialog(state, prompter, eni, window.get());
    dialog.show();
    // Header clicks need the dialog on screen with its sections laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    gui::SecurityLevelsModel* m = dialog.model();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QHeaderView* header = dialog.view()->horizontalHeader();
    const auto clickHeader = [&](int column, Qt::KeyboardModifiers modifiers) {
        // Clicks the middle of the column's section, at half the header height, in viewport
        // coordinates.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
    };

    // A plain click sorts the value column ascending (9 first); Shift sorts it descending (12
    // first).
    clickHeader(2, Qt::NoModifier);
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "9");
    clickHeader(2, Qt::ShiftModifier);
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "12");
    clickHeader(2, Qt::NoModifier);
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "9") << "without Shift ascending again";

    // After the last ascending sort the rows hold 9, 10 and 12, so row 2 is top.
    dialog.view()->selectRow(2);
    // The Delete key on the selected row removes the level from both the database and the model.
    QTest::keyClick(dialog.view(), Qt::Key_Delete);
    EXPECT_FALSE(alarms::readLevel(*state.dataDb, top)->has_value());
    EXPECT_EQ(m->levelCount(), 2);

    dialog.closeButton()->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(LevelWindows, OpenSecurityLevelsRunsModallyAndReleasesTheDataWindow) {
    addLevel(eni, "<", 9.0f);
    const int openBefore = state.dataWindowsOpen;
    int seenLevels = -1;
    // openSecurityLevels runs the dialog modally, so the check must be queued: the zero timer
    // fires inside the dialog's own event loop, reads its level count and closes it.
    QTimer::singleShot(0, window.get(), [&] {
        auto* dialog = window->findChild<gui::SecurityLevelsDialog*>();
        ASSERT_NE(dialog, nullptr);
        seenLevels = dialog->model()->levelCount();
        dialog->closeButton()->click();
    });
    EXPECT_TRUE(gui::openSecurityLevels(*window, state, prompter, eni));
    EXPECT_EQ(seenLevels, 1);
    // Closing the dialog gives the data window back.
    EXPECT_EQ(state.dataWindowsOpen, openBefore);

    // Its command tip comes first; cancelling there opens nothing.
    state.introFlags = {0, 0, 1, 0};
    int tips = 0;
    window->tipper().setWindowRunner([&](gui::TipWindow&) {
        ++tips;
        return false;
    });
    EXPECT_FALSE(gui::openSecurityLevels(*window, state, prompter, eni));
    EXPECT_EQ(tips, 1);
    EXPECT_EQ(window->findChild<gui::SecurityLevelsDialog*>(), nullptr);
}
