#pragma once
// The part of start-up and shutdown that needs no window: the program folder, the configuration
// file, the choice and opening of the two databases, the settings records, the schema upgrade and
// the lists of the downloads; at shutdown the databases are closed and the configuration rewritten.
// The desktop program and kalviren-cli both run it; the desktop program adds the windows.

#include "app/appstate.h"
#include "base/result.h"

#include <QDate>
#include <QString>

namespace kalviren::app {

// Caption of the warning shown when a database cannot be opened.
inline constexpr char kDatabaseWarningCaption[] = "Applicazione Kalviren ...";

struct StartupOptions {
    QString programDir;  // with a trailing "/"
    QString commandLine;
    QDate today;
    int busyTimeoutMs = store::kBusyTimeoutMs;  // how long to wait for a file another program holds
};

// Start-up up to the password check: fills `state`. The program folder is seeded first; a database
// that cannot be opened gives an Error whose message is the warning to show, with no file created
// or changed: "Errore: il file non esiste. Non trovo il Data Base <path>" for a missing file,
// "Errore: impossibile aprire il Data Base <path>: <cause>" for a damaged, locked or foreign one.
// Start-up writes to a database only when its securities table needs the newer fields, so it runs
// on an archive another program is reading, and on a read-only one.
Result<void> startupCore(AppState& state, const StartupOptions& options);

// "Ultimo Database" when it names an existing file (relative to the program folder, or absolute),
// else the default file.
QString chooseDataDbPath(const QString& programDir, const QString& ultimoDatabase);

// Opens an existing database file of the given kind (never creates one) and checks it is ours.
Result<std::unique_ptr<store::Database>> openDataDatabase(const QString& path,
                                                          int busyTimeoutMs = store::kBusyTimeoutMs);
Result<std::unique_ptr<store::Database>> openSystemDatabase(const QString& path,
                                                            int busyTimeoutMs = store::kBusyTimeoutMs);

// What start-up says, once, about a configuration file that held none of the known keys; empty
// when there is nothing to say. `rewrittenAtExit`: whether this program rewrites the file at exit
// (the desktop program does, kalviren-cli does not).
QString configNotice(const AppState& state, bool rewrittenAtExit);

// Finds the portfolio named `name` for "Apri Ultimo Portafoglio": of two with that name, the last in
// name order (the open window's order, ties by RN), as activating the name leaves active.
Result<CurrentPortfolio> findPortfolioByName(store::Database& dataDb, const QString& name);

// Closes both databases and rewrites the configuration file, after keeping an unreadable one aside
// (configSetAsidePath); a failed write keeps the old file and is returned so that the caller can
// say so.
Result<void> shutdownCore(AppState& state);

}  // namespace kalviren::app
