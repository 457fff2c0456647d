// The genetic optimiser's two windows on a program folder of their own: the results grid (order,
// runs, thinning, deletes, applying a row) and the optimiser window (its boxes, refused entries, a
// small seeded run on a worker thread, stopping it, the single evaluation, apply, closing).

#include "app/commandtip.h"
#include "app/startup.h"
#include "base/dates.h"
#include "gui/scriptedprompter.h"
#include "optimiser/optimiserrun.h"
#include "optimiser/optimiserwindow.h"
#include "optimiser/resultswindow.h"
#include "store/parameterswindow.h"
#include "store/securityparams.h"
#include "support/testsupport.h"
#include "widgets/archivegrid.h"
#include "widgets/calendar.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// With KALVIREN_GRAB_DIR set, the window as drawn goes into that folder as a PNG, for a look.
void grab(QWidget& window, const QString& name) {
    // An unset or empty KALVIREN_GRAB_DIR skips the grab, so ordinary runs write no files;
    // otherwise the name gets ".png" and is placed inside the folder.
    const QString folder = qEnvironmentVariable("KALVIREN_GRAB_DIR");
    if (!folder.isEmpty()) window.grab().save(folder + "/" + name + ".png");
}

// Each test gets a fresh temporary folder, an app state started on it and two securities that
// share one series of 500 daily closes: Alfa of the RSI/ROC kind, Beta of the other kind.
class OptimiserWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // User-scope settings in the native format are pointed inside the temporary folder, so
        // anything the windows remember stays with this test.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        // If startup fails, the assertion ends SetUp with the error's message and the test body
        // does not run.
        auto r = app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()});
        ASSERT_TRUE(r.ok()) << r.error().message;
        // The tests that check a tip set the third flag to 1 and clear it again afterwards.
        state.introFlags = {0, 0, 0, 0};  // no command tips
        alfa = addSecurity("Alfa", true);
        beta = addSecurity("Beta", false);
        // A random walk of 500 closes from 1 January 2024 (a fixed seed: the same series everywhere).
        std::mt19937 engine(9);
        // Each day's move is drawn from a normal distribution with mean 0 and standard deviation
        // 1.
        std::normal_distribution<float> step(0.0f, 1.0f);
        float close = 40;
        // The statement is prepared once and reset before each row's bind.
        store::Statement insert(db(), "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (?1, ?2, ?3)");
        for (int i = 0; i < 500; ++i) {
            // Both securities get the same close on each day, so their series are identical.
            for (std::int32_t rn : {alfa, beta}) {
                insert.reset();
                // Day i is stored as the day serial of first plus i days; the float close is
                // widened to double for the bind.
                insert.bindAll(rn, base::toDaySerial(first.addDays(i)), static_cast<double>(close));
                insert.execute();
            }
            // The step is applied after the day's inserts, so day 0 closes at exactly 40; the
            // floor of 1 keeps every close positive.
            close = std::max(1.0f, close + step(engine));
        }
    }

    // dataDb is set by startupCore in SetUp, so this is only valid after SetUp has succeeded.
    store::Database& db() { return *state.dataDb; }

    // Fixed parameters: RSI base 14, threshold 55, ROC base 20, ROC average 9, averages 5 and 30,
    // commissions in 1.5 fixed and 0.2 %, out 2.5 fixed and 0.25 %. The optimiser window's boxes
    // are later checked against these values.
    std::int32_t addSecurity(const QString& nome, bool rsiRoc) {
        store::Statement st(db(), "INSERT INTO Titoli (Nome, Paniere, Tipo, TipoTSPr, TSPrGGBaseRSI, TSPrSogliaRSI, "
                                  "TSPrGGBaseROC, TSPrGGMediaMROC, TSPrGGMediaM1, TSPrGGMediaM2, TSCommissInFisse, "
                                  "TSCommissInPerc, TSCommissOutFisse, TSCommissOutPerc) "
                                  "VALUES (?1, 'Milano', 'TITOLO', ?2, 14, 55, 20, 9, 5, 30, 1.5, 0.2, 2.5, 0.25)");
        // The bool fills TipoTSPr. The RN of the new row is read back as the security's key.
        st.bindAll(nome, rsiRoc).execute();
        return static_cast<std::int32_t>(db().lastInsertRowId());
    }

    // Each row has Iterazione 1, RSI threshold 50, ROC base 20 and second average 40. Only the RSI
    // base and the first average vary, defaulting to 10 and 0.
    void addResult(std::int32_t rn, bool rsiRoc, std::int64_t day, const QString& description, double fitness,
                   double baseRSI = 10, double mediaM1 = 0) {
        store::Statement st(db(), "INSERT INTO DatiGenetico (RNTitolo, TipoTSPr, DataElaborazione, Descrizione, "
                                  "Iterazione, Fitness, TSPrGGBaseRSI, TSPrSogliaRSI, TSPrGGBaseROC, TSPrGGMediaMROC, "
                                  "TSPrGGMediaM1, TSPrGGMediaM2) VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, 50, 20, ?7, ?8, 40)");
        // The ROC average takes the fitness so that every row is its own key.
        st.bindAll(rn, rsiRoc, day, description, fitness, baseRSI, fitness, mediaM1).execute();
    }

    // Reads the first column of the first row as an integer, or -1 when the query returns no row.
    // It is also used for MIN(Fitness), which works here because the fitness values are whole
    // numbers.
    std::int64_t count(const std::string& sql) {
        store::Statement st(db(), sql);
        return st.step() ? st.getInt64(0) : -1;
    }
    // The column name is spliced into the SQL, so it must be one of the fixed names used here; a
    // missing RN gives -1.
    double field(std::int32_t rn, const std::string& name) {
        store::Statement st(db(), "SELECT " + name + " FROM Titoli WHERE RN = ?1");
        st.bind(1, rn);
        return st.step() ? st.getDouble(0) : -1;
    }

    // Turns off the cumulative option before building the window, so each window opens with it
    // off. The date boxes then span a range that covers every stored close.
    std::unique_ptr<gui::OptimiserWindow> optimiserOn(std::int32_t rn) {
        current.cumulativeEquity = false;
        auto w = std::make_unique<gui::OptimiserWindow>(state, current, prompter, tipper, rn);
        w->box("t_ini")->setText("01/01/2024");
        w->box("t_fin")->setText("31/12/2025");
        w->show();
        return w;
    }

    // Members are built in declaration order: tmp before state, and state and prompter before
    // tipper, which is handed both.
    TempFolder tmp;
    app::AppState state;
    // Records each message in shown (text, caption, icon, default) and takes its replies in order
    // from answers.
    ScriptedPrompter prompter;
    gui::CommandTipper tipper{state, prompter};
    // The security parameters the optimiser window edits; its cumulativeEquity flag is the
    // program-wide option behind the cumulative box.
    store::SecurityParams current;
    QDate first{2024, 1, 1};
    // Filled with the new rows' RNs in SetUp.
    std::int32_t alfa = 0, beta = 0;
};

