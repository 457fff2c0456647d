// Stop-loss and take-profit levels: the test against the last close and the Allarmi rows it writes,
// the reset, the chart's level tools and the edits of the level windows.

#include "alarms/levels.h"
#include "base/dates.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace kalviren;
using namespace kalviren::alarms;
using store::Database;
using store::OpenMode;
using store::Statement;

namespace {

// Tests stop-loss and take-profit levels in SLeTP against closes in Valori, over an in-memory data
// schema. testLevels reads each security's latest close and compares it with each active, unfired
// level whose kind the security has switched on. For each hit it writes an Allarmi row, marks
// Scattato and tells the notifier. resetLevels clears Scattato and turns levels to the side of the
// close they lie on, while the chart tools and grid writers edit single levels. kNow fixes the
// date and time written into each Allarmi row, so rows compare exactly.
const QDateTime kNow(QDate(2026, 3, 2), QTime(17, 45, 9));

class Levels : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store::createDataSchema(db).ok()); }

    // Returns the new row's RN, taken from the last inserted rowid.
    std::int32_t addSecurity(const QString& nome, bool allarmeSL = true, bool allarmeTP = true) {
        Statement st(db, "INSERT INTO Titoli (Nome, Paniere, Tipo, AllarmeSL, AllarmeTP) VALUES (?1, 'Milano', 'TITOLO', ?2, ?3)");
        st.bindAll(nome, allarmeSL, allarmeTP).execute();
        return static_cast<std::int32_t>(db.lastInsertRowId());
    }
    // Days are stored as 45000 + day, so a higher day is a later close whatever the insertion
    // order.
    void addClose(std::int32_t security, int day, float close) {
        Statement st(db, "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (?1, ?2, ?3)");
        st.bindAll(security, 45000 + day, close).execute();
    }
    // Attivo and Scattato as raw numbers, so that a 1 typed elsewhere can be stored too.
    std::int32_t addLevel(std::int32_t security, const QString& tipo, float valore, int attivo = -1, int scattato = 0,
                          const QString& note = "nota") {
        Statement st(db, "INSERT INTO SLeTP (RNTitolo, Tipo, Valore, Note, Attivo, Scattato) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        st.bindAll(security, tipo, valore, note, attivo, scattato).execute();
        return static_cast<std::int32_t>(db.lastInsertRowId());
    }
    // Fails the test and returns a default Level when the level cannot be read or does not exist.
    Level level(std::int32_t rn) {
        auto l = readLevel(db, rn);
        EXPECT_TRUE(l.ok());
        EXPECT_TRUE(l.ok() && l->has_value()) << "level " << rn;
        return l.ok() && l->has_value() ? **l : Level{};
    }
    // -999 marks a query that returned no row, in both raw readers.
    std::int64_t rawInt(const std::string& sql) {
        Statement st(db, sql);
        return st.step() ? st.getInt64(0) : -999;
    }
    double rawDouble(const std::string& sql) {
        Statement st(db, sql);
        return st.step() ? st.getDouble(0) : -999.0;
    }

    struct AlarmRow {
        std::int32_t security;
        std::int64_t data;
        QString ora;
        QString tipo;
        float valore;
        QString note;
        std::int64_t letto;
        // Defaulted equality lets whole vectors of rows be compared in one expectation.
        bool operator==(const AlarmRow&) const = default;
    };
    std::vector<AlarmRow> alarms() {
        // rowid order is the order in which testLevels wrote the rows.
        Statement st(db, "SELECT RNTitolo, Data, Ora, Tipo, Valore, Note, Letto FROM Allarmi ORDER BY rowid");
        std::vector<AlarmRow> rows;
        while (st.step())
            rows.push_back({st.getInt(0), st.getInt64(1), st.getText(2), st.getText(3), st.getFloat(4), st.getText(5),
                            st.getInt64(6)});
        return rows;
    }

    Database db{":memory:", OpenMode::Create};
};

