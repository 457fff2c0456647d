// The data of the analysis chart: the history to load, the weekly, monthly and yearly bars with the
// displayed-bar count and the price bounds, the range read of Valori, the engine's parameters, the
// stop-loss and take-profit lines, the operation marks, the legend, and ChartData's reuse of the
// rows it read.

#include "analysis/tradingsystems.h"
#include "base/dates.h"
#include "chart/chartdata.h"
#include "store/parametertable.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

using namespace kalviren;
using namespace kalviren::chart;
using analysis::Bar;
using store::Database;
using store::OpenMode;
using store::Statement;

namespace {

std::int32_t day(int d, int m, int y) { return static_cast<std::int32_t>(base::toDaySerial(QDate(y, m, d))); }
std::string dayText(std::int32_t serial) { return base::fromDaySerial(serial).toString("dd/MM/yyyy").toStdString(); }

Bar bar(std::int32_t data, float apertura, float minimo, float massimo, float chiusura, float volume,
        float differenza = 0) {
    Bar b;
    b.data = data;
    b.apertura = apertura;
    b.minimo = minimo;
    b.massimo = massimo;
    b.chiusura = chiusura;
    b.volume = volume;
    b.differenza = differenza;
    return b;
}

void expectBars(const analysis::BarSeries& actual, const std::vector<Bar>& expected, const std::string& name) {
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Bar a = actual[i];
        const Bar& e = expected[i];
        SCOPED_TRACE(name + " bar " + std::to_string(i + 1) + " expected on " + dayText(e.data));
        EXPECT_EQ(dayText(a.data), dayText(e.data));
        EXPECT_FLOAT_EQ(a.apertura, e.apertura);
        EXPECT_FLOAT_EQ(a.minimo, e.minimo);
        EXPECT_FLOAT_EQ(a.massimo, e.massimo);
        EXPECT_FLOAT_EQ(a.chiusura, e.chiusura);
        EXPECT_FLOAT_EQ(a.volume, e.volume);
        EXPECT_FLOAT_EQ(a.differenza, e.differenza);
    }
}

// The weekdays from `from` to `to`, both included.
std::vector<QDate> weekdays(QDate from, QDate to) {
    std::vector<QDate> days;
    for (QDate d = from; d <= to; d = d.addDays(1))
        if (d.dayOfWeek() <= 5) days.push_back(d);
    return days;
}

}  // namespace

// ---- History start -----------------------------------------------------------------------------------

TEST(ChartHistory, YearsOfHistoryByTheYearBoundariesBetweenStartAndEnd) {
    struct Case {
        const char* name;
        QDate start, end, expected;
    };
    const std::vector<Case> cases = {
        {"same year: 3 years", QDate(2024, 3, 1), QDate(2024, 5, 31), QDate(2021, 3, 1)},
        {"one boundary: 2 years", QDate(2023, 12, 15), QDate(2024, 1, 10), QDate(2021, 12, 15)},
        {"four boundaries: 1 year", QDate(2020, 12, 15), QDate(2024, 1, 10), QDate(2019, 12, 15)},
        {"two boundaries: 1 year", QDate(2022, 1, 1), QDate(2024, 12, 31), QDate(2021, 1, 1)},
        {"29 February into a common year", QDate(2024, 2, 29), QDate(2024, 12, 31), QDate(2021, 2, 28)},
        {"invalid start", QDate(), QDate(2024, 1, 10), QDate()},
    };
    for (const Case& c : cases) EXPECT_EQ(historyStart(c.start, c.end), c.expected) << c.name;
}

// ---- Aggregation -------------------------------------------------------------------------------------

