// Composition of a fund portfolio: categories from the Paniere, actual against planned split, the
// scores, the three advice pages and the asset-allocation generator.

#include "portfolio/composition.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kalviren;
using namespace kalviren::portfolio;

namespace {

// Builds a holding row where only the Paniere text and the capital differ between calls. Every row
// gets the same last value, dated 1 January 2024 with value 1, so the composition code sees each
// row as priced.
SecurityReturn row(const char* paniere, double capital) {
    SecurityReturn r;
    r.paniere = QString::fromUtf8(paniere);
    r.figures.capital = capital;
    r.last = LastValue{QDate(2024, 1, 1), 1};
    return r;
}

// Category indices run 0 equity, 1 balanced, 2 flexible, 3 bonds, 4 liquidity and 5 Sicav. The
// cases show that case and leading spaces do not matter. Text that matches no category gives -1,
// as do the empty string and a name that opens with a bracket.
TEST(Composition, CategoriesComeFromThePaniere) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"Azionari Europa", 0}, {"bilanciati", 1}, {"Flessibili", 2}, {"Obbligazionari", 3},
        {"  liquidità", 4},     {"Sicav", 5},      {"Milano", -1},    {"", -1},
        {"(Azionari)", -1},
    };
    for (const auto& [paniere, expected] : cases) EXPECT_EQ(fundCategoryOf(QString::fromUtf8(paniere)), expected) << paniere;
    // Category names are upper-case display titles, kept apart from the Paniere words used to
    // match rows.
    EXPECT_EQ(fundCategoryName(4), QString::fromUtf8("FONDI LIQUIDITÀ AREA EURO"));
}

// The plan is half equity and half bonds. The rows mix a bracketed equity Paniere, a plain one, a
// bond one and one that belongs to no category.
TEST(Composition, ActualSplitAgainstThePlan) {
    PortfolioReturns returns;
    // A Paniere with brackets in its name must not confuse the categories.
    returns.rows = {row("Azionari (Italia)", 300), row("Obbligazionari", 100), row("Milano", 1000),
                    row("Azionari", 100)};
    Portafoglio plan;
    plan.perc = {50, 0, 0, 50, 0, 0};
    plan.analisi = "EQUILIBRATO";

    // Capital is summed by category: "Azionari (Italia)" 300 plus "Azionari" 100 give 400 in
    // category 0, bonds get 100, and "Milano" 1000 is not summed anywhere.
    const auto c = composePortfolio(returns, plan);
    EXPECT_DOUBLE_EQ(c.capital[0], 400);
    EXPECT_DOUBLE_EQ(c.capital[3], 100);
    ASSERT_TRUE(c.hasActual);
    // Shares of the categorised capital only: "Milano" is left out.
    EXPECT_DOUBLE_EQ(c.actual[0], 80);
    EXPECT_DOUBLE_EQ(c.actual[3], 20);
    // The difference is actual minus planned, in points: 80 - 50 = 30 for equity and 20 - 50 = -30
    // for bonds.
    EXPECT_DOUBLE_EQ(c.difference[0], 30);
    EXPECT_DOUBLE_EQ(c.difference[3], -30);
    EXPECT_EQ(c.plannedType, "EQUILIBRATO");
    // A score weights each category's percentage by a per-point factor: 4.69 for equity and 0.58
    // for bonds. So 50 * 4.69 + 50 * 0.58 = 234.5 + 29 = 263.5.
    EXPECT_FLOAT_EQ(c.plannedScore, 263.5f);                 // 50*4.69 + 50*0.58
    EXPECT_FLOAT_EQ(c.actualScore, 80 * 4.69f + 20 * 0.58f);  // 386.8
    // When an actual split exists, the dial shows the actual score.
    EXPECT_DOUBLE_EQ(c.dialValue(), static_cast<double>(c.actualScore));

    // No portfolio record and no categorised capital: empty plan, no actual split, dial at 20.
    PortfolioReturns none;
    none.rows = {row("Milano", 10)};
    // With no portfolio record the plan is absent. The only row is uncategorised, so there is no
    // capital to divide.
    const auto empty = composePortfolio(none, std::nullopt);
    EXPECT_FALSE(empty.planned);
    EXPECT_FALSE(empty.hasActual);
    EXPECT_EQ(empty.actualScore, 0);
    // With no actual split the dial falls back to 20 rather than to the zero score.
    EXPECT_EQ(empty.dialValue(), 20);
    // Even with no rows at all, the difference is an all-zero Split.
    EXPECT_TRUE(composePortfolio(PortfolioReturns{}, std::nullopt).difference == Split{});
}

