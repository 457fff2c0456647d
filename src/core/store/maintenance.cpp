/*
 * Maintenance of the data archive: reading schema facts and row counts, deleting drawings, day
 * values, a security's series, all series or a whole group, and emptying every table, each run
 * inside guarded under a table or operation name. Compaction and copy share one path.
 * writeCompactFile writes a VACUUM INTO copy to a temporary file, reopens it read-only to check it
 * is a data database, and flushes it. Only then does replaceWith rename it over the target and
 * flush the folder. A Failure carries the user's reason out of these steps, and the public
 * functions turn it into an error.
 */
#include "store/maintenance.h"

#include "base/failuretext.h"

#include "base/dates.h"
#include "store/schema.h"
#include "store/securities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kalviren::store {

namespace {

// The nine tables of the data database, in the order the archive is emptied.
constexpr std::string_view kEmptyOrder[] = {"Allarmi", "DatiGenetico", "ElementiGrafici", "Operazioni", "Portafogli",
                                            "SLeTP",   "Titoli",       "TitoliPortafoglio", "Valori"};

// The count is db.changes() read right after the statement, so it is the rows changed by that one
// DELETE.
int execCounting(Database& db, std::string_view sql) {
    db.exec(sql);
    return db.changes();
}

std::string native(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// QFile::encodeName gives the local 8-bit name, so std::filesystem works on the same bytes Qt uses
// for the path.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Why the engine failed, as the user reads it: the one sentence of every engine failure, with the
// file being written named when the failure is about writing it.
std::string engineReason(const DbError& e, const QString& writing) {
    // Open, permission, read-only and I/O failures name the file being written; any other code
    // gives the engine's text alone.
    switch (e.code()) {
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
        return "impossibile scrivere il file " + native(writing) + ": " + engineFailureText(e.code(), e.what()) + ".";
    default: return engineFailureText(e.code(), e.what()) + ".";
    }
}

// Flushes a file (or a folder's entries) to the disk: the engine does not sync a VACUUM INTO file,
// and a rename over the archive must never expose a file whose pages are still in the cache.
bool syncToDisk(const QString& path) {
#if defined(Q_OS_UNIX)
    // Read-only access is enough for fsync, and a folder opens this way too, which is how
    // replaceWith flushes the renamed entry. Elsewhere nothing is flushed and true is returned.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(path);
    return true;
#endif
}

// Reports the growth of the file being written against the size of its source, through the
// engine's progress hook, at most ten times a second. Removed when it goes out of scope.
class ProgressHook {
public:
    ProgressHook(Database& db, const FileProgress& progress, const QString& writing, qint64 sourceSize)
        : m_db(db), m_progress(progress), m_writing(writing), m_sourceSize(sourceSize) {
        // The engine calls tick every 4000 virtual machine instructions; the hook is set only when
        // a callback exists, and the destructor clears it under the same test.
        if (m_progress) sqlite3_progress_handler(m_db.handle(), 4000, &ProgressHook::tick, this);
    }
    ~ProgressHook() {
        if (m_progress) sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
    }
    ProgressHook(const ProgressHook&) = delete;
    ProgressHook& operator=(const ProgressHook&) = delete;

private:
    static int tick(void* self) {
        auto* h = static_cast<ProgressHook*>(self);
        const auto now = std::chrono::steady_clock::now();
        // Calls less than 100 ms apart are dropped, which caps the reports at ten a second; m_last
        // starts at the clock's epoch, so the first call reports.
        if (now - h->m_last < std::chrono::milliseconds(100)) return 0;
        h->m_last = now;
        const qint64 written = QFileInfo(h->m_writing).size();
        // Example: a 50 MB source with 20 MB written gives 40. A zero-size source gives 0, and a
        // result above 99 is clamped, so this hook never reports 100. Returning 0 lets the engine
        // go on.
        const qint64 percent = h->m_sourceSize > 0 ? written * 100 / h->m_sourceSize : 0;
        h->m_progress(static_cast<int>(std::clamp<qint64>(percent, 0, 99)));
        return 0;
    }

    Database& m_db;
    // Held by reference, so the callback must outlive the hook, as it does within
    // writeCompactFile.
    const FileProgress& m_progress;
    QString m_writing;
    qint64 m_sourceSize;
    std::chrono::steady_clock::time_point m_last{};
};

struct Failure {
    std::string reason;
};

// VACUUM INTO `temp` from `source`, then checks that `temp` opens as a data database and flushes
// it. Throws Failure with the reason; `temp` is removed on failure.
void writeCompactFile(Database& source, const QString& temp, const FileProgress& progress) {
    // The lambda always throws, so each fail call ends the function; temp is removed only if it is
    // a regular file.
    const auto fail = [&](std::string reason) {
        if (QFileInfo(temp).isFile()) QFile::remove(temp);
        throw Failure{std::move(reason)};
    };
    // A leftover file is removed first, since VACUUM INTO refuses a target that exists and is not
    // empty.
    if (QFileInfo::exists(temp) && !QFile::remove(temp))
        fail("impossibile rimuovere il file temporaneo " + native(temp) + " rimasto da un'operazione precedente.");
    try {
        // The hook lives only for the vacuum, so it is already removed when the written file is
        // reopened.
        ProgressHook hook(source, progress, temp, QFileInfo(QString::fromStdString(source.path())).size());
        Statement vacuum(source, "VACUUM INTO ?1");
        vacuum.bind(1, temp).execute();
    } catch (const DbError& e) {
        fail(engineReason(e, temp));
    }
    bool ours = false;
    try {
        // Opened read-only and closed at the end of this scope, before the sync and the rename.
        Database written(temp.toStdString(), OpenMode::ReadOnly);
        ours = looksLikeDataDatabase(written);
    } catch (const DbError& e) {
        fail("il file scritto non si apre: " + engineReason(e, temp));
    }
    if (!ours) fail("il file scritto non risulta un Database Dati di Kalviren.");
    if (!syncToDisk(temp)) fail("impossibile completare la scrittura del file " + native(temp) + ".");
}

// Renames `temp` over `target` in one step and makes the rename durable.
void replaceWith(const QString& temp, const QString& target) {
    std::error_code ec;
    // The target is replaced in one step. On failure, only temp is removed and the target is left
    // as it was.
    std::filesystem::rename(fsPath(temp), fsPath(target), ec);
    if (ec) {
        QFile::remove(temp);
        throw Failure{"impossibile sostituire il file " + native(target) + ": " +
                      systemFailureText(ec.value(), ec.message()) + "."};
    }
    // Flushing the folder makes the rename itself durable; its result is ignored because the new
    // file is already in place.
    syncToDisk(QFileInfo(target).absolutePath());
}

}  // namespace

Result<SchemaFacts> readSchemaFacts(Database& db) {
    const Result<int> version = schemaVersion(db);
    if (!version) return version.error();
    // The second fact is the number of columns of Titoli, read under that table's name.
    return guarded("Titoli", [&] { return SchemaFacts{*version, static_cast<int>(db.columnNames("Titoli").size())}; });
}

Result<std::vector<std::int64_t>> countTableRows(Database& db, std::span<const TableDef> tables) {
    std::vector<std::int64_t> counts;
    counts.reserve(tables.size());
    // Counts follow the order of tables; the first table that cannot be counted ends the loop, and
    // only its error is returned.
    for (const TableDef& t : tables) {
        auto counted = guarded(std::string(t.name), [&] { return db.rowCount(t.name); });
        if (!counted) return counted.error();
        counts.push_back(*counted);
    }
    return counts;
}

Result<int> DeleteAllDrawings(Database& db) {
    return guarded("ElementiGrafici", [&] { return execCounting(db, "DELETE FROM ElementiGrafici"); });
}

Result<int> DeleteDayValues(Database& db, QDate day) {
    return guarded("Valori", [&] {
        Statement st(db, "DELETE FROM Valori WHERE Data = ?1");
        // The day is bound as its day serial, the form the Data column is compared in.
        st.bind(1, base::toDaySerial(day)).execute();
        return db.changes();
    });
}

Result<int> DeleteSecuritySeries(Database& db, std::int32_t rn) {
    return guarded("Valori", [&] {
        Statement st(db, "DELETE FROM Valori WHERE RNTitolo = ?1");
        st.bind(1, rn).execute();
        return db.changes();
    });
}

Result<int> DeleteAllSeries(Database& db) {
    return guarded("Valori", [&] { return execCounting(db, "DELETE FROM Valori"); });
}

Result<int> DeleteGroup(Database& db, std::int32_t chosenRN, const GroupProgress& progress) {
    return guarded("eliminazione del Paniere", [&]() -> int {
        // One transaction covers the whole group; commit is reached only after every member and
        // its dependent rows are deleted.
        Transaction tx(db);
        QString group;
        {
            Statement find(db, "SELECT Paniere FROM Titoli WHERE RN = ?1");
            find.bind(1, chosenRN);
            // An RN that is not found deletes nothing and returns 0.
            if (!find.step()) return 0;
            group = find.getText(0).trimmed();
        }
        struct Member {
            std::int32_t rn;
            QString nome;
        };
        std::vector<Member> members;
        {
            // Members match on the trimmed group name without regard to case, with a null Paniere
            // compared as empty text.
            Statement list(db, "SELECT RN, Nome FROM Titoli WHERE trim(ifnull(Paniere, '')) COLLATE NOCASE = ?1 "
                               "ORDER BY Nome, RN");
            list.bind(1, group);
            while (list.step()) members.push_back({static_cast<std::int32_t>(list.getInt64(0)), list.getText(1)});
        }
        const int total = static_cast<int>(members.size());
        Statement remove(db, "DELETE FROM Titoli WHERE RN = ?1");
        // Progress is reported before each deletion, counting 1 to total, and dependent rows go
        // before the Titoli row.
        for (int i = 0; i < total; ++i) {
            if (progress) progress(members[static_cast<std::size_t>(i)].nome, i + 1, total);
            const std::int32_t rn = members[static_cast<std::size_t>(i)].rn;
            detail::deleteDependentRows(db, rn);
            remove.bind(1, rn).execute();
        }
        tx.commit();
        return total;
    });
}

Result<void> EmptyDataDb(Database& db) {
    return guarded("svuotamento del Data Base", [&] {
        Transaction tx(db);
        // All nine tables are emptied in kEmptyOrder within one transaction.
        for (std::string_view table : kEmptyOrder) db.exec("DELETE FROM " + std::string(table));
        tx.commit();
    });
}

QString compactionTempPath(const QString& path) { return path + ".compattazione.tmp"; }

Result<void> CompactDataDb(const QString& path, const FileProgress& progress) {
    const auto failure = [&](const std::string& reason) {
        return makeError("Compattazione del Database non eseguibile: " + reason +
                             " Il Database " + native(path) + " non è stato modificato.",
                         path.toStdString());
    };
    // Checked before any temporary file is made.
    if (!QFileInfo(path).isFile()) return failure("il file " + native(path) + " non esiste.");
    const QString temp = compactionTempPath(path);
    try {
        {
            // The source lives in an inner scope, so it is closed before the rename replaces its
            // file.
            Database source(path.toStdString(), OpenMode::ReadWrite);
            if (!looksLikeDataDatabase(source)) {
                // When the file is no database at all, this query throws DbError and the user
                // reads the engine's reason instead of the generic one.
                source.exec("SELECT COUNT(*) FROM sqlite_master");  // the engine's own reason, if any
                throw Failure{"il file non contiene le tabelle dell'archivio."};
            }
            writeCompactFile(source, temp, progress);
        }
        // The compacted file takes the archive's permissions before it takes its place.
        QFile::setPermissions(temp, QFile::permissions(path));
        replaceWith(temp, path);
    } catch (const DbError& e) {
        return failure(engineReason(e, path));
    } catch (const Failure& f) {
        return failure(f.reason);
    }
    return {};
}

Result<void> CopyDataDb(Database& from, const QString& targetPath, const QString& systemDbPath,
                        const FileProgress& progress) {
    // Both refusals come before anything is written.
    if (isSameFile(targetPath, systemDbPath)) {
        return makeError("Copia del Database non autorizzata. Non è possibile copiare il Database Dati sul "
                         "Database di Sistema !!!",
                         targetPath.toStdString());
    }
    if (isSameFile(targetPath, QString::fromStdString(from.path()))) {
        return makeError("Copia del Database non eseguibile. Il file scelto è il Database Dati corrente: "
                         "scegliere un nuovo file !!!",
                         targetPath.toStdString());
    }
    // The source stays open here. writeCompactFile turns its own engine errors into Failure, so
    // only Failure is caught.
    const QString temp = targetPath + ".copia.tmp";
    try {
        writeCompactFile(from, temp, progress);
        replaceWith(temp, targetPath);
    } catch (const Failure& f) {
        return makeError("Copia del Database non eseguibile: " + f.reason, targetPath.toStdString());
    }
    return {};
}

bool isSameFile(const QString& a, const QString& b) {
    // An empty path never matches anything.
    if (a.isEmpty() || b.isEmpty()) return false;
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    // Canonical paths resolve links but exist only for existing files; otherwise cleaned absolute
    // paths compare, so "dati/../a.db" equals "a.db".
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

QString ultimoDatabaseValue(const QString& programDir, const QString& path) {
    // The trailing "/" keeps "/opt/k2/a.db" from counting as under "/opt/k".
    const auto under = [](QString dir, const QString& file) -> QString {
        if (dir.isEmpty() || file.isEmpty()) return {};
        if (!dir.endsWith('/')) dir += '/';
        return file.startsWith(dir) ? file.mid(dir.size()) : QString();
    };
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Example: programDir "/opt/k" and path "/opt/k/dati/a.db" give "dati/a.db"; a file outside
    // the folder comes back as its full cleaned absolute path.
    if (QString relative = under(QDir(programDir).absolutePath(), file); !relative.isEmpty()) return relative;
    // The same folder reached through a link.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (QString relative = under(QDir(programDir).canonicalPath(), canonical); !relative.isEmpty()) return relative;
    return file;
}

}  // namespace kalviren::store
