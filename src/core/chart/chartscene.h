#pragma once
// Everything the analysis chart's painter places, worked out once before painting from a ChartData
// and the size of the drawing area: the layout (panes, scales, mappings), the labels of the three
// scale columns at their heights, the x of every bar, the date ticks with the labels a narrow chart
// keeps, the oscillator's base line and where the SL/TP lines begin. The painter (src/render) only
// draws from it. Fonts stay on the painter's side: it passes the width of a label text as a function.
//
// Coordinates are the layout's: x from the left edge of the area, y upwards from its bottom edge.
// Example, a 900 × 600 area with K = 60 bars of which D = 40 are shown: firstShown = 20 and first = 19
// (the bar before the window starts every drawn line), x(19) = 35 (slot 0), x(20) = 35 + 830/46.5 =
// 52.85 (bar 1); with RSI the oscillator's bars and centre line stand at 50, half way up its pane.

#include "analysis/registry.h"
#include "chart/chartdata.h"
#include "chart/chartlayout.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace kalviren::chart {

// A label of a scale column at the height of its value.
struct ScaleLabel {
    AxisLabel label;
    double y = 0;
};

// A date tick at its x (the bar's slot rounded to a whole pixel), with the width of its text and
// whether the text is written (a narrow chart leaves out labels that would run into others).
struct DateMark {
    DateTick tick;
    double x = 0;
    double width = 0;
    bool labelled = false;
};

// The width in pixels of a label text in the font the labels are painted with.
using TextWidth = std::function<double(const QString&)>;

struct ChartScene {
    ChartLayout layout;
    // False when there is nothing to draw (no security, no bars, an area without pixels): the rest is
    // left empty and the painter shows the background with emptyChartText.
    bool drawable = false;

    // Bars: the drawn lines start at `first` (the bar before the display window when there is one),
    // the displayed bars are firstShown ... count − 1.
    std::size_t first = 0;
    std::size_t firstShown = 0;
    std::size_t count = 0;
    std::vector<double> barX;  // the slot x of bars first ... count − 1
    double bodyWidth = 1;      // candle bodies and volume boxes
    double x(std::size_t bar) const { return barX[bar - first]; }

    std::vector<ScaleLabel> priceLabels;
    std::vector<ScaleLabel> volumeLabels;      // empty when the volume scale is not shown
    std::vector<ScaleLabel> oscillatorLabels;  // empty without an oscillator

    // The "Indicatore:" entry (null outside the list) and whether its series were computed, which
    // gives the oscillator pane its labels, lines and base.
    const analysis::OscillatorDef* oscillator = nullptr;
    bool oscillatorShown = false;
    double oscillatorBase = 0;         // y the oscillator's bars start from
    std::optional<double> centreLine;  // y of the centre line, for an oscillator based on its centre

    double levelsFrom = 0;  // x where the SL/TP lines begin: the chart's left edge, or bar D − 3

    std::vector<DateMark> dateMarks;  // from the last displayed bar backwards
};

// The value the oscillator's bars start from, by the registry row's base line: the middle of the
// scale, the row's level when the scale reaches below it (ADX: 30 on a scale of 12 ... 60, but the
// bottom 35 on a scale of 35 ... 60), or the scale's bottom.
double oscillatorBaseValue(const analysis::OscillatorDef& def, analysis::ScaleBounds bounds);

// The scene of `data` on an area of width × height pixels. `textWidth` is asked only for the date
// labels, and only when there is something to draw.
ChartScene chartScene(const ChartData& data, int width, int height, const TextWidth& textWidth);

}  // namespace kalviren::chart
