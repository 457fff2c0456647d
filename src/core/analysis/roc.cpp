// ROC: the percentage change of the close over N bars.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/rocaverage.h"

#include <algorithm>
#include <cassert>

namespace kalviren::analysis {

// Bars before the period, and bars whose close N bars earlier is 0, keep the 0 from the fill; e.g.
// period 1 with closes 100 then 110 gives 10 at bar 1.
void roc(std::span<const float> close, int period, std::span<float> out) {
    const std::size_t k = close.size();
    assert(out.size() == k);
    std::fill(out.begin(), out.end(), 0.0f);
    if (period <= 0) return;
    const auto n = static_cast<std::size_t>(period);
    for (std::size_t t = n; t < k; ++t) {
        const double before = close[t - n];
        if (before != 0.0) out[t] = static_cast<float>(100.0 * (static_cast<double>(close[t]) - before) / before);
    }
}

void rocWithAverage64(std::span<const float> close, int period, int averagePeriod, std::span<float> out,
                      std::span<float> average) {
    // The empty callback turns the shared one-pass routine into a plain ROC plus its 64-bit
    // average.
    detail::rocWithAverage64Each(close, period, averagePeriod, out, average, [](std::size_t) {});
}

void calcROC(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace&) {
    // A non-positive base or average period zeroes both outputs.
    if (p.GGBaseROC <= 0 || p.GGMediaMROC <= 0) return clear(out);
    roc(bars.chiusura, p.GGBaseROC, out.indicator);
    seededAverage32(out.indicator, p.GGMediaMROC, out.average);
}

}  // namespace kalviren::analysis
