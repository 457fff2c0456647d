#include "app/startup.h"

#include "app/dates.h"
#include "app/programdir.h"
#include "app/textfile.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace kalviren::app {

namespace {

std::string describe(int code, const std::string& engineText) {
    switch (code) {
    case SQLITE_NOTADB: return "il file non è un archivio di dati valido.";
    case SQLITE_CORRUPT: return "il file dell'archivio è danneggiato.";
    case SQLITE_CANTOPEN: return "impossibile aprire il file.";
    case SQLITE_PERM:
    case SQLITE_READONLY: return "il file non è accessibile in scrittura.";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "il file è in uso da un altro programma.";
    default: return engineText;
    }
}

Error databaseWarning(const std::string& description, const QString& path) {
    return makeError("Errore: " + description + " Non trovo il Data Base " +
                         QDir::toNativeSeparators(path).toStdString(),
                     path.toStdString());
}

Result<std::unique_ptr<store::Database>> openOurDatabase(const QString& path, bool system) {
    if (!QFileInfo(path).isFile()) return databaseWarning("il file non esiste.", path);
    try {
        auto db = std::make_unique<store::Database>(path.toStdString(), store::OpenMode::ReadWrite);
        // Reading the catalogue is the first access to the file's pages: a damaged file fails here.
        const bool ours = system ? store::looksLikeSystemDatabase(*db) : store::looksLikeDataDatabase(*db);
        if (!ours) {
            db->exec("SELECT COUNT(*) FROM sqlite_master");  // throws the engine's own reason, if any
            return databaseWarning("il file non contiene le tabelle dell'archivio.", path);
        }
        return db;
    } catch (const store::DbError& e) {
        return databaseWarning(describe(e.code(), e.what()), path);
    }
}

}  // namespace

QString chooseDataDbPath(const QString& programDir, const QString& ultimoDatabase) {
    QString relative = ultimoDatabase.trimmed();
    relative.replace('\\', '/');
    if (!relative.isEmpty()) {
        // Relative to the program folder, or an absolute path for a file kept elsewhere.
        const QFileInfo named(QDir::isAbsolutePath(relative) ? relative : programDir + relative);
        const QString found = findFileNoCase(named.absolutePath(), named.fileName());
        if (QFileInfo(found).isFile()) return found;
    }
    return findFileNoCase(programDir, kDataDbFileName);
}

Result<std::unique_ptr<store::Database>> openDataDatabase(const QString& path) { return openOurDatabase(path, false); }

Result<std::unique_ptr<store::Database>> openSystemDatabase(const QString& path) { return openOurDatabase(path, true); }

Result<void> StartupCore(AppState& s, const StartupOptions& o) {
    // 1. Folders, title and the initial values of the program-wide records.
    s.programDir = o.programDir.endsWith('/') ? o.programDir : o.programDir + '/';
    s.tempDir = s.programDir + "Temp/";
    s.commandLineArg = o.commandLine;
    s.appTitle = appTitle();
    s.historyFrom = yearsBefore(o.today, 5);
    s.historyTo = o.today;
    s.optimizerDefaults = OptimizerDefaults{};
    s.optimizerDefaults.startDate = yearsBefore(o.today, 4).toString("dd/MM/yyyy");
    s.optimizerDefaults.endDate = o.today.toString("dd/MM/yyyy");
    s.lastFolder = s.programDir;
    s.systemDbPath = findFileNoCase(s.programDir, kSystemDbFileName);

    if (auto seeded = seedProgramDir(s.programDir); !seeded) return seeded.error();
    s.systemDbPath = findFileNoCase(s.programDir, kSystemDbFileName);

    // 2. The configuration file.
    s.config = LoadConfig(configFilePath(s.programDir), o.today);
    s.currentPortfolio = CurrentPortfolio{0, s.config.startup.ultimoPortafoglio, QString()};

    // 3-5. The data database chosen by "Ultimo Database", then the system database.
    s.dataDbPath = chooseDataDbPath(s.programDir, s.config.startup.ultimoDatabase);
    auto data = openDataDatabase(s.dataDbPath);
    if (!data) return data.error();
    auto system = openSystemDatabase(s.systemDbPath);
    if (!system) return system.error();
    s.dataDb = std::move(*data);
    s.systemDb = std::move(*system);

    // 6-7. The settings records.
    auto settings = LoadSystemSettings(*s.systemDb);
    if (!settings) {
        s.dataDb.reset();
        s.systemDb.reset();
        return databaseWarning(settings.error().message, s.systemDbPath);
    }
    s.updateSettings = settings->update;
    s.userPassword = settings->userPassword;
    s.introFlags = settings->intro;
    s.metaStockOptions = settings->metaStock;
    s.metaStockDir = s.metaStockOptions.dirMs.trimmed();
    s.lastFolder = s.metaStockDir.isEmpty() ? s.programDir : s.metaStockDir;

    // 8. An older securities table gains its newer fields.
    if (auto up = store::UpgradeDataSchema(*s.dataDb); !up) {
        s.dataDb.reset();
        s.systemDb.reset();
        return databaseWarning(up.error().message, s.dataDbPath);
    }

    // 9. The lists of the quote downloads.
    s.pageListT = loadPageList(findFileNoCase(s.programDir, "DwnlpageT.cfg"));
    s.pageListF = loadPageList(findFileNoCase(s.programDir, "DwnlpageF.cfg"));
    s.tickerMap = TickerMap{};
    s.tickerMap.appendFile(findFileNoCase(s.programDir, "TickerYT.cfg"));
    s.tickerMap.appendFile(findFileNoCase(s.programDir, "TickerYF.cfg"));
    return {};
}

Result<CurrentPortfolio> findPortfolioByName(store::Database& db, const QString& name) {
    return store::guarded("Portafogli", [&]() -> Result<CurrentPortfolio> {
        // Activating a name makes each portfolio of that name active in turn, in name order (ties
        // by RN): with two of one name the last of them stays active.
        store::Statement st(db, "SELECT RN, Nome, Gestore FROM Portafogli WHERE Nome = ?1 COLLATE BINARY "
                                "ORDER BY RN DESC LIMIT 1");
        st.bind(1, name);
        if (!st.step()) return makeError("Portafoglio non trovato: " + name.toStdString(), "Portafogli");
        return CurrentPortfolio{static_cast<std::int32_t>(st.getInt64(0)), st.getText(1), st.getText(2)};
    });
}

Result<void> ShutdownCore(AppState& s) {
    s.dataDb.reset();
    s.systemDb.reset();
    if (s.programDir.isEmpty()) return {};
    return SaveConfig(configFilePath(s.programDir), s.config);
}

}  // namespace kalviren::app
