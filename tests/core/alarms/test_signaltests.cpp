// The trend-line break test and the primary trading-system test: the break rule on trading rows,
// the days a run tests, the rows and texts they write, and what they leave alone.

#include "alarms/signaltests.h"

#include "alarms/levels.h"
#include "base/dates.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kalviren;
using namespace kalviren::alarms;
using store::Database;
using store::OpenMode;
using store::Statement;

namespace {

// Keeps every notice a run sends, in order, so a test can count them and read each one's kind,
// caption and text.
struct Notices : AlarmNotifier {
    std::vector<AlarmNotice> seen;
    void notify(const AlarmNotice& n) override { seen.push_back(n); }
};

// ---- The rule ------------------------------------------------------------------------------------------

TEST(TrendlineBreak, TheLineRunsOnTradingRows) {
    // Rows 0..7 on days 100..107; P1 10 on row 0, P2 14 on row 4: the line is 10 + x.
    const std::vector<std::int32_t> days{100, 101, 102, 103, 104, 105, 106, 107};
    // Only the last two closes and the watched directions vary between cases; the first six closes
    // sit exactly on the line.
    struct Case {
        const char* name;
        std::vector<float> lastTwo;  // closes of rows 6 and 7
        bool up, down;
        BreakDirection expected;
    };
    // The line reads 16 on row 6 and 17 on row 7. So in these cases an upward break needs row 6 on
    // or under 16 and row 7 strictly over 17, and a downward one needs row 6 on or over 16 and row
    // 7 strictly under 17. A direction that is not watched gives None even when its break is
    // there.
    const Case cases[] = {
        {"the worked example: 16 then 17.5 breaks upwards", {16, 17.5f}, true, true, BreakDirection::Up},
        {"16 then 17: on the line is not a break", {16, 17}, true, true, BreakDirection::None},
        {"already above the day before", {16.5f, 18}, true, true, BreakDirection::None},
        {"16 then 16.5 breaks downwards", {16, 16.5f}, true, true, BreakDirection::Down},
        {"downwards, not watched", {16, 16.5f}, true, false, BreakDirection::None},
        {"upwards, not watched", {16, 17.5f}, false, true, BreakDirection::None},
    };
    for (const Case& c : cases) {
        std::vector<float> closes{10, 11, 12, 13, 14, 15, c.lastTwo[0], c.lastTwo[1]};
        // The arguments are P2's day (104), P1's value (10) and P2's value (14), then the up and
        // down flags. The slope is (14 − 10) / 4 rows = 1 a row.
        EXPECT_EQ(trendlineBreak(days, closes, 104, 10, 14, c.up, c.down), c.expected) << c.name;
    }

    // The second point on a day without a row: n counts the rows before it, so the line does not
    // pivot onto the next row (here n = 4 whether P2 is dated 104 or, with row 104 missing, 104).
    const std::vector<std::int32_t> gap{100, 101, 102, 103, 105, 106, 107, 108};
    // Day 104 has no row, but four rows (100 to 103) still come before it, so the slope stays 1.
    // Rows 6 and 7 read 16 and 17, and 16 then 17.5 is the same upward break as before.
    const std::vector<float> closes{10, 11, 12, 13, 14, 15, 16, 17.5f};
    EXPECT_EQ(trendlineBreak(gap, closes, 104, 10, 14, true, true), BreakDirection::Up);

    // Lines that cannot be read: one row, or the second point on the first row.
    EXPECT_EQ(trendlineBreak(std::vector<std::int32_t>{100}, std::vector<float>{20}, 104, 10, 14, true, true),
              BreakDirection::None);
    // Here P2 falls on row 0, so no rows come before it and no slope can be formed. Closes of 30,
    // far above any line, still give None.
    EXPECT_EQ(trendlineBreak(days, std::vector<float>(8, 30), 100, 10, 14, true, true), BreakDirection::None);
}

// trendlineDaysBack turns the typed answer into a count of days, and trendlineTestDays turns that
// count into dates.
TEST(TrendlineBreak, TheDaysOfARun) {
    struct Case {
        std::optional<QString> answer;
        int days;
    };
    // A cancelled, empty, non-numeric or zero answer gives 1, and so do ±40000. A comma is taken
    // as the decimal mark, and the result is a whole number: 2.5 gives 2, 3,6 gives 4. Negatives
    // are kept as they are.
    for (const Case& c : {Case{std::nullopt, 1}, Case{QString(), 1}, Case{QString("novanta"), 1}, Case{QString("0"), 1},
                          Case{QString("90"), 90}, Case{QString(" 3 "), 3}, Case{QString("2.5"), 2}, Case{QString("3,6"), 4},
                          Case{QString("-2"), -2}, Case{QString("40000"), 1}, Case{QString("-40000"), 1}}) {
        EXPECT_EQ(trendlineDaysBack(c.answer), c.days) << (c.answer ? c.answer->toStdString() : "(annullato)");
    }
    const QDate today(2026, 3, 12);
    // A count of 1 tests today. A count of n > 1 tests the n days before today, oldest first: from
    // 12 March, 3 gives 9, 10 and 11 March.
    EXPECT_EQ(trendlineTestDays(1, today), (std::vector<QDate>{today}));
    EXPECT_EQ(trendlineTestDays(3, today), (std::vector<QDate>{QDate(2026, 3, 9), QDate(2026, 3, 10), QDate(2026, 3, 11)}))
        << "today itself is not tested";
    // The −2 that trendlineDaysBack lets through gives no days at all, so such a run tests
    // nothing.
    EXPECT_TRUE(trendlineTestDays(-2, today).empty());
}

// ---- The runs ------------------------------------------------------------------------------------------

class SignalTests : public ::testing::Test {
protected:
    // Each test starts from a fresh in-memory database holding the data schema, and it stops at
    // once if the schema fails.
    void SetUp() override { ASSERT_TRUE(store::createDataSchema(db).ok()); }

