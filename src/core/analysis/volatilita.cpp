// "Volatilità Storica": the annualised deviation of the percentage changes over N bars.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/windowsum.h"

#include <algorithm>
#include <cmath>

namespace kalviren::analysis {

std::vector<float> volatilita(std::span<const Bar> bars, int period) {
    const std::size_t k = bars.size();
    std::vector<float> out(k, 0.0f);
    if (period <= 0 || k == 0) return out;
    const auto n = static_cast<std::size_t>(period);
    const auto count = static_cast<double>(n);

    // The mean m ending at every bar, kept as floats; before bar N, the first change. Bars before N
    // carry it as their value.
    std::vector<float> mean(k, bars[0].differenza);
    detail::forEachWindowSum<double>(
        k, n, [bars](std::size_t t) { return static_cast<double>(bars[t].differenza); },
        [&mean, count](std::size_t t, double sum) { mean[t] = static_cast<float>(sum / count); });
    std::copy(mean.begin(), mean.begin() + static_cast<std::ptrdiff_t>(std::min(n - 1, k)), out.begin());

    // Each change against the mean of its own bar.
    const auto squared = [bars, &mean](std::size_t t) {
        const double distance = static_cast<double>(bars[t].differenza) - static_cast<double>(mean[t]);
        return distance * distance;
    };
    const double annual = std::sqrt(252.0);
    detail::forEachWindowSum<double>(k, n, squared, [&out, count, annual](std::size_t t, double sum) {
        out[t] = static_cast<float>(std::sqrt(sum / count) * annual);
    });
    return out;
}

OscillatorSeries calcVolatilita(std::span<const Bar> bars, const AnalysisParams& p) {
    if (p.GGBaseVolatilita <= 0 || p.GGMediaVolatilita <= 0)
        return {std::vector<float>(bars.size()), std::vector<float>(bars.size())};
    std::vector<float> x = volatilita(bars, p.GGBaseVolatilita);
    std::vector<float> y = seededAverage32(x, p.GGMediaVolatilita);
    return {std::move(x), std::move(y)};
}

}  // namespace kalviren::analysis
