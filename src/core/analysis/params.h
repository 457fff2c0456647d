#pragma once
// The parameter record of the indicator engine: the fields of the current security's parameters
// that the indicators and trading systems read (named as the Titoli fields), the in-memory
// cumulative-equity flag, and the analysis chart's switches. Callers fill one and pass it by
// reference; the engine never keeps it.

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace kalviren::analysis {

// The switches of the analysis chart that the computation reads.
struct ChartSwitches {
    int indicatore = 0;            // index in the "Indicatore:" list: 0 RSI ... 7 ADX
    bool tsPrimario = false;       // "TS Primario"
    bool tsSecondario = false;     // "TS Secondario"
    bool bollingerBands = false;   // "Bollinger Bands"
    bool parabolicSAR = false;     // "Parabolic SAR"
    bool equityLine = false;       // "Equity Line del TS"
    bool equityLongShort = false;  // "Equity Line Long + Short"
};

// Day counts are 16-bit as stored; a count of 0 or below makes the indicator that reads it compute
// nothing (its series stay 0). Thresholds, the deviation factor and commissions are 32-bit floats.
struct AnalysisParams {
    // Price averages and the oscillators.
    std::int16_t GGMediaM1 = 0, GGMediaM2 = 0, GGMediaM3 = 0;
    bool AttivazioneMM1 = false, AttivazioneMM2 = false, AttivazioneMM3 = false;
    std::int16_t GGBaseRSI = 0, GGMediaMRSI = 0;
    std::int16_t GGBaseROC = 0, GGMediaMROC = 0;
    std::int16_t GGMediaMMACD = 0;
    std::int16_t GGPistaC = 0, GGMediaPistaC = 0;
    std::int16_t GGMediaVolume = 0;
    std::int16_t GGBaseStocastico = 0, GGMediaStocastico = 0;
    std::int16_t GGMediaOBV = 0;
    std::int16_t GGBaseBollinger = 0;
    float NSTDDEVBollinger = 0;
    std::int16_t GGBaseVolatilita = 0, GGMediaVolatilita = 0;
    std::int16_t GGBaseADX = 0, GGMediaADX = 0;

    // Primary trading system.
    bool AttivazioneTSPr = false;
    bool TipoTSPr = false;  // true: combined RSI/ROC system; false: crossing of two moving averages
    std::int16_t TSPrGGBaseRSI = 0;
    float TSPrSogliaRSI = 0;
    std::int16_t TSPrGGBaseROC = 0, TSPrGGMediaMROC = 0;
    std::int16_t TSPrGGMediaM1 = 0, TSPrGGMediaM2 = 0;

    // Secondary trading system: one threshold per oscillator, in percent.
    bool AttivazioneTSSec = false;
    float TSSecSogliaPercRSI = 0, TSSecSogliaPercROC = 0, TSSecSogliaPercMACD = 0, TSSecSogliaPercPC = 0;
    float TSSecSogliaPercStocastico = 0, TSSecSogliaPercOBV = 0, TSSecSogliaPercVolatilita = 0;
    float TSSecSogliaPercADX = 0;

    // Costs of entering and leaving a position.
    float TSCommissInFisse = 0, TSCommissInPerc = 0, TSCommissOutFisse = 0, TSCommissOutPerc = 0;

    // "Equity Line Cumulativa:" (kept in memory only): money accounting instead of price points.
    bool equityCumulativa = false;

    ChartSwitches chart;
};

// The stored fields above by their Titoli names, for front ends that set them by name (the CLI's
// --set) and for mapping the archive's record onto this one. The chart switches are not listed.
using ParamMember = std::variant<std::int16_t AnalysisParams::*, float AnalysisParams::*, bool AnalysisParams::*>;
struct ParamField {
    std::string_view name;
    ParamMember member;
};
std::span<const ParamField> paramFields();
const ParamField* findParamField(std::string_view name);  // nullptr when no field has that name

}  // namespace kalviren::analysis
