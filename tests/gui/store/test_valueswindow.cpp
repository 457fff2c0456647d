// The value commands of the main window: the values window with its navigator and grid, the look-up
// of one day, the transformation window and the recomputation of the changes.

#include "base/dates.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "gui/scriptedprompter.h"
#include "store/securities.h"
#include "store/securitypicker.h"
#include "store/valuecommands.h"
#include "store/valueseries.h"
#include "store/valueswindow.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// Day serial of a date given day, month, year, the order the grid shows; day(8, 1, 2024) is 8
// January 2024.
std::int64_t day(int d, int m, int y) { return base::toDaySerial(QDate(y, m, d)); }

class ValuesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points user-scope native settings at the temp folder, so the test neither reads nor
        // writes the real user settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        // Starts the core with a home folder inside the temp folder and today's date; ASSERT ends
        // the test if startup fails.
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        state.introFlags = {0, 0, 0, 0};
        // Archive order (Tipo, Paniere, Nome): ENI, FIAT, TELECOM.
        for (const char* name : {"FIAT", "TELECOM", "ENI"})
            rn[name] = *store::CreateSecurity(*state.dataDb, {name, "TITOLO", "S&P/MIB", 3, QString(name) + ".MI", {}});
        // FIAT gets Thursday 4, Friday 5 and Monday 8 January 2024, TELECOM only the 4th and ENI
        // nothing; every Differenza starts at the default 99.
        addValue(rn["FIAT"], day(4, 1, 2024), 1000, 5000);
        addValue(rn["FIAT"], day(5, 1, 2024), 1100, 6000);
        addValue(rn["FIAT"], day(8, 1, 2024), 1234.5f, 1234567);
        addValue(rn["TELECOM"], day(4, 1, 2024), 0.25f, 100);
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        // Registers only if the main window has not already created the commands, so findChild
        // finds a single ValueCommands.
        if (!window->findChild<gui::ValueCommands*>()) gui::registerValueCommands(*window, state, prompter);
        commands = window->findChild<gui::ValueCommands*>();
        // A shown window of fixed size gives the table real geometry, which the header clicks and
        // key presses below rely on.
        window->resize(1200, 800);
        window->show();
    }

    // Opening equals the close, Massimo is close + 10 and Minimo close - 10, so FIAT's 8 January
    // close of 1234.5 shows Massimo 1,244.500; the default change 99 is a marker that shows
    // whether a recomputation rewrote it.
    void addValue(std::int32_t security, std::int64_t data, float close, float volume, float change = 99) {
        store::Statement st(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, "
                                           "Volume, Differenza) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        st.bindAll(security, data, close, close + 10, close - 10, close, volume, change);
        st.execute();
    }

    // Yields nullopt both for a day with no row and for a failed read, the failure also being
    // flagged by the EXPECT.
    std::optional<store::ValueRow> stored(std::int32_t security, std::int64_t data) {
        auto r = store::ValuesAtDate(*state.dataDb, security, base::fromDaySerial(data));
        EXPECT_TRUE(r.ok());
        return r.ok() ? *r : std::nullopt;
    }

    // Chooses `security` in the picker's list once the picker is up.
    void pickLater(std::int32_t security) {
        // The zero-delay timer fires inside the modal picker loop the command starts; the entry is
        // found by its RN under Qt::UserRole, and Return chooses it as a user would.
        QTimer::singleShot(0, window.get(), [this, security] {
            QComboBox* list = window->picker().alphabeticalList();
            list->setCurrentIndex(list->findData(security, Qt::UserRole));
            QTest::keyClick(list, Qt::Key_Return);
        });
    }

    gui::ValuesWindow* openEditor() {
        // Returns nullptr when the command opened no ValuesWindow, which each test checks before
        // using it.
        EXPECT_TRUE(window->runCommand("editValori"));
        return window->findChild<gui::ValuesWindow*>();
    }

    QString cell(gui::ValuesWindow* w, int row, int column) const {
        // The display text, so tests see the grid's formatting, e.g. "1,234.500" or "08/01/24".
        return w->model()->index(row, column).data().toString();
    }

    QStringList texts() const {
        QStringList all;
        for (const auto& s : prompter.shown) all << s.text;
        return all;
    }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    gui::ValueCommands* commands = nullptr;
    std::map<std::string, std::int32_t> rn;
};

