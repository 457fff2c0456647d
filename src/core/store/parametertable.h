#pragma once
// The one table of a security's parameters: every parameter column of Titoli, in the order of its
// columns, with the value a new security starts with, its caption in the parameters window, its
// section there (the sections also make up the parameter models), the values it may take and where
// SecurityParameters holds it. The schema, the creation of a security, the record's text get/set
// and ranges, the models, the parameters window, the engine's record (analysis::AnalysisParams is a
// SecurityParameters), the chart and the command line all read it: adding or renaming a parameter
// is one row here (and a member of SecurityParameters, named as the column; a column older archives
// lack also wants its name in the list the archive upgrade adds, schema.cpp).
// It lives in store/ because it is the layout of Titoli; it is plain C++ (no Qt) because the
// indicator engine, above the store, holds SecurityParameters in its own record.
//
// Worked example, the row of the RSI period:
//   {"GGBaseRSI", Indicators, 4, "RSI, periodo base (giorni):", 14, kDayCount, &P::GGBaseRSI},
// says: the Titoli column GGBaseRSI, an Integer (the member is a std::int16_t), shown on row 4 of
// "Parametri degli Indicatori:" and so written on line 4 of an ".mpi" model, captioned
// "RSI, periodo base (giorni):", 14 on a new security, a whole number of days from 1 to 32767.
//   const ParameterField* f = findParameterField("GGBaseRSI");
//   SecurityParameters p = newSecurityParameters();  // p.GGBaseRSI == 14, p.PreferenzaTS == "RSI"
//   setParameterValue(p, *f, 21);                     // true: p.GGBaseRSI == 21
//   parameterValue(p, *f);                            // 21.0
//   f->range.contains(0);                             // false: a period is at least one day
//   f->kind();                                        // ParameterKind::Integer
// A front end that lists the parameters (a grid of them, an optimiser's genes) walks
// parameterFields() and reaches each value through its member; one that shows a section takes the
// rows of that group sorted by place.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kalviren::store {

// The analysis parameters of a security, as Titoli stores them: periods are Integer (16-bit),
// thresholds, costs and the Bollinger factor Single, switches Boolean, the preferred indicator Text
// (UTF-8). Every member is a row of the table below.
struct SecurityParameters {
    // Indicators
    std::int16_t GGMediaM1 = 0;
    std::int16_t GGMediaM2 = 0;
    std::int16_t GGMediaM3 = 0;
    bool AttivazioneMM1 = false;
    bool AttivazioneMM2 = false;
    bool AttivazioneMM3 = false;
    std::int16_t GGBaseRSI = 0;
    std::int16_t GGMediaMRSI = 0;
    std::int16_t GGBaseROC = 0;
    std::int16_t GGMediaMROC = 0;
    std::int16_t GGMediaMMACD = 0;
    std::int16_t GGPistaC = 0;
    std::int16_t GGMediaPistaC = 0;
    std::int16_t GGMediaVolume = 0;
    std::int16_t GGBaseStocastico = 0;
    std::int16_t GGMediaStocastico = 0;
    std::int16_t GGMediaOBV = 0;
    std::int16_t GGBaseBollinger = 0;
    float NSTDDEVBollinger = 0;
    std::int16_t GGBaseVolatilita = 0;
    std::int16_t GGMediaVolatilita = 0;
    std::int16_t GGBaseADX = 0;
    std::int16_t GGMediaADX = 0;
    // Primary trading system; TipoTSPr true: combined RSI and ROC, false: crossing of two averages
    bool AttivazioneTSPr = false;
    bool TipoTSPr = false;
    std::int16_t TSPrGGBaseRSI = 0;
    float TSPrSogliaRSI = 0;
    std::int16_t TSPrGGBaseROC = 0;
    std::int16_t TSPrGGMediaMROC = 0;
    std::int16_t TSPrGGMediaM1 = 0;
    std::int16_t TSPrGGMediaM2 = 0;
    // Secondary trading system: one threshold per oscillator, in percent
    bool AttivazioneTSSec = false;
    float TSSecSogliaPercRSI = 0;
    float TSSecSogliaPercROC = 0;
    float TSSecSogliaPercMACD = 0;
    float TSSecSogliaPercPC = 0;
    float TSSecSogliaPercStocastico = 0;
    float TSSecSogliaPercOBV = 0;
    float TSSecSogliaPercVolatilita = 0;
    float TSSecSogliaPercADX = 0;
    // Costs of entering and leaving a position
    float TSCommissInFisse = 0;
    float TSCommissInPerc = 0;
    float TSCommissOutFisse = 0;
    float TSCommissOutPerc = 0;
    // Preferences
    std::string PreferenzaTS;
    bool FlagTrading = false;
    // Alarms
    bool AllarmePerfUp = false;
    bool AllarmePerfDown = false;
    bool AllarmeSL = false;
    bool AllarmeTP = false;
    bool AllarmeTSPr = false;
    bool AllarmeTSSec = false;

