/*
 * Maintains a security's daily rows in the Valori table: writing, deleting and looking up single
 * rows, recomputing every stored percentage change from a reference day's close, and dividing the
 * prices of a period. Each database function runs its work inside guarded with the table's name
 * and returns that Result. The multi-row writers hold one Transaction and call commit only after
 * their last write, so an early return leaves the transaction uncommitted. RecomputeChanges
 * searches the rows that readValues gives back by day, which needs them in ascending day order.
 * formatNumber and valuesAtDateText build the locale-independent text of a one-day look-up.
 */
#include "store/valueseries.h"

#include "base/dates.h"
#include "base/texthelpers.h"
#include "store/schema.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace kalviren::store {

namespace {

// The seven value columns that follow RNTitolo in the INSERT, in the order bound to ?2..?8;
// reordering them means reordering that bindAll too.
constexpr char kRowColumns[] = "Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza";

}  // namespace

// The argument and result are day serials. A Monday goes back 3 days to the Friday; any other day,
// Saturday and Sunday included, goes back 1, so a Tuesday looks at Monday.
std::int64_t referenceDay(std::int64_t day) {
    return base::fromDaySerial(day).dayOfWeek() == Qt::Monday ? day - 3 : day - 1;
}

Result<int> RecomputeChanges(Database& db, const std::function<void(int)>& progress) {
    return guarded("Valori", [&]() -> Result<int> {
        Transaction tx(db);
        // The row count of the whole table, used only to scale the progress; with 0 rows no
        // progress call is made.
        Statement count(db, "SELECT COUNT(*) FROM Valori");
        count.step();
        const std::int64_t total = count.getInt64(0);

        std::vector<std::int32_t> securities;
        // Securities are listed first so that each one's rows are read and searched on their own,
        // in RN order.
        Statement list(db, "SELECT DISTINCT RNTitolo FROM Valori ORDER BY RNTitolo");
        while (list.step()) securities.push_back(list.getInt(0));

        Statement write(db, "UPDATE Valori SET Differenza=?1 WHERE RNTitolo=?2 AND Data=?3");
        std::vector<ValueRow> rows;
        std::int64_t done = 0;
        // Starting at -1 makes the first percentage, even 0, reach the callback.
        int shown = -1;
        int rewritten = 0;
        for (const std::int32_t rn : securities) {
            if (auto read = readValues(db, rn, {}, rows); !read) return read.error();
            for (const ValueRow& r : rows) {
                const std::int64_t wanted = referenceDay(r.data);
                // lower_bound gives the first row on or after the wanted day; only an exact match
                // counts. For a row of Monday 8/1 the wanted day is Friday 5/1, and when that
                // Friday has no row the reference is 0.
                const auto ref = std::lower_bound(rows.begin(), rows.end(), wanted,
                                                  [](const ValueRow& a, std::int64_t d) { return a.data < d; });
                const float reference = ref != rows.end() && ref->data == wanted ? ref->chiusura : 0.0f;
                const float change = Differenza(r.chiusura, reference);
                // A change of 0 says "no reference": the stored one stays.
                if (change != 0.0f && change != r.differenza) {
                    write.bindAll(change, rn, r.data);
                    write.execute();
                    ++rewritten;
                }
                ++done;
            }
            if (progress && total > 0) {
                // Computed in 64 bits and kept within 0..99; 150 of 1000 rows gives 14. It is
                // reported once per security and only when it moves.
                const int percent = static_cast<int>(done * 99 / total);
                if (percent != shown) progress(shown = percent);
            }
        }
        // One commit after every security, so the whole archive changes together or not at all.
        tx.commit();
        return rewritten;
    });
}