using M = gui::ValuesModel;

}  // namespace

TEST_F(ValuesWindowTest, OpensOnTheCurrentSecurityAndTheNavigatorMovesTheGrid) {
    // FIAT is second of three in archive order, hence "Record: 2 di 3"; opening the editor also
    // counts one more open data window.
    state.currentSecurityRN = rn["FIAT"];
    const int windowsBefore = state.dataWindowsOpen;
    gui::ValuesWindow* w = openEditor();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Modifica/Inserimento di tutti i Valori ...");
    EXPECT_EQ(state.dataWindowsOpen, windowsBefore + 1);
    EXPECT_EQ(w->nameField()->text(), "FIAT");
    EXPECT_EQ(w->groupField()->text(), "S&P/MIB");
    EXPECT_EQ(w->typeField()->text(), "TITOLO");
    EXPECT_EQ(w->counterLabel()->text(), "Record: 2 di 3");

    // The grid: three days and the new-row line, on the last day.
    ASSERT_EQ(w->model()->rowCount(), 4);
    // Three days plus the new-row line, with the view starting on row 2, the last day.
    EXPECT_EQ(w->view()->currentIndex().row(), 2);
    const QStringList captions = {"Data:", "RN Titolo:", "Val./Close:", "Diff. %:",
                                  "Apertura:", "Minimo:", "Massimo:", "Volume:"};
    // Headers follow the column enum order; RNTitolo stays in the model but is hidden in the view.
    for (int c = 0; c < M::ColumnCount; ++c)
        EXPECT_EQ(w->model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
    EXPECT_TRUE(w->view()->isColumnHidden(M::RNTitolo));
    EXPECT_EQ(cell(w, 2, M::Data), "08/01/24");
    // Closes show three decimals with thousands commas, volumes whole numbers with commas, dates
    // dd/MM/yy.
    EXPECT_EQ(cell(w, 2, M::Chiusura), "1,234.500");
    EXPECT_EQ(cell(w, 2, M::Differenza), "99.000");
    EXPECT_EQ(cell(w, 2, M::Massimo), "1,244.500");
    EXPECT_EQ(cell(w, 2, M::Volume), "1,234,567");
    // Only the new-row line is headed "*".
    EXPECT_EQ(w->model()->headerData(3, Qt::Vertical).toString(), "*");
    // Differenza is computed and read-only, while entered values such as Volume are editable.
    EXPECT_FALSE(w->model()->flags(w->model()->index(0, M::Differenza)) & Qt::ItemIsEditable);
    EXPECT_TRUE(w->model()->flags(w->model()->index(0, M::Volume)) & Qt::ItemIsEditable);

    // The navigator also moves state.currentSecurityRN and reloads the grid with TELECOM's one day
    // plus the new-row line.
    w->navigationButton(2)->click();  // next
    EXPECT_EQ(w->nameField()->text(), "TELECOM");
    EXPECT_EQ(state.currentSecurityRN, rn["TELECOM"]);
    EXPECT_EQ(w->counterLabel()->text(), "Record: 3 di 3");
    ASSERT_EQ(w->model()->rowCount(), 2);
    EXPECT_EQ(cell(w, 0, M::Chiusura), "0.250");
    w->navigationButton(2)->click();  // already on the last: stays
    EXPECT_EQ(w->nameField()->text(), "TELECOM");

    w->navigationButton(0)->click();  // first
    EXPECT_EQ(w->nameField()->text(), "ENI");
    EXPECT_EQ(state.currentSecurityRN, rn["ENI"]);
    EXPECT_EQ(w->model()->rowCount(), 1) << "only the new-row line";
    w->navigationButton(3)->click();  // last
    EXPECT_EQ(w->counterLabel()->text(), "Record: 3 di 3");
}

TEST_F(ValuesWindowTest, CercaUnTitoloPositionsTheNavigator) {
    gui::ValuesWindow* w = openEditor();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->nameField()->text(), "ENI") << "no current security: the first one";
    // The picker opened by the find button takes the queued choice; the navigator then lands on
    // FIAT, record 2 of 3, with its three days and the new-row line.
    pickLater(rn["FIAT"]);
    w->findButton()->click();
    EXPECT_EQ(w->currentRN(), rn["FIAT"]);
    EXPECT_EQ(w->counterLabel()->text(), "Record: 2 di 3");
    EXPECT_EQ(w->model()->rowCount(), 4);
    EXPECT_EQ(state.currentSecurityRN, rn["FIAT"]);
}