    bool operator==(const SecurityParameters&) const = default;
};

// The kind of a parameter, as Titoli stores it (and as its member's type says).
enum class ParameterKind { Integer, Single, Boolean, Text };

// The sections of the parameters window. The numbers of Indicators are the lines of an indicator
// model (".mpi"), those of PrimaryRsiRoc and PrimaryAverages the lines of a primary-system model
// (".mpt"), each in the order of their places.
enum class ParameterGroup {
    Indicators,       // "Parametri degli Indicatori:"
    PrimarySystem,    // "Trading Systems Primario:": the system's switch and kind
    PrimaryRsiRoc,    // its box "Sistema su RSI/ROC:"
    PrimaryAverages,  // its box "Sistema su MM:"
    SecondarySystem,  // "Trading Systems Secondario:"
    Alarms,           // "Gestione degli Allarmi:"
    General,          // "Parametri Generali del Titolo:"
};
std::string_view parameterGroupTitle(ParameterGroup group);  // the caption above, UTF-8

enum class ParameterModel {
    Indicators,     // ".mpi", 20 lines
    PrimarySystem,  // ".mpt", 6 lines
};
// The model a section's numbers are written to; nullopt for a section no model holds.
std::optional<ParameterModel> parameterModelOf(ParameterGroup group);

// The values a number may take. Periods are whole days from 1 to 32767 (the column is an Integer;
// a period of 0 or less computes nothing); thresholds and percentage commissions lie in 0..100;
// the fixed commissions and the Bollinger factor in 0..999999.
struct ParameterRange {
    double min = 0;
    double max = 0;
    bool whole = false;  // a period
    bool contains(double value) const { return value >= min && value <= max && (!whole || value == std::trunc(value)); }
};
inline constexpr ParameterRange kDayCount{1, 32767, true};
inline constexpr ParameterRange kPercentage{0, 100, false};
inline constexpr ParameterRange kAmount{0, 999999, false};
inline constexpr ParameterRange kNoRange{};  // switches and texts

// Where the record holds a parameter; the alternative's position is its ParameterKind.
using ParameterMember = std::variant<std::int16_t SecurityParameters::*, float SecurityParameters::*,
                                     bool SecurityParameters::*, std::string SecurityParameters::*>;

struct ParameterField {
    std::string_view column;  // the Titoli column, also the name every front end uses
    ParameterGroup group;
    int place;  // the row within the section; a switch on the row of a number stands beside it.
                // For the numbers of a model's sections, the line of the model (from 1).
    std::string_view label;  // the window's caption (a switch's own text), what messages name; UTF-8
    double initial;          // a new security's value; a switch: 1 on (stored -1), 0 off
    ParameterRange range;    // numbers only
    ParameterMember member;
    std::string_view initialText = {};  // a new security's text (Text only)

    constexpr ParameterKind kind() const { return static_cast<ParameterKind>(member.index()); }
    constexpr bool isNumber() const { return kind() == ParameterKind::Integer || kind() == ParameterKind::Single; }
};

