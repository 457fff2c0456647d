/*
 * Turns oscillator values into the grid's verdict texts and buy/sell marks. A range of past values
 * sets the ROC and cyclic-track thresholds, and the last two values of two lines decide crossings.
 */
#include "desk/verdicts.h"

#include "store/valueseries.h"

#include <cmath>

namespace kalviren::desk {

void OscillatorRange::extend(std::span<const float> values) {
    for (const float v : values) {
        // Zeros never lower the minimum, so warm-up zeros do not widen the range downward; they
        // can still set the maximum.
        if (v != 0 && v < min) min = v;
        if (v > max) max = v;
    }
}

OscillatorRange oscillatorRange(std::span<const float> values) {
    OscillatorRange r;
    r.extend(values);
    return r;
}

Trend trendOf(std::span<const float> values) {
    if (values.size() < 2) return Trend::Unchanged;
    const float last = values[values.size() - 1];
    const float before = values[values.size() - 2];
    if (last < before) return Trend::Falling;
    if (last > before) return Trend::Rising;
    return Trend::Unchanged;
}

Verdict rsiVerdict(double r) {
    if (r <= 20) return {QStringLiteral("Ipervend."), true};
    if (r >= 80) return {QStringLiteral("Ipercompr."), true};
    if (r >= 50) return {QStringLiteral("Comprato"), false};
    return {QStringLiteral("Venduto"), false};
}

Verdict rocVerdict(double r, const OscillatorRange& range) {
    // Two thirds of the range's extremes: with a minimum of -9, a ROC at or below -6 is oversold.
    if (r <= 2 * range.min / 3) return {QStringLiteral("Ipervend."), true};
    if (r >= 2 * range.max / 3) return {QStringLiteral("Ipercompr."), true};
    if (r >= 0) return {QStringLiteral("Comprato"), false};
    return {QStringLiteral("Venduto"), false};
}

Verdict macdVerdict(double xBefore, double yBefore, double x, double y) {
    if (x <= y && xBefore > yBefore) return {QStringLiteral("Storno"), true};
    if (x > y && xBefore <= yBefore) return {QStringLiteral("Rimbalzo"), true};
    if (x <= y) return {QStringLiteral("Ribassista"), false};
    return {QStringLiteral("Rialzista"), false};
}

Verdict cyclicVerdict(double p, const OscillatorRange& range) {
    if (p <= 2 * range.min / 3 || p >= 2 * range.max / 3) return {QStringLiteral("Eccesso"), true};
    return {QStringLiteral("Normale"), false};
}

Mark secondaryMark(SecondaryOscillator oscillator, double xBefore, double yBefore, double x, double y, double threshold,
                   double max) {
    const bool bounded = oscillator == SecondaryOscillator::Rsi || oscillator == SecondaryOscillator::Stocastico;
    // For RSI and stochastic, a threshold of 40 requires y at or above 70 or x at or below 30; the
    // other oscillators compare |y| with that share of `max`.
    const bool holds = bounded ? (std::fabs(y) >= 50 + 50 * threshold / 100 || std::fabs(x) <= 50 - 50 * threshold / 100)
                               : std::fabs(y) >= threshold / 100 * max;
    const bool macd = oscillator == SecondaryOscillator::Macd;
    // MACD needs x to cross above y between the two bars; the others need y above x before and x
    // above y now.
    const bool up = macd ? (xBefore <= yBefore && x > y) : (yBefore > xBefore && x > y);
    if (up) return holds ? Mark::Buy : Mark::None;
    const bool down = macd ? (xBefore > yBefore && x <= y) : (xBefore > yBefore && y > x);
    if (down && holds) return Mark::Sell;
    return Mark::None;
}

QString valueCellText(double close) {
    // One decimal above 999, otherwise three.
    const bool large = close > 999;
    return QStringLiteral("       ") + store::formatNumber(close, large ? 1 : 3, true);
}

}  // namespace kalviren::desk
