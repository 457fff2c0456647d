#pragma once
// The securities an export writes, in the order it writes them: one security, every security of a
// Paniere (by Nome), or the securities of a portfolio (by their place NP in it). Called by the
// ASCII export; every name arrives as a bound value.

#include "base/result.h"
#include "store/database.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace kalviren::store {

struct ExportSecurity {
    std::int32_t rn = 0;
    QString nome;
    QString paniere;
    std::array<QString, 6> tickers;  // Ticker1..Ticker6, a null read as ""
};

// The security `rn`; empty when there is none.
Result<std::vector<ExportSecurity>> exportSecurity(Database& db, std::int32_t rn);
// Every security whose trimmed Paniere equals `paniere` trimmed (case ignored), by Nome then RN.
Result<std::vector<ExportSecurity>> exportPaniere(Database& db, const QString& paniere);
// The securities of portfolio `portfolioRN`, by NP.
Result<std::vector<ExportSecurity>> exportPortfolio(Database& db, std::int32_t portfolioRN);

}  // namespace kalviren::store