// ---- The results grid -------------------------------------------------------------------------

TEST_F(OptimiserWindows, ResultsGridOrdersByRunAndThinsEachRunToItsTenBest) {
    // Run A and run B the same day with different settings, run C an older day with A's text; the
    // same security's rows of the other kind, which the grid neither shows nor touches.
    for (int i = 1; i <= 25; ++i) addResult(alfa, true, 46000, "A", i);
    // Run B has three rows with fitness 101 to 103; run C is on the older day 45000 with fitness
    // 201 to 212.
    for (int i = 1; i <= 3; ++i) addResult(alfa, true, 46000, "B", 100 + i);
    for (int i = 1; i <= 12; ++i) addResult(alfa, true, 45000, "A", 200 + i);
    // Five rows of the other kind make 45 rows in the table, of which 40 belong to the grid.
    for (int i = 1; i <= 5; ++i) addResult(alfa, false, 46000, "A", i);

    gui::ResultsWindow window(state, prompter, alfa);
    ASSERT_TRUE(window.isLoaded());
    window.show();
    grab(window, "results-grid");
    EXPECT_EQ(window.windowTitle(), "Griglia di tutte le Elaborazioni dell'Algoritmo Genetico ...");
    gui::ArchiveGrid* grid = window.grid();
    const auto& rows = grid->model()->rows();
    // 25 + 3 + 12 rows: the other kind's five are left out.
    ASSERT_EQ(rows.size(), 40u);
    const int desc = grid->query().columnIndex(u"Descrizione");
    const int fit = grid->query().columnIndex(u"Fitness");
    const int day = grid->query().columnIndex(u"DataElaborazione");
    // Newest day first, then the description, best fitness first within a run.
    EXPECT_EQ(rows[0][static_cast<std::size_t>(desc)].toString(), "A");
    EXPECT_EQ(rows[0][static_cast<std::size_t>(fit)].toDouble(), 25);
    EXPECT_EQ(rows[24][static_cast<std::size_t>(fit)].toDouble(), 1);
    EXPECT_EQ(rows[25][static_cast<std::size_t>(desc)].toString(), "B");
    EXPECT_EQ(rows[25][static_cast<std::size_t>(fit)].toDouble(), 103);
    EXPECT_EQ(rows[28][static_cast<std::size_t>(day)].toDate(), base::fromDaySerial(45000));
    EXPECT_EQ(grid->model()->headerData(day, Qt::Horizontal).toString(), "Data Elab.");
    // The security key stays in the query but is hidden from view.
    EXPECT_TRUE(grid->view()->isColumnHidden(grid->query().columnIndex(u"RNTitolo")));

    // "&Elimina Peggiori": No keeps everything; Yes keeps the ten best of each run.
    prompter.answers = {false};
    // The answer No returns false and leaves the 45 rows in the table.
    EXPECT_FALSE(window.deleteWorst());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Cancellare tutti i record dei Risultati tranne i primi 10 di ogni Elaborazione ?");
    EXPECT_EQ(prompter.shown[0].caption, "Sei Sicuro ???");
    // The question defaults to No.
    EXPECT_FALSE(prompter.shown[0].defaultYes);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DatiGenetico"), 45);
    prompter.answers = {true};
    // A keeps fitness 16 to 25, B keeps all three (fewer than ten), C keeps 203 to 212: 23 rows.
    EXPECT_TRUE(window.deleteWorst());
    EXPECT_EQ(grid->model()->rowCount(), 10 + 3 + 10);
    EXPECT_EQ(count("SELECT MIN(Fitness) FROM DatiGenetico WHERE TipoTSPr <> 0 AND Descrizione = 'A' AND "
                    "DataElaborazione = 46000"),
              16);
    // The other kind's rows survive the thinning.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DatiGenetico WHERE TipoTSPr = 0"), 5);

    // A whole row selected and CANC: that row goes.
    grid->view()->selectRow(0);
    QTest::keyClick(grid->view(), Qt::Key_Delete);
    EXPECT_EQ(grid->model()->rowCount(), 22);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DatiGenetico WHERE Fitness = 25"), 0);

    // "Elimina Tutti": No keeps, Yes empties this kind only.
    prompter.answers = {false};
    // After No the grid still shows its 22 rows.
    EXPECT_FALSE(window.deleteAll());
    EXPECT_EQ(grid->model()->rowCount(), 22);
    prompter.answers = {true};
    EXPECT_TRUE(window.deleteAll());
    EXPECT_EQ(prompter.shown.back().text, "Cancellare tutti i record dei Risultati di ogni Elaborazione ?");
    EXPECT_EQ(grid->model()->rowCount(), 0);
    // Only the five rows of the other kind remain in the table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DatiGenetico"), 5);

    // An empty grid: "&Seleziona" does nothing and asks nothing.
    const auto asked = prompter.shown.size();
    EXPECT_FALSE(window.applyCurrent());
    EXPECT_EQ(prompter.shown.size(), asked);
}