TEST_F(ValuesWindowTest, EditingTheGridWritesThroughAndRecomputesTheChange) {
    state.currentSecurityRN = rn["FIAT"];
    gui::ValuesWindow* w = openEditor();
    ASSERT_NE(w, nullptr);
    M* m = w->model();
    // The tester checks the model's consistency on every change and stops the test at the first
    // breach.
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // A close typed the user's way, "1.320,0": (1320 / 1100 - 1) * 100 = 20.
    ASSERT_TRUE(m->setData(m->index(2, M::Chiusura), QStringLiteral("1.320,0")));
    // The change is recomputed from the day before, 5 January with close 1100, and written
    // together with the close.
    EXPECT_EQ(cell(w, 2, M::Differenza), "20.000");
    EXPECT_EQ(stored(rn["FIAT"], day(8, 1, 2024))->chiusura, 1320.0f);
    EXPECT_NEAR(stored(rn["FIAT"], day(8, 1, 2024))->differenza, 20.0f, 1e-4);

    // A refused text: the data error message, nothing written.
    EXPECT_FALSE(m->setData(m->index(2, M::Apertura), QStringLiteral("mille")));
    // A refused value shows one message naming the text and the column caption, and the stored
    // opening stays at 1234.5.
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text,
              "Errore nei dati: il valore \"mille\" nella colonna \"Apertura:\" non è un numero.");
    EXPECT_EQ(stored(rn["FIAT"], day(8, 1, 2024))->apertura, 1234.5f);
    // A day the security already has.
    EXPECT_FALSE(m->setData(m->index(2, M::Data), QStringLiteral("05/01/2024")));
    EXPECT_EQ(prompter.shown.back().text, "Errore nei dati: Il Titolo ha già un Valore alla Data 05/01/2024 !!!\nDove: Valori");

    // The new-row line keeps what is typed until it is committed with a day and a close, and then
    // becomes a row of the security: (990 / 1320 - 1) * 100 = -25.
    ASSERT_TRUE(m->setData(m->index(3, M::Chiusura), QStringLiteral("990")));
    ASSERT_TRUE(m->setData(m->index(3, M::Data), QStringLiteral("09/01/2024")));
    // The day alone does not write: the line lives only in the model until commitNewRow.
    EXPECT_FALSE(stored(rn["FIAT"], day(9, 1, 2024)));
    EXPECT_EQ(cell(w, 3, M::Chiusura), "990.000");
    EXPECT_EQ(m->rowCount(), 4);
    ASSERT_TRUE(m->commitNewRow().value());
    // The committed line becomes row 3, after 8 January, and a fresh empty line follows as row 4.
    ASSERT_EQ(m->rowCount(), 5);
    EXPECT_EQ(cell(w, 3, M::Differenza), "-25.000");
    EXPECT_EQ(cell(w, 4, M::Chiusura), "") << "a fresh new-row line";
    ASSERT_TRUE(stored(rn["FIAT"], day(9, 1, 2024)));
    EXPECT_EQ(stored(rn["FIAT"], day(9, 1, 2024))->chiusura, 990.0f);

    // A header click sorts; with Shift descending.
    w->sortBy(M::Chiusura, true);
    // The second argument true sorts descending: closes 1320, 1100, 1000, 990.
    EXPECT_EQ(cell(w, 0, M::Chiusura), "1,320.000");
    EXPECT_EQ(cell(w, 3, M::Chiusura), "990.000");
    EXPECT_EQ(m->headerData(4, Qt::Vertical).toString(), "*") << "the new-row line stays at the foot";
    QHeaderView* header = w->view()->horizontalHeader();
    const QPoint volumeHeader(header->sectionViewportPosition(M::Volume) + 5, 5);
    // A plain click sorts Volume ascending, so the added row with volume 0 comes first; Shift
    // reverses it and 1,234,567 leads.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, volumeHeader);
    EXPECT_EQ(cell(w, 0, M::Volume), "0") << "the added row has no volume";
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier, volumeHeader);
    EXPECT_EQ(cell(w, 0, M::Volume), "1,234,567");
    EXPECT_EQ(header->sortIndicatorSection(), M::Volume);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

