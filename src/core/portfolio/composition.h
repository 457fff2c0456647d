#pragma once
// The composition of a fund portfolio: its capital split over the six fund categories (planned in
// Portafogli, actual from the return analysis), the dynamism score of both splits, the three pages
// of advice that compare them, and the generator that proposes a planned split from the investor's
// age, risk propensity and horizon. The composition, advice and generator windows and
// kalviren-cli call these; nothing here opens a window.
//
// A security belongs to the category whose letter is the first letter of its Paniere, upper-cased
// (A, B, F, O, L, S); any other Paniere adds to no category. The categories are taken from the
// numbers the return analysis computed (Paniere and capital), never read back from grid text.
//
// Worked example (score): planned 50 % equity, 50 % bond: 50*4.69 + 50*0.58 = 263.5; actual 100 %
// equity: 469; c = 469 - 263.5 = 205.5, "molto più dinamico del previsto".
//
// Worked example (generator): age 35, "Ultra Conservativo (minimo rischio)", horizon 1 year:
//   E = 2 + 1*4.6/1.15 = 6, plus the age term 1 - 0.35*|35 - 35| = 1, E = 7;
//   L = (100 - 7)/100 * 40 = 37.2 -> 37;  O = 100 - 7 - 37 = 56.
// Rounding: E and L are both rounded to the nearest integer, halves away from zero (37.5 -> 38,
// 1.5 -> 2), so that the same inputs always give the same split whatever the platform's rounding
// mode. When E reaches 100 it is shown as 98 with L = 2 and O = 0.

#include "base/result.h"
#include "portfolio/portfolios.h"
#include "portfolio/returns.h"
#include "store/database.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kalviren::portfolio {

using Split = std::array<double, kFundClassCount>;  // one value per fund category, in FundClass order

// "FONDI AZIONARI" ... "FONDI SICAV", in category order.
QString fundCategoryName(int category);
// The category of a Paniere (0 ... 5), or -1 when its first letter names none.
int fundCategoryOf(const QString& paniere);

// Σ weight * percentage with 64-bit weights, the result kept as a 32-bit float.
float compositionScore(const Split& percentages);

struct Composition {
    Split capital{};                  // Σ capital of the securities of each category
    std::optional<Split> planned;     // the portfolio's six percentages; nullopt when it is not found
    QString plannedType;              // Portafogli.Analisi (empty when missing)
    bool hasActual = false;           // false when the categorised capital is 0
    Split actual{};                   // 100 * capital / total capital of the categories (0 without)
    Split difference{};               // actual - planned (a missing plan counts as 0)
    float plannedScore = 0;
    float actualScore = 0;
    double dialValue() const { return actualScore == 0 ? 20.0 : static_cast<double>(actualScore); }
};

// The composition of the rows of a return analysis against `plan` (nullopt: no portfolio record).
Composition composePortfolio(const PortfolioReturns& returns, const std::optional<Portafoglio>& plan);
// The same with the plan read from Portafogli.
Result<Composition> analyseComposition(store::Database& db, std::int32_t portfolioRN,
                                       const PortfolioReturns& returns);

// ---- Advice ---------------------------------------------------------------------------------------

// The wording of a deviation in percent: "piccola differenza " (12 <= |d| < 20), "differenza "
// (< 35), "differenza significativa " (< 65), "notevole differenza " (65 and above), then "negativa"
// or "positiva"; empty below 12.
QString GradoDiff(double deviation);
// The deviation of an actual percentage from a planned one: 100*(A/P - 1), or A when P is 0.
double categoryDeviation(double planned, double actual);

struct AdvicePage {
    QString title;
    QString text;  // lines end with "\n"
};

// DefAll: the three pages ("Da notare che ...", "Situazione attuale:", "Cosa si potrebbe fare ...").
std::array<AdvicePage, 3> DefAll(const Split& planned, const Split& actual);

// ---- Asset-allocation generator ---------------------------------------------------------------------

enum class RiskPropensity { UltraConservativo, Conservativo, Accrescitivo, Aggressivo };
// The list's entries in RiskPropensity order.
QStringList riskPropensityNames();
// The horizon list's entries: "1" ... "10", "15", "30".
QStringList horizonChoices();

struct GeneratedAllocation {
    int equity = 0;     // "Fondi Azionari (%):"
    int bonds = 0;      // "Fondi Obbligazionari (%):"
    int liquidity = 0;  // "Fondi Liquidità Area Euro (%):"
};

GeneratedAllocation generateAllocation(double age, RiskPropensity risk, double horizonYears);

// The generator from the window's texts. An age that is empty, not a number, 0 or less, or above
// 120 gives the Error "Parametro Età non corretto !!!  Reinserire il valore ...  " (where "Età");
// a horizon that is not a number from 0 to 100 years gives the same kind of Error for the horizon
// (where "Orizzonte").
Result<GeneratedAllocation> generateAllocationFromText(const QString& ageText, RiskPropensity risk,
                                                       const QString& horizonText);

// The caption of the generator's message boxes.
QString generatorTitle();

}  // namespace kalviren::portfolio
