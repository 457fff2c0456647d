// The expert-system window over a small portfolio of three securities: the grid's rows, colours and
// pictures, header sorting (the change column as numbers), the gauge panel of the selected row, the
// reference date refused when it is not a date, the periodic-refresh interval, the notes export and
// its failure, the busy flag of the reload (a tick, a click or a close during a reload), the timer
// stopped by closing, the chart on a double click in the chart column, and the print command.
//
// Set KALVIREN_GRAB_DIR to a folder to get a picture of the filled window there.

#include "analysis/chartcommands.h"
#include "analysis/chartwindow.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "widgets/calendar.h"
#include "base/dates.h"
#include "desk/expertgauges.h"
#include "desk/expertmodel.h"
#include "desk/expertwindow.h"
#include "gui/scriptedprompter.h"
#include "portfolio/openportfoliodialog.h"
#include "portfolio/portfoliocommands.h"
#include "store/securities.h"
#include "store/securitypicker.h"
#include "support/testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// Fixture shared by every window test: a main window over temporary settings and a fresh home
// folder, two named portfolios and three securities with 300 daily values each. Tests reach the
// expert window only through the commands object and the main window, as a user would.
class ExpertWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the user-scope native settings into the temporary folder, so settings written
        // while the window runs land there and each test starts from none.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        // Starts the core on a home folder inside the temporary folder with today's date; a
        // failure here is fatal, so no test body runs on a half-built state.
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        // All four intro flags off, so no command shows a tip first; the export test turns the
        // last one on to reach the tip path.
        state.introFlags = {0, 0, 0, 0};
        main = std::make_unique<gui::MainWindow>(state, regional, prompter);
        // Any tip window that does open is answered at once with true, which lets the command go
        // on instead of waiting on a modal window.
        main->tipper().setWindowRunner([](gui::TipWindow&) { return true; });
        // A real size and a shown window give the grid and its header a geometry, which the header
        // clicks, double clicks and grabs below need.
        main->resize(1200, 900);
        main->show();
        // The commands object is a child of the main window and is owned by it; every test reads
        // the open expert window back through it.
        commands = main->findChild<gui::ExpertCommands*>();
        ASSERT_NE(commands, nullptr);

        // Portfolio 1 is the one most tests activate; portfolio 2 exists so the open dialog has a
        // second name to choose and holds only one security.
        state.dataDb->exec("INSERT INTO Portafogli (RN, Nome, Gestore) VALUES (1, 'Alfa', 'Rossi'), (2, 'Beta', 'Bianchi')");
        // Three securities of 300 days up to today: one rising every day (flagged for trading), one
        // falling every day, one waving; their last changes 10.5 %, -2.25 % and 3 % sort differently
        // as numbers and as texts.
        rising = addSecurity("Rialzo", "Milano", true);
        // Only the first security is flagged, which is why its title cell is green and the others'
        // are not.
        falling = addSecurity("Ribasso", "Milano", false);
        waving = addSecurity("Onda", "Estero", false);
        // Worked values: the rising close goes from 10.0 at i = 0 to 10.0 + 0.05 × 299 = 24.95
        // today, the falling one from 40.0 to 40.0 − 0.1 × 299 = 10.1, and the waving one stays
        // between 18 and 22.
        addValues(rising, [](int i) { return 10.0 + 0.05 * i; }, 10.5f);
        addValues(falling, [](int i) { return 40.0 - 0.1 * i; }, -2.25f);
        addValues(waving, [](int i) { return 20.0 + 2.0 * std::sin(i / 9.0); }, 3.0f);
        // Portfolio 1 holds all three with NP 1, 2, 3, matching the row order the first test
        // expects; portfolio 2 holds only the waving one, hence its single row.
        state.dataDb->exec("INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES "
                           "(1, " + std::to_string(rising) + ", 1), (1, " + std::to_string(falling) + ", 2), (1, " +
                           std::to_string(waving) + ", 3), (2, " + std::to_string(waving) + ", 1)");
    }
    // The main window goes first, while the state, the prompter and the temporary folder it uses
    // still exist.
    void TearDown() override {
        main.reset();
        // Lets events posted while the window was torn down run before the other members are
        // destroyed.
        QApplication::processEvents();
    }

    // Creates one security in the given basket and returns its key; the trading flag is written as
    // -1, the value the grid reads as flagged.
    std::int32_t addSecurity(const QString& nome, const QString& paniere, bool flagged) {
        const auto rn = store::CreateSecurity(*state.dataDb, {nome, "TITOLO", paniere, 0, {}, {}}).value();
        if (flagged) state.dataDb->exec("UPDATE Titoli SET FlagTrading=-1 WHERE RN=" + std::to_string(rn));
        return rn;
    }
    template <typename Close>
    void addValues(std::int32_t rn, Close close, float lastChange) {
        store::Transaction batch(*state.dataDb);
        store::Statement st(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza) VALUES (?1, ?2, ?3, ?4)");
        const QDate today = QDate::currentDate();
        // Day i is today + (i − 299): i = 0 is 299 days ago and i = 299 is today, the only row
        // that gets the given last change, so the grid's change column shows exactly that value.
        for (int i = 0; i < 300; ++i) {
            st.bindAll(rn, base::toDaySerial(today.addDays(i - 299)), static_cast<float>(close(i)), i == 299 ? lastChange : 0.0f)
                .execute();
            // The prepared statement is reused for every row, so it is reset after each execute
            // before new values are bound.
            st.reset();
        }
        batch.commit();
    }
    // Makes a portfolio the active one the way the portfolio commands do, without going through
    // the open dialog.
    void activate(std::int32_t rn) { main->findChild<gui::PortfolioCommands*>()->activate(rn); }

    // Opens the window on portfolio 1. It uses EXPECT rather than ASSERT because a gtest ASSERT
    // cannot return a value, so callers assert the returned pointer is not null themselves.
    gui::ExpertWindow* openWindow() {
        activate(1);
        EXPECT_TRUE(main->runCommand("sistemaEsperto"));
        gui::ExpertWindow* w = commands->window();
        EXPECT_NE(w, nullptr);
        return w;
    }
    // The expert window sits inside an MDI subwindow; closing and resizing go through that parent,
    // and the cast gives null if the parent is something else.
    QMdiSubWindow* subOf(gui::ExpertWindow* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
    QString cell(gui::ExpertWindow* w, int row, int column) {
        return w->model()->index(row, column).data().toString();
    }
    // Reads the cell's background colour; a cell with no background set yields an invalid QColor,
    // which then differs from every named ground.
    QColor ground(gui::ExpertWindow* w, int row, int column) {
        return w->model()->index(row, column).data(Qt::BackgroundRole).value<QColor>();
    }
    // Objects closed with deleteLater are not freed by processEvents alone, so deferred deletions
    // are sent explicitly and the events their destructors post are then processed.
    void settle() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // The temporary folder holds the settings and the home folder for the whole test and is the
    // last member destroyed.
    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    // Stands in for every message box and question: shown records messages, asked records
    // questions, and inputs holds the scripted answers given in order.
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> main;
    // Non-owning: the commands object belongs to the main window.
    gui::ExpertCommands* commands = nullptr;
    // Keys of the three securities, used to check which security a row or a chart belongs to.
    std::int32_t rising = 0, falling = 0, waving = 0;
};