// Keeps every notice in the order testLevels sends them.
class RecordingNotifier : public AlarmNotifier {
public:
    void notify(const AlarmNotice& notice) override { notices.push_back(notice); }
    std::vector<AlarmNotice> notices;
};

}  // namespace

TEST(LevelTypes, TextsNotesAndKinds) {
    struct Case {
        const char* text;
        std::optional<LevelType> type;
    };
    // Blanks around the operator are accepted, but a reversed or split operator and any other text
    // give no type.
    const Case cases[] = {{"<", LevelType::Below},         {" <= ", LevelType::BelowOrEqual}, {">", LevelType::Above},
                          {">=  ", LevelType::AboveOrEqual}, {"=<", std::nullopt},           {"< =", std::nullopt},
                          {"", std::nullopt},                {"SL", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(levelTypeFromText(QString::fromLatin1(c.text)), c.type) << c.text;

    EXPECT_EQ(standardNote(LevelType::Below), "Perforazione al Ribasso del Supporto");
    EXPECT_EQ(standardNote(LevelType::BelowOrEqual), "Raggiungimento o Rottura del Supporto");
    EXPECT_EQ(standardNote(LevelType::Above), "Perforazione al Rialzo della Resistenza");
    EXPECT_EQ(standardNote(LevelType::AboveOrEqual), "Raggiungimento o Superamento della Resistenza");
    // Types that look for a fall are stop losses, and those that look for a rise are take profits.
    EXPECT_EQ(levelKind(LevelType::BelowOrEqual), AlarmKind::StopLoss);
    EXPECT_EQ(levelKind(LevelType::Above), AlarmKind::TakeProfit);
}

// Each kind against a close below, at and above its level; 10.1 is not exact in binary, so "at"
// holds only when both sides are the same Single, as the tables store them.
TEST_F(Levels, EachKindFiresOnItsSideOfTheLevel) {
    struct Case {
        const char* tipo;
        float close;
        bool fires;
    };
    const Case cases[] = {
        {"<", 10.0f, true},   {"<", 10.1f, false},  {"<", 10.2f, false},
        {"<=", 10.0f, true},  {"<=", 10.1f, true},  {"<=", 10.2f, false},
        {">", 10.0f, false},  {">", 10.1f, false},  {">", 10.2f, true},
        {">=", 10.0f, false}, {">=", 10.1f, true},  {">=", 10.2f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tipo) + " close " + std::to_string(c.close));
        // Each case starts from empty tables, so no level or alarm from an earlier case remains.
        db.exec("DELETE FROM SLeTP; DELETE FROM Allarmi; DELETE FROM Valori; DELETE FROM Titoli");
        const auto eni = addSecurity("Eni");
        addClose(eni, 1, c.close);
        // The note keeps its blanks, and the expected Allarmi row carries it unchanged.
        const auto rn = addLevel(eni, c.tipo, 10.1f, -1, 0, "  mia nota ");

        auto run = testLevels(db, kNow);
        ASSERT_TRUE(run.ok()) << run.error().message;
        EXPECT_EQ(run->fired, c.fires ? 1 : 0);
        EXPECT_EQ(level(rn).scattato, c.fires);
        const std::string tipo = c.tipo;
        const QString kind = tipo.front() == '<' ? "Stop Loss" : "Take Profit";
        const std::vector<AlarmRow> expected =
            c.fires ? std::vector<AlarmRow>{{eni, base::toDaySerial(kNow.date()), "17:45:09", kind, c.close, "  mia nota ", -1}}
                    : std::vector<AlarmRow>{};
        EXPECT_EQ(alarms(), expected);
    }
}

TEST_F(Levels, FiresOnlyWhenArmedAndSwitchedOnAndOnlyOnce) {
    const auto slOff = addSecurity("Senza SL", false, true);
    const auto tpOff = addSecurity("Senza TP", true, false);
    addClose(slOff, 1, 50.0f);
    addClose(tpOff, 1, 50.0f);
    const auto stopKept = addLevel(slOff, "<", 60.0f);
    const auto profitFires = addLevel(slOff, ">", 40.0f);
    const auto stopFires = addLevel(tpOff, "<=", 50.0f);
    const auto profitKept = addLevel(tpOff, ">=", 50.0f);
    const auto inactive = addLevel(tpOff, "<", 70.0f, 0);
    const auto typedOne = addLevel(tpOff, "<", 80.0f, 1);  // a 1 typed for "true" is active
    const auto alreadyFired = addLevel(tpOff, "<", 90.0f, -1, -1);
    const auto unknown = addLevel(tpOff, "=", 50.0f);

    // Of eight levels, six are armed; the inactive one and the already fired one are not. Three
    // fire: 50 > 40 on Senza SL, whose take profits are on, and 50 <= 50 and 50 < 80 on Senza TP,
    // whose stop losses are on. 50 < 60 and 50 >= 50 hold, but their kinds are switched off, and
    // '=' is no type.
    auto first = testLevels(db, kNow);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->armed, 6);
    EXPECT_EQ(first->fired, 3);
    EXPECT_TRUE(level(profitFires).scattato);
    EXPECT_TRUE(level(stopFires).scattato);
    EXPECT_TRUE(level(typedOne).scattato);
    for (auto rn : {stopKept, profitKept, inactive, unknown}) EXPECT_FALSE(level(rn).scattato) << rn;
    EXPECT_TRUE(level(alreadyFired).scattato);

    auto second = testLevels(db, kNow);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->fired, 0) << "a fired level waits for its reset";
    // Still three rows: the second run wrote nothing.
    EXPECT_EQ(alarms().size(), 3u);

    // Switching the stop losses on lets the kept one fire at the next test.
    db.exec("UPDATE Titoli SET AllarmeSL = -1");
    auto third = testLevels(db, kNow);
    ASSERT_TRUE(third.ok());
    // Only the stop loss at 60 fires; Senza TP still has take profits switched off, so profitKept
    // stays as it is.
    EXPECT_EQ(third->fired, 1);
    EXPECT_TRUE(level(stopKept).scattato);
}