Result<ValueRow> writeValueRow(Database& db, std::int32_t rn, std::optional<std::int64_t> originalDay, ValueRow row,
                               bool recomputeChange) {
    return guarded("Valori", [&]() -> Result<ValueRow> {
        Transaction tx(db);
        // The day check runs only for a new row or a row moved to another day; an edit that keeps
        // its day would otherwise find itself and fail.
        if (!originalDay || *originalDay != row.data) {
            Statement taken(db, "SELECT 1 FROM Valori WHERE RNTitolo=?1 AND Data=?2");
            taken.bindAll(rn, row.data);
            if (taken.step())
                return makeError("Il Titolo ha già un Valore alla Data " + base::dayText(row.data).toStdString() + " !!!",
                                 "Valori");
        }
        if (recomputeChange) {
            // onOrBefore at the day before the row's, so the reference is the nearest strictly
            // earlier row however many days back it lies; a row of 8/1 looks at 7/1 or earlier.
            auto above = CloseReader(db).onOrBefore(rn, row.data - 1);
            if (!above) return above.error();
            // A missing earlier row, or one with close 0, leaves row.differenza as the caller
            // passed it.
            if (*above && (*above)->chiusura != 0.0f) row.differenza = Differenza(row.chiusura, (*above)->chiusura);
        }
        if (originalDay) {
            // ?2 is the old day that finds the row and ?3 the new day it gets, so one statement
            // both moves and rewrites it.
            Statement update(db, std::string("UPDATE Valori SET Data=?3, Apertura=?4, Massimo=?5, Minimo=?6, "
                                             "Chiusura=?7, Volume=?8, Differenza=?9 WHERE RNTitolo=?1 AND Data=?2"));
            update.bindAll(rn, *originalDay, row.data, row.apertura, row.massimo, row.minimo, row.chiusura, row.volume,
                           row.differenza);
            update.execute();
            // No row had the old day, so nothing was updated; the error returns before commit.
            if (db.changes() == 0)
                return makeError("Il Valore del " + base::dayText(*originalDay).toStdString() +
                                     " non è più nell'Archivio: rileggere i Valori del Titolo.",
                                 "Valori");
        } else {
            Statement insert(db, std::string("INSERT INTO Valori (RNTitolo, ") + kRowColumns +
                                     ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
            insert.bindAll(rn, row.data, row.apertura, row.massimo, row.minimo, row.chiusura, row.volume,
                           row.differenza);
            insert.execute();
        }
        tx.commit();
        return row;
    });
}

Result<void> deleteValueRow(Database& db, std::int32_t rn, std::int64_t day) {
    return guarded("Valori", [&] {
        // Deleting a day the security has no row for still succeeds; the statement just removes
        // nothing.
        Statement st(db, "DELETE FROM Valori WHERE RNTitolo=?1 AND Data=?2");
        st.bindAll(rn, day);
        st.execute();
    });
}

Result<std::optional<ValueRow>> ValuesAtDate(Database& db, std::int32_t rn, QDate date) {
    const std::int64_t day = base::toDaySerial(date);
    std::optional<ValueRow> found;
    // A one-day range from day to day; found keeps the row the callback last saw and stays nullopt
    // when none comes.
    auto read = forEachValue(db, rn, {day, day}, [&found](const ValueRow& r) { found = r; });
    if (!read) return read.error();
    return found;
}

QString valuesAtDateText(QDate date, const std::optional<ValueRow>& row) {
    const QString day = base::dateText(date);
    if (!row) return QStringLiteral("Valori della Quota alla Data ") + day + QStringLiteral(" non trovati !!!");
    // The close chooses the decimals for every price of the box: 12.5 shows as 12.500, 25000 as
    // 25,000.
    const int decimals = row->chiusura < 10000.0f ? 3 : 0;
    const auto price = [decimals](float v) { return formatNumber(v, decimals, true); };
    return QStringLiteral("Valori della Quota alla Data ") + day + QStringLiteral(" :\n") +
           QStringLiteral("Apertura = ") + price(row->apertura) + QStringLiteral("    Minimo = ") + price(row->minimo) +
           QStringLiteral("    Massimo = ") + price(row->massimo) + QStringLiteral("    Chiusura = ") +
           price(row->chiusura) + QStringLiteral("    Volumi = ") + formatNumber(row->volume, 0, true) +
           QStringLiteral("    [diff.: ") + formatNumber(row->differenza, 2, false) + QStringLiteral("]");
}

QString formatNumber(double value, int decimals, bool grouped) {
    // Infinities and NaN skip the formatting below and take QString::number's text.
    if (!std::isfinite(value)) return QString::number(value);
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // If to_chars fails the text is empty rather than partial.
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // A sign in front of nothing but zeros and a point is dropped: -0.004 with 2 decimals becomes
    // 0.00, not -0.00.
    if (text.starts_with('-') && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
    if (grouped) {
        const std::size_t start = text.starts_with('-') ? 1 : 0;
        std::size_t point = text.find('.');
        if (point == std::string::npos) point = text.size();
        // Commas go in from the point leftwards while more than three digits remain before it:
        // 1234567.891 gives 1234,567.891 and then 1,234,567.891. Starting past the sign keeps
        // -123456 as -123,456, not -,123,456.
        for (std::size_t at = point; at > start + 3; at -= 3) text.insert(at - 3, 1, ',');
    }
    return QString::fromStdString(text);
}

Result<float> transformDivisor(TransformChoice choice, const QString& valueText, float valoreEuro) {
    float divisor = 0;
    if (choice == TransformChoice::Euro) {
        divisor = valoreEuro;
    } else {
        const std::optional<double> value = base::parseNumberText(valueText);
        const float typed = value ? static_cast<float>(*value) : 0.0f;
        // Multiply turns the typed factor into its reciprocal so that the division in
        // TransformValues multiplies: typing 2 gives 0.5 and doubles the prices.
        if (typed != 0.0f && std::isfinite(typed)) divisor = choice == TransformChoice::Multiply ? 1.0f / typed : typed;
    }
    // This also catches a reciprocal that overflows to infinity for a very small typed value, and
    // a zero euro rate.
    if (divisor == 0.0f || !std::isfinite(divisor)) return makeError(kTransformDivisorMessage);
    return divisor;
}

Result<DatePeriod> transformPeriod(const QString& fromText, const QString& toText) {
    const std::optional<QDate> from = base::readDayFirstDate(fromText);
    const std::optional<QDate> to = base::readDayFirstDate(toText);
    // Only an end before the start is rejected, so a one-day period is accepted.
    if (!from || !to || *to < *from) return makeError(kTransformDatesMessage);
    return DatePeriod{*from, *to};
}

Result<int> TransformValues(Database& db, std::int32_t rn, QDate from, QDate to, float divisor) {
    // Checked again here, before any transaction, because a caller can pass a divisor that did not
    // come from transformDivisor.
    if (divisor == 0.0f || !std::isfinite(divisor)) return makeError(kTransformDivisorMessage);
    return guarded("Valori", [&]() -> Result<int> {
        Transaction tx(db);
        std::vector<ValueRow> rows;
        if (auto read = readValues(db, rn, {base::toDaySerial(from), base::toDaySerial(to)}, rows); !read)
            return read.error();
        // The placeholders run Apertura, Minimo, Massimo, Chiusura, the order the bindAll below
        // follows; keep the two together.
        Statement write(db, "UPDATE Valori SET Apertura=?3, Minimo=?4, Massimo=?5, Chiusura=?6 "
                            "WHERE RNTitolo=?1 AND Data=?2");
        for (const ValueRow& r : rows) {
            write.bindAll(rn, r.data, r.apertura / divisor, r.minimo / divisor, r.massimo / divisor,
                          r.chiusura / divisor);
            write.execute();
        }
        tx.commit();
        // The count of rows read in the period, whether or not the division changed their values.
        return static_cast<int>(rows.size());
    });
}

Result<std::vector<SecurityListEntry>> securitiesNamed(Database& db, const QString& name) {
    return guarded("Titoli", [&] {
        Statement st(db, "SELECT RN, Nome, Paniere, Tipo FROM Titoli WHERE Nome=?1 ORDER BY Paniere, Tipo, RN");
        // The name is trimmed before binding; the SQL then compares it with Nome by plain
        // equality.
        st.bind(1, name.trimmed());
        std::vector<SecurityListEntry> found;
        while (st.step()) found.push_back({st.getInt(0), st.getText(1), st.getText(2), st.getText(3)});
        return found;
    });
}

}  // namespace kalviren::store
