// "Pista Ciclica": the distance of the close from its own seeded average, in percent of the close.

#include "analysis/average.h"
#include "analysis/indicators.h"

namespace kalviren::analysis {

std::vector<float> pistaCiclica(std::span<const Bar> bars, int period) {
    const std::size_t k = bars.size();
    std::vector<float> out(k, 0.0f);
    if (period <= 0) return out;
    const std::vector<float> track = seededAverage64(closes(bars), period);
    for (auto t = static_cast<std::size_t>(period); t < k; ++t) {
        const double c = bars[t].chiusura;
        if (c != 0.0) out[t] = static_cast<float>(100.0 * (c - static_cast<double>(track[t])) / c);
    }
    return out;
}

OscillatorSeries calcPistaCiclica(std::span<const Bar> bars, const AnalysisParams& p) {
    if (p.GGPistaC <= 0 || p.GGMediaPistaC <= 0) return {std::vector<float>(bars.size()), std::vector<float>(bars.size())};
    std::vector<float> x = pistaCiclica(bars, p.GGPistaC);
    std::vector<float> y = seededAverage32(x, p.GGMediaPistaC);
    return {std::move(x), std::move(y)};
}

}  // namespace kalviren::analysis