// A new day typed as a user types it: the day, Tab, the close, Tab. The line is written only when
// the user leaves it, with both; until then it stays the row being typed.
TEST_F(ValuesWindowTest, ANewDayTypedWithTabIsWrittenWhenTheUserLeavesTheLine) {
    state.currentSecurityRN = rn["FIAT"];
    gui::ValuesWindow* w = openEditor();
    ASSERT_NE(w, nullptr);
    QTableView* view = w->view();
    M* m = w->model();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Keys go to the focused widget and only an active window holds focus, so the main window is
    // activated first.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    view->setFocus();
    // Each key goes to whichever widget has focus, so once an editor opens it receives the
    // characters; the view is the fallback when nothing has focus.
    const auto type = [view](const QString& text) {
        for (const QChar c : text) QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : view, c);
    };
    const auto key = [view](Qt::Key k) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, k); };

    view->setCurrentIndex(m->index(3, M::Data));  // the new-row line
    type("09/01/2024");
    key(Qt::Key_Tab);
    EXPECT_EQ(m->rowCount(), 4) << "no row yet";
    EXPECT_FALSE(stored(rn["FIAT"], day(9, 1, 2024)));
    EXPECT_EQ(view->currentIndex().row(), 3) << "still on the line being typed";
    // Tab goes from Data straight to Chiusura, passing over the hidden RNTitolo column.
    EXPECT_EQ(view->currentIndex().column(), M::Chiusura);
    type("990");
    key(Qt::Key_Tab);
    // After the second Tab both fields show in the line, yet nothing is stored.
    EXPECT_EQ(cell(w, 3, M::Data), "09/01/24");
    EXPECT_EQ(cell(w, 3, M::Chiusura), "990.000");
    EXPECT_FALSE(stored(rn["FIAT"], day(9, 1, 2024)));

    // Up to the row above: the line is written with its close, the change from the day before:
    // (990 / 1234.5 - 1) * 100 = -19.806.
    key(Qt::Key_Up);
    ASSERT_EQ(m->rowCount(), 5);
    const auto row = stored(rn["FIAT"], day(9, 1, 2024));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->chiusura, 990.0f);
    EXPECT_EQ(cell(w, 3, M::Differenza), "-19.806");
    EXPECT_EQ(cell(w, 4, M::Data), "") << "a fresh new-row line";
    EXPECT_TRUE(prompter.shown.empty());

    // A line left without its day keeps what was typed and says what it lacks.
    view->setCurrentIndex(m->index(4, M::Chiusura));
    type("1000");
    // Return ends the close's edit; Up then leaves a line with no day, which brings the error and
    // keeps the 1,000.000 typed.
    key(Qt::Key_Return);
    key(Qt::Key_Up);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Errore nei dati: la nuova riga non è stata salvata: manca \"Data:\".\nDove: Valori");
    EXPECT_EQ(m->rowCount(), 5);
    EXPECT_EQ(cell(w, 4, M::Chiusura), "1,000.000");
    // Given its day, it is written when the window closes.
    ASSERT_TRUE(m->setData(m->index(4, M::Data), QStringLiteral("10/01/2024")));
    w->closeButton()->click();
    // Lets the events queued by the close run before the database is read.
    QCoreApplication::processEvents();
    ASSERT_TRUE(stored(rn["FIAT"], day(10, 1, 2024)));
    EXPECT_EQ(stored(rn["FIAT"], day(10, 1, 2024))->chiusura, 1000.0f);
}

