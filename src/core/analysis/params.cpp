/*
 * Maps the names of the stored parameters to their members of the parameter record, in a constant
 * table that both functions read: paramFields hands out the whole table in order, findParamField
 * looks up one entry by name. The lookup is a linear scan, so its cost grows with the table; both
 * return views into storage that lasts for the whole program.
 */
#include "analysis/params.h"

#include <algorithm>

namespace kalviren::analysis {

namespace {

using P = AnalysisParams;

// The order here is the order paramFields gives. equityCumulativa and the chart switches have no
// entry, so neither function reaches them.
constexpr ParamField kFields[] = {
    {"GGMediaM1", &P::GGMediaM1},
    {"GGMediaM2", &P::GGMediaM2},
    {"GGMediaM3", &P::GGMediaM3},
    {"AttivazioneMM1", &P::AttivazioneMM1},
    {"AttivazioneMM2", &P::AttivazioneMM2},
    {"AttivazioneMM3", &P::AttivazioneMM3},
    {"GGBaseRSI", &P::GGBaseRSI},
    {"GGMediaMRSI", &P::GGMediaMRSI},
    {"GGBaseROC", &P::GGBaseROC},
    {"GGMediaMROC", &P::GGMediaMROC},
    {"GGMediaMMACD", &P::GGMediaMMACD},
    {"GGPistaC", &P::GGPistaC},
    {"GGMediaPistaC", &P::GGMediaPistaC},
    {"GGMediaVolume", &P::GGMediaVolume},
    {"GGBaseStocastico", &P::GGBaseStocastico},
    {"GGMediaStocastico", &P::GGMediaStocastico},
    {"GGMediaOBV", &P::GGMediaOBV},
    {"GGBaseBollinger", &P::GGBaseBollinger},
    {"NSTDDEVBollinger", &P::NSTDDEVBollinger},
    {"GGBaseVolatilita", &P::GGBaseVolatilita},
    {"GGMediaVolatilita", &P::GGMediaVolatilita},
    {"GGBaseADX", &P::GGBaseADX},
    {"GGMediaADX", &P::GGMediaADX},
    {"AttivazioneTSPr", &P::AttivazioneTSPr},
    {"TipoTSPr", &P::TipoTSPr},
    {"TSPrGGBaseRSI", &P::TSPrGGBaseRSI},
    {"TSPrSogliaRSI", &P::TSPrSogliaRSI},
    {"TSPrGGBaseROC", &P::TSPrGGBaseROC},
    {"TSPrGGMediaMROC", &P::TSPrGGMediaMROC},
    {"TSPrGGMediaM1", &P::TSPrGGMediaM1},
    {"TSPrGGMediaM2", &P::TSPrGGMediaM2},
    {"AttivazioneTSSec", &P::AttivazioneTSSec},
    {"TSSecSogliaPercRSI", &P::TSSecSogliaPercRSI},
    {"TSSecSogliaPercROC", &P::TSSecSogliaPercROC},
    {"TSSecSogliaPercMACD", &P::TSSecSogliaPercMACD},
    {"TSSecSogliaPercPC", &P::TSSecSogliaPercPC},
    {"TSSecSogliaPercStocastico", &P::TSSecSogliaPercStocastico},
    {"TSSecSogliaPercOBV", &P::TSSecSogliaPercOBV},
    {"TSSecSogliaPercVolatilita", &P::TSSecSogliaPercVolatilita},
    {"TSSecSogliaPercADX", &P::TSSecSogliaPercADX},
    {"TSCommissInFisse", &P::TSCommissInFisse},
    {"TSCommissInPerc", &P::TSCommissInPerc},
    {"TSCommissOutFisse", &P::TSCommissOutFisse},
    {"TSCommissOutPerc", &P::TSCommissOutPerc},
};

}  // namespace

// The span covers every entry and stays valid for the program's lifetime, since the array is
// static and constant.
std::span<const ParamField> paramFields() { return kFields; }

const ParamField* findParamField(std::string_view name) {
    // Compares each name with `==` and stops at the first match, so if a name were listed twice
    // the earlier entry would win.
    const auto it = std::find_if(std::begin(kFields), std::end(kFields),
                                 [&](const ParamField& f) { return f.name == name; });
    // An unknown or empty name gives nullptr; otherwise the pointer points into the table itself.
    return it == std::end(kFields) ? nullptr : &*it;
}

}  // namespace kalviren::analysis
