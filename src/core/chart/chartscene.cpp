/*
 * Builds the ChartScene the painter draws from. chartScene asks the data for its layout and stops
 * early when nothing can be drawn. Otherwise it fills the bar x positions, the label columns, the
 * oscillator base, the start of the SL/TP lines and, last, the date marks. Each label column goes
 * through placed, which pairs a label with the y of its value through the layout mapping passed
 * in. dateMarks is the only user of the caller's textWidth, and it keeps one mark per tick in the
 * order dateTicks gives.
 */
#include "chart/chartscene.h"

#include <algorithm>
#include <cmath>

namespace kalviren::chart {

namespace {

// YOf is any callable from a value to a y. The labels keep their order.
template <typename YOf>
std::vector<ScaleLabel> placed(const std::vector<AxisLabel>& labels, YOf yOf) {
    std::vector<ScaleLabel> out;
    out.reserve(labels.size());
    for (const AxisLabel& label : labels) out.push_back({label, yOf(label.value)});
    return out;
}

// The date ticks at their pixel columns, with the labels that stay clear of each other.
std::vector<DateMark> dateMarks(const ChartLayout& layout, const analysis::BarColumns& bars,
                                const TextWidth& textWidth) {
    const std::vector<DateTick> ticks = dateTicks(layout, bars);
    std::vector<double> centres, widths;
    centres.reserve(ticks.size());
    widths.reserve(ticks.size());
    for (const DateTick& tick : ticks) {
        // The tick's slot is rounded to a whole pixel, and keptDateLabels judges overlaps on these
        // same rounded centres.
        centres.push_back(std::round(layout.slotX(static_cast<double>(tick.p))));
        widths.push_back(textWidth(tick.text));
    }
    // kept has one flag per tick, indexed like centres and widths.
    const std::vector<bool> kept = keptDateLabels(ticks, centres, widths);
    std::vector<DateMark> marks;
    marks.reserve(ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) marks.push_back({ticks[i], centres[i], widths[i], kept[i]});
    return marks;
}

}  // namespace

double oscillatorBaseValue(const analysis::OscillatorDef& def, analysis::ScaleBounds bounds) {
    switch (def.baseLine) {
    case analysis::BaseLine::Centre:
        // The midpoint of the scale, e.g. 50 for bounds 0 and 100.
        return (static_cast<double>(bounds.lower) + bounds.upper) / 2;
    case analysis::BaseLine::Level:
        // Example: level 20 on bounds 0..100 gives 20. On bounds 25..100 the lower bound is not
        // below 20, so the break falls through to 25.
        if (bounds.lower < def.baseLevel) return def.baseLevel;
        break;
    case analysis::BaseLine::Bottom:
        break;
    }
    return bounds.lower;
}

ChartScene chartScene(const ChartData& data, int width, int height, const TextWidth& textWidth) {
    ChartScene scene;
    scene.layout = data.layout(width, height);
    const ChartLayout& layout = scene.layout;
    // Drawing needs data, a security whose RN is not 0, at least one displayed bar and an area
    // with pixels in both directions.
    scene.drawable = !data.empty() && data.inputs().security.rn != 0 && layout.displayed != 0 && width > 0 &&
                     height > 0;
    if (!scene.drawable) return scene;

    // The x of every bar from the start of the drawn lines; displayed bar p sits in slot p.
    const analysis::BarSeries& bars = data.bars().bars;
    // count cannot exceed the bars actually held, even when the layout counts more.
    scene.count = std::min(layout.barCount, bars.size());
    // Example: count 60 and displayed 40 give firstShown 20 and first 19. barX then holds 41
    // values, with bar 19 at slot 0 and bar 20 at slot 1. With displayed ≥ count, firstShown and
    // first are both 0.
    scene.firstShown = scene.count - std::min(layout.displayed, scene.count);
    scene.first = scene.firstShown > 0 ? scene.firstShown - 1 : 0;
    scene.barX.resize(scene.count - scene.first);
    for (std::size_t i = scene.first; i < scene.count; ++i)
        scene.barX[i - scene.first] =
            layout.slotX(static_cast<double>(i) - static_cast<double>(scene.firstShown) + 1);
    scene.bodyWidth = layout.bodyWidth();

    const int grid = layout.geometry.gridLines;
    scene.priceLabels = placed(priceLabels(layout.price, grid), [&](double v) { return layout.yOfPrice(v); });
    if (layout.volume.shown())
        scene.volumeLabels = placed(volumeLabels(layout.volume, grid), [&](double v) { return layout.yOfVolume(v); });
    const int listIndex = data.inputs().indicatore;
    scene.oscillator = analysis::findOscillator(listIndex);
    // Both a list entry and computed series are needed. An entry whose series kind is 0 leaves the
    // pane without labels or base.
    scene.oscillatorShown = scene.oscillator != nullptr && data.series().oscillator.kind != 0;
    if (scene.oscillatorShown) {
        scene.oscillatorLabels = placed(oscillatorLabels(listIndex, layout.oscillator, grid),
                                        [&](double v) { return layout.yOfOscillator(v); });
        scene.oscillatorBase = layout.yOfOscillator(oscillatorBaseValue(*scene.oscillator, layout.oscillator));
        // centreLine stays nullopt for the other base-line kinds.
        if (scene.oscillator->baseLine == analysis::BaseLine::Centre) scene.centreLine = scene.oscillatorBase;
    }

    const std::size_t d = scene.count - scene.firstShown;
    // d is the number of displayed bars. Example: d = 40 starts the lines at slot 37 unless that
    // lies left of kLabelColumn. With slTpEstese on or fewer than 4 bars they start at the label
    // column.
    scene.levelsFrom = data.inputs().switches.slTpEstese || d < 4
                           ? kLabelColumn
                           : std::max<double>(kLabelColumn, layout.slotX(static_cast<double>(d) - 3));
    scene.dateMarks = dateMarks(layout, bars, textWidth);
    return scene;
}

}  // namespace kalviren::chart
