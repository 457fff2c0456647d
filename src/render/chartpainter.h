#pragma once
// The one painter of the analysis chart: the window's kept image, the PNG and bitmap export, the
// printout, the CLI and the tests all call paintChart with a ChartData and a colour set, so they
// show the same chart. Painting reads the data only: the scene (scales, labels, bar positions, date
// ticks) is worked out by the core before the first stroke, and each pane has its own painter.

#include "app/config.h"
#include "base/result.h"
#include "chart/chartdata.h"
#include "chart/chartlayout.h"

#include <QColor>
#include <QImage>
#include <QPen>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;
class QPaintDevice;

namespace kalviren::render {

struct ChartLook {
    app::AnalysisChartSet colours;          // the securities or the funds set
    std::optional<app::Rgb> background;     // the background swatch; the set's colour when unset
    int labelFontSize = 7;                  // points
};

QColor toColor(app::Rgb rgb);                          // components clamped to 0..255
QPen stylePen(app::Rgb colour, const QString& style, qreal width = 1);  // "CONTINUA" solid, "TRATTEGGIATA" dotted, ...

// Fills `area` with the background and paints the chart of `data` in it, in the order: price,
// volume and oscillator labels with the grid, SL/TP lines, the volume, price and oscillator panes
// (volume and its average; price bars, averages, bands, SAR, equity; oscillator and its average),
// the trading-system symbols, the operations, the date axis, the frames, the legend and the drawing
// entities of the chart type. Empty data paints the background only, with the reason when a
// security is shown. Returns the layout used,
// which the window keeps to map the mouse.
chart::ChartLayout paintChart(QPainter& painter, const QRect& area, const chart::ChartData& data, const ChartLook& look);

// The same into a new image of `size` (ARGB32 premultiplied).
QImage renderChart(QSize size, const chart::ChartData& data, const ChartLook& look);

// The chart on a page (a printer, a PDF file): painted at `chartSize`, the size it has on the
// screen (any size when that is empty), and scaled to fill the page's width or height with the
// same proportions, so that labels, pens and margins keep their place; a non-empty `heading` is
// written in black on one line above it, and the chart is centred across the page below. Returns
// the layout painted, in the chart's own coordinates; an Error when painting cannot start or finish
// on the device (no printer ready, a file that cannot be written).
Result<chart::ChartLayout> printChart(QPaintDevice& page, QSize chartSize, const chart::ChartData& data,
                                      const ChartLook& look, const QString& heading = {});

}  // namespace kalviren::render
