// The analysis chart's layout: pane geometry and its thresholds, the right margin and bar slots,
// the price, volume and oscillator scales with their labels, the mapping between the area and
// bars or values, the date axis and the readout texts.

#include "chart/chartlayout.h"

#include "base/dates.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalviren::chart {
namespace {

// Sets the program's default locale for one test and puts the previous one back.
class DefaultLocale {
public:
    // m_saved is default-constructed before this body runs, and a default QLocale takes the
    // current program default, so the previous locale is captured before setDefault replaces it.
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    // Objects are destroyed in reverse order, so when a test body sets Italian on top of the
    // Readout fixture's C locale, the body's guard restores C first and the fixture's guard then
    // restores the locale that was there before the test.
    ~DefaultLocale() { QLocale::setDefault(m_saved); }
    // Copying is forbidden because each copy's destructor would set its saved locale again, at a
    // point the test does not control.
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    // The default locale as it was when the guard was built; the destructor sets it back.
    QLocale m_saved;
};

// Flattens the label texts into one QStringList, so a whole label list is compared with one
// EXPECT_EQ and printed readably when it fails.
QStringList texts(const std::vector<AxisLabel>& labels) {
    QStringList out;
    for (const AxisLabel& l : labels) out << l.text;
    return out;
}

// ---- Geometry ----------------------------------------------------------------------------------

TEST(ChartGeometry, PanesOfA900By600Area) {
    // HI = round(600 / 5.775) = round(103.90) = 104; HV = round(600 / 7.5326) = round(79.65) = 80;
    // HP = 600 − 35 − 104 − 80 = 381. Panes: volume 5..85, price 100..481, oscillator 491..595.
    const ChartGeometry g = chartGeometry(900, 600);
    EXPECT_EQ(g.width, 900);
    EXPECT_EQ(g.height, 600);
    // 70 pixels of label columns are taken off the width; the left one is 35 pixels, since slots
    // are measured from x = 35.
    EXPECT_EQ(g.chartWidth, 830);
    EXPECT_EQ(g.oscillatorHeight, 104);
    EXPECT_EQ(g.volumeHeight, 80);
    EXPECT_EQ(g.priceHeight, 381);
    // Height 600 is above 500, the top threshold of the grid table below.
    EXPECT_EQ(g.gridLines, 25);
    // Width 900 lies in the 801..956 band of the factor table below.
    EXPECT_DOUBLE_EQ(g.marginFactor, 1.5);
    EXPECT_EQ(g.volumeBottom(), 5);
    // Y grows upward from the bottom edge: 5 pixels under volume, 80 of volume, a 15-pixel gap,
    // 381 of price, a 10-pixel gap, 104 of oscillator and 5 on top. The fixed parts add up to the
    // 35 subtracted for HP.
    EXPECT_EQ(g.priceBottom(), 100);
    EXPECT_EQ(g.oscillatorBottom(), 491);
    EXPECT_EQ(g.oscillatorBottom() + g.oscillatorHeight + 5, g.height);  // 5 pixels left at the top
}

TEST(ChartGeometry, SmallerAreaUsesItsOwnGridAndFactor) {
    // 400 × 300: HI = round(51.95) = 52, HV = round(39.83) = 40, HP = 300 − 35 − 52 − 40 = 173.
    const ChartGeometry g = chartGeometry(400, 300);
    // The same 70 pixels are taken off, whatever the width.
    EXPECT_EQ(g.chartWidth, 330);
    EXPECT_EQ(g.oscillatorHeight, 52);
    EXPECT_EQ(g.volumeHeight, 40);
    EXPECT_EQ(g.priceHeight, 173);
    // Height 300 falls in 201..300, so 10 lines.
    EXPECT_EQ(g.gridLines, 10);
    // Width 400 falls in 201..400, so the factor is 4.
    EXPECT_DOUBLE_EQ(g.marginFactor, 4);
}

// Each threshold is checked on both sides, so moving a bound by one, or swapping < and <=, changes
// an expected value.
TEST(ChartGeometry, GridLinesAndMarginFactorAtEachThreshold) {
    const std::vector<std::pair<int, int>> grid = {
        {1, 3},    {120, 3},  {121, 5},  {200, 5},  {201, 10}, {300, 10},
        {301, 15}, {400, 15}, {401, 20}, {500, 20}, {501, 25}, {5000, 25},
    };
    for (const auto& [height, lines] : grid) {
        EXPECT_EQ(gridLinesFor(height), lines) << "H = " << height;
        // The second check shows chartGeometry takes its grid count from the same rule; the width
        // stays at 900 so only the height varies.
        EXPECT_EQ(chartGeometry(900, height).gridLines, lines) << "H = " << height;
    }
    const std::vector<std::pair<int, double>> factor = {
        {1, 5},   {200, 5}, {201, 4},   {400, 4},   {401, 3}, {600, 3},
        {601, 2}, {800, 2}, {801, 1.5}, {956, 1.5}, {957, 1}, {4000, 1},
    };
    for (const auto& [width, f] : factor) {
        EXPECT_DOUBLE_EQ(marginFactorFor(width), f) << "W = " << width;
        // Height stays at 600 so only the width changes the factor.
        EXPECT_DOUBLE_EQ(chartGeometry(width, 600).marginFactor, f) << "W = " << width;
    }
}

// On a tiny or empty area every size stays positive, so the mappings give finite numbers.
TEST(ChartGeometry, TinyAreasKeepPositiveSizes) {
    // By the formulas above, 60 wide would give a chart width of −10 and 71 wide gives exactly 1.
    // Height 51 gives HP = 51 − 35 − 9 − 7 = 0 and height 50 gives −1, so each pair passes a
    // threshold where an unclamped size would reach zero or go negative.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {-5, -5}, {60, 51}, {71, 50}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const ChartGeometry g = chartGeometry(w, h);
        EXPECT_GE(g.width, 1);
        EXPECT_GE(g.height, 1);
        EXPECT_GE(g.chartWidth, 1);
        EXPECT_GE(g.oscillatorHeight, 1);
        EXPECT_GE(g.volumeHeight, 1);
        EXPECT_GE(g.priceHeight, 1);
        // 10 bars all displayed, prices 1..2, highest volume 100 and oscillator 0..100. The three
        // inverse mappings divide by pane heights and scale spans, so a zero height would show up
        // as a non-finite number.
        const ChartLayout l = chartLayout(w, h, 10, 10, 1, 2, 100, {0, 100});
        EXPECT_TRUE(std::isfinite(l.priceAtY(3)));
        EXPECT_TRUE(std::isfinite(l.volumeAtY(3)));
        EXPECT_TRUE(std::isfinite(l.oscillatorAtY(3)));
    }
}

