// Bollinger bands: the mean of the last N closes plus and minus k deviations.

#include "analysis/overlays.h"
#include "analysis/windowsum.h"

#include <algorithm>
#include <cmath>

namespace kalviren::analysis {

BollingerBands bollingerBands(std::span<const Bar> bars, int period, float deviations) {
    const std::size_t k = bars.size();
    BollingerBands bands{std::vector<float>(k, 0.0f), std::vector<float>(k, 0.0f)};
    if (period <= 0 || k == 0) return bands;
    const auto n = static_cast<std::size_t>(period);
    const auto count = static_cast<double>(n);

    // The middle line (kept as floats, not returned): the first close before bar N, where both
    // bands are the middle line itself.
    std::vector<float> middle(k, bars[0].chiusura);
    detail::forEachWindowSum<double>(
        k, n, [bars](std::size_t t) { return static_cast<double>(bars[t].chiusura); },
        [&middle, count](std::size_t t, double sum) { middle[t] = static_cast<float>(sum / count); });
    const auto before = static_cast<std::ptrdiff_t>(std::min(n - 1, k));
    std::copy(middle.begin(), middle.begin() + before, bands.superiore.begin());
    std::copy(middle.begin(), middle.begin() + before, bands.inferiore.begin());

    // Each close against the middle line of its own bar.
    const auto squared = [bars, &middle](std::size_t t) {
        const double distance = static_cast<double>(bars[t].chiusura) - static_cast<double>(middle[t]);
        return distance * distance;
    };
    const double factor = deviations;
    detail::forEachWindowSum<double>(k, n, squared, [&](std::size_t t, double sum) {
        const double width = factor * std::sqrt(sum / count);
        bands.superiore[t] = static_cast<float>(static_cast<double>(middle[t]) + width);
        bands.inferiore[t] = static_cast<float>(static_cast<double>(middle[t]) - width);
    });
    return bands;
}

}  // namespace kalviren::analysis