TEST_F(Levels, TestReadsTheLatestCloseSkipsSecuritiesWithoutValuesAndNotifiesInOrder) {
    const auto eni = addSecurity("Eni");
    const auto enel = addSecurity("Enel");
    const auto empty = addSecurity("Senza Valori");
    addClose(eni, 5, 20.0f);  // the latest day, stored before an older one
    addClose(eni, 2, 99.0f);
    addClose(enel, 1, 4.75f);
    const auto emptyLevel = addLevel(empty, "<", 1000.0f);
    const auto orphan = addLevel(9999, "<", 1000.0f);
    addLevel(eni, "<", 21.0f, -1, 0, "primo");
    addLevel(eni, ">=", 10.0f, -1, 0, "");
    addLevel(eni, "<", 25.0f, -1, 0, "più alto");
    addLevel(enel, "<=", 5.0f, -1, 0, " supporto ");

    RecordingNotifier notifier;
    std::vector<int> percents;
    auto run = testLevels(db, kNow, &notifier, [&](int p) { percents.push_back(p); });
    ASSERT_TRUE(run.ok());
    // Skipped 2: the security with no closes and the level whose security does not exist.
    EXPECT_EQ(run->skipped, 2);
    // With Eni at 20 and Enel at 4.75, all four fire: 20 < 25, 20 < 21, 20 >= 10 and 4.75 <= 5.
    EXPECT_EQ(run->fired, 4);
    EXPECT_FALSE(level(emptyLevel).scattato);
    EXPECT_FALSE(level(orphan).scattato);

    // By security, highest level first; each row carries the close, never the level.
    const auto day = base::toDaySerial(kNow.date());
    const std::vector<AlarmRow> expected = {
        {eni, day, "17:45:09", "Stop Loss", 20.0f, "più alto", -1},
        {eni, day, "17:45:09", "Stop Loss", 20.0f, "primo", -1},
        {eni, day, "17:45:09", "Take Profit", 20.0f, "", -1},
        {enel, day, "17:45:09", "Stop Loss", 4.75f, " supporto ", -1},
    };
    EXPECT_EQ(alarms(), expected);

    ASSERT_EQ(notifier.notices.size(), 4u);
    EXPECT_EQ(notifier.notices[0].caption, "Allarmi e Segnalazioni ...");
    EXPECT_EQ(notifier.notices[0].securityRN, eni);
    // The note sits between two-blank gaps, and the close is printed without trailing zeros.
    EXPECT_EQ(notifier.notices[0].text, "Allarme Stop Loss  più alto  scattato sul Titolo:  Eni  al Valore:  20 !!!");
    EXPECT_EQ(notifier.notices[2].kind, AlarmKind::TakeProfit);
    // An empty note leaves the two gaps side by side.
    EXPECT_EQ(notifier.notices[2].text, "Allarme Take Profit    scattato sul Titolo:  Eni  al Valore:  20 !!!");
    EXPECT_EQ(notifier.notices[3].text, "Allarme Stop Loss  supporto  scattato sul Titolo:  Enel  al Valore:  4.75 !!!");
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
}

