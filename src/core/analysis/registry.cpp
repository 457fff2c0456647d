/*
 * Holds the eight oscillator rows in list order and serves them three ways: as a span, as a
 * bounds-checked lookup by list index, and through two helpers that read a row's periods out of
 * AnalysisParams by member pointer.
 */
#include "analysis/registry.h"

#include <algorithm>

namespace kalviren::analysis {

namespace {

using P = AnalysisParams;

// Each row's listIndex equals its position, which findOscillator relies on, and buyAddend grows
// tenfold per row, 10^(j+1), so each secondary system writes its own decimal digit of the signal
// code.
constexpr OscillatorDef kOscillators[] = {
    {0, "RSI", 1, ScaleKind::Fixed0To100, BaseLine::Centre, 0, "RSI", &P::GGBaseRSI, 0, &P::GGMediaMRSI,
     &P::TSSecSogliaPercRSI, 10, calcRSI},
    {1, "ROC", 2, ScaleKind::Symmetric, BaseLine::Centre, 0, "ROC", &P::GGBaseROC, 0, &P::GGMediaMROC,
     &P::TSSecSogliaPercROC, 100, calcROC},
    {2, "MACD", 3, ScaleKind::Symmetric, BaseLine::Centre, 0, "MACD", nullptr, 26, &P::GGMediaMMACD,
     &P::TSSecSogliaPercMACD, 1'000, calcMACD},
    {3, "Pista Ciclica", 4, ScaleKind::Symmetric, BaseLine::Centre, 0, "Pista Ciclica", &P::GGPistaC, 0,
     &P::GGMediaPistaC, &P::TSSecSogliaPercPC, 10'000, calcPistaCiclica},
    {4, "Stocastico", 5, ScaleKind::Fixed0To100, BaseLine::Centre, 0, "Stocastico", &P::GGBaseStocastico, 0,
     &P::GGMediaStocastico, &P::TSSecSogliaPercStocastico, 100'000, calcStocastico},
    {5, "OBV", 6, ScaleKind::MinMax, BaseLine::Bottom, 0, "OBV", nullptr, 1, &P::GGMediaOBV, &P::TSSecSogliaPercOBV,
     1'000'000, calcOBV},
    {6, "Volatilità Storica", 7, ScaleKind::MinMax, BaseLine::Bottom, 0, "Volatilità", &P::GGBaseVolatilita, 0,
     &P::GGMediaVolatilita, &P::TSSecSogliaPercVolatilita, 10'000'000, calcVolatilita},
    {7, "ADX", 8, ScaleKind::MinMax, BaseLine::Level, 30, "ADX", &P::GGBaseADX, 0, &P::GGMediaADX,
     &P::TSSecSogliaPercADX, 100'000'000, calcADX},
};

}  // namespace

std::span<const OscillatorDef> oscillators() { return kOscillators; }

const OscillatorDef* findOscillator(int listIndex) {
    // The size is cast to int so that a negative index is compared as negative.
    if (listIndex < 0 || listIndex >= static_cast<int>(std::size(kOscillators))) return nullptr;
    return &kOscillators[listIndex];
}

int warmUp(const OscillatorDef& def, const AnalysisParams& p) {
    // MACD and OBV have no base period and fall back to fixedBase; e.g. MACD with an average of 9
    // gives max(26, 9) = 26 warm-up bars.
    const int base = def.basePeriod ? p.*def.basePeriod : def.fixedBase;
    return std::max(base, static_cast<int>(p.*def.averagePeriod));
}

std::string legendSuffix(const OscillatorDef& def, const AnalysisParams& p) {
    std::string text = ",   ";
    text += def.legendName;
    // The base part is omitted for MACD and OBV.
    if (def.basePeriod) text += " base " + std::to_string(p.*def.basePeriod) + "g";
    text += " + Media Mobile a " + std::to_string(p.*def.averagePeriod) + "g";
    return text;
}

}  // namespace kalviren::analysis
