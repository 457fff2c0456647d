// "Stocastico": where the close sits between the highest and the lowest close of the last N bars,
// smoothed into the slow %K. The window's extremes come from two monotonic queues, so each bar costs
// O(1) whatever N, and the extremes are exactly the ones a search over the window finds.

#include "analysis/average.h"
#include "analysis/indicators.h"

#include <algorithm>
#include <bit>

namespace kalviren::analysis {

namespace {

// Indices of the window's candidates for its extreme, best first; each index enters and leaves
// once. Between a push and the drop that follows it the queue holds at most n + 1 indices, so a
// ring of n + 1 (rounded up to a power of two) is enough.
class ExtremeQueue {
public:
    explicit ExtremeQueue(std::size_t window) : m_index(std::bit_ceil(window + 1)), m_mask(m_index.size() - 1) {}

    template <typename Better>
    void push(std::span<const Bar> bars, std::size_t t, Better better) {
        while (m_tail > m_head && !better(bars[at(m_tail - 1)].chiusura, bars[t].chiusura)) --m_tail;
        m_index[m_tail++ & m_mask] = t;
    }
    void dropBefore(std::size_t first) {
        while (at(m_head) < first) ++m_head;
    }
    std::size_t front() const { return at(m_head); }

private:
    std::size_t at(std::size_t position) const { return m_index[position & m_mask]; }

    std::vector<std::size_t> m_index;
    std::size_t m_mask;
    std::size_t m_head = 0;  // positions grow without end; the mask maps them into the ring
    std::size_t m_tail = 0;
};

constexpr float kLowestStart = 10'000'000.0f;  // the search takes closes to lie below ten million

}  // namespace

std::vector<float> stocasticoRaw(std::span<const Bar> bars, int period) {
    const std::size_t k = bars.size();
    std::vector<float> raw(k, 0.0f);
    if (period <= 0) return raw;
    const auto n = static_cast<std::size_t>(period);
    std::fill(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(std::min(n, k)), 50.0f);
    if (k <= n) return raw;

    ExtremeQueue highest(n), lowest(n);
    const auto higher = [](float kept, float incoming) { return kept > incoming; };
    const auto lower = [](float kept, float incoming) { return kept < incoming; };
    for (std::size_t t = 0; t < k; ++t) {
        highest.push(bars, t, higher);
        lowest.push(bars, t, lower);
        if (t < n) continue;
        highest.dropBefore(t + 1 - n);
        lowest.dropBefore(t + 1 - n);
        const float h = std::max(0.0f, bars[highest.front()].chiusura);
        const float lo = std::min(kLowestStart, bars[lowest.front()].chiusura);
        raw[t] = h == lo ? raw[t - 1]
                         : static_cast<float>(100.0 * (static_cast<double>(bars[t].chiusura) - lo) /
                                              (static_cast<double>(h) - lo));
    }
    return raw;
}

std::vector<float> stocastico(std::span<const Bar> bars, int period) {
    if (period <= 0) return std::vector<float>(bars.size());
    return seededAverage32(stocasticoRaw(bars, period), 3);  // 0.5 of the raw value, 0.5 of the bar before
}

OscillatorSeries calcStocastico(std::span<const Bar> bars, const AnalysisParams& p) {
    if (p.GGBaseStocastico <= 0 || p.GGMediaStocastico <= 0)
        return {std::vector<float>(bars.size()), std::vector<float>(bars.size())};
    std::vector<float> x = stocastico(bars, p.GGBaseStocastico);
    std::vector<float> y = seededAverage32(x, p.GGMediaStocastico);
    return {std::move(x), std::move(y)};
}

}  // namespace kalviren::analysis
