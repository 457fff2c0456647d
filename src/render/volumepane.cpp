// The volume pane: a box per displayed bar from the pane's base to its volume, and the volume's
// average as a 2-pixel line. Nothing when every volume is 0 (funds).

#include "render/chartpainter.h"
#include "render/panes.h"

#include <QPainter>

namespace kalviren::render {

void paintVolumePane(const Sheet& sheet) {
    if (!sheet.layout().volume.shown()) return;
    const chart::ChartScene& scene = sheet.scene;
    const analysis::BarSeries& bars = sheet.data.bars().bars;
    std::vector<QRectF> boxes;
    boxes.reserve(scene.count - scene.firstShown);
    const double y0 = sheet.volumeY(0);
    const double halfBody = scene.bodyWidth / 2;
    for (std::size_t i = scene.firstShown; i < scene.count; ++i) {
        const float v = bars.volume[i];
        if (!usable(v) || v <= 0) continue;
        const double top = std::round(sheet.volumeY(v));
        const double x = std::round(sheet.barX(i) - halfBody);
        boxes.emplace_back(x, top, std::max(1.0, std::round(scene.bodyWidth)), std::max(1.0, y0 - top));
    }
    QPainter& painter = sheet.painter;
    painter.setPen(Qt::NoPen);
    painter.setBrush(toColor(sheet.colours.coloreVolume));
    painter.drawRects(boxes.data(), static_cast<int>(boxes.size()));
    painter.setBrush(Qt::NoBrush);
    drawThick(painter, toColor(sheet.colours.coloreMMVolume),
              seriesPath(sheet, sheet.data.series().mediaVolume, [](float) { return true; },
                         [&](float v) { return sheet.volumeY(std::max(0.0f, v)); }));
}

}  // namespace kalviren::render
