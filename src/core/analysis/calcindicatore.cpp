/*
 * Computes the chart's selected oscillator through its definition, derives its vertical scale from
 * the bars on display, and writes the secondary system's signal codes. CalcIndicatore runs
 * computeOscillator first, because addSecondarySignals passes on the bounds it found. An unknown
 * indicator leaves the outputs cleared, the info at its defaults and the codes untouched.
 */
#include "analysis/calcindicatore.h"

#include "analysis/tradingsystems.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace kalviren::analysis {

namespace {

// Index of bar K - D, the first bar of the scale search and of the drawn lines (bar 1 when K - D < 1).
std::size_t firstDrawnBar(std::size_t k, std::size_t displayed) {
    // Example: K = 100, D = 30 gives index 69, bar 70; D ≥ K gives index 0.
    const std::size_t d = std::min(displayed, k);
    return k - d >= 1 ? k - d - 1 : 0;
}

}  // namespace

ScaleBounds scaleBounds(ScaleKind kind, std::span<const float> indicator, std::span<const float> average,
                        std::size_t from) {
    if (kind == ScaleKind::Fixed0To100) return {0.0f, 100.0f};
    // The lower bound skips zeros, so zero warm-up values do not pull it to 0; the upper bound
    // starts at 0, so it is never below 0.
    constexpr float kLowerStart = 1'000'000'000.0f;
    ScaleBounds b{kLowerStart, 0.0f};
    const auto widen = [&b](std::span<const float> values) {
        for (const float v : values) {
            if (v != 0.0f && v < b.lower) b.lower = v;
            if (v > b.upper) b.upper = v;
        }
    };
    // Clamping `from` to the size gives an empty span instead of an out-of-range one.
    widen(indicator.subspan(std::min(from, indicator.size())));
    widen(average.subspan(std::min(from, average.size())));
    // Reached when every value considered is 0 or there are none.
    if (b.lower == kLowerStart && b.upper == 0.0f) b = {-5.0f, 5.0f};
    // Example: −3..7 becomes −7..7.
    if (kind == ScaleKind::Symmetric) {
        const float a = std::max(std::fabs(b.lower), std::fabs(b.upper));
        b = {-a, a};
    }
    return b;
}

IndicatorInfo computeOscillator(const BarColumns& bars, const AnalysisParams& p, std::size_t displayed,
                                OscillatorOut out, Workspace& ws) {
    assert(out.indicator.size() == bars.size() && out.average.size() == bars.size());
    IndicatorInfo r;
    const OscillatorDef* def = findOscillator(p.chart.indicatore);
    if (!def) {
        clear(out);
        return r;
    }
    def->compute(bars, p, out, ws);
    r.kind = def->kind;
    const std::size_t from = firstDrawnBar(bars.size(), displayed);
    r.bounds = scaleBounds(def->scale, out.indicator, out.average, from);
    // firstDrawnBar returns at most K − 1, so `from` is a valid index whenever there are bars.
    if (!bars.empty()) {
        r.startIndicator = out.indicator[from];
        r.startAverage = out.average[from];
    }
    return r;
}

void addSecondarySignals(const AnalysisParams& p, const IndicatorInfo& info, OscillatorOut series,
                         std::span<std::int32_t> codes) {
    const OscillatorDef* def = findOscillator(p.chart.indicatore);
    if (!def) return;
    // Bar 0 gets the warm-up code whenever the indicator exists, even if the secondary system does
    // not run.
    if (!codes.empty()) codes[0] = kWarmUpCode;
    // The system runs only when both the chart switch and the parameter are on.
    if (p.chart.tsSecondario && p.AttivazioneTSSec) secondarySystem(*def, series.indicator, series.average, info.bounds, p, codes);
}

IndicatorInfo CalcIndicatore(const BarColumns& bars, const AnalysisParams& p, std::size_t displayed,
                             std::span<std::int32_t> codes, OscillatorOut out, Workspace& ws) {
    assert(codes.size() == bars.size());
    const IndicatorInfo r = computeOscillator(bars, p, displayed, out, ws);
    addSecondarySignals(p, r, out, codes);
    return r;
}

}  // namespace kalviren::analysis