    // The up and down flags fill AllarmePerfUp and AllarmePerfDown, which the direction test shows
    // decide which breaks may fire. The returned rowid is the RNTitolo used by every other helper.
    std::int32_t addSecurity(const QString& nome, bool up = true, bool down = true) {
        Statement st(db, "INSERT INTO Titoli (Nome, Paniere, Tipo, AllarmePerfUp, AllarmePerfDown) VALUES (?1, 'Milano', 'TITOLO', ?2, ?3)");
        st.bindAll(nome, up, down).execute();
        return static_cast<std::int32_t>(db.lastInsertRowId());
    }
    // Closes on consecutive days from `first`.
    void addCloses(std::int32_t rn, QDate from, const std::vector<float>& closes) {
        // Parameter ?3 fills open, high, low and close, so every bar is flat at its close; volume
        // is fixed at 1000.
        Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume) VALUES (?1, ?2, ?3, ?3, ?3, ?3, 1000)");
        for (std::size_t i = 0; i < closes.size(); ++i) {
            // Row i is dated i days after the start, stored as a day serial.
            st.bindAll(rn, base::toDaySerial(from.addDays(static_cast<int>(i))), closes[i]).execute();
            // The statement is reused, so it must be reset before the next row is bound.
            st.reset();
        }
    }
    // The default text TRENDLINE is what the tests treat as an armed line; a line with any other
    // text is left alone. The returned RN lets text() read the line back.
    std::int32_t addLine(std::int32_t rn, QDate d1, double v1, QDate d2, double v2, const char* testo = "TRENDLINE") {
        Statement st(db, "INSERT INTO ElementiGrafici (RNTitolo, Tipo, DataP1, ValoreP1, DataP2, ValoreP2, Testo, Colore, "
                         "Spessore, TipoVisualizzazione) VALUES (?1, 'LINE', ?2, ?3, ?4, ?5, ?6, 255, 1, 0)");
        st.bindAll(rn, base::toDaySerial(d1), v1, base::toDaySerial(d2), v2, testo).execute();
        return static_cast<std::int32_t>(db.lastInsertRowId());
    }
    QString text(std::int32_t line) {
        Statement st(db, "SELECT Testo FROM ElementiGrafici WHERE RN=?1");
        st.bind(1, line);
        // Gives "?" when no line has that RN, so a missing line fails the comparison instead of
        // crashing.
        return st.step() ? st.getText(0) : QString("?");
    }
    struct Row {
        std::int32_t security;
        QDate data;
        QString ora, tipo, note;
        double valore;
        bool letto;
    };
    std::vector<Row> alarms() {
        std::vector<Row> out;
        // Ordering by rowid returns alarms in the order they were written.
        Statement st(db, "SELECT RNTitolo, Data, Ora, Tipo, Note, Valore, Letto FROM Allarmi ORDER BY rowid");
        while (st.step())
            out.push_back({st.getInt(0), base::fromDaySerial(st.getInt64(1)), st.getText(2), st.getText(3), st.getText(4),
                           st.getDouble(5), st.getBool(6)});
        return out;
    }