TEST(ChartAggregation, WeeksMonthsAndYearsAcrossTheYearBoundary) {
    // (date, open, low, high, close, volume, change)
    const std::vector<Bar> rows = {
        bar(day(29, 11, 2024), 7, 6.5f, 7.5f, 7, 10, 0),          // r1  Fri
        bar(day(27, 12, 2024), 9, 8, 10, 9.5f, 50, 1),            // r2  Fri
        bar(day(30, 12, 2024), 10, 9, 11, 10.5f, 100, 0.5f),      // r3  Mon
        bar(day(31, 12, 2024), 10.5f, 8.5f, 12, 11, 200, 0.25f),  // r4  Tue
        bar(day(2, 1, 2025), 11, 10, 11.5f, 10, 300, -1),         // r5  Thu (Wednesday a holiday)
        bar(day(3, 1, 2025), 10, 9.5f, 10.5f, 10.25f, 400, 2),    // r6  Fri
        bar(day(13, 1, 2025), 12, 11.5f, 12.5f, 12, 1000, 1),     // r7  Mon: a full week
        bar(day(14, 1, 2025), 12, 11, 13, 12.5f, 2000, 0.5f),     // r8  Tue
        bar(day(15, 1, 2025), 12.5f, 10.5f, 12.75f, 11, 3000, -2),  // r9  Wed: the week's low
        bar(day(16, 1, 2025), 11, 10.75f, 14, 13.5f, 4000, 4),    // r10 Thu: the week's high
        bar(day(17, 1, 2025), 13.5f, 13, 13.9f, 13.75f, 5000, 0.25f),  // r11 Fri
        bar(day(3, 2, 2025), 14, 13.75f, 15, 14.25f, 100, 1),     // r12 Mon
    };
    struct Case {
        const char* name;
        BarUnit unit;
        std::vector<Bar> expected;
    };
    const std::vector<Case> cases = {
        {"day", BarUnit::Day, rows},
        {"week",
         BarUnit::Week,
         {
             rows[0],
             rows[1],
             // r3..r6, Monday 30/12/2024 to Friday 3/1/2025: open of r3, low 8.5 (r4), high 12 (r4),
             // close and date of r6, volume 100+200+300+400, change 0.5+0.25-1+2.
             bar(day(3, 1, 2025), 10, 8.5f, 12, 10.25f, 1000, 1.75f),
             // r7..r11, Monday to Friday: open of Monday, low 10.5 (Wed), high 14 (Thu), close and
             // date of Friday, volume 1000+...+5000, change 1+0.5-2+4+0.25.
             bar(day(17, 1, 2025), 12, 10.5f, 14, 13.75f, 15000, 3.75f),
             rows[11],
         }},
        {"month",
         BarUnit::Month,
         {
             rows[0],
             // r2..r4: open 9, low 8 (r2), high 12 (r4), close 11, volume 350, change 1.75.
             bar(day(31, 12, 2024), 9, 8, 12, 11, 350, 1.75f),
             // r5..r11: open 11, low 9.5 (r6), high 14 (r10), close 13.75, volume 300+400+15000,
             // change -1+2+3.75.
             bar(day(17, 1, 2025), 11, 9.5f, 14, 13.75f, 15700, 4.75f),
             rows[11],
         }},
        {"year",
         BarUnit::Year,
         {
             // r1..r4: open 7, low 6.5 (r1), high 12, close 11, volume 360, change 1.75.
             bar(day(31, 12, 2024), 7, 6.5f, 12, 11, 360, 1.75f),
             // r5..r12: open 11, low 9.5, high 15 (r12), close 14.25, volume 15700+100, change 4.75+1.
             bar(day(3, 2, 2025), 11, 9.5f, 15, 14.25f, 15800, 5.75f),
         }},
    };
    ChartBars into;
    for (const Case& c : cases) {
        aggregateBars(rows, rows.size(), c.unit, into);
        expectBars(into.bars, c.expected, c.name);
    }
}

TEST(ChartAggregation, WeeksStartOnMondayCountedFromTheFirstMondayOf1900) {
    // 1/1/1900 is a Monday and day 2; the days before it belong to the weeks before.
    struct Case {
        const char* name;
        std::vector<QDate> days;
        std::size_t weeks;
    };
    const std::vector<Case> cases = {
        {"Sunday 31/12/1899, Monday 1/1/1900", {QDate(1899, 12, 31), QDate(1900, 1, 1)}, 2},
        {"Monday 1/1/1900 to Sunday 7/1/1900", {QDate(1900, 1, 1), QDate(1900, 1, 7)}, 1},
        {"Sunday 7/1/1900, Monday 8/1/1900", {QDate(1900, 1, 7), QDate(1900, 1, 8)}, 2},
        {"Monday 25/12/1899 to Sunday 31/12/1899", {QDate(1899, 12, 25), QDate(1899, 12, 31)}, 1},
        {"Sunday 24/12/1899, Monday 25/12/1899", {QDate(1899, 12, 24), QDate(1899, 12, 25)}, 2},
        {"Sunday 5/1/2025, Monday 6/1/2025", {QDate(2025, 1, 5), QDate(2025, 1, 6)}, 2},
        {"Monday 6/1/2025 to Sunday 12/1/2025", {QDate(2025, 1, 6), QDate(2025, 1, 12)}, 1},
    };
    ChartBars into;
    for (const Case& c : cases) {
        std::vector<Bar> rows;
        for (const QDate& d : c.days)
            rows.push_back(bar(static_cast<std::int32_t>(base::toDaySerial(d)), 1, 1, 1, 1, 1));
        aggregateBars(rows, rows.size(), BarUnit::Week, into);
        EXPECT_EQ(into.bars.size(), c.weeks) << c.name;
    }
}

TEST(ChartAggregation, AZeroLowOrHighOfTheBarIsReplacedAndZeroLowsStayOutOfTheBounds) {
    // Monday without a low or high, Tuesday with them: the week takes Tuesday's 5 and 6.
    const std::vector<Bar> rows = {bar(day(8, 1, 2024), 4, 0, 0, 4, 10), bar(day(9, 1, 2024), 5, 5, 6, 5.5f, 20)};
    ChartBars into;
    aggregateBars(rows, rows.size(), BarUnit::Week, into);
    ASSERT_EQ(into.bars.size(), 1u);
    EXPECT_FLOAT_EQ(into.bars[0].minimo, 5);
    EXPECT_FLOAT_EQ(into.bars[0].massimo, 6);

    // Daily: the 0 low of Monday is not the lowest price.
    aggregateBars(rows, rows.size(), BarUnit::Day, into);
    EXPECT_FLOAT_EQ(into.lowestPrice, 5);
    EXPECT_FLOAT_EQ(into.highestPrice, 6);
}