// The rows in the order of the Titoli columns.
inline constexpr auto kParameterFields = [] {
    using P = SecurityParameters;
    using enum ParameterGroup;
    return std::to_array<ParameterField>({
        // column, section, place, label, new security, range, member
        {"GGMediaM1", Indicators, 1, "Media Mobile 1 (giorni):", 20, kDayCount, &P::GGMediaM1},
        {"GGMediaM2", Indicators, 2, "Media Mobile 2 (giorni):", 50, kDayCount, &P::GGMediaM2},
        {"GGMediaM3", Indicators, 3, "Media Mobile 3 (giorni):", 200, kDayCount, &P::GGMediaM3},
        {"AttivazioneMM1", Indicators, 1, "Visualizza", 1, kNoRange, &P::AttivazioneMM1},
        {"AttivazioneMM2", Indicators, 2, "Visualizza", 1, kNoRange, &P::AttivazioneMM2},
        {"AttivazioneMM3", Indicators, 3, "Visualizza", 0, kNoRange, &P::AttivazioneMM3},
        {"GGBaseRSI", Indicators, 4, "RSI, periodo base (giorni):", 14, kDayCount, &P::GGBaseRSI},
        {"GGMediaMRSI", Indicators, 5, "RSI, media mobile (giorni):", 9, kDayCount, &P::GGMediaMRSI},
        {"GGBaseROC", Indicators, 6, "ROC, periodo base (giorni):", 10, kDayCount, &P::GGBaseROC},
        {"GGMediaMROC", Indicators, 7, "ROC, media mobile (giorni):", 9, kDayCount, &P::GGMediaMROC},
        {"GGMediaMMACD", Indicators, 8, "MACD, media mobile del segnale (giorni):", 9, kDayCount, &P::GGMediaMMACD},
        {"GGPistaC", Indicators, 9, "Pista Ciclica, periodo base (giorni):", 20, kDayCount, &P::GGPistaC},
        {"GGMediaPistaC", Indicators, 10, "Pista Ciclica, media mobile (giorni):", 9, kDayCount, &P::GGMediaPistaC},
        {"GGMediaVolume", Indicators, 18, "Volumi, media mobile (giorni):", 20, kDayCount, &P::GGMediaVolume},
        {"GGBaseStocastico", Indicators, 11, "Stocastico, periodo base (giorni):", 14, kDayCount, &P::GGBaseStocastico},
        {"GGMediaStocastico", Indicators, 12, "Stocastico, media mobile (giorni):", 3, kDayCount,
            &P::GGMediaStocastico},
        {"GGMediaOBV", Indicators, 13, "OBV, media mobile (giorni):", 20, kDayCount, &P::GGMediaOBV},
        {"GGBaseBollinger", Indicators, 16, "Bande di Bollinger, periodo (giorni):", 20, kDayCount,
            &P::GGBaseBollinger},
        {"NSTDDEVBollinger", Indicators, 17, "Bande di Bollinger, n. deviazioni standard:", 2, kAmount,
            &P::NSTDDEVBollinger},
        {"GGBaseVolatilita", Indicators, 14, "Volatilità Storica, periodo base (giorni):", 20, kDayCount,
            &P::GGBaseVolatilita},
        {"GGMediaVolatilita", Indicators, 15, "Volatilità Storica, media mobile (giorni):", 9, kDayCount,
            &P::GGMediaVolatilita},
        {"GGBaseADX", Indicators, 19, "ADX, periodo base (giorni):", 14, kDayCount, &P::GGBaseADX},
        {"GGMediaADX", Indicators, 20, "ADX, media mobile (giorni):", 14, kDayCount, &P::GGMediaADX},

        {"AttivazioneTSPr", PrimarySystem, 1, "Attiva il Trading System Primario", 0, kNoRange, &P::AttivazioneTSPr},
        {"TipoTSPr", PrimarySystem, 2, "Sistema Combinato RSI e ROC", 1, kNoRange, &P::TipoTSPr},
        {"TSPrGGBaseRSI", PrimaryRsiRoc, 1, "RSI, periodo base (giorni):", 14, kDayCount, &P::TSPrGGBaseRSI},
        {"TSPrSogliaRSI", PrimaryRsiRoc, 2, "RSI, soglia:", 50, kPercentage, &P::TSPrSogliaRSI},
        {"TSPrGGBaseROC", PrimaryRsiRoc, 3, "ROC, periodo base (giorni):", 10, kDayCount, &P::TSPrGGBaseROC},
        {"TSPrGGMediaMROC", PrimaryRsiRoc, 4, "ROC, media mobile (giorni):", 9, kDayCount, &P::TSPrGGMediaMROC},
        {"TSPrGGMediaM1", PrimaryAverages, 5, "Prima Media Mobile (giorni):", 20, kDayCount, &P::TSPrGGMediaM1},
        {"TSPrGGMediaM2", PrimaryAverages, 6, "Seconda Media Mobile (giorni):", 50, kDayCount, &P::TSPrGGMediaM2},

        {"AttivazioneTSSec", SecondarySystem, 1, "Attiva il Trading System Secondario", 0, kNoRange,
            &P::AttivazioneTSSec},
        {"TSSecSogliaPercRSI", SecondarySystem, 2, "Soglia % RSI:", 0, kPercentage, &P::TSSecSogliaPercRSI},
        {"TSSecSogliaPercROC", SecondarySystem, 3, "Soglia % ROC:", 0, kPercentage, &P::TSSecSogliaPercROC},
        {"TSSecSogliaPercMACD", SecondarySystem, 4, "Soglia % MACD:", 0, kPercentage, &P::TSSecSogliaPercMACD},
        {"TSSecSogliaPercPC", SecondarySystem, 5, "Soglia % Pista Ciclica:", 0, kPercentage, &P::TSSecSogliaPercPC},
        {"TSSecSogliaPercStocastico", SecondarySystem, 6, "Soglia % Stocastico:", 0, kPercentage,
            &P::TSSecSogliaPercStocastico},
        {"TSSecSogliaPercOBV", SecondarySystem, 7, "Soglia % OBV:", 0, kPercentage, &P::TSSecSogliaPercOBV},
        {"TSSecSogliaPercVolatilita", SecondarySystem, 8, "Soglia % Volatilità Storica:", 0, kPercentage,
            &P::TSSecSogliaPercVolatilita},
        {"TSSecSogliaPercADX", SecondarySystem, 9, "Soglia % ADX:", 0, kPercentage, &P::TSSecSogliaPercADX},

        {"TSCommissInFisse", General, 1, "Commissioni fisse in acquisto:", 0, kAmount, &P::TSCommissInFisse},
        {"TSCommissInPerc", General, 2, "Commissioni % in acquisto:", 0, kPercentage, &P::TSCommissInPerc},
        {"TSCommissOutFisse", General, 3, "Commissioni fisse in vendita:", 0, kAmount, &P::TSCommissOutFisse},
        {"TSCommissOutPerc", General, 4, "Commissioni % in vendita:", 0, kPercentage, &P::TSCommissOutPerc},
        {"PreferenzaTS", General, 5, "Indicatore preferito:", 0, kNoRange, &P::PreferenzaTS, "RSI"},
        {"FlagTrading", General, 6, "Flag per il Trading:", 0, kNoRange, &P::FlagTrading},

        {"AllarmePerfUp", Alarms, 3, "Perforazione al rialzo di una Trendline", 0, kNoRange, &P::AllarmePerfUp},
        {"AllarmePerfDown", Alarms, 4, "Perforazione al ribasso di una Trendline", 0, kNoRange, &P::AllarmePerfDown},
        {"AllarmeSL", Alarms, 5, "Stop Loss", 1, kNoRange, &P::AllarmeSL},
        {"AllarmeTP", Alarms, 6, "Take Profit", 1, kNoRange, &P::AllarmeTP},
        {"AllarmeTSPr", Alarms, 1, "Segnali del Trading System Primario", 0, kNoRange, &P::AllarmeTSPr},
        {"AllarmeTSSec", Alarms, 2, "Segnali del Trading System Secondario", 0, kNoRange, &P::AllarmeTSSec},
    });
}();

constexpr std::span<const ParameterField> parameterFields() { return kParameterFields; }

// The row of a column (exact spelling); nullptr for a name that is no parameter.
const ParameterField* findParameterField(std::string_view column);

// A number's value, a switch as 1 or 0; nullopt for a text.
std::optional<double> parameterValue(const SecurityParameters& params, const ParameterField& field);

// Sets a number or a switch. An Integer takes a whole number from -32768 to 32767, a Single a
// number a float holds (rounded to the nearest float), a switch a whole number from -32768 to
// 32767 (on when not 0: the stored -1 reads on). False, with the field as it was, for anything
// else and for a text. Ranges are not applied: a caller that stores checks field.range itself.
bool setParameterValue(SecurityParameters& params, const ParameterField& field, double value);

// The parameters of a new security: every row's initial value.
SecurityParameters newSecurityParameters();

}  // namespace kalviren::store
