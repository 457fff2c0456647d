#pragma once
// The primary and secondary trading systems and the equity line of their signals. Called by the
// chart redraw (chartseries.h), the alarm test, the expert grid and the optimiser, into arrays the
// caller owns (one element per bar); temporaries come from the workspace.
//
// Signal codes: one 32-bit integer per bar. -1 marks a warm-up bar without signals. Otherwise the
// code reads as nine decimal digits, each 0 (none), 1 (buy) or 2 (sell): the last digit is the
// primary system's (it adds 1 or 2), and the secondary system on the oscillator of list index j
// adds 1 or 2 times 10^(j+1) (its registry row's buyAddend). Example: 21 is a secondary RSI sell on
// a bar where the primary system buys.

#include "analysis/bar.h"
#include "analysis/calcindicatore.h"
#include "analysis/params.h"
#include "analysis/registry.h"
#include "analysis/workspace.h"

#include <cstdint>
#include <span>

namespace kalviren::analysis {

inline constexpr std::int32_t kWarmUpCode = -1;
inline constexpr std::int32_t kPrimaryAddend = 1;

// The digit of one system in a code: -1 for a warm-up bar, else 0, 1 or 2.
inline int signalDigit(std::int32_t code, std::int32_t addend) {
    return code < 0 ? -1 : static_cast<int>(code / addend % 10);
}

// RiempiVSTS, the primary system: writes the K codes, all 0 unless "TS Primario" is checked and AttivazioneTSPr
// is on. Then bar 1 and the bars up to the largest period carry -1; later bars 1 on a buy, 2 on a
// sell, buys and sells alternating from a buy. TipoTSPr on: RSI above TSPrSogliaRSI, ROC above its
// 64-bit average and a rising close buy; ROC below its average sells. Off: the two 64-bit averages
// of the close crossing upwards buy, downwards sell. A period of 0 or below gives no signal.
// `known` hands it series the caller has computed already with the system's own periods (the chart's
// RSI or ROC when the oscillator's base period is the system's), which it then reads instead.
struct PrimaryShortcuts {
    std::span<const float> rsi;  // RSI over TSPrGGBaseRSI, one per bar; empty: computed here
    std::span<const float> roc;  // ROC over TSPrGGBaseROC
};
void RiempiVSTS(const BarColumns& bars, const AnalysisParams& p, std::span<std::int32_t> codes, Workspace& ws,
                PrimaryShortcuts known = {});

// The secondary system on the oscillator `def` (x) with its average (y) and pane bounds as
// CalcIndicatore computed them: bars 2..W (warm-up, see
// registry.h) become -1; a crossing of the oscillator above its average that passes the threshold
// test adds buyAddend; a crossing below it, after a buy and passing the same test, adds twice it.
// A bar that the primary system left at -1 counts as 0 when a secondary signal is added to it.
void secondarySystem(const OscillatorDef& def, std::span<const float> x, std::span<const float> y, ScaleBounds bounds,
                  const AnalysisParams& p, std::span<std::int32_t> codes);

// Equity line of the displayed bars (the last `displayed`) into `points`, from the primary digit when
// "TS Primario" is checked, else from the secondary digit of the selected oscillator. Each bar gets
// a point or kNoPoint (every bar before the display window does too). p.equityCumulativa selects
// money accounting on a capital of 3000 (all four commissions, a percentage commission at least 2)
// over additive price points (percentage commissions only); "Equity Line Long + Short" counts the
// time out of the market as a short position.
inline constexpr float kNoPoint = -1'000'000.0f;
void equityLine(std::span<const float> close, std::span<const std::int32_t> codes, const AnalysisParams& p,
                std::size_t displayed, std::span<float> points);

}  // namespace kalviren::analysis
