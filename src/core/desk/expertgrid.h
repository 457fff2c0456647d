#pragma once
// The expert grid of a portfolio at a reference date: one row per security of the portfolio in
// its order (NP), each computed from the security's three years up to the date, and the texts of
// the 41 columns as the window, the notes export and kalviren-cli show them.
//
// Columns: 0 NP, 1 "Titolo  -  Paniere", 2 Tipo, 3 "Data", 4 "Valore", 5 "Variaz.", 6 "Graf.",
// 7 … 10 the verdicts, 11 TSPr (never filled), 12 RN, 13 … 15 valmm1 … valmm3, 16 … 29 the
// oscillators' last values, ranges and averages, 30 the highest close, 31 the lowest non-zero close,
// 32 the last close, 33 … 37 the secondary marks, 38 the primary mark, 39 stok, 40 stokmm.

#include "base/result.h"
#include "desk/expertrow.h"
#include "store/database.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kalviren::desk {

inline constexpr int kExpertColumns = 41;

struct ExpertGridRow {
    std::int32_t np = 0;
    std::int32_t securityRN = 0;
    QString paniere, nome, tipo;
    bool flagTrading = false;
    float mm1 = 0, mm2 = 0;  // the last values of the close's averages MM1 and MM2 (64-bit)
    ExpertRow row;
};

// Called after each security with the number done and the number of securities; the window
// yields to the user interface there.
using ExpertGridProgress = std::function<void(int done, int total)>;

// The rows of portfolio `portfolioRN` at `date` (its values from the same day three years before).
Result<std::vector<ExpertGridRow>> loadExpertGrid(store::Database& db, std::int32_t portfolioRN, QDate date,
                                                  const ExpertGridProgress& progress = {});

// The column headers, as the window shows them (hidden columns keep their names).
const std::array<QString, kExpertColumns>& expertHeaders();
// The texts of one row's 41 cells; the mark columns hold "A" for a buy, "V" for a sale.
std::array<QString, kExpertColumns> expertCells(const ExpertGridRow& row);

}  // namespace kalviren::desk
