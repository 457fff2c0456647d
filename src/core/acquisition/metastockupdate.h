#pragma once
// Bringing the archive into line with a MetaStock base: the import of one folder (match each
// "Master" entry to a security by one of the six ticker fields, create it when asked, write its
// Valori rows in full or only the latest days) and the walk over a whole tree, root first and each
// folder before the ones below it. Called by the update command of the main window, the ticker
// assignment and kalviren-cli import-metastock. No window: progress, the selection of entries and
// the tests run after the import reach the caller through callbacks.
//
// Each folder is written in one transaction; each entry inside it under its own savepoint, so an
// entry that fails is rolled back whole, reported, and the rest of its folder is still imported.

#include "acquisition/metastock.h"
#include "app/appstate.h"
#include "app/result.h"
#include "store/database.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kalviren::acquisition {

struct FolderImportOptions {
    int levelCount = 1;     // folder levels in the group of a created security
    int tickerField = 1;    // 1 to 6: Ticker1..Ticker6 (index kt1..kt6) used to match symbols
    bool create = false;    // create a security for a symbol the archive lacks
    bool recentOnly = false;
    int recentDays = 0;     // N: a recent update writes the last N + 1 bars
};

// One entry that was not imported, or imported only in part, with the reason.
struct Skipped {
    std::string where;   // folder, file and record
    std::string reason;  // Italian
};

struct ImportSummary {
    int folders = 0;             // folders imported (the root included)
    int entries = 0;             // "Master" entries met
    int securitiesCreated = 0;
    int securitiesUpdated = 0;   // existing securities that received rows
    std::int64_t rowsWritten = 0;
    std::int32_t firstImportedRN = 0;  // the first security found or created; 0: none
    std::vector<Skipped> skipped;

    void add(const ImportSummary& other);
    // "Cartelle: 5, Titoli creati: 3, aggiornati: 2, righe scritte: 1200, voci saltate: 1"
    QString text() const;
};

// The names picked in the selection window (each the first 16 characters of a list line), or
// nothing when the user chose nothing.
using EntrySelector = std::function<std::optional<QStringList>(const std::vector<MasterEntry>& entries)>;

struct ImportCallbacks {
    std::function<void(const QString&)> status;   // a status text, as the status bar shows it
    std::function<void(double)> progressStep;     // add this many percent to the progress bar
    EntrySelector select;                          // set: the folder import asks for a selection
};

// ImportMetaStockFolder: imports the "Master" entries of `folder` into the data database. Returns
// what it did; an Error only when the folder's transaction itself cannot be opened or committed
// (then nothing of the folder stays). A folder without "Master", or a selection of nothing,
// writes nothing.
Result<ImportSummary> ImportMetaStockFolder(store::Database& db, const QString& folder,
                                            const FolderImportOptions& options,
                                            const ImportCallbacks& callbacks = {});

// The folders below `root` at any depth, in the order the walk visits them (pre-order, names in
// ascending order within a folder; symbolic links are not followed, so a link loop ends).
QStringList MetaStockSubfolders(const QString& root);

struct UpdateOptions {
    QString root;               // MetaStockDir
    FolderImportOptions folder; // ticker field 1, level count 1 for the update
    // The tests run after the import (stop loss and take profit, trendlines, primary trading
    // system); called once the import is over, with the busy flag still held.
    std::function<void(const ImportSummary&)> afterImport;
};

// UpdateFromMetaStock without its windows: the counting pass, then the import pass over the root
// and every folder below it, 96 / (T + 1) percent per folder. Holds state.batchJobRunning for its
// length and refuses to start while another batch job holds it. A folder whose import fails is
// reported in `skipped` and the walk goes on.
Result<ImportSummary> UpdateFromMetaStock(app::AppState& state, const UpdateOptions& options,
                                          const ImportCallbacks& callbacks = {});

// The options of an update as MetaStockOptions holds them: FlagCreaNuovi, FlagImportAll and
// NumPeriodiAgg (a text that is not a whole number reads as 0).
FolderImportOptions folderOptionsFrom(const app::MetaStockOptions& options);

}  // namespace kalviren::acquisition
