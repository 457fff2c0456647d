#pragma once
// The parameter record of the indicator engine: the stored parameters of the current security
// (store::SecurityParameters, the one table of them, named as the Titoli fields), the in-memory
// cumulative-equity flag, and the analysis chart's switches. Callers fill one and pass it by
// reference; the engine never keeps it. The chart fills it from the current-security record in one
// assignment (the stored part is the same type), the CLI from a new security's parameters.

#include "store/parametertable.h"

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
// The engine reads the indicator periods and switches, both systems' parameters and the costs; the
// alarms, the trading flag and the preferred indicator ride along unread.
struct AnalysisParams : store::SecurityParameters {
    // "Equity Line Cumulativa:" (kept in memory only): money accounting instead of price points.
    bool equityCumulativa = false;

    ChartSwitches chart;
};

}  // namespace kalviren::analysis
