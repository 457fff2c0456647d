#include "widgets/chartrenderer.h"

#include "analysis/registry.h"
#include "analysis/tradingsystems.h"
#include "app/styles.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kalviren::gui {

namespace {

using analysis::Bar;
using chart::ChartGeometry;
using chart::ChartLayout;

constexpr double kLabelColumn = 35;  // the label columns left and right of the panes

const QColor kMarkerLineColour(200, 0, 200);   // the 20 and 80 lines of RSI and stochastic
const QColor kLegendColour(255, 0, 255);
const QColor kNewYearColour(255, 0, 0);        // a date label that starts a new year
const QColor kBarsColour(0, 0, 0);             // "Barre"
const QColor kSecondaryBuy(0, 200, 0);
const QColor kSecondarySell(255, 128, 0);
const QColor kPrimaryBuy(0, 0, 255);
const QColor kPrimarySell(255, 0, 0);
const QColor kOperationBuy(20, 255, 20);
const QColor kOperationSell(255, 150, 20);

// Area pixels from the layout's coordinates, whose y grows upwards from the bottom edge: y = 0 is
// the row just below the area (area.bottom() + 1), y = 1 its last row.
struct Frame {
    double left = 0;
    double base = 0;
    double chartWidth = 0;
    double x(double lx) const { return left + lx; }
    double y(double ly) const { return base - ly; }
    double chartLeft() const { return left + kLabelColumn; }
    double chartRight() const { return left + kLabelColumn + chartWidth; }
    // A pane's rectangle, base row and top row included.
    QRectF pane(double bottom, double height) const {
        return QRectF(chartLeft(), y(bottom + height), chartWidth + 1, height + 1);
    }
};

bool usable(float v) { return std::isfinite(v); }

// Poly-lines of one series over the bars [first, count), broken where `keep` refuses a point.
// One path per series keeps the painting to one call.
template <typename Keep, typename Y>
QPainterPath seriesPath(const std::vector<double>& xs, std::size_t first, const std::vector<float>& values,
                        Keep keep, Y yOf) {
    QPainterPath path;
    bool open = false;
    const std::size_t count = std::min(values.size(), first + xs.size());
    for (std::size_t i = first; i < count; ++i) {
        const float v = values[i];
        if (!usable(v) || !keep(v)) {
            open = false;
            continue;
        }
        const QPointF point(xs[i - first], yOf(v));
        if (open)
            path.lineTo(point);
        else
            path.moveTo(point);
        open = true;
    }
    return path;
}

void drawSideLabel(QPainter& painter, const Frame& f, double ly, const QString& text, double textHeight) {
    const double top = f.y(ly) - textHeight / 2;
    painter.drawText(QRectF(f.left, top, kLabelColumn - 2, textHeight),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, text);
    painter.drawText(QRectF(f.chartRight() + 2, top, kLabelColumn - 2, textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
}

void drawHorizontal(QPainter& painter, const Frame& f, double ly) {
    const double y = std::round(f.y(ly));
    painter.drawLine(QPointF(f.chartLeft(), y), QPointF(f.chartRight(), y));
}

// Labels of one scale column pair with their grid (and marker) lines.
void drawAxis(QPainter& painter, const Frame& f, const std::vector<chart::AxisLabel>& labels, bool grid,
              const QPen& gridPen, const QPen& borderPen, double textHeight, auto yOf) {
    for (const chart::AxisLabel& label : labels) {
        const double ly = yOf(label.value);
        if (label.markerLine) {
            painter.setPen(QPen(kMarkerLineColour, 1));
            drawHorizontal(painter, f, ly);
        } else if (grid && label.gridLine) {
            painter.setPen(gridPen);
            drawHorizontal(painter, f, ly);
        }
        painter.setPen(borderPen);
        drawSideLabel(painter, f, ly, label.text, textHeight);
    }
}

// A 2-pixel line as two 1-pixel passes one row apart: the 1-pixel pen takes the rasteriser's fast
// path, a wider pen goes through the general stroker at several times the cost.
void drawThick(QPainter& painter, const QColor& colour, const QPainterPath& path) {
    painter.setPen(QPen(colour, 1));
    painter.drawPath(path);
    painter.translate(0, 1);
    painter.drawPath(path);
    painter.translate(0, -1);
}

// The SAR dot, a circle of radius 1.5 drawn 2 pixels wide, as the four boxes that cover the same
// pixels: a 5 × 5 square without its corners and its centre.
void addDot(std::vector<QRect>& boxes, int x, int y) {
    boxes.emplace_back(x - 1, y - 2, 3, 2);
    boxes.emplace_back(x - 1, y + 1, 3, 2);
    boxes.emplace_back(x - 2, y - 1, 2, 3);
    boxes.emplace_back(x + 1, y - 1, 2, 3);
}

struct Candles {
    std::vector<QRectF> upBodies, downBodies;
    std::vector<QLineF> upWicks, downWicks;
};

// Symbols of one colour: filled marks and stroked arrows, gathered before painting.
struct Symbols {
    QPainterPath primaryBuy, primarySell, secondaryBuy, secondarySell;
};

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

QColor toColor(app::Rgb rgb) {
    const auto clamp = [](std::int16_t v) { return std::clamp(static_cast<int>(v), 0, 255); };
    return QColor(clamp(rgb.r), clamp(rgb.g), clamp(rgb.b));
}

QPen stylePen(app::Rgb colour, const QString& style, qreal width) {
    QPen pen(toColor(colour), width);
    switch (app::LineStyleCode(style)) {
    case 2:  // "TRATTEGGIATA": the analysis chart draws it dotted
    case 3:  // "PUNTEGGIATA"
        pen.setStyle(Qt::DotLine);
        break;
    case 4:  // "TRATTO PUNTO"
        pen.setStyle(Qt::DashDotLine);
        break;
    case 5:  // "TRATTO PUNTO PUNTO"
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:  // "CONTINUA" and any name the analysis chart does not know
        pen.setStyle(Qt::SolidLine);
        break;
    }
    return pen;
}

chart::ChartLayout paintChart(QPainter& painter, const QRect& area, const chart::ChartData& data,
                              const ChartLook& look) {
    const app::AnalysisChartSet& c = look.colours;
    const ChartLayout layout = data.layout(area.width(), area.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(area, toColor(look.background.value_or(c.coloreSfondo)));
    // Sizes are chart pixels of a 96-dpi screen whatever the device, so that a printer's page,
    // scaled to the chart's size, gets the labels in proportion to the rest.
    const double pointScale = painter.device() && painter.device()->logicalDpiY() > 0
                                  ? 96.0 / painter.device()->logicalDpiY()
                                  : 1.0;
    if (data.empty() || data.inputs().security.rn == 0 || layout.displayed == 0 || area.isEmpty()) {
        // Nothing to draw: the area says why, rather than staying blank.
        const QString why = chart::emptyChartText(data);
        if (!why.isEmpty() && !area.isEmpty()) {
            QFont font = painter.font();
            font.setPointSizeF(std::max(1, look.labelFontSize + 3) * pointScale);
            painter.setFont(font);
            painter.setPen(toColor(c.coloreBordo));
            painter.drawText(area.adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, why);
        }
        painter.restore();
        return layout;
    }

    const ChartGeometry& g = layout.geometry;
    const chart::ChartInputs& in = data.inputs();
    const chart::DisplaySwitches& sw = in.switches;
    const analysis::ChartSeries& s = data.series();
    const analysis::AnalysisParams& params = data.params();
    const analysis::BarSeries& bars = data.bars().bars;
    const std::size_t k = std::min(layout.barCount, bars.size());
    const std::size_t d = std::min(layout.displayed, k);
    const Frame f{static_cast<double>(area.left()), static_cast<double>(area.top()) + g.height,
                  static_cast<double>(g.chartWidth)};

    QFont font = painter.font();
    font.setPointSizeF(std::max(1, look.labelFontSize) * pointScale);
    painter.setFont(font);
    const double textHeight = QFontMetricsF(font, painter.device()).height();

    const QColor border = toColor(c.coloreBordo);
    const QPen borderPen(border, 1);
    const QPen gridPen = stylePen(c.coloreGriglia, c.stileGriglia);
    const auto yPrice = [&](double v) { return layout.yOfPrice(v); };
    const auto yVolume = [&](double v) { return layout.yOfVolume(v); };
    const auto yOsc = [&](double v) { return layout.yOfOscillator(v); };

    // Scales with their labels and the grid.
    drawAxis(painter, f, chart::priceLabels(layout.price, g.gridLines), sw.griglia, gridPen, borderPen, textHeight,
             yPrice);
    if (layout.volume.shown())
        drawAxis(painter, f, chart::volumeLabels(layout.volume, g.gridLines), sw.griglia, gridPen, borderPen,
                 textHeight, yVolume);
    const int listIndex = in.indicatore;
    const bool hasOscillator = s.oscillator.kind != 0 && analysis::findOscillator(listIndex) != nullptr;
    if (hasOscillator)
        drawAxis(painter, f, chart::oscillatorLabels(listIndex, layout.oscillator, g.gridLines), sw.griglia, gridPen,
                 borderPen, textHeight, yOsc);

    // The x of every bar from the start of the drawn lines: the bar before the display window when
    // there is one, else the first displayed bar.
    const std::size_t firstShown = k - d;
    const std::size_t first = firstShown > 0 ? firstShown - 1 : 0;
    std::vector<double> xs(k - first);
    for (std::size_t i = first; i < k; ++i)
        xs[i - first] = f.x(layout.slotX(static_cast<double>(i) - static_cast<double>(firstShown) + 1));
    const double bodyWidth = layout.bodyWidth();
    const double halfBody = bodyWidth / 2;
    const QRectF pricePane = f.pane(g.priceBottom(), g.priceHeight);
    const QRectF oscillatorPane = f.pane(g.oscillatorBottom(), g.oscillatorHeight);

    // Stop-loss and take-profit lines (already chosen by the switches and the price bounds).
    {
        const double from = sw.slTpEstese || d < 4
                                ? f.chartLeft()
                                : std::max(f.chartLeft(), f.x(layout.slotX(static_cast<double>(d) - 3)));
        for (const chart::LevelLine& level : data.levels()) {
            const QColor colour = toColor(level.colour);
            const double y = std::round(f.y(yPrice(level.value)));
            painter.setPen(QPen(colour, 1));
            painter.drawLine(QPointF(from, y), QPointF(f.chartRight(), y));
            if (level.armed && !level.label.isEmpty())
                painter.drawText(QRectF(from, y - textHeight - 1, f.chartRight() - from, textHeight),
                                 Qt::AlignRight | Qt::AlignBottom | Qt::TextDontClip, level.label);
        }
    }

    // The bars and their series, each series gathered in one pass and painted in one call.
    // Volume.
    if (layout.volume.shown()) {
        std::vector<QRectF> boxes;
        boxes.reserve(d);
        const double y0 = f.y(yVolume(0));
        for (std::size_t i = firstShown; i < k; ++i) {
            const float v = bars.volume[i];
            if (!usable(v) || v <= 0) continue;
            const double top = std::round(f.y(yVolume(v)));
            const double x = std::round(xs[i - first] - halfBody);
            boxes.emplace_back(x, top, std::max(1.0, std::round(bodyWidth)), std::max(1.0, y0 - top));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(toColor(c.coloreVolume));
        painter.drawRects(boxes.data(), static_cast<int>(boxes.size()));
        painter.setBrush(Qt::NoBrush);
        drawThick(painter, toColor(c.coloreMMVolume),
                  seriesPath(xs, first, s.mediaVolume, [](float) { return true; },
                             [&](float v) { return f.y(yVolume(std::max(0.0f, v))); }));
    }

    painter.save();
    painter.setClipRect(pricePane);
    // Price.
    const chart::BarStyle style = chart::chartType(in.chartType).style;
    if (style == chart::BarStyle::Line) {
        painter.setPen(QPen(toColor(c.coloreValore), 1));
        std::vector<float> closes(k);
        for (std::size_t i = first; i < k; ++i) closes[i] = bars.chiusura[i];
        painter.drawPath(seriesPath(xs, first, closes, [](float) { return true; },
                                    [&](float v) { return f.y(yPrice(v)); }));
    } else if (style == chart::BarStyle::Candles) {
        Candles candles;
        candles.upBodies.reserve(d);
        candles.downBodies.reserve(d);
        candles.upWicks.reserve(2 * d);
        candles.downWicks.reserve(2 * d);
        const double width = std::max(1.0, std::round(bodyWidth));
        for (std::size_t i = firstShown; i < k; ++i) {
            const Bar b = bars[i];
            const bool up = b.apertura <= b.chiusura;
            const double x = xs[i - first];
            const double left = std::round(x - halfBody);
            const double wickX = left + std::floor(width / 2);
            const double top = std::round(f.y(yPrice(std::max(b.apertura, b.chiusura))));
            const double bottom = std::round(f.y(yPrice(std::min(b.apertura, b.chiusura))));
            (up ? candles.upBodies : candles.downBodies).emplace_back(left, top, width, std::max(1.0, bottom - top));
            std::vector<QLineF>& wicks = up ? candles.upWicks : candles.downWicks;
            const double high = std::round(f.y(yPrice(b.massimo)));
            const double low = std::round(f.y(yPrice(b.minimo)));
            if (high < top) wicks.emplace_back(wickX, high, wickX, top);
            if (low > bottom) wicks.emplace_back(wickX, bottom, wickX, low);
        }
        const QColor positive = toColor(c.coloreValoreCandelaPositiva);
        const QColor negative = toColor(c.coloreValoreCandelaNegativa);
        const auto paintBodies = [&](const std::vector<QRectF>& bodies, const std::vector<QLineF>& wicks,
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
        };
        paintBodies(candles.upBodies, candles.upWicks, positive, positive == QColor(Qt::black));
        paintBodies(candles.downBodies, candles.downWicks, negative, false);
    } else {
        std::vector<QLineF> lines;
        lines.reserve(3 * d);
        const double tick = std::max(2.0, std::round(halfBody));
        for (std::size_t i = firstShown; i < k; ++i) {
            const Bar b = bars[i];
            const double x = std::round(xs[i - first]);
            lines.emplace_back(x, std::round(f.y(yPrice(b.minimo))), x, std::round(f.y(yPrice(b.massimo))));
            const double open = std::round(f.y(yPrice(b.apertura)));
            const double close = std::round(f.y(yPrice(b.chiusura)));
            lines.emplace_back(x - tick, open, x, open);
            lines.emplace_back(x, close, x + tick, close);
        }
        painter.setPen(QPen(kBarsColour, 1));
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    }

    // Averages, bands, SAR: a value of 0 is a bar the series has not reached yet.
    const auto nonZero = [](float v) { return v != 0.0f; };
    const auto yPricePixel = [&](float v) { return f.y(yPrice(v)); };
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
        painter.drawPath(seriesPath(xs, first, average.values, nonZero, yPricePixel));
    }
    if (sw.bollinger) {
        painter.setPen(QPen(toColor(c.coloreMM1), 1));
        painter.drawPath(seriesPath(xs, first, s.bollingerSuperiore, nonZero, yPricePixel));
        painter.drawPath(seriesPath(xs, first, s.bollingerInferiore, nonZero, yPricePixel));
    }
    if (sw.sar) {
        std::vector<QRect> dots;
        dots.reserve(4 * d);
        for (std::size_t i = firstShown; i < k && i < s.sar.size(); ++i) {
            const float v = s.sar[i];
            if (!usable(v) || v == 0.0f) continue;
            addDot(dots, static_cast<int>(std::lround(xs[i - first])), static_cast<int>(std::lround(yPricePixel(v))));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(toColor(c.coloreMM2));
        painter.drawRects(dots.data(), static_cast<int>(dots.size()));
        painter.setBrush(Qt::NoBrush);
    }
    // Equity: on the price scale, a segment where this and the previous bar both have a point.
    if (sw.equityLine)
        drawThick(painter, toColor(c.coloreEquityLine),
                  seriesPath(xs, first, s.equity, [](float v) { return v != analysis::kNoPoint; },
                             yPricePixel));
    painter.restore();

    // Oscillator and its average.
    if (hasOscillator) {
        painter.save();
        painter.setClipRect(oscillatorPane);
        painter.setPen(stylePen(c.coloreMMIndicatore, c.stileMMIndicatore));
        const auto yOscPixel = [&](float v) { return f.y(yOsc(v)); };
        const auto any = [](float) { return true; };
        painter.drawPath(seriesPath(xs, first, s.oscillator.average, any, yOscPixel));
        const QColor indicatorColour = toColor(c.coloreIndicatore);
        if (sw.indicatoreBarre) {
            // Bars from the centre line (RSI ... stochastic), from 30 (ADX reaching below 30) or
            // from the pane's bottom.
            double from = g.oscillatorBottom();
            if (listIndex >= 0 && listIndex <= 4)
                from = yOsc((static_cast<double>(layout.oscillator.lower) + layout.oscillator.upper) / 2);
            else if (listIndex == 7 && layout.oscillator.lower < 30)
                from = yOsc(30);
            const double y0 = std::round(f.y(from));
            std::vector<QRectF> boxes;
            boxes.reserve(d);
            for (std::size_t i = firstShown; i < k && i < s.oscillator.indicator.size(); ++i) {
                const float v = s.oscillator.indicator[i];
                if (!usable(v)) continue;
                const double x = std::round(xs[i - first]) - 1;
                const double y = std::round(yOscPixel(v));
                boxes.emplace_back(x, std::min(y, y0), 2, std::abs(y - y0) + 1);
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(indicatorColour);
            painter.drawRects(boxes.data(), static_cast<int>(boxes.size()));
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setPen(QPen(indicatorColour, 1));
            painter.drawPath(seriesPath(xs, first, s.oscillator.indicator, any, yOscPixel));
        }
        painter.restore();
    }

    // Trading-system symbols: buys below the low, sells above the high.
    {
        const bool primary = sw.tsPrimario && params.AttivazioneTSPr;
        const analysis::OscillatorDef* def = analysis::findOscillator(listIndex);
        const bool secondary = sw.tsSecondario && params.AttivazioneTSSec && def != nullptr;
        if ((primary || secondary) && !s.codes.empty()) {
            Symbols sym;
            for (std::size_t i = firstShown; i < k && i < s.codes.size(); ++i) {
                const std::int32_t code = s.codes[i];
                if (code == analysis::kWarmUpCode) continue;
                const double x = std::round(xs[i - first]);
                const double low = f.y(yPrice(bars.minimo[i]));
                const double high = f.y(yPrice(bars.massimo[i]));
                if (secondary) {
                    const int digit = analysis::signalDigit(code, def->buyAddend);
                    if (digit == 1) addArrow(sym.secondaryBuy, x, low, true, 13);
                    if (digit == 2) addArrow(sym.secondarySell, x, high, false, 13);
                }
                if (primary) {
                    const int digit = analysis::signalDigit(code, analysis::kPrimaryAddend);
                    if (digit == 1) addMark(sym.primaryBuy, x, low, true, 3);
                    if (digit == 2) addMark(sym.primarySell, x, high, false, 3);
                }
            }
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(kSecondaryBuy, 2, Qt::SolidLine, Qt::FlatCap));
            painter.drawPath(sym.secondaryBuy);
            painter.setPen(QPen(kSecondarySell, 2, Qt::SolidLine, Qt::FlatCap));
            painter.drawPath(sym.secondarySell);
            painter.setPen(Qt::NoPen);
            painter.fillPath(sym.primaryBuy, kPrimaryBuy);
            painter.fillPath(sym.primarySell, kPrimarySell);
        }
    }

    // Operations of the active portfolio on the bars' days.
    if (sw.operazioni && in.portfolioRN != 0 && !data.operations().empty()) {
        std::vector<QLineF> buys, sells;
        const double half = halfBody + 3;
        for (std::size_t i = firstShown; i < k; ++i) {
            const auto found = data.operations().find(bars.data[i]);
            if (found == data.operations().end()) continue;
            const double x = xs[i - first];
            if (found->second.buy) {
                const double y = std::round(f.y(yPrice(*found->second.buy)));
                buys.emplace_back(x - half, y, x + half, y);
            }
            if (found->second.sell) {
                const double y = std::round(f.y(yPrice(*found->second.sell)));
                sells.emplace_back(x - half, y, x + half, y);
            }
        }
        painter.setPen(QPen(kOperationBuy, 2, Qt::SolidLine, Qt::FlatCap));
        painter.drawLines(buys.data(), static_cast<int>(buys.size()));
        painter.setPen(QPen(kOperationSell, 2, Qt::SolidLine, Qt::FlatCap));
        painter.drawLines(sells.data(), static_cast<int>(sells.size()));
    }

    // Date axis under the price pane.
    {
        const double tickTop = std::round(f.y(g.priceBottom()));
        const std::vector<chart::DateTick> ticks = chart::dateTicks(layout, bars);
        // Every tick gets its mark; on a narrow chart a label that would run into another is left
        // out, the year changes (red) being the ones kept.
        const QFontMetricsF metrics(painter.font(), painter.device());
        std::vector<double> centres, widths;
        centres.reserve(ticks.size());
        widths.reserve(ticks.size());
        for (const chart::DateTick& tick : ticks) {
            centres.push_back(std::round(f.x(layout.slotX(static_cast<double>(tick.p)))));
            widths.push_back(metrics.horizontalAdvance(tick.text));
        }
        const std::vector<bool> kept = chart::keptDateLabels(ticks, centres, widths);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const double x = centres[i];
            painter.setPen(QPen(ticks[i].newYear ? kNewYearColour : border, 1));
            painter.drawLine(QPointF(x, tickTop), QPointF(x, tickTop + 3));
            if (kept[i])
                painter.drawText(QRectF(x - widths[i] / 2, tickTop + 2, widths[i], textHeight),
                                 Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, ticks[i].text);
        }
    }

    // Frames: the base lines, the oscillator's top line and, for RSI ... stochastic, its centre.
    painter.setPen(borderPen);
    drawHorizontal(painter, f, g.volumeBottom());
    drawHorizontal(painter, f, g.priceBottom());
    drawHorizontal(painter, f, g.oscillatorBottom());
    drawHorizontal(painter, f, g.oscillatorBottom() + g.oscillatorHeight);
    if (hasOscillator && listIndex >= 0 && listIndex <= 4)
        drawHorizontal(painter, f, yOsc((static_cast<double>(layout.oscillator.lower) + layout.oscillator.upper) / 2));

    // The legend at the top left of the price pane.
    painter.setPen(QPen(kLegendColour, 1));
    painter.drawText(QRectF(f.chartLeft() + 4, f.y(g.priceBottom() + g.priceHeight) + 2, g.chartWidth - 8, textHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, data.legend());

    painter.restore();
    return layout;
}

QImage renderChart(QSize size, const chart::ChartData& data, const ChartLook& look) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    QPainter painter(&image);
    paintChart(painter, QRect(QPoint(0, 0), size), data, look);
    painter.end();
    return image;
}

Result<chart::ChartLayout> printChart(QPaintDevice& page, QSize chartSize, const chart::ChartData& data,
                                      const ChartLook& look) {
    const auto failed = [] {
        return makeError("Stampa non riuscita: la stampante non è pronta o il file di stampa non si può scrivere.");
    };
    QPainter painter;
    if (!painter.begin(&page)) return failed();
    const QSize size = chartSize.isEmpty() ? QSize(1000, 700) : chartSize;
    const QRect sheet = painter.viewport();
    painter.setViewport(QRect(sheet.topLeft(), size.scaled(sheet.size(), Qt::KeepAspectRatio)));
    painter.setWindow(QRect(QPoint(0, 0), size));
    const chart::ChartLayout layout = paintChart(painter, QRect(QPoint(0, 0), size), data, look);
    if (!painter.end()) return failed();
    return layout;
}

}  // namespace kalviren::gui
