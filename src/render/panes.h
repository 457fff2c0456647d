#pragma once
// The painters of the analysis chart's parts, one per pane or layer, called by paintChart in the
// order they overlap: scale columns with the grid, SL/TP lines, volume pane, price pane, oscillator
// pane, trading-system symbols, operation marks, date axis, frames, legend, drawing entities. Each
// draws what the scene placed and the data's series; none works out a scale, a label or a bar
// position itself.

#include "app/config.h"
#include "chart/chartdata.h"
#include "chart/chartscene.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

class QPainter;

namespace kalviren::render {

// One paint: the painter, where the area lies, and what it shows. Area pixels come from the
// scene's coordinates, whose y grows upwards from the bottom edge: y = 0 is the row just below the
// area (area.bottom() + 1), y = 1 its last row.
struct Sheet {
    QPainter& painter;
    const chart::ChartScene& scene;
    const chart::ChartData& data;
    const app::AnalysisChartSet& colours;
    double left = 0;
    double base = 0;
    double textHeight = 0;

    const chart::ChartLayout& layout() const { return scene.layout; }
    const chart::ChartGeometry& geometry() const { return scene.layout.geometry; }
    double x(double lx) const { return left + lx; }
    double y(double ly) const { return base - ly; }
    double chartLeft() const { return left + chart::kLabelColumn; }
    double chartRight() const { return left + chart::kLabelColumn + geometry().chartWidth; }
    // A pane's rectangle, base row and top row included.
    QRectF pane(double bottom, double height) const {
        return QRectF(chartLeft(), y(bottom + height), geometry().chartWidth + 1.0, height + 1);
    }
    double barX(std::size_t bar) const { return x(scene.x(bar)); }
    double priceY(double v) const { return y(scene.layout.yOfPrice(v)); }
    double volumeY(double v) const { return y(scene.layout.yOfVolume(v)); }
    double oscillatorY(double v) const { return y(scene.layout.yOfOscillator(v)); }
};

void paintScaleColumns(const Sheet& sheet);
void paintLevelLines(const Sheet& sheet);
void paintVolumePane(const Sheet& sheet);
void paintPricePane(const Sheet& sheet);
void paintOscillatorPane(const Sheet& sheet);
void paintSignals(const Sheet& sheet);
void paintOperations(const Sheet& sheet);
void paintDateAxis(const Sheet& sheet);
void paintFrames(const Sheet& sheet);
void paintLegend(const Sheet& sheet);
void paintEntities(const Sheet& sheet);
void paintAlarmMarks(const Sheet& sheet);
QColor alarmMarkColour(alarms::AlarmKind kind);

// ---- Shared by the painters ----

inline bool usable(float v) { return std::isfinite(v); }

// The poly-lines of one series from the first drawn bar on, broken where `keep` refuses a point.
// One path per series keeps the painting to one call.
template <typename Keep, typename Y>
QPainterPath seriesPath(const Sheet& sheet, const std::vector<float>& values, Keep keep, Y yOf) {
    QPainterPath path;
    bool open = false;
    const std::size_t count = std::min(values.size(), sheet.scene.count);
    for (std::size_t i = sheet.scene.first; i < count; ++i) {
        const float v = values[i];
        if (!usable(v) || !keep(v)) {
            open = false;
            continue;
        }
        const QPointF point(sheet.barX(i), yOf(v));
        if (open)
            path.lineTo(point);
        else
            path.moveTo(point);
        open = true;
    }
    return path;
}

// A 2-pixel line as two 1-pixel passes one row apart.
void drawThick(QPainter& painter, const QColor& colour, const QPainterPath& path);
// A line across the chart's width at the scene's height `ly`.
void drawHorizontal(const Sheet& sheet, double ly);

}  // namespace kalviren::render
