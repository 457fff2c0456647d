#pragma once
// The daily values of a security (Valori) as every reader and writer meets them: the one range read
// of a security's rows, the one look-up of a close on a day, the writer that edits the day when it
// exists and adds it otherwise, and the percentage-change rule that every writer applies. The
// values window, the chart, the importers, the operations and the level test all come here.
//
// Example: security 7 with rows on 4/1/2024 (close 10) and 8/1/2024 (close 11):
//   readValues(db, 7, {day(1/1/2024), day(5/1/2024)}, rows)   one row, 4/1
//   CloseReader(db).on(7, day(5/1/2024))                        nullopt: no row that day
//   CloseReader(db).onOrBefore(7, day(5/1/2024))                {4/1/2024, 10}
//   CloseReader(db).last(7)                                     {8/1/2024, 11}

#include "base/result.h"
#include "store/database.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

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

    bool operator==(const ValueRow&) const = default;
};

// Days as serials, both ends included; the default covers every day.
struct DayRange {
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    std::int64_t to = std::numeric_limits<std::int64_t>::max();
};

// The one read of a security's rows: those of `rn` within `days`, oldest first, as one range read
// on the key (RNTitolo, Data) ("kdt"). A security without rows there (or that does not exist) reads
// nothing; a failing read is the Error, after which `rows` may hold part of the range.
//
// This form clears `rows` first and keeps its capacity, so that a caller that reuses the vector
// reads without allocating.
Result<void> readValues(Database& db, std::int32_t rn, DayRange days, std::vector<ValueRow>& rows);

// The same read handing each row to `onRow` (any callable taking const ValueRow&) as it goes, for a
// caller that keeps rows of its own kind; nothing is allocated for the call.
using ValueRowSink = void (*)(void* context, const ValueRow& row);
Result<void> forEachValue(Database& db, std::int32_t rn, DayRange days, ValueRowSink sink, void* context);
template <typename F>
Result<void> forEachValue(Database& db, std::int32_t rn, DayRange days, F&& onRow) {
    using Callable = std::remove_reference_t<F>;
    return forEachValue(
        db, rn, days, [](void* context, const ValueRow& row) { (*static_cast<Callable*>(context))(row); },
        const_cast<void*>(static_cast<const void*>(&onRow)));
}

// A close and the day it belongs to.
struct DayClose {
    std::int64_t data = 0;
    float chiusura = 0;  // a missing (null) close reads as 0

    bool operator==(const DayClose&) const = default;
};

// The one look-up of a security's close on a day, for one call or for a batch job that asks for
// many (an import, the level test): the statement is prepared at the first look-up and kept. Each
// look-up is one seek on the key "kdt". A security without a row there (or that does not exist)
// gives nullopt. The reader must not outlive `db`.
class CloseReader {
public:
    explicit CloseReader(Database& db) : m_db(db) {}

    // The close of `rn` on `day` exactly.
    Result<std::optional<float>> on(std::int32_t rn, std::int64_t day);
    // The newest row of `rn` on or before `day`.
    Result<std::optional<DayClose>> onOrBefore(std::int32_t rn, std::int64_t day);
    // The newest row of `rn`: its last close.
    Result<std::optional<DayClose>> last(std::int32_t rn);

private:
    Database& m_db;
    std::optional<Statement> m_onOrBefore;
};

// readValues for batch jobs that read many securities one after the other (the scan, the expert
// grid, the alarm tests): the same rows, through one statement prepared at the first read.
class ValueRangeReader {
public:
    explicit ValueRangeReader(Database& db) : m_db(db) {}
    Result<void> read(std::int32_t rn, DayRange days, std::vector<ValueRow>& rows);

private:
    Database& m_db;
    std::optional<Statement> m_range;
};

// The close of `rn` on `day`, read once (CloseReader::on).
Result<std::optional<float>> closeOnDate(Database& db, std::int32_t rn, std::int64_t day);

// Writes rows of many securities through statements prepared once; meant to run inside the
// caller's transaction (one per import batch: see inTransaction).
class ValueWriter {
public:
    explicit ValueWriter(Database& db) : m_db(db) {}
    // Edits the row of (rn, row.data) when it exists, adds it otherwise: every field as given.
    Result<void> upsert(std::int32_t rn, const ValueRow& row);
    // Adds the row, or edits the day that exists keeping what an importer's file does not tell:
    // the stored volume when the row's is 0, and the stored change unless `rewriteChange`.
    Result<void> merge(std::int32_t rn, const ValueRow& row, bool rewriteChange);
    // The day's quote of a download page or a history file: a new day gets every field, a zero
    // open becoming the close and a zero high or low the open; a stored day gets the close, and
    // the open, high, low and volume only where the quote's are not 0, and the change only when
    // `writeChange` and the quote's is not 0.
    Result<void> quote(std::int32_t rn, const ValueRow& row, bool writeChange);

private:
    Result<void> write(std::int32_t rn, const ValueRow& row, bool keepStoredVolume, bool rewriteChange);

    Database& m_db;
    std::optional<Statement> m_write;
    std::optional<Statement> m_quote;
};

}  // namespace kalviren::store