// The planned split is read from the Portafogli record by its RN. PercAzionari fills category 0,
// PercSicav fills category 5, and Analisi becomes the planned type.
TEST(Composition, ReadsThePlanFromTheArchive) {
    store::Database db{":memory:", store::OpenMode::Create};
    ASSERT_TRUE(store::createDataSchema(db).ok());
    db.exec("INSERT INTO Portafogli (RN, Nome, Analisi, PercAzionari, PercSicav) VALUES (1, 'P', 'DINAMICO', 60, 40)");
    PortfolioReturns returns;
    returns.rows = {row("Sicav", 50)};
    // The single Sicav row makes up all the categorised capital, so category 5 reads 100 %.
    const auto c = analyseComposition(db, 1, returns);
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c->planned);
    EXPECT_DOUBLE_EQ((*c->planned)[0], 60);
    EXPECT_DOUBLE_EQ((*c->planned)[5], 40);
    EXPECT_EQ(c->plannedType, "DINAMICO");
    EXPECT_DOUBLE_EQ(c->actual[5], 100);
    // A record number with no row is not an error: the result is ok and simply has no plan.
    const auto missing = analyseComposition(db, 9, returns);
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->planned);
}

// ---- Advice ---------------------------------------------------------------------------------------

TEST(Advice, WordingOfADeviation) {
    // The thresholds on the absolute deviation are: below 12 no wording; 12 to below 20 "piccola";
    // 20 to below 35 plain; 35 to below 65 "significativa"; 65 and up "notevole". The sign chooses
    // positiva or negativa.
    const std::vector<std::pair<double, const char*>> cases = {
        {0, ""},          {11.99, ""},    {-11.99, ""},
        {12, "piccola differenza positiva"},     {-12, "piccola differenza negativa"},
        {19.99, "piccola differenza positiva"},  {20, "differenza positiva"},
        {-34.9, "differenza negativa"},          {35, "differenza significativa positiva"},
        {64.9, "differenza significativa positiva"}, {65, "notevole differenza positiva"},
        {-100, "notevole differenza negativa"},
    };
    for (const auto& [d, expected] : cases) EXPECT_EQ(GradoDiff(d).toStdString(), expected) << d;
    // With a planned share of 0 the deviation is the actual share itself, 15. Otherwise it is the
    // relative change in percent: (25 - 50) / 50 * 100 = -50.
    EXPECT_DOUBLE_EQ(categoryDeviation(0, 15), 15);
    EXPECT_DOUBLE_EQ(categoryDeviation(50, 25), -50);
}

