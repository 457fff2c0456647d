// The oscillator pane: the oscillator's average, then the oscillator as a line or, with
// "Indicatore rappr. a Barre", as 2-pixel bars from its base line. Clipped to the pane.

#include "render/chartpainter.h"
#include "render/panes.h"

#include <QPainter>

namespace kalviren::render {

namespace {

void paintOscillatorBars(const Sheet& sheet, const std::vector<float>& indicator, const QColor& colour) {
    const chart::ChartScene& scene = sheet.scene;
    // Rounded once so every bar starts on the same pixel row.
    const double y0 = std::round(sheet.y(scene.oscillatorBase));
    std::vector<QRectF> boxes;
    // One box per shown bar at most; non-finite values add none.
    boxes.reserve(scene.count - scene.firstShown);
    for (std::size_t i = scene.firstShown; i < scene.count && i < indicator.size(); ++i) {
        const float v = indicator[i];
        if (!usable(v)) continue;
        const double x = std::round(sheet.barX(i)) - 1;
        const double y = std::round(sheet.oscillatorY(v));
        // Each box is 2 px wide, from one pixel left of the bar's x; top is the higher of value
        // and base, height |y − y0| + 1, so y0 = 200, y = 180 gives top 180, height 21, and a
        // value on the base still shows one row.
        boxes.emplace_back(x, std::min(y, y0), 2, std::abs(y - y0) + 1);
    }
    sheet.painter.setPen(Qt::NoPen);
    sheet.painter.setBrush(colour);
    sheet.painter.drawRects(boxes.data(), static_cast<int>(boxes.size()));
    // The brush is reset so later strokes of this pane are not filled.
    sheet.painter.setBrush(Qt::NoBrush);
}

}  // namespace

void paintOscillatorPane(const Sheet& sheet) {
    // A hidden pane draws nothing, not even the average.
    if (!sheet.scene.oscillatorShown) return;
    QPainter& painter = sheet.painter;
    const chart::ChartGeometry& g = sheet.geometry();
    const analysis::IndicatorResult& series = sheet.data.series().oscillator;
    // Keeps every finite value, zero included.
    const auto any = [](float) { return true; };
    const auto yOf = [&](float v) { return sheet.oscillatorY(v); };
    painter.save();
    // The clip keeps values off the scale out of the other panes; save/restore removes it
    // afterwards.
    painter.setClipRect(sheet.pane(g.oscillatorBottom(), g.oscillatorHeight));
    painter.setPen(stylePen(sheet.colours.coloreMMIndicatore, sheet.colours.stileMMIndicatore));
    // The average goes first so that the oscillator covers it.
    painter.drawPath(seriesPath(sheet, series.average, any, yOf));
    const QColor colour = toColor(sheet.colours.coloreIndicatore);
    if (sheet.data.inputs().switches.indicatoreBarre) {
        paintOscillatorBars(sheet, series.indicator, colour);
    } else {
        painter.setPen(QPen(colour, 1));
        painter.drawPath(seriesPath(sheet, series.indicator, any, yOf));
    }
    painter.restore();
}

}  // namespace kalviren::render
