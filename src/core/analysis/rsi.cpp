// RSI: plain sums of the gains and losses over the last N changes of the close, no smoothing.

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/select.h"
#include "analysis/windowsum.h"

#include <algorithm>
#include <cassert>

namespace kalviren::analysis {

namespace {

// The gains and the losses of a window, summed together.
struct GainLoss {
    double gain = 0.0;
    double loss = 0.0;
    GainLoss& operator+=(const GainLoss& o) {
        gain += o.gain;
        loss += o.loss;
        return *this;
    }
    friend GainLoss operator+(GainLoss a, const GainLoss& b) { return a += b; }
};

}  // namespace

void clear(OscillatorOut out) {
    std::fill(out.indicator.begin(), out.indicator.end(), 0.0f);
    std::fill(out.average.begin(), out.average.end(), 0.0f);
}

void rsi(std::span<const float> close, int period, std::span<float> out, Workspace& ws) {
    const std::size_t k = close.size();
    assert(out.size() == k);
    if (period <= 0) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    const auto n = static_cast<std::size_t>(period);
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(n, k)), 50.0f);

    // Index t holds the change c[t] - c[t-1] (none at t = 0); a change of 0 counts in neither sum.
    const auto change = [close](std::size_t t) {
        const double d = t == 0 ? 0.0 : static_cast<double>(close[t]) - static_cast<double>(close[t - 1]);
        return GainLoss{detail::positivePart(d), detail::negativePart(d)};
    };
    // The window of bar i > N holds the changes of bars i-N+1 .. i.
    detail::forEachWindowSum<GainLoss>(
        k, n, change,
        [out, n](std::size_t t, const GainLoss& s) {
            if (t < n) return;
            // The ratio is computed whatever the sums (without a loss it is not a number); where a
            // sum is 0 the choice, made without a branch, replaces it.
            const auto ratio = static_cast<float>(100.0 - 100.0 / (1.0 + s.gain / s.loss));
            const bool noGain = s.gain == 0.0;
            out[t] = detail::select(s.loss == 0.0, detail::select(noGain, 50.0f, 100.0f), detail::select(noGain, 0.0f, ratio));
        },
        ws);
}

void calcRSI(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws) {
    if (p.GGBaseRSI <= 0 || p.GGMediaMRSI <= 0) return clear(out);
    rsi(bars.chiusura, p.GGBaseRSI, out.indicator, ws);
    seededAverage32(out.indicator, p.GGMediaMRSI, out.average);
}

}  // namespace kalviren::analysis