// DefAll gives three pages. The first lists the wording of each category's deviation. The second
// judges the change in score. The third advises which way to rebalance.
TEST(Advice, ThreePages) {
    struct Case {
        const char* name;
        Split planned, actual;
        std::string page1, page2, page3;
    };
    // These shared fragments build the expected third page. Less dynamic than planned calls for
    // more equity; more dynamic calls for less.
    const std::string more = "Si consiglia di ritoccare ";
    const std::string tail = "\n\nConsultare il primo messaggio per verificare in dettaglio quali Fondi devono essere "
                             "riequilibrati.";
    const std::string lessStocks = "diminuendo le quote dei Fondi Azionari, Bilanciati e Flessibili e/o aumentando la "
                                   "presenza dei Fondi Obbligazionari, Liquidità e Sicav.";
    const std::string moreStocks = "aumentando le quote dei Fondi Azionari, Bilanciati e Flessibili e/o diminuendo la "
                                   "presenza dei Fondi Obbligazionari, Liquidità e Sicav.";
    const std::vector<Case> cases = {
        // Planned 0 and actual 15 in the first category: deviation 15; bonds 85 of 100: -15.
        // Score change 15*4.69 - 15*0.58 = 61.65.
        {"planned 0, actual 15", {0, 0, 0, 100, 0, 0}, {15, 0, 0, 85, 0, 0},
         "- I Fondi Azionari presentano una piccola differenza positiva.\n"
         "- I Fondi Obbligazionari presentano una piccola differenza negativa.\n",
         "Il Portafoglio risulta attualmente leggermente più dinamico del previsto.\n",
         more + "leggermente la composizione del Portafoglio corrente, " + lessStocks + tail},
        // 100 % bond planned, 100 % equity held: change 469 - 58 = 411.
        {"far more dynamic", {0, 0, 0, 100, 0, 0}, {100, 0, 0, 0, 0, 0},
         "- I Fondi Azionari presentano una notevole differenza positiva.\n"
         "- I Fondi Obbligazionari presentano una notevole differenza negativa.\n",
         "Il Portafoglio risulta attualmente esageratamente più dinamico del previsto.\n"
         "Questo disequilibrio comporta un eccessivo aumento del rischio di investimento.",
         more + "esageratamente la composizione del Portafoglio corrente, " + lessStocks + tail},
        // 40 points of equity moved to liquidity: change -40*(4.69-0.21) = -179.2, "molto meno".
        {"much less dynamic", {60, 0, 0, 0, 40, 0}, {20, 0, 0, 0, 80, 0},
         "- I Fondi Azionari presentano una notevole differenza negativa.\n"
         "- I Fondi Liquidità presentano una notevole differenza positiva.\n",
         "Il Portafoglio risulta attualmente molto meno dinamico del previsto.\n"
         "Questo disequilibrio comporta una notevole staticità dell'investimento.",
         more + "molto la composizione del Portafoglio corrente, " + moreStocks + tail},
        // 25 points of equity to bonds: -25*4.11 = -102.75, "significativamente meno".
        {"significantly less", {50, 0, 0, 50, 0, 0}, {25, 0, 0, 75, 0, 0},
         "- I Fondi Azionari presentano una differenza significativa negativa.\n"
         "- I Fondi Obbligazionari presentano una differenza significativa positiva.\n",
         "Il Portafoglio risulta attualmente significativamente meno dinamico del previsto.\n"
         "Questo disequilibrio comporta una maggiore staticità dell'investimento.",
         more + "significativamente la composizione del Portafoglio corrente, " + moreStocks + tail},
    };
    for (const auto& c : cases) {
        // For the first case, bonds deviate (85 - 100) / 100 * 100 = -15, so they read as "piccola
        // differenza negativa" next to equity's +15.
        const auto pages = DefAll(c.planned, c.actual);
        EXPECT_EQ(pages[0].title, "Da notare che ...");
        EXPECT_EQ(pages[1].title, "Situazione attuale:");
        EXPECT_EQ(pages[2].title, "Cosa si potrebbe fare ...");
        EXPECT_EQ(pages[0].text.toStdString(), c.page1) << c.name;
        EXPECT_EQ(pages[1].text.toStdString(), c.page2) << c.name;
        EXPECT_EQ(pages[2].text.toStdString(), c.page3) << c.name;
    }
}

// Page two follows only the score change, so a zero change reads as conforming even though page
// one still lists both categories.
TEST(Advice, EqualScoresWithDifferentCategories) {
    // 20 % liquidity (20*0.21 = 4.2) against 21 % Sicav (21*0.2 = 4.2): the categories differ, the
    // scores do not.
    const Split planned{0, 0, 0, 0, 20, 0};
    const Split actual{0, 0, 0, 0, 0, 21};
    const auto pages = DefAll(planned, actual);
    // Liquidity -100 %; Sicav planned at 0, so its deviation is its actual 21.
    EXPECT_EQ(pages[0].text.toStdString(), "- I Fondi Liquidità presentano una notevole differenza negativa.\n"
                                           "- I Fondi Sicav presentano una differenza positiva.\n");
    EXPECT_EQ(pages[1].text, "Il Portafoglio risulta attualmente conforme alle aspettative.\n");
    // With a conforming score the advice page is empty.
    EXPECT_TRUE(pages[2].text.isEmpty());
}