TEST_F(OptimiserWindows, ResultsGridAppliesTheRowRoundedHalfToEven) {
    // Alfa's row (RSI/ROC kind) carries an RSI base of 14.5; Beta's row (the other kind) carries a
    // first average of 7.5. Both sit exactly halfway between two whole numbers.
    addResult(alfa, true, 46000, "A", 3500, 14.5);
    addResult(beta, false, 46000, "A", 3400, 0, 7.5);

    struct Case {
        const char* name;
        std::int32_t rn;
        bool answer;
        bool doubleClick;
        std::string field;
        double expected;
    } cases[] = {
        {"No leaves the security", alfa, false, false, "TSPrGGBaseRSI", 14},
        {"Yes, 14.5 gives 14", alfa, true, false, "TSPrGGBaseRSI", 14},
        {"a double click, 7.5 gives 8", beta, true, true, "TSPrGGMediaM1", 8},
    };
    // Start from values that differ from the rows'.
    db().exec("UPDATE Titoli SET TSPrGGBaseRSI = 30, TSPrGGMediaM1 = 3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the No case sets the RSI base to 14 beforehand, so its expected 14 is the
        // security's own unchanged value. The next case then also starts from 14.
        if (!c.answer) db().exec("UPDATE Titoli SET TSPrGGBaseRSI = 14");
        gui::ResultsWindow window(state, prompter, c.rn);
        std::vector<std::string> told;
        // The handler copies the list of fields the window reports as applied; the list stays
        // empty when nothing was applied.
        window.setAppliedHandler([&](const store::SecurityParameters&, const std::vector<std::string>& fields) { told = fields; });
        window.show();
        // Waiting for the window to be exposed lets the mouse events below reach the viewport.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        prompter.answers = {c.answer};
        if (c.doubleClick) {
            QTableView* view = window.grid()->view();
            // As a mouse sends it: a click, then the double click.
            const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        } else {
            window.selectButton()->click();
        }
        EXPECT_EQ(prompter.shown.back().text, "Vuoi sovrascrivere i Parametri correnti del Titolo con quelli di questa riga ?");
        EXPECT_TRUE(prompter.shown.back().defaultYes);
        // Ties go to the even neighbour: 14.5 becomes 14 and 7.5 becomes 8.
        EXPECT_EQ(field(c.rn, c.field), c.expected);
        // Yes closes the dialog as Accepted, No as Rejected.
        EXPECT_EQ(window.result(), c.answer ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(told.empty(), !c.answer);
        if (c.answer && c.rn == alfa) {
            // For the RSI/ROC kind the four reported fields are the RSI base, the RSI threshold,
            // the ROC base and the ROC average.
            EXPECT_EQ(told, (std::vector<std::string>{"TSPrGGBaseRSI", "TSPrSogliaRSI", "TSPrGGBaseROC", "TSPrGGMediaMROC"}));
        }
    }
    // Beta began with 30 here and its row holds 40, so applying an averages row writes the second
    // average as well.
    EXPECT_EQ(field(beta, "TSPrGGMediaM2"), 40);
}

// ---- The optimiser window -----------------------------------------------------------------------

TEST_F(OptimiserWindows, OpensWithTheSecurityAndTheRememberedBoxes) {
    // The remembered boxes are strings. Generations has no remembered value, so its box shows 50.
    state.optimizerDefaults.population = "60";
    // A remembered checkFlag of "1" comes back as the ticked long/short box.
    state.optimizerDefaults.checkFlag = "1";
    auto w = optimiserOn(beta);
    EXPECT_EQ(w->windowTitle(), "Algoritmo Genetico per l'Ottimizzazione dei Parametri del Titolo Beta ...");
    EXPECT_EQ(w->box("t_popol")->text(), "60");
    EXPECT_EQ(w->box("t_gener")->text(), "50");
    // The bounds of this gene run from 1 to 300.
    EXPECT_EQ(w->box("t_parlb5")->text(), "1");
    EXPECT_EQ(w->box("t_parub5")->text(), "300");
    EXPECT_TRUE(w->longShortBox()->isChecked());
    // The commission boxes come from the security, with the percentages shown to two decimals: 0.2
    // reads "0.20".
    EXPECT_EQ(w->box("t_parlb10")->text(), "1.5");
    EXPECT_EQ(w->box("t_parlb11")->text(), "0.20");
    EXPECT_EQ(w->box("t_parlb13")->text(), "0.25");
    // The result boxes start from Beta's current values: RSI base 14 and averages 5 and 30.
    EXPECT_EQ(w->box("t_parres0")->text(), "14");
    EXPECT_EQ(w->box("t_parres4")->text(), "5");
    EXPECT_EQ(w->box("t_parres5")->text(), "30");
    // Only the frame of the security's kind takes input.
    EXPECT_FALSE(w->box("t_parlb0")->isEnabled());
    EXPECT_TRUE(w->box("t_parlb4")->isEnabled());
    EXPECT_EQ(w->statusPanel(0)->text(), "Status");
    EXPECT_EQ(w->statusPanel(1)->text().size(), 10);  // dd/mm/yyyy
    EXPECT_EQ(w->action("ricors")->toolTip(), "Lancia l'Elaborazione dell'Algoritmo Genetico");
    EXPECT_FALSE(w->action("graph")->isEnabled());  // no chart open
    grab(*w, "optimiser-averages");

    // The cumulative box is the program-wide option, behind the tip that explains it.
    state.introFlags = {0, 0, 1, 0};
    int tips = 0;
    // Returning false cancels the tip; the counter proves the tip was shown exactly once.
    tipper.setWindowRunner([&](gui::TipWindow&) {
        ++tips;
        return false;
    });
    w->cumulativeBox()->click();
    EXPECT_EQ(tips, 1);
    EXPECT_FALSE(w->cumulativeBox()->isChecked()) << "the tip was cancelled: the option stays off";
    EXPECT_FALSE(current.cumulativeEquity);
    // With tips off, each click flips current.cumulativeEquity directly.
    state.introFlags = {0, 0, 0, 0};
    w->cumulativeBox()->click();
    EXPECT_TRUE(current.cumulativeEquity);
    w->cumulativeBox()->click();
    EXPECT_FALSE(current.cumulativeEquity);

    // A double click on a date box opens the calendar on its date; the day picked is written back.
    gui::CalendarService calendar;
    // Once a calendar service is set, a double click on a date box goes through the service's
    // runner instead of a real dialog loop.
    w->setCalendar(&calendar);
    QDate openedOn;
    // The runner records the date the calendar opened on, picks 1 March 2024 and confirms with
    // Return on the calendar's inner table.
    calendar.setRunner([&](gui::CalendarDialog& d) {
        openedOn = d.calendar()->selectedDate();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.calendar()->setSelectedDate(QDate(2024, 3, 1));
        QTest::keyClick(d.calendar()->findChild<QTableView*>(), Qt::Key_Return);
    });
    QTest::mouseDClick(w->box("t_ini"), Qt::LeftButton);
    // The calendar opened on the box's own date, set by optimiserOn.
    EXPECT_EQ(openedOn, QDate(2024, 1, 1));
    EXPECT_EQ(w->box("t_ini")->text(), "01/03/2024");

    // Closing remembers the boxes and writes the commission boxes into the security.
    w->box("t_gener")->setText("7");
    // A comma decimal is accepted: "3,5" is stored as 3.5 in the fixed out commission.
    w->box("t_parlb12")->setText("3,5");
    // Unticked, the long/short box is remembered as checkFlag "0".
    w->longShortBox()->setChecked(false);
    w->action("exit")->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(state.optimizerDefaults.generations, "7");
    EXPECT_EQ(state.optimizerDefaults.checkFlag, "0");
    // The start date remembered is the one picked in the calendar.
    EXPECT_EQ(state.optimizerDefaults.startDate, "01/03/2024");
    EXPECT_FLOAT_EQ(static_cast<float>(field(beta, "TSCommissOutFisse")), 3.5f);
    // An untouched commission box is written back with its value unchanged.
    EXPECT_FLOAT_EQ(static_cast<float>(field(beta, "TSCommissInPerc")), 0.2f);
}

// Each case makes one box unreadable or out of range: a population too small, negative, too large
// or fractional; an empty generation count; a crossover probability above 1; a capital that is
// zero, negative or too large for a double; an impossible date; and bounds beyond their limits.
TEST_F(OptimiserWindows, RefusesBoxesThatDoNotReadNamingTheBox) {
    struct Case {
        const char* box;
        const char* text;
        const char* named;  // the caption the message must name
    } cases[] = {
        {"t_popol", "cento", "Numero Individui (Popolazione):"},
        {"t_popol", "1", "Numero Individui (Popolazione):"},
        {"t_popol", "-5", "Numero Individui (Popolazione):"},
        {"t_popol", "99999", "Numero Individui (Popolazione):"},
        {"t_popol", "10.5", "Numero Individui (Popolazione):"},
        {"t_gener", "", "Numero Massimo di Generazioni:"},
        {"t_xover", "1.5", "Probabilità di Crossover:"},
        {"t_mutat", "abc", "Probabilità di Mutazione:"},
        {"t_capitale", "0", "Capitale Iniziale (€):"},
        {"t_capitale", "-3000", "Capitale Iniziale (€):"},
        {"t_capitale", "1e400", "Capitale Iniziale (€):"},
        {"t_ini", "31/02/2024", "Data Iniziale:"},
        {"t_fin", "oggi", "Data Finale:"},
        {"t_parlb0", "x", "Base dell'RSI:"},
        {"t_parub1", "150", "Livello di Soglia dell'RSI:"},
        {"t_parlb3", "300", "Giorni Media Mobile ROC:"},  // above its upper limit of 200
    };
    // Alfa is of the RSI/ROC kind, the frame whose bound boxes the last cases write.
    auto w = optimiserOn(alfa);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " = " + c.text);
        // The box's text is saved and restored at the end of each case, so every case meets
        // exactly one bad box.
        const QString before = w->box(c.box)->text();
        w->box(c.box)->setText(QString::fromUtf8(c.text));
        // The messages are cleared so that the count below covers this case alone.
        prompter.shown.clear();
        EXPECT_FALSE(w->startRun());
        EXPECT_FALSE(w->isRunning());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Warning);
        EXPECT_TRUE(prompter.shown[0].text.contains(QString::fromUtf8(c.named))) << prompter.shown[0].text.toStdString();
        EXPECT_EQ(w->box(c.box)->text(), QString::fromUtf8(c.text));  // nothing typed is lost
        w->box(c.box)->setText(before);
    }
    // No refused start wrote a report line or stored a row.
    EXPECT_EQ(w->report()->count(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DatiGenetico"), 0);

    // The start after the end.
    w->box("t_ini")->setText("01/01/2026");
    prompter.shown.clear();
    EXPECT_FALSE(w->startRun());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("Data Iniziale:"));

    // A commission that does not read keeps the window open on its box.
    w->box("t_parlb11")->setText("-1");
    prompter.shown.clear();
    w->action("exit")->trigger();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("Commissioni % (In):"));
    EXPECT_FLOAT_EQ(static_cast<float>(field(alfa, "TSCommissInPerc")), 0.2f);
}

