// The percentage-change rule and the one-row-per-day writer.

#include "analysis/bar.h"
#include "store/schema.h"
#include "store/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
        w.upsert(1, {45000, 1, 2, 0.5f, 1.5f, 100, 0});
        w.upsert(1, {45001, 1, 2, 0.5f, 1.6f, 100, 0});
        w.upsert(1, {45000, 1, 2, 0.5f, 1.7f, 200, 3});  // the same day again: edited
        w.upsert(2, {45000, 9, 9, 9, 9, 9, 0});
        tx.commit();
    }
    EXPECT_EQ(db.rowCount("Valori"), 3);
    Statement st(db, "SELECT Chiusura, Volume, Differenza FROM Valori WHERE RNTitolo = 1 AND Data = 45000");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getFloat(0), 1.7f);
    EXPECT_EQ(st.getFloat(1), 200.0f);
    EXPECT_EQ(st.getFloat(2), 3.0f);
}