TEST_F(ExpertWindowTest, OpensOnTheActivePortfolioWithItsRowsColoursAndPictures) {
    gui::ExpertWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Sistema Esperto per l'Analisi Avanzata dei Titoli del Portafoglio ...");
    EXPECT_EQ(w->managerLabel()->text(), "Rossi");
    EXPECT_EQ(w->portfolioLabel()->text(), "Alfa");
    EXPECT_EQ(w->dateBox()->text(), base::dateText(QDate::currentDate()));
    EXPECT_FALSE(w->grid()->isHidden());
    EXPECT_TRUE(w->loadingLabel()->isHidden());

    // One row per security of portfolio 1, in the NP order set up in the fixture.
    ASSERT_EQ(w->model()->rowCount(), 3);
    // The title column joins basket and name, with three spaces between them.
    EXPECT_EQ(cell(w, 0, 1), "Milano   (Rialzo)");
    EXPECT_EQ(cell(w, 1, 1), "Milano   (Ribasso)");
    EXPECT_EQ(cell(w, 2, 1), "Estero   (Onda)");
    // Column 5 shows the stored last change with two decimals and a percent sign; column 3 shows
    // the day of the last value.
    EXPECT_EQ(cell(w, 0, 5), "10.50 %");
    EXPECT_EQ(cell(w, 0, 3), base::shortDateText(QDate::currentDate()));
    // A price that only rises has an RSI of 100, one that only falls 0: both pink alerts.
    EXPECT_EQ(cell(w, 0, 7), "Ipercompr.");
    EXPECT_EQ(cell(w, 1, 7), "Ipervend.");
    EXPECT_EQ(ground(w, 0, 7), gui::kExpertAlertGround);
    EXPECT_EQ(ground(w, 1, 7), gui::kExpertAlertGround);
    // For every row, columns 7 to 10 follow the four oscillators in the order rsi, roc, macd,
    // pista. Expected texts and colours come from the model's own row data, so this checks the
    // mapping from data to cells rather than the verdicts themselves.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const desk::ExpertRow& e = w->model()->rows()[static_cast<std::size_t>(row)].row;
        const desk::ExpertRow::Oscillator* oscillators[] = {&e.rsi, &e.roc, &e.macd, &e.pista};
        for (int c = 7; c <= 10; ++c) {
            EXPECT_EQ(cell(w, row, c), oscillators[c - 7]->verdict.text);
            EXPECT_EQ(ground(w, row, c), oscillators[c - 7]->verdict.alert ? gui::kExpertAlertGround : QColor(Qt::white));
            EXPECT_FALSE(w->model()->index(row, c).data(Qt::DecorationRole).value<QPixmap>().isNull()) << "verdict arrow";
        }
        EXPECT_EQ(w->model()->index(row, 1).data(Qt::ForegroundRole).value<QColor>(), gui::kExpertInk);
        EXPECT_FALSE(w->model()->index(row, gui::kExpertChartColumn).data(Qt::DecorationRole).value<QPixmap>().isNull());
        EXPECT_EQ(ground(w, row, gui::kExpertPrimaryColumn), gui::kExpertTradingGround);
        // PreferenzaTS of a new security names one oscillator: its mark column pink, the others cyan.
        for (int c = gui::kExpertFirstMarkColumn; c < gui::kExpertPrimaryColumn; ++c)
            EXPECT_EQ(ground(w, row, c), e.preferred[static_cast<std::size_t>(c - gui::kExpertFirstMarkColumn)]
                                             ? gui::kExpertAlertGround
                                             : gui::kExpertOtherMarkGround);
    }
    // The flagged security's title is green, the others pale yellow.
    EXPECT_EQ(ground(w, 0, 1), gui::kExpertTradingGround);
    EXPECT_EQ(ground(w, 1, 1), gui::kExpertIdentityGround);
    // The numbers of the gauges are there but hidden.
    for (int c : {0, 2, 11, 12, 16, 30, 31, 32, 39, 40}) EXPECT_TRUE(w->grid()->isColumnHidden(c)) << c;
    for (int c : {1, 3, 4, 5, 6, 7, 10, 33, 38}) EXPECT_FALSE(w->grid()->isColumnHidden(c)) << c;
    // The key is stored as decimal text, so a hidden cell can carry it through sorting.
    EXPECT_EQ(w->model()->index(0, 12).data().toString(), QString::number(rising));

    // The first row is selected and shown in the gauges.
    EXPECT_EQ(w->grid()->currentIndex().row(), 0);
    EXPECT_TRUE(w->gauges()->values().filled);
    EXPECT_EQ(w->gauges()->values().verdicts[0], "Ipercompr.");

    // Pictures are written only when the variable names a folder; an ordinary run writes no files.
    if (const QByteArray dir = qgetenv("KALVIREN_GRAB_DIR"); !dir.isEmpty()) {
        subOf(w)->resize(1060, 700);
        QApplication::processEvents();
        w->grab().save(QString::fromLocal8Bit(dir) + "/expertwindow.png");
        // The same grid with every kind of mark, to look at the pictures side by side.
        std::vector<desk::ExpertGridRow> marked(w->model()->rows().begin(), w->model()->rows().end());
        marked[0].row.secondary = {desk::Mark::Buy, desk::Mark::Sell, desk::Mark::Buy, desk::Mark::None, desk::Mark::Sell};
        marked[0].row.primary = desk::Mark::Buy;
        marked[1].row.secondary = {desk::Mark::Sell, desk::Mark::Buy, desk::Mark::None, desk::Mark::Sell, desk::Mark::Buy};
        marked[1].row.preferred = {false, false, false, false, true};
        marked[1].row.primary = desk::Mark::Sell;
        w->model()->setRows(std::move(marked));
        // Moves the selection away so the first two rows show their marks without the selection
        // colour.
        w->grid()->setCurrentIndex(w->model()->index(2, 1));
        w->grab().save(QString::fromLocal8Bit(dir) + "/expertwindow-marks.png");
    }
}

