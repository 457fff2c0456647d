// ADX: directional movement, true range, the two DI lines smoothed in place, DX, and DX smoothed
// in place again, all with the one period N.

#include "analysis/average.h"
#include "analysis/indicators.h"

#include <algorithm>
#include <cmath>

namespace kalviren::analysis {

namespace {

// The in-place smoothing: positions 1..N-1 first take the value at position 1, so the seed at N
// averages N-1 copies of it with the value at N; later positions are the ordinary float step.
std::vector<float> smoothInPlace(std::vector<float> x, int period) {
    const auto n = static_cast<std::size_t>(period);
    if (!x.empty()) std::fill(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(std::min(n - 1, x.size())), x[0]);
    return seededAverage32(x, period);
}

}  // namespace

std::vector<float> adx(std::span<const Bar> bars, int period) {
    const std::size_t k = bars.size();
    if (period <= 0 || k == 0) return std::vector<float>(k);
    const auto n = static_cast<std::size_t>(period);

    // Bar 1 has no movement and no range.
    std::vector<float> plusDI(k, 0.0f), minusDI(k, 0.0f);
    for (std::size_t t = 1; t < k; ++t) {
        const Bar& b = bars[t];
        const Bar& before = bars[t - 1];
        // The larger of the two absolute moves decides; its sign gives the direction.
        double move = static_cast<double>(b.massimo) - before.massimo;
        const double lowMove = static_cast<double>(b.minimo) - before.minimo;
        if (std::fabs(lowMove) > std::fabs(move)) move = lowMove;
        const auto plusDM = static_cast<float>(move > 0 ? std::fabs(move) : 0.0);
        const auto minusDM = static_cast<float>(move > 0 ? 0.0 : std::fabs(move));

        double range = std::fabs(static_cast<double>(b.massimo) - b.minimo);
        const double fromHigh = std::fabs(static_cast<double>(b.massimo) - before.chiusura);
        if (fromHigh > range) range = fromHigh;
        const double fromLow = std::fabs(static_cast<double>(b.minimo) - before.chiusura);
        if (fromLow > range) range = fromLow;
        const auto tr = static_cast<float>(range);
        if (tr != 0.0f) {
            plusDI[t] = static_cast<float>(100.0 * (static_cast<double>(plusDM) / tr));
            minusDI[t] = static_cast<float>(100.0 * (static_cast<double>(minusDM) / tr));
        }
    }
    plusDI = smoothInPlace(std::move(plusDI), period);
    minusDI = smoothInPlace(std::move(minusDI), period);

    std::vector<float> dx(k, 0.0f);
    for (std::size_t t = n - 1; t < k; ++t) {
        const double sum = static_cast<double>(plusDI[t]) + minusDI[t];
        if (sum != 0.0) dx[t] = static_cast<float>(100.0 * std::fabs(static_cast<double>(plusDI[t]) - minusDI[t]) / sum);
    }
    return smoothInPlace(std::move(dx), period);
}

OscillatorSeries calcADX(std::span<const Bar> bars, const AnalysisParams& p) {
    if (p.GGBaseADX <= 0 || p.GGMediaADX <= 0) return {std::vector<float>(bars.size()), std::vector<float>(bars.size())};
    std::vector<float> x = adx(bars, p.GGBaseADX);
    std::vector<float> y = seededAverage32(x, p.GGMediaADX);
    return {std::move(x), std::move(y)};
}

}  // namespace kalviren::analysis
