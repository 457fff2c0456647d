#pragma once
// Internal to the engine: the ROC and its 64-bit seeded average in one pass (see rocWithAverage64 in
// indicators.h), with a step of the caller's run on each bar as soon as that bar's two values are
// written. The primary system decides there, so that its comparisons overlap the average's chain of
// dependent steps instead of running in a pass of their own.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/select.h"

#include <algorithm>
#include <cassert>
#include <span>

namespace kalviren::analysis::detail {

// Writes out and average as rocWithAverage64 does and calls each(t) for every bar t from the
// average's seed bar on (t >= averagePeriod), in order, once both are written.
template <typename Each>
void rocWithAverage64Each(std::span<const float> close, int period, int averagePeriod, std::span<float> out,
                          std::span<float> average, Each each) {
    const std::size_t k = close.size();
    assert(out.size() == k && average.size() == k);
    if (period <= 0 || averagePeriod <= 0 || static_cast<std::size_t>(averagePeriod) >= k) {
        roc(close, period, out);
        seededAverage64(out, averagePeriod, average);
        for (std::size_t t = static_cast<std::size_t>(std::max(averagePeriod, 0)); t < k; ++t) each(t);
        return;
    }
    const auto n = static_cast<std::size_t>(period);
    const auto m = static_cast<std::size_t>(averagePeriod);
    // The ROC of bar t, computed whatever the close N bars before; a select keeps 0 where it is 0.
    const auto rocAt = [close, n](std::size_t t) {
        const double before = close[t - n];
        const auto value = static_cast<float>(100.0 * (static_cast<double>(close[t]) - before) / before);
        return select(before != 0.0, value, 0.0f);
    };
    // The ROC up to the average's seed bar, the seed as seededAverage64 sums it, then the two together.
    for (std::size_t t = 0; t < m; ++t) out[t] = t < n ? 0.0f : rocAt(t);
    double sum = 0.0;
    for (std::size_t t = 0; t < m; ++t) sum += static_cast<double>(out[t]);
    float previous = static_cast<float>(sum / static_cast<double>(averagePeriod));
    std::fill(average.begin(), average.begin() + static_cast<std::ptrdiff_t>(m - 1), out[0]);
    average[m - 1] = previous;
    const double a = 2.0 / (static_cast<double>(averagePeriod) + 1.0);
    const double b = 1.0 - a;
    const auto step = [&](std::size_t t, float x) {
        out[t] = x;
        previous = static_cast<float>(a * static_cast<double>(x) + b * static_cast<double>(previous));
        average[t] = previous;
        each(t);
    };
    std::size_t t = m;
    for (; t < std::min(n, k); ++t) step(t, 0.0f);
    for (; t < k; ++t) step(t, rocAt(t));
}

}  // namespace kalviren::analysis::detail
