#pragma once
// Every series of one analysis-chart redraw, computed in the chart's order: the primary system,
// CalcIndicatore with the secondary system, the Bollinger bands, the SAR, MM1..MM3, the volume
// average and the equity line. The chart window keeps one ChartSeries and one Workspace for its
// lifetime and paints from the series; a redraw then reuses every array and allocates nothing.

#include "analysis/bar.h"
#include "analysis/calcindicatore.h"
#include "analysis/params.h"
#include "analysis/workspace.h"

#include <cstdint>
#include <vector>

namespace kalviren::analysis {

// Every vector has one element per bar. A series whose switch is off is 0 (MM1..MM3, the bands,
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

// `displayed` is D, the bars shown at the end of the series (at most K). `into` keeps its arrays:
// they are resized to K, which allocates only when K grows.
void computeChartSeries(const BarColumns& bars, const AnalysisParams& p, std::size_t displayed, ChartSeries& into,
                        Workspace& ws);

// The same into new arrays, for a caller that computes once (the CLI).
ChartSeries computeChartSeries(const BarColumns& bars, const AnalysisParams& p, std::size_t displayed);

}  // namespace kalviren::analysis
