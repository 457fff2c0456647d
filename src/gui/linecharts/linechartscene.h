#pragma once
// A line chart of the core (linechart/linechart.h) put into a Qt Charts chart with the frame,
// legend, axis and grid settings of the configuration: the study and multiple chart windows and
// `kalviren-cli linechart` build their chart here, so the picture is the same everywhere. The
// caller owns the chart; everything in it is rebuilt on each call.

#include "app/config.h"
#include "linechart/linechart.h"

#include <QImage>
#include <QSize>

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace kalviren::gui {

// Clears `chart` and fills it: the series, the statistic lines, the category axis of the row
// labels, the value axis, the legend and the colours of `frame`.
void fillLineChart(QChart& chart, const linechart::LineChartData& data, const app::LinearChartFrame& frame);

// Corner and custom legend positions: the legend floats in its corner of the plot area, sized for
// its entries. Run once the chart has its size and layout, and again when the plot area moves.
void placeCornerLegend(QChart& chart, const linechart::LineChartData& data, const app::LinearChartFrame& frame);

// The chart drawn offscreen into an image of `size` pixels (needs a QApplication).
QImage renderLineChart(const linechart::LineChartData& data, const app::LinearChartFrame& frame, QSize size);

// The pen width in pixels of a width code 0..90 of the configuration (0 and 10 one pixel).
int penPixels(int widthCode);

}  // namespace kalviren::gui
