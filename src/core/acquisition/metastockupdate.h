#pragma once
// Bringing the archive into line with a MetaStock base: the import of one folder (match each
// "Master" entry to a security by one of the six ticker fields, create it when asked, write its
// Valori rows in full or only the latest days) and the walk over a whole tree, root first and each
// folder before the ones below it. Called by the update command of the main window, the ticker
// assignment and kalviren-cli import-metastock. No window: progress, the selection of entries and
// the tests run after the import reach the caller through callbacks.
//
// Each folder is written in one transaction. A file that cannot be read, or a record refused, is
// reported with its file and record and the rest of the folder is still imported; a write that
// fails (a full disk, a read-only archive) rolls the whole folder back and is reported as that
// failure, and the walk goes on with the next folder.

#include "acquisition/metastock.h"
#include "app/appstate.h"
#include "base/result.h"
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

// One folder, file, entry or record that was not imported, or imported only in part, with the
// reason; or a remark on one that was.
struct Skipped {
    std::string where;   // folder, file and record
    std::string reason;  // Italian
};

struct ImportSummary {
    int folders = 0;             // folders imported (the root included), those without "Master" too
    int foldersFailed = 0;       // folders not imported: unreadable, or rolled back after a failed write
    int entries = 0;             // "Master" entries met
    int securitiesCreated = 0;
    int securitiesUpdated = 0;   // existing securities that received rows
    std::int64_t rowsWritten = 0;
    std::int32_t firstImportedRN = 0;  // the first security found or created; 0: none
    std::vector<Skipped> skipped;      // what was not done, whole or in part: each makes the import incomplete
    std::vector<Skipped> notes;        // done, with a remark (records put in date order, links not followed)

    void add(const ImportSummary& other);
    // Everything that was asked for was done: no folder failed and nothing was skipped.
    bool complete() const { return foldersFailed == 0 && skipped.empty(); }
    // The report that the update window and kalviren-cli import-metastock both show:
    //   Cartelle importate: 2
    //   Cartelle non importate: 1
    //   Titoli creati: 2 / Titoli aggiornati: 0 / Righe scritte: 20   (one line each)
    //   Voci saltate o lette in parte: 2
    //     /base/Sotto: la cartella non è stata importata, nulla è stato scritto: ...
    //     /base/F1.DAT, record 7: la chiusura -5 fuori dai limiti (...): record scartato
    //   Avvertenze: 1                      (only when there are some)
    //     /base/F1.DAT, record 3: la data 03/01/2004 è precedente a quella del record 2 (...)
    // with at most `shown` lines of each list, then "  ... e altre N". A reason that already
    // begins with its own file ("Il file /base/F2.DAT è troncato al record 4 ...") stands alone.
    QStringList reportLines(std::size_t shown = static_cast<std::size_t>(-1)) const;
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
// what it did, with the files, entries and records it could not take. An Error, and nothing of the
// folder stays, when the folder or its "Master" cannot be read (a FIFO, a device, a header cut
// short) or when a write fails. A folder without "Master", or a selection of nothing, writes
// nothing. An entry whose name has nothing printable is not created (a security named " " could
// not be reached); it is reported like an entry without a symbol.
Result<ImportSummary> ImportMetaStockFolder(store::Database& db, const QString& folder,
                                            const FolderImportOptions& options,
                                            const ImportCallbacks& callbacks = {});

// The folders below `root` at any depth, in the order the walk visits them (pre-order, names in
// ascending order within a folder). Symbolic links to folders are not followed, so a link loop
// ends; each one is named in `linksNotFollowed` when given. A folder that cannot be listed is
// still in the list (its import says why it cannot be read).
QStringList metaStockSubfolders(const QString& root, std::vector<Skipped>* linksNotFollowed = nullptr);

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
// counted in foldersFailed, reported in `skipped`, and the walk goes on. An Error, nothing done,
// when the root is not set, does not exist, is not a folder or cannot be read.
Result<ImportSummary> UpdateFromMetaStock(app::AppState& state, const UpdateOptions& options,
                                          const ImportCallbacks& callbacks = {});

// The options of an update as MetaStockOptions holds them: FlagCreaNuovi, FlagImportAll and
// NumPeriodiAgg (a text that is not a whole number reads as 0).
FolderImportOptions folderOptionsFrom(const app::MetaStockOptions& options);

}  // namespace kalviren::acquisition