TEST_F(Levels, TestOnAnEmptyTableWritesNothing) {
    addClose(addSecurity("Eni"), 1, 1.0f);
    RecordingNotifier notifier;
    auto run = testLevels(db, kNow, &notifier);
    ASSERT_TRUE(run.ok());
    // With no levels, none is armed, and no row or notice is written.
    EXPECT_EQ(run->armed, 0);
    EXPECT_TRUE(alarms().empty());
    EXPECT_TRUE(notifier.notices.empty());
}

// A level whose row cannot be written stays armed with no Allarmi row; the others still fire.
TEST_F(Levels, ALevelThatCannotBeWrittenIsLeftWholeAndTheRunGoesOn) {
    const auto eni = addSecurity("Eni");
    const auto locked = addSecurity("Bloccato");
    const auto enel = addSecurity("Enel");
    for (auto s : {eni, locked, enel}) addClose(s, 1, 10.0f);
    const auto a = addLevel(eni, "<", 11.0f);
    const auto b = addLevel(locked, "<", 11.0f);
    const auto c = addLevel(enel, "<", 11.0f);
    // The trigger aborts any Allarmi insert for Bloccato, so only that level's write fails.
    db.exec("CREATE TRIGGER blocca BEFORE INSERT ON Allarmi WHEN NEW.RNTitolo = " + std::to_string(locked) +
            " BEGIN SELECT RAISE(ABORT, 'riga bloccata'); END");

    RecordingNotifier notifier;
    auto run = testLevels(db, kNow, &notifier);
    ASSERT_TRUE(run.ok()) << run.error().message;
    EXPECT_EQ(run->fired, 2);
    // The failure is counted, and the run still returns ok.
    EXPECT_EQ(run->failed, 1);
    EXPECT_TRUE(level(a).scattato);
    EXPECT_FALSE(level(b).scattato) << "its mark went back with its failed row";
    EXPECT_TRUE(level(c).scattato);
    EXPECT_EQ(alarms().size(), 2u);
    // No notice goes out for the level whose row failed.
    EXPECT_EQ(notifier.notices.size(), 2u);
}