TEST_F(OptimiserWindows, SmallSeededRunFillsTheReportAndStoresRows) {
    auto w = optimiserOn(alfa);
    // A population of 10 over 3 generations keeps the worker thread's run short.
    w->box("t_popol")->setText("10");
    w->box("t_gener")->setText("3");
    // runFinished is the window's signal that the worker's run has ended; the spy waits on it.
    QSignalSpy finished(w.get(), &gui::OptimiserWindow::runFinished);
    ASSERT_TRUE(w->startRun());
    EXPECT_TRUE(w->isRunning());
    // The shared batchJobRunning flag stays set for the whole run and is cleared when it finishes.
    EXPECT_TRUE(state.batchJobRunning);
    // While it runs the other commands and closing are ignored.
    EXPECT_FALSE(w->startRun());
    EXPECT_FALSE(w->calculate());
    w->action("exit")->trigger();
    EXPECT_TRUE(w->isVisible());
    // Allows up to 120 seconds for the run to finish.
    ASSERT_TRUE(finished.wait(120000));

    EXPECT_FALSE(w->isRunning());
    EXPECT_FALSE(state.batchJobRunning);
    QStringList lines;
    for (int i = 0; i < w->report()->count(); ++i) lines << w->report()->item(i)->text();
    // One start line, two header lines, one line per generation, then the completion line, the
    // best-fitness line and the end line: 9 in all.
    ASSERT_EQ(lines.size(), 1 + 2 + 3 + 3) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines[0].startsWith("Inizio Elaborazione   ["));
    EXPECT_EQ(lines[1], "numero    valore      fitness    deviazione");
    EXPECT_TRUE(lines[3].startsWith("001         "));
    EXPECT_TRUE(lines[5].startsWith("003         "));
    EXPECT_EQ(lines[6], "Simulation completed");
    EXPECT_TRUE(lines[8].startsWith("Fine Elaborazione   ["));
    EXPECT_EQ(w->statusPanel(0)->text(), "Fine Elaborazione ... ");
    // The progress bar returns to 0 once the run is done.
    EXPECT_EQ(w->progressBar()->value(), 0);
    // The best member's genes, rounded, in the result boxes; its fitness as the final capital.
    for (const char* name : {"t_parres0", "t_parres1", "t_parres2", "t_parres3"}) {
        bool whole = false;
        w->box(name)->text().toInt(&whole);
        EXPECT_TRUE(whole) << name << " " << w->box(name)->text().toStdString();
    }
    EXPECT_TRUE(lines[7].startsWith("Best fitness = " + w->box("t_capitale2")->text() + "    Best member:  ("));
    // The stored description starts with the start date as dd/mm/yy and a dash. The LIKE wildcard
    // skips the part that follows, and the run's settings come last: the population and
    // generations set here, the default crossover 0.8, mutation 0.01 and capital 3000, and
    // long/short S.
    EXPECT_GT(count("SELECT COUNT(*) FROM DatiGenetico WHERE RNTitolo = " + std::to_string(alfa) +
                    " AND TipoTSPr = -1 AND Descrizione LIKE '01/01/24-%Pop.=10 Gen.=3 P.C.=0.8 P.M.=0.01 Cap.=3000 Eq.L.=S'"),
              0);

    grab(*w, "optimiser-after-run");

    // "Copia il Report ...": every line followed by CR LF.
    w->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), lines.join("\r\n") + "\r\n");
}

