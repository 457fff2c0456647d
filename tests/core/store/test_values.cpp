// The percentage-change rule and the one-row-per-day writer.

#include "store/schema.h"
#include "store/values.h"

#include <gtest/gtest.h>

using namespace kalviren::store;

TEST(ValuesRule, Differenza) {
    struct Case {
        float close, reference, expected;
    };
    const Case cases[] = {
        {11.0f, 10.0f, 10.0f},     // (11 / 10 - 1) * 100
        {9.0f, 10.0f, -10.0f},     // (9 / 10 - 1) * 100
        {10.0f, 10.0f, 0.0f},
        {5.0f, 0.0f, 0.0f},        // no reference
        {0.0f, 10.0f, 0.0f},       // no close
    };
    for (const Case& c : cases) EXPECT_NEAR(Differenza(c.close, c.reference), c.expected, 1e-5) << c.close;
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
