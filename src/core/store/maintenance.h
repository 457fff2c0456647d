#pragma once
// The maintenance of the data database behind the "Archivio" menu: the mass deletions, emptying,
// compaction into a fresh file and copying to a new file. Each deletion runs in one transaction, so
// a failure leaves the archive as it was. Compaction and copy write through a temporary file in the
// target's folder that is renamed into place only once it opens as a data database.
//
// The caller owns the connection: for CompactDataDb it closes it before and reopens it after; for
// CopyDataDb it stays open and is only read.

#include "base/result.h"
#include "store/database.h"
#include "store/schema.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kalviren::store {

// What the command line's "info" shows of the open databases: the data database's schema version
// and how many fields its Titoli has, and the rows of each table.
struct SchemaFacts {
    int version = 0;
    int titoliFields = 0;
};
Result<SchemaFacts> readSchemaFacts(Database& dataDb);
// The rows of each table of `tables`, in their order.
Result<std::vector<std::int64_t>> countTableRows(Database& db, std::span<const TableDef> tables);

// DELETE FROM ElementiGrafici. Returns the drawings deleted.
Result<int> DeleteAllDrawings(Database& db);

// The values of every security on `day`; a day without values deletes nothing. Returns the rows deleted.
Result<int> DeleteDayValues(Database& db, QDate day);

// The whole series of one security (values only: its drawings and parameters stay).
Result<int> DeleteSecuritySeries(Database& db, std::int32_t rn);

// Every value of every security.
Result<int> DeleteAllSeries(Database& db);

// Called before each security of a group is deleted: its name, its position from 1, how many there are.
using GroupProgress = std::function<void(const QString& nome, int index, int total)>;

// Deletes every security of the group of `chosenRN` with all its dependent rows, in one
// transaction. The group is the chosen security's Paniere, trimmed; a security belongs to it when
// its own trimmed Paniere equals it as the NOCASE column compares ("milano " and "Milano" are one
// group; so are all the securities with a blank group). Securities go in name order. Returns how
// many were deleted; an unknown `chosenRN` deletes nothing and returns 0.
Result<int> DeleteGroup(Database& db, std::int32_t chosenRN, const GroupProgress& progress = {});

// Deletes every row of the nine data tables in one transaction. Keys are never reused afterwards.
Result<void> EmptyDataDb(Database& db);

// Progress of a compaction or a copy in percent (0..99 while running), at most ten times a second.
using FileProgress = std::function<void(int percent)>;

// The temporary file a compaction of `path` writes; a leftover of an interrupted run is removed first.
QString compactionTempPath(const QString& path);

// Rewrites the closed data database at `path` into a compact file and puts it in place of the old
// one in a single rename. The original is untouched on any failure, and the Error says why in Italian.
Result<void> CompactDataDb(const QString& path, const FileProgress& progress = {});

// Writes a compact copy of the open database `from` to `targetPath`, replacing a file already there
// (the user has confirmed it). Refuses the system database and the file `from` itself. An existing
// target is replaced only once the copy is complete.
Result<void> CopyDataDb(Database& from, const QString& targetPath, const QString& systemDbPath,
                        const FileProgress& progress = {});

// True when the two paths name the same file (also through links, once it exists).
bool isSameFile(const QString& a, const QString& b);

// The value to keep in "Ultimo Database" and show in status panel 2 for the data file at `path`: the
// path relative to `programDir` when the file lies under it, else the absolute path.
QString ultimoDatabaseValue(const QString& programDir, const QString& path);

}  // namespace kalviren::store
