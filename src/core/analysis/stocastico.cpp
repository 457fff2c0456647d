// "Stocastico": where the close sits between the highest and the lowest close of the last N bars,
// smoothed into the slow %K. The window's extremes come from two monotonic queues, so each bar costs
// O(1) whatever N, and the extremes are exactly the ones a search over the window finds.

#include "analysis/average.h"
#include "analysis/indicators.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace kalviren::analysis {

namespace {

// Indices of the window's candidates for its extreme, best first; each index enters and leaves
// once. Between a push and the drop that follows it the queue holds at most n + 1 indices, so a
// ring of n + 1 (rounded up to a power of two) is enough; the ring comes from the workspace.
class ExtremeQueue {
public:
    ExtremeQueue(std::size_t window, Workspace& ws)
        : m_index(ws.take<std::size_t>(std::bit_ceil(window + 1))), m_mask(m_index.size() - 1) {}

    template <typename Better>
    void push(std::span<const float> close, std::size_t t, Better better) {
        while (m_tail > m_head && !better(close[at(m_tail - 1)], close[t])) --m_tail;
        m_index[m_tail++ & m_mask] = t;
    }
    void dropBefore(std::size_t first) {
        while (at(m_head) < first) ++m_head;
    }
    std::size_t front() const { return at(m_head); }

private:
    std::size_t at(std::size_t position) const { return m_index[position & m_mask]; }

    std::span<std::size_t> m_index;
    std::size_t m_mask;
    std::size_t m_head = 0;  // positions grow without end; the mask maps them into the ring
    std::size_t m_tail = 0;
};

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

    Workspace::Frame frame(ws);
    ExtremeQueue highest(n, ws), lowest(n, ws);
    const auto higher = [](float kept, float incoming) { return kept > incoming; };
    const auto lower = [](float kept, float incoming) { return kept < incoming; };
    for (std::size_t t = 0; t < k; ++t) {
        highest.push(close, t, higher);
        lowest.push(close, t, lower);
        if (t < n) continue;
        highest.dropBefore(t + 1 - n);
        lowest.dropBefore(t + 1 - n);
        const float h = std::max(0.0f, close[highest.front()]);
        const float lo = std::min(kLowestStart, close[lowest.front()]);
        raw[t] = h == lo ? raw[t - 1]
                         : static_cast<float>(100.0 * (static_cast<double>(close[t]) - lo) /
                                              (static_cast<double>(h) - lo));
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
