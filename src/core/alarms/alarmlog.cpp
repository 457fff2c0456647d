/*
 * Builds the grid query that lists the Allarmi rows joined to their security, maps a grid column
 * to the Allarmi field it edits, and writes or deletes single rows addressed by rowid. Every
 * database call runs inside store::guarded with the place "Allarmi", so a failing statement comes
 * back as an Error. writeAlarmField checks the value for its field before binding and executing.
 * Because the check comes first, a refused value leaves the row untouched.
 */
#include "alarms/alarmlog.h"

#include "base/dates.h"
#include "base/texthelpers.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <limits>

namespace kalviren::alarms {

using store::Database;
using store::Statement;
using T = store::FieldType;

namespace {

// The place named in every Error this file returns.
constexpr char kWhere[] = "Allarmi";

// The only column names ever put into the UPDATE text come from these literals, so the SQL text
// never contains the value being written. The final return is reached only by a value outside the
// enum.
const char* fieldColumn(AlarmField field) {
    switch (field) {
    case AlarmField::Data: return "Data";
    case AlarmField::Ora: return "Ora";
    case AlarmField::Tipo: return "Tipo";
    case AlarmField::Valore: return "Valore";
    case AlarmField::Note: return "Note";
    }
    return "Note";
}

}  // namespace

store::GridQuery alarmLogQuery() {
    // Builds one grid column; the width is given in twips.
    const auto column = [](const char* name, T type, bool locked, int twips) {
        store::GridColumn c;
        c.name = QString::fromLatin1(name);
        c.type = type;
        c.locked = locked;
        c.widthTwips = twips;
        return c;
    };
    std::vector<store::GridColumn> columns = {
        column("Tipologia", T::Text, true, 900), column("Paniere", T::Text, true, 1800),
        column("Nome", T::Text, true, 2300),     column("Data", T::Date, false, 800),
        column("Ora", T::Text, false, 750),      column("TipoAllarme", T::Text, false, 1000),
        column("Valore", T::Single, false, 1000), column("Note", T::Text, false, 3000),
        column("Letto", T::Boolean, true, 450),  column("RNTit", T::Long, true, 450),
        column("Riga", T::AutoKey, true, 0),
    };
    // The three columns are hidden by name after the list is built; Riga carries the rowid that
    // edits and deletes address.
    for (const char* hidden : {"Letto", "RNTit", "Riga"}) {
        for (store::GridColumn& c : columns)
            if (c.name == QLatin1String(hidden)) c.hidden = true;
    }
    // The INNER JOIN lists only alarms whose RNTitolo matches a row of Titoli. ORDER BY uses the
    // aliases: Data holds a day serial and Ora an "hh:mm:ss" text, so both sort in time order and
    // DESC puts the newest first.
    return store::makeGridQuery(
        "SELECT Titoli.Tipo AS Tipologia, Titoli.Paniere AS Paniere, Titoli.Nome AS Nome, Allarmi.Data AS Data, "
        "Allarmi.Ora AS Ora, Allarmi.Tipo AS TipoAllarme, Allarmi.Valore AS Valore, Allarmi.Note AS Note, "
        "Allarmi.Letto AS Letto, Titoli.RN AS RNTit, Allarmi.rowid AS Riga "
        "FROM Titoli INNER JOIN Allarmi ON Titoli.RN = Allarmi.RNTitolo "
        "ORDER BY Data DESC, Ora DESC, Tipologia, Paniere, Nome, Valore DESC",
        std::move(columns));
}

// Accepts both the list's alias "TipoAllarme" and the table's own "Tipo". Tipologia, Paniere and
// Nome map to none, so the security's columns cannot be edited through this log.
std::optional<AlarmField> alarmFieldOfColumn(QStringView column) {
    if (column == u"Data") return AlarmField::Data;
    if (column == u"Ora") return AlarmField::Ora;
    if (column == u"TipoAllarme" || column == u"Tipo") return AlarmField::Tipo;
    if (column == u"Valore") return AlarmField::Valore;
    if (column == u"Note") return AlarmField::Note;
    return std::nullopt;
}

Result<void> writeAlarmField(Database& db, std::int64_t rowid, AlarmField field, const QVariant& value) {
    return store::guarded(kWhere, [&]() -> Result<void> {
        // The statement is prepared before the value is checked; a refused value returns without
        // executing it.
        Statement st(db, std::string("UPDATE Allarmi SET ") + fieldColumn(field) + "=?1 WHERE rowid=?2");
        switch (field) {
        case AlarmField::Data: {
            // A QDate is taken as it is; any other value is read as a day-first text. An
            // unreadable text becomes an invalid QDate and is refused, and a good one is stored as
            // its serial from base::toDaySerial.
            const QDate day = value.typeId() == QMetaType::QDate ? value.toDate()
                                                                 : base::readDayFirstDate(value.toString()).value_or(QDate());
            if (!day.isValid()) return makeError("la Data dell'Allarme si scrive gg/mm/aaaa.", kWhere);
            st.bind(1, base::toDaySerial(day));
            break;
        }
        case AlarmField::Ora: {
            // The value must parse with this exact format after trimming; it is then written back
            // in the same format, so every stored time has one shape.
            const QTime time = QTime::fromString(value.toString().trimmed(), QStringLiteral("hh:mm:ss"));
            if (!time.isValid()) return makeError("l'Ora dell'Allarme si scrive hh:mm:ss.", kWhere);
            st.bind(1, time.toString(QStringLiteral("hh:mm:ss")));
            break;
        }
        case AlarmField::Valore: {
            bool ok = false;
            const double v = value.toDouble(&ok);
            if (!ok || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
                return makeError("il Valore dell'Allarme deve essere un numero.", kWhere);
            st.bind(1, static_cast<float>(v));
            break;
        }
        case AlarmField::Tipo:
        case AlarmField::Note: st.bind(1, base::DbText(value.toString())); break;
        }
        // Executing changes nothing when no row has this rowid; changes() then reads 0 and the
        // call reports the alarm as missing.
        st.bind(2, rowid).execute();
        if (db.changes() == 0) return makeError("Allarme non trovato in Archivio.", kWhere);
        return {};
    });
}

// An unknown rowid deletes nothing and is not an Error.
Result<void> deleteAlarm(Database& db, std::int64_t rowid) {
    return store::guarded(kWhere, [&] {
        Statement st(db, "DELETE FROM Allarmi WHERE rowid=?1");
        st.bind(1, rowid).execute();
    });
}

// changes() is read right after the DELETE, so it counts exactly the rows this statement removed.
Result<int> deleteAllAlarms(Database& db) {
    return store::guarded(kWhere, [&] {
        db.exec("DELETE FROM Allarmi");
        return db.changes();
    });
}

}  // namespace kalviren::alarms
