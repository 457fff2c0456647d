#pragma once
// The price-pane and volume-pane overlays that the chart redraw computes after the oscillator:
// the price moving averages MM1..MM3, the volume average, the Bollinger bands and the parabolic SAR.
// One float per bar (index 0 is bar 1) into arrays the caller owns, sized to the series; a period of
// 0 or below computes nothing (all 0).

#include "analysis/bar.h"
#include "analysis/workspace.h"

#include <span>

namespace kalviren::analysis {

// The 64-bit seeded average of the close (MM1..MM3, the crossing system) or of the volume.
void movingAverage(std::span<const float> close, int period, std::span<float> out);
void volumeAverage(std::span<const float> volume, int period, std::span<float> out);

// Bollinger bands around the mean B of the last N closes: B +/- k*s, s the deviation of each close
// of the window from the mean ending at its own bar. Before bar N both bands are the first close.
void bollingerBands(std::span<const float> close, int period, float deviations, std::span<float> superiore,
                    std::span<float> inferiore, Workspace& ws);

// The smallest and the largest of three floats.
float CheckMin(float x, float y, float z);
float CheckMax(float x, float y, float z);

// Parabolic SAR, acceleration 0.02 up to 0.2 in steps of 0.02, in float steps. Bar 1 carries the
// close, bar 2 its low; the trend starts long.
void parabolicSAR(const BarColumns& bars, std::span<float> out);

}  // namespace kalviren::analysis