// ---- Right margin and slots --------------------------------------------------------------------

TEST(RightMargin, SlotsByDisplayedBarsAtEachThreshold) {
    // Below 1981 the slots grow in steps of 5 over uneven ranges; from 1981 they jump to 180
    // instead of continuing to 65.
    const std::vector<std::pair<std::size_t, int>> table = {
        {0, 1},      {36, 1},     {37, 5},     {175, 5},    {176, 10},   {325, 10},   {326, 15},
        {510, 15},   {511, 20},   {680, 20},   {681, 25},   {850, 25},   {851, 30},   {1000, 30},
        {1001, 35},  {1170, 35},  {1171, 40},  {1340, 40},  {1341, 45},  {1500, 45},  {1501, 50},
        {1690, 50},  {1691, 55},  {1850, 55},  {1851, 60},  {1980, 60},  {1981, 180}, {100000, 180},
    };
    for (const auto& [d, slots] : table) EXPECT_EQ(rightMarginSlots(d), slots) << "D = " << d;
}

TEST(RightMargin, ScaledByTheFactorAndAtLeastFive) {
    // One expectation for rightMargin: displayed bars, width factor, and the resulting margin in
    // slots.
    struct Case {
        std::size_t displayed;
        double factor;
        double margin;
    };
    // Every case fits max(slots · factor, 5), with slots taken from the table above.
    const std::vector<Case> cases = {
        {40, 1.5, 7.5},    // 5 · 1.5
        {30, 1.5, 5},      // 1 · 1.5 = 1.5, raised to 5
        {30, 5, 5},        // 1 · 5
        {30, 4, 5},        // 1 · 4 = 4, raised to 5
        {37, 1, 5},        // 5 · 1
        {176, 2, 20},      // 10 · 2
        {1981, 1, 180},    // 180, not 65
        {1981, 1.5, 270},  // 180 · 1.5
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(rightMargin(c.displayed, c.factor), c.margin) << "D = " << c.displayed << ", F = " << c.factor;
    }
}

// 900 × 600 with 40 of 60 bars displayed: R = 7.5, one slot = 830 / (40 + 7.5 − 1) = 17.8495.
ChartLayout layout900(double highestVolume = 6000) {
    // K = 60 bars with D = 40 displayed. Prices 9.50..9.99 become the 9.45..10.05 scale of the
    // price tests, and the oscillator spans 0..100. The default volume of 6000 matches the 25-line
    // volume case.
    return chartLayout(900, 600, 60, 40, 9.50, 9.99, highestVolume, {0, 100});
}

TEST(ChartLayoutTest, SlotsAndBodyWidth) {
    const ChartLayout l = layout900();
    EXPECT_EQ(l.barCount, 60u);
    EXPECT_EQ(l.displayed, 40u);
    EXPECT_DOUBLE_EQ(l.rightMargin, 7.5);
    // slotX(p) is 35 + p · slot, with slot = 830 / (D + R − 1) = 830 / 46.5. Bar 40 therefore
    // lands at 748.98, leaving 116 pixels, R − 1 = 6.5 slots, before the right edge at 865.
    EXPECT_NEAR(l.slotX(1), 52.8495, 1e-4);    // 35 + 830 / 46.5
    EXPECT_NEAR(l.slotX(40), 748.9785, 1e-4);  // 35 + 40 · 830 / 46.5
    // The body width divides by D + R = 47.5, not by the 46.5 used for the slot spacing.
    EXPECT_NEAR(l.bodyWidth(), 12.2316, 1e-4);  // 0.7 · 830 / 47.5
    // With K = 60, D = 40: p = 1 gives 60 − 40 + 1 − 1 = 20, so the first 20 bars lie off the left
    // edge.
    EXPECT_EQ(l.barIndex(1), 20u);              // K − D + p − 1
    EXPECT_EQ(l.barIndex(40), 59u);

    // 2000 bars on the same area: R = 180 · 1.5 = 270, body 0.7 · 830 / 2270 = 0.26, raised to 1.
    const ChartLayout dense = chartLayout(900, 600, 2000, 2000, 1, 2, 10, {0, 100});
    EXPECT_DOUBLE_EQ(dense.rightMargin, 270);
    // A body under one pixel is raised to 1, so each bar stays drawable.
    EXPECT_DOUBLE_EQ(dense.bodyWidth(), 1);
}

