// Parabolic SAR: the stop follows the extreme of the trend with a growing acceleration and turns
// when the price crosses it.

#include "analysis/overlays.h"
#include "analysis/select.h"

#include <algorithm>
#include <cassert>

namespace kalviren::analysis {

float CheckMin(float x, float y, float z) { return std::min({x, y, z}); }
float CheckMax(float x, float y, float z) { return std::max({x, y, z}); }

void parabolicSAR(const BarColumns& bars, std::span<float> sar) {
    const std::size_t k = bars.size();
    assert(sar.size() == k);
    if (k == 0) return;
    const std::span<const float> high = bars.massimo, low = bars.minimo;
    sar[0] = bars.chiusura[0];
    if (k > 1) sar[1] = low[1];  // bar 2 keeps its low

    constexpr float kStart = 0.02f, kStep = 0.02f, kMax = 0.2f;
    bool isLong = true;
    float acceleration = kStart;
    float extremeLong = high[0];
    float extremeShort = low[0];
    // Every bar computes both ways the trend can go on and both reversals, and keeps the one that
    // applies with choices made without a branch (select.h): whether the price crosses the stop
    // follows the prices, which a branch predictor cannot learn.
    for (std::size_t t = 2; t < k; ++t) {
        const float extreme = detail::select(isLong, extremeLong, extremeShort);
        const float s = sar[t - 1] + acceleration * (extreme - sar[t - 1]);
        // The trend at the start of the bar decides which crossing is a reversal.
        const bool turnsShort = isLong & (low[t] < s);
        const bool turnsLong = (!isLong) & (high[t] > s);
        const bool newHigh = isLong & (!turnsShort) & (high[t] > extremeLong);
        const bool newLow = (!isLong) & (!turnsLong) & (low[t] < extremeShort);
        const float faster = std::min(acceleration + kStep, kMax);
        const float goingOn = detail::select(isLong, CheckMin(s, low[t - 1], low[t - 2]), CheckMax(s, high[t - 1], high[t - 2]));

        sar[t] = detail::select(turnsShort, extremeLong, detail::select(turnsLong, extremeShort, goingOn));
        acceleration = detail::select(turnsShort | turnsLong, kStart, detail::select(newHigh | newLow, faster, acceleration));
        extremeLong = detail::select(turnsLong | newHigh, high[t], extremeLong);
        extremeShort = detail::select(turnsShort | newLow, low[t], extremeShort);
        isLong = (isLong & (!turnsShort)) | turnsLong;
    }
}

}  // namespace kalviren::analysis
