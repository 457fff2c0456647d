// OBV: the running sum of the volume, in millions, signed by the direction of the close.

#include "analysis/average.h"
#include "analysis/indicators.h"

namespace kalviren::analysis {

std::vector<float> obv(std::span<const Bar> bars) {
    const std::size_t k = bars.size();
    std::vector<float> out(k, 0.0f);
    for (std::size_t t = 1; t < k; ++t) {
        const float now = bars[t].chiusura;
        const float before = bars[t - 1].chiusura;
        const double step = static_cast<double>(bars[t].volume) / 1'000'000.0;
        const double previous = out[t - 1];
        out[t] = now == before ? out[t - 1] : static_cast<float>(now > before ? previous + step : previous - step);
    }
    return out;
}

OscillatorSeries calcOBV(std::span<const Bar> bars, const AnalysisParams& p) {
    if (p.GGMediaOBV <= 0) return {std::vector<float>(bars.size()), std::vector<float>(bars.size())};
    std::vector<float> x = obv(bars);
    std::vector<float> y = seededAverage32(x, p.GGMediaOBV);
    return {std::move(x), std::move(y)};
}

}  // namespace kalviren::analysis