TEST_F(ExpertWindowTest, WithoutAnActivePortfolioTheOpenWindowComesFirst) {
    auto* portfolios = main->findChild<gui::PortfolioCommands*>();
    int shown = 0;
    bool choose = false;
    // Every time the open dialog is shown it picks the second portfolio, then opens or cancels
    // according to choose; the dialog's result is what the command sees.
    portfolios->setDialogRunner([&](gui::OpenPortfolioDialog& d) {
        ++shown;
        d.nameList()->setCurrentIndex(d.nameList()->findText("Beta"));
        (choose ? d.openButton() : d.cancelButton())->click();
        return d.result();
    });
    main->runCommand("sistemaEsperto");
    // Without an active portfolio the command shows the open dialog first; a cancel there ends the
    // command before any window is made.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(commands->window(), nullptr) << "cancelled: no portfolio, no window";

    choose = true;
    main->runCommand("sistemaEsperto");
    EXPECT_EQ(shown, 2);
    gui::ExpertWindow* w = commands->window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->portfolioLabel()->text(), "Beta");
    // Portfolio 2 holds only the waving security, so the grid has one row.
    EXPECT_EQ(w->model()->rowCount(), 1);
    EXPECT_EQ(cell(w, 0, 1), "Estero   (Onda)");

    // "Apri un altro Portafoglio": the open window again, then the grid of the new choice.
    portfolios->setDialogRunner([&](gui::OpenPortfolioDialog& d) {
        ++shown;
        d.nameList()->setCurrentIndex(d.nameList()->findText("Alfa"));
        d.openButton()->click();
        return d.result();
    });
    w->otherPortfolioButton()->click();
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(w->portfolioLabel()->text(), "Alfa");
    EXPECT_EQ(w->model()->rowCount(), 3);
}

