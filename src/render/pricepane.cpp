// The price pane: the bars in the chart type's style (a close line, candles or bars), then the
// overlays on the price scale: the three averages, the Bollinger bands, the SAR dots and the
// equity line. Clipped to the pane.

#include "analysis/tradingsystems.h"
#include "chart/charttypes.h"
#include "render/chartpainter.h"
#include "render/panes.h"

#include <QLineF>
#include <QPainter>

namespace kalviren::render {

namespace {

const QColor kBarsColour(0, 0, 0);  // "Barre"

// "Lineare": the close line from the bar before the window on.
void paintCloseLine(const Sheet& sheet) {
    const analysis::BarSeries& bars = sheet.data.bars().bars;
    std::vector<float> closes(sheet.scene.count);
    for (std::size_t i = sheet.scene.first; i < sheet.scene.count; ++i) closes[i] = bars.chiusura[i];
    sheet.painter.setPen(QPen(toColor(sheet.colours.coloreValore), 1));
    sheet.painter.drawPath(seriesPath(sheet, closes, [](float) { return true; },
                                      [&](float v) { return sheet.priceY(v); }));
}

// Bodies and wicks of one direction, in one colour; an outline body (a black rising candle) keeps
// the background inside.
void paintBodies(QPainter& painter, const std::vector<QRectF>& bodies, const std::vector<QLineF>& wicks,
                 const QColor& colour, bool outline) {
    painter.setPen(QPen(colour, 1));
    painter.drawLines(wicks.data(), static_cast<int>(wicks.size()));
    if (outline) {
        // An outline box covers its right and bottom edges too: one pixel less keeps its size.
        painter.setBrush(Qt::NoBrush);
        for (const QRectF& r : bodies)
            painter.drawRect(r.adjusted(0, 0, r.width() > 1 ? -1 : 0, r.height() > 1 ? -1 : 0));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRects(bodies.data(), static_cast<int>(bodies.size()));
        painter.setBrush(Qt::NoBrush);
    }
}

void paintCandles(const Sheet& sheet) {
    const chart::ChartScene& scene = sheet.scene;
    const analysis::BarSeries& bars = sheet.data.bars().bars;
    const std::size_t d = scene.count - scene.firstShown;
    std::vector<QRectF> upBodies, downBodies;
    std::vector<QLineF> upWicks, downWicks;
    upBodies.reserve(d);
    downBodies.reserve(d);
    upWicks.reserve(2 * d);
    downWicks.reserve(2 * d);
    const double width = std::max(1.0, std::round(scene.bodyWidth));
    for (std::size_t i = scene.firstShown; i < scene.count; ++i) {
        const analysis::Bar b = bars[i];
        const bool up = b.apertura <= b.chiusura;
        const double left = std::round(sheet.barX(i) - scene.bodyWidth / 2);
        const double wickX = left + std::floor(width / 2);
        const double top = std::round(sheet.priceY(std::max(b.apertura, b.chiusura)));
        const double bottom = std::round(sheet.priceY(std::min(b.apertura, b.chiusura)));
        (up ? upBodies : downBodies).emplace_back(left, top, width, std::max(1.0, bottom - top));
        std::vector<QLineF>& wicks = up ? upWicks : downWicks;
        const double high = std::round(sheet.priceY(b.massimo));
        const double low = std::round(sheet.priceY(b.minimo));
        if (high < top) wicks.emplace_back(wickX, high, wickX, top);
        if (low > bottom) wicks.emplace_back(wickX, bottom, wickX, low);
    }
    const QColor positive = toColor(sheet.colours.coloreValoreCandelaPositiva);
    paintBodies(sheet.painter, upBodies, upWicks, positive, positive == QColor(Qt::black));
    paintBodies(sheet.painter, downBodies, downWicks, toColor(sheet.colours.coloreValoreCandelaNegativa), false);
}

// "Barre": a black line from low to high, the open ticked on the left and the close on the right.
void paintBars(const Sheet& sheet) {
    const chart::ChartScene& scene = sheet.scene;
    const analysis::BarSeries& bars = sheet.data.bars().bars;
    std::vector<QLineF> lines;
    lines.reserve(3 * (scene.count - scene.firstShown));
    const double tick = std::max(2.0, std::round(scene.bodyWidth / 2));
    for (std::size_t i = scene.firstShown; i < scene.count; ++i) {
        const analysis::Bar b = bars[i];
        const double x = std::round(sheet.barX(i));
        lines.emplace_back(x, std::round(sheet.priceY(b.minimo)), x, std::round(sheet.priceY(b.massimo)));
        const double open = std::round(sheet.priceY(b.apertura));
        const double close = std::round(sheet.priceY(b.chiusura));
        lines.emplace_back(x - tick, open, x, open);
        lines.emplace_back(x, close, x + tick, close);
    }
    sheet.painter.setPen(QPen(kBarsColour, 1));
    sheet.painter.drawLines(lines.data(), static_cast<int>(lines.size()));
}

// The SAR dot, a circle of radius 1.5 drawn 2 pixels wide, as the four boxes that cover the same
// pixels: a 5 × 5 square without its corners and its centre.
void addDot(std::vector<QRect>& boxes, int x, int y) {
    boxes.emplace_back(x - 1, y - 2, 3, 2);
    boxes.emplace_back(x - 1, y + 1, 3, 2);
    boxes.emplace_back(x - 2, y - 1, 2, 3);
    boxes.emplace_back(x + 1, y - 1, 2, 3);
}

void paintSar(const Sheet& sheet) {
    const chart::ChartScene& scene = sheet.scene;
    const std::vector<float>& sar = sheet.data.series().sar;
    std::vector<QRect> dots;
    dots.reserve(4 * (scene.count - scene.firstShown));
    for (std::size_t i = scene.firstShown; i < scene.count && i < sar.size(); ++i) {
        const float v = sar[i];
        if (!usable(v) || v == 0.0f) continue;
        addDot(dots, static_cast<int>(std::lround(sheet.barX(i))), static_cast<int>(std::lround(sheet.priceY(v))));
    }
    sheet.painter.setPen(Qt::NoPen);
    sheet.painter.setBrush(toColor(sheet.colours.coloreMM2));
    sheet.painter.drawRects(dots.data(), static_cast<int>(dots.size()));
    sheet.painter.setBrush(Qt::NoBrush);
}

// Averages, bands, SAR and equity: a value of 0 is a bar the series has not reached yet; the
// equity line marks its missing points.
void paintOverlays(const Sheet& sheet) {
    QPainter& painter = sheet.painter;
    const app::AnalysisChartSet& c = sheet.colours;
    const analysis::ChartSeries& s = sheet.data.series();
    const analysis::AnalysisParams& params = sheet.data.params();
    const chart::DisplaySwitches& sw = sheet.data.inputs().switches;
    const auto nonZero = [](float v) { return v != 0.0f; };
    const auto yOf = [&](float v) { return sheet.priceY(v); };
    const struct {
        bool on;
        const std::vector<float>& values;
        app::Rgb colour;
        const QString& style;
    } averages[] = {{params.AttivazioneMM1, s.mm1, c.coloreMM1, c.stileMM1},
                    {params.AttivazioneMM2, s.mm2, c.coloreMM2, c.stileMM2},
                    {params.AttivazioneMM3, s.mm3, c.coloreMM3, c.stileMM3}};
    for (const auto& average : averages) {
        if (!average.on) continue;
        painter.setPen(stylePen(average.colour, average.style));
        painter.drawPath(seriesPath(sheet, average.values, nonZero, yOf));
    }
    if (sw.bollinger) {
        painter.setPen(QPen(toColor(c.coloreMM1), 1));
        painter.drawPath(seriesPath(sheet, s.bollingerSuperiore, nonZero, yOf));
        painter.drawPath(seriesPath(sheet, s.bollingerInferiore, nonZero, yOf));
    }
    if (sw.sar) paintSar(sheet);
    if (sw.equityLine)
        drawThick(painter, toColor(c.coloreEquityLine),
                  seriesPath(sheet, s.equity, [](float v) { return v != analysis::kNoPoint; }, yOf));
}

}  // namespace

void paintPricePane(const Sheet& sheet) {
    const chart::ChartGeometry& g = sheet.geometry();
    sheet.painter.save();
    sheet.painter.setClipRect(sheet.pane(g.priceBottom(), g.priceHeight));
    switch (chart::chartType(sheet.data.inputs().chartType).style) {
    case chart::BarStyle::Line:
        paintCloseLine(sheet);
        break;
    case chart::BarStyle::Candles:
        paintCandles(sheet);
        break;
    case chart::BarStyle::Bars:
        paintBars(sheet);
        break;
    }
    paintOverlays(sheet);
    sheet.painter.restore();
}

}  // namespace kalviren::render
