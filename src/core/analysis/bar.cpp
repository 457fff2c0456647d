#include "analysis/bar.h"

namespace kalviren::analysis {

void fillDifferenza(std::span<Bar> bars) {
    for (std::size_t t = 0; t < bars.size(); ++t) {
        // The archive's rule: (close / previous close - 1) * 100, 0 when either close is 0.
        const double previous = t == 0 ? 0.0 : static_cast<double>(bars[t - 1].chiusura);
        const double close = bars[t].chiusura;
        bars[t].differenza =
            previous == 0.0 || close == 0.0 ? 0.0f : static_cast<float>((close / previous - 1.0) * 100.0);
    }
}

std::vector<float> closes(std::span<const Bar> bars) {
    std::vector<float> c(bars.size());
    for (std::size_t t = 0; t < bars.size(); ++t) c[t] = bars[t].chiusura;
    return c;
}

}  // namespace kalviren::analysis