TEST_F(OptimiserWindows, StopEndsTheRunWithinAGeneration) {
    auto w = optimiserOn(alfa);
    w->box("t_popol")->setText("20");
    // 30000 generations keep the run going far longer than the wait, so only the stop can end it.
    w->box("t_gener")->setText("30000");
    QSignalSpy finished(w.get(), &gui::OptimiserWindow::runFinished);
    EXPECT_FALSE(w->requestStop());  // no run: nothing to stop
    ASSERT_TRUE(w->startRun());
    // Wait for the first generation's line, then stop.
    for (int i = 0; i < 1200 && w->report()->count() < 4 && finished.isEmpty(); ++i) QTest::qWait(50);
    // If the run had already ended, the stop below would prove nothing.
    ASSERT_TRUE(finished.isEmpty());
    ASSERT_TRUE(w->requestStop());
    EXPECT_EQ(w->statusPanel(0)->text(), "Interruzione Elaborazione ... ");
    EXPECT_FALSE(w->requestStop());  // already stopping
    ASSERT_TRUE(finished.wait(120000));
    QStringList lines;
    for (int i = 0; i < w->report()->count(); ++i) lines << w->report()->item(i)->text();
    // Exactly one interruption line appears in the report.
    ASSERT_TRUE(lines.filter("Interruzione Elaborazione   [").size() == 1) << lines.join("\n").toStdString();
    // A stopped run still writes the completion line and fills the final capital box.
    EXPECT_TRUE(lines.contains("Simulation completed"));
    EXPECT_FALSE(w->box("t_capitale2")->text().isEmpty());
    EXPECT_LT(lines.size(), 100);  // far from 30000 generations
    EXPECT_FALSE(w->isRunning());
}

