// The maintenance of the value series: the recomputation of the changes, the grid's row writes, the
// transformation of a period and the look-up of one day.

#include "base/dates.h"
#include "store/schema.h"
#include "store/valueseries.h"

#include <gtest/gtest.h>

#include <map>

using namespace kalviren;
using namespace kalviren::store;

namespace {

constexpr float kStored = 99.0f;  // the change every fixture row starts with: "not rewritten"

// Builds the serial day number that the Data column stores. The arguments go day, month, year,
// while QDate takes the year first.
std::int64_t day(int d, int m, int y) { return base::toDaySerial(QDate(y, m, d)); }

// Each test gets a fresh in-memory database with the data schema already built, so no rows carry
// over from one test to the next.
class ValueSeriesTest : public ::testing::Test {
protected:
    // ASSERT in SetUp stops the test before its body runs if the schema cannot be created.
    void SetUp() override { ASSERT_TRUE(createDataSchema(db).ok()); }

    // The three other prices come from the close: open = close - 1, high = close + 1, low = close
    // - 2. So a close of 10 stores 9, 11 and 8. The change defaults to kStored, so a test can see
    // whether a function rewrote it.
    void add(std::int32_t rn, std::int64_t data, float close, float volume = 1000, float change = kStored) {
        Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        st.bindAll(rn, data, close - 1, close + 1, close - 2, close, volume, change);
        st.execute();
    }

    // Reads one row back through ValuesAtDate. If the day is missing, the EXPECTs record the
    // failure and a default ValueRow is returned, so the caller's comparison fails instead of
    // reading an empty optional.
    ValueRow row(std::int32_t rn, std::int64_t data) {
        auto found = ValuesAtDate(db, rn, base::fromDaySerial(data));
        EXPECT_TRUE(found.ok());
        EXPECT_TRUE(found->has_value()) << data;
        return found->value_or(ValueRow{});
    }

    Database db{":memory:", OpenMode::Create};
};

}  // namespace

// A Monday goes back three days to the Friday. Every other day, Sunday included, goes back one
// day. The last check shows the same rule still works when the Friday falls in the previous year.
TEST(ValueSeriesRule, ReferenceDayIsTheFridayBeforeForAMonday) {
    EXPECT_EQ(referenceDay(day(8, 1, 2024)), day(5, 1, 2024));   // Monday -> Friday
    EXPECT_EQ(referenceDay(day(9, 1, 2024)), day(8, 1, 2024));   // Tuesday -> Monday
    EXPECT_EQ(referenceDay(day(7, 1, 2024)), day(6, 1, 2024));   // Sunday -> Saturday
    EXPECT_EQ(referenceDay(day(1, 1, 1900)), day(29, 12, 1899)); // a Monday before the zero day's week
}

// The change is (close / reference close - 1) * 100, so 11 against 10 gives 10. A row is rewritten
// only when its security has a row on the reference day and the result is not zero. Here that
// means Fri, Sat and Mon of security 1 plus Thu of security 2, which is the count of 4.
TEST_F(ValueSeriesTest, RecomputeChangesComparesWithTheCalendarReferenceAndKeepsTheRest) {
    // Security 1; every change is stored as 99 beforehand.
    add(1, day(4, 1, 2024), 10);    // Thu, first row: no reference, keeps 99
    add(1, day(5, 1, 2024), 11);    // Fri vs Thu 10: +10 %
    add(1, day(6, 1, 2024), 22);    // Sat vs Fri 11: +100 %
    add(1, day(8, 1, 2024), 12.1f); // Mon vs Fri 11 (not Sat 22, not the missing Sunday): +10 %
    add(1, day(9, 1, 2024), 12.1f); // Tue vs Mon, equal closes: 0, keeps 99
    add(1, day(12, 1, 2024), 13);   // Fri, no Thursday row: keeps 99
    add(1, day(16, 1, 2024), 14);   // Tue after a holiday Monday: keeps 99
    // Security 2 has no Tuesday 9: its Wednesday must not look at security 1's Tuesday.
    add(2, day(10, 1, 2024), 20);   // keeps 99
    add(2, day(11, 1, 2024), 22);   // Thu vs Wed 20: +10 %

    // The callback collects every progress value RecomputeChanges reports. The checks below ask
    // that they never go down and that the last one is 99.
    std::vector<int> progress;
    auto done = RecomputeChanges(db, [&](int p) { progress.push_back(p); });
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_EQ(*done, 4);

    const std::map<std::pair<std::int32_t, std::int64_t>, float> expected = {
        {{1, day(4, 1, 2024)}, kStored},  {{1, day(5, 1, 2024)}, 10.0f}, {{1, day(6, 1, 2024)}, 100.0f},
        {{1, day(8, 1, 2024)}, 10.0f},    {{1, day(9, 1, 2024)}, kStored}, {{1, day(12, 1, 2024)}, kStored},
        {{1, day(16, 1, 2024)}, kStored}, {{2, day(10, 1, 2024)}, kStored}, {{2, day(11, 1, 2024)}, 10.0f},
    };
    // The comparison allows 1e-4 because float division is not exact: 12.1f / 11 is not exactly
    // 1.1.
    for (const auto& [key, change] : expected)
        EXPECT_NEAR(row(key.first, key.second).differenza, change, 1e-4)
            << "RN " << key.first << " " << base::fromDaySerial(key.second).toString("dd/MM/yyyy").toStdString();

    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 99);
}

