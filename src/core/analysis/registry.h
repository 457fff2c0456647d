#pragma once
// The registry of the oscillators: one row per entry of the chart's "Indicatore:" list, naming the
// oscillator, its kind code, the kind of its pane scale, its legend, the parameters it reads and the
// function that computes it with its average. The chart, the scanner, the expert grid and the CLI
// read this table rather than naming the oscillators themselves.

#include "analysis/bar.h"
#include "analysis/indicators.h"
#include "analysis/params.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kalviren::analysis {

enum class ScaleKind {
    Fixed0To100,  // RSI, stochastic: 0 ... 100, no search; the secondary threshold is a band around 50
    Symmetric,    // ROC, MACD, cyclic track: -A ... A around the values found
    MinMax,       // OBV, volatility, ADX: the lowest non-zero ... the highest value found
};

// Where the oscillator's pane has its base: the chart draws the oscillator "a Barre" from there, and
// a centre base also gets its own frame line across the pane.
enum class BaseLine {
    Centre,  // RSI ... stochastic: the middle of the pane's scale
    Level,   // ADX: the row's baseLevel when the scale reaches below it, else the pane's bottom
    Bottom,  // OBV, volatility: the pane's bottom
};

struct OscillatorDef {
    int listIndex;                                // position in the "Indicatore:" list, 0..7
    std::string_view text;                        // the list's text
    int kind;                                     // kind code, 1..8
    ScaleKind scale;
    BaseLine baseLine;
    float baseLevel;                              // the level of BaseLine::Level; 0 otherwise
    std::string_view legendName;                  // the name in the legend suffix
    std::int16_t AnalysisParams::*basePeriod;     // the base period; nullptr for MACD and OBV
    int fixedBase;                                // the secondary warm-up's base when basePeriod is null
    std::int16_t AnalysisParams::*averagePeriod;  // period of the oscillator's average
    float AnalysisParams::*soglia;                // the secondary system's threshold, in percent
    std::int32_t buyAddend;                       // what the secondary system adds on a buy (twice on a sell)
    void (*compute)(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws);
};

std::span<const OscillatorDef> oscillators();  // in list order
const OscillatorDef* findOscillator(int listIndex);  // nullptr outside 0..7

// The bars the secondary system leaves in warm-up: the larger of the base and the average period.
int warmUp(const OscillatorDef& def, const AnalysisParams& p);

// The text appended to the chart's legend, e.g. ",   RSI base 14g + Media Mobile a 9g" (UTF-8).
std::string legendSuffix(const OscillatorDef& def, const AnalysisParams& p);

}  // namespace kalviren::analysis
