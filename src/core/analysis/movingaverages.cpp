// MM1..MM3 and the volume average: 64-bit seeded averages stored as floats.

#include "analysis/average.h"
#include "analysis/overlays.h"

namespace kalviren::analysis {

void movingAverage(std::span<const float> close, int period, std::span<float> out) {
    seededAverage64(close, period, out);
}

void volumeAverage(std::span<const float> volume, int period, std::span<float> out) {
    seededAverage64(volume, period, out);
}

}  // namespace kalviren::analysis
