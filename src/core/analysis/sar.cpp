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
    // Two loops, one per trend: a bar that goes on with the trend stays in its loop, and a reversal
    // (rare next to the bars that go on) leaves it. Within a loop the extreme and the comparisons
    // are those of one side only, so the chain from one bar's stop to the next is short.
    std::size_t t = 2;
    while (t < k) {
        if (isLong) {
            for (; t < k; ++t) {
                float s = sar[t - 1] + acceleration * (extremeLong - sar[t - 1]);
                if (low[t] < s) break;
                const bool newHigh = high[t] > extremeLong;
                extremeLong = detail::select(newHigh, high[t], extremeLong);
                acceleration = detail::select(newHigh, std::min(acceleration + kStep, kMax), acceleration);
                sar[t] = CheckMin(s, low[t - 1], low[t - 2]);
            }
            if (t == k) break;
            sar[t] = extremeLong;  // the stop turns to the highest high of the long trend
            extremeShort = low[t];
            acceleration = kStart;
            isLong = false;
        } else {
            for (; t < k; ++t) {
                float s = sar[t - 1] + acceleration * (extremeShort - sar[t - 1]);
                if (high[t] > s) break;
                const bool newLow = low[t] < extremeShort;
                extremeShort = detail::select(newLow, low[t], extremeShort);
                acceleration = detail::select(newLow, std::min(acceleration + kStep, kMax), acceleration);
                sar[t] = CheckMax(s, high[t - 1], high[t - 2]);
            }
            if (t == k) break;
            sar[t] = extremeShort;
            extremeLong = high[t];
            acceleration = kStart;
            isLong = true;
        }
        ++t;
    }
}

}  // namespace kalviren::analysis