TEST_F(ValuesWindowTest, DeletingASelectedRowRemovesTheDay) {
    state.currentSecurityRN = rn["FIAT"];
    gui::ValuesWindow* w = openEditor();
    ASSERT_NE(w, nullptr);
    QAbstractItemModelTester tester(w->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Selected through the selection model: selectRow() follows the keyboard modifiers that an
    // earlier Shift click may have left set in the application.
    const auto selectRow = [w](int row) {
        w->view()->selectionModel()->select(w->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    // Row 1 is 5 January; Delete removes it from the database and the grid, leaving 4 and 8
    // January and the new-row line.
    selectRow(1);
    QTest::keyClick(w->view(), Qt::Key_Delete);
    EXPECT_FALSE(stored(rn["FIAT"], day(5, 1, 2024)));
    EXPECT_TRUE(stored(rn["FIAT"], day(4, 1, 2024)));
    EXPECT_EQ(w->model()->rowCount(), 3);
    EXPECT_EQ(cell(w, 1, M::Data), "08/01/24");
    selectRow(2);  // the new-row line: nothing to delete
    EXPECT_FALSE(w->deleteSelectedRows());
}

TEST_F(ValuesWindowTest, ValoriADataShowsTheDayOfThePickedSecurity) {
    QDate openedOn;
    QDate pick(2024, 1, 5);
    // The runner takes the place of running the calendar dialog: it records the date the calendar
    // opens on, selects pick and accepts with Return in the calendar's table.
    window->calendar().setRunner([&](gui::CalendarDialog& d) {
        openedOn = d.calendar()->selectedDate();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.calendar()->setSelectedDate(pick);
        QTest::keyClick(d.calendar()->findChild<QTableView*>(), Qt::Key_Return);
    });
    pickLater(rn["FIAT"]);
    ASSERT_TRUE(window->runCommand("valoriAData"));
    EXPECT_EQ(openedOn, QDate::currentDate());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Information);
    EXPECT_EQ(prompter.shown[0].caption, state.appTitle);
    // FIAT's 5 January values from addValue: opening and close 1100, Minimo 1090, Massimo 1110,
    // volume 6000, change 99.
    EXPECT_EQ(prompter.shown[0].text, "Valori della Quota alla Data 05/01/2024 :\nApertura = 1,100.000    Minimo = "
                                      "1,090.000    Massimo = 1,110.000    Chiusura = 1,100.000    Volumi = 6,000    "
                                      "[diff.: 99.00]");

    // 6 January 2024 is a Saturday without a value, and the look-up reports it not found instead
    // of using another day.
    pick = QDate(2024, 1, 6);
    pickLater(rn["FIAT"]);
    ASSERT_TRUE(window->runCommand("valoriAData"));
    EXPECT_EQ(prompter.shown.back().text, "Valori della Quota alla Data 06/01/2024 non trovati !!!");
}

TEST_F(ValuesWindowTest, TransformationWindowChecksItsFieldsAndTransforms) {
    const QString question = QString::fromUtf8(
        "L'operazione selezionata trasformerà definitivamente i Valori del Titolo o Indice selezionato, Continuare ?");
    // One run of the split command per case; message is the warning expected after the
    // confirmation, empty when the transformation goes through.
    struct Case {
        const char* name;
        QString from, to, value;
        int choice;  // 0 multiply, 1 divide, 2 euro
        QString message;  // empty: transformed
    };
    const std::vector<Case> cases = {
        {"empty start", "", "08/01/2024", "2", 0, "Date del Periodo di Trasformazione non corrette !!!    Reinserire ..."},
        {"value 0", "05/01/2024", "08/01/2024", "0", 1,
         "Parametro di Trasformazione nullo !!!    Immettere un Valore Diverso ..."},
        {"no euro rate", "05/01/2024", "08/01/2024", "2", 2,
         "Parametro di Trasformazione nullo !!!    Immettere un Valore Diverso ..."},
        {"times two", "05/01/2024", "08/01/2024", "2", 0, ""},
    };
    // With the euro rate at 0 the euro choice gives a null parameter, the same warning as a value
    // of 0.
    state.config.startup.valoreEuro = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        // true answers yes to the confirmation, which comes before the picker and the dialog.
        prompter.answers = {true};
        bool seen = false;
        commands->setTransformRunner([&](gui::TransformDialog& d) {
            seen = true;
            EXPECT_EQ(d.windowTitle(), "Trasformazione dei Valori di un Titolo o Indice ...");
            EXPECT_EQ(d.fromField()->text(), "04/01/2024") << "the first value date";
            EXPECT_EQ(d.toField()->text(), "08/01/2024");
            EXPECT_EQ(d.fromField()->maxLength(), 10);
            EXPECT_TRUE(d.multiplyChoice()->isChecked());
            EXPECT_EQ(d.descriptionLabel()->text(), "S&P/MIB    FIAT    (TITOLO)");
            // Every case sees the dialog open on FIAT's first and last value dates, so the failing
            // cases changed nothing.
            d.fromField()->setText(c.from);
            d.toField()->setText(c.to);
            d.valueField()->setText(c.value);
            (c.choice == 0 ? d.multiplyChoice() : c.choice == 1 ? d.divideChoice() : d.euroChoice())->setChecked(true);
            // The value field is disabled only for the euro choice.
            EXPECT_EQ(d.valueField()->isEnabled(), c.choice != 2);
            d.okButton()->click();
            // OK accepts only valid input; otherwise the dialog is rejected and the warning
            // follows the question.
            EXPECT_EQ(d.result(), c.message.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
        });
        pickLater(rn["FIAT"]);
        ASSERT_TRUE(window->runCommand("split"));
        EXPECT_TRUE(seen);
        ASSERT_FALSE(prompter.shown.empty());
        EXPECT_EQ(prompter.shown[0].text, question);
        EXPECT_EQ(prompter.shown[0].caption, "Sei Sicuro ???");
        EXPECT_TRUE(prompter.shown[0].defaultYes);
        if (c.message.isEmpty()) {
            EXPECT_EQ(prompter.shown.size(), 1u);
        } else {
            ASSERT_EQ(prompter.shown.size(), 2u);
            EXPECT_EQ(prompter.shown[1].icon, gui::Prompter::Icon::Warning);
            EXPECT_EQ(prompter.shown[1].caption, state.appTitle);
            EXPECT_EQ(prompter.shown[1].text, c.message);
            EXPECT_EQ(stored(rn["FIAT"], day(5, 1, 2024))->chiusura, 1100.0f) << "nothing transformed";
        }
    }
    // Only the valid case transformed: 5 and 8 January, inside the period, doubled from 1100 to
    // 2200 and 1234.5 to 2469, while 4 January, outside it, keeps 1000 and the volume is
    // untouched.
    EXPECT_EQ(stored(rn["FIAT"], day(4, 1, 2024))->chiusura, 1000.0f);
    EXPECT_EQ(stored(rn["FIAT"], day(5, 1, 2024))->chiusura, 2200.0f);
    EXPECT_EQ(stored(rn["FIAT"], day(8, 1, 2024))->chiusura, 2469.0f);
    EXPECT_EQ(stored(rn["FIAT"], day(8, 1, 2024))->volume, 1234567.0f);

    // No at the question: no picker, no window.
    prompter.answers = {false};
    bool seen = false;
    commands->setTransformRunner([&](gui::TransformDialog&) { seen = true; });
    ASSERT_TRUE(window->runCommand("split"));
    // The command still returns true when the user declines.
    EXPECT_FALSE(seen);
}

TEST_F(ValuesWindowTest, RecomputationRunsAsABatchJobAndRefusesToOverlapAnother) {
    // Friday 5 vs Thursday 4: +10 %; Monday 8 vs Friday 5: 1234.5 / 1100.
    std::vector<bool> flagWhileRunning;
    // Records the batch flag at each progress step, to show it is set while the job runs.
    QObject::connect(window->progressBar(), &QProgressBar::valueChanged,
                     [&] { flagWhileRunning.push_back(state.batchJobRunning); });

    state.batchJobRunning = true;  // an import in progress
    // While another job holds the flag the command only shows the refusal and writes nothing, so
    // the 99 marker survives.
    ASSERT_TRUE(window->runCommand("ricalcolaDifferenze"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text.toStdString(), gui::kRecomputeBusyRefusal);
    EXPECT_EQ(stored(rn["FIAT"], day(5, 1, 2024))->differenza, 99.0f);
    state.batchJobRunning = false;

    prompter.shown.clear();
    prompter.answers = {true};
    ASSERT_TRUE(window->runCommand("ricalcolaDifferenze"));
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown[0].text.toStdString(), gui::kRecomputeQuestion);
    EXPECT_TRUE(prompter.shown[0].defaultYes);
    EXPECT_EQ(prompter.shown.size(), 1u) << "no error";
    // 1100 / 1000 - 1 gives +10 %; 8 January against 5 January gives (1234.5 / 1100 - 1) * 100,
    // about 12.227; the flag is cleared again when the job ends.
    EXPECT_NEAR(stored(rn["FIAT"], day(5, 1, 2024))->differenza, 10.0f, 1e-4);
    EXPECT_NEAR(stored(rn["FIAT"], day(8, 1, 2024))->differenza, (1234.5 / 1100.0 - 1) * 100, 1e-3);
    EXPECT_FALSE(state.batchJobRunning);
    ASSERT_FALSE(flagWhileRunning.empty());
    EXPECT_TRUE(flagWhileRunning.front()) << "set while the job runs";
}