// Portfolio 3 holds no securities; the grid still keeps one blank row, whose key reads back as 0.
TEST_F(ExpertWindowTest, APortfolioWithoutSecuritiesLeavesOneEmptyRow) {
    state.dataDb->exec("INSERT INTO Portafogli (RN, Nome, Gestore) VALUES (3, 'Vuoto', 'Verdi')");
    activate(3);
    ASSERT_TRUE(main->runCommand("sistemaEsperto"));
    gui::ExpertWindow* w = commands->window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->portfolioLabel()->text(), "Vuoto");
    ASSERT_EQ(w->model()->rowCount(), 1);
    EXPECT_TRUE(cell(w, 0, 1).isEmpty());
    EXPECT_EQ(w->model()->securityAt(0), 0);
    // The blank row leaves the gauges unfilled, and a key of 0 opens no chart window.
    EXPECT_FALSE(w->gauges()->values().filled);
    EXPECT_FALSE(w->openChart(0)) << "no key, no chart";
    EXPECT_EQ(main->findChild<gui::ChartWindow*>(), nullptr);
    w->sortByHeader(gui::kExpertChangeColumn);  // nothing to sort, nothing breaks
    EXPECT_EQ(w->model()->rowCount(), 1);
    if (const QByteArray dir = qgetenv("KALVIREN_GRAB_DIR"); !dir.isEmpty())
        w->grab().save(QString::fromLocal8Bit(dir) + "/expertwindow-empty.png");
}

TEST_F(ExpertWindowTest, HeaderClicksSortNumbersAsNumbersAndAlternate) {
    gui::ExpertWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    // Collects one column's texts from top to bottom, to compare the whole order at once.
    auto column = [&](int c) {
        QStringList texts;
        for (int r = 0; r < w->model()->rowCount(); ++r) texts << cell(w, r, c);
        return texts;
    };
    w->grid()->setCurrentIndex(w->model()->index(1, 1));  // "Ribasso" stays selected through the sorts
    const int header = gui::kExpertChangeColumn;
    // The click point is computed from the header's section position and width, so it hits the
    // change column's header whatever the column widths are.
    const QRect section(w->grid()->horizontalHeader()->sectionViewportPosition(header), 0,
                        w->grid()->horizontalHeader()->sectionSize(header), w->grid()->horizontalHeader()->height());
    QTest::mouseClick(w->grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, section.center());
    // Ascending by value: −2.25 < 3.00 < 10.50.
    EXPECT_EQ(column(header), (QStringList{"-2.25 %", "3.00 %", "10.50 %"})) << "as text 10.50 would come before 3.00";
    // The selection follows its security, not its row number: the falling security, selected at
    // row 1, is at row 0 after the sort and still current.
    EXPECT_EQ(w->model()->securityAt(w->grid()->currentIndex().row()), falling);
    EXPECT_EQ(w->gauges()->values().verdicts[0], "Ipervend.") << "the gauges follow the selected security";

    // The same header clicked again reverses the order.
    QTest::mouseClick(w->grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, section.center());
    EXPECT_EQ(column(header), (QStringList{"10.50 %", "3.00 %", "-2.25 %"}));

    w->sortByHeader(gui::kExpertTitleColumn);  // third click: ascending again, texts as texts
    // Compared as text: "Estero" comes before "Milano", and among the two Milano rows "Rialzo"
    // comes before "Ribasso" because 'a' < 'b' at the third letter.
    EXPECT_EQ(column(1), (QStringList{"Estero   (Onda)", "Milano   (Rialzo)", "Milano   (Ribasso)"}));
    // Sorting moves whole rows: the hidden key still belongs to its title.
    EXPECT_EQ(w->model()->securityAt(0), waving);
}

