#pragma once
// The scan of the trading desk: every security with a value on the reference date, with its close,
// its one-day, five-bar and volume changes and the last value of one chosen indicator computed over
// a short window before the date; identity conditions narrow the query, computed conditions drop
// rows afterwards.
//
// The window: W = the largest of 26 and the security's RSI, ROC, cyclic-track, stochastic,
// volatility and ADX periods; it starts (W div 5) + 2 weeks before the date, (W div 5) + 30 weeks for
// the cyclic track, whose average needs the time to settle. Example: periods of 14 give W = 26, a
// window from 7 weeks before the date.

#include "analysis/bar.h"
#include "analysis/params.h"
#include "analysis/workspace.h"
#include "base/result.h"
#include "desk/scanfilters.h"
#include "store/database.h"
#include "store/parametertable.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kalviren::desk {

// The indicator list's entries, in order: RSI, ROC, MACD, Pista Ciclica, Stocastico, OBV,
// Volatilità Storica, ADX (the chart's "Indicatore:" list).
inline constexpr int kScanPistaCiclica = 3;

int scanWarmUp(const store::SecurityParameters& p);
QDate scanWindowStart(QDate date, int warmUp, int indicator);

// The six computed cells of a row from its window's bars: Valore, Differenza%, Diff%5gg, Volume,
// Diff%Vol, Indicatore (the chosen indicator's value on the last bar; the RSI 0 while it warms up).
ComputedCells scanCells(const analysis::BarColumns& bars, const analysis::AnalysisParams& p, int indicator,
                        analysis::Workspace& ws);

struct ScanRow {
    QString tipo, paniere, nome;
    std::int32_t securityRN = 0;
    store::SecurityParameters periods;  // the periods the window and the indicators take
    std::int64_t day = 0;
    ComputedCells cells{};
};

struct ScanResult {
    std::vector<ScanRow> rows;
    std::int64_t securities = 0;  // every record of Titoli, for "(rows di total)"
    bool stopped = false;         // the progress callback asked to stop: `rows` is incomplete
};

// Called after each row is computed with the rows done and the rows listed; the window yields to
// the user there. Returning false stops the scan at once (ScanResult::stopped, no filtering).
using ScanProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Scans the archive on `date` with `indicator` (0..7); with `applyFilters` the identity conditions of
// `conditions` narrow the query and the computed ones drop rows. The archive is not touched between
// rows by the scan itself, so `progress` may run the event loop; `db` must stay open meanwhile.
Result<ScanResult> runScan(store::Database& db, QDate date, int indicator, const std::vector<ScanCondition>& conditions,
                           bool applyFilters, const ScanProgress& progress = {});

}  // namespace kalviren::desk