// A trigger aborts any update of security 2. Security 1's change (11 against 10, so 10) would be
// computed first, yet the check below expects it still at 99. So one failed row must undo the
// whole recomputation.
TEST_F(ValueSeriesTest, RecomputeChangesRollsEverythingBackWhenAWriteFails) {
    add(1, day(4, 1, 2024), 10);
    add(1, day(5, 1, 2024), 11);
    add(2, day(4, 1, 2024), 10);
    add(2, day(5, 1, 2024), 12);
    // RAISE(ABORT, ...) fails the UPDATE statement with that text, and the test then looks for the
    // text in the returned error.
    db.exec("CREATE TRIGGER blocca BEFORE UPDATE ON Valori WHEN NEW.RNTitolo = 2 "
            "BEGIN SELECT RAISE(ABORT, 'riga bloccata'); END");
    auto done = RecomputeChanges(db);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.error().message.find("riga bloccata"), std::string::npos) << done.error().message;
    EXPECT_EQ(row(1, day(5, 1, 2024)).differenza, kStored) << "security 1 was written before the failure";
}

// With the last argument true, a write recomputes the change against the previous stored row of
// the same security, not against the calendar reference. So Monday 8 is compared with Thursday 4.
TEST_F(ValueSeriesTest, GridWritesRecomputeTheChangeFromTheRowAbove) {
    add(1, day(4, 1, 2024), 10);
    add(1, day(8, 1, 2024), 11);  // the row above is Thursday 4, whatever the calendar says
    add(3, day(4, 1, 2024), 0);   // security 3: a close of 0 above
    add(3, day(5, 1, 2024), 7);

    // An edited close: (12 / 10 - 1) * 100 = 20.
    ValueRow edited = row(1, day(8, 1, 2024));
    edited.chiusura = 12;
    // Passing the row's own date as the key updates that row in place.
    auto written = writeValueRow(db, 1, edited.data, edited, true);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_NEAR(written->differenza, 20.0f, 1e-4);
    EXPECT_NEAR(row(1, day(8, 1, 2024)).differenza, 20.0f, 1e-4);
    EXPECT_EQ(row(1, day(8, 1, 2024)).chiusura, 12.0f);

    // A new row after it: (9 / 12 - 1) * 100 = -25.
    ValueRow fresh{day(10, 1, 2024), 1, 2, 3, 9, 500, 0};
    // std::nullopt as the key makes this an insert rather than an update of an existing day.
    written = writeValueRow(db, 1, std::nullopt, fresh, true);
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_NEAR(row(1, day(10, 1, 2024)).differenza, -25.0f, 1e-4);
    EXPECT_EQ(row(1, day(10, 1, 2024)).volume, 500.0f);

    // The first row has no row above, and a close of 0 above leaves the change alone.
    ValueRow first = row(1, day(4, 1, 2024));
    first.chiusura = 50;
    ASSERT_TRUE(writeValueRow(db, 1, first.data, first, true).ok());
    // The write succeeds and the close becomes 50, but with no row above there is nothing to
    // compare with, so 99 stays.
    EXPECT_EQ(row(1, day(4, 1, 2024)).differenza, kStored);
    ValueRow afterZero = row(3, day(5, 1, 2024));
    afterZero.chiusura = 8;
    ASSERT_TRUE(writeValueRow(db, 3, afterZero.data, afterZero, true).ok());
    // A close of 0 above would mean dividing by zero, so the stored change is kept.
    EXPECT_EQ(row(3, day(5, 1, 2024)).differenza, kStored);

    // A volume edit does not touch the change.
    ValueRow volume = row(1, day(8, 1, 2024));
    volume.volume = 7;
    volume.differenza = 1;
    // With the flag false the change is written exactly as given (1), with no recomputation.
    ASSERT_TRUE(writeValueRow(db, 1, volume.data, volume, false).ok());
    EXPECT_EQ(row(1, day(8, 1, 2024)).differenza, 1.0f);
}