TEST(ChartAggregation, DisplayedBarsAndPriceBoundsByTheRowsFromTheLastOneBeforeTheWindow) {
    // Rows 1..15: the weekdays of 1/1/2024 (a Monday) to 19/1/2024, three full weeks W1, W2, W3
    // (rows 1-5, 6-10, 11-15), all in January. Row i has low 10+i, high 50+i, volume 100·i, so the
    // bounds tell which rows were taken. Weekly volumes: W1 1500, W2 4000, W3 6500; January 12000.
    std::vector<Bar> rows;
    int i = 0;
    for (const QDate& d : weekdays(QDate(2024, 1, 1), QDate(2024, 1, 19))) {
        ++i;
        rows.push_back(bar(static_cast<std::int32_t>(base::toDaySerial(d)), 30, 10.0f + static_cast<float>(i),
                           50.0f + static_cast<float>(i), 30, 100.0f * static_cast<float>(i)));
    }
    ASSERT_EQ(rows.size(), 15u);

    struct Case {
        const char* name;
        BarUnit unit;
        std::size_t displayedRows;
        std::size_t k, d;
        float lowest, highest, volume;
    };
    const std::vector<Case> cases = {
        // Daily: D is the rows of the window; the bounds start at row 15 - 5 = 10 (low 20).
        {"day, 5 rows", BarUnit::Day, 5, 15, 5, 20, 65, 1500},
        {"day, every row", BarUnit::Day, 15, 15, 15, 11, 65, 1500},
        {"day, more rows than there are", BarUnit::Day, 40, 15, 15, 11, 65, 1500},
        // W3 shown: row 10 (Friday of W2) opens nothing, row 11 opens W3: D = 1 + 1. The bounds take
        // W2 as it stands after row 10 (low 16, volume 4000) and W3 (volume up to 6500).
        {"week, window from Monday", BarUnit::Week, 5, 3, 2, 16, 65, 6500},
        // Row 11, the last row before the window, opens W3 itself: D = 1 + 1 again.
        {"week, window from Tuesday", BarUnit::Week, 4, 3, 2, 21, 65, 6500},
        // Row 12 (Tuesday) on: no row opens a bar, D = 1; W3's running low still has Monday's 21.
        {"week, window from Wednesday", BarUnit::Week, 3, 3, 1, 21, 65, 6500},
        // Row 5 (Friday of W1) on: rows 6 and 11 open bars, D = 3 = K.
        {"week, two weeks", BarUnit::Week, 10, 3, 3, 11, 65, 6500},
        // Every row: three bars opened, 1 + 3 is cut to K = 3.
        {"week, every row", BarUnit::Week, 15, 3, 3, 11, 65, 6500},
        // One month: row 10 on opens nothing, D = 1; January as it stands from row 10 to row 15.
        {"month, 5 rows", BarUnit::Month, 5, 1, 1, 11, 65, 12000},
        {"month, every row", BarUnit::Month, 15, 1, 1, 11, 65, 12000},
        {"year, 5 rows", BarUnit::Year, 5, 1, 1, 11, 65, 12000},
        {"week, empty window", BarUnit::Week, 0, 0, 0, 0, 0, 0},
        {"day, empty window", BarUnit::Day, 0, 0, 0, 0, 0, 0},
    };
    ChartBars into;
    for (const Case& c : cases) {
        aggregateBars(rows, c.displayedRows, c.unit, into);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(into.bars.size(), c.k);
        EXPECT_EQ(into.displayed, c.d);
        EXPECT_LE(into.displayed, into.bars.size());
        EXPECT_EQ(into.empty(), c.d == 0);
        EXPECT_FLOAT_EQ(into.lowestPrice, c.lowest);
        EXPECT_FLOAT_EQ(into.highestPrice, c.highest);
        EXPECT_FLOAT_EQ(into.highestVolume, c.volume);
    }
}

// ---- Reading Valori ----------------------------------------------------------------------------------

namespace {

class ChartStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store::createDataSchema(db).ok()); }

    void addRow(std::int32_t rn, const Bar& b) {
        Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        st.bindAll(rn, b.data, b.apertura, b.massimo, b.minimo, b.chiusura, b.volume, b.differenza).execute();
    }
    void addLevel(std::int32_t rn, const QString& tipo, float valore, bool attivo, bool scattato) {
        Statement st(db, "INSERT INTO SLeTP (RNTitolo, Tipo, Valore, Note, Attivo, Scattato) "
                         "VALUES (?1, ?2, ?3, ' ', ?4, ?5)");
        st.bindAll(rn, tipo, valore, attivo, scattato).execute();
    }
    void addOperation(std::int32_t portfolio, std::int32_t security, const char* tipo, std::int32_t dtQuota,
                      double valQuota) {
        Statement st(db, "INSERT INTO Operazioni (RNPortafoglio, RNTitolo, Tipo, DtQuota, ValQuota) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)");
        st.bindAll(portfolio, security, tipo, dtQuota, valQuota).execute();
    }

    Database db{":memory:", OpenMode::Create};
};

}  // namespace

