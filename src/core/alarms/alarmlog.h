#pragma once
// The log of fired alarms (table Allarmi) as the list window shows and edits it: newest first, each
// row with its security's kind, group and name; a row is addressed by its rowid, since the table has
// no key of its own. The tests append rows (levels.h, signaltests.h); here the user reads, edits and
// deletes them.

#include "base/result.h"
#include "store/database.h"
#include "store/gridquery.h"

#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace kalviren::alarms {

// Tipologia, Paniere, Nome (the security's, locked), Data, Ora, TipoAllarme, Valore, Note, Letto
// (hidden), RNTit (hidden and locked) and the row's id (hidden and locked); by Data and Ora newest
// first, then kind, group and name of the security, highest value first.
store::GridQuery alarmLogQuery();

enum class AlarmField { Data, Ora, Tipo, Valore, Note };
// The Allarmi field a list column edits ("TipoAllarme" is Tipo); none for the security's columns.
std::optional<AlarmField> alarmFieldOfColumn(QStringView column);
// Writes one field of the row `rowid`: a date, a time "hh:mm:ss", a text, a finite value.
Result<void> writeAlarmField(store::Database& db, std::int64_t rowid, AlarmField field, const QVariant& value);
Result<void> deleteAlarm(store::Database& db, std::int64_t rowid);
// "DELETE FROM Allarmi"; returns the rows deleted.
Result<int> deleteAllAlarms(store::Database& db);

inline constexpr char kDeleteAllAlarmsQuestion[] = "Vuoi cancellare tutti gli Allarmi scattati ?";

}  // namespace kalviren::alarms
