#pragma once
// CalcIndicatore: the oscillator selected in the chart's "Indicatore:" list with its average, the
// bounds of the oscillator pane and the kind code, then the secondary trading system on it. Called
// by the chart redraw (see chartseries.h) and by anyone who needs one oscillator as the chart shows
// it. The two series go into arrays the caller owns; temporaries come from the workspace.
//
// `displayed` is D, the number of bars the chart shows at the end of the series (at most K); the
// bars before them are warm-up history. The scale bounds are taken over bar K - D (the start of the
// first drawn segment) and the displayed bars.

#include "analysis/bar.h"
#include "analysis/indicators.h"
#include "analysis/params.h"
#include "analysis/registry.h"
#include "analysis/workspace.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kalviren::analysis {

struct ScaleBounds {
    float lower = 0;
    float upper = 0;
};

// Fixed0To100: 0 and 100. Otherwise the lowest non-zero and the highest value of both series from
// index `from` on; -5 and 5 when every value there is 0; Symmetric then becomes -A..A, A the larger
// absolute bound. Example: ROC values between -3 and 7 give -7 ... 7.
ScaleBounds scaleBounds(ScaleKind kind, std::span<const float> indicator, std::span<const float> average,
                        std::size_t from);

// What the computation tells besides the two series.
struct IndicatorInfo {
    int kind = 0;                  // kind code 1..8; 0 when the list index names no oscillator
    ScaleBounds bounds;
    float startIndicator = 0;      // the values at bar K - D (bar 1 when K - D < 1)
    float startAverage = 0;
};

// The oscillator of p.chart.indicatore alone into `out` (both series K long). An index outside 0..7
// computes nothing (both series 0).
IndicatorInfo computeOscillator(const BarColumns& bars, const AnalysisParams& p, std::size_t displayed,
                                OscillatorOut out, Workspace& ws);

// As the chart calls it: sets the code of bar 1 to -1, computes the oscillator, and, when
// "TS Secondario" is checked and AttivazioneTSSec is on, adds the secondary system's signals to
// `codes` (one per bar, as the primary system left them). An index outside 0..7 computes nothing
// and leaves the codes as they are.
IndicatorInfo CalcIndicatore(const BarColumns& bars, const AnalysisParams& p, std::size_t displayed,
                             std::span<std::int32_t> codes, OscillatorOut out, Workspace& ws);

// The second half of CalcIndicatore, for a caller that computed the oscillator before the primary
// system (the chart, which hands it to the system): marks bar 1 and adds the secondary signals.
void addSecondarySignals(const AnalysisParams& p, const IndicatorInfo& info, OscillatorOut series,
                         std::span<std::int32_t> codes);

// The oscillator as a chart keeps it between redraws: its series, what CalcIndicatore told, and the
// legend suffix.
struct IndicatorResult : IndicatorInfo {
    std::vector<float> indicator;  // one per bar; all 0 when nothing was computed
    std::vector<float> average;
    std::string legend;
};

}  // namespace kalviren::analysis
