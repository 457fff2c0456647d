#pragma once
// The gauge painters of the analysis windows: a round dial with a scale, coloured bands, major and
// minor ticks, labels and needles, and a vertical bar gauge on the scale 0 … 255. The caller fills a
// plain description and paints it into any rectangle (a widget, a printed page, a test image); the
// pure helpers below place values on the dial and are what the painters use.
//
// The dial's scale runs clockwise over 270 degrees, from the lower left (min) through the top to
// the lower right (max). Angles are in Qt's convention: degrees counter-clockwise from 3 o'clock.
//   dialAngle(0, 0, 100) == 225, dialAngle(50, 0, 100) == 90, dialAngle(100, 0, 100) == -45
//   tickPositions(-6, 6, 3) == {-6, -3, 0, 3, 6}

#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace kalviren::render {

inline constexpr double kDialStartAngle = 225.0;  // where min sits
inline constexpr double kDialSweep = 270.0;        // clockwise from min to max

// A coloured stretch of the scale; `from` may lie above `to` (the stretch is the same).
struct GaugeBand {
    double from = 0;
    double to = 0;
    QColor colour;
};

struct GaugeNeedle {
    double value = 0;
    QColor colour = Qt::black;
};

struct DialGauge {
    double min = 0;
    double max = 100;
    std::vector<GaugeBand> bands;     // painted in order, each clipped to the scale
    double majorStep = 10;            // a labelled tick every majorStep from min; 0 or less: none
    double minorStep = 5;             // an unlabelled tick every minorStep from min; 0 or less: none
    int labelDecimals = 0;            // decimals of the major ticks' labels ("." separator)
    QString caption;                  // a short text under the hub (may be empty)
    std::vector<GaugeNeedle> needles; // drawn in order, the last one on top; values outside the
                                      // scale rest at its end
    QColor face = QColor(250, 250, 250);
    QColor ink = QColor(0, 0, 128);   // rim, ticks, labels and caption
};

struct BarGauge {
    double value = 0;                 // 0 … 255; outside, clamped
    QColor fill = QColor(0, 110, 220);
    QColor ground = Qt::white;
    QColor ink = QColor(0, 0, 128);
};

// The angle of `value` on a dial from `min` to `max`, clamped to the scale's ends; a scale of no
// width (min >= max) puts every value at min's angle.
double dialAngle(double value, double min, double max);

// The values of the ticks min, min + step, … up to max (max itself included when it lies on a
// step, allowing for rounding). Empty when step <= 0, min > max, or the ticks would exceed 1 000.
std::vector<double> tickPositions(double min, double max, double step);

// The text of a tick label: `value` with `decimals` decimals, "." as separator, and no "-0".
QString gaugeLabel(double value, int decimals);

// The part of the bar gauge's height that is filled for `value`: value/255 clamped to 0 … 1.
double barFillFraction(double value);

// The point at `angle` degrees (Qt's convention) and `radius` from `centre`, y growing downwards.
QPointF dialPoint(QPointF centre, double radius, double angle);

// Paint the dial centred in `area` as the largest circle that fits with its labels.
void paintDialGauge(QPainter& painter, const QRectF& area, const DialGauge& dial);

// Paint the bar gauge filling `area`: a framed column filled from the bottom, with ticks every 32.
void paintBarGauge(QPainter& painter, const QRectF& area, const BarGauge& bar);

}  // namespace kalviren::render
