// MACD: fast (12) minus slow (26) seeded average of the close, both in float steps with fixed constants.

#include "analysis/average.h"
#include "analysis/indicators.h"

namespace kalviren::analysis {

namespace {

// The floats nearest to 2/27 and 25/27, and to 2/13 and 11/13. Each b is also 1 - a rounded to a
// float (1 - a itself, 0.9259259253740311 and 0.8461538404226303, needs more bits than a float has).
constexpr float kSlowA = 0.07407407462596893f;
constexpr float kSlowB = 0.9259259104728699f;
constexpr float kFastA = 0.1538461595773697f;
constexpr float kFastB = 0.8461538553237915f;
static_assert(kSlowA == 2.0f / 27.0f && kSlowB == 25.0f / 27.0f && kSlowB == 1.0f - kSlowA);
static_assert(kFastA == 2.0f / 13.0f && kFastB == 11.0f / 13.0f && kFastB == 1.0f - kFastA);

}  // namespace

std::vector<float> macd(std::span<const Bar> bars) {
    const std::vector<float> c = closes(bars);
    const std::vector<float> slow = seededAverage32(c, 26, kSlowA, kSlowB);
    std::vector<float> out = seededAverage32(c, 12, kFastA, kFastB);
    for (std::size_t t = 0; t < out.size(); ++t) out[t] -= slow[t];
    return out;
}

OscillatorSeries calcMACD(std::span<const Bar> bars, const AnalysisParams& p) {
    if (p.GGMediaMMACD <= 0) return {std::vector<float>(bars.size()), std::vector<float>(bars.size())};
    std::vector<float> x = macd(bars);
    std::vector<float> y = seededAverage32(x, p.GGMediaMMACD);
    return {std::move(x), std::move(y)};
}

}  // namespace kalviren::analysis
