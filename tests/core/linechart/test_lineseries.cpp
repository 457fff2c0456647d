// The day series of the line charts (quantities, missing days, the multiple chart's walk), the plot
// step, the two averages and the statistic lines, against values worked out by hand.

#include "base/dates.h"
#include "linechart/lineseries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace kalviren;
using namespace kalviren::linechart;
using store::ValueRow;

namespace {

std::int64_t day(int y, int m, int d) { return base::toDaySerial(QDate(y, m, d)); }

ValueRow row(std::int64_t data, float close, float change = 0) {
    ValueRow r;
    r.data = data;
    r.chiusura = close;
    r.differenza = change;
    return r;
}

void expectValues(const std::vector<float>& got, const std::vector<float>& want, const std::string& name) {
    ASSERT_EQ(got.size(), want.size()) << name;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << name << " day " << i;
}

// Monday 8/1/2024 close 10, Friday 12/1 close 14, the week-end, Monday 15/1 close 11: eight days.
// Changes as stored: 0, 40, -21.5 (whatever the writer put there: the net change plots it as it is).
const std::vector<ValueRow> kWeek = {row(day(2024, 1, 8), 10, 0), row(day(2024, 1, 12), 14, 40),
                                     row(day(2024, 1, 15), 11, -21.5f)};

TEST(StudySeries, MissingDaysAroundAWeekend) {
    struct Case {
        const char* name;
        const char* quantity;
        const char* missing;
        std::vector<float> want;
    };
    const std::vector<Case> cases = {
        {"close, zeros", "VALORE", "NULLI", {10, 0, 0, 0, 14, 0, 0, 11}},
        {"close, flat steps", "VALORE", "LINEARI", {10, 10, 10, 10, 14, 14, 14, 11}},
        // 10 + k*(14-10)/4 for k = 1..3; then 14 + k*(11-14)/3 for k = 1, 2.
        {"close, interpolated", "VALORE", "INTERPOLATI", {10, 11, 12, 13, 14, 13, 12, 11}},
        {"names in lower case", "valore", "interpolati", {10, 11, 12, 13, 14, 13, 12, 11}},
        // Total change against 10: 0, 40 (14/10), -> 10 (11/10); 40 + k*(10-40)/3 = 30, 20.
        {"total change, interpolated", "DIFFERENZA % TOTALE", "INTERPOLATI", {0, 10, 20, 30, 40, 30, 20, 10}},
        {"total change, flat steps", "DIFFERENZA % TOTALE", "LINEARI", {0, 0, 0, 0, 40, 40, 40, 10}},
        {"net change, zeros", "DIFFERENZA % NETTA", "NULLI", {0, 0, 0, 0, 40, 0, 0, -21.5f}},
        {"unknown mode leaves zeros", "VALORE", "BOH", {10, 0, 0, 0, 14, 0, 0, 11}},
    };
    for (const Case& c : cases) {
        DaySeries s;
        fillStudySeries(kWeek, quantityFromName(QString::fromLatin1(c.quantity)),
                        missingFromName(QString::fromLatin1(c.missing)), s);
        EXPECT_EQ(s.firstDay, day(2024, 1, 8)) << c.name;
        expectValues(s.values, c.want, c.name);
    }
}

TEST(StudySeries, TotalChangeEdges) {
    // 10 % above the first close plots 10.
    DaySeries s;
    fillStudySeries(std::vector{row(100, 20), row(101, 22)}, Quantity::DifferenzaTotale, Missing::Nulli, s);
    expectValues(s.values, {0, 10}, "ten per cent");

    // A first close of 0 would divide by zero: the first non-zero close (8) is the base, the days
    // before it plot 0, and 10 is 100*(10/8-1) = 25.
    fillStudySeries(std::vector{row(100, 0), row(101, 0), row(102, 8), row(103, 10)}, Quantity::DifferenzaTotale,
                    Missing::Nulli, s);
    expectValues(s.values, {0, 0, 0, 25}, "first close 0");

    fillStudySeries({}, Quantity::Valore, Missing::Nulli, s);
    EXPECT_TRUE(s.values.empty());
}

TEST(MultipleSeries, TheWalkOfOneSecurityOverTheRange) {
    // Range of ten days from day 100; the security's rows on days 103 (10), 104 (12) and 106 (9).
    const std::vector<ValueRow> rows = {row(103, 10), row(104, 12), row(106, 9)};
    struct Case {
        const char* name;
        std::vector<ValueRow> rows;
        Quantity quantity;
        Missing missing;
        std::vector<float> want;
    };
    const std::vector<Case> cases = {
        // Before the first row 0 in every mode; after the last row its value, even with zeros.
        {"zeros", rows, Quantity::Valore, Missing::Nulli, {0, 0, 0, 10, 12, 0, 9, 9, 9, 9}},
        {"flat steps", rows, Quantity::Valore, Missing::Lineari, {0, 0, 0, 10, 12, 12, 9, 9, 9, 9}},
        // 12 + (9-12)/2 = 10.5 on day 105.
        {"interpolated", rows, Quantity::Valore, Missing::Interpolati, {0, 0, 0, 10, 12, 10.5f, 9, 9, 9, 9}},
        // Listed since day 103: 0 up to it, then 100*(12/10-1) = 20, -> 100*(9/10-1) = -10, halfway 5.
        {"total change from the first close", rows, Quantity::DifferenzaTotale, Missing::Interpolati,
         {0, 0, 0, 0, 20, 5, -10, -10, -10, -10}},
        // The first close met in the range is 0: the base is the next one, 8; 10 is +25.
        {"first close 0", {row(101, 0), row(102, 8), row(103, 10)}, Quantity::DifferenzaTotale, Missing::Nulli,
         {0, 0, 0, 25, 25, 25, 25, 25, 25, 25}},
        {"no rows at all", {}, Quantity::Valore, Missing::Interpolati, std::vector<float>(10, 0)},
        // Rows outside the range take no part: the base is the close of day 100 (5), not day 90's.
        {"rows outside the range", {row(90, 1), row(100, 5), row(109, 6), row(120, 50)}, Quantity::DifferenzaTotale,
         Missing::Lineari, {0, 0, 0, 0, 0, 0, 0, 0, 0, 20}},
    };
    for (const Case& c : cases) {
        std::vector<float> out;
        fillMultipleSeries(c.rows, c.quantity, c.missing, 100, 10, out);
        expectValues(out, c.want, c.name);
    }
}

TEST(PlotStep, ThinsLongRanges) {
    struct Case {
        std::int64_t days;
        int step;
        std::int64_t rows;
    };
    // Rows are the days divided by the step, rounded up: 1150/3 = 383.3 -> 384, 2000/5 = 400.
    const std::vector<Case> cases = {
        {1, 1, 1},      {1149, 1, 1149}, {1150, 3, 384},  {1879, 3, 627},   {1880, 5, 376},
        {2000, 5, 400}, {2609, 5, 522},  {2610, 7, 373},  {7719, 19, 407},  {7720, 21, 368},
        {20000, 21, 953},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plotStep(c.days), c.step) << c.days;
        EXPECT_EQ(plotRows(c.days), c.rows) << c.days;
    }

