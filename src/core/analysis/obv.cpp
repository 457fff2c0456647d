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
        const double previous = out[t - 1];
        out[t] = now == before ? out[t - 1] : static_cast<float>(now > before ? previous + step : previous - step);
    }
}

void calcOBV(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace&) {
    if (p.GGMediaOBV <= 0) return clear(out);
    obv(bars.chiusura, bars.volume, out.indicator);
    seededAverage32(out.indicator, p.GGMediaOBV, out.average);
}

}  // namespace kalviren::analysis
