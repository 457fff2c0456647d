#include "chart/chartlayout.h"

#include "analysis/registry.h"
#include "base/dates.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <utility>
#include <cmath>
#include <numbers>

namespace kalviren::chart {

namespace {

// The program's locale for numbers in labels and readouts, without group separators.
QLocale plainLocale() {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

// `value` with `decimals` fixed decimals; a value that shows as zero is written without a sign.
QString fixed(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    if (std::round(std::abs(value) * scale) == 0) value = 0;
    return plainLocale().toString(value, 'f', decimals);
}

// n steps of s. A step below 1 is applied as a division by its inverse (n / 20 rather than
// n · 0.05), which gives the double nearest to the decimal value; + 0.0 drops a negative zero.
double steps(double n, double s) {
    if (s < 1) return n / std::round(1 / s) + 0.0;
    return n * s + 0.0;
}

// The k-th multiples of step while k ≤ span − 0.001, as the scale columns place their inner labels.
template <typename Add>
void innerSteps(double span, double step, Add add) {
    if (!(step > 0)) return;
    for (int i = 1;; ++i) {
        const double k = i * step;
        if (k > span - 0.001) break;
        add(k);
    }
}

double safeRatio(double num, double den) { return den != 0 ? num / den : 0; }

}  // namespace

// ---- Geometry ----------------------------------------------------------------------------------

int gridLinesFor(int height) {
    if (height <= 120) return 3;
    if (height <= 200) return 5;
    if (height <= 300) return 10;
    if (height <= 400) return 15;
    if (height <= 500) return 20;
    return 25;
}

double marginFactorFor(int width) {
    if (width <= 200) return 5;
    if (width <= 400) return 4;
    if (width <= 600) return 3;
    if (width <= 800) return 2;
    if (width <= 956) return 1.5;
    return 1;
}

// Pane heights and the chart width stay at least 1 pixel on tiny areas, so that the mappings
// between values and heights never divide by zero.
ChartGeometry chartGeometry(int width, int height) {
    ChartGeometry g;
    g.width = std::max(width, 1);
    g.height = std::max(height, 1);
    g.chartWidth = std::max(g.width - 2 * kLabelColumn, 1);
    g.oscillatorHeight = std::max(static_cast<int>(std::lround(g.height / 5.775)), 1);
    g.volumeHeight = std::max(static_cast<int>(std::lround(g.height / 7.5326)), 1);
    g.priceHeight = std::max(g.height - 35 - g.oscillatorHeight - g.volumeHeight, 1);
    g.gridLines = gridLinesFor(g.height);
    g.marginFactor = marginFactorFor(g.width);
    return g;
}

int rightMarginSlots(std::size_t displayed) {
    struct Row {
        std::size_t upTo;
        int slots;
    };
    static constexpr Row kTable[] = {
        {36, 1},    {175, 5},   {325, 10},  {510, 15},  {680, 20},  {850, 25},  {1000, 30},
        {1170, 35}, {1340, 40}, {1500, 45}, {1690, 50}, {1850, 55}, {1980, 60},
    };
    for (const Row& r : kTable) {
        if (displayed <= r.upTo) return r.slots;
    }
    return 180;
}

double rightMargin(std::size_t displayed, double factor) {
    return std::max(rightMarginSlots(displayed) * factor, 5.0);
}

// ---- Scales ------------------------------------------------------------------------------------

PriceScale priceScale(double lowest, double highest) {
    PriceScale p;
    const double m = highest;
    if (m < 2) {
        p.step = 0.01, p.rounding = 0.01, p.decimals = 3;
    } else if (m < 10) {
        p.step = 0.05, p.rounding = 0.05, p.decimals = 3;
    } else if (m < 100) {
        p.step = 0.1, p.rounding = 0.1, p.decimals = 2;
    } else if (m < 1000) {
        p.step = 1, p.rounding = 0.5, p.decimals = 1;
    } else if (m < 10000) {
        p.step = 10, p.rounding = 10, p.decimals = 0;
    } else {
        p.step = 100, p.rounding = 100, p.decimals = 0;
    }
    // std::nearbyint in the default rounding mode sends halves to the even integer.
    double upperSteps = std::nearbyint((m + p.rounding) / p.step);
    double lowerSteps = std::nearbyint((lowest - p.rounding) / p.step);
    if (upperSteps == lowerSteps) {
        upperSteps += 1;
        lowerSteps -= 1;
    }
    p.upper = steps(upperSteps, p.step);
    p.lower = steps(lowerSteps, p.step);
    return p;
}

VolumeScale volumeScale(double highest) {
    VolumeScale v;
    v.highest = highest;
    const bool millions = highest >= 1'000'000;
    v.divisor = millions ? 1'000'000 : 1000;
    v.suffix = millions ? QStringLiteral("M") : QStringLiteral("k");
    const double decade = millions ? 1'000'000 : 1000;  // below 10, 100 times the divisor: 2, 1 decimals
    v.decimals = highest < 10 * decade ? 2 : highest < 100 * decade ? 1 : 0;
    return v;
}

analysis::ScaleBounds oscillatorScale(analysis::ScaleBounds bounds) {
    if (bounds.lower != bounds.upper) return bounds;
    const double value = bounds.lower;
    const double widen = std::max(1.0, std::abs(value) / 100);
    return {static_cast<float>(value - widen), static_cast<float>(value + widen)};
}

QString oscillatorLabelText(double value) {
    const double a = std::abs(value);
    return fixed(value, a < 10 ? 3 : a < 100 ? 2 : a < 1000 ? 1 : 0);
}

std::vector<AxisLabel> priceLabels(const PriceScale& scale, int gridLines) {
    std::vector<AxisLabel> labels;
    labels.push_back({scale.lower, fixed(scale.lower, scale.decimals), false, false});
    const double span = scale.upper - scale.lower;
    innerSteps(span, span / std::max(gridLines, 1), [&](double k) {
        const double v = scale.lower + k;
        labels.push_back({v, fixed(v, scale.decimals), true, false});
    });
    return labels;
}

std::vector<AxisLabel> volumeLabels(const VolumeScale& scale, int gridLines) {
    std::vector<AxisLabel> labels;
    if (!scale.shown()) return labels;
    labels.push_back({0, fixed(0, scale.decimals) + scale.suffix, false, false});
    // G/3 label steps up to the highest volume (G = 25: steps of 0.12·V, the last at 0.96·V); the
    // tolerance keeps the top label when G/3 steps add up to V give or take the last bit.
    const double step = scale.highest * 3 / std::max(gridLines, 1);
    const double top = scale.highest * (1 + 1e-9);
    for (int i = 1;; ++i) {
        const double k = i * step;
        if (k > top) break;
        labels.push_back({k, fixed(k / scale.divisor, scale.decimals) + scale.suffix, true, false});
    }
    return labels;
}

std::vector<AxisLabel> oscillatorLabels(int listIndex, analysis::ScaleBounds bounds, int gridLines) {
    std::vector<AxisLabel> labels;
    const analysis::OscillatorDef* def = analysis::findOscillator(listIndex);
    if (def && def->scale == analysis::ScaleKind::Fixed0To100) {
        // RSI and stochastic: fixed 0..100 with the 20 and 80 marker lines; the tens between them
        // only on the densest grid.
        const bool dense = gridLines >= 25;
        for (int v = 0; v <= 100; v += 10) {
            const bool marker = v == 20 || v == 80;
            const bool always = v == 0 || v == 50 || v == 100 || marker;
            if (!always && !dense) continue;
            labels.push_back({double(v), QString::number(v), !always, marker});
        }
        return labels;
    }
    const analysis::ScaleBounds b = oscillatorScale(bounds);
    const double lower = b.lower;
    const double upper = b.upper;
    const double span = upper - lower;
    labels.push_back({lower, oscillatorLabelText(lower), false, false});
    innerSteps(span, span / 10, [&](double k) {
        labels.push_back({lower + k, oscillatorLabelText(lower + k), true, false});
    });
    labels.push_back({upper, oscillatorLabelText(upper), false, false});
    return labels;
}

// ---- Layout and mapping ------------------------------------------------------------------------

double ChartLayout::slotX(double p) const {
    return kLabelColumn + p * geometry.chartWidth / (static_cast<double>(displayed) + rightMargin - 1);
}

double ChartLayout::bodyWidth() const {
    return std::max(0.7 * geometry.chartWidth / (static_cast<double>(displayed) + rightMargin), 1.0);
}

double ChartLayout::yOfPrice(double v) const {
    return geometry.priceBottom() + safeRatio((v - price.lower) * geometry.priceHeight, price.upper - price.lower);
}

double ChartLayout::priceAtY(double y) const {
    return price.lower + safeRatio((y - geometry.priceBottom()) * (price.upper - price.lower), geometry.priceHeight);
}

double ChartLayout::yOfVolume(double v) const {
    if (!volume.shown()) return geometry.volumeBottom();
    return geometry.volumeBottom() + v * geometry.volumeHeight / volume.highest;
}

double ChartLayout::volumeAtY(double y) const {
    if (!volume.shown()) return 0;
    return safeRatio((y - geometry.volumeBottom()) * volume.highest, geometry.volumeHeight);
}

double ChartLayout::yOfOscillator(double v) const {
    const double lower = oscillator.lower;
    const double upper = oscillator.upper;
    return geometry.oscillatorBottom() + safeRatio((v - lower) * geometry.oscillatorHeight, upper - lower);
}

double ChartLayout::oscillatorAtY(double y) const {
    const double lower = oscillator.lower;
    const double upper = oscillator.upper;
    return lower + safeRatio((y - geometry.oscillatorBottom()) * (upper - lower), geometry.oscillatorHeight);
}

Pane ChartLayout::paneAt(double y) const {
    const auto within = [y](int bottom, int height) { return y >= bottom && y <= bottom + height; };
    if (within(geometry.volumeBottom(), geometry.volumeHeight)) return Pane::Volume;
    if (within(geometry.priceBottom(), geometry.priceHeight)) return Pane::Price;
    if (within(geometry.oscillatorBottom(), geometry.oscillatorHeight)) return Pane::Oscillator;
    return Pane::None;
}

std::optional<std::size_t> ChartLayout::barAtX(double x) const {
    if (displayed == 0) return std::nullopt;
    const double slot = geometry.chartWidth / (static_cast<double>(displayed) + rightMargin - 1);
    const double p = std::round((x - kLabelColumn) / slot);
    if (!(p >= 1 && p <= static_cast<double>(displayed))) return std::nullopt;
    return static_cast<std::size_t>(p);
}

ChartLayout chartLayout(int width, int height, std::size_t barCount, std::size_t displayed, double lowestPrice,
                        double highestPrice, double highestVolume, analysis::ScaleBounds oscillatorBounds) {
    ChartLayout l;
    l.geometry = chartGeometry(width, height);
    l.barCount = barCount;
    l.displayed = std::min(displayed, barCount);
    l.rightMargin = rightMargin(l.displayed, l.geometry.marginFactor);
    l.price = priceScale(lowestPrice, highestPrice);
    l.volume = volumeScale(highestVolume);
    l.oscillator = oscillatorScale(oscillatorBounds);
    return l;
}

// ---- Date axis ---------------------------------------------------------------------------------

std::vector<DateTick> dateTicks(const ChartLayout& layout, const analysis::BarColumns& bars) {
    std::vector<DateTick> ticks;
    if (layout.displayed == 0 || layout.displayed > layout.barCount || bars.size() < layout.barCount) return ticks;
    const auto every = static_cast<std::size_t>(std::max(std::lround(layout.rightMargin), 1L));
    for (std::size_t p = layout.displayed; p >= 1; p -= std::min(p, every)) {
        const std::size_t i = layout.barIndex(p);
        const QDate date = base::fromDaySerial(bars.data[i]);
        // The bar `every` bars before may lie in the history loaded before the display window.
        const bool newYear = i < every || date.year() > base::fromDaySerial(bars.data[i - every]).year();
        ticks.push_back({p, date.toString(newYear ? QStringLiteral("dd-MM-yy") : QStringLiteral("dd-MM")), newYear});
    }
    return ticks;
}

// ---- Readout -----------------------------------------------------------------------------------

namespace {

// "   " is written after the date; nothing when the pointer is not over a loaded bar.
QString barDate(const ChartLayout& layout, const analysis::BarColumns& bars, double x) {
    const std::optional<std::size_t> p = layout.barAtX(x);
    if (!p || layout.displayed > layout.barCount) return {};
    const std::size_t i = layout.barIndex(*p);
    if (i >= bars.size()) return {};
    return base::shortDateText(base::fromDaySerial(bars.data[i])) + QStringLiteral("   ");
}

// The volume readout groups thousands ("#,###": 1234567 → 1,234,567); a zero volume shows "0".
QString groupedVolume(double volume) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::NumberOptions(QLocale::OmitGroupSeparator));
    return locale.toString(static_cast<qlonglong>(std::llround(volume)));
}

QString paneValue(const ChartLayout& layout, Pane pane, double y) {
    switch (pane) {
    case Pane::Volume:
        return QStringLiteral("Volume:  ") + groupedVolume(layout.volumeAtY(y));
    case Pane::Price:
        return QStringLiteral("Valore:  ") + fixed(layout.priceAtY(y), 3);
    case Pane::Oscillator:
        return QStringLiteral("Indicatore:  ") + fixed(layout.oscillatorAtY(y), 3);
    case Pane::None:
        break;
    }
    return {};
}

// Degrees from the first point to the pointer with y growing upwards: 90 when vertical, 180 added
// when the pointer lies left of the first point (up-left 135, down-left 225, down-right −45).
double angleDegrees(std::pair<double, double> from, double x, double y) {
    const double dx = x - from.first;
    const double dy = y - from.second;
    if (dx == 0) return 90;
    const double a = std::atan(dy / dx) * 180 / std::numbers::pi;
    return dx < 0 ? a + 180 : a;
}

}  // namespace

