// The percentage-change rule, the one-row-per-day writer, the one read of a security's rows and the
// one look-up of a close.

#include "analysis/bar.h"
#include "store/schema.h"
#include "store/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace kalviren::store;

TEST(ValuesRule, Differenza) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        float close, reference, expected;
    };
    const Case cases[] = {
        {11.0f, 10.0f, 10.0f},     // (11 / 10 - 1) * 100
        {9.0f, 10.0f, -10.0f},     // (9 / 10 - 1) * 100
        {10.0f, 10.0f, 0.0f},
        {5.0f, 0.0f, 0.0f},        // no reference
        {0.0f, 10.0f, 0.0f},       // no close
        {-5.0f, 10.0f, -150.0f},   // (-5 / 10 - 1) * 100: finite, kept
        // No float holds these changes; they would be stored as inf or NaN: 0 instead.
        {1.7e38f, 2.9e-39f, 0.0f},   // 5.9e76 x 100
        {-1.7e38f, 2.9e-39f, 0.0f},
        {3e38f, 1.0f, 0.0f},          // 3e40: a finite double, beyond the largest float
        {kNaN, 10.0f, 0.0f},
        {10.0f, kNaN, 0.0f},
        {kInf, 10.0f, 0.0f},
        {10.0f, kInf, -100.0f},       // (10 / inf - 1) * 100 is finite
    };
    for (const Case& c : cases) {
        const float got = Differenza(c.close, c.reference);
        EXPECT_TRUE(std::isfinite(got)) << c.close << " / " << c.reference;
        EXPECT_NEAR(got, c.expected, 1e-5) << c.close << " / " << c.reference;
        // The engine's own copy of the rule (bars read from a file) gives the same change.
        std::vector<kalviren::analysis::Bar> bars(2);
        bars[0].chiusura = c.reference;
        bars[1].chiusura = c.close;
        kalviren::analysis::fillDifferenza(bars);
        EXPECT_EQ(bars[1].differenza, got) << c.close << " / " << c.reference;
    }
}

TEST(ValuesWriter, EditsTheDayWhenItExistsAndAddsItOtherwise) {
    Database db(":memory:", OpenMode::Create);
    ASSERT_TRUE(createDataSchema(db).ok());
    {
        Transaction tx(db);
        ValueWriter w(db);
        ASSERT_TRUE(w.upsert(1, {45000, 1, 2, 0.5f, 1.5f, 100, 0}).ok());
        ASSERT_TRUE(w.upsert(1, {45001, 1, 2, 0.5f, 1.6f, 100, 0}).ok());
        ASSERT_TRUE(w.upsert(1, {45000, 1, 2, 0.5f, 1.7f, 200, 3}).ok());  // the same day again: edited
        ASSERT_TRUE(w.upsert(2, {45000, 9, 9, 9, 9, 9, 0}).ok());
        tx.commit();
    }
    EXPECT_EQ(db.rowCount("Valori"), 3);
    Statement st(db, "SELECT Chiusura, Volume, Differenza FROM Valori WHERE RNTitolo = 1 AND Data = 45000");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getFloat(0), 1.7f);
    EXPECT_EQ(st.getFloat(1), 200.0f);
    EXPECT_EQ(st.getFloat(2), 3.0f);
}

TEST(ValuesWriter, MergeKeepsWhatTheFileDoesNotTell) {
    Database db(":memory:", OpenMode::Create);
    ASSERT_TRUE(createDataSchema(db).ok());
    ValueWriter w(db);
    ASSERT_TRUE(w.upsert(1, {45000, 1, 2, 0.5f, 1.5f, 100, 7}).ok());
    ASSERT_TRUE(w.merge(1, {45000, 3, 4, 2, 3.5f, 0, 9}, false).ok());  // volume 0, change not rewritten
    std::vector<ValueRow> rows;
    ASSERT_TRUE(readValues(db, 1, {}, rows).ok());
    EXPECT_EQ(rows, (std::vector<ValueRow>{{45000, 3, 4, 2, 3.5f, 100, 7}}));
    ASSERT_TRUE(w.merge(1, {45000, 3, 4, 2, 3.5f, 50, 9}, true).ok());
    ASSERT_TRUE(w.merge(1, {45001, 5, 6, 4, 5.5f, 0, 2}, false).ok());  // a new day takes every field
    ASSERT_TRUE(readValues(db, 1, {}, rows).ok());
    EXPECT_EQ(rows, (std::vector<ValueRow>{{45000, 3, 4, 2, 3.5f, 50, 9}, {45001, 5, 6, 4, 5.5f, 0, 2}}));
}

