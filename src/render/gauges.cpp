// The dial is drawn inside the largest square of the area: a face with a rim, the bands as a thick
// arc just inside the rim, minor then major ticks across the outer edge of the bands, the major
// ticks' labels inside them, the caption under the hub, the needles from the hub. Sizes are
// fractions of the radius so that the same dial reads on a small panel and on a printed page.

#include "render/gauges.h"

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kalviren::render {

namespace {

// Cap on the number of steps tickPositions accepts; a scale of 0 … 100 with step 0.01 would give
// 10 000 steps, so it yields no ticks at all rather than a huge vector.
constexpr int kMaxTicks = 1000;

// A scale of no width or with a NaN bound fails the test and maps everything to min; a NaN value
// also goes to min, since std::clamp would hand NaN back unchanged.
double clampToScale(double value, double min, double max) {
    if (!(min < max)) return min;
    if (std::isnan(value)) return min;
    return std::clamp(value, min, max);
}

// Keeps the painter's other font settings and sets only family and pixel size, rounded and never
// below 6 px: a radius of 30 asks 3.9 px, which becomes 4 and then 6.
QFont labelFont(const QPainter& painter, double pixels) {
    QFont font = painter.font();
    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(std::max(6, static_cast<int>(std::lround(pixels))));
    return font;
}

}  // namespace

double dialAngle(double value, double min, double max) {
    if (!(min < max)) return kDialStartAngle;
    const double v = clampToScale(value, min, max);
    // Angles fall as values rise, which is clockwise in Qt's convention: 25 on 0 … 100 gives 225 −
    // 270 × 0.25 = 157.5.
    return kDialStartAngle - kDialSweep * (v - min) / (max - min);
}

std::vector<double> tickPositions(double min, double max, double step) {
    std::vector<double> ticks;
    // A NaN step fails step > 0, and infinite bounds are refused, so the span below is finite.
    if (!(step > 0) || !(min <= max) || !std::isfinite(min) || !std::isfinite(max)) return ticks;
    const double span = (max - min) / step;
    // Only the step count is capped, so up to kMaxTicks + 1 ticks can come back.
    if (span > kMaxTicks) return ticks;
    // A tick that misses max by rounding only (12 steps of a rounded twelfth) still counts.
    const int count = static_cast<int>(std::floor(span + 1e-9));
    ticks.reserve(static_cast<std::size_t>(count) + 1);
    // Each tick is min + step × i rather than a running sum, so rounding does not pile up: −6 … 6
    // by 3 gives a span of 4 and ticks −6, −3, 0, 3, 6.
    for (int i = 0; i <= count; ++i) ticks.push_back(min + step * i);
    return ticks;
}

QString gaugeLabel(double value, int decimals) {
    decimals = std::clamp(decimals, 0, 6);
    // QString::number always writes "." whatever the locale; −0.004 with 2 decimals gives "-0.00",
    // which the next step strips to "0.00".
    QString text = QString::number(value, 'f', decimals);
    // -0.0 and a tiny negative rounded to zero read as plain zero.
    if (text.startsWith(QLatin1Char('-')) && text.mid(1).toDouble() == 0.0) text.remove(0, 1);
    return text;
}

double barFillFraction(double value) {
    if (std::isnan(value)) return 0.0;
    // 127.5 fills half the bar; 300 fills all of it, and negatives fill none.
    return std::clamp(value / 255.0, 0.0, 1.0);
}

QPointF dialPoint(QPointF centre, double radius, double angle) {
    const double rad = angle * std::numbers::pi / 180.0;
    // y is subtracted because screen y grows downwards: angle 90 at radius 10 lands 10 px above
    // the centre.
    return {centre.x() + radius * std::cos(rad), centre.y() - radius * std::sin(rad)};
}

void paintDialGauge(QPainter& painter, const QRectF& area, const DialGauge& dial) {
    const double side = std::min(area.width(), area.height());
    // Returns before save, so a dial too small to read leaves the painter untouched.
    if (side < 8) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // One pixel short of half the side: a 200 × 120 area gives a radius of 59.
    const double radius = side / 2.0 - 1.0;
    const QPointF c = area.center();

    // Face and rim.
    painter.setPen(QPen(dial.ink, std::max(1.0, radius * 0.025)));
    painter.setBrush(dial.face);
    painter.drawEllipse(c, radius, radius);

    // Bands, clipped to the scale.
    const double bandRadius = radius * 0.80;
    // The band pen is centred at 0.80 of the radius, so a band covers 0.74 … 0.86 and the minor
    // ticks (0.82 … 0.92) cross its outer edge.
    const double bandWidth = radius * 0.12;
    const QRectF bandRect(c.x() - bandRadius, c.y() - bandRadius, 2 * bandRadius, 2 * bandRadius);
    for (const GaugeBand& band : dial.bands) {
        double lo = std::min(band.from, band.to), hi = std::max(band.from, band.to);
        if (!(dial.min < dial.max) || hi < dial.min || lo > dial.max) continue;
        lo = std::max(lo, dial.min);
        hi = std::min(hi, dial.max);
        const double a = dialAngle(lo, dial.min, dial.max), b = dialAngle(hi, dial.min, dial.max);
        // A band that clips down to a single value would be an empty arc and is skipped.
        if (std::abs(a - b) < 1e-9) continue;
        // Flat caps make the arc stop exactly at its values instead of running past them.
        QPen pen(band.colour, bandWidth, Qt::SolidLine, Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // drawArc takes sixteenths of a degree, and a negative span runs clockwise: band 0 … 50 on
        // 0 … 100 starts at 3600 with span −2160.
        painter.drawArc(bandRect, static_cast<int>(std::lround(a * 16)), static_cast<int>(std::lround((b - a) * 16)));
    }

    // Ticks: minor first, majors over them, then the majors' labels.
    const double tickOuter = radius * 0.92;
    painter.setPen(QPen(dial.ink, std::max(1.0, radius * 0.012)));
    for (double v : tickPositions(dial.min, dial.max, dial.minorStep)) {
        const double a = dialAngle(v, dial.min, dial.max);
        painter.drawLine(dialPoint(c, tickOuter, a), dialPoint(c, radius * 0.82, a));
    }
    // Computed once, because both the major ticks and their labels walk the same values.
    const std::vector<double> majors = tickPositions(dial.min, dial.max, dial.majorStep);
    painter.setPen(QPen(dial.ink, std::max(1.0, radius * 0.025)));
    for (double v : majors) {
        const double a = dialAngle(v, dial.min, dial.max);
        painter.drawLine(dialPoint(c, tickOuter, a), dialPoint(c, radius * 0.70, a));
    }
    painter.setFont(labelFont(painter, radius * 0.13));
    const QFontMetricsF metrics(painter.font());
    for (double v : majors) {
        const double a = dialAngle(v, dial.min, dial.max);
        const QString text = gaugeLabel(v, dial.labelDecimals);
        const QPointF at = dialPoint(c, radius * 0.54, a);
        const double w = metrics.horizontalAdvance(text), h = metrics.height();
        // Labels sit at 0.54 of the radius, inside the major ticks' inner end at 0.70; the box is
        // widened by a pixel on each side.
        painter.drawText(QRectF(at.x() - w / 2 - 1, at.y() - h / 2, w + 2, h), Qt::AlignCenter, text);
    }

    if (!dial.caption.isEmpty()) {
        painter.setFont(labelFont(painter, radius * 0.15));
        const QFontMetricsF captionMetrics(painter.font());
        const double h = captionMetrics.height();
        // The caption's box spans the whole diameter, starting 0.38 of the radius below the hub.
        painter.drawText(QRectF(c.x() - radius, c.y() + radius * 0.38, 2 * radius, h), Qt::AlignCenter, dial.caption);
    }

    // Needles: a slim triangle from the hub, then the hub over them.
    for (const GaugeNeedle& needle : dial.needles) {
        // dialAngle clamps, so a needle off the scale rests at its end.
        const double a = dialAngle(needle.value, dial.min, dial.max);
        const double w = std::max(1.5, radius * 0.045);
        QPolygonF shape;
        // A kite whose tip reaches 0.86 of the radius, whose sides lie w from the hub at right
        // angles, and whose tail sits 0.12 behind the hub.
        shape << dialPoint(c, radius * 0.86, a) << dialPoint(c, w, a + 90) << dialPoint(c, radius * 0.12, a + 180)
              << dialPoint(c, w, a - 90);
        painter.setPen(QPen(needle.colour.darker(140), 1));
        painter.setBrush(needle.colour);
        painter.drawPolygon(shape);
    }
    // The hub is painted after the needles so that it covers their bases.
    painter.setPen(QPen(dial.ink, 1));
    painter.setBrush(dial.ink);
    painter.drawEllipse(c, radius * 0.07, radius * 0.07);
    painter.restore();
}

void paintBarGauge(QPainter& painter, const QRectF& area, const BarGauge& bar) {
    if (area.width() < 3 || area.height() < 3) return;
    painter.save();
    // Inset by half a pixel so a 1-pixel frame falls on whole pixel rows.
    const QRectF frame = area.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bar.ground);
    painter.drawRect(frame);
    // Filled from the bottom: a frame 100 high with value 127.5 fills 50.
    const double filled = frame.height() * barFillFraction(bar.value);
    if (filled > 0) {
        // A horizontal gradient, lighter on the left and darker on the right.
        QLinearGradient shade(frame.topLeft(), frame.topRight());
        shade.setColorAt(0, bar.fill.lighter(140));
        shade.setColorAt(0.5, bar.fill);
        shade.setColorAt(1, bar.fill.darker(130));
        painter.setBrush(shade);
        painter.drawRect(QRectF(frame.left(), frame.bottom() - filled, frame.width(), filled));
    }
    painter.setPen(QPen(bar.ink, 1));
    // Ticks at 32, 64, … 224 on both sides; 64, 128 and 192 are longer (35 % of the width against
    // 20 %).
    for (int v = 32; v < 255; v += 32) {
        const double y = frame.bottom() - frame.height() * v / 255.0;
        const double len = (v % 64 == 0) ? frame.width() * 0.35 : frame.width() * 0.2;
        painter.drawLine(QPointF(frame.left(), y), QPointF(frame.left() + len, y));
        painter.drawLine(QPointF(frame.right() - len, y), QPointF(frame.right(), y));
    }
    painter.setBrush(Qt::NoBrush);
    // The frame is drawn last so that it covers the fill's edges.
    painter.drawRect(frame);
    painter.restore();
}

}  // namespace kalviren::render