// 2,000 securities with three levels each: the rows written are exactly those the rules give.
TEST_F(Levels, TestOverTwoThousandSecuritiesWritesExactlyTheExpectedRows) {
    using Row = std::tuple<std::int32_t, QString, float, QString>;  // security, Tipo, Valore, Note
    std::vector<Row> expected;
    {
        store::Transaction tx(db);
        for (int i = 0; i < 2000; ++i) {
            // The switches, closes and Attivo repeat with different periods, so every mix occurs.
            // For example, i = 4 has stop losses off, take profits on, closes and Attivo 1, so
            // only B fires.
            const bool slOn = i % 4 != 0;
            const bool tpOn = i % 4 != 1;
            const bool hasValues = i % 5 != 0;
            // Attivo is 0 for multiples of 7, otherwise -1 for odd i and 1 for even i; both
            // nonzero values count as active.
            const int attivo = i % 7 == 0 ? 0 : (i % 2 ? -1 : 1);
            const auto s = addSecurity(QString("T%1").arg(i), slOn, tpOn);
            // Closes run from 10.0 to 14.9 in steps of 0.1.
            const float close = 10.0f + static_cast<float>(i % 50) * 0.1f;
            if (hasValues) {
                // An older, higher close stored first shows that testLevels reads day 2.
                addClose(s, 1, close + 5.0f);
                addClose(s, 2, close);
            }
            addLevel(s, "<=", close, attivo, 0, "A");         // at the close: fires
            addLevel(s, ">=", close - 1.0f, attivo, 0, "B");  // below the close: fires
            addLevel(s, "<", close - 1.0f, attivo, 0, "C");   // below the close: never
            // With no closes or with Attivo 0, none of the three levels fires.
            if (!hasValues || attivo == 0) continue;
            if (slOn) expected.emplace_back(s, "Stop Loss", close, "A");
            // Expected rows go in RN order with A before B, because within a security the higher
            // level comes first and A, at the close, is above B.
            if (tpOn) expected.emplace_back(s, "Take Profit", close, "B");
        }
        tx.commit();
    }

    auto run = testLevels(db, kNow);
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run->fired, static_cast<int>(expected.size()));
    std::vector<Row> written;
    for (const AlarmRow& r : alarms()) {
        EXPECT_EQ(r.data, base::toDaySerial(kNow.date()));
        EXPECT_EQ(r.letto, -1);
        written.emplace_back(r.security, r.tipo, r.valore, r.note);
    }
    EXPECT_EQ(written, expected);
    // Exactly the fired levels are marked.
    EXPECT_EQ(rawInt("SELECT COUNT(*) FROM SLeTP WHERE Scattato <> 0"), static_cast<std::int64_t>(expected.size()));
}

TEST_F(Levels, ResetReorientsAroundTheCloseAndRearms) {
    struct Case {
        const char* tipo;
        float valore;
        int attivo;
        int scattato;
        const char* tipoAfter;
        const char* noteAfter;  // nullptr: the note stays
    };
    // The close is 10: a level above it is a resistance, one at or below it a support.
    const Case cases[] = {
        {"<", 12.0f, -1, -1, ">", "Perforazione al Rialzo della Resistenza"},
        {"<=", 12.0f, 0, 0, ">=", "Raggiungimento o Superamento della Resistenza"},
        {">", 12.0f, -1, -1, ">", nullptr},
        {">=", 12.0f, -1, 0, ">=", nullptr},
        {">", 10.0f, 0, -1, "<", "Perforazione al Ribasso del Supporto"},
        {">=", 8.0f, -1, 0, "<=", "Raggiungimento o Rottura del Supporto"},
        {" >= ", 8.0f, -1, 0, "<=", "Raggiungimento o Rottura del Supporto"},
        {"<", 10.0f, -1, -1, "<", nullptr},
        {"<=", 8.0f, 0, 0, "<=", nullptr},
        {"=", 12.0f, -1, -1, "=", nullptr},
    };
    const auto eni = addSecurity("Eni");
    addClose(eni, 1, 10.0f);
    std::vector<std::int32_t> rns;
    for (const Case& c : cases) rns.push_back(addLevel(eni, c.tipo, c.valore, c.attivo, c.scattato, "vecchia"));
    // A security without closes: its level is counted but skipped.
    const auto noValues = addLevel(addSecurity("Vuoto"), "<", 12.0f, -1, -1, "vecchia");

    std::vector<int> percents;
    auto reset = resetLevels(db, [&](int p) { percents.push_back(p); });
    ASSERT_TRUE(reset.ok());
    // levels counts all eleven, the skipped one included.
    EXPECT_EQ(reset->levels, 11);
    EXPECT_EQ(reset->skipped, 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.tipo) + " at " + std::to_string(c.valore));
        const Level l = level(rns[i]);
        EXPECT_EQ(l.tipo.trimmed(), c.tipoAfter);
        EXPECT_EQ(l.note, c.noteAfter ? QString::fromUtf8(c.noteAfter) : QString("vecchia"));
        EXPECT_FALSE(l.scattato);
        EXPECT_EQ(l.attivo, c.attivo != 0) << "Attivo is never changed";
    }
    const Level skipped = level(noValues);
    EXPECT_EQ(skipped.tipo, "<");
    EXPECT_TRUE(skipped.scattato) << "a security without values keeps its levels as they are";
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 92);
}

