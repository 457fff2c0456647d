#pragma once
// The daily values of a security (Valori) as every writer stores them: one row per security and
// day, written with one prepared statement that edits the day when it exists and adds it otherwise,
// and the percentage-change rule that every writer applies.

#include "base/result.h"
#include "store/database.h"

#include <cstdint>
#include <memory>

namespace kalviren::store {

// (close / reference close - 1) * 100, computed in double and kept as a float; 0 when either close
// is 0 (there is no change to speak of without a reference), and 0 when the result is not a finite
// float (a NaN close, or 1.7e38 over 2.9e-39): no inf or NaN is ever stored.
float Differenza(float close, float referenceClose);

struct ValueRow {
    std::int64_t data = 0;  // day serial
    float apertura = 0;
    float massimo = 0;
    float minimo = 0;
    float chiusura = 0;
    float volume = 0;
    float differenza = 0;
};

// Writes rows of many securities through one prepared statement; meant to run inside the caller's
// Transaction (one per import batch). Throws DbError like every store/ internal.
class ValueWriter {
public:
    explicit ValueWriter(Database& db);
    // Edits the row of (rn, row.data) when it exists, adds it otherwise.
    void upsert(std::int32_t rn, const ValueRow& row);

private:
    Statement m_upsert;
};

}  // namespace kalviren::store
