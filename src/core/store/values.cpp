#include "store/values.h"

#include <cmath>
#include <limits>

namespace kalviren::store {

float Differenza(float close, float referenceClose) {
    if (close == 0.0f || referenceClose == 0.0f) return 0.0f;
    const double change = (static_cast<double>(close) / static_cast<double>(referenceClose) - 1.0) * 100.0;
    // A close of 1.7e38 over one of 2.9e-39 is no change a float can hold: it would be stored as
    // inf. Such a change (or a NaN from a NaN close) is stored as 0, as when there is no reference.
    if (!std::isfinite(change) || std::fabs(change) > static_cast<double>(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(change);
}

ValueWriter::ValueWriter(Database& db)
    : m_upsert(db,
               "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
               "ON CONFLICT (RNTitolo, Data) DO UPDATE SET Apertura = excluded.Apertura, "
               "Massimo = excluded.Massimo, Minimo = excluded.Minimo, Chiusura = excluded.Chiusura, "
               "Volume = excluded.Volume, Differenza = excluded.Differenza") {}

void ValueWriter::upsert(std::int32_t rn, const ValueRow& r) {
    m_upsert.bindAll(rn, r.data, r.apertura, r.massimo, r.minimo, r.chiusura, r.volume, r.differenza);
    m_upsert.execute();
}

}  // namespace kalviren::store