// Each pair states the sign compareExpertCells must give, under the rules in the window's
// comparison.
TEST(ExpertCells, CompareAsNumbersDatesOrTexts) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const std::vector<Case> cases = {
        {"3.00 %", "10.50 %", -1},
        {"-2.25 %", "-10.00 %", 1},
        {"       1,234.500", "       999.000", 1},
        {"02/03/26", "15/01/26", 1},  // dates by date, not by text
        {"Ipercompr.", "comprato", 1},
        {"", "A", -1},
        {"0.00", "0", 0},
    };
    // (got > 0) − (got < 0) maps any result to −1, 0 or 1, so only the sign is checked, not the
    // size of the difference.
    for (const Case& c : cases) {
        const int got = gui::compareExpertCells(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// Fills only the hidden cells the gauges read, leaving every other cell empty.
TEST(ExpertGaugeValues, FromTheHiddenColumns) {
    std::array<QString, desk::kExpertColumns> c{};
    c[12] = "7";
    c[7] = "Comprato";
    c[16] = "55.00";  // rsi
    c[26] = "50.00";  // its average
    c[17] = "1.20";   // roc
    c[18] = "-7.34";  // rocmin
    c[19] = "5.91";   // rocmax
    c[21] = "0";      // a MACD minimum below -99 shows 0
    c[22] = "0.60";
    c[30] = "12.00";  // the highest close
    c[31] = "8.00";   // the lowest
    c[32] = "11.00";  // the last
    const gui::ExpertGaugeValues g = gui::expertGaugeValues(c);
    ASSERT_TRUE(g.filled);
    // With the last close 11 between a lowest of 8 and a highest of 12 the bar is 255 × 3 / 4 =
    // 191.25.
    EXPECT_DOUBLE_EQ(g.bar, 255.0 * 3 / 4);  // 255·(11 − 8)/(12 − 8)
    EXPECT_EQ(g.maxText, "12.00");
    EXPECT_EQ(g.minText, "8.00");
    EXPECT_EQ(g.valueText, "11.00");
    EXPECT_EQ(g.verdicts[0], "Comprato");
    EXPECT_DOUBLE_EQ(g.dials[0].min, 0);
    EXPECT_DOUBLE_EQ(g.dials[0].max, 100);
    ASSERT_EQ(g.dials[0].needles.size(), 2u);
    EXPECT_DOUBLE_EQ(g.dials[0].needles[0].value, 50) << "needle 0: the average";
    EXPECT_DOUBLE_EQ(g.dials[0].needles[1].value, 55) << "needle 1: the oscillator";
    // ROC: the range rounded to one decimal, majors every twelfth rounded the same way.
    EXPECT_DOUBLE_EQ(g.dials[1].min, -7.3);
    EXPECT_DOUBLE_EQ(g.dials[1].max, 5.9);
    EXPECT_NEAR(g.dials[1].majorStep, 1.1, 1e-12);
    EXPECT_NEAR(g.dials[1].minorStep, 0.55, 1e-12);
    // The MACD dial runs from the shown minimum 0 up to 0.6, with majors every 0.6 / 12 = 0.05.
    EXPECT_DOUBLE_EQ(g.dials[2].min, 0);
    EXPECT_DOUBLE_EQ(g.dials[2].max, 0.6);
    EXPECT_NEAR(g.dials[2].majorStep, 0.05, 1e-12);
    EXPECT_EQ(g.dials[2].labelDecimals, 3);

    c[32] = "8.00";  // at the lowest close the bar is empty
    // 255 × (8 − 8) / (12 − 8) = 0.
    EXPECT_DOUBLE_EQ(gui::expertGaugeValues(c).bar, 0);
    c[30] = "1500.00";
    EXPECT_EQ(gui::expertGaugeValues(c).maxText, "1,500") << "prices from 1 000 without decimals";
    // A default array has every cell empty, as the blank row of an empty portfolio does.
    EXPECT_FALSE(gui::expertGaugeValues({}).filled) << "the empty row";
}

TEST_F(ExpertWindowTest, AReferenceDateThatIsNotADateIsRefused) {
    gui::ExpertWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    // The refused texts are a day the month lacks, letters, an empty box, month 13 and a
    // five-digit year.
    for (const char* bad : {"31/02/2026", "abc", "", "12/13/2026", "1/1/99999"}) {
        SCOPED_TRACE(bad);
        prompter.shown.clear();
        w->dateBox()->setText(bad);
        EXPECT_FALSE(w->checkReferenceDate());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, "Data non valida, digitare una Data valida !!!");
        EXPECT_EQ(w->dateBox()->text(), bad) << "the typed text stays for correction";
        // A reload asked for now is refused the same way and keeps the grid as it was.
        prompter.shown.clear();
        // Each bad text also stops a reload before it starts: one message, and the three rows
        // stay.
        EXPECT_FALSE(w->reload());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(w->model()->rowCount(), 3);
    }
    // Leaving the box with a bad date: the message, and the focus back in the box.
    QApplication::setActiveWindow(main.get());
    w->dateBox()->setFocus();
    w->dateBox()->setText("32/01/2026");
    prompter.shown.clear();
    // Moving the focus to the grid is what triggers the check on leaving the box; processEvents
    // lets the focus change happen.
    w->grid()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Data non valida, digitare una Data valida !!!");
    EXPECT_TRUE(w->dateBox()->hasFocus());

    // A double click on the box opens the calendar on the box's date; the day picked is written back.
    w->dateBox()->setText("10/01/2026");
    QDate openedOn;
    // The calendar runner records the day the dialog opened on, selects another day and accepts it
    // with Return, as a user would.
    main->calendar().setRunner([&](gui::CalendarDialog& d) {
        openedOn = d.calendar()->selectedDate();
        d.calendar()->setSelectedDate(QDate(2026, 1, 15));
        QTest::keyClick(d.calendar()->findChild<QAbstractItemView*>(), Qt::Key_Return);
    });
    QTest::mouseDClick(w->dateBox(), Qt::LeftButton);
    EXPECT_EQ(openedOn, QDate(2026, 1, 10));
    EXPECT_EQ(w->dateBox()->text(), "15/01/2026");

    // A good date reads back as "dd/mm/yyyy" and the grid ends there.
    const QDate earlier = QDate::currentDate().addDays(-10);
    // A short day/month/two-digit-year text is accepted and rewritten in the long form; ten days
    // back lies inside the 300 stored days.
    w->dateBox()->setText(earlier.toString("d/M/yy"));
    EXPECT_TRUE(w->checkReferenceDate());
    EXPECT_EQ(w->dateBox()->text(), base::dateText(earlier));
    prompter.shown.clear();
    EXPECT_TRUE(w->reload());
    EXPECT_TRUE(prompter.shown.empty());
    // After the reload the date column shows the reference day instead of today.
    EXPECT_EQ(cell(w, 0, 3), base::shortDateText(earlier));
}

TEST_F(ExpertWindowTest, PeriodicRefreshIntervalIsAskedClampedAndStored) {
    struct Case {
        const char* name;
        QStringList answers;
        int seconds;  // 0: the timer does not start
        int asked;
    };
    // Each case lists the scripted answers, the seconds the timer should run at (0 for not
    // started) and how many questions are asked. Bounds are 5 and 60: a first answer outside them
    // is asked again, a second is clamped (3 → 5, 100 → 60), and 12.6 rounds to 13.
    const std::vector<Case> cases = {
        {"3 then 3 runs at 5", {"3", "3"}, 5, 2},
        {"100 then 100 runs at 60", {"100", "100"}, 60, 2},
        {"in range at once", {"20"}, 20, 1},
        {"rounded", {"12.6"}, 13, 1},
        {"a bad first answer, a good second", {"0", "30"}, 30, 2},
        {"letters twice start nothing", {"abc", "xyz"}, 0, 2},
        {"cancelled", {}, 0, 1},
    };
    gui::ExpertWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored interval goes back to 40 before each case, so the default answer is "40" and
        // a case that starts nothing can check it is unchanged.
        state.config.startup.intervalloAggiornamentoVuvez = 40;
        prompter.asked.clear();
        prompter.shown.clear();
        prompter.inputs.clear();
        // With no answers scripted, the one question asked counts as cancelled.
        for (const QString& a : c.answers) prompter.inputs.push_back(a);
        w->startPeriodicRefresh();
        ASSERT_EQ(static_cast<int>(prompter.asked.size()), c.asked);
        EXPECT_EQ(prompter.asked[0].caption, "Temporizzazione Aggiornamento Ciclico ...");
        EXPECT_EQ(prompter.asked[0].prompt, "Digitare un numero di secondi compreso tra 5 e 60:");
        EXPECT_EQ(prompter.asked[0].defaultText, "40");
        if (c.asked == 2) {
            EXPECT_EQ(prompter.asked[1].prompt, "Inserimento non corretto !!!  Digitare un numero di secondi compreso tra 5 e 60:");
        }
        if (c.seconds == 0) {
            EXPECT_FALSE(w->timer()->isActive());
            EXPECT_EQ(state.config.startup.intervalloAggiornamentoVuvez, 40) << "the stored interval stays";
            EXPECT_TRUE(w->stopButton()->isHidden());
            EXPECT_EQ(prompter.shown.size(), c.answers.isEmpty() ? 0u : 1u) << "letters are said, a cancel is not";
            continue;
        }
        EXPECT_TRUE(w->timer()->isActive());
        // The interval is in milliseconds: 13 seconds give 13000.
        EXPECT_EQ(w->timer()->interval(), c.seconds * 1000);
        EXPECT_EQ(state.config.startup.intervalloAggiornamentoVuvez, c.seconds);
        EXPECT_TRUE(w->periodicButton()->isHidden());
        EXPECT_FALSE(w->stopButton()->isHidden());
        // Stop switches the timer off and swaps the two buttons back.
        w->stopButton()->click();
        EXPECT_FALSE(w->timer()->isActive());
        EXPECT_FALSE(w->periodicButton()->isHidden());
        EXPECT_TRUE(w->stopButton()->isHidden());
    }
}