    std::vector<float> x(10), out;
    for (int i = 0; i < 10; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i);
    thin(x, 3, out);
    expectValues(out, {0, 3, 6, 9}, "every third day from the first");
}

TEST(Averages, HandWorkedValues) {
    const std::vector<float> x = {1, 2, 3, 4, 5, 6};
    std::vector<float> m;
    // Exponential, N = 3, a = 0.5: days 0-2 are x[0] = 1; day 3 the mean of days 0-2, 2;
    // day 4: 0.5*5 + 0.5*2 = 3.5; day 5: 0.5*6 + 0.5*3.5 = 4.75.
    ASSERT_TRUE(exponentialAverage(x, 3, m));
    expectValues(m, {1, 1, 1, 2, 3.5f, 4.75f}, "exponential");
    // Simple, N = 3, the three days before: day 3 (1+2+3)/3 = 2, day 4 3, day 5 4.
    ASSERT_TRUE(simpleAverage(x, 3, m));
    expectValues(m, {1, 1, 1, 2, 3, 4}, "simple");

    // Period 5 over 3 days: a flat line at the first value.
    const std::vector<float> three = {7, 8, 9};
    ASSERT_TRUE(exponentialAverage(three, 5, m));
    expectValues(m, {7, 7, 7}, "exponential, long period");
    ASSERT_TRUE(simpleAverage(three, 3, m));
    expectValues(m, {7, 7, 7}, "simple, period equal to the days");

    // A period of 0 (or less) draws no average rather than dividing by zero.
    for (int period : {0, -3}) {
        EXPECT_FALSE(exponentialAverage(x, period, m)) << period;
        EXPECT_TRUE(m.empty());
        EXPECT_FALSE(simpleAverage(x, period, m)) << period;
        EXPECT_TRUE(m.empty());
    }
}

TEST(Averages, RunningSimpleSumMatchesTheRecomputedMean) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> price(1.0f, 5000.0f);
    std::vector<float> x(4000);
    for (float& v : x) v = price(gen);
    for (int period : {1, 13, 200}) {
        std::vector<float> m;
        ASSERT_TRUE(simpleAverage(x, period, m));
        for (std::size_t i = static_cast<std::size_t>(period); i < x.size(); ++i) {
            double sum = 0;
            for (std::size_t j = i - static_cast<std::size_t>(period); j < i; ++j) sum += x[j];
            const double want = sum / period;
            ASSERT_NEAR(m[i], want, 1e-5 * want) << "period " << period << " day " << i;
        }
    }
}

TEST(Statistics, OfThePlottedValues) {
    // y = 2, 4, 3, 7 over rows 0..3: mean 4; row mean 1.5, dx = -1.5 -0.5 0.5 1.5, dy = -2 0 -1 3;
    // slope = sum(dx*dy)/sum(dx*dx) = 7/5 = 1.4, intercept 4 - 1.4*1.5 = 1.9;
    // deviation sqrt((4+0+1+9)/4) = sqrt(3.5).
    const std::vector<float> y = {2, 4, 3, 7};
    const auto s = statisticsOf(y);
    ASSERT_TRUE(s.has_value());
    EXPECT_DOUBLE_EQ(s->mean, 4);
    EXPECT_DOUBLE_EQ(s->maximum, 7);
    EXPECT_DOUBLE_EQ(s->minimum, 2);
    EXPECT_NEAR(s->slope, 1.4, 1e-12);
    EXPECT_NEAR(s->intercept, 1.9, 1e-12);
    EXPECT_NEAR(s->deviation, std::sqrt(3.5), 1e-12);

    // One value: a flat line through it, no spread.
    const auto one = statisticsOf(std::vector<float>{5});
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->slope, 0);
    EXPECT_EQ(one->intercept, 5);
    EXPECT_EQ(one->deviation, 0);

    EXPECT_FALSE(statisticsOf({}).has_value());
}

}  // namespace
