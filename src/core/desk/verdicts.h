#pragma once
// The judgements of the expert grid, one pure function each: the range of an oscillator over the
// three-year window, the one-word verdicts of RSI, ROC, MACD and the cyclic track with their cell
// colour, the trend picture of a value against the one before, and the secondary system's mark on
// the last bar. The grid computes the series (analysis/) and hands the last values here.
//
// Example: an RSI of 20 is "Ipervend." on pink; 50 is "Comprato" on white. A ROC whose range is
// −6 … 9 judges 6 (≥ 2·9/3) "Ipercompr." and −3 "Venduto".

#include <QString>

#include <cstdint>
#include <span>

namespace kalviren::desk {

// The range of an oscillator as the grid keeps it: min starts at 100 000 000 and max at 0; every
// non-zero value below min lowers it, every value above max raises it. `extend` goes on from a
// range already taken (an average extending its oscillator's range).
struct OscillatorRange {
    double min = 100'000'000;
    double max = 0;
    void extend(std::span<const float> values);
};
OscillatorRange oscillatorRange(std::span<const float> values);

enum class Trend { Falling, Rising, Unchanged };
// The last value against the one before (Unchanged with fewer than two values).
Trend trendOf(std::span<const float> values);

struct Verdict {
    QString text;
    bool alert = false;  // the pink cell, RGB(255, 200, 200); white otherwise
};

// RSI: ≤ 20 "Ipervend.", ≥ 80 "Ipercompr." (both alert), 50 … 80 "Comprato", otherwise "Venduto".
Verdict rsiVerdict(double r);
// ROC against two thirds of its range: ≤ 2·min/3 "Ipervend.", ≥ 2·max/3 "Ipercompr." (alert),
// 0 … 2·max/3 "Comprato", otherwise "Venduto".
Verdict rocVerdict(double r, const OscillatorRange& range);
// MACD X against its signal Y on the last two bars: a crossing downwards on the last bar "Storno",
// upwards "Rimbalzo" (alert); otherwise "Ribassista" (X ≤ Y) or "Rialzista".
Verdict macdVerdict(double xBefore, double yBefore, double x, double y);
// Cyclic track: at or beyond two thirds of its range "Eccesso" (alert), otherwise "Normale".
Verdict cyclicVerdict(double p, const OscillatorRange& range);

enum class SecondaryOscillator { Rsi, Roc, Macd, PistaCiclica, Stocastico };
enum class Mark { None, Buy, Sell };
// The secondary system's mark on the last bar, from the oscillator X and its average Y on the last
// two bars: a crossing upwards buys, downwards sells (MACD: equality on the earlier bar counts as
// not above), each only when the threshold holds: RSI and stochastic |Y| ≥ 50 + 50·S/100 or
// |X| ≤ 50 − 50·S/100; the others |Y| ≥ S/100 · `max` (the oscillator's range extended by its average).
Mark secondaryMark(SecondaryOscillator oscillator, double xBefore, double yBefore, double x, double y, double threshold,
                   double max);

// The "Valore" cell: seven blanks and the close, "#,##0.0" above 999, otherwise "#,##0.000".
QString valueCellText(double close);

}  // namespace kalviren::desk
