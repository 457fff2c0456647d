// The alarm log: its rows newest first with their security, edits and deletions by rowid.

#include "alarms/alarmlog.h"

#include "base/dates.h"
#include "store/gridquery.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <string>

using namespace kalviren;
using namespace kalviren::alarms;
using store::Database;
using store::OpenMode;
using store::Statement;

namespace {

// Sets up an in-memory schema with two securities, Eni (RN 1) and Alfa (RN 2), then checks the
// alarm log's grid query, its edits and its deletions. add inserts one Stop Loss alarm with note
// 'nota' and Letto -1 for a security, day and time, and returns its rowid. The query exposes that
// rowid as the hidden Riga column, and writeAlarmField and deleteAlarm take it. read returns a
// query's first cell as text, or '?' when no row comes back.
class AlarmLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store::createDataSchema(db).ok());
        db.exec("INSERT INTO Titoli (RN, Nome, Paniere, Tipo) VALUES (1, 'Eni', 'Milano', 'TITOLO'), "
                "(2, 'Alfa', 'Milano', 'TITOLO')");
    }
    std::int64_t add(std::int32_t security, QDate day, const char* ora, double valore) {
        Statement st(db, "INSERT INTO Allarmi (RNTitolo, Data, Ora, Tipo, Valore, Note, Letto) VALUES (?1, ?2, ?3, 'Stop Loss', ?4, 'nota', -1)");
        st.bindAll(security, base::toDaySerial(day), ora, valore).execute();
        return db.lastInsertRowId();
    }
    std::string read(const std::string& sql) {
        Statement st(db, sql);
        return st.step() ? st.getString(0) : "?";
    }
    Database db{":memory:", OpenMode::Create};
};

TEST_F(AlarmLog, NewestFirstThenBySecurityAndEditedByRowid) {
    const auto old = add(1, QDate(2026, 3, 2), "10:00:00", 9);
    const auto late = add(1, QDate(2026, 3, 4), "09:00:00", 9);
    const auto alfa = add(2, QDate(2026, 3, 4), "09:00:00", 5);
    const auto later = add(1, QDate(2026, 3, 4), "18:30:00", 9);

    const store::GridQuery query = alarmLogQuery();
    Statement st(db, query.select + " ORDER BY " + query.orderBy);
    std::vector<std::int64_t> order;
    while (st.step()) order.push_back(st.getInt64(query.columnIndex(u"Riga")));
    // Newest day and time come first; alfa and late share both, so the security decides between
    // them.
    EXPECT_EQ(order, (std::vector<std::int64_t>{later, alfa, late, old}));
    for (const char* hidden : {"Letto", "RNTit", "Riga"})
        EXPECT_TRUE(query.columns[static_cast<std::size_t>(query.columnIndex(QString::fromLatin1(hidden)))].hidden) << hidden;
    EXPECT_TRUE(query.columns[static_cast<std::size_t>(query.columnIndex(u"Nome"))].locked);

    // Notes are stored trimmed, and the other alarm's note stays as it was.
    ASSERT_TRUE(writeAlarmField(db, late, AlarmField::Note, QString("  letto  ")).ok());
    EXPECT_EQ(read("SELECT Note FROM Allarmi WHERE rowid=" + std::to_string(late)), "letto");
    EXPECT_EQ(read("SELECT Note FROM Allarmi WHERE rowid=" + std::to_string(old)), "nota");
    // A day/month/two-digit-year text is stored as the day serial of 5 March 2026.
    ASSERT_TRUE(writeAlarmField(db, late, AlarmField::Data, QString("5/3/26")).ok());
    EXPECT_EQ(read("SELECT Data FROM Allarmi WHERE rowid=" + std::to_string(late)),
              std::to_string(base::toDaySerial(QDate(2026, 3, 5))));
    ASSERT_TRUE(writeAlarmField(db, late, AlarmField::Valore, 9.5).ok());
    EXPECT_EQ(alarmFieldOfColumn(u"TipoAllarme"), AlarmField::Tipo);
    EXPECT_EQ(alarmFieldOfColumn(u"Nome"), std::nullopt);

    // Refused, nothing changed.
    EXPECT_FALSE(writeAlarmField(db, late, AlarmField::Data, QString("32/01/2026")).ok());
    EXPECT_FALSE(writeAlarmField(db, late, AlarmField::Ora, QString("25:00")).ok());
    EXPECT_FALSE(writeAlarmField(db, late, AlarmField::Valore, QString("nove")).ok());
    // A rowid with no alarm is refused too.
    EXPECT_FALSE(writeAlarmField(db, 999, AlarmField::Note, QString("x")).ok());
    EXPECT_EQ(read("SELECT Ora FROM Allarmi WHERE rowid=" + std::to_string(late)), "09:00:00");

    ASSERT_TRUE(deleteAlarm(db, alfa).ok());
    EXPECT_EQ(read("SELECT COUNT(*) FROM Allarmi"), "3");
    const auto gone = deleteAllAlarms(db);
    ASSERT_TRUE(gone.ok());
    // deleteAllAlarms returns how many rows it removed: the three left after deleting alfa.
    EXPECT_EQ(*gone, 3);
}

}  // namespace