TEST_F(OptimiserWindows, CalculateListsTheTradesAndStoresNothing) {
    auto w = optimiserOn(alfa);
    // RSI base 14, threshold 50, ROC base 20 and ROC average 10.
    for (const auto& [name, value] : {std::pair{"t_parres0", "14"}, {"t_parres1", "50"}, {"t_parres2", "20"}, {"t_parres3", "10"}})
        w->box(name)->setText(value);
    // calculate returns with the report already written, so there is nothing to wait for.
    ASSERT_TRUE(w->calculate());
    QStringList lines;
    for (int i = 0; i < w->report()->count(); ++i) lines << w->report()->item(i)->text();
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("Inizio Elaborazione   ["));
    EXPECT_EQ(lines[1], "Operaz.        Data              Rendimento %");
    // The single evaluation writes its completion line in Italian, unlike the run's English one.
    EXPECT_TRUE(lines.contains("Simulazione completata"));
    EXPECT_TRUE(lines.back().startsWith("Fine elaborazione   ["));
    EXPECT_FALSE(w->box("t_capitale2")->text().isEmpty());
    // The single evaluation stores no rows in DatiGenetico.
    EXPECT_EQ(count("SELECT COUNT(*) FROM DatiGenetico"), 0);
    grab(*w, "optimiser-after-calc");

    // Parameters adding up to 0: the one warning, the focus on the first result box.
    for (const char* name : {"t_parres0", "t_parres1", "t_parres2", "t_parres3"}) w->box(name)->setText("0");
    prompter.shown.clear();
    EXPECT_FALSE(w->calculate());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Parametri nulli !!!  Reinserire per poter calcolare la Fitness.");
    // A result box with letters is refused by name.
    w->box("t_parres2")->setText("venti");
    prompter.shown.clear();
    EXPECT_FALSE(w->calculate());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("Base del ROC:"));
}