// A row may not be moved or inserted onto a day its own security already has. The same day under
// another security is allowed.
TEST_F(ValueSeriesTest, GridWritesMoveAndDeleteRowsButNeverOntoATakenDay) {
    add(1, day(4, 1, 2024), 10);
    add(1, day(5, 1, 2024), 11);
    add(2, day(9, 1, 2024), 30);

    ValueRow moved = row(1, day(5, 1, 2024));
    moved.data = day(4, 1, 2024);
    auto clash = writeValueRow(db, 1, day(5, 1, 2024), moved, false);
    ASSERT_FALSE(clash.ok());
    // The refusal message carries the clashing date as dd/MM/yyyy, and the row already on that day
    // keeps its close of 10.
    EXPECT_EQ(clash.error().message, "Il Titolo ha già un Valore alla Data 04/01/2024 !!!");
    EXPECT_EQ(row(1, day(4, 1, 2024)).chiusura, 10.0f);
    ASSERT_FALSE(writeValueRow(db, 1, std::nullopt, row(1, day(4, 1, 2024)), false).ok()) << "a new row on a taken day";

    moved.data = day(9, 1, 2024);  // the day security 2 has: free for security 1
    ASSERT_TRUE(writeValueRow(db, 1, day(5, 1, 2024), moved, false).ok());
    std::vector<ValueRow> series;
    // The whole series of security 1 comes back with the moved row second, after Thursday 4.
    ASSERT_TRUE(readValues(db, 1, {}, series).ok());
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[1].data, day(9, 1, 2024));
    EXPECT_EQ(series[1].chiusura, 11.0f);

    // The delete is keyed by security and day, so security 2's single row survives.
    ASSERT_TRUE(deleteValueRow(db, 1, day(4, 1, 2024)).ok());
    ASSERT_TRUE(readValues(db, 1, {}, series).ok());
    EXPECT_EQ(series.size(), 1u);
    ASSERT_TRUE(readValues(db, 2, {}, series).ok());
    EXPECT_EQ(series.size(), 1u);
}

// Multiply by 2 yields a divisor of 0.5, so dividing the prices by it doubles them. Of the rows
// dated 4 to 10, only 5, 8 and 9 lie in the period 5–9, which gives the count of 3.
TEST_F(ValueSeriesTest, TransformDividesThePricesOfThePeriodBothEndsIncluded) {
    // Each day d gets close d, volume 1000 + d and change 3, so the loop below can tell the prices
    // from the volume and the change, which must stay as they were.
    for (int d : {4, 5, 8, 9, 10}) add(1, day(d, 1, 2024), static_cast<float>(d), 1000.0f + static_cast<float>(d), 3);
    add(2, day(8, 1, 2024), 8);

    auto divisor = transformDivisor(TransformChoice::Multiply, "2", 0);
    ASSERT_TRUE(divisor.ok());
    auto changed = TransformValues(db, 1, QDate(2024, 1, 5), QDate(2024, 1, 9), *divisor);
    ASSERT_TRUE(changed.ok()) << changed.error().message;
    EXPECT_EQ(*changed, 3);

    for (int d : {4, 5, 8, 9, 10}) {
        const bool inside = d >= 5 && d <= 9;
        const float close = static_cast<float>(d) * (inside ? 2.0f : 1.0f);
        const ValueRow r = row(1, day(d, 1, 2024));
        EXPECT_EQ(r.chiusura, close) << d;
        EXPECT_EQ(r.apertura, (static_cast<float>(d) - 1) * (inside ? 2.0f : 1.0f)) << d;
        EXPECT_EQ(r.massimo, (static_cast<float>(d) + 1) * (inside ? 2.0f : 1.0f)) << d;
        EXPECT_EQ(r.minimo, (static_cast<float>(d) - 2) * (inside ? 2.0f : 1.0f)) << d;
        EXPECT_EQ(r.volume, 1000.0f + static_cast<float>(d)) << d;
        EXPECT_EQ(r.differenza, 3.0f) << d;
    }
    EXPECT_EQ(row(2, day(8, 1, 2024)).chiusura, 8.0f) << "another security";
}

