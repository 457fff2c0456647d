// The secondary trading system: crossings of the selected oscillator with its average, filtered by
// the oscillator's threshold.

#include "analysis/tradingsystems.h"

#include <algorithm>
#include <cmath>

namespace kalviren::analysis {

void secondarySystem(const OscillatorDef& def, std::span<const float> x, std::span<const float> y, ScaleBounds bounds,
                  const AnalysisParams& p, std::span<std::int32_t> codes) {
    const std::size_t k = std::min({codes.size(), x.size(), y.size()});
    const auto warmUpBars = static_cast<std::size_t>(std::max(warmUp(def, p), 0));
    const double soglia = p.*def.soglia;
    const double upper = bounds.upper;

    // RSI and stochastic: the average in the upper band or the oscillator in the lower band, whatever
    // the direction of the crossing. The others: the average at least S% of the scale's upper bound.
    const auto passes = [&](std::size_t t) {
        const double ax = std::fabs(static_cast<double>(x[t]));
        const double ay = std::fabs(static_cast<double>(y[t]));
        if (def.scale == ScaleKind::Fixed0To100) return ay >= 50.0 + 50.0 * soglia / 100.0 || ax <= 50.0 - 50.0 * soglia / 100.0;
        return ay >= upper * soglia / 100.0;
    };
    // A primary warm-up mark (-1) counts as no signal: the secondary's digit is added to 0.
    const auto add = [&](std::size_t t, std::int32_t amount) {
        if (codes[t] == kWarmUpCode) codes[t] = 0;
        codes[t] += amount;
    };

    bool bought = false;
    for (std::size_t t = 1; t < k; ++t) {
        if (t + 1 <= warmUpBars) {
            codes[t] = kWarmUpCode;
            continue;
        }
        // & rather than &&: which line lies above follows the prices, so a branch would often miss.
        const bool upwards = (y[t - 1] > x[t - 1]) & (x[t] > y[t]);
        const bool downwards = (x[t - 1] > y[t - 1]) & (y[t] > x[t]);
        if (upwards && passes(t)) {  // several buys may follow each other
            add(t, def.buyAddend);
            bought = true;
        } else if (downwards && bought && passes(t)) {
            add(t, 2 * def.buyAddend);
            bought = false;
        }
    }
}

}  // namespace kalviren::analysis
