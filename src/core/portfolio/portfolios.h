#pragma once
// Portfolio records (Portafogli), their lists of securities (TitoliPortafoglio) and the active
// portfolio kept in AppState. The archive, open and list windows call these; the caller owns the
// databases. Activation goes by RN, so two portfolios with the same name stay distinct.
//
// Example: fund percentages 10 % equity and 90 % bond score 10 * 4.69 + 90 * 0.58 = 99.1,
// "TRANQUILLO" (94.83 <= 99.1 < 169.66).

#include "app/appstate.h"
#include "base/result.h"
#include "store/database.h"
#include "store/gridquery.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kalviren::portfolio {

// The six fund categories of the asset allocation, in the order the archive window shows them.
enum class FundClass { Azionari, Bilanciati, Flessibili, Obbligazionari, Liquidita, Sicav };
inline constexpr int kFundClassCount = 6;
using Allocation = std::array<float, kFundClassCount>;  // percentages, indexed by FundClass

struct Portafoglio {
    std::int32_t rn = 0;  // 0: not yet stored
    QString nome;
    QString gestore;
    QString tipologia;
    QString commento;
    QString analisi;
    Allocation perc{};
};

// A row of a portfolio's list joined with its security.
struct TitoloPortafoglio {
    std::int32_t rn = 0;  // TitoliPortafoglio.RN
    std::int32_t np = 0;
    std::int32_t rnTitolo = 0;
    QString paniere;
    QString nome;
    QString tipo;
};

// Every portfolio, by Nome then RN; null texts read as empty, null percentages as 0.
Result<std::vector<Portafoglio>> loadPortfolios(store::Database& db);
// The portfolio with key rn, nullopt when none has it.
Result<std::optional<Portafoglio>> loadPortfolio(store::Database& db, std::int32_t rn);

// Inserts (rn 0) or updates the record; the four texts go through the store-text rule (trimmed, an
// empty text stored as a single blank). Returns the record's RN.
Result<std::int32_t> savePortfolio(store::Database& db, const Portafoglio& record);

// Deletes the portfolio, its TitoliPortafoglio rows and its Operazioni in one transaction (the
// securities stay). When it was the active portfolio, the state is deactivated.
Result<void> deletePortfolio(app::AppState& state, std::int32_t rn);

// Makes the portfolio with key rn active: key, name and manager from the record, and its name as
// the configuration's last portfolio. An Error (state unchanged) when no record has that key.
Result<void> activatePortfolio(app::AppState& state, std::int32_t rn);
// No active portfolio: key 0, name and manager empty, last portfolio empty.
void deactivatePortfolio(app::AppState& state);

// "Portafoglio Attivo:   Name   [Manager]", or "Nessun Portafoglio Attivo." when rn is 0.
QString portfolioStatusText(const app::CurrentPortfolio& portfolio);

// The weight of each fund category in the score.
float fundWeight(FundClass c);
// Sum of percentage * weight, in single precision, in category order.
float allocationScore(const Allocation& perc);
// The percentage typed in a box: a number ("(5)" reads as -5), anything else 0. The risk class
// label follows the boxes this way while they are typed in.
float percentageFromText(const QString& text);
// The percentage of the box captioned `caption` as it is saved: a number ("(5)" reads as -5); an
// Error naming the box when the text is not one (or is too large for the field).
Result<float> percentageFromBox(const QString& caption, const QString& text);
// A percentage as a box shows it: "12.50", a negative one in brackets "(5.00)".
QString percentageText(float value);
// The risk class of a score; nullopt for a negative score (the label then stays as it was).
std::optional<QString> riskClass(float score);

// Asset-allocation model files (".maa"): six lines, the trimmed text of each box in category order.
Result<void> saveAllocationModel(const QString& path, const QStringList& boxes);
// The first six lines (fewer when the file has fewer), trimmed.
Result<QStringList> loadAllocationModel(const QString& path);

// The grid of the portfolio's list window: NP, Paniere, Nome, Tipo, then the hidden keys
// RNPortafoglio, RNTitolo and the row's own RN (column kPortfolioListRowColumn), by NP.
store::GridQuery portfolioListQuery(std::int32_t portfolioRN);
inline constexpr int kPortfolioListRowColumn = 6;

// The list of a portfolio's securities, by NP.
Result<std::vector<TitoloPortafoglio>> loadPortfolioSecurities(store::Database& db, std::int32_t portfolioRN);
// Renumbers one row of the list.
Result<void> setPortfolioSecurityNp(store::Database& db, std::int32_t rowRN, std::int32_t np);
// Removes one row of the list (the security itself stays).
Result<void> removePortfolioSecurity(store::Database& db, std::int32_t rowRN);

}  // namespace kalviren::portfolio
