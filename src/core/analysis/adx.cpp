// ADX: directional movement, true range, the two DI lines smoothed in place, DX, and DX smoothed
// in place again, all with the one period N.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/select.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace kalviren::analysis {

namespace {

// The in-place smoothing: positions 1..N-1 first take the value at position 1, so the seed at N
// averages N-1 copies of it with the value at N; later positions are the ordinary float step.
void smoothInPlace(std::span<float> x, int period) {
    const auto n = static_cast<std::size_t>(period);
    if (!x.empty()) std::fill(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(std::min(n - 1, x.size())), x[0]);
    seededAverage32(x, period, x);
}

}  // namespace

void adx(std::span<const float> massimo, std::span<const float> minimo, std::span<const float> chiusura, int period,
         std::span<float> out, Workspace& ws) {
    const std::size_t k = chiusura.size();
    assert(out.size() == k && massimo.size() == k && minimo.size() == k);
    if (period <= 0 || k == 0) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    const auto n = static_cast<std::size_t>(period);

    // Bar 1 has no movement and no range.
    Workspace::Frame frame(ws);
    const std::span<float> plusDI = ws.take<float>(k), minusDI = ws.take<float>(k);
    plusDI[0] = minusDI[0] = 0.0f;
    // Every choice below is made without a branch (select.h): the moves follow the prices.
    for (std::size_t t = 1; t < k; ++t) {
        // The larger of the two absolute moves decides; its sign gives the direction.
        const double highMove = static_cast<double>(massimo[t]) - massimo[t - 1];
        const double lowMove = static_cast<double>(minimo[t]) - minimo[t - 1];
        const double move = detail::select(std::fabs(lowMove) > std::fabs(highMove), lowMove, highMove);
        const auto plusDM = static_cast<float>(detail::select(move > 0, std::fabs(move), 0.0));
        const auto minusDM = static_cast<float>(detail::select(move > 0, 0.0, std::fabs(move)));

        const double inBar = std::fabs(static_cast<double>(massimo[t]) - minimo[t]);
        const double fromHigh = std::fabs(static_cast<double>(massimo[t]) - chiusura[t - 1]);
        const double fromLow = std::fabs(static_cast<double>(minimo[t]) - chiusura[t - 1]);
        double range = detail::select(fromHigh > inBar, fromHigh, inBar);
        range = detail::select(fromLow > range, fromLow, range);
        const auto tr = static_cast<float>(range);
        const bool some = tr != 0.0f;
        plusDI[t] = detail::select(some, static_cast<float>(100.0 * (static_cast<double>(plusDM) / tr)), 0.0f);
        minusDI[t] = detail::select(some, static_cast<float>(100.0 * (static_cast<double>(minusDM) / tr)), 0.0f);
    }
    smoothInPlace(plusDI, period);
    smoothInPlace(minusDI, period);

    // DX into out, then smoothed there.
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(n - 1, k)), 0.0f);
    for (std::size_t t = n - 1; t < k; ++t) {
        const double sum = static_cast<double>(plusDI[t]) + minusDI[t];
        const auto dx = static_cast<float>(100.0 * std::fabs(static_cast<double>(plusDI[t]) - minusDI[t]) / sum);
        out[t] = detail::select(sum != 0.0, dx, 0.0f);
    }
    smoothInPlace(out, period);
}

void calcADX(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws) {
    if (p.GGBaseADX <= 0 || p.GGMediaADX <= 0) return clear(out);
    adx(bars.massimo, bars.minimo, bars.chiusura, p.GGBaseADX, out.indicator, ws);
    seededAverage32(out.indicator, p.GGMediaADX, out.average);
}

}  // namespace kalviren::analysis
