#pragma once
// The eight oscillators of the analysis chart, one source file each, in the order of the
// "Indicatore:" list. Each returns one float per bar (index 0 is bar 1) for the given series;
// the calc... form adds the oscillator's smoothing average with the security's periods, which is
// what the registry (registry.h) and CalcIndicatore call. A period of 0 or below computes nothing:
// the oscillator and its average stay 0 on every bar.
//
// Per-bar formulas are evaluated in double and stored as floats; the averages use the precision
// of average.h (the indicator averages and the DI/ADX smoothings in float steps).

#include "analysis/bar.h"
#include "analysis/params.h"

#include <span>
#include <vector>

namespace kalviren::analysis {

struct OscillatorSeries {
    std::vector<float> indicator;
    std::vector<float> average;
};

// RSI over N changes: 50 on bars 1..N; then, with G and L the plain sums of the gains and of the
// losses over the last N changes, 100 - 100/(1 + G/L), or 100 (no loss), 0 (no gain), 50 (neither).
std::vector<float> rsi(std::span<const Bar> bars, int period);
OscillatorSeries calcRSI(std::span<const Bar> bars, const AnalysisParams& p);  // GGBaseRSI, GGMediaMRSI

// ROC: 100*(c[i] - c[i-N])/c[i-N] after bar N; 0 on bars 1..N and where c[i-N] is 0.
std::vector<float> roc(std::span<const Bar> bars, int period);
OscillatorSeries calcROC(std::span<const Bar> bars, const AnalysisParams& p);  // GGBaseROC, GGMediaMROC

// MACD: the float-step seeded averages of the close over 12 and 26 bars, fast minus slow; the
// step constants are the floats nearest to 2/13, 11/13 and 2/27, 25/27.
std::vector<float> macd(std::span<const Bar> bars);
OscillatorSeries calcMACD(std::span<const Bar> bars, const AnalysisParams& p);  // signal: GGMediaMMACD

// "Pista Ciclica": 100*(c[i] - T[i])/c[i] after bar P, T the 64-bit seeded average of the close;
// 0 on bars 1..P and where the close is 0.
std::vector<float> pistaCiclica(std::span<const Bar> bars, int period);
OscillatorSeries calcPistaCiclica(std::span<const Bar> bars, const AnalysisParams& p);  // GGPistaC, GGMediaPistaC

// "Stocastico": the slow %K (period-3 seeded average) of the raw value over the closes of the last
// N bars, 100*(c - lowest)/(highest - lowest); raw 50 on bars 1..N; an even window repeats the raw
// value of the bar before. The search starts from highest 0 and lowest 10 000 000.
std::vector<float> stocasticoRaw(std::span<const Bar> bars, int period);
std::vector<float> stocastico(std::span<const Bar> bars, int period);
OscillatorSeries calcStocastico(std::span<const Bar> bars, const AnalysisParams& p);  // %D: GGMediaStocastico

// OBV in millions: moves by the bar's volume / 1 000 000 in the direction of the close's change.
std::vector<float> obv(std::span<const Bar> bars);
OscillatorSeries calcOBV(std::span<const Bar> bars, const AnalysisParams& p);  // GGMediaOBV

// "Volatilità Storica" of the percentage changes over N bars, annualised with sqrt(252); each change
// is compared with the mean ending at its own bar. Bars before N carry that mean (the first change).
std::vector<float> volatilita(std::span<const Bar> bars, int period);
OscillatorSeries calcVolatilita(std::span<const Bar> bars, const AnalysisParams& p);  // GGBaseVolatilita, GGMediaVolatilita

// ADX with period N for the DI smoothings and for the ADX itself; 0 before bar N.
std::vector<float> adx(std::span<const Bar> bars, int period);
OscillatorSeries calcADX(std::span<const Bar> bars, const AnalysisParams& p);  // GGBaseADX, GGMediaADX

}  // namespace kalviren::analysis
