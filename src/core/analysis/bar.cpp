#include "analysis/bar.h"

#include <cmath>
#include <limits>

namespace kalviren::analysis {

void fillDifferenza(std::span<Bar> bars) {
    for (std::size_t t = 0; t < bars.size(); ++t) {
        // The archive's rule: (close / previous close - 1) * 100, 0 when either close is 0.
        const double previous = t == 0 ? 0.0 : static_cast<double>(bars[t - 1].chiusura);
        const double close = bars[t].chiusura;
        const double change = previous == 0.0 || close == 0.0 ? 0.0 : (close / previous - 1.0) * 100.0;
        // A change no float can hold (1.7e38 over 2.9e-39) or a NaN is 0, never inf or NaN.
        const bool finite = std::isfinite(change) && std::fabs(change) <= std::numeric_limits<float>::max();
        bars[t].differenza = finite ? static_cast<float>(change) : 0.0f;
    }
}

std::vector<float> closes(std::span<const Bar> bars) {
    std::vector<float> c(bars.size());
    for (std::size_t t = 0; t < bars.size(); ++t) c[t] = bars[t].chiusura;
    return c;
}

}  // namespace kalviren::analysis
