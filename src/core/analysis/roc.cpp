// ROC: the percentage change of the close over N bars.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/select.h"

#include <algorithm>
#include <cassert>

namespace kalviren::analysis {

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
    const std::size_t k = close.size();
    assert(out.size() == k && average.size() == k);
    if (period <= 0 || averagePeriod <= 0 || static_cast<std::size_t>(averagePeriod) >= k) {
        roc(close, period, out);
        seededAverage64(out, averagePeriod, average);
        return;
    }
    const auto n = static_cast<std::size_t>(period);
    const auto m = static_cast<std::size_t>(averagePeriod);
    // The ROC of bar t, computed whatever the close N bars before; a select keeps 0 where it is 0.
    const auto rocAt = [close, n](std::size_t t) {
        const double before = close[t - n];
        const auto value = static_cast<float>(100.0 * (static_cast<double>(close[t]) - before) / before);
        return detail::select(before != 0.0, value, 0.0f);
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
    };
    std::size_t t = m;
    for (; t < std::min(n, k); ++t) step(t, 0.0f);
    for (; t < k; ++t) step(t, rocAt(t));
}

void calcROC(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace&) {
    if (p.GGBaseROC <= 0 || p.GGMediaMROC <= 0) return clear(out);
    roc(bars.chiusura, p.GGBaseROC, out.indicator);
    seededAverage32(out.indicator, p.GGMediaMROC, out.average);
}

}  // namespace kalviren::analysis