// A stop loss above the close fires; after the reset it is a take profit waiting for the rise.
TEST_F(Levels, StopLossAboveTheCloseFiresThenTheResetTurnsIt) {
    const auto eni = addSecurity("Eni");
    addClose(eni, 1, 10.0f);
    const auto rn = addLevel(eni, "<", 11.0f);
    // 10 < 11, so the stop loss above the close fires at once.
    ASSERT_EQ(testLevels(db, kNow)->fired, 1);
    ASSERT_TRUE(resetLevels(db).ok());
    // 11 is above the close of 10, so the reset turns it into the rise-type '>'.
    EXPECT_EQ(level(rn).tipo, ">");
    EXPECT_EQ(testLevels(db, kNow)->fired, 0);
    addClose(eni, 2, 11.5f);
    // A later close of 11.5 crosses 11 and fires it as a take profit.
    EXPECT_EQ(testLevels(db, kNow)->fired, 1);
    EXPECT_EQ(alarms().back().tipo, "Take Profit");
}

TEST_F(Levels, CreateAtAPriceTakesItsSideOfTheLastClose) {
    const auto eni = addSecurity("Eni");
    struct Case {
        float price;
        const char* tipo;
        const char* note;
    };
    const Case cases[] = {
        {10.2f, ">", "Perforazione al Rialzo della Resistenza"},
        {10.1f, "<=", "Raggiungimento o Rottura del Supporto"},
        {10.0f, "<", "Perforazione al Ribasso del Supporto"},
    };
    for (const Case& c : cases) {
        // With a last close of 10.1, a price above it gives '>', an equal one gives '<=' and one
        // below gives '<', each with its standard note.
        auto created = createLevelAtPrice(db, eni, c.price, 10.1f);
        ASSERT_TRUE(created.ok());
        const Level stored = level(created->rn);
        EXPECT_EQ(stored.tipo, c.tipo);
        EXPECT_EQ(stored.note, c.note);
        EXPECT_EQ(stored.valore, c.price);
        EXPECT_EQ(stored.securityRN, eni);
        EXPECT_TRUE(stored.attivo);
        EXPECT_FALSE(stored.scattato);
    }
    // All three are stored active as -1 and not fired.
    EXPECT_EQ(rawInt("SELECT COUNT(*) FROM SLeTP WHERE Attivo = -1 AND Scattato = 0"), 3);
}

