// ROC: the percentage change of the close over N bars.

#include "analysis/average.h"
#include "analysis/indicators.h"

namespace kalviren::analysis {

std::vector<float> roc(std::span<const Bar> bars, int period) {
    const std::size_t k = bars.size();
    std::vector<float> out(k, 0.0f);
    if (period <= 0) return out;
    const auto n = static_cast<std::size_t>(period);
    for (std::size_t t = n; t < k; ++t) {
        const double before = bars[t - n].chiusura;
        if (before != 0.0) out[t] = static_cast<float>(100.0 * (static_cast<double>(bars[t].chiusura) - before) / before);
    }
    return out;
}

OscillatorSeries calcROC(std::span<const Bar> bars, const AnalysisParams& p) {
    if (p.GGBaseROC <= 0 || p.GGMediaMROC <= 0) return {std::vector<float>(bars.size()), std::vector<float>(bars.size())};
    std::vector<float> x = roc(bars, p.GGBaseROC);
    std::vector<float> y = seededAverage32(x, p.GGMediaMROC);
    return {std::move(x), std::move(y)};
}

}  // namespace kalviren::analysis