namespace {

class ValuesRead : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(createDataSchema(db).ok());
        // Security 1 on three days, security 2 on one of them. Every field of a row distinct, so
        // that a column read into the wrong field shows.
        Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        for (const ValueRow& r : kRows) st.bindAll(1, r.data, r.apertura, r.massimo, r.minimo, r.chiusura, r.volume, r.differenza).execute();
        st.bindAll(2, 45001, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f).execute();
    }

    static constexpr ValueRow kRows[] = {
        {45000, 1, 4, 2, 3, 5, 6},
        {45001, 11, 14, 12, 13, 15, 16},
        {45005, 21, 24, 22, 23, 25, 26},
    };
    Database db{":memory:", OpenMode::Create};
};

}  // namespace

TEST_F(ValuesRead, ReadsTheRangeOfOneSecurityOldestFirst) {
    struct Case {
        const char* name;
        std::int32_t rn;
        DayRange days;
        std::vector<ValueRow> expected;
    };
    const std::vector<Case> cases = {
        {"every day", 1, {}, {kRows[0], kRows[1], kRows[2]}},
        {"both ends included", 1, {45001, 45005}, {kRows[1], kRows[2]}},
        {"one day", 1, {45000, 45000}, {kRows[0]}},
        {"a range between rows", 1, {45002, 45004}, {}},
        {"an empty range (end before start)", 1, {45005, 45000}, {}},
        {"a missing security", 7, {}, {}},
    };
    std::vector<ValueRow> rows(5);  // a previous read's rows go
    ValueRangeReader reader(db);      // the batch jobs' reader gives the same rows, read after read
    for (const Case& c : cases) {
        auto read = readValues(db, c.rn, c.days, rows);
        ASSERT_TRUE(read.ok()) << c.name;
        EXPECT_EQ(rows, c.expected) << c.name;
        rows.resize(5);
        ASSERT_TRUE(reader.read(c.rn, c.days, rows).ok()) << c.name;
        EXPECT_EQ(rows, c.expected) << c.name << " (the kept statement)";
    }
}

TEST_F(ValuesRead, AReusedBufferKeepsItsCapacity) {
    std::vector<ValueRow> rows;
    rows.reserve(64);
    const ValueRow* buffer = rows.data();
    ASSERT_TRUE(readValues(db, 1, {}, rows).ok());
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.data(), buffer);  // filled in place, not reallocated
}

TEST_F(ValuesRead, HandsEachRowToACallable) {
    std::vector<std::int64_t> days;
    auto read = forEachValue(db, 1, {45001, 45010}, [&days](const ValueRow& r) { days.push_back(r.data); });
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(days, (std::vector<std::int64_t>{45001, 45005}));
}

TEST_F(ValuesRead, AFailingReadIsAnError) {
    db.exec("DROP TABLE Valori");
    std::vector<ValueRow> rows;
    auto read = readValues(db, 1, {}, rows);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().where, "Valori");
    CloseReader closes(db);
    EXPECT_FALSE(closes.last(1).ok());
}

TEST_F(ValuesRead, CloseOnADay) {
    struct Case {
        const char* name;
        std::int32_t rn;
        std::int64_t day;
        std::optional<float> on;
        std::optional<DayClose> onOrBefore;
    };
    const std::vector<Case> cases = {
        {"a day with a row", 1, 45001, 13.0f, DayClose{45001, 13}},
        {"a day without one", 1, 45003, std::nullopt, DayClose{45001, 13}},
        {"before the first row", 1, 44999, std::nullopt, std::nullopt},
        {"after the last row", 1, 45100, std::nullopt, DayClose{45005, 23}},
        {"the other security's day", 2, 45001, 9.0f, DayClose{45001, 9}},
        {"a missing security", 7, 45001, std::nullopt, std::nullopt},
    };
    CloseReader closes(db);  // one reader for every look-up, as a batch job keeps it
    for (const Case& c : cases) {
        auto on = closes.on(c.rn, c.day);
        ASSERT_TRUE(on.ok()) << c.name;
        EXPECT_EQ(*on, c.on) << c.name;
        auto before = closes.onOrBefore(c.rn, c.day);
        ASSERT_TRUE(before.ok()) << c.name;
        EXPECT_EQ(*before, c.onOrBefore) << c.name;
        auto once = closeOnDate(db, c.rn, c.day);
        ASSERT_TRUE(once.ok()) << c.name;
        EXPECT_EQ(*once, c.on) << c.name;
    }
    EXPECT_EQ(*closes.last(1), (DayClose{45005, 23}));
    EXPECT_EQ(*closes.last(7), std::nullopt);
}
