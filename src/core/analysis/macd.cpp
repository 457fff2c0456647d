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

void macd(std::span<const float> close, std::span<float> out, Workspace& ws) {
    Workspace::Frame frame(ws);
    const std::span<float> slow = ws.take<float>(close.size());
    seededAverage32(close, 26, kSlowA, kSlowB, slow);
    seededAverage32(close, 12, kFastA, kFastB, out);
    for (std::size_t t = 0; t < out.size(); ++t) out[t] -= slow[t];
}

void calcMACD(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws) {
    if (p.GGMediaMMACD <= 0) return clear(out);
    macd(bars.chiusura, out.indicator, ws);
    seededAverage32(out.indicator, p.GGMediaMMACD, out.average);
}

}  // namespace kalviren::analysis