TEST_F(ChartStore, LoadReadsTheHistoryAndCountsTheWindowOfOneSecurity) {
    // "Dal:" 1/3/2024, "Al:" 31/5/2024: the same year, history from 1/3/2021.
    for (const std::int32_t d : {day(26, 2, 2021), day(1, 3, 2021), day(15, 6, 2023), day(29, 2, 2024),
                                 day(1, 3, 2024), day(15, 4, 2024), day(31, 5, 2024), day(3, 6, 2024)})
        addRow(1, bar(d, 10, 9, 11, 10.5f, 100));
    addRow(2, bar(day(16, 4, 2024), 20, 19, 21, 20.5f, 200));  // another security
    // Every field distinct, to catch a swapped column: open 1, low 2, high 4, close 3, volume 5, change 6.
    addRow(1, bar(day(2, 5, 2024), 1, 2, 4, 3, 5, 6));

    std::vector<Bar> rows(3, bar(1, 1, 1, 1, 1, 1));  // a previous load's rows are replaced
    std::size_t displayed = 99;
    auto loaded = loadChartRows(db, 1, QDate(2024, 3, 1), QDate(2024, 5, 31), rows, displayed);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;

    std::vector<std::string> dates;
    for (const Bar& b : rows) dates.push_back(dayText(b.data));
    EXPECT_EQ(dates, (std::vector<std::string>{"01/03/2021", "15/06/2023", "29/02/2024", "01/03/2024", "15/04/2024",
                                               "02/05/2024", "31/05/2024"}));
    EXPECT_EQ(displayed, 4u);
    expectBars(analysis::BarSeries(std::span<const Bar>(&rows[5], 1)), {bar(day(2, 5, 2024), 1, 2, 4, 3, 5, 6)}, "fields");
}

TEST_F(ChartStore, LoadGivesNoRowsForAnEmptyWindowOrABadRange) {
    addRow(1, bar(day(1, 3, 2024), 10, 9, 11, 10.5f, 100));
    addRow(1, bar(day(15, 4, 2024), 10, 9, 11, 10.5f, 100));
    struct Case {
        const char* name;
        std::int32_t rn;
        QDate start, end;
    };
    const std::vector<Case> cases = {
        {"history but nothing in the window", 1, QDate(2024, 5, 1), QDate(2024, 5, 31)},
        {"invalid start", 1, QDate(), QDate(2024, 5, 31)},
        {"invalid end", 1, QDate(2024, 3, 1), QDate()},
        {"start after end", 1, QDate(2024, 5, 31), QDate(2024, 3, 1)},
        {"no such security", 7, QDate(2024, 3, 1), QDate(2024, 5, 31)},
    };
    for (const Case& c : cases) {
        std::vector<Bar> rows(2);
        std::size_t displayed = 5;
        auto loaded = loadChartRows(db, c.rn, c.start, c.end, rows, displayed);
        ASSERT_TRUE(loaded.ok()) << c.name;
        EXPECT_TRUE(rows.empty()) << c.name;
        EXPECT_EQ(displayed, 0u) << c.name;
    }
}

TEST_F(ChartStore, LoadFailsWhenValoriCannotBeRead) {
    db.exec("DROP TABLE Valori");
    std::vector<Bar> rows;
    std::size_t displayed = 0;
    auto loaded = loadChartRows(db, 1, QDate(2024, 3, 1), QDate(2024, 5, 31), rows, displayed);
    ASSERT_FALSE(loaded.ok());
    EXPECT_FALSE(loaded.error().message.empty());
}

// ---- Engine parameters -------------------------------------------------------------------------------

TEST(ChartParams, EveryStoredParameterReachesTheEngineFieldOfTheSameName) {
    // One stored parameter at a time set to a mark: the engine record carries it in that field only.
    for (const store::ParameterField& f : store::parameterFields()) {
        store::SecurityParams security;
        if (f.kind() == store::ParameterKind::Text) {
            security.*std::get<std::string store::SecurityParameters::*>(f.member) = "Stocastico";
            const analysis::AnalysisParams p = analysisParams(security, DisplaySwitches{}, 0);
            EXPECT_EQ(p.*std::get<std::string store::SecurityParameters::*>(f.member), "Stocastico") << f.column;
            continue;
        }
        const double mark = f.kind() == store::ParameterKind::Boolean ? 1.0
                            : f.kind() == store::ParameterKind::Single ? 2.75
                                                                        : 37.0;
        ASSERT_TRUE(store::setParameterValue(security, f, mark)) << f.column;
        const analysis::AnalysisParams p = analysisParams(security, DisplaySwitches{}, 0);
        for (const store::ParameterField& g : store::parameterFields()) {
            if (g.kind() == store::ParameterKind::Text) continue;
            EXPECT_EQ(store::parameterValue(p, g), g.column == f.column ? mark : 0.0)
                << "set " << f.column << ", read " << g.column;
        }
    }
}