// transformDivisor returns the number the prices are divided by. Multiply n gives 1/n, Divide n
// gives n, and Euro gives the rate whatever the text says. A comma works as the decimal separator.
// A zero, empty or non-numeric value, or a zero rate, all get the same refusal.
TEST(ValueSeriesTransform, DivisorChoicesAndRefusals) {
    struct Case {
        const char* name;
        TransformChoice choice;
        const char* text;
        float euro;
        std::optional<float> divisor;  // nullopt: refused
    };
    const Case cases[] = {
        {"multiply", TransformChoice::Multiply, "2", 0, 0.5f},
        {"multiply by three, single precision", TransformChoice::Multiply, "3", 0, 1.0f / 3.0f},
        {"divide", TransformChoice::Divide, "4", 0, 4.0f},
        {"divide with a comma", TransformChoice::Divide, "2,5", 0, 2.5f},
        {"euro ignores the text", TransformChoice::Euro, "abc", 1936.27f, 1936.27f},
        {"multiply by 0", TransformChoice::Multiply, "0", 0, std::nullopt},
        {"divide by 0,0", TransformChoice::Divide, "0,0", 0, std::nullopt},
        {"empty", TransformChoice::Divide, "", 0, std::nullopt},
        {"not a number", TransformChoice::Multiply, "due", 0, std::nullopt},
        {"no euro rate", TransformChoice::Euro, "2", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto divisor = transformDivisor(c.choice, c.text, c.euro);
        if (c.divisor) {
            ASSERT_TRUE(divisor.ok()) << c.name;
            // The divisor is compared exactly, so Multiply by 3 must give the same
            // single-precision value as 1.0f / 3.0f.
            EXPECT_EQ(*divisor, *c.divisor) << c.name;
        } else {
            ASSERT_FALSE(divisor.ok()) << c.name;
            EXPECT_EQ(divisor.error().message,
                      "Parametro di Trasformazione nullo !!!    Immettere un Valore Diverso ...")
                << c.name;
        }
    }
}

// The texts are trimmed, read day first and allow a two-digit year. Empty text, an impossible date
// such as 31/02 and an end before the start are each refused with one shared message.
TEST(ValueSeriesTransform, PeriodTexts) {
    auto good = transformPeriod(" 01/02/2024", "29/02/2024 ");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good->from, QDate(2024, 2, 1));
    EXPECT_EQ(good->to, QDate(2024, 2, 29));
    EXPECT_EQ(transformPeriod("5/1/04", "5/1/04")->from, QDate(2004, 1, 5));
    for (const auto& [from, to] : std::vector<std::pair<QString, QString>>{
             {"", "29/02/2024"}, {"01/02/2024", ""}, {"31/02/2024", "01/03/2024"}, {"02/02/2024", "01/02/2024"}}) {
        const auto bad = transformPeriod(from, to);
        ASSERT_FALSE(bad.ok()) << from.toStdString() << " " << to.toStdString();
        EXPECT_EQ(bad.error().message, "Date del Periodo di Trasformazione non corrette !!!    Reinserire ...");
    }
}