TEST_F(OptimiserWindows, ApplyAndTheGridWriteTheSecurityAndTheResultBoxes) {
    auto w = optimiserOn(alfa);
    std::vector<std::string> told;
    w->setAppliedHandler([&](const store::SecurityParameters&, const std::vector<std::string>& fields) { told = fields; });
    // 14.5 becomes 14 and 61.5 becomes 62, both to the even neighbour; the ROC base box keeps the
    // value it opened with.
    w->box("t_parres0")->setText("14.5");
    w->box("t_parres1")->setText("61.5");
    w->box("t_parres3")->setText("33");
    ASSERT_TRUE(w->applyParameters());
    EXPECT_EQ(field(alfa, "TSPrGGBaseRSI"), 14);
    EXPECT_EQ(field(alfa, "TSPrSogliaRSI"), 62);
    EXPECT_EQ(field(alfa, "TSPrGGMediaMROC"), 33);
    // After applying, the box shows the rounded value that was written.
    EXPECT_EQ(w->box("t_parres0")->text(), "14");
    EXPECT_EQ(told.size(), 4u);

    // The results grid from the toolbar: its row lands in the result boxes too.
    addResult(alfa, true, 46000, "A", 3500, 27);
    told.clear();
    // The grid runner stands in for the dialog's loop: it answers Yes and applies the grid's
    // current row.
    w->setGridRunner([this](gui::ResultsWindow& grid) {
        prompter.answers = {true};
        grid.applyCurrent();
    });
    ASSERT_TRUE(w->openGrid());
    // The applied row comes back into the optimiser's result boxes and is also written to the
    // security.
    EXPECT_EQ(w->box("t_parres0")->text(), "27");
    EXPECT_EQ(w->box("t_parres3")->text(), "3500");
    EXPECT_EQ(field(alfa, "TSPrGGBaseRSI"), 27);
    EXPECT_EQ(told.size(), 4u);
}

