/*
 * Implements the column operations of the bar series and the archive's percentage change. Slicing,
 * clearing, reserving, appending, assigning and overwriting each act on all seven columns at once,
 * so every column keeps the same length K. The differenza fills then derive each bar's change from
 * its close and the close before it.
 */
#include "analysis/bar.h"

#include <cmath>
#include <limits>

namespace kalviren::analysis {

// Every column is cut with the same first and count, so the view keeps equal lengths; first +
// count must not pass K.
BarColumns BarColumns::subspan(std::size_t first, std::size_t count) const {
    return {data.subspan(first, count),   apertura.subspan(first, count), massimo.subspan(first, count),
            minimo.subspan(first, count), chiusura.subspan(first, count), volume.subspan(first, count),
            differenza.subspan(first, count)};
}

void BarSeries::clear() {
    data.clear();
    apertura.clear();
    massimo.clear();
    minimo.clear();
    chiusura.clear();
    volume.clear();
    differenza.clear();
}

void BarSeries::reserve(std::size_t k) {
    data.reserve(k);
    apertura.reserve(k);
    massimo.reserve(k);
    minimo.reserve(k);
    chiusura.reserve(k);
    volume.reserve(k);
    differenza.reserve(k);
}

void BarSeries::push_back(const Bar& b) {
    data.push_back(b.data);
    apertura.push_back(b.apertura);
    massimo.push_back(b.massimo);
    minimo.push_back(b.minimo);
    chiusura.push_back(b.chiusura);
    volume.push_back(b.volume);
    differenza.push_back(b.differenza);
}

// The series is cleared first, so earlier rows never remain, and reserve sizes every column once
// before the appends.
void BarSeries::assign(std::span<const Bar> rows) {
    clear();
    reserve(rows.size());
    for (const Bar& b : rows) push_back(b);
}

// The columns are indexed without a check, so t must be below size().
void BarSeries::set(std::size_t t, const Bar& b) {
    data[t] = b.data;
    apertura[t] = b.apertura;
    massimo[t] = b.massimo;
    minimo[t] = b.minimo;
    chiusura[t] = b.chiusura;
    volume[t] = b.volume;
    differenza[t] = b.differenza;
}

float percentChange(float previous, float close) {
    // The archive's rule: (close / previous close - 1) * 100, 0 when either close is 0.
    // A change that no float holds (a close of 1e38 after one of 1e-38) is 0 too, never infinite.
    if (previous == 0.0f || close == 0.0f) return 0.0f;
    const double change = (static_cast<double>(close) / previous - 1.0) * 100.0;
    // The negated test also returns 0 for a NaN change, as from two infinite closes. Example: 50
    // then 55 gives (1.1 − 1) × 100 = 10; 1e-38 then 1e38 gives about 1e78, so 0.
    if (!(std::fabs(change) <= std::numeric_limits<float>::max())) return 0.0f;
    return static_cast<float>(change);
}

void fillDifferenza(BarSeries& bars) {
    // Bar 0 has no previous close, so its change is 0.
    for (std::size_t t = 0; t < bars.size(); ++t)
        bars.differenza[t] = t == 0 ? 0.0f : percentChange(bars.chiusura[t - 1], bars.chiusura[t]);
}

void fillDifferenza(std::span<Bar> rows) {
    for (std::size_t t = 0; t < rows.size(); ++t)
        rows[t].differenza = t == 0 ? 0.0f : percentChange(rows[t - 1].chiusura, rows[t].chiusura);
}

}  // namespace kalviren::analysis