TEST_F(ExpertWindowTest, ExportNotesWritesTheFilesOrSaysWhy) {
    gui::ExpertWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    // Gives the falling security a short-term note, so the text file has a line to check.
    state.dataDb->exec("UPDATE Titoli SET OperativitaBreve='Acquistare', NoteBreve='sopra 12' WHERE RN=" + std::to_string(falling));
    const QDate day(2026, 1, 15);
    prompter.shown.clear();
    // The file names join the portfolio name and the given day as year, month and day digits; one
    // export writes a text file and two pages.
    ASSERT_TRUE(w->exportNotes(day));
    const QString txt = state.programDir + "Export/Txt/Alfa_20260115.txt";
    EXPECT_TRUE(QFileInfo::exists(txt));
    EXPECT_TRUE(QFileInfo::exists(state.programDir + "Export/Html/Alfa_20260115.htm"));
    EXPECT_TRUE(QFileInfo::exists(state.programDir + "Export/Html/Alfa_20260115_N.htm"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Information);
    EXPECT_TRUE(prompter.shown[0].text.contains("3 Titoli")) << prompter.shown[0].text.toStdString();
    const QString text = QString::fromUtf8(test::readAll(txt));
    EXPECT_TRUE(text.contains("Operatività a Breve Termine ---> Acquistare"));
    // The files follow the grid's order: sorted by title, "Onda" comes first.
    w->sortByHeader(gui::kExpertTitleColumn);
    ASSERT_TRUE(w->exportNotes(day));
    const QString sorted = QString::fromUtf8(test::readAll(txt));
    ASSERT_GE(sorted.indexOf("----- Estero"), 0);
    EXPECT_LT(sorted.indexOf("----- Estero"), sorted.indexOf("----- Milano"));

    // Another portfolio made active elsewhere: the files still carry the name of the grid's portfolio.
    activate(2);
    ASSERT_TRUE(w->exportNotes(day.addDays(1)));
    EXPECT_TRUE(QFileInfo::exists(state.programDir + "Export/Txt/Alfa_20260116.txt"));
    EXPECT_FALSE(QFileInfo::exists(state.programDir + "Export/Txt/Beta_20260116.txt"));
    activate(1);

    // Without the pages' folder nothing is written and the user is told.
    ASSERT_TRUE(QDir(state.programDir + "Export/Html").removeRecursively());
    QFile::remove(txt);
    prompter.shown.clear();
    EXPECT_FALSE(w->exportNotes(day));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Esportazione delle Note non riuscita: "));
    EXPECT_FALSE(QFileInfo::exists(txt));

    // With the tips of level 3 on, the command's tip comes first; cancelled there, nothing happens.
    state.systemDb->exec("DELETE FROM ToolTip WHERE IDComando='06.01.01.00'");
    state.systemDb->exec("INSERT INTO ToolTip (IDComando, Flag, Descrizione, Messaggio) "
                         "VALUES ('06.01.01.00', -1, 'Esporta Note', 'Spiegazione')");
    state.introFlags = {0, 0, 0, 1};
    int tips = 0;
    // A tip runner that returns false cancels the command.
    main->tipper().setWindowRunner([&](gui::TipWindow&) {
        ++tips;
        return false;
    });
    // The folder is made again, so only the tip can stop this export.
    ASSERT_TRUE(QDir().mkpath(state.programDir + "Export/Html"));
    prompter.shown.clear();
    EXPECT_FALSE(w->exportNotes(day));
    EXPECT_EQ(tips, 1);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(QFileInfo::exists(txt));
}

TEST_F(ExpertWindowTest, AReloadIsNeverReenteredNorDestroyed) {
    gui::ExpertWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    int steps = 0;
    std::vector<bool> nested;
    // The hook runs once per security while the reload is between securities; inside it a button
    // click, a nested reload and a header sort all reach the window while it is busy.
    w->setReloadStepHook([&] {
        ++steps;
        EXPECT_TRUE(w->isReloading());
        EXPECT_TRUE(w->grid()->isHidden()) << "hidden while it fills";
        EXPECT_FALSE(w->loadingLabel()->isHidden());
        w->reloadButton()->click();  // "&Riaggiorna"
        // A nested reload returns false instead of starting a second pass.
        nested.push_back(w->reload(true));
        w->sortByHeader(5);          // a header click finds nothing to sort
    });
    // A timer due at once ticks while the reload yields between securities.
    w->timer()->start(0);
    EXPECT_TRUE(w->reload());
    w->timer()->stop();
    EXPECT_EQ(steps, 3) << "one step per security, none from the nested requests";
    EXPECT_EQ(nested, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(w->model()->rowCount(), 3);
    EXPECT_FALSE(w->isReloading());
    EXPECT_FALSE(w->grid()->isHidden());

    // Closing during a reload: the window stays until the reload ends, then closes.
    QPointer<gui::ExpertWindow> alive(w);
    QPointer<QMdiSubWindow> sub(subOf(w));
    // The hook closes the subwindow in the middle of the reload and runs deferred deletions at
    // once; the window must survive until the reload returns.
    w->setReloadStepHook([&] {
        if (sub) sub->close();
        settle();
        EXPECT_TRUE(alive) << "not destroyed under the reload";
    });
    EXPECT_TRUE(w->reload());
    ASSERT_TRUE(alive);
    EXPECT_EQ(w->model()->rowCount(), 3);
    // Once the reload has ended, the deferred close goes through and the commands object no longer
    // holds a window.
    settle();
    EXPECT_FALSE(alive) << "closed once the reload ended";
    EXPECT_EQ(commands->window(), nullptr);
}

TEST_F(ExpertWindowTest, ClosingStopsTheTimerAndFreesTheDatabase) {
    gui::ExpertWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    // The periodic button asks for seconds; the scripted answer 10 is in range and starts the
    // timer.
    prompter.inputs = {QString("10")};
    w->periodicButton()->click();
    ASSERT_TRUE(w->timer()->isActive());
    // The timer is deleted later with its window, so the QPointer lets its state be read right
    // after the close.
    QPointer<QTimer> timer(w->timer());
    // While the window is open the state reports a child window open, and the main window keeps
    // its database as it is.
    EXPECT_TRUE(state.ChildWindowOpen()) << "the database is not switched under an open grid";
    subOf(w)->close();
    ASSERT_TRUE(timer) << "deleted later, checked before";
    EXPECT_FALSE(timer->isActive());
    settle();
    EXPECT_EQ(commands->window(), nullptr);
    EXPECT_FALSE(state.ChildWindowOpen());
}

TEST_F(ExpertWindowTest, DoubleClickInTheChartColumnOpensTheChart) {
    gui::ExpertWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    subOf(w)->resize(1000, 660);
    QApplication::processEvents();
    state.chartNavigationSource = gui::kNavigatePortfolio;
    // The view's own double-click signal, as a double click on the cell gives it.
    auto doubleClick = [&](int row, int column) {
        const QModelIndex index = w->model()->index(row, column);
        w->grid()->setCurrentIndex(index);
        Q_EMIT w->grid()->doubleClicked(index);
        QApplication::processEvents();
    };
    doubleClick(1, gui::kExpertTitleColumn);
    EXPECT_EQ(main->findChild<gui::ChartWindow*>(), nullptr) << "outside the chart column nothing opens";

    // Only the chart column opens a chart, on the row's own security: the falling one.
    doubleClick(1, gui::kExpertChartColumn);
    auto* chart = main->findChild<gui::ChartWindow*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(state.currentSecurityRN, falling);
    EXPECT_EQ(state.chartNavigationSource, gui::kNavigatePortfolio) << "the navigation source is not changed";
    // The picker's tree is at position 0 once the chart is open.
    EXPECT_EQ(main->picker().treePosition(), 0);
    EXPECT_EQ(w->gauges()->values().verdicts[0], "Ipervend.") << "the row is shown in the gauges first";
}

TEST_F(ExpertWindowTest, PrintCommandPrintsTheOpenWindowOrSaysItMustBeOpen) {
    const QString pdf = tmp.path() + "esperto.pdf";
    // Printing goes to a PDF file in the temporary folder, so no printer is needed and the output
    // can be checked on disk.
    main->printer().setOutputFormat(QPrinter::PdfFormat);
    main->printer().setOutputFileName(pdf);
    prompter.shown.clear();
    // With no expert window open the command still succeeds, shows one message and prints nothing.
    ASSERT_TRUE(main->runCommand("stampaSistemaEsperto"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "Stampa non possibile, la finestra del Sistema Esperto per l'Analisi del Portafoglio deve essere aperta.");
    EXPECT_FALSE(QFileInfo::exists(pdf));

    gui::ExpertWindow* w = openWindow();
    ASSERT_NE(w, nullptr);
    prompter.shown.clear();
    ASSERT_TRUE(main->runCommand("stampaSistemaEsperto"));
    EXPECT_TRUE(prompter.shown.empty());
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // More than 1000 bytes tells a printed page apart from an empty file.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    if (const QByteArray dir = qgetenv("KALVIREN_GRAB_DIR"); !dir.isEmpty())
        QFile::copy(pdf, QString::fromLocal8Bit(dir) + "/expertwindow-print.pdf");

    subOf(w)->close();
    // Settling deletes the closed window, so the command finds no window and shows the message
    // again.
    settle();
    prompter.shown.clear();
    main->runCommand("stampaSistemaEsperto");
    ASSERT_EQ(prompter.shown.size(), 1u) << "closed again: the message again";
}

}  // namespace
