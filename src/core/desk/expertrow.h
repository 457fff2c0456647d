#pragma once
// One row of the expert grid computed from a security's bars over its three-year window and its
// parameters: the last value and its change, the four verdicts with their trends, the numbers the
// gauges and the notes export read (last values, averages, ranges, closes), the secondary system's
// marks of the five oscillators and the primary system's mark on the last bar.
//
// Precision differs from the chart on purpose: every average here (each oscillator's, the MACD
// lines, %D) is the seeded average in 64-bit steps stored as floats, and the RSI is 0 (not 50) on
// the bars of its period, which also enter its average.

#include "analysis/bar.h"
#include "analysis/params.h"
#include "analysis/workspace.h"
#include "desk/verdicts.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kalviren::desk {

// The five oscillators of the mark columns, in their order.
inline constexpr std::array<SecondaryOscillator, 5> kMarkOscillators = {
    SecondaryOscillator::Rsi, SecondaryOscillator::Roc, SecondaryOscillator::Macd, SecondaryOscillator::PistaCiclica,
    SecondaryOscillator::Stocastico};
// "RSI", "ROC", "MACD", "Pista Ciclica", "Stocastico": the names PreferenzaTS holds.
const char* preferenceName(SecondaryOscillator oscillator);

struct ExpertRow {
    bool hasValues = false;  // false: no bar in the window, only the identity cells are shown
    std::int32_t lastDay = 0;
    float close = 0;
    float differenza = 0;
    Trend closeTrend = Trend::Unchanged;
    float highestClose = 0;  // over the window
    float lowestClose = 0;   // the lowest non-zero close; 0 when none

    struct Oscillator {
        float last = 0;
        float average = 0;
        Trend trend = Trend::Unchanged;
        OscillatorRange range;  // of the oscillator alone
        Verdict verdict;        // none for the stochastic
    };
    Oscillator rsi, roc, macd, pista, stocastico;

    std::array<Mark, 5> secondary{};          // in kMarkOscillators order; None while the system is off
    std::array<bool, 5> preferred{};          // the oscillator PreferenzaTS names (the pink mark cell)
    Mark primary = Mark::None;
};

// Buffers kept between securities so that a grid of many rows allocates once.
struct ExpertScratch {
    std::vector<float> x, y, fast, slow;
    std::vector<std::int32_t> codes;
    analysis::Workspace workspace;
};

ExpertRow expertRow(const analysis::BarColumns& bars, const analysis::AnalysisParams& p, ExpertScratch& scratch);

}  // namespace kalviren::desk
