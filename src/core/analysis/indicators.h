#pragma once
// The eight oscillators of the analysis chart, one source file each, in the order of the
// "Indicatore:" list. Each writes one float per bar (index 0 is bar 1) into `out`, which the caller
// owns and sizes to the series; the columns it reads are its parameters. The calc... form adds the
// oscillator's smoothing average with the security's periods, which is what the registry
// (registry.h) and CalcIndicatore call. A period of 0 or below computes nothing: the oscillator and
// its average are 0 on every bar. Temporary arrays come from the Workspace (workspace.h).
//
// Per-bar formulas are evaluated in double and stored as floats; the averages use the precision
// of average.h (the indicator averages and the DI/ADX smoothings in float steps).

#include "analysis/bar.h"
#include "analysis/params.h"
#include "analysis/workspace.h"

#include <span>

namespace kalviren::analysis {

// An oscillator and its average, one float per bar each.
struct OscillatorOut {
    std::span<float> indicator;
    std::span<float> average;
};
// Both series 0 on every bar: what an oscillator gives for a period of 0 or below.
void clear(OscillatorOut out);

// RSI over N changes: 50 on bars 1..N; then, with G and L the plain sums of the gains and of the
// losses over the last N changes, 100 - 100/(1 + G/L), or 100 (no loss), 0 (no gain), 50 (neither).
void rsi(std::span<const float> close, int period, std::span<float> out, Workspace& ws);
void calcRSI(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws);  // GGBaseRSI, GGMediaMRSI

// ROC: 100*(c[i] - c[i-N])/c[i-N] after bar N; 0 on bars 1..N and where c[i-N] is 0.
void roc(std::span<const float> close, int period, std::span<float> out);
// The ROC and its 64-bit seeded average (the primary system's), the same floats as roc() followed by
// seededAverage64(), in one pass: the average's chain of dependent steps overlaps the ROC's divisions.
void rocWithAverage64(std::span<const float> close, int period, int averagePeriod, std::span<float> out,
                      std::span<float> average);
void calcROC(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws);  // GGBaseROC, GGMediaMROC

// MACD: the float-step seeded averages of the close over 12 and 26 bars, fast minus slow; the
// step constants are the floats nearest to 2/13, 11/13 and 2/27, 25/27.
void macd(std::span<const float> close, std::span<float> out, Workspace& ws);
void calcMACD(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws);  // signal: GGMediaMMACD

// "Pista Ciclica": 100*(c[i] - T[i])/c[i] after bar P, T the 64-bit seeded average of the close;
// 0 on bars 1..P and where the close is 0.
void pistaCiclica(std::span<const float> close, int period, std::span<float> out);
void calcPistaCiclica(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws);  // GGPistaC, GGMediaPistaC

// "Stocastico": the slow %K (period-3 seeded average) of the raw value over the closes of the last
// N bars, 100*(c - lowest)/(highest - lowest); raw 50 on bars 1..N; an even window repeats the raw
// value of the bar before. The search starts from highest 0 and lowest 10 000 000.
void stocasticoRaw(std::span<const float> close, int period, std::span<float> out, Workspace& ws);
void stocastico(std::span<const float> close, int period, std::span<float> out, Workspace& ws);
void calcStocastico(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws);  // %D: GGMediaStocastico

// OBV in millions: moves by the bar's volume / 1 000 000 in the direction of the close's change.
void obv(std::span<const float> close, std::span<const float> volume, std::span<float> out);
void calcOBV(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws);  // GGMediaOBV

// "Volatilità Storica" of the percentage changes over N bars, annualised with sqrt(252); each change
// is compared with the mean ending at its own bar. Bars before N carry that mean (the first change).
void volatilita(std::span<const float> differenza, int period, std::span<float> out, Workspace& ws);
void calcVolatilita(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws);  // GGBaseVolatilita, GGMediaVolatilita

// ADX with period N for the DI smoothings and for the ADX itself; 0 before bar N.
void adx(std::span<const float> massimo, std::span<const float> minimo, std::span<const float> chiusura, int period,
         std::span<float> out, Workspace& ws);
void calcADX(const BarColumns& bars, const AnalysisParams& p, OscillatorOut out, Workspace& ws);  // GGBaseADX, GGMediaADX

}  // namespace kalviren::analysis