QString readoutCaption(const QString& title, const ChartLayout& layout, const analysis::BarColumns& bars, double x,
                       double y, const ReadoutOptions& options) {
    const Pane pane = layout.paneAt(y);
    if (pane == Pane::None) return title;
    QString text = title + QStringLiteral("     Data:  ") + barDate(layout, bars, x) + paneValue(layout, pane, y);
    if (pane == Pane::Price) {
        // The change from the first point as a percentage of it: a halving is −50 %. A first point
        // at 0 has no percentage, so the readout leaves it out.
        if (options.firstPointPrice && *options.firstPointPrice != 0) {
            const double diff = 100 * (layout.priceAtY(y) / *options.firstPointPrice - 1);
            text += QStringLiteral("   Diff.:  ") + fixed(diff, 2) + QStringLiteral(" %");
        }
        if (options.angleFrom) {
            text += QStringLiteral("   Ang.:  ") + fixed(angleDegrees(*options.angleFrom, x, y), 1) + QChar(0x00B0);
        }
    }
    return text;
}

QString readoutTip(const ChartLayout& layout, const analysis::BarColumns& bars, double x, double y) {
    const Pane pane = layout.paneAt(y);
    if (pane == Pane::None) return {};
    const QString date = barDate(layout, bars, x);
    return (date.isEmpty() ? QString() : QStringLiteral("   ") + date) + paneValue(layout, pane, y);
}

std::vector<bool> keptDateLabels(std::span<const DateTick> ticks, std::span<const double> centres,
                                 std::span<const double> widths, double gap) {
    const std::size_t n = std::min({ticks.size(), centres.size(), widths.size()});
    std::vector<bool> kept(ticks.size(), false);
    std::vector<std::pair<double, double>> taken;  // left and right edges of the kept labels
    taken.reserve(n);
    const auto place = [&](std::size_t i) {
        const double left = centres[i] - widths[i] / 2 - gap;
        const double right = centres[i] + widths[i] / 2 + gap;
        for (const auto& [l, r] : taken)
            if (left < r && l < right) return;
        taken.emplace_back(left + gap, right - gap);
        kept[i] = true;
    };
    for (std::size_t i = 0; i < n; ++i)
        if (ticks[i].newYear) place(i);
    for (std::size_t i = 0; i < n; ++i)
        if (!ticks[i].newYear) place(i);
    return kept;
}

}  // namespace kalviren::chart
