// "Pista Ciclica": the distance of the close from its own seeded average, in percent of the close.

#include "analysis/average.h"
#include "analysis/indicators.h"

#include <algorithm>
#include <cassert>

namespace kalviren::analysis {

void pistaCiclica(std::span<const float> close, int period, std::span<float> out) {
    const std::size_t k = close.size();
    assert(out.size() == k);
    if (period <= 0) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    // The track is computed into out itself; each bar then turns its own track value into the
    // distance, so no second array is needed.
    seededAverage64(close, period, out);
    const std::size_t from = std::min(static_cast<std::size_t>(period), k);
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(from), 0.0f);
    for (std::size_t t = from; t < k; ++t) {
        const double c = close[t];
        out[t] = c != 0.0 ? static_cast<float>(100.0 * (c - static_cast<double>(out[t])) / c) : 0.0f;
    }
}

void calcPistaCiclica(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace&) {
    if (p.GGPistaC <= 0 || p.GGMediaPistaC <= 0) return clear(out);
    pistaCiclica(bars.chiusura, p.GGPistaC, out.indicator);
    seededAverage32(out.indicator, p.GGMediaPistaC, out.average);
}

}  // namespace kalviren::analysis
