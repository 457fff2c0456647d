// The chart's furniture: the scale columns with the grid, the date axis under the price pane, the
// frames of the panes and the legend.

#include "render/chartpainter.h"
#include "render/panes.h"

#include <QPainter>

namespace kalviren::render {

namespace {

const QColor kMarkerLineColour(200, 0, 200);  // the 20 and 80 lines of RSI and stochastic
const QColor kLegendColour(255, 0, 255);
const QColor kNewYearColour(255, 0, 0);       // a date label that starts a new year

void drawSideLabel(const Sheet& sheet, double ly, const QString& text) {
    const double top = sheet.y(ly) - sheet.textHeight / 2;
    sheet.painter.drawText(QRectF(sheet.left, top, chart::kLabelColumn - 2, sheet.textHeight),
                           Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, text);
    sheet.painter.drawText(QRectF(sheet.chartRight() + 2, top, chart::kLabelColumn - 2, sheet.textHeight),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
}

// The labels of one scale on both sides, with their grid (and marker) lines.
void paintScale(const Sheet& sheet, const std::vector<chart::ScaleLabel>& labels, const QPen& gridPen,
                const QPen& borderPen) {
    const bool grid = sheet.data.inputs().switches.griglia;
    for (const chart::ScaleLabel& placed : labels) {
        const chart::AxisLabel& label = placed.label;
        if (label.markerLine) {
            sheet.painter.setPen(QPen(kMarkerLineColour, 1));
            drawHorizontal(sheet, placed.y);
        } else if (grid && label.gridLine) {
            sheet.painter.setPen(gridPen);
            drawHorizontal(sheet, placed.y);
        }
        sheet.painter.setPen(borderPen);
        drawSideLabel(sheet, placed.y, label.text);
    }
}

}  // namespace

void paintScaleColumns(const Sheet& sheet) {
    const QPen borderPen(toColor(sheet.colours.coloreBordo), 1);
    const QPen gridPen = stylePen(sheet.colours.coloreGriglia, sheet.colours.stileGriglia);
    paintScale(sheet, sheet.scene.priceLabels, gridPen, borderPen);
    paintScale(sheet, sheet.scene.volumeLabels, gridPen, borderPen);
    paintScale(sheet, sheet.scene.oscillatorLabels, gridPen, borderPen);
}

// Every tick gets its mark; a label the scene left out (it would run into another) is not written.
void paintDateAxis(const Sheet& sheet) {
    QPainter& painter = sheet.painter;
    const QColor border = toColor(sheet.colours.coloreBordo);
    const double tickTop = std::round(sheet.y(sheet.geometry().priceBottom()));
    for (const chart::DateMark& mark : sheet.scene.dateMarks) {
        const double x = sheet.x(mark.x);
        painter.setPen(QPen(mark.tick.newYear ? kNewYearColour : border, 1));
        painter.drawLine(QPointF(x, tickTop), QPointF(x, tickTop + 3));
        if (mark.labelled)
            painter.drawText(QRectF(x - mark.width / 2, tickTop + 2, mark.width, sheet.textHeight),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, mark.tick.text);
    }
}

// The base lines of the panes, the oscillator's top line and its centre line when it has one.
void paintFrames(const Sheet& sheet) {
    const chart::ChartGeometry& g = sheet.geometry();
    sheet.painter.setPen(QPen(toColor(sheet.colours.coloreBordo), 1));
    drawHorizontal(sheet, g.volumeBottom());
    drawHorizontal(sheet, g.priceBottom());
    drawHorizontal(sheet, g.oscillatorBottom());
    drawHorizontal(sheet, g.oscillatorBottom() + g.oscillatorHeight);
    if (sheet.scene.centreLine) drawHorizontal(sheet, *sheet.scene.centreLine);
}

// At the top left of the price pane.
void paintLegend(const Sheet& sheet) {
    const chart::ChartGeometry& g = sheet.geometry();
    sheet.painter.setPen(QPen(kLegendColour, 1));
    sheet.painter.drawText(QRectF(sheet.chartLeft() + 4, sheet.y(g.priceBottom() + g.priceHeight) + 2,
                                  g.chartWidth - 8, sheet.textHeight),
                           Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, sheet.data.legend());
}

}  // namespace kalviren::render
