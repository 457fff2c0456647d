#include "store/values.h"

#include "store/schema.h"

#include <cmath>
#include <limits>

namespace kalviren::store {

namespace {

constexpr char kWhere[] = "Valori";

// The newest row on or before a day: a seek on the key, walking back at most one row.
constexpr char kCloseOnOrBefore[] =
    "SELECT Data, Chiusura FROM Valori WHERE RNTitolo=?1 AND Data<=?2 ORDER BY Data DESC LIMIT 1";

}  // namespace

float Differenza(float close, float referenceClose) {
    if (close == 0.0f || referenceClose == 0.0f) return 0.0f;
    const double change = (static_cast<double>(close) / static_cast<double>(referenceClose) - 1.0) * 100.0;
    // A close of 1.7e38 over one of 2.9e-39 is no change a float can hold: it would be stored as
    // inf. Such a change (or a NaN from a NaN close) is stored as 0, as when there is no reference.
    if (!std::isfinite(change) || std::fabs(change) > static_cast<double>(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(change);
}

Result<void> forEachValue(Database& db, std::int32_t rn, DayRange days, ValueRowSink sink, void* context) {
    return guarded(kWhere, [&] {
        Statement st(db, queries::kSecurityValuesInRange);  // Data, Apertura, Massimo, Minimo, Chiusura, ...
        st.bindAll(rn, days.from, days.to);
        ValueRow r;
        while (st.step()) {
            r.data = st.getInt64(0);
            r.apertura = st.getFloat(1);
            r.massimo = st.getFloat(2);
            r.minimo = st.getFloat(3);
            r.chiusura = st.getFloat(4);
            r.volume = st.getFloat(5);
            r.differenza = st.getFloat(6);
            sink(context, r);
        }
    });
}

Result<void> readValues(Database& db, std::int32_t rn, DayRange days, std::vector<ValueRow>& rows) {
    rows.clear();
    return forEachValue(db, rn, days, [&rows](const ValueRow& r) { rows.push_back(r); });
}

Result<void> ValueRangeReader::read(std::int32_t rn, DayRange days, std::vector<ValueRow>& rows) {
    rows.clear();
    return guarded(kWhere, [&] {
        if (!m_range) m_range.emplace(m_db, queries::kSecurityValuesInRange);
        Statement& st = *m_range;
        st.reset();
        st.bindAll(rn, days.from, days.to);
        while (st.step()) {
            rows.push_back({st.getInt64(0), st.getFloat(1), st.getFloat(2), st.getFloat(3), st.getFloat(4), st.getFloat(5),
                            st.getFloat(6)});
        }
        st.reset();  // no read left open between securities
    });
}

Result<std::optional<DayClose>> CloseReader::onOrBefore(std::int32_t rn, std::int64_t day) {
    return guarded(kWhere, [&]() -> std::optional<DayClose> {
        if (!m_onOrBefore) m_onOrBefore.emplace(m_db, kCloseOnOrBefore);
        Statement& st = *m_onOrBefore;
        st.reset();
        st.bindAll(rn, day);
        std::optional<DayClose> found;
        if (st.step()) found = DayClose{st.getInt64(0), st.getFloat(1)};
        st.reset();  // no read left open between look-ups
        return found;
    });
}

Result<std::optional<float>> CloseReader::on(std::int32_t rn, std::int64_t day) {
    auto found = onOrBefore(rn, day);
    if (!found) return found.error();
    if (!*found || (*found)->data != day) return std::optional<float>();
    return std::optional<float>((*found)->chiusura);
}

Result<std::optional<DayClose>> CloseReader::last(std::int32_t rn) {
    return onOrBefore(rn, std::numeric_limits<std::int64_t>::max());
}

Result<std::optional<float>> closeOnDate(Database& db, std::int32_t rn, std::int64_t day) {
    return CloseReader(db).on(rn, day);
}

Result<void> ValueWriter::write(std::int32_t rn, const ValueRow& r, bool keepStoredVolume, bool rewriteChange) {
    return guarded(kWhere, [&] {
        if (!m_write) {
            // ?9: the change is rewritten; ?10: a volume of 0 keeps the stored one.
            m_write.emplace(m_db,
                            "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, "
                            "Differenza) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                            "ON CONFLICT (RNTitolo, Data) DO UPDATE SET Apertura = excluded.Apertura, "
                            "Massimo = excluded.Massimo, Minimo = excluded.Minimo, Chiusura = excluded.Chiusura, "
                            "Volume = CASE WHEN ?10 = 0 OR excluded.Volume <> 0 THEN excluded.Volume ELSE Volume END, "
                            "Differenza = CASE WHEN ?9 <> 0 THEN excluded.Differenza ELSE Differenza END");
        }
        m_write->bindAll(rn, r.data, r.apertura, r.massimo, r.minimo, r.chiusura, r.volume, r.differenza,
                         rewriteChange, keepStoredVolume);
        m_write->execute();
    });
}

Result<void> ValueWriter::quote(std::int32_t rn, const ValueRow& r, bool writeChange) {
    return guarded(kWhere, [&] {
        if (!m_quote) {
            // ?3..?8 the new day's fields (zeros filled); ?9..?12 the quote's own open, high, low and
            // volume, each written over a stored day only when not 0; ?13: the change is written.
            m_quote.emplace(m_db,
                            "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, "
                            "Differenza) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                            "ON CONFLICT (RNTitolo, Data) DO UPDATE SET Chiusura = excluded.Chiusura, "
                            "Apertura = CASE WHEN ?9 <> 0 THEN ?9 ELSE Apertura END, "
                            "Massimo = CASE WHEN ?10 <> 0 THEN ?10 ELSE Massimo END, "
                            "Minimo = CASE WHEN ?11 <> 0 THEN ?11 ELSE Minimo END, "
                            "Volume = CASE WHEN ?12 <> 0 THEN ?12 ELSE Volume END, "
                            "Differenza = CASE WHEN ?13 <> 0 AND excluded.Differenza <> 0 THEN excluded.Differenza "
                            "ELSE Differenza END");
        }
        const float open = r.apertura != 0.0f ? r.apertura : r.chiusura;
        const float high = r.massimo != 0.0f ? r.massimo : open;
        const float low = r.minimo != 0.0f ? r.minimo : open;
        m_quote->bindAll(rn, r.data, open, high, low, r.chiusura, r.volume, r.differenza, r.apertura, r.massimo,
                         r.minimo, r.volume, writeChange);
        m_quote->execute();
    });
}

Result<void> ValueWriter::upsert(std::int32_t rn, const ValueRow& r) { return write(rn, r, false, true); }

Result<void> ValueWriter::merge(std::int32_t rn, const ValueRow& r, bool rewriteChange) {
    return write(rn, r, true, rewriteChange);
}

}  // namespace kalviren::store
