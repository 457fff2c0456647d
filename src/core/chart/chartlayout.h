#pragma once
// Where everything of the analysis chart goes: the geometry of the three panes for a drawing area,
// the right margin and bar slots, the price, volume and oscillator scales with their labels, the
// date axis, the mapping between area points and bars or values, and the readout texts. Pure
// functions of numbers; the renderer paints from a ChartLayout and the window maps the mouse with
// the same one.
//
// Coordinates: x from the left edge of the drawing area, y growing upwards from its bottom edge (the
// renderer turns y into H − y). Example, a 900 × 600 area with 40 bars: CW = 830, HI = 104,
// HV = 80, HP = 381, G = 25, F = 1.5, R = 5 · 1.5 = 7.5 slots, bar 1 at x = 35 + 830/46.5 = 52.85.

#include "analysis/bar.h"
#include "analysis/calcindicatore.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace kalviren::chart {

inline constexpr int kLabelColumn = 35;  // pixels of each scale column, left and right of the panes

struct ChartGeometry {
    int width = 0;                // W, the drawing area
    int height = 0;               // H
    int chartWidth = 0;           // CW = W − 70 (35-pixel label columns on both sides)
    int oscillatorHeight = 0;     // HI = round(H / 5.775)
    int volumeHeight = 0;         // HV = round(H / 7.5326)
    int priceHeight = 0;          // HP = H − 35 − HI − HV
    int gridLines = 0;            // G
    double marginFactor = 1;      // F

    int volumeBottom() const { return 5; }
    int priceBottom() const { return volumeHeight + 20; }
    int oscillatorBottom() const { return volumeHeight + priceHeight + 30; }
};

ChartGeometry chartGeometry(int width, int height);  // sizes below 1 count as 1
int gridLinesFor(int height);                        // 3, 5, 10, 15, 20, 25
double marginFactorFor(int width);                   // 5, 4, 3, 2, 1.5, 1
int rightMarginSlots(std::size_t displayed);         // the table by D: 1, 5, 10, ... 60, 180
double rightMargin(std::size_t displayed, double factor);  // slots × F, at least 5

// Price pane. decimals: 3 for "0.000", 2 for "0.00", 1 for "0.0", 0 for "0".
struct PriceScale {
    double lower = 0;
    double upper = 1;
    double step = 0.01;      // s
    double rounding = 0.01;  // r
    int decimals = 3;
};
// Bounds rounded half to even as the table says. A flat series (upper = lower after rounding) is
// widened by one step each side so the pane keeps a non-zero height.
PriceScale priceScale(double lowest, double highest);

// Volume pane: 0 ... highest. shown() is false when every volume is 0 (funds): no labels, no bars.
struct VolumeScale {
    double highest = 0;
    double divisor = 1000;
    int decimals = 2;
    QString suffix = "k";
    bool shown() const { return highest > 0; }
};
VolumeScale volumeScale(double highest);

// The oscillator's bounds as the engine gives them; equal bounds are widened (by 1, or by 1 % of
// the value when that is larger) so the pane keeps a non-zero height.
analysis::ScaleBounds oscillatorScale(analysis::ScaleBounds bounds);

// A label of a scale column: its value, its text, whether a grid line goes there when the grid is
// on, and whether it is one of the RSI/stochastic 20 and 80 lines (drawn in RGB(200, 0, 200)).
struct AxisLabel {
    double value = 0;
    QString text;
    bool gridLine = false;
    bool markerLine = false;
};
std::vector<AxisLabel> priceLabels(const PriceScale& scale, int gridLines);
std::vector<AxisLabel> volumeLabels(const VolumeScale& scale, int gridLines);  // empty when !shown()
// `listIndex` is the "Indicatore:" entry; the oscillators of a fixed 0..100 scale in the registry (RSI,
// stochastic) take the fixed labels.
std::vector<AxisLabel> oscillatorLabels(int listIndex, analysis::ScaleBounds bounds, int gridLines);
// The label format by absolute value: below 10 "0.000", below 100 "0.00", below 1000 "0.0", else "0".
QString oscillatorLabelText(double value);

enum class Pane { None, Volume, Price, Oscillator };

// Everything one redraw places, for one area size. Bars are the K bars of the redraw; displayed bar
// p (1..D) is bars[K − D + p − 1].
struct ChartLayout {
    ChartGeometry geometry;
    std::size_t barCount = 0;    // K
    std::size_t displayed = 0;   // D
    double rightMargin = 5;      // R, in slots
    PriceScale price;
    VolumeScale volume;
    analysis::ScaleBounds oscillator;

    std::size_t barIndex(std::size_t p) const { return barCount - displayed + p - 1; }
    double slotX(double p) const;     // 35 + p · CW / (D + R − 1)
    double bodyWidth() const;         // 0.7 · CW / (D + R), at least 1
    double yOfPrice(double v) const;
    double priceAtY(double y) const;
    double yOfVolume(double v) const;  // 5 when the scale is not shown
    double volumeAtY(double y) const;
    double yOfOscillator(double v) const;
    double oscillatorAtY(double y) const;
    Pane paneAt(double y) const;       // inside a pane's height, bounds included
    // The displayed bar p (1..D) whose slot is nearest to x, when x lies within half a slot of a bar.
    std::optional<std::size_t> barAtX(double x) const;
};

ChartLayout chartLayout(int width, int height, std::size_t barCount, std::size_t displayed, double lowestPrice,
                        double highestPrice, double highestVolume, analysis::ScaleBounds oscillatorBounds);

// Date axis: walking back from the last displayed bar every R bars (R rounded to the nearest
// whole bar, at least 1). "dd-mm-yy" and newYear when the bar's year is later than the year R bars
// before (or when there is no bar R before), otherwise "dd-mm".
struct DateTick {
    std::size_t p = 0;
    QString text;
    bool newYear = false;
};
std::vector<DateTick> dateTicks(const ChartLayout& layout, const analysis::BarColumns& bars);
// Which of those labels to write when a narrow chart would run some into others: the year changes
// first, then the others in tick order (from the last bar backwards), each kept only when it stays
// `gap` pixels clear of every label kept. `centres` and `widths` are the labels' x and text widths.
std::vector<bool> keptDateLabels(std::span<const DateTick> ticks, std::span<const double> centres,
                                 std::span<const double> widths, double gap = 3);

// The readout of the "Modalità Misurazione Cursore". `title` is Nome + "  [" + Paniere + "]".
// Over a pane: title, "     Data:  ", the bar's date "dd/mm/yy" and "   " when over a bar, then
// "Volume:  " #,###, "Valore:  " 0.000 or "Indicatore:  " 0.000. Outside the panes: the title.
// With `firstPointPrice`, the price readout adds "   Diff.:  " 100·(p/p0 − 1) "0.00" and " %";
// with `angleFrom` (the first point of a line tool, area coordinates) also "   Ang.:  " and "°".
struct ReadoutOptions {
    std::optional<double> firstPointPrice;
    std::optional<std::pair<double, double>> angleFrom;
};
QString readoutCaption(const QString& title, const ChartLayout& layout, const analysis::BarColumns& bars, double x,
                       double y, const ReadoutOptions& options = {});
// The right-click tip: "   " + date + "   " when over a bar, then the pane's value; empty outside.
QString readoutTip(const ChartLayout& layout, const analysis::BarColumns& bars, double x, double y);

}  // namespace kalviren::chart