TEST_F(Levels, ChartToolsActOnTheNearestLevelTiesToTheOlder) {
    const auto eni = addSecurity("Eni");
    const auto other = addSecurity("Altro");
    // With no levels, each tool returns ok with no level.
    EXPECT_FALSE(nearestLevel(db, eni, 10.0f)->has_value());
    EXPECT_FALSE(moveNearestLevel(db, eni, 10.0f, 11.0f)->has_value());
    EXPECT_FALSE(toggleNearestLevel(db, eni, 10.0f)->has_value());
    EXPECT_FALSE(deleteNearestLevel(db, eni, 10.0f)->has_value());

    addLevel(other, "<", 10.0f);  // another security's level is never the nearest
    const auto low = addLevel(eni, "<", 9.0f);
    const auto high = addLevel(eni, ">", 11.0f);
    const auto far = addLevel(eni, ">", 20.0f);

    // 10 lies 1.0 from both 9 and 11.
    EXPECT_EQ((*nearestLevel(db, eni, 10.0f))->rn, low) << "a tie goes to the lower RN";
    // 10.6 is 0.6 from 11 and 1.6 from 9.
    EXPECT_EQ((*nearestLevel(db, eni, 10.6f))->rn, high);
    EXPECT_EQ((*nearestLevel(db, eni, 100.0f))->rn, far);

    // 10.9 is nearest 11, which moves to 12.5.
    auto moved = moveNearestLevel(db, eni, 10.9f, 12.5f);
    ASSERT_TRUE(moved.ok() && moved->has_value());
    EXPECT_EQ((*moved)->rn, high);
    EXPECT_EQ(level(high).valore, 12.5f);

    // With high now at 12.5, 9.1 is nearest low; the two toggles turn it off and on again.
    EXPECT_FALSE((*toggleNearestLevel(db, eni, 9.1f))->attivo);
    EXPECT_TRUE((*toggleNearestLevel(db, eni, 9.1f))->attivo);
    // Toggled back on, Attivo is stored as -1.
    EXPECT_EQ(rawInt("SELECT Attivo FROM SLeTP WHERE RN = " + std::to_string(low)), -1);

    // 19 is 1 from 20 and 6.5 from 12.5.
    EXPECT_EQ((*deleteNearestLevel(db, eni, 19.0f))->rn, far);
    EXPECT_FALSE(readLevel(db, far)->has_value());
    // Three left: low, high and the other security's level.
    EXPECT_EQ(rawInt("SELECT COUNT(*) FROM SLeTP"), 3);
}

TEST_F(Levels, GridEditsStoreTheirFieldsAsTheTableHoldsThem) {
    const auto eni = addSecurity("Eni");
    const auto rn = addLevel(eni, "<", 10.0f, 0, -1, "vecchia");

    ASSERT_TRUE(writeLevelField(db, rn, LevelField::Attivo, QVariant(qlonglong(1))).ok());
    EXPECT_EQ(rawInt("SELECT Attivo FROM SLeTP"), -1) << "a typed 1 is stored as true";
    ASSERT_TRUE(writeLevelField(db, rn, LevelField::Scattato, QVariant(false)).ok());
    EXPECT_EQ(rawInt("SELECT Scattato FROM SLeTP"), 0);
    // A level is stored as the Single it is, whatever precision it arrives in, so that it meets a
    // close of the same price as an equal.
    ASSERT_TRUE(writeLevelField(db, rn, LevelField::Valore, QVariant(10.1)).ok());
    EXPECT_EQ(rawDouble("SELECT Valore FROM SLeTP"), static_cast<double>(10.1f));
    ASSERT_TRUE(writeLevelField(db, rn, LevelField::Note, QVariant(QString("   "))).ok());
    // An all-blank note is stored as a single blank.
    EXPECT_EQ(level(rn).note, " ");
    ASSERT_TRUE(writeLevelField(db, rn, LevelField::Tipo, QVariant(QString(" >= "))).ok());
    // Tipo is stored trimmed.
    EXPECT_EQ(level(rn).tipo, ">=");
    EXPECT_EQ(level(rn).note, " ") << "the all-levels grid leaves the note alone";

    // Text that is not a number and a missing level are both refused.
    EXPECT_FALSE(writeLevelField(db, rn, LevelField::Valore, QVariant(QString("dieci"))).ok());
    EXPECT_FALSE(writeLevelField(db, rn + 100, LevelField::Note, QVariant(QString("x"))).ok());

    // The per-security window's type cell brings the standard note of the four types only.
    auto typed = writeLevelTypeWithNote(db, rn, "<=");
    ASSERT_TRUE(typed.ok());
    EXPECT_EQ(typed->note, "Raggiungimento o Rottura del Supporto");
    ASSERT_TRUE(writeLevelField(db, rn, LevelField::Note, QVariant(QString("mia"))).ok());
    // A type outside the four is stored as given, and the note is kept.
    typed = writeLevelTypeWithNote(db, rn, "circa");
    ASSERT_TRUE(typed.ok());
    EXPECT_EQ(typed->tipo, "circa");
    EXPECT_EQ(typed->note, "mia");
    EXPECT_FALSE(writeLevelTypeWithNote(db, rn + 100, "<").ok());
}