// ---- Generator ----------------------------------------------------------------------------------------

TEST(Generator, Splits) {
    // The expected split is given as whole percentages for equity, bonds and liquidity.
    struct Case {
        const char* name;
        double age;
        RiskPropensity risk;
        double horizon;
        int equity, bonds, liquidity;
    };
    const std::vector<Case> cases = {
        {"35, ultra conservative, 1 year", 35, RiskPropensity::UltraConservativo, 1, 7, 56, 37},
        {"35, aggressive, 30 years: 100 shown as 98", 35, RiskPropensity::Aggressivo, 30, 98, 0, 2},
        // 6 - 11.25 < 0: E = 0, L = L0, O = 100 - L0.
        {"70, ultra conservative, 1 year", 70, RiskPropensity::UltraConservativo, 1, 0, 60, 40},
        // 16 + 5*4 + 1 = 37; L = 63*0.35 = 22.05 -> 22; O = 41.
        {"35, conservative, 5 years", 35, RiskPropensity::Conservativo, 5, 37, 41, 22},
        // 38 + 40 + (1 - 0.35*5) = 77.25 -> 77; L = 23*0.3 = 6.9 -> 7; O = 16.
        {"40, growth, 10 years", 40, RiskPropensity::Accrescitivo, 10, 77, 16, 7},
        // 38 + 46 + 1 = 85; L = 15*0.3 = 4.5 -> 5 (halves away from zero); O = 10.
        {"35, growth, 11.5 years: a half rounds up", 35, RiskPropensity::Accrescitivo, 11.5, 85, 10, 5},
        // 60 + 0 + 1 = 61; L = 39*1 = 39.
        {"35, aggressive, 0 years", 35, RiskPropensity::Aggressivo, 0, 61, 0, 39},
    };
    for (const auto& c : cases) {
        // generateAllocation takes age, risk propensity and horizon in years, and returns whole
        // percentages.
        const auto g = generateAllocation(c.age, c.risk, c.horizon);
        EXPECT_EQ(g.equity, c.equity) << c.name;
        EXPECT_EQ(g.bonds, c.bonds) << c.name;
        EXPECT_EQ(g.liquidity, c.liquidity) << c.name;
        // Whatever the rounding, the three parts always add up to 100 in these cases.
        EXPECT_EQ(g.equity + g.bonds + g.liquidity, 100) << c.name;
    }
}

// generateAllocationFromText reads age and horizon from typed text and refuses, with a message,
// what it cannot use.
TEST(Generator, RefusesBadTexts) {
    const std::string ageMessage = "Parametro Età non corretto !!!  Reinserire il valore ...  ";
    // The age is refused when it is empty, blank, not a number, zero, negative, absurdly large, or
    // followed by other text. Every refusal gives the same fixed message.
    for (const char* age : {"", "  ", "abc", "0", "-5", "1e9", "35 anni"}) {
        const auto r = generateAllocationFromText(QString::fromUtf8(age), RiskPropensity::Conservativo, "5");
        ASSERT_FALSE(r.ok()) << age;
        EXPECT_EQ(r.error().message, ageMessage) << age;
    }
    // Horizon refusals are checked only for mentioning "Orizzonte Temporale", not for exact
    // wording.
    for (const char* horizon : {"", "dieci", "-1", "500"}) {
        const auto r = generateAllocationFromText("35", RiskPropensity::Conservativo, QString::fromUtf8(horizon));
        ASSERT_FALSE(r.ok()) << horizon;
        EXPECT_NE(r.error().message.find("Orizzonte Temporale"), std::string::npos) << horizon;
    }
    // Spaces around the age are trimmed. The result matches the numeric case of 35, ultra
    // conservative, 1 year, which gives 7 % equity.
    const auto ok = generateAllocationFromText(" 35 ", RiskPropensity::UltraConservativo, "1");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->equity, 7);
    // There are four risk choices, and the horizon choices end at 30 years.
    EXPECT_EQ(riskPropensityNames().size(), 4);
    EXPECT_EQ(horizonChoices().back(), "30");
}

}  // namespace
