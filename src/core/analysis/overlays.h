#pragma once
// The price-pane and volume-pane overlays that the chart redraw computes after the oscillator:
// the price moving averages MM1..MM3, the volume average, the Bollinger bands and the parabolic SAR.
// One float per bar (index 0 is bar 1); a period of 0 or below computes nothing (all 0).

#include "analysis/bar.h"

#include <span>
#include <vector>

namespace kalviren::analysis {

// The 64-bit seeded average of the close (MM1..MM3, the crossing system) or of the volume.
std::vector<float> movingAverage(std::span<const Bar> bars, int period);
std::vector<float> volumeAverage(std::span<const Bar> bars, int period);

// Bollinger bands around the mean B of the last N closes: B +/- k*s, s the deviation of each close
// of the window from the mean ending at its own bar. Before bar N both bands are the first close.
struct BollingerBands {
    std::vector<float> superiore;
    std::vector<float> inferiore;
};
BollingerBands bollingerBands(std::span<const Bar> bars, int period, float deviations);

// The smallest and the largest of three floats.
float CheckMin(float x, float y, float z);
float CheckMax(float x, float y, float z);

// Parabolic SAR, acceleration 0.02 up to 0.2 in steps of 0.02, in float steps. Bar 1 carries the
// close, bar 2 its low; the trend starts long.
std::vector<float> parabolicSAR(std::span<const Bar> bars);

}  // namespace kalviren::analysis
