// "Volatilità Storica": the annualised deviation of the percentage changes over N bars.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/windowsum.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace kalviren::analysis {

void volatilita(std::span<const float> differenza, int period, std::span<float> out, Workspace& ws) {
    const std::size_t k = differenza.size();
    assert(out.size() == k);
    if (period <= 0 || k == 0) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    const auto n = static_cast<std::size_t>(period);
    const auto count = static_cast<double>(n);

    // The mean m ending at every bar, kept as floats; before bar N, the first change. Bars before N
    // carry it as their value.
    Workspace::Frame frame(ws);
    const std::span<float> mean = ws.take<float>(k);
    std::fill(mean.begin(), mean.end(), differenza[0]);
    detail::forEachWindowSum<double>(
        k, n, [differenza](std::size_t t) { return static_cast<double>(differenza[t]); },
        [mean, count](std::size_t t, double sum) { mean[t] = static_cast<float>(sum / count); }, ws);
    std::copy(mean.begin(), mean.begin() + static_cast<std::ptrdiff_t>(std::min(n - 1, k)), out.begin());

    // Each change against the mean of its own bar.
    const auto squared = [differenza, mean](std::size_t t) {
        const double distance = static_cast<double>(differenza[t]) - static_cast<double>(mean[t]);
        return distance * distance;
    };
    const double annual = std::sqrt(252.0);
    detail::forEachWindowSum<double>(
        k, n, squared,
        [out, count, annual](std::size_t t, double sum) { out[t] = static_cast<float>(std::sqrt(sum / count) * annual); },
        ws);
}

void calcVolatilita(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws) {
    if (p.GGBaseVolatilita <= 0 || p.GGMediaVolatilita <= 0) return clear(out);
    volatilita(bars.differenza, p.GGBaseVolatilita, out.indicator, ws);
    seededAverage32(out.indicator, p.GGMediaVolatilita, out.average);
}

}  // namespace kalviren::analysis
