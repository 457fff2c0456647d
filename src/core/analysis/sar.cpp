// Parabolic SAR: the stop follows the extreme of the trend with a growing acceleration and turns
// when the price crosses it.

#include "analysis/overlays.h"

#include <algorithm>

namespace kalviren::analysis {

float CheckMin(float x, float y, float z) { return std::min({x, y, z}); }
float CheckMax(float x, float y, float z) { return std::max({x, y, z}); }

std::vector<float> parabolicSAR(std::span<const Bar> bars) {
    const std::size_t k = bars.size();
    std::vector<float> sar(k);
    for (std::size_t t = 0; t < k; ++t) sar[t] = bars[t].minimo;  // bar 2 keeps its low
    if (k == 0) return sar;
    sar[0] = bars[0].chiusura;

    constexpr float kStart = 0.02f, kStep = 0.02f, kMax = 0.2f;
    bool isLong = true;
    float acceleration = kStart;
    float extremeLong = bars[0].massimo;
    float extremeShort = bars[0].minimo;
    for (std::size_t t = 2; t < k; ++t) {
        const Bar& b = bars[t];
        const float extreme = isLong ? extremeLong : extremeShort;
        float s = sar[t - 1] + acceleration * (extreme - sar[t - 1]);
        // The trend at the start of the bar decides which crossing is a reversal.
        if (isLong && b.minimo < s) {
            isLong = false;
            s = extremeLong;
            extremeShort = b.minimo;
            acceleration = kStart;
        } else if (!isLong && b.massimo > s) {
            isLong = true;
            s = extremeShort;
            extremeLong = b.massimo;
            acceleration = kStart;
        } else if (isLong) {
            if (b.massimo > extremeLong) {
                extremeLong = b.massimo;
                acceleration = CheckMin(acceleration + kStep, kMax, kMax);
            }
            s = CheckMin(s, bars[t - 1].minimo, bars[t - 2].minimo);
        } else {
            if (b.minimo < extremeShort) {
                extremeShort = b.minimo;
                acceleration = std::min(acceleration + kStep, kMax);
            }
            s = CheckMax(s, bars[t - 1].massimo, bars[t - 2].massimo);
        }
        sar[t] = s;
    }
    return sar;
}

}  // namespace kalviren::analysis
