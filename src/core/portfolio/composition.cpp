// Composition of a fund portfolio, its advice pages and the asset-allocation generator.

#include "portfolio/composition.h"

#include "portfolio/operations.h"

#include <algorithm>
#include <cmath>

namespace kalviren::portfolio {

namespace {

// One weight per fund category, in category order; compositionScore multiplies each percentage by
// its weight, so 100 % in the first category scores 469 and 100 % in the last scores 20.
constexpr std::array<double, kFundClassCount> kWeights = {4.69, 2.44, 1.3, 0.58, 0.21, 0.2};
// The letter of each category, at the same index as its weight. fundCategoryOf compares only the
// first kFundClassCount characters, so the string's closing null is never compared.
constexpr char kLetters[] = "ABFOLS";

// The subjects of the first advice page's lines, in category order.
const char* const kSubjects[kFundClassCount] = {
    "- I Fondi Azionari presentano una ",   "- I Fondi Bilanciati presentano una ",
    "- I Fondi Flessibili presentano una ", "- I Fondi Obbligazionari presentano una ",
    "- I Fondi Liquidità presentano una ",  "- I Fondi Sicav presentano una ",
};

}  // namespace

// Category names by index. Any index outside 0 ... kFundClassCount-1 gives an empty QString rather
// than reading past the table.
QString fundCategoryName(int category) {
    static const char* const names[kFundClassCount] = {
        "FONDI AZIONARI",       "FONDI BILANCIATI",          "FONDI FLESSIBILI",
        "FONDI OBBLIGAZIONARI", "FONDI LIQUIDITÀ AREA EURO", "FONDI SICAV",
    };
    if (category < 0 || category >= kFundClassCount) return {};
    return QString::fromUtf8(names[category]);
}

// Trimming first means leading blanks do not hide the letter. Upper-casing means "
// obbligazionario" gives 3, the same as "O...". A blank Paniere, or one whose first letter is not
// in kLetters, gives -1.
int fundCategoryOf(const QString& paniere) {
    const QString text = paniere.trimmed();
    if (text.isEmpty()) return -1;
    const QChar first = text.front().toUpper();
    for (int c = 0; c < kFundClassCount; ++c)
        if (first == QLatin1Char(kLetters[c])) return c;
    return -1;
}

// The sum is built in double and narrowed to float only at the end, so DefAll's thresholds compare
// float values. Example: planned 50 % / 50 % in categories 0 and 3 gives 50*4.69 + 50*0.58 =
// 263.5.
float compositionScore(const Split& percentages) {
    double s = 0;
    for (int c = 0; c < kFundClassCount; ++c) s += kWeights[c] * percentages[c];
    return static_cast<float>(s);
}

// Capital is summed per category from the analysis rows. Rows whose Paniere names no category are
// dropped, so the actual percentages are shares of the categorised capital only. Example: 600 in
// A, 400 in O and 500 in X give 60 % and 40 %.
Composition composePortfolio(const PortfolioReturns& returns, const std::optional<Portafoglio>& plan) {
    Composition out;
    for (const auto& row : returns.rows) {
        const int c = fundCategoryOf(row.paniere);
        if (c >= 0) out.capital[c] += row.figures.capital;
    }
    double total = 0;
    for (double v : out.capital) total += v;
    // With no categorised capital, actual stays all zeros and hasActual stays false, so the
    // percentages never divide by zero.
    if (total != 0) {
        out.hasActual = true;
        for (int c = 0; c < kFundClassCount; ++c) out.actual[c] = 100.0 * out.capital[c] / total;
    }
    // A zero-filled split stands in for a missing plan. difference and plannedScore then treat the
    // plan as all zeros, while out.planned stays nullopt.
    Split planned{};
    if (plan) {
        for (int c = 0; c < kFundClassCount; ++c) planned[c] = plan->perc[c];
        out.planned = planned;
        out.plannedType = plan->analisi.trimmed();
    }
    for (int c = 0; c < kFundClassCount; ++c) out.difference[c] = out.actual[c] - planned[c];
    out.plannedScore = compositionScore(planned);
    out.actualScore = compositionScore(out.actual);
    return out;
}

// A failed read returns its Error without composing anything; otherwise the loaded plan goes to
// composePortfolio.
Result<Composition> analyseComposition(store::Database& db, std::int32_t portfolioRN,
                                       const PortfolioReturns& returns) {
    auto plan = loadPortfolio(db, portfolioRN);
    if (!plan) return plan.error();
    return composePortfolio(returns, *plan);
}

// ---- Advice ---------------------------------------------------------------------------------------

double categoryDeviation(double planned, double actual) {
    // Example: planned 40, actual 50 gives 25, which GradoDiff words "differenza positiva". With
    // planned 0, the actual percentage itself is the deviation, so 15 % in an unplanned category
    // reads "piccola differenza positiva".
    return planned == 0 ? actual : 100.0 * (actual / planned - 1.0);
}

// The bands are tested from the largest down, so each lower bound is inclusive: 35 is "differenza
// significativa". Only |d| picks the band; the sign only chooses "negativa" or "positiva".
// Example: -40 gives "differenza significativa negativa".
QString GradoDiff(double deviation) {
    const double d = std::fabs(deviation);
    const char* size = nullptr;
    if (d >= 65) size = "notevole differenza ";
    else if (d >= 35) size = "differenza significativa ";
    else if (d >= 20) size = "differenza ";
    else if (d >= 12) size = "piccola differenza ";
    if (!size) return {};
    return QString::fromUtf8(size) + (deviation < 0 ? QStringLiteral("negativa") : QStringLiteral("positiva"));
}

// Page 0 gets one line per category whose deviation reaches 12. Pages 1 and 2 depend only on the
// difference between the actual and planned scores, so page 0 can list lines even when page 1
// reports conformity.
std::array<AdvicePage, 3> DefAll(const Split& planned, const Split& actual) {
    std::array<AdvicePage, 3> pages;
    pages[0].title = QStringLiteral("Da notare che ...");
    pages[1].title = QStringLiteral("Situazione attuale:");
    pages[2].title = QStringLiteral("Cosa si potrebbe fare ...");

    for (int c = 0; c < kFundClassCount; ++c) {
        const QString wording = GradoDiff(categoryDeviation(planned[c], actual[c]));
        if (!wording.isEmpty()) pages[0].text += QString::fromUtf8(kSubjects[c]) + wording + QStringLiteral(".\n");
    }

    // Worked from the header's example: 469 - 263.5 = 205.5 is at least 169.66 but below 244.5, so
    // the degree is "molto" and, being positive, "più dinamico".
    const float change = compositionScore(actual) - compositionScore(planned);
    const float size = std::fabs(change);
    const bool more = change > 0;
    QString degree;
    // Only an exactly equal score counts as conforming; any other difference, however small, is at
    // least "leggermente".
    if (change == 0) degree.clear();
    else if (size < 94.83f) degree = QStringLiteral("leggermente");
    else if (size < 169.66f) degree = QStringLiteral("significativamente");
    else if (size < 244.5f) degree = QStringLiteral("molto");
    else degree = QStringLiteral("esageratamente");

    // The early return leaves page 2's text empty.
    if (degree.isEmpty()) {
        pages[1].text = QStringLiteral("Il Portafoglio risulta attualmente conforme alle aspettative.\n");
        return pages;
    }
    pages[1].text = QStringLiteral("Il Portafoglio risulta attualmente ") + degree + QLatin1Char(' ') +
                    (more ? QStringLiteral("più") : QStringLiteral("meno")) +
                    QStringLiteral(" dinamico del previsto.\n");
    // "leggermente" gets no second sentence; each other degree adds one line whose wording depends
    // on the sign of the change.
    if (degree == QLatin1String("significativamente"))
        pages[1].text += more ? QStringLiteral("Questo disequilibrio comporta un aumento del rischio di investimento.")
                              : QStringLiteral("Questo disequilibrio comporta una maggiore staticità dell'investimento.");
    else if (degree == QLatin1String("molto"))
        pages[1].text += more
                             ? QStringLiteral("Questo disequilibrio comporta un notevole aumento del rischio di investimento.")
                             : QStringLiteral("Questo disequilibrio comporta una notevole staticità dell'investimento.");
    else if (degree == QLatin1String("esageratamente"))
        pages[1].text += more
                             ? QStringLiteral("Questo disequilibrio comporta un eccessivo aumento del rischio di investimento.")
                             : QStringLiteral("Questo disequilibrio comporta una eccessiva staticità dell'investimento.");

    // The degree word is reused as the adverb of the advice. A higher score advises moving weight
    // from categories 0-2 to categories 3-5, and a lower score the reverse.
    pages[2].text = QStringLiteral("Si consiglia di ritoccare ") + degree +
                    QStringLiteral(" la composizione del Portafoglio corrente, ") +
                    (more ? QStringLiteral("diminuendo le quote dei Fondi Azionari, Bilanciati e Flessibili e/o "
                                           "aumentando la presenza dei Fondi Obbligazionari, Liquidità e Sicav.")
                          : QStringLiteral("aumentando le quote dei Fondi Azionari, Bilanciati e Flessibili e/o "
                                           "diminuendo la presenza dei Fondi Obbligazionari, Liquidità e Sicav.")) +
                    QStringLiteral("\n\nConsultare il primo messaggio per verificare in dettaglio quali Fondi devono "
                                   "essere riequilibrati.");
    return pages;
}

// ---- Asset-allocation generator ---------------------------------------------------------------------

QStringList riskPropensityNames() {
    // The order must stay in step with RiskPropensity, since a list index is read as that enum.
    return {QStringLiteral("Ultra Conservativo (minimo rischio)"), QStringLiteral("Conservativo"),
            QStringLiteral("Accrescitivo"), QStringLiteral("Aggressivo (massimo rischio)")};
}

// Twelve entries: "1" to "10", then "15" and "30".
QStringList horizonChoices() {
    QStringList list;
    for (int y = 1; y <= 10; ++y) list << QString::number(y);
    list << QStringLiteral("15") << QStringLiteral("30");
    return list;
}

// Example: Conservativo, age 45, horizon 5 gives 16 + 20 = 36, plus 1 - 3.5 = -2.5, so E = 33.5,
// rounded to 34. Then L = 66/100*35 = 23.1, rounded to 23, and O = 100 - 34 - 23 = 43.
GeneratedAllocation generateAllocation(double age, RiskPropensity risk, double horizonYears) {
    // These defaults apply only to a value outside the four enumerators.
    double start = 2, liquidityBase = 40;
    switch (risk) {
        case RiskPropensity::UltraConservativo: start = 2; liquidityBase = 40; break;
        case RiskPropensity::Conservativo: start = 16; liquidityBase = 35; break;
        case RiskPropensity::Accrescitivo: start = 38; liquidityBase = 30; break;
        case RiskPropensity::Aggressivo: start = 60; liquidityBase = 100; break;
    }
    // 4.6/1.15 adds 4 points per horizon year, so a 10-year horizon adds 40.
    double e = start + horizonYears * 4.6 / 1.15;
    // The age term is +1 at 35 and loses 0.35 for each year away, so age 75 gives 1 - 14 = -13.
    e += 1.0 - 0.35 * std::fabs(age - 35.0);
    e = std::clamp(e, 0.0, 100.0);
    GeneratedAllocation out;
    out.equity = static_cast<int>(std::round(e));  // halves away from zero
    // Example: Aggressivo, age 35, horizon 10 gives 60 + 40 + 1 = 101, clamped to 100, which is
    // shown as 98 / 2 / 0.
    if (out.equity >= 100) {
        out.equity = 98;
        out.liquidity = 2;
        out.bonds = 0;
        return out;
    }
    // Liquidity takes liquidityBase percent of what equity leaves, and bonds take the rest, so the
    // three always sum to 100. Aggressivo's base of 100 puts everything left into liquidity, so
    // bonds are 0.
    out.liquidity = static_cast<int>(std::round((100.0 - out.equity) / 100.0 * liquidityBase));
    out.bonds = 100 - out.equity - out.liquidity;
    return out;
}

QString generatorTitle() { return QStringLiteral("Applicazione Kalviren ..."); }

// Ages must be in (0, 120] and horizons in [0, 100]. Each refusal names its field in the Error's
// where, and the age is checked first.
Result<GeneratedAllocation> generateAllocationFromText(const QString& ageText, RiskPropensity risk,
                                                       const QString& horizonText) {
    const auto age = readBoxNumber(ageText);
    if (!age || *age <= 0 || *age > 120)
        return makeError("Parametro Età non corretto !!!  Reinserire il valore ...  ", "Età");
    const auto horizon = readBoxNumber(horizonText);
    if (!horizon || *horizon < 0 || *horizon > 100)
        return makeError("Parametro Orizzonte Temporale non corretto !!!  Reinserire il valore ...  ", "Orizzonte");
    return generateAllocation(*age, risk, *horizon);
}

}  // namespace kalviren::portfolio
