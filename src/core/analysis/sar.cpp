// Parabolic SAR: the stop follows the extreme of the trend with a growing acceleration and turns
// when the price crosses it.

#include "analysis/overlays.h"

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
    for (std::size_t t = 2; t < k; ++t) {
        const float extreme = isLong ? extremeLong : extremeShort;
        float s = sar[t - 1] + acceleration * (extreme - sar[t - 1]);
        // The trend at the start of the bar decides which crossing is a reversal.
        if (isLong && low[t] < s) {
            isLong = false;
            s = extremeLong;
            extremeShort = low[t];
            acceleration = kStart;
        } else if (!isLong && high[t] > s) {
            isLong = true;
            s = extremeShort;
            extremeLong = high[t];
            acceleration = kStart;
        } else if (isLong) {
            if (high[t] > extremeLong) {
                extremeLong = high[t];
                acceleration = CheckMin(acceleration + kStep, kMax, kMax);
            }
            s = CheckMin(s, low[t - 1], low[t - 2]);
        } else {
            if (low[t] < extremeShort) {
                extremeShort = low[t];
                acceleration = std::min(acceleration + kStep, kMax);
            }
            s = CheckMax(s, high[t - 1], high[t - 2]);
        }
        sar[t] = s;
    }
}

}  // namespace kalviren::analysis
