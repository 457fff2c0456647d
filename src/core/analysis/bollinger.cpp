// Bollinger bands: the mean of the last N closes plus and minus k deviations.

#include "analysis/overlays.h"
#include "analysis/windowsum.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace kalviren::analysis {

void bollingerBands(std::span<const float> close, int period, float deviations, std::span<float> superiore,
                    std::span<float> inferiore, Workspace& ws) {
    const std::size_t k = close.size();
    assert(superiore.size() == k && inferiore.size() == k);
    std::fill(superiore.begin(), superiore.end(), 0.0f);
    std::fill(inferiore.begin(), inferiore.end(), 0.0f);
    if (period <= 0 || k == 0) return;
    const auto n = static_cast<std::size_t>(period);
    const auto count = static_cast<double>(n);

    // The middle line (kept as floats, not returned): the first close before bar N, where both
    // bands are the middle line itself.
    Workspace::Frame frame(ws);
    const std::span<float> middle = ws.take<float>(k);
    std::fill(middle.begin(), middle.end(), close[0]);
    detail::forEachWindowSum<double>(
        k, n, [close](std::size_t t) { return static_cast<double>(close[t]); },
        [middle, count](std::size_t t, double sum) { middle[t] = static_cast<float>(sum / count); }, ws);
    const auto before = static_cast<std::ptrdiff_t>(std::min(n - 1, k));
    std::copy(middle.begin(), middle.begin() + before, superiore.begin());
    std::copy(middle.begin(), middle.begin() + before, inferiore.begin());

    // Each close against the middle line of its own bar.
    const auto squared = [close, middle](std::size_t t) {
        const double distance = static_cast<double>(close[t]) - static_cast<double>(middle[t]);
        return distance * distance;
    };
    const double factor = deviations;
    detail::forEachWindowSum<double>(
        k, n, squared,
        [&](std::size_t t, double sum) {
            const double width = factor * std::sqrt(sum / count);
            superiore[t] = static_cast<float>(static_cast<double>(middle[t]) + width);
            inferiore[t] = static_cast<float>(static_cast<double>(middle[t]) - width);
        },
        ws);
}

}  // namespace kalviren::analysis
