// MM1..MM3 and the volume average: 64-bit seeded averages stored as floats.

#include "analysis/average.h"
#include "analysis/overlays.h"

namespace kalviren::analysis {

std::vector<float> movingAverage(std::span<const Bar> bars, int period) {
    return seededAverage64(closes(bars), period);
}

std::vector<float> volumeAverage(std::span<const Bar> bars, int period) {
    std::vector<float> v(bars.size());
    for (std::size_t t = 0; t < bars.size(); ++t) v[t] = bars[t].volume;
    return seededAverage64(v, period);
}

}  // namespace kalviren::analysis