TEST_F(OptimiserWindows, ParametersWindowOpensBothAndShowsWhatTheyApplied) {
    // Marks Alfa as the changed security, the one the parameters window and the windows it opens
    // then work on.
    state.securityChanged(alfa);
    addResult(alfa, true, 46000, "A", 3500, 27);
    gui::ParametersWindow parameters(state, current, prompter, tipper, {});
    ASSERT_TRUE(parameters.isLoaded());
    EXPECT_TRUE(parameters.button("elaboraGenetico")->isEnabled());
    EXPECT_TRUE(parameters.button("consultaGenetico")->isEnabled());
    QStringList opened;
    // The dialog runner stands in for each dialog's loop. It records the title, applies the
    // current row when the dialog is the results grid, and accepts any other dialog at once.
    parameters.setDialogRunner([&](QDialog& dialog) {
        opened << dialog.windowTitle();
        if (auto* grid = qobject_cast<gui::ResultsWindow*>(&dialog)) {
            prompter.answers = {true};
            grid->applyCurrent();
        } else {
            dialog.done(QDialog::Accepted);
        }
    });
    // Each button runs its command tip first; cancelling there opens nothing.
    state.introFlags = {0, 0, 1, 0};
    QStringList tips;
    // Each tip's title is recorded and the tip is cancelled by returning false.
    tipper.setWindowRunner([&](gui::TipWindow& tip) {
        tips << tip.titleLabel()->text();
        return false;
    });
    parameters.button("consultaGenetico")->click();
    parameters.button("elaboraGenetico")->click();
    // One tip per click, in the order the buttons were clicked.
    EXPECT_EQ(tips, (QStringList{"Consulta i Dati già Elaborati", "Elabora con Algoritmo Genetico"}));
    EXPECT_TRUE(opened.isEmpty());
    state.introFlags = {0, 0, 0, 0};

    parameters.button("consultaGenetico")->click();
    // The value applied from the grid shows up at once in the parameters window's spin box.
    EXPECT_EQ(static_cast<QSpinBox*>(parameters.field("TSPrGGBaseRSI"))->value(), 27);
    parameters.button("elaboraGenetico")->click();
    ASSERT_EQ(opened.size(), 2);
    // The second dialog opened is the optimiser window on Alfa.
    EXPECT_EQ(opened[1], "Algoritmo Genetico per l'Ottimizzazione dei Parametri del Titolo Alfa ...");
    // Closing the optimiser window leaves the RSI base that the grid applied.
    EXPECT_EQ(field(alfa, "TSPrGGBaseRSI"), 27);
}

}  // namespace
