#pragma once
// Every series of one analysis-chart redraw, computed in the chart's order: the primary system,
// CalcIndicatore with the secondary system, the Bollinger bands, the SAR, MM1..MM3, the volume
// average and the equity line. The chart window paints from this; nothing is kept between redraws.

#include "analysis/bar.h"
#include "analysis/calcindicatore.h"
#include "analysis/params.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kalviren::analysis {

// Every vector has one element per bar. A series whose switch is off stays 0 (MM1..MM3, the bands,
// the SAR); the equity line is all kNoPoint unless "Equity Line del TS" is checked.
struct ChartSeries {
    std::vector<std::int32_t> codes;  // signal codes of both systems (tradingsystems.h)
    IndicatorResult oscillator;
    std::vector<float> bollingerSuperiore, bollingerInferiore;
    std::vector<float> sar;
    std::vector<float> mm1, mm2, mm3;
    std::vector<float> mediaVolume;
    std::vector<float> equity;
};

// `displayed` is D, the bars shown at the end of the series (at most K).
ChartSeries computeChartSeries(std::span<const Bar> bars, const AnalysisParams& p, std::size_t displayed);

// The same into the series of the previous redraw, whose buffers are reused: the chart window keeps
// one ChartSeries for its lifetime, so a redraw allocates only its short-lived intermediates.
void computeChartSeries(std::span<const Bar> bars, const AnalysisParams& p, std::size_t displayed, ChartSeries& into);

}  // namespace kalviren::analysis