TEST(ChartLayoutTest, DisplayedNeverExceedsTheBars) {
    // 40 are requested but only 10 bars exist, so displayed is cut to 10. barIndex(1) = 10 − 10 +
    // 1 − 1 = 0 then points at the first bar and not before it.
    const ChartLayout l = chartLayout(900, 600, 10, 40, 1, 2, 10, {0, 100});
    EXPECT_EQ(l.displayed, 10u);
    EXPECT_EQ(l.barIndex(1), 0u);
}

// ---- Price scale -------------------------------------------------------------------------------

TEST(PriceScale, BandsAndHalfToEvenBounds) {
    // One priceScale input, lowest and highest, with the expected lower and upper bound, label
    // step and decimals; the comments use s for the step and r for the rounding.
    struct Case {
        const char* name;
        double lowest, highest;
        double lower, upper, step;
        int decimals;
    };
    // Traced in the comments below: the highest plus r and the lowest minus r are divided by s and
    // rounded half to even, so a price is never left exactly on a bound unless that rounding lands
    // on it.
    const std::vector<Case> cases = {
        // s = r = 0.01: (1.5 + 0.01) / 0.01 = 151, (0.5 − 0.01) / 0.01 = 49.
        {"below 2", 0.5, 1.5, 0.49, 1.51, 0.01, 3},
        // s = r = 0.05: (9.99 + 0.05) / 0.05 = 200.8 → 201 → 10.05; (9.50 − 0.05) / 0.05 = 189 → 9.45.
        {"9.99", 9.50, 9.99, 9.45, 10.05, 0.05, 3},
        // s = r = 0.1: (10 + 0.1) / 0.1 = 101 → 10.1; (9.5 − 0.1) / 0.1 = 94 → 9.4.
        {"10.00", 9.50, 10.00, 9.4, 10.1, 0.1, 2},
        // s = 1, r = 0.5: 181.2 → 181; 149.7 → 150.
        {"hundreds", 150.2, 180.7, 150, 181, 1, 1},
        // s = r = 10: (1015 + 10) / 10 = 102.5 → 102 (even), not 103; (1015 − 10) / 10 = 100.5 → 100.
        {"thousands, halves to even", 1015, 1015, 1000, 1020, 10, 0},
        // s = r = 100: (15050 + 100) / 100 = 151.5 → 152; (12000 − 100) / 100 = 119.
        {"ten thousands", 12000, 15050, 11900, 15200, 100, 0},
        // s = 1, r = 0.5: 100.5 → 100 and 99.5 → 100 (both to even): flat, widened to 99..101.
        {"flat after rounding", 100, 100, 99, 101, 1, 1},
    };
    // Each case runs under its own name, so a failure shows which band broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PriceScale p = priceScale(c.lowest, c.highest);
        EXPECT_DOUBLE_EQ(p.lower, c.lower);
        EXPECT_DOUBLE_EQ(p.upper, c.upper);
        EXPECT_DOUBLE_EQ(p.step, c.step);
        EXPECT_EQ(p.decimals, c.decimals);
    }
}

// Across every band: the bounds are whole steps, enclose the prices (strictly where the rounding
// equals the step) and leave a non-zero height.
TEST(PriceScale, BoundsEncloseThePricesInEveryBand) {
    // Highest is multiplied by 1.37 from 0.013 up to 40000, about 48 values at uneven positions
    // inside each band, so no band is only tested at a round number.
    for (double highest = 0.013; highest < 40000; highest *= 1.37) {
        // Lowest at 62 % and 97 % of the highest, and equal to it, where the flat case must still
        // widen.
        for (const double lowest : {highest * 0.62, highest * 0.97, highest}) {
            SCOPED_TRACE(std::to_string(lowest) + " .. " + std::to_string(highest));
            const PriceScale p = priceScale(lowest, highest);
            EXPECT_GT(p.upper, p.lower);
            // Bounds count as whole steps within 1e-6, which allows for the floating error of
            // multiplying a rounded count by a decimal step.
            EXPECT_NEAR(p.upper / p.step, std::round(p.upper / p.step), 1e-6);
            EXPECT_NEAR(p.lower / p.step, std::round(p.lower / p.step), 1e-6);
            if (p.rounding == p.step) {
                EXPECT_LT(p.lower, lowest);
                EXPECT_GT(p.upper, highest);
            } else {
                // When the rounding is finer than the step, a bound may land exactly on a price,
                // as the flat case 100 .. 100 widened to 99..101 shows, so only ≤ and ≥ hold.
                EXPECT_LE(p.lower, lowest);
                EXPECT_GE(p.upper, highest);
            }
        }
    }
}