    Database db{":memory:", OpenMode::Create};
    // Rows 0 to 7 fall on 1 to 8 March, so row i is dated first + i.
    const QDate first{2026, 3, 1};  // rows 0..7 on 1..8 March
    // Every alarm row written in these tests carries this time, formatted as 17:45:09.
    const QTime now{17, 45, 9};
};

// The line runs from 10 on 1 March to 14 on 5 March, so it reads 16 on 7 March (row 6) and 17 on 8
// March (row 7). The close of 17.5 on the 8th breaks it upwards.
TEST_F(SignalTests, ABrokenLineIsReportedOnceAndDisarmed) {
    const auto eni = addSecurity("Eni");
    addCloses(eni, first, {10, 11, 12, 13, 14, 15, 16, 17.5f, 19, 20});
    const auto line = addLine(eni, first, 10, first.addDays(4), 14);
    // Its P2 comes after every tested day, so it fires nothing and keeps its text.
    const auto later = addLine(eni, first, 10, QDate(2026, 3, 20), 14);  // its second point after every day

    // Days 6, 7 and 8 March: the break is on the 8th (rows 6 and 7), then the line is disarmed.
    Notices notices;
    // Three days back from 9 March gives 6, 7 and 8 March; only the 8th breaks.
    const auto run = testTrendlines(db, trendlineTestDays(3, QDate(2026, 3, 9)), now, &notices);
    ASSERT_TRUE(run.ok()) << run.error().message;
    EXPECT_EQ(run->fired, 1);
    const std::vector<Row> rows = alarms();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].security, eni);
    EXPECT_EQ(rows[0].data, QDate(2026, 3, 8));
    EXPECT_EQ(rows[0].ora, "17:45:09");
    EXPECT_EQ(rows[0].tipo, "Cross-Up");
    EXPECT_EQ(rows[0].note, "Perforazione Trendline al Rialzo");
    // The stored value is the close of the row that broke the line.
    EXPECT_FLOAT_EQ(static_cast<float>(rows[0].valore), 17.5f);
    EXPECT_TRUE(rows[0].letto);
    // The broken line's text becomes the alarm type and the date in dd/MM/yyyy. Because it is no
    // longer TRENDLINE, it is not tested again.
    EXPECT_EQ(text(line), "Cross-Up 08/03/2026");
    EXPECT_EQ(text(later), "TRENDLINE");
    ASSERT_EQ(notices.seen.size(), 1u);
    EXPECT_EQ(notices.seen[0].kind, AlarmKind::TrendlineUp);
    EXPECT_EQ(notices.seen[0].caption, "Allarmi e Segnalazioni ...");
    // The name and the value are each set off by two spaces on either side.
    EXPECT_EQ(notices.seen[0].text, "Allarme Perforazione Trendline al Rialzo scattato sul Titolo:  Eni  al Valore:  17.5 !!!");

    // A broken line is not tested again.
    ASSERT_TRUE(testTrendlines(db, trendlineTestDays(1, QDate(2026, 3, 8)), now).ok());
    EXPECT_EQ(alarms().size(), 1u);
}

