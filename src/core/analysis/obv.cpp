// OBV: the running sum of the volume, in millions, signed by the direction of the close.

#include "analysis/average.h"
#include "analysis/indicators.h"

#include <cassert>

namespace kalviren::analysis {

void obv(std::span<const float> close, std::span<const float> volume, std::span<float> out) {
    const std::size_t k = close.size();
    assert(out.size() == k && volume.size() == k);
    if (k == 0) return;
    out[0] = 0.0f;
    for (std::size_t t = 1; t < k; ++t) {
        const float now = close[t];
        const float before = close[t - 1];
        const double step = static_cast<double>(volume[t]) / 1'000'000.0;
        // Up, down or unchanged without a branch: the sign of the move times the step. Adding
        // -step is subtracting it, and adding 0 leaves the float as it was, bit for bit.
        const auto sign = static_cast<double>(static_cast<int>(now > before) - static_cast<int>(now < before));
        out[t] = static_cast<float>(static_cast<double>(out[t - 1]) + sign * step);
    }
}

void calcOBV(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace&) {
    if (p.GGMediaOBV <= 0) return clear(out);
    obv(bars.chiusura, bars.volume, out.indicator);
    seededAverage32(out.indicator, p.GGMediaOBV, out.average);
}

}  // namespace kalviren::analysis