TEST_F(Levels, NewRowLineAddsALevelWithTheTypedFieldAndDefaults) {
    const auto eni = addSecurity("Eni");
    // Typed in its Tipo cell, a new row gets the standard note, Valore 0, and starts inactive and
    // not fired.
    auto byType = addLevelFromNewRow(db, eni, LevelField::Tipo, QVariant(QString(">")));
    ASSERT_TRUE(byType.ok());
    EXPECT_EQ(byType->securityRN, eni);
    EXPECT_EQ(byType->tipo, ">");
    EXPECT_EQ(byType->note, "Perforazione al Rialzo della Resistenza");
    EXPECT_EQ(byType->valore, 0.0f);
    EXPECT_FALSE(byType->attivo);
    EXPECT_FALSE(byType->scattato);

    auto byValue = addLevelFromNewRow(db, eni, LevelField::Valore, QVariant(7.5f));
    ASSERT_TRUE(byValue.ok());
    // Typed in another cell, Tipo and Note default to one blank.
    EXPECT_EQ(byValue->tipo, " ");
    EXPECT_EQ(byValue->note, " ");
    EXPECT_EQ(byValue->valore, 7.5f);

    EXPECT_FALSE(addLevelFromNewRow(db, eni, LevelField::Attivo, QVariant(QString("forse"))).ok());
    EXPECT_EQ(rawInt("SELECT COUNT(*) FROM SLeTP"), 2) << "a value that does not fit adds nothing";
}

TEST_F(Levels, DeletionsAndTheWindowQueries) {
    const auto eni = addSecurity("Eni");
    const auto enel = addSecurity("Enel");
    const auto a = addLevel(eni, "<", 5.0f, 0, 0);
    addLevel(eni, ">", 15.0f, 1, 0);
    addLevel(enel, ">", 1.0f);
    addLevel(9999, ">", 1.0f);  // a level without its security is in no grid

    // In this grid, column 0 is Tipo and column 6 the level's RN.
    auto mine = store::readGridRows(db, securityLevelsQuery(eni), {});
    ASSERT_TRUE(mine.ok());
    ASSERT_EQ(mine->size(), 2u);
    // 15 comes before 5.
    EXPECT_EQ((*mine)[0][0].toString(), ">") << "highest first";
    EXPECT_EQ((*mine)[1][6].toLongLong(), a) << "the level's RN rides along";

    // In this grid, column 2 is the security's name, 3 is Tipo and 6 is Attivo; the orphan level
    // is left out, giving three rows.
    auto all = store::readGridRows(db, allLevelsQuery(), {});
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[0][2].toString(), "Enel") << "by security name";
    EXPECT_EQ((*all)[1][3].toString(), ">");
    EXPECT_EQ((*all)[1][6].toBool(), true) << "an Attivo of 1 reads as true";

    EXPECT_TRUE(*deleteLevel(db, a));
    // A second delete of the same level reports false.
    EXPECT_FALSE(*deleteLevel(db, a));
    // Returns the rows removed: three, the orphan included.
    EXPECT_EQ(*deleteAllLevels(db), 3);
    EXPECT_EQ(rawInt("SELECT COUNT(*) FROM SLeTP"), 0);
}
