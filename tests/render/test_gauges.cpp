// The gauges: where a value sits on the dial (ends, middle, clamping, a scale of no width), the
// ticks of a scale (including a rounded step that must still reach max), the tick labels, the bar's
// fill, and that the painters draw the needle, the bands and the fill where the helpers say.

#include "render/gauges.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kalviren::render {
namespace {

TEST(Gauges, DialAngleOfAValue) {
    struct Case {
        const char* name;
        double value, min, max, angle;
    };
    const std::vector<Case> cases = {
        {"min at the lower left", 0, 0, 100, 225},
        {"max at the lower right", 100, 0, 100, -45},
        {"middle at the top", 50, 0, 100, 90},
        {"a quarter of the way: 270/4 past the start", 25, 0, 100, 157.5},
        {"negative scale, zero in the middle", 0, -6, 6, 90},
        {"below the scale rests at min", -20, 0, 100, 225},
        {"above the scale rests at max", 1e9, 0, 100, -45},
        {"a scale of no width puts all at min", 7, 3, 3, 225},
        {"a reversed scale too", 7, 10, 3, 225},
        {"not a number rests at min", std::numeric_limits<double>::quiet_NaN(), 0, 100, 225},
    };
    for (const Case& c : cases) EXPECT_NEAR(dialAngle(c.value, c.min, c.max), c.angle, 1e-9) << c.name;
}

TEST(Gauges, TickPositions) {
    struct Case {
        const char* name;
        double min, max, step;
        std::vector<double> ticks;
    };
    const std::vector<Case> cases = {
        {"symmetric scale", -6, 6, 3, {-6, -3, 0, 3, 6}},
        {"from min, not from multiples of the step", 1, 10, 4, {1, 5, 9}},
        {"a step wider than the scale leaves min only", 0, 1, 5, {0}},
        {"no step, no ticks", 0, 10, 0, {}},
        {"negative step, no ticks", 0, 10, -1, {}},
        {"reversed scale, no ticks", 10, 0, 1, {}},
        {"more than a thousand ticks are refused", 0, 1e6, 1, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = tickPositions(c.min, c.max, c.step);
        ASSERT_EQ(got.size(), c.ticks.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.ticks[i], 1e-9) << c.name << " #" << i;
    }
    // A twelfth of a scale such as -7.3 … 5.9 is 1.1 (13.2 / 12): twelve steps land on max up to
    // rounding, and the last tick must not be lost to it.
    const std::vector<double> twelfths = tickPositions(-7.3, 5.9, 1.1);
    ASSERT_EQ(twelfths.size(), 13u);
    EXPECT_NEAR(twelfths.back(), 5.9, 1e-9);
}

TEST(Gauges, LabelsAndBarFill) {
    EXPECT_EQ(gaugeLabel(12.345, 1), "12.3");
    EXPECT_EQ(gaugeLabel(-0.0001, 2), "0.00");  // no "-0.00"
    EXPECT_EQ(gaugeLabel(-1.5, 0), "-2");
    EXPECT_EQ(gaugeLabel(0.5, 3), "0.500");

    EXPECT_DOUBLE_EQ(barFillFraction(0), 0.0);
    EXPECT_DOUBLE_EQ(barFillFraction(255), 1.0);
    EXPECT_DOUBLE_EQ(barFillFraction(127.5), 0.5);
    EXPECT_DOUBLE_EQ(barFillFraction(-3), 0.0);
    EXPECT_DOUBLE_EQ(barFillFraction(400), 1.0);
    EXPECT_DOUBLE_EQ(barFillFraction(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

bool near(QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) < 40 && std::abs(qGreen(a) - b.green()) < 40 && std::abs(qBlue(a) - b.blue()) < 40;
}

TEST(Gauges, DialPaintsItsBandAndNeedlesWhereTheHelpersSay) {
    DialGauge dial;
    dial.min = 0;
    dial.max = 100;
    dial.majorStep = 0;  // nothing else on the face, so the samples below see band and needles only
    dial.minorStep = 0;
    dial.bands = {{100, 50, QColor(255, 0, 0)}};  // given high to low: the same stretch
    dial.needles = {{25, QColor(0, 160, 0)}, {75, QColor(0, 0, 255)}};
    QImage image = blank(200, 200);
    {
        QPainter p(&image);
        paintDialGauge(p, QRectF(0, 0, 200, 200), dial);
    }
    const QPointF c(100, 100);
    const double radius = 99;
    auto at = [&](double value, double r) {
        return dialPoint(c, r, dialAngle(value, dial.min, dial.max)).toPoint();
    };
    // The band covers 50 … 100 and nothing below 50.
    EXPECT_TRUE(near(image.pixel(at(80, radius * 0.80)), QColor(255, 0, 0)));
    EXPECT_FALSE(near(image.pixel(at(20, radius * 0.80)), QColor(255, 0, 0)));
    // Each needle lies along its value's angle.
    EXPECT_TRUE(near(image.pixel(at(25, radius * 0.5)), QColor(0, 160, 0)));
    EXPECT_TRUE(near(image.pixel(at(75, radius * 0.5)), QColor(0, 0, 255)));
    EXPECT_FALSE(near(image.pixel(at(50, radius * 0.5)), QColor(0, 160, 0)));
    // Outside the circle nothing is drawn.
    EXPECT_EQ(image.pixel(2, 2), QColor(Qt::white).rgb());
}

TEST(Gauges, BarFillsFromTheBottom) {
    BarGauge bar;
    bar.value = 255 / 4.0;
    bar.fill = QColor(0, 0, 255);
    QImage image = blank(20, 100);
    {
        QPainter p(&image);
        paintBarGauge(p, QRectF(0, 0, 20, 100), bar);
    }
    EXPECT_TRUE(near(image.pixel(10, 95), QColor(0, 0, 255)));   // inside the bottom quarter
    EXPECT_EQ(image.pixel(10, 50), QColor(Qt::white).rgb());     // above it: the ground
}

}  // namespace
}  // namespace kalviren::render