TEST(ChartParams, SwitchesIndicatorAndCumulativeEquity) {
    store::SecurityParams security;
    security.cumulativeEquity = true;
    DisplaySwitches on;
    on.tsPrimario = on.tsSecondario = on.bollinger = on.sar = on.equityLine = on.equityLongShort = true;
    const analysis::AnalysisParams all = analysisParams(security, on, 6);
    EXPECT_TRUE(all.equityCumulativa);
    EXPECT_EQ(all.chart.indicatore, 6);
    EXPECT_TRUE(all.chart.tsPrimario && all.chart.tsSecondario && all.chart.bollingerBands && all.chart.parabolicSAR &&
                all.chart.equityLine && all.chart.equityLongShort);

    // One switch at a time reaches its own engine switch only.
    struct Case {
        const char* name;
        bool DisplaySwitches::*chartSwitch;
        bool analysis::ChartSwitches::*engineSwitch;
    };
    const std::vector<Case> cases = {
        {"TS Primario", &DisplaySwitches::tsPrimario, &analysis::ChartSwitches::tsPrimario},
        {"TS Secondario", &DisplaySwitches::tsSecondario, &analysis::ChartSwitches::tsSecondario},
        {"Bollinger Bands", &DisplaySwitches::bollinger, &analysis::ChartSwitches::bollingerBands},
        {"Parabolic SAR", &DisplaySwitches::sar, &analysis::ChartSwitches::parabolicSAR},
        {"Equity Line del TS", &DisplaySwitches::equityLine, &analysis::ChartSwitches::equityLine},
        {"Equity Line Long + Short", &DisplaySwitches::equityLongShort, &analysis::ChartSwitches::equityLongShort},
    };
    for (const Case& c : cases) {
        DisplaySwitches one;
        one.*c.chartSwitch = true;
        const analysis::AnalysisParams p = analysisParams(store::SecurityParams{}, one, 2);
        EXPECT_FALSE(p.equityCumulativa);
        EXPECT_EQ(p.chart.indicatore, 2);
        for (const Case& other : cases)
            EXPECT_EQ(p.chart.*other.engineSwitch, &other == &c) << c.name << " / " << other.name;
    }
}

// ---- Stop-loss and take-profit lines -----------------------------------------------------------------

TEST(ChartLevels, ArmingSwitchesAndBounds) {
    auto level = [](const char* tipo, float valore, bool attivo, bool scattato) {
        alarms::Level l;
        l.tipo = QString::fromUtf8(tipo);
        l.valore = valore;
        l.attivo = attivo;
        l.scattato = scattato;
        return l;
    };
    // Price bounds 8 ... 12, both included. Given out of order: the lines come highest first.
    const std::vector<alarms::Level> levels = {
        level(" <= ", 10, true, false),  // stop loss (blanks trimmed), not fired
        level(">", 12, true, true),      // take profit at the upper bound, fired
        level("<", 5, true, true),       // a fired stop loss below the bounds: never drawn
        level("<", 9, false, true),      // stop loss, not active: never armed
        level(">=", 11, true, false),    // take profit, not fired
        level("<=", 8, true, false),     // stop loss at the lower bound
        level("?", 12.5f, true, false),  // any other type is a take profit; above the bounds
    };
    struct Case {
        const char* name;
        bool allarmeSL, allarmeTP, slTpOn, slTpOff;
        std::vector<std::pair<float, bool>> expected;  // value, armed
    };
    const std::vector<Case> cases = {
        {"both alarms, both switches", true, true, true, true,
         {{12, true}, {11, true}, {10, true}, {9, false}, {8, true}}},
        {"stop-loss alarm only", true, false, true, true,
         {{12, false}, {11, false}, {10, true}, {9, false}, {8, true}}},
        {"take-profit alarm only", false, true, true, true,
         {{12, true}, {11, true}, {10, false}, {9, false}, {8, false}}},
        {"SL/TP On only", true, true, true, false, {{12, true}, {11, true}, {10, true}, {8, true}}},
        {"SL/TP Off only", true, true, false, true, {{9, false}}},
        {"SL/TP On only, no alarms", false, false, true, false, {}},
        {"neither switch", true, true, false, false, {}},
    };
    for (const Case& c : cases) {
        DisplaySwitches switches;
        switches.slTpOn = c.slTpOn;
        switches.slTpOff = c.slTpOff;
        std::vector<std::pair<float, bool>> actual;
        for (const LevelLine& l : levelLines(levels, c.allarmeSL, c.allarmeTP, switches, 8, 12))
            actual.emplace_back(l.value, l.armed);
        EXPECT_EQ(actual, c.expected) << c.name;
    }

    // Kind, colour and label of each line.
    struct Look {
        float value;
        bool stopLoss, fired;
        app::Rgb colour;
        QString label;
    };
    const std::vector<Look> looks = {
        {12, false, true, {0, 255, 0}, "TP>"},
        {11, false, false, {255, 0, 0}, "TP>="},
        {10, true, false, {0, 0, 255}, "SL<="},
        {9, true, true, {255, 180, 0}, "SL<"},
        {8, true, false, {0, 0, 255}, "SL<="},
    };
    const std::vector<LevelLine> lines = levelLines(levels, true, true, DisplaySwitches{}, 8, 12);
    ASSERT_EQ(lines.size(), looks.size());
    for (std::size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE(looks[i].label.toStdString() + " at " + std::to_string(looks[i].value));
        EXPECT_FLOAT_EQ(lines[i].value, looks[i].value);
        EXPECT_EQ(lines[i].stopLoss, looks[i].stopLoss);
        EXPECT_EQ(lines[i].fired, looks[i].fired);
        EXPECT_EQ(lines[i].colour, looks[i].colour);
        EXPECT_EQ(lines[i].label, looks[i].label);
    }

    // Unbounded above, the "?" level shows: a take profit labelled with its type.
    const std::vector<LevelLine> wide = levelLines(levels, true, true, DisplaySwitches{}, 8, 20);
    ASSERT_FALSE(wide.empty());
    EXPECT_FLOAT_EQ(wide.front().value, 12.5f);
    EXPECT_FALSE(wide.front().stopLoss);
    EXPECT_EQ(wide.front().label, QStringLiteral("TP?"));
}

