// Performance of one security over a period: total and annualised change, the three gauges'
// needles and captions, and the guards for short periods, zero prices and one-sided periods.

#include "base/dates.h"
#include "portfolio/performance.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kalviren;
using namespace kalviren::portfolio;
using namespace kalviren::store;

namespace {

// Checks the figures computePerformance derives from rows of closes and daily changes, the caption
// and close-text formatting, and the read of one security's period from a freshly built in-memory
// archive. day turns a calendar date into the day serial stored in rows, and bar builds a row from
// such a serial, a close and a daily change. Each case therefore lists its rows inline.
std::int64_t day(int y, int m, int d) { return base::toDaySerial(QDate(y, m, d)); }

// Only the date, close and change are set; every other field keeps the ValueRow default.
ValueRow bar(std::int64_t data, float close, float change) {
    ValueRow r;
    r.data = data;
    r.chiusura = close;
    r.differenza = change;
    return r;
}

// Total is last close over first close minus one: 8 to 10 gives 25 %. Annual scales it by 361 over
// the day count, so 361 days leave it equal to the total. The needle follows the annual figure up
// to its cap.
TEST(Performance, FiguresOfAPeriod) {
    struct Case {
        const char* name;
        std::vector<ValueRow> rows;
        double total, annual, needle;
        std::int64_t days;
    };
    const auto d0 = day(2024, 1, 2);
    const std::vector<Case> cases = {
        {"8 to 10 over 361 days", {bar(d0, 8, 0), bar(d0 + 361, 10, 1)}, 25, 25, 25, 361},
        // +200 % over 365 days: Y = 361*200/365 = 197.8..., needle capped at 97.
        {"a 200 % year", {bar(d0, 5, 0), bar(d0 + 365, 15, 2)}, 200, 361.0 * 200 / 365, 97, 365},
        {"a loss", {bar(d0, 10, 0), bar(d0 + 361, 5, -2)}, -50, -50, -50, 361},
        {"one day: no division by N = 0", {bar(d0, 10, 1)}, 0, 0, 0, 0},
        {"first close 0: no division", {bar(d0, 0, 0), bar(d0 + 10, 5, 0)}, 0, 0, 0, 10},
    };
    for (const auto& c : cases) {
        const auto f = computePerformance(c.rows);
        ASSERT_TRUE(f) << c.name;
        EXPECT_NEAR(f->totalPct, c.total, 1e-9) << c.name;
        EXPECT_NEAR(f->annualPct, c.annual, 1e-9) << c.name;
        EXPECT_NEAR(f->needle, c.needle, 1e-9) << c.name;
        // Days is the last date serial minus the first, so a single row gives 0 and the two
        // guarded cases return zeros instead of dividing.
        EXPECT_EQ(f->days, c.days) << c.name;
    }
    // No rows yield no result at all, unlike the one-row case, which yields zeros.
    EXPECT_FALSE(computePerformance({}));
    EXPECT_EQ(percentCaption(25).toStdString(), "25.00 %");
    // Captions keep two decimals, so -1.005 reads -1.00.
    EXPECT_EQ(percentCaption(-1.005).toStdString(), "-1.00 %");
}

// The zero change counts as neither a rise nor a fall, and the down needle shows the size of the
// average fall, so -2 reads 2.
TEST(Performance, DailyChangeGauges) {
    const auto d0 = day(2024, 1, 2);
    // Changes 2, -1, 9, -3, 0: best 9, worst -3, average up (2+9)/2 = 5.5 (needle 5.4), down -2.
    const std::vector<ValueRow> rows = {bar(d0, 10, 2), bar(d0 + 1, 10, -1), bar(d0 + 2, 10, 9), bar(d0 + 3, 10, -3),
                                        bar(d0 + 4, 10, 0)};
    const auto f = computePerformance(rows);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->best, 9.0f);
    EXPECT_EQ(f->worst, -3.0f);
    ASSERT_TRUE(f->averageUp && f->averageDown);
    EXPECT_DOUBLE_EQ(*f->averageUp, 5.5);
    EXPECT_DOUBLE_EQ(f->upNeedle(), 5.4);
    EXPECT_DOUBLE_EQ(*f->averageDown, -2);
    EXPECT_DOUBLE_EQ(f->downNeedle(), 2);

    // Only rises: no negative average, and that gauge reads 0.
    const std::vector<ValueRow> up = {bar(d0, 10, 1), bar(d0 + 1, 11, 3)};
    const auto g = computePerformance(up);
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->averageDown);
    EXPECT_EQ(g->downNeedle(), 0);
    EXPECT_DOUBLE_EQ(*g->averageUp, 2);
}

// The first close picks the format: below 10 gives three decimals, from 10 up to 999.5 two, 1000
// one and 10000 none, with a comma grouping thousands; a zero first close gives three.
TEST(Performance, CloseTextFollowsTheFirstClose) {
    const std::vector<std::tuple<float, float, const char*>> cases = {
        {8.5f, 8.5f, "8.500"},           {1234.5f, 9.99f, "1,234.500"},  {12.345f, 10, "12.35"},
        {999.5f, 999.5f, "999.50"},      {1234.5f, 1000, "1,234.5"},     {12345.6f, 10000, "12,346"},
        {250000, 100000, "250,000"},     {0, 0, "0.000"},
    };
    for (const auto& [value, first, expected] : cases) EXPECT_EQ(closeText(value, first).toStdString(), expected);
}

TEST(Performance, ReadsThePeriodFromTheArchive) {
    Database db{":memory:", OpenMode::Create};
    ASSERT_TRUE(createDataSchema(db).ok());
    db.exec("INSERT INTO Titoli (RN, Nome) VALUES (1, 'Alfa')");
    // 6/1/2024 is a Saturday; the first value of the period is Monday 8/1.
    Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza) VALUES (1, ?1, ?2, ?3)");
    // The 5 January 2024 and 3 January 2025 rows fall outside the period and must be skipped.
    for (const auto& [d, close, change] : std::vector<std::tuple<std::int64_t, double, double>>{
             {day(2024, 1, 5), 7, 0}, {day(2024, 1, 8), 8, 1}, {day(2024, 6, 3), 9, -1}, {day(2025, 1, 3), 10, 2}}) {
        // Reset lets the one prepared statement be bound and run again for each row.
        st.reset();
        st.bindAll(d, close, change);
        st.execute();
    }
    const auto r = CalcPerfTitolo(db, 1, QDate(2024, 1, 6), QDate(2024, 12, 31));
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(*r);
    EXPECT_EQ((*r)->firstDay, QDate(2024, 1, 8));
    EXPECT_EQ((*r)->lastDay, QDate(2024, 6, 3));
    EXPECT_EQ((*r)->firstClose, 8.0f);
    EXPECT_EQ((*r)->lastClose, 9.0f);

    // A period without values is a success holding nothing, while a reversed or invalid range is
    // an error.
    const auto none = CalcPerfTitolo(db, 1, QDate(2023, 1, 1), QDate(2023, 12, 31));
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(*none);
    EXPECT_FALSE(CalcPerfTitolo(db, 1, QDate(2024, 12, 31), QDate(2024, 1, 1)).ok());
    EXPECT_FALSE(CalcPerfTitolo(db, 1, QDate(), QDate(2024, 1, 1)).ok());
}

}  // namespace