// TransformValues refuses a zero divisor on its own, whatever transformDivisor would say, and
// leaves the row untouched.
TEST_F(ValueSeriesTest, TransformRefusesADivisorOfZero) {
    add(1, day(4, 1, 2024), 10);
    EXPECT_FALSE(TransformValues(db, 1, QDate(2024, 1, 1), QDate(2024, 1, 31), 0.0f).ok());
    EXPECT_EQ(row(1, day(4, 1, 2024)).chiusura, 10.0f);
}

TEST_F(ValueSeriesTest, ValuesAtDateFoundAndNotFound) {
    // With no column list, the values must follow the table's column order exactly.
    Statement st(db, "INSERT INTO Valori VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    // RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza in schema order
    st.bindAll(1, day(4, 1, 2024), 1234.5f, 1250.0f, 1200.25f, 1240.125f, 1234567.0f, 1.234f).execute();
    // reset lets the same prepared INSERT run again with new bindings.
    st.reset();
    st.bindAll(1, day(5, 1, 2024), 9990.25f, 10100.75f, 9900.0f, 10000.0f, 500.0f, -0.5f).execute();

    auto found = ValuesAtDate(db, 1, QDate(2024, 1, 4));
    ASSERT_TRUE(found.ok());
    // Prices show three decimals with comma thousands in the order open, low, high, close. The
    // volume is grouped with no decimals, and the change shows two decimals.
    EXPECT_EQ(valuesAtDateText(QDate(2024, 1, 4), *found),
              "Valori della Quota alla Data 04/01/2024 :\n"
              "Apertura = 1,234.500    Minimo = 1,200.250    Massimo = 1,250.000    Chiusura = 1,240.125"
              "    Volumi = 1,234,567    [diff.: 1.23]");
    // A close of exactly 10000 shows the four prices without decimals.
    EXPECT_EQ(valuesAtDateText(QDate(2024, 1, 5), *ValuesAtDate(db, 1, QDate(2024, 1, 5))),
              "Valori della Quota alla Data 05/01/2024 :\n"
              "Apertura = 9,990    Minimo = 9,900    Massimo = 10,101    Chiusura = 10,000"
              "    Volumi = 500    [diff.: -0.50]");

    // An absent day is not an error: the result is ok but holds no row, and the text says the
    // values were not found.
    auto missing = ValuesAtDate(db, 2, QDate(2024, 1, 4));
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->has_value()) << "another security's day";
    EXPECT_EQ(valuesAtDateText(QDate(2024, 1, 4), *missing), "Valori della Quota alla Data 04/01/2024 non trovati !!!");
}

// -0.0001 rounded to three decimals prints with no minus sign. 999.9996 carries over into a new
// thousands group, giving 1,000.000. With grouped false no commas appear.
TEST(ValueSeriesFormat, NumbersWithDotDecimalsAndCommaThousands) {
    struct Case {
        double value;
        int decimals;
        bool grouped;
        const char* text;
    };
    const Case cases[] = {
        {0, 3, true, "0.000"},          {-0.0001, 3, true, "0.000"},        {1234567.891, 3, true, "1,234,567.891"},
        {999.9996, 3, true, "1,000.000"}, {123, 0, true, "123"},            {-123456, 0, true, "-123,456"},
        {-1234.4, 0, true, "-1,234"},   {1234.5678, 3, false, "1234.568"}, {100000, 0, true, "100,000"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value, c.decimals, c.grouped), c.text) << c.text;
}

// The name is trimmed and matched ignoring case, so "  eni " finds ENI and Eni but not ENEL. The
// results are ordered by group, so Midex comes before S&P/MIB.
TEST_F(ValueSeriesTest, SecuritiesNamedIgnoresCaseAndListsEveryGroup) {
    db.exec("INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES ('ENI', 'S&P/MIB', 'TITOLO'), ('Eni', 'Midex', 'TITOLO'), "
            "('ENEL', 'S&P/MIB', 'TITOLO')");
    auto found = securitiesNamed(db, "  eni ");
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ((*found)[0].paniere, "Midex");
    EXPECT_EQ((*found)[1].paniere, "S&P/MIB");
    // % is taken literally here rather than as a LIKE wildcard.
    EXPECT_TRUE(securitiesNamed(db, "EN%")->empty()) << "no pattern matching";
}