// ---- Operation marks ---------------------------------------------------------------------------------

TEST_F(ChartStore, OperationMarksKeepTheFirstBuyAndTheFirstSaleOfEachDay) {
    const std::int32_t d1 = day(4, 3, 2024), d2 = day(5, 3, 2024), d3 = day(8, 3, 2024);
    addOperation(1, 1, "A", d1, 11);    // the first buy of the day, though not the lowest
    addOperation(1, 1, "V", d1, 12.5);  // the first sale
    addOperation(1, 1, "A", d1, 10);
    addOperation(1, 1, "V", d1, 13);
    addOperation(1, 1, "V", d2, 14);    // a sale alone
    addOperation(1, 1, "A", d3, 9);     // on the last day of the range
    addOperation(2, 1, "A", d2, 99);    // another portfolio
    addOperation(1, 2, "A", d2, 98);    // another security
    addOperation(1, 1, "A", day(1, 3, 2024), 97);  // before the range
    addOperation(1, 1, "A", day(11, 3, 2024), 96); // after it

    auto marks = readOperationMarks(db, 1, 1, QDate(2024, 3, 4), QDate(2024, 3, 8));
    ASSERT_TRUE(marks.ok()) << marks.error().message;
    ASSERT_EQ(marks->size(), 3u);
    EXPECT_EQ(marks->at(d1).buy, 11.0);
    EXPECT_EQ(marks->at(d1).sell, 12.5);
    EXPECT_FALSE(marks->at(d2).buy.has_value());
    EXPECT_EQ(marks->at(d2).sell, 14.0);
    EXPECT_EQ(marks->at(d3).buy, 9.0);
    EXPECT_FALSE(marks->at(d3).sell.has_value());

    db.exec("DROP TABLE Operazioni");
    EXPECT_FALSE(readOperationMarks(db, 1, 1, QDate(2024, 3, 4), QDate(2024, 3, 8)).ok());
}

// ---- Legend ------------------------------------------------------------------------------------------

TEST(ChartLegendText, TitleAveragesOscillatorBandsAndSar) {
    ChartInputs inputs;
    inputs.appTitle = "Kalviren";
    inputs.security.name = "Eni";
    inputs.security.group = "Milano";
    inputs.security.AttivazioneMM1 = true;
    inputs.security.GGMediaM1 = 20;
    inputs.security.GGMediaM2 = 50;  // not active: left out
    inputs.security.AttivazioneMM3 = true;
    inputs.security.GGMediaM3 = 200;
    inputs.security.GGBaseBollinger = 21;
    analysis::ChartSeries series;
    series.oscillator.legend = ",   Volatilit\xc3\xa0 base 20g + Media Mobile a 10g";  // UTF-8

    EXPECT_EQ(chartLegend(inputs, series),
              QStringLiteral("Kalviren  -  Titolo:  Eni  [Milano],   Media Mobile 1 a 20g,   Media Mobile 3 a 200g,   "
                             "Volatilità base 20g + Media Mobile a 10g"));

    inputs.switches.bollinger = true;
    inputs.switches.sar = true;
    series.oscillator.legend.clear();
    inputs.security.AttivazioneMM1 = inputs.security.AttivazioneMM3 = false;
    EXPECT_EQ(chartLegend(inputs, series),
              QStringLiteral("Kalviren  -  Titolo:  Eni  [Milano] + Bollinger Bands a 21g + Parabolic SAR"));
}

// ---- ChartData ---------------------------------------------------------------------------------------

namespace {

// Security 1: every weekday from Monday 1/1/2024 to Friday 31/5/2024, closes alternating 10 and 12,
// lows 0.5 below and highs 0.5 above, volumes 1000 + row number.
// January 23 weekdays, February 21, March 21, April 22, May 23: K = 110. The window 1/3 ... 31/5
// holds D = 66 of them; row 110 - 66 = 44 is Thursday 29/2, the bar before it.
class ChartDataTest : public ChartStore {
protected:
    void SetUp() override {
        ChartStore::SetUp();
        addSeries(1.0f);
        inputs.security.rn = 1;
        inputs.security.name = "Eni";
        inputs.security.group = "Milano";
        inputs.start = QDate(2024, 3, 1);
        inputs.end = QDate(2024, 5, 31);
        inputs.appTitle = "Kalviren";
    }

    void addSeries(float volumeScale) {
        int i = 0;
        for (const QDate& d : weekdays(QDate(2024, 1, 1), QDate(2024, 5, 31))) {
            const float close = i % 2 == 0 ? 10.0f : 12.0f;
            ++i;
            addRow(1, bar(static_cast<std::int32_t>(base::toDaySerial(d)), close, close - 0.5f, close + 0.5f, close,
                          volumeScale * (1000.0f + static_cast<float>(i))));
        }
    }

    ChartData data;
    ChartInputs inputs;
};

}  // namespace

TEST_F(ChartDataTest, NoSecurityIsEmptyWithoutError) {
    inputs.security.rn = 0;
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(data.legend().isEmpty());
}

