// What is marked on the price scale besides the series: the stop-loss and take-profit lines, the
// trading systems' symbols (buys below the low, sells above the high) and the portfolio's
// operations on the bars' days.

#include "analysis/registry.h"
#include "analysis/tradingsystems.h"
#include "render/chartpainter.h"
#include "render/panes.h"

#include <QPainter>
#include <QPolygonF>

namespace kalviren::render {

namespace {

const QColor kSecondaryBuy(0, 200, 0);
const QColor kSecondarySell(255, 128, 0);
const QColor kPrimaryBuy(0, 0, 255);
const QColor kPrimarySell(255, 0, 0);
const QColor kOperationBuy(20, 255, 20);
const QColor kOperationSell(255, 150, 20);

// A filled triangle pointing at the bar: below the low for a buy (tip upwards), above the high for
// a sell. `gap` pixels between the bar and the tip.
void addMark(QPainterPath& path, double x, double y, bool buy, double gap) {
    const double s = buy ? 1 : -1;
    QPolygonF t;
    t << QPointF(x, y + s * gap) << QPointF(x - 4, y + s * (gap + 7)) << QPointF(x + 4, y + s * (gap + 7));
    path.addPolygon(t);
    path.closeSubpath();
}

// An arrow with a shaft, pointing at the bar from farther away than the primary marks.
void addArrow(QPainterPath& path, double x, double y, bool buy, double gap) {
    const double s = buy ? 1 : -1;
    const double tip = y + s * gap;
    path.moveTo(x, tip + s * 12);
    path.lineTo(x, tip);
    path.moveTo(x - 3, tip + s * 4);
    path.lineTo(x, tip);
    path.lineTo(x + 3, tip + s * 4);
}

}  // namespace

// The levels come chosen by the switches and the price bounds; armed ones carry their label.
void paintLevelLines(const Sheet& sheet) {
    QPainter& painter = sheet.painter;
    const double from = sheet.x(sheet.scene.levelsFrom);
    const double right = sheet.chartRight();
    for (const chart::LevelLine& level : sheet.data.levels()) {
        const double y = std::round(sheet.priceY(level.value));
        painter.setPen(QPen(toColor(level.colour), 1));
        painter.drawLine(QPointF(from, y), QPointF(right, y));
        if (level.armed && !level.label.isEmpty())
            painter.drawText(QRectF(from, y - sheet.textHeight - 1, right - from, sheet.textHeight),
                             Qt::AlignRight | Qt::AlignBottom | Qt::TextDontClip, level.label);
    }
}

// The secondary system of the chosen oscillator as arrows, the primary one as triangles.
void paintSignals(const Sheet& sheet) {
    const chart::ChartScene& scene = sheet.scene;
    const chart::DisplaySwitches& sw = sheet.data.inputs().switches;
    const analysis::AnalysisParams& params = sheet.data.params();
    const std::vector<std::int32_t>& codes = sheet.data.series().codes;
    const bool primary = sw.tsPrimario && params.AttivazioneTSPr;
    const bool secondary = sw.tsSecondario && params.AttivazioneTSSec && scene.oscillator != nullptr;
    if (!(primary || secondary) || codes.empty()) return;
    const analysis::BarSeries& bars = sheet.data.bars().bars;
    QPainterPath primaryBuy, primarySell, secondaryBuy, secondarySell;
    for (std::size_t i = scene.firstShown; i < scene.count && i < codes.size(); ++i) {
        const std::int32_t code = codes[i];
        if (code == analysis::kWarmUpCode) continue;
        const double x = std::round(sheet.barX(i));
        const double low = sheet.priceY(bars.minimo[i]);
        const double high = sheet.priceY(bars.massimo[i]);
        if (secondary) {
            const int digit = analysis::signalDigit(code, scene.oscillator->buyAddend);
            if (digit == 1) addArrow(secondaryBuy, x, low, true, 13);
            if (digit == 2) addArrow(secondarySell, x, high, false, 13);
        }
        if (primary) {
            const int digit = analysis::signalDigit(code, analysis::kPrimaryAddend);
            if (digit == 1) addMark(primaryBuy, x, low, true, 3);
            if (digit == 2) addMark(primarySell, x, high, false, 3);
        }
    }
    QPainter& painter = sheet.painter;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kSecondaryBuy, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(secondaryBuy);
    painter.setPen(QPen(kSecondarySell, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(secondarySell);
    painter.setPen(Qt::NoPen);
    painter.fillPath(primaryBuy, kPrimaryBuy);
    painter.fillPath(primarySell, kPrimarySell);
}

// A 2-pixel mark wider than the candle at the price of the day's first buy and first sale.
void paintOperations(const Sheet& sheet) {
    const chart::ChartData& data = sheet.data;
    if (!data.inputs().switches.operazioni || data.inputs().portfolioRN == 0 || data.operations().empty()) return;
    const chart::ChartScene& scene = sheet.scene;
    const analysis::BarSeries& bars = data.bars().bars;
    std::vector<QLineF> buys, sells;
    const double half = scene.bodyWidth / 2 + 3;
    for (std::size_t i = scene.firstShown; i < scene.count; ++i) {
        const auto found = data.operations().find(bars.data[i]);
        if (found == data.operations().end()) continue;
        const double x = sheet.barX(i);
        if (found->second.buy) {
            const double y = std::round(sheet.priceY(*found->second.buy));
            buys.emplace_back(x - half, y, x + half, y);
        }
        if (found->second.sell) {
            const double y = std::round(sheet.priceY(*found->second.sell));
            sells.emplace_back(x - half, y, x + half, y);
        }
    }
    QPainter& painter = sheet.painter;
    painter.setPen(QPen(kOperationBuy, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(buys.data(), static_cast<int>(buys.size()));
    painter.setPen(QPen(kOperationSell, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(sells.data(), static_cast<int>(sells.size()));
}

// The fired alarms of the security: a small diamond over the bar's high in the alarm's colour,
// several alarms of one bar stacked upwards.
QColor alarmMarkColour(alarms::AlarmKind kind) {
    switch (kind) {
    case alarms::AlarmKind::StopLoss: return QColor(220, 0, 0);
    case alarms::AlarmKind::TakeProfit: return QColor(0, 170, 0);
    case alarms::AlarmKind::TrendlineUp: return QColor(0, 200, 120);
    case alarms::AlarmKind::TrendlineDown: return QColor(255, 140, 0);
    case alarms::AlarmKind::SystemBuy: return QColor(0, 90, 255);
    case alarms::AlarmKind::SystemSell: return QColor(200, 0, 160);
    }
    return QColor(0, 0, 0);
}

void paintAlarmMarks(const Sheet& sheet) {
    const chart::ChartData& data = sheet.data;
    if (!data.inputs().switches.allarmi || data.alarmMarks().empty()) return;
    const analysis::BarSeries& bars = data.bars().bars;
    QPainter& painter = sheet.painter;
    painter.save();
    painter.setPen(Qt::NoPen);
    std::size_t previous = bars.size();
    int stacked = 0;
    for (const chart::AlarmMark& mark : data.alarmMarks()) {
        if (mark.bar >= bars.size() || mark.bar < sheet.scene.firstShown) continue;
        stacked = mark.bar == previous ? stacked + 1 : 0;
        previous = mark.bar;
        const double x = sheet.barX(mark.bar);
        const double y = sheet.priceY(bars.massimo[mark.bar]) - 16 - 9 * stacked;
        painter.setBrush(alarmMarkColour(mark.kind));
        painter.drawPolygon(QPolygonF{QPointF(x, y - 4), QPointF(x + 4, y), QPointF(x, y + 4), QPointF(x - 4, y)});
    }
    painter.restore();
}

}  // namespace kalviren::render
