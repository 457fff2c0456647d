// "Stocastico": where the close sits between the highest and the lowest close of the last N bars,
// smoothed into the slow %K. The window's extremes come from running extremes over blocks of N
// bars: with the series cut into blocks of N, a window is the tail of one block and the head of the
// next, so its extreme is the larger of the tail's (kept from the end of its block backwards) and
// the head's (kept from the start forwards). Each bar costs O(1) whatever N, without a branch on the
// prices, and the extremes are exactly the ones a search over the window finds.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/select.h"

#include <algorithm>
#include <cassert>

namespace kalviren::analysis {

namespace {

constexpr float kLowestStart = 10'000'000.0f;  // the search takes closes to lie below ten million

}  // namespace

void stocasticoRaw(std::span<const float> close, int period, std::span<float> raw, Workspace& ws) {
    const std::size_t k = close.size();
    assert(raw.size() == k);
    if (period <= 0) {
        std::fill(raw.begin(), raw.end(), 0.0f);
        return;
    }
    const auto n = static_cast<std::size_t>(period);
    std::fill(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(std::min(n, k)), 50.0f);
    if (k <= n) return;

    // head*[t]: extreme from the start of t's block to t; tail*[t]: from t to the end of its block.
    Workspace::Frame frame(ws);
    const std::span<float> headHigh = ws.take<float>(k), headLow = ws.take<float>(k);
    const std::span<float> tailHigh = ws.take<float>(k), tailLow = ws.take<float>(k);
    for (std::size_t start = 0; start < k; start += n) {
        const std::size_t end = std::min(start + n, k);
        headHigh[start] = headLow[start] = close[start];
        for (std::size_t t = start + 1; t < end; ++t) {
            headHigh[t] = std::max(headHigh[t - 1], close[t]);
            headLow[t] = std::min(headLow[t - 1], close[t]);
        }
        tailHigh[end - 1] = tailLow[end - 1] = close[end - 1];
        for (std::size_t t = end - 1; t-- > start;) {
            tailHigh[t] = std::max(tailHigh[t + 1], close[t]);
            tailLow[t] = std::min(tailLow[t + 1], close[t]);
        }
    }
    for (std::size_t t = n; t < k; ++t) {
        const std::size_t first = t + 1 - n;  // the window is first .. t
        const float h = std::max(0.0f, std::max(tailHigh[first], headHigh[t]));
        const float lo = std::min(kLowestStart, std::min(tailLow[first], headLow[t]));
        const auto value =
            static_cast<float>(100.0 * (static_cast<double>(close[t]) - lo) / (static_cast<double>(h) - lo));
        raw[t] = detail::select(h == lo, raw[t - 1], value);  // an even window repeats the bar before
    }
}

void stocastico(std::span<const float> close, int period, std::span<float> out, Workspace& ws) {
    if (period <= 0) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    stocasticoRaw(close, period, out, ws);
    seededAverage32(out, 3, out);  // 0.5 of the raw value, 0.5 of the bar before
}

void calcStocastico(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws) {
    if (p.GGBaseStocastico <= 0 || p.GGMediaStocastico <= 0) return clear(out);
    stocastico(bars.chiusura, p.GGBaseStocastico, out.indicator, ws);
    seededAverage32(out.indicator, p.GGMediaStocastico, out.average);
}

}  // namespace kalviren::analysis