// With nothing to draw the chart area says why; with bars, or without a security, it says nothing.
TEST_F(ChartDataTest, AnEmptyChartSaysWhy) {
    inputs.security.firstValueDate = QDate(2024, 1, 1);
    inputs.security.lastValueDate = QDate(2024, 5, 31);
    struct Case {
        const char* name;
        std::int32_t rn;
        QDate start, end, last;
        QString text;
    };
    const std::vector<Case> cases = {
        {"bars", 1, QDate(2024, 3, 1), QDate(2024, 5, 31), QDate(2024, 5, 31), ""},
        {"no security", 0, QDate(2024, 3, 1), QDate(2024, 5, 31), QDate(2024, 5, 31), ""},
        {"a range without values", 1, QDate(2023, 1, 1), QDate(2023, 6, 30), QDate(2024, 5, 31),
         "Nessun Valore del Titolo dal 01/01/2023 al 30/06/2023: i suoi Valori vanno dal 01/01/2024 al 31/05/2024."},
        {"a date that does not read", 1, QDate(), QDate(2024, 5, 31), QDate(2024, 5, 31),
         "Le date del periodo non sono valide: scrivere \"Dal:\" e \"Al:\" come gg/mm/aaaa."},
        {"start after end", 1, QDate(2024, 6, 1), QDate(2024, 5, 31), QDate(2024, 5, 31),
         "La data \"Dal:\" (01/06/2024) viene dopo la data \"Al:\" (31/05/2024)."},
        {"a security without values", 2, QDate(2024, 3, 1), QDate(2024, 5, 31), QDate(),
         "Il Titolo non ha Valori in Archivio."},
        {"no values, blank dates", 2, QDate(), QDate(), QDate(), "Il Titolo non ha Valori in Archivio."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inputs.security.rn = c.rn;
        inputs.start = c.start;
        inputs.end = c.end;
        inputs.security.lastValueDate = c.last;
        ASSERT_TRUE(data.refresh(db, inputs).ok());
        EXPECT_EQ(emptyChartText(data), c.text);
    }
}

TEST_F(ChartDataTest, RowsAreReusedUntilTheRangeChangesOrTheDataIsInvalidated) {
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    EXPECT_EQ(data.bars().bars.size(), 110u);
    EXPECT_EQ(data.bars().displayed, 66u);
    EXPECT_FLOAT_EQ(data.bars().lowestPrice, 9.5f);
    EXPECT_FLOAT_EQ(data.bars().highestPrice, 12.5f);
    EXPECT_EQ(data.series().mm1.size(), 110u);

    db.exec("DELETE FROM Valori");  // behind its back: only a new read can notice

    // Weekly: 22 weeks from Monday 1/1 to the week of Monday 27/5. From row 44 on, the Mondays
    // 4/3 ... 27/5 open 13 bars: D = 14 (the week of 26/2 included).
    inputs.chartType = 3;
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    EXPECT_EQ(data.bars().bars.size(), 22u);
    EXPECT_EQ(data.bars().displayed, 14u);
    EXPECT_EQ(dayText(data.bars().bars.back().data), "31/05/2024");

    inputs.indicatore = 1;
    inputs.switches.sar = true;
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    EXPECT_FALSE(data.empty());
    EXPECT_EQ(data.params().chart.indicatore, 1);

    data.invalidate();
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(data.levels().empty());
    EXPECT_TRUE(data.legend().isEmpty());
}

TEST_F(ChartDataTest, ANewRangeOrSecurityReadsAgain) {
    struct Case {
        const char* name;
        std::int32_t rn;
        QDate start, end;
    };
    const std::vector<Case> cases = {
        {"end moved", 1, QDate(2024, 3, 1), QDate(2024, 5, 30)},
        {"start moved", 1, QDate(2024, 3, 4), QDate(2024, 5, 31)},
        {"another security", 2, QDate(2024, 3, 1), QDate(2024, 5, 31)},
    };
    for (const Case& c : cases) {
        db.exec("DELETE FROM Valori");
        addSeries(1.0f);
        data.invalidate();
        ASSERT_TRUE(data.refresh(db, inputs).ok());
        db.exec("DELETE FROM Valori");
        ASSERT_TRUE(data.refresh(db, inputs).ok());  // still the rows read before the deletion
        ASSERT_FALSE(data.empty()) << c.name;

        ChartInputs moved = inputs;
        moved.security.rn = c.rn;
        moved.start = c.start;
        moved.end = c.end;
        ASSERT_TRUE(data.refresh(db, moved).ok()) << c.name;
        EXPECT_TRUE(data.empty()) << c.name;
        // Back to the first range: that is a change too, read again, and now there is nothing.
        ASSERT_TRUE(data.refresh(db, inputs).ok());
        EXPECT_TRUE(data.empty()) << c.name;
    }
}

TEST_F(ChartDataTest, AFailingValoriReadIsAnErrorAndFailingExtrasAreLeftOut) {
    inputs.switches.operazioni = true;
    inputs.portfolioRN = 1;
    addLevel(1, "<=", 11, true, false);
    addOperation(1, 1, "A", day(1, 3, 2024), 10);
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    EXPECT_EQ(data.levels().size(), 1u);
    EXPECT_EQ(data.operations().size(), 1u);

    db.exec("DROP TABLE SLeTP");
    db.exec("DROP TABLE Operazioni");
    auto extras = data.refresh(db, inputs);
    ASSERT_TRUE(extras.ok()) << extras.error().message;
    EXPECT_FALSE(data.empty());
    EXPECT_TRUE(data.levels().empty());
    EXPECT_TRUE(data.operations().empty());
    EXPECT_FALSE(data.legend().isEmpty());

    db.exec("DROP TABLE Valori");
    data.invalidate();
    EXPECT_FALSE(data.refresh(db, inputs).ok());
    EXPECT_TRUE(data.empty());
}

TEST_F(ChartDataTest, BandsWidenThePriceBoundsAndSoTheLevelsShown) {
    // Closes alternating 10 and 12 with three deviations: the bands reach well beyond 9.5 ... 12.5.
    inputs.security.GGBaseBollinger = 4;
    inputs.security.NSTDDEVBollinger = 3;
    inputs.security.AllarmeSL = true;
    addLevel(1, "<=", 13.5f, true, false);
    addLevel(1, "<", 11, true, false);

    ASSERT_TRUE(data.refresh(db, inputs).ok());
    EXPECT_FLOAT_EQ(data.lowestPrice(), 9.5f);
    EXPECT_FLOAT_EQ(data.highestPrice(), 12.5f);
    ASSERT_EQ(data.levels().size(), 1u);
    EXPECT_FLOAT_EQ(data.levels()[0].value, 11);

    inputs.switches.bollinger = true;
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    const auto& up = data.series().bollingerSuperiore;
    const auto& down = data.series().bollingerInferiore;
    // From the bar before the window (index 110 - 66 - 1 = 43) to the last.
    const float highestBand = *std::max_element(up.begin() + 43, up.end());
    const float lowestBand = *std::min_element(down.begin() + 43, down.end());
    ASSERT_GT(highestBand, 13.5f);
    ASSERT_LT(lowestBand, 9.5f);
    EXPECT_FLOAT_EQ(data.highestPrice(), highestBand);
    EXPECT_FLOAT_EQ(data.lowestPrice(), lowestBand);
    std::vector<float> shown;
    for (const LevelLine& l : data.levels()) shown.push_back(l.value);
    EXPECT_EQ(shown, (std::vector<float>{13.5f, 11}));
    EXPECT_TRUE(data.legend().endsWith(QStringLiteral(" + Bollinger Bands a 4g")));
}

TEST_F(ChartDataTest, EmptyOverlayPointsLeaveTheBoundsAlone) {
    // An active average of period 0 computes nothing (0 throughout); the equity line without any
    // system has no points (kNoPoint throughout). Neither may pull the bounds off the prices.
    inputs.security.AttivazioneMM1 = true;
    inputs.security.GGMediaM1 = 0;
    inputs.switches.equityLine = true;
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    ASSERT_EQ(data.series().equity.size(), 110u);
    EXPECT_EQ(data.series().equity[50], analysis::kNoPoint);
    EXPECT_FLOAT_EQ(data.lowestPrice(), 9.5f);
    EXPECT_FLOAT_EQ(data.highestPrice(), 12.5f);
}

TEST_F(ChartDataTest, OperationsOfTheDisplayedBarsOnlyWhenAsked) {
    addOperation(1, 1, "A", day(1, 3, 2024), 10);   // the first displayed bar
    addOperation(1, 1, "V", day(31, 5, 2024), 12);  // the last
    addOperation(1, 1, "A", day(29, 2, 2024), 11);  // the bar before the window: not shown

    ASSERT_TRUE(data.refresh(db, inputs).ok());  // switch off
    EXPECT_TRUE(data.operations().empty());

    inputs.switches.operazioni = true;
    ASSERT_TRUE(data.refresh(db, inputs).ok());  // no portfolio
    EXPECT_TRUE(data.operations().empty());

    inputs.portfolioRN = 1;
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    ASSERT_EQ(data.operations().size(), 2u);
    EXPECT_EQ(data.operations().at(day(1, 3, 2024)).buy, 10.0);
    EXPECT_EQ(data.operations().at(day(31, 5, 2024)).sell, 12.0);
}

TEST_F(ChartDataTest, LegendCarriesTheEngineSuffixAsUtf8) {
    inputs.indicatore = 6;  // "Volatilità Storica"
    inputs.security.GGBaseVolatilita = 20;
    inputs.security.GGMediaVolatilita = 10;
    inputs.security.AttivazioneMM2 = true;
    inputs.security.GGMediaM2 = 50;
    inputs.switches.sar = true;
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    EXPECT_EQ(data.legend(), QStringLiteral("Kalviren  -  Titolo:  Eni  [Milano],   Media Mobile 2 a 50g,   "
                                            "Volatilità base 20g + Media Mobile a 10g + Parabolic SAR"));
}

TEST_F(ChartDataTest, AZeroVolumeSeriesLoadsWithoutAVolumeScale) {
    db.exec("DELETE FROM Valori");
    addSeries(0.0f);
    ASSERT_TRUE(data.refresh(db, inputs).ok());
    EXPECT_FALSE(data.empty());
    EXPECT_EQ(data.bars().displayed, 66u);
    EXPECT_FLOAT_EQ(data.bars().highestVolume, 0);
    const ChartLayout layout = data.layout(900, 600);
    EXPECT_FALSE(layout.volume.shown());
    EXPECT_EQ(layout.barCount, 110u);
    EXPECT_EQ(layout.displayed, 66u);
    EXPECT_LE(layout.price.lower, 9.5);
    EXPECT_GE(layout.price.upper, 12.5);
}
