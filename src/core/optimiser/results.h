#pragma once
// The stored optimiser results of one security and one kind of primary system, as the results grid
// lists and edits them: newest run first, then by description, best fitness first within a run; a
// run is the rows with the same DataElaborazione and Descrizione. Deletes go by the row's rowid.
// Called by the results grid window and kalviren-cli; no window is opened here.
//
//   pruneResults(db, 7, true, 10)   keeps the ten best rows of every run of security 7, RSI/ROC kind

#include "base/result.h"
#include "store/database.h"
#include "store/gridquery.h"
#include "store/parametertable.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kalviren::optimiser {

struct ResultRow {
    std::int64_t rowid = 0;
    QString nome;
    QString paniere;
    std::int32_t rnTitolo = 0;
    bool tipoTSPr = false;
    std::int64_t dataElaborazione = 0;  // day serial
    QString descrizione;
    int iterazione = 0;
    double fitness = 0;
    double baseRSI = 0, sogliaRSI = 0, baseROC = 0, mediaROC = 0;  // TSGiorniBaseRSI ... TSGiorniMediaMROC
    double mediaM1 = 0, mediaM2 = 0;                                // TSGiorniMediaM1, TSGiorniMediaM2
};

// The rows of security `rn` and kind `tipoTSPr`, in the grid's order.
Result<std::vector<ResultRow>> loadResults(store::Database& db, std::int32_t rn, bool tipoTSPr);

// The results grid's rows as an archive grid reads them: Nome, Paniere, RNTitolo and TipoTSPr
// (hidden), DataElaborazione ("Data Elab."), Descrizione, Iterazione, Fitness, the six parameters
// as TSGiorniBaseRSI ... TSGiorniMediaM2 (shown as stored, so a half is seen before it is rounded),
// and the row's rowid as the hidden "Riga"; in the order of loadResults.
store::GridQuery resultsGridQuery(std::int32_t rn, bool tipoTSPr);

// The row a results grid shows (cells in the columns of resultsGridQuery).
ResultRow resultRowFromGrid(const store::GridQuery& query, const std::vector<QVariant>& cells);

// Deletes every row of the security and kind; returns how many.
Result<int> deleteAllResults(store::Database& db, std::int32_t rn, bool tipoTSPr);

// Keeps the `keep` rows of highest fitness of each run (ties: the order of loadResults), deleting
// the rest in one transaction; returns how many were deleted.
Result<int> pruneResults(store::Database& db, std::int32_t rn, bool tipoTSPr, int keep = 10);

// Deletes one row by its rowid.
Result<void> deleteResult(store::Database& db, std::int64_t rowid);

// The row's parameters of its kind, each rounded half to even, set through the parameter table into
// `params` (14.5 gives 14). Returns the fields set (TSPrGGBaseRSI ... or TSPrGGMediaM1, TSPrGGMediaM2);
// an Error when a value does not fit its field.
Result<std::vector<std::string>> applyResult(const ResultRow& row, store::SecurityParameters& params);

}  // namespace kalviren::optimiser