TEST_F(SignalTests, OnlyTheWatchedDirectionsOfArmedLinesFire) {
    const auto upOnly = addSecurity("Alfa", true, false);
    const auto downOnly = addSecurity("Beta", false, true);
    const auto neither = addSecurity("Gamma", false, false);
    // Rows 6 and 7 read 16 and 17 on the line, so a close of 16 on the line followed by 15 below
    // 17 is a downward break.
    const std::vector<float> falling{10, 11, 12, 13, 14, 15, 16, 15};  // 16 then 15 under 16, 17: down
    for (const auto rn : {upOnly, downOnly, neither}) {
        addCloses(rn, first, falling);
        addLine(rn, first, 10, first.addDays(4), 14);
    }
    // Beta now holds two lines, but this one's text is not TRENDLINE, so it yields no alarm and
    // its text stays the same.
    const auto plain = addLine(downOnly, first, 10, first.addDays(4), 14, " ");  // not armed

    Notices notices;
    const auto run = testTrendlines(db, trendlineTestDays(1, QDate(2026, 3, 8)), now, &notices);
    ASSERT_TRUE(run.ok());
    const std::vector<Row> rows = alarms();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].security, downOnly);
    EXPECT_EQ(rows[0].tipo, "Cross-Down");
    EXPECT_EQ(rows[0].note, "Perforazione Trendline al Ribasso");
    EXPECT_EQ(text(plain), " ");
    ASSERT_EQ(notices.seen.size(), 1u);
    EXPECT_EQ(notices.seen[0].kind, AlarmKind::TrendlineDown);
    EXPECT_TRUE(notices.seen[0].text.startsWith("Allarme Perforazione Trendline al Ribasso scattato sul Titolo:  Beta"));
}

TEST_F(SignalTests, ThePrimarySystemFiresOnItsLastBarOnly) {
    // Crossing averages of 2 and 5 days: a long fall, then a jump on the last row crosses upwards.
    std::vector<float> closes;
    // Closes fall from 100 to 61 over rows 0 to 39, and row 40 jumps to 140.
    for (int i = 0; i < 40; ++i) closes.push_back(100.0f - static_cast<float>(i));
    closes.push_back(140);
    const QDate start(2026, 1, 1);
    // Today is the date of the last row, 40 days after 1 January, which is 10 February.
    const QDate today = start.addDays(static_cast<int>(closes.size()) - 1);
    const auto add = [&](const char* nome, bool on, bool allarme, const std::vector<float>& series) {
        // The system type is 0 with averages of 2 and 5 days. AttivazioneTSPr decides whether the
        // security is tested at all.
        Statement st(db, "INSERT INTO Titoli (Nome, Paniere, Tipo, AttivazioneTSPr, AllarmeTSPr, TipoTSPr, TSPrGGMediaM1, "
                         "TSPrGGMediaM2) VALUES (?1, 'Milano', 'TITOLO', ?2, ?3, 0, 2, 5)");
        st.bindAll(QString(nome), on, allarme).execute();
        const auto rn = static_cast<std::int32_t>(db.lastInsertRowId());
        addCloses(rn, start, series);
        return rn;
    };
    const auto buy = add("Alfa", true, false, closes);  // AllarmeTSPr off does not matter
    add("Beta", false, true, closes);                    // the system off: not tested
    // The same fall, the jump one row before the end: its buy is not on the last row.
    std::vector<float> earlier(closes.begin(), closes.end() - 2);
    earlier.push_back(140);
    earlier.push_back(141);
    add("Gamma", true, true, earlier);

    Notices notices;
    const auto run = testPrimarySystems(db, today, now, &notices);
    ASSERT_TRUE(run.ok()) << run.error().message;
    // Only Alfa and Gamma have the system switched on, so only they are counted.
    EXPECT_EQ(run->tested, 2);
    const std::vector<Row> rows = alarms();
    ASSERT_EQ(rows.size(), 1u) << "Gamma's buy came the row before the last";
    EXPECT_EQ(rows[0].security, buy);
    EXPECT_EQ(rows[0].tipo, "TS-Buy");
    EXPECT_EQ(rows[0].note, "Segnale BUY del TS Principale");
    EXPECT_EQ(rows[0].data, today);
    // The value is the close of the last row, 140.
    EXPECT_FLOAT_EQ(static_cast<float>(rows[0].valore), 140);
    ASSERT_EQ(notices.seen.size(), 1u);
    EXPECT_EQ(notices.seen[0].kind, AlarmKind::SystemBuy);
    EXPECT_EQ(notices.seen[0].text, "Allarme Segnale BUY del TS Principale scattato sul Titolo:  Alfa  al Valore:  140 !!!");
}

}  // namespace