TEST(PriceScale, LabelsFromTheLowerBoundBelowTheUpper) {
    // The C locale gives a point as decimal separator and no grouping, so the expected texts stay
    // the same on any machine.
    const DefaultLocale cLocale(QLocale::c());
    struct Case {
        const char* name;
        PriceScale scale;
        int gridLines;
        QStringList labels;
    };
    const std::vector<Case> cases = {
        // 9.45 .. 10.05, span 0.6: G = 3 gives steps of 0.2 up to 0.4 (0.6 > 0.6 − 0.001).
        {"three lines", priceScale(9.50, 9.99), 3, {"9.450", "9.650", "9.850"}},
        // G = 5: steps of 0.12 up to 0.48.
        {"five lines", priceScale(9.50, 9.99), 5, {"9.450", "9.570", "9.690", "9.810", "9.930"}},
        // 11900 .. 15200, span 3300, G = 10: steps of 330, without group separators.
        {"ten lines", priceScale(12000, 15050), 10,
         {"11900", "12230", "12560", "12890", "13220", "13550", "13880", "14210", "14540", "14870"}},
        // No price at all still gives two steps, -0.01 .. 0.01, in thirds of 0.0067.
        {"no price", priceScale(0, 0), 3, {"-0.010", "-0.003", "0.003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Labels start at the lower bound and advance by (upper − lower) / G. The last one kept is
        // the last below span − 0.001, so the top bound is never labelled.
        const std::vector<AxisLabel> labels = priceLabels(c.scale, c.gridLines);
        EXPECT_EQ(texts(labels), c.labels);
        ASSERT_FALSE(labels.empty());
        EXPECT_DOUBLE_EQ(labels.front().value, c.scale.lower);
        EXPECT_FALSE(labels.front().gridLine);  // the pane's base line is there
        for (std::size_t i = 1; i < labels.size(); ++i) {
            // Every label above the base draws a grid line, but none of them is a marker line.
            EXPECT_TRUE(labels[i].gridLine);
            EXPECT_FALSE(labels[i].markerLine);
        }
    }
}

// With steps below 0.001 the cut at span − 0.001 drops more than the top label: 0.99 .. 1.01 on 25
// lines has steps of 0.0008 and stops at 23 · 0.0008 = 0.0184 ≤ 0.019 < 24 · 0.0008.
TEST(PriceScale, TinyStepsStopAThousandthBelowTheTop) {
    // Guards the locale because the texts below are compared with a point as decimal separator.
    const DefaultLocale cLocale(QLocale::c());
    // priceScale(1, 1) falls in the below-2 band, s = r = 0.01, so 1.01 / 0.01 = 101 and 0.99 /
    // 0.01 = 99 give 0.99..1.01.
    const PriceScale p = priceScale(1.0, 1.0);
    ASSERT_DOUBLE_EQ(p.lower, 0.99);
    ASSERT_DOUBLE_EQ(p.upper, 1.01);
    const std::vector<AxisLabel> labels = priceLabels(p, 25);
    // Labels at offsets 0 to 23 steps, 24 in all; the 24th step, 0.0192, is above the 0.019 cut.
    ASSERT_EQ(labels.size(), 24u);
    EXPECT_EQ(labels.back().text, "1.008");  // 0.99 + 0.0184
}

TEST(PriceScale, LabelsFollowTheProgramLocale) {
    // Italy's locale writes a decimal comma and would group thousands with a point.
    const DefaultLocale it(QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(texts(priceLabels(priceScale(9.50, 9.99), 3)), (QStringList{"9,450", "9,650", "9,850"}));
    // The grouped form is not wanted on the axis, and the check fails if grouping is applied.
    EXPECT_EQ(priceLabels(priceScale(12000, 15050), 10).front().text, "11900");  // no "11.900"
}

// ---- Volume scale ------------------------------------------------------------------------------

TEST(VolumeScale, FormatAndDivisorAtEachThreshold) {
    // The case list fits this rule: two decimals below 10 units of the divisor, one below 100,
    // none from 100, in thousands below a million and in millions from there.
    struct Case {
        double highest;
        int decimals;
        double divisor;
        const char* suffix;
    };
    const std::vector<Case> cases = {
        {5, 2, 1000, "k"},        {9999, 2, 1000, "k"},         {10000, 1, 1000, "k"},
        {99999, 1, 1000, "k"},    {100000, 0, 1000, "k"},       {999999, 0, 1000, "k"},
        {1e6, 2, 1e6, "M"},       {9999999, 2, 1e6, "M"},       {1e7, 1, 1e6, "M"},
        {99999999, 1, 1e6, "M"},  {1e8, 0, 1e6, "M"},           {5e9, 0, 1e6, "M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highest);
        const VolumeScale v = volumeScale(c.highest);
        // Any positive highest volume gives a visible scale; only zero hides it.
        EXPECT_TRUE(v.shown());
        EXPECT_EQ(v.decimals, c.decimals);
        EXPECT_DOUBLE_EQ(v.divisor, c.divisor);
        EXPECT_EQ(v.suffix, c.suffix);
    }
}

TEST(VolumeScale, LabelsEveryThirdOfTheGridUpToTheHighest) {
    // Guards the locale because the expected texts use a point as decimal separator.
    const DefaultLocale cLocale(QLocale::c());
    struct Case {
        const char* name;
        double highest;
        int gridLines;
        QStringList labels;
    };
    const std::vector<Case> cases = {
        // 6000 · 3 / 25 = 720: eight steps up to 5760; 6480 is above 6000.
        {"25 lines", 6000, 25,
         {"0.00k", "0.72k", "1.44k", "2.16k", "2.88k", "3.60k", "4.32k", "5.04k", "5.76k"}},
        // 6000 · 3 / 15 = 1200: the top label is the highest volume itself.
        {"15 lines", 6000, 15, {"0.00k", "1.20k", "2.40k", "3.60k", "4.80k", "6.00k"}},
        // 1001.2 · 3 / 15 added up five times is 1001.2000000000002 in doubles: still the top label.
        {"top label kept against rounding", 1001.2, 15, {"0.00k", "0.20k", "0.40k", "0.60k", "0.80k", "1.00k"}},
        // 3 lines: one step, the whole range.
        {"3 lines, millions", 25'000'000, 3, {"0.0M", "25.0M"}},
        {"thousands without decimals", 450'000, 5, {"0k", "270k"}},  // step 450000 · 3 / 5 = 270000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The step is highest · 3 / G, with labels from 0 as long as they do not exceed the
        // highest volume. For 450 000 on 5 lines the next label, 540 000, is above it, so only two
        // are left.
        const std::vector<AxisLabel> labels = volumeLabels(volumeScale(c.highest), c.gridLines);
        EXPECT_EQ(texts(labels), c.labels);
        ASSERT_FALSE(labels.empty());
        // The base label gets no grid line, but the top one does, even when it equals the highest
        // volume.
        EXPECT_FALSE(labels.front().gridLine);
        EXPECT_TRUE(labels.back().gridLine);
    }
}

TEST(VolumeScale, ZeroVolumeShowsNoScale) {
    // Zero volume gives no scale and no labels.
    const VolumeScale v = volumeScale(0);
    EXPECT_FALSE(v.shown());
    EXPECT_TRUE(volumeLabels(v, 25).empty());
    const ChartLayout l = layout900(0);
    // With no volume the mapping still returns the pane's base, 5, and reads 0 anywhere, instead
    // of dividing by a zero range.
    EXPECT_DOUBLE_EQ(l.yOfVolume(1000), 5);
    EXPECT_DOUBLE_EQ(l.volumeAtY(60), 0);
}

// ---- Oscillator scale --------------------------------------------------------------------------

TEST(OscillatorScale, EqualBoundsAreWidened) {
    // One value used as both oscillator bounds, with the bounds expected after widening.
    struct Case {
        float value;
        float lower, upper;
    };
    const std::vector<Case> cases = {
        {0, -1, 1},         // by 1
        {5, 4, 6},          // 1 % of 5 is less than 1
        {500, 495, 505},    // 1 % of 500 is 5
        {-300, -303, -297}, // 1 % of the absolute value
    };
    for (const Case& c : cases) {
        // Bounds are widened by the larger of 1 and 1 % of the absolute value, symmetrically
        // around it.
        const analysis::ScaleBounds b = oscillatorScale({c.value, c.value});
        EXPECT_FLOAT_EQ(b.lower, c.lower) << c.value;
        EXPECT_FLOAT_EQ(b.upper, c.upper) << c.value;
    }
    // Bounds that already differ pass through unchanged.
    const analysis::ScaleBounds kept = oscillatorScale({-7, 7});
    EXPECT_FLOAT_EQ(kept.lower, -7);
    EXPECT_FLOAT_EQ(kept.upper, 7);
}

TEST(OscillatorScale, LabelTextByAbsoluteValue) {
    // Guards the locale because the expected texts use a point.
    const DefaultLocale cLocale(QLocale::c());
    // By absolute value: three decimals below 10, two below 100, one below 1000, none from 1000.
    // 9.9994 rounds to 9.999 and so stays in the three-decimal form.
    const std::vector<std::pair<double, QString>> cases = {
        {0, "0.000"},        {9.9994, "9.999"}, {-9.5, "-9.500"}, {10, "10.00"},    {-99.5, "-99.50"},
        {100, "100.0"},      {999.9, "999.9"},  {1000, "1000"},   {-2500, "-2500"}, {123456, "123456"},
        {-0.0001, "0.000"},  // shows as zero: no sign
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(oscillatorLabelText(value), text) << value;
}

// Mirrors the fields of an AxisLabel, so the expected lists below are written as plain brace
// lists.
struct FixedLabel {
    double value;
    const char* text;
    bool gridLine;
    bool markerLine;
};

// Size is asserted first, printing every text on a mismatch, so the loop never indexes past the
// shorter list. Values allow 1e-9 because they come from summed steps.
void expectLabels(const std::vector<AxisLabel>& labels, const std::vector<FixedLabel>& expected) {
    ASSERT_EQ(labels.size(), expected.size()) << texts(labels).join(' ').toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_NEAR(labels[i].value, expected[i].value, 1e-9);
        EXPECT_EQ(labels[i].text, expected[i].text);
        EXPECT_EQ(labels[i].gridLine, expected[i].gridLine);
        EXPECT_EQ(labels[i].markerLine, expected[i].markerLine);
    }
}

// List indices 0 and 4 share a fixed 0..100 scale: 0, 50 and 100 are always labelled, 20 and 80
// carry marker lines, and the tens with grid lines appear only when the grid has 25 lines.
TEST(OscillatorScale, RsiAndStochasticShowTheTensOnlyOnTheDensestGrid) {
    const std::vector<FixedLabel> sparse = {
        {0, "0", false, false}, {20, "20", false, true}, {50, "50", false, false},
        {80, "80", false, true}, {100, "100", false, false},
    };
    const std::vector<FixedLabel> dense = {
        {0, "0", false, false},   {10, "10", true, false},  {20, "20", false, true},  {30, "30", true, false},
        {40, "40", true, false},  {50, "50", false, false}, {60, "60", true, false},  {70, "70", true, false},
        {80, "80", false, true},  {90, "90", true, false},  {100, "100", false, false},
    };
    for (const int listIndex : {0, 4}) {
        SCOPED_TRACE(listIndex);
        // Grids of 3, 20 and 24 lines give the same sparse labels, so only 25 lines switches to
        // the dense set.
        for (const int g : {3, 20, 24}) expectLabels(oscillatorLabels(listIndex, {0, 100}, g), sparse);
        expectLabels(oscillatorLabels(listIndex, {0, 100}, 25), dense);
    }
}

// Guards the locale because the expected texts use a point.
TEST(OscillatorScale, OtherOscillatorsTakeTenStepsBetweenTheirBounds) {
    const DefaultLocale cLocale(QLocale::c());
    // MACD −2 .. 3: steps of 0.5, the ninth inner label 2.5; 0 is written without a sign.
    expectLabels(oscillatorLabels(2, {-2, 3}, 3),
                 {{-2, "-2.000", false, false}, {-1.5, "-1.500", true, false}, {-1, "-1.000", true, false},
                  {-0.5, "-0.500", true, false}, {0, "0.000", true, false},    {0.5, "0.500", true, false},
                  {1, "1.000", true, false},     {1.5, "1.500", true, false},  {2, "2.000", true, false},
                  {2.5, "2.500", true, false},   {3, "3.000", false, false}});
    // OBV 0 .. 2000: steps of 200, each label in the format of its own size.
    expectLabels(oscillatorLabels(5, {0, 2000}, 25),
                 {{0, "0.000", false, false},     {200, "200.0", true, false},   {400, "400.0", true, false},
                  {600, "600.0", true, false},    {800, "800.0", true, false},   {1000, "1000", true, false},
                  {1200, "1200", true, false},    {1400, "1400", true, false},   {1600, "1600", true, false},
                  {1800, "1800", true, false},    {2000, "2000", false, false}});
    // Equal bounds are widened first: 5 .. 5 is shown as 4 .. 6.
    const std::vector<AxisLabel> flat = oscillatorLabels(6, {5, 5}, 25);
    // 4..6 is cut into ten steps as well, so there are 11 labels, the same count as on the unflat
    // scales.
    ASSERT_EQ(flat.size(), 11u);
    EXPECT_EQ(flat.front().text, "4.000");
    EXPECT_EQ(flat.back().text, "6.000");
}

// ---- Mapping -----------------------------------------------------------------------------------

TEST(ChartLayoutTest, ValuesAndHeightsMapBothWays) {
    // Each mapping is linear: y = bottom + (v − lower) · height / (upper − lower).
    const ChartLayout l = layout900();  // price 9.45 .. 10.05 on 100 + 381; volume 6000 on 5 + 80; 0..100 on 491 + 104
    EXPECT_DOUBLE_EQ(l.yOfPrice(9.45), 100);
    EXPECT_DOUBLE_EQ(l.yOfPrice(10.05), 481);
    EXPECT_NEAR(l.yOfPrice(9.75), 290.5, 1e-9);  // 100 + 0.3 · 381 / 0.6
    EXPECT_DOUBLE_EQ(l.yOfVolume(3000), 45);     // 5 + 3000 · 80 / 6000
    EXPECT_DOUBLE_EQ(l.yOfOscillator(50), 543);  // 491 + 50 · 104 / 100
    // Round trips include 9.0 and 11.0, outside the scale, so neither direction clamps to the
    // pane.
    for (const double v : {9.0, 9.45, 9.6, 9.99, 10.05, 11.0}) EXPECT_NEAR(l.priceAtY(l.yOfPrice(v)), v, 1e-9);
    for (const double v : {0.0, 1.0, 3000.0, 6000.0}) EXPECT_NEAR(l.volumeAtY(l.yOfVolume(v)), v, 1e-9);
    for (const double v : {0.0, 20.0, 50.0, 100.0}) EXPECT_NEAR(l.oscillatorAtY(l.yOfOscillator(v)), v, 1e-9);
    for (const double y : {100.0, 250.0, 481.0}) EXPECT_NEAR(l.yOfPrice(l.priceAtY(y)), y, 1e-9);
}

// Only y decides the pane; x is not involved.
TEST(ChartLayoutTest, PaneAtItsBoundaries) {
    const ChartLayout l = layout900();  // volume 5..85, price 100..481, oscillator 491..595
    // Both ends of each pane count as inside; the gaps between panes, and everything below 5 and
    // above 595, give None.
    const std::vector<std::pair<double, Pane>> cases = {
        {-1, Pane::None},        {4.9, Pane::None},        {5, Pane::Volume},        {85, Pane::Volume},
        {85.1, Pane::None},      {99.9, Pane::None},       {100, Pane::Price},       {481, Pane::Price},
        {481.1, Pane::None},     {490.9, Pane::None},      {491, Pane::Oscillator},  {595, Pane::Oscillator},
        {595.1, Pane::None},     {600, Pane::None},
    };
    for (const auto& [y, pane] : cases) EXPECT_EQ(l.paneAt(y), pane) << "y = " << y;
}

TEST(ChartLayoutTest, BarAtXWithinHalfASlot) {
    const ChartLayout l = layout900();
    // One slot's width, as in layout900, 830 / 46.5.
    const double slot = 830 / 46.5;
    // barAtX returns the display position p, counted from 1, not the bar's index in the series;
    // each slot centre maps back to its own position.
    for (std::size_t p = 1; p <= l.displayed; ++p) EXPECT_EQ(l.barAtX(l.slotX(double(p))), p);
    struct Case {
        const char* name;
        double x;
        std::optional<std::size_t> bar;
    };
    // A position is found only within half a slot of a slot centre, so x between 35 and half a
    // slot before bar 1 is empty, and so is more than half a slot into the right margin.
    const std::vector<Case> cases = {
        {"left label column", 10, std::nullopt},
        {"less than half a slot before bar 1", 35 + 0.4 * slot, std::nullopt},
        {"more than half a slot towards bar 1", 35 + 0.6 * slot, 1},
        {"just before bar 20", l.slotX(20) - 0.45 * slot, 20},
        {"just after bar 20", l.slotX(20) + 0.45 * slot, 20},
        {"near bar 40", l.slotX(40) + 0.4 * slot, 40},
        {"in the right margin", l.slotX(40) + 0.6 * slot, std::nullopt},
        {"right label column", 880, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(l.barAtX(c.x), c.bar) << c.name;
    // Without bars no position is found, even at x = 52, where slot 1 would lie.
    EXPECT_EQ(chartLayout(900, 600, 0, 0, 1, 2, 10, {0, 100}).barAtX(52), std::nullopt);
}

// ---- Date axis ---------------------------------------------------------------------------------

// `count` daily bars on consecutive calendar days from `first`.
analysis::BarSeries dailyBars(QDate first, int count) {
    // Only each bar's first field is set, to the day serial, one calendar day apart, weekends
    // included.
    analysis::BarSeries bars;
    for (int i = 0; i < count; ++i)
        bars.push_back({static_cast<std::int32_t>(base::toDaySerial(first.addDays(i)))});
    return bars;
}

// A tick falls every round(R) bars, counting back from p = D. The text is day-month, with the
// two-digit year added when the bar round(R) before lies in another year or does not exist.
TEST(DateAxis, TicksEveryRoundedMarginFromTheLastBar) {
    struct Tick {
        std::size_t p;
        const char* text;
        bool newYear;
    };
    struct Case {
        const char* name;
        int width;
        int barCount, displayed;
        QDate first;
        std::vector<Tick> ticks;
    };
    const std::vector<Case> cases = {
        // R = 7.5 → every 8 bars from p = 40 (bar 59, 18/01/2024); the bar 8 before p = 24 (bar 43,
        // 02/01/2024) is bar 35, 25/12/2023: a new year.
        {"year change", 900, 60, 40, QDate(2023, 11, 20),
         {{40, "18-01", false}, {32, "10-01", false}, {24, "02-01-24", true}, {16, "25-12", false},
          {8, "17-12", false}}},
        // Without history bars, p = 8 has no bar 8 before it: its year is shown.
        {"no bar before", 900, 40, 40, QDate(2024, 3, 1),
         {{40, "09-04", false}, {32, "01-04", false}, {24, "24-03", false}, {16, "16-03", false},
          {8, "08-03-24", true}}},
        // W = 1000: F = 1, R = 5 → every 5 bars; 12 bars: p = 12, 7, 2.
        {"every five", 1000, 12, 12, QDate(2024, 6, 1),
         {{12, "12-06", false}, {7, "07-06", false}, {2, "02-06-24", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const analysis::BarSeries bars = dailyBars(c.first, c.barCount);
        // Only the width and the bar counts matter to the ticks; the prices, volume and oscillator
        // bounds are arbitrary.
        const ChartLayout l = chartLayout(c.width, 600, bars.size(), std::size_t(c.displayed), 1, 2, 10, {0, 100});
        const std::vector<DateTick> ticks = dateTicks(l, bars);
        ASSERT_EQ(ticks.size(), c.ticks.size());
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_EQ(ticks[i].p, c.ticks[i].p);
            EXPECT_EQ(ticks[i].text, c.ticks[i].text);
            EXPECT_EQ(ticks[i].newYear, c.ticks[i].newYear);
        }
    }
}

TEST(DateAxis, NoTicksWithoutBars) {
    const ChartLayout l = layout900();
    // layout900 counts 60 bars but the series is empty, so no tick is made instead of reading bars
    // that do not exist.
    EXPECT_TRUE(dateTicks(l, {}).empty());  // fewer bars than the layout counts
    EXPECT_TRUE(dateTicks(chartLayout(900, 600, 0, 0, 1, 2, 10, {0, 100}), {}).empty());
}

// ---- Readout -----------------------------------------------------------------------------------

const QString kTitle = "ENI  [FTSE MIB]";

// 900 × 600, bars from 20/11/2023 (p = 1 is bar 20, 10/12/2023; p = 40 is 18/01/2024), price 9.45 .. 10.05, volume 0 .. 2 500 000.
class Readout : public ::testing::Test {
protected:
    // Declared first, so the C locale is set before the other members are built and restored after
    // all of them are gone.
    DefaultLocale m_locale{QLocale::c()};
    analysis::BarSeries m_bars = dailyBars(QDate(2023, 11, 20), 60);
    // Same layout as layout900, with 2 500 000 as the highest volume.
    ChartLayout m_layout = layout900(2'500'000);
    // The x of the last displayed bar, p = 40.
    double m_lastX = m_layout.slotX(40);
    // By the mapping test, 100 + 0.3 · 381 / 0.6 = 290.5 is price 9.75.
    double m_priceY = 290.5;  // 9.750
};

TEST_F(Readout, CaptionByPane) {
    struct Case {
        const char* name;
        double x, y;
        QString caption;
        QString tip;
    };
    // The caption is the title, five spaces, "Data:" and the pane's reading. The tip is the same
    // reading without title and "Data:", with a date only when x falls on a bar and nothing at all
    // between or outside the panes.
    const std::vector<Case> cases = {
        {"price over a bar", m_lastX, m_priceY, kTitle + "     Data:  18/01/24   Valore:  9.750",
         "   18/01/24   Valore:  9.750"},
        {"price in the margin", m_lastX + 20, m_priceY, kTitle + "     Data:  Valore:  9.750", "Valore:  9.750"},
        // 5 + 40 → 40 · 2 500 000 / 80 = 1 250 000, thousands grouped.
        {"volume", m_layout.slotX(24), 45, kTitle + "     Data:  02/01/24   Volume:  1,250,000",
         "   02/01/24   Volume:  1,250,000"},
        {"volume at the base", 10, 5, kTitle + "     Data:  Volume:  0", "Volume:  0"},
        // 491 + 52 → 50 on 0..100.
        {"oscillator", m_layout.slotX(1), 543, kTitle + "     Data:  10/12/23   Indicatore:  50.000",
         "   10/12/23   Indicatore:  50.000"},
        {"between volume and price", m_lastX, 90, kTitle, ""},
        {"above the oscillator", m_lastX, 598, kTitle, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same position goes through both functions, so caption and tip stay consistent.
        EXPECT_EQ(readoutCaption(kTitle, m_layout, m_bars, c.x, c.y), c.caption);
        EXPECT_EQ(readoutTip(m_layout, m_bars, c.x, c.y), c.tip);
    }
}

TEST_F(Readout, DifferenceFromTheFirstPointAndAngle) {
    struct Case {
        const char* name;
        ReadoutOptions options;
        QString tail;
    };
    // Cursor on the last bar at price 9.75, so the percentage only depends on the first price
    // given.
    const double x = m_lastX;
    const double y = m_priceY;
    // The first point is measured from the cursor with y growing upward: 100 left and 100 below
    // gives 45°. A first point to the right adds 180°, and a first point straight above gives 90°.
    const std::vector<Case> cases = {
        {"halving", {19.5, std::nullopt}, "   Diff.:  -50.00 %"},            // 100 · (9.75 / 19.5 − 1)
        {"rise", {7.8, std::nullopt}, "   Diff.:  25.00 %"},                 // 100 · (9.75 / 7.8 − 1)
        {"same price", {9.75, std::nullopt}, "   Diff.:  0.00 %"},
        {"up right", {9.75, std::pair{x - 100, y - 100}}, "   Diff.:  0.00 %   Ang.:  45.0°"},
        {"up left", {9.75, std::pair{x + 100, y - 100}}, "   Diff.:  0.00 %   Ang.:  135.0°"},  // −45 + 180
        {"down left", {9.75, std::pair{x + 100, y + 100}}, "   Diff.:  0.00 %   Ang.:  225.0°"},  // 45 + 180
        {"down right", {9.75, std::pair{x - 100, y + 100}}, "   Diff.:  0.00 %   Ang.:  -45.0°"},
        {"vertical", {9.75, std::pair{x, y + 50}}, "   Diff.:  0.00 %   Ang.:  90.0°"},
        {"shallow", {9.75, std::pair{x - 100, y - 10}}, "   Diff.:  0.00 %   Ang.:  5.7°"},  // atan(0.1)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readoutCaption(kTitle, m_layout, m_bars, x, y, c.options),
                  kTitle + "     Data:  18/01/24   Valore:  9.750" + c.tail);
    }
    // Only the price readout carries them.
    const ReadoutOptions both{19.5, std::pair{x - 100, y - 100}};
    // At y = 45 the cursor is in the volume pane, where both options are ignored.
    EXPECT_EQ(readoutCaption(kTitle, m_layout, m_bars, x, 45, both),
              kTitle + "     Data:  18/01/24   Volume:  1,250,000");
    // At y = 90, between volume and price, only the title remains.
    EXPECT_EQ(readoutCaption(kTitle, m_layout, m_bars, x, 90, both), kTitle);
}

TEST_F(Readout, NumbersFollowTheProgramLocale) {
    // Italian overrides the fixture's C locale for this test: a comma in the price and percentage,
    // and points between the thousands of the volume.
    const DefaultLocale it(QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(readoutCaption(kTitle, m_layout, m_bars, m_lastX, m_priceY, {19.5, std::nullopt}),
              kTitle + "     Data:  18/01/24   Valore:  9,750   Diff.:  -50,00 %");
    EXPECT_EQ(readoutTip(m_layout, m_bars, m_lastX, 45), "   18/01/24   Volume:  1.250.000");
}

TEST_F(Readout, NoDateWhenTheBarsAreMissing) {
    // Without bars no date can be read, so the tip starts directly with the value and its leading
    // spaces are dropped.
    EXPECT_EQ(readoutTip(m_layout, {}, m_lastX, m_priceY), "Valore:  9.750");
}

}  // namespace
}  // namespace kalviren::chart

// Labels 40 pixels wide every 30 pixels would overlap: the year change is kept first, then every
// other label stays clear of those kept.
TEST(DateAxis, CrowdedLabelsLeaveRoomForTheYearChanges) {
    using kalviren::chart::DateTick;
    // Ticks in the order dateTicks produces them, from the last bar backwards; only the fourth
    // marks a year change.
    const std::vector<DateTick> ticks = {{100, "11-12", false}, {90, "27-11", false}, {80, "13-11", false},
                                         {70, "30-10-26", true}, {60, "16-10", false}, {50, "02-10", false}};
    // Tick order runs from the last bar backwards, so x decreases: 300, 270, ... 150.
    const std::vector<double> centres = {300, 270, 240, 210, 180, 150};
    // Each label is 40 pixels wide, more than the 30 between centres, so neighbours always
    // overlap.
    const std::vector<double> widths = {40, 40, 40, 40, 40, 40};
    // The year label at 210 spans 190..230 (+3 gap): 240 (220..260) and 180 (160..200) touch it and
    // go; 300 is kept, 270 (250..290) runs into it and goes; 150 (130..170) is clear.
    EXPECT_EQ(kalviren::chart::keptDateLabels(ticks, centres, widths),
              (std::vector<bool>{true, false, false, true, false, true}));
    // With room enough, every label is written.
    const std::vector<double> wide = {500, 400, 300, 200, 100, 0};
    // Centres 100 apart leave 60 pixels between labels, so nothing is dropped.
    EXPECT_EQ(kalviren::chart::keptDateLabels(ticks, wide, widths), std::vector<bool>(6, true));
}
