/*
 * Runs the part of start-up and shutdown that needs no window, on an AppState. startupCore fills
 * the state in a fixed order: folders and default dates, seeding, the configuration file, the two
 * databases, the settings records, the securities table upgrade and the download lists. A database
 * is kept only if it exists, opens, can be read and has its own tables. An unreadable
 * configuration file is only given an aside name at start-up. shutdownCore closes both databases,
 * moves that file under a free name and only then writes the configuration.
 */
#include "app/startup.h"

#include "base/dates.h"
#include "base/failuretext.h"
#include "app/programdir.h"
#include "base/textfile.h"
#include "store/portfolios.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kalviren::app {

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// The warning of a database that cannot be used. Only a file that is not there is "not found".
Error missingDatabase(const QString& path) {
    return makeError("Errore: il file non esiste. Non trovo il Data Base " + native(path).toStdString(),
                     path.toStdString());
}

Error unusableDatabase(const QString& path, const std::string& cause) {
    return makeError("Errore: impossibile aprire il Data Base " + native(path).toStdString() + ": " + cause,
                     path.toStdString());
}

Result<std::unique_ptr<store::Database>> openOurDatabase(const QString& path, bool system, int busyTimeoutMs) {
    // This is checked before opening, so a missing path, or a folder at that path, gives the "not
    // found" warning and open never meets a missing file.
    if (!QFileInfo(path).isFile()) return missingDatabase(path);
    auto opened = store::Database::open(path.toStdString(), store::OpenMode::ReadWrite);
    if (!opened) return unusableDatabase(path, opened.error().message);
    auto db = std::make_unique<store::Database>(std::move(*opened));
    // The timeout is set before the catalogue is read, so that first read already waits for a file
    // another program holds.
    db->setBusyTimeout(busyTimeoutMs);
    if (auto read = db->readCatalogue(); !read) return unusableDatabase(path, read.error().message);
    // A file that opens and reads but lacks the expected tables is refused as foreign.
    const bool ours = system ? store::looksLikeSystemDatabase(*db) : store::looksLikeDataDatabase(*db);
    if (!ours) {
        return unusableDatabase(path, system ? "il file non contiene le tabelle del Data Base di Sistema di "
                                               "Kalviren."
                                             : "il file non contiene le tabelle di un Database Dati di Kalviren.");
    }
    return db;
}

// Where an unreadable configuration file is kept: its name + ".illeggibile", numbered when taken.
QString freeAsidePath(const QString& path) {
    QString aside = path + ".illeggibile";
    // The bare suffix is tried first and numbering starts at 2. For example, with "X.illeggibile"
    // and "X.illeggibile2" both taken, the result is "X.illeggibile3".
    for (int n = 2; QFileInfo::exists(aside); ++n) aside = path + ".illeggibile" + QString::number(n);
    return aside;
}

}  // namespace

QString configNotice(const AppState& s, bool rewrittenAtExit) {
    if (s.configSetAsidePath.isEmpty()) return {};
    QString text = "Il file di configurazione " + native(configFilePath(s.programDir)) +
                   " non contiene nessuna impostazione riconosciuta (è vuoto, danneggiato o non è un file di "
                   "configurazione): il programma usa le impostazioni iniziali.";
    if (rewrittenAtExit) {
        text += " All'uscita il file sarà conservato come " + native(s.configSetAsidePath) +
                " e sostituito da un file nuovo.";
    }
    return text;
}

QString chooseDataDbPath(const QString& programDir, const QString& ultimoDatabase) {
    QString relative = ultimoDatabase.trimmed();
    // Backslashes become "/" so that QFileInfo splits the folder from the name. For example,
    // "Dati\Arch.db" is looked up as "Arch.db" in programDir + "Dati".
    relative.replace('\\', '/');
    if (!relative.isEmpty()) {
        // Relative to the program folder, or an absolute path for a file kept elsewhere.
        const QFileInfo named(QDir::isAbsolutePath(relative) ? relative : programDir + relative);
        const QString found = base::findFileNoCase(named.absolutePath(), named.fileName());
        // A name that leads to no file falls back to the default data database in the program
        // folder instead of failing.
        if (QFileInfo(found).isFile()) return found;
    }
    return base::findFileNoCase(programDir, kDataDbFileName);
}

Result<std::unique_ptr<store::Database>> openDataDatabase(const QString& path, int busyTimeoutMs) {
    return openOurDatabase(path, false, busyTimeoutMs);
}

Result<std::unique_ptr<store::Database>> openSystemDatabase(const QString& path, int busyTimeoutMs) {
    return openOurDatabase(path, true, busyTimeoutMs);
}

Result<void> startupCore(AppState& s, const StartupOptions& o) {
    // 1. Folders, title and the initial values of the program-wide records.
    s.programDir = o.programDir.endsWith('/') ? o.programDir : o.programDir + '/';
    s.tempDir = s.programDir + "Temp/";
    s.commandLineArg = o.commandLine;
    s.appTitle = appTitle();
    s.historyFrom = base::yearsBefore(o.today, 5);
    s.historyTo = o.today;
    s.optimizerDefaults = OptimizerDefaults{};
    s.optimizerDefaults.startDate = base::dateText(base::yearsBefore(o.today, 4));
    s.optimizerDefaults.endDate = base::dateText(o.today);
    s.lastFolder = s.programDir;
    s.systemDbPath = base::findFileNoCase(s.programDir, kSystemDbFileName);

    if (auto seeded = seedProgramDir(s.programDir); !seeded) return seeded.error();
    // Looked up again because the file may not have existed before seeding.
    s.systemDbPath = base::findFileNoCase(s.programDir, kSystemDbFileName);

    // 2. The configuration file, over the settings of a new one.
    const QString configPath = configFilePath(s.programDir);
    const LoadedConfig loaded = readConfigFile(configPath, o.today);
    s.config = loaded.settings;
    // Only the name is chosen here; the file is moved at shutdown.
    s.configSetAsidePath = loaded.unreadable() ? freeAsidePath(configPath) : QString();
    // The portfolio is known only by name here, with RN 0.
    s.currentPortfolio = CurrentPortfolio{0, s.config.startup.ultimoPortafoglio, QString()};

    // 3-5. The data database chosen by "Ultimo Database", then the system database.
    s.dataDbPath = chooseDataDbPath(s.programDir, s.config.startup.ultimoDatabase);
    // Both databases are opened before either one is stored, so a failure on the system database
    // leaves s.dataDb untouched.
    auto data = openDataDatabase(s.dataDbPath, o.busyTimeoutMs);
    if (!data) return data.error();
    auto system = openSystemDatabase(s.systemDbPath, o.busyTimeoutMs);
    if (!system) return system.error();
    s.dataDb = std::move(*data);
    s.systemDb = std::move(*system);

    // 6-7. The settings records.
    auto settings = store::readSystemSettings(*s.systemDb);
    // Both databases are closed again, so this error does not leave open files in the state.
    if (!settings) {
        s.dataDb.reset();
        s.systemDb.reset();
        return makeError("Errore: impossibile leggere le impostazioni dal Data Base " +
                             native(s.systemDbPath).toStdString() + ": " + settings.error().message,
                         s.systemDbPath.toStdString());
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
        return makeError("Errore: impossibile aggiornare la tabella Titoli del Data Base " +
                             native(s.dataDbPath).toStdString() + ": " + up.error().message,
                         s.dataDbPath.toStdString());
    }

    // 9. The lists of the quote downloads.
    s.pageListT = loadPageList(base::findFileNoCase(s.programDir, "DwnlpageT.cfg"));
    s.pageListF = loadPageList(base::findFileNoCase(s.programDir, "DwnlpageF.cfg"));
    // The map is reset so that a repeated start-up does not append to an old map. The T file goes
    // in before the F file, so lookup reaches its entries first.
    s.tickerMap = TickerMap{};
    s.tickerMap.appendFile(base::findFileNoCase(s.programDir, "TickerYT.cfg"));
    s.tickerMap.appendFile(base::findFileNoCase(s.programDir, "TickerYF.cfg"));
    return {};
}

Result<CurrentPortfolio> findPortfolioByName(store::Database& db, const QString& name) {
    // Activating a name makes each portfolio of that name active in turn, in name order (ties by
    // RN): with two of one name the last of them stays active.
    auto found = store::findPortfolioNamed(db, name);
    if (!found) return found.error();
    // A query that succeeds but finds no row becomes an error that names the portfolio.
    if (!*found) return makeError("Portafoglio non trovato: " + name.toStdString(), "Portafogli");
    return CurrentPortfolio{(*found)->rn, (*found)->nome, (*found)->gestore};
}

Result<void> shutdownCore(AppState& s) {
    s.dataDb.reset();
    s.systemDb.reset();
    // With no program folder there is no configuration path to write.
    if (s.programDir.isEmpty()) return {};
    const QString path = configFilePath(s.programDir);
    if (!s.configSetAsidePath.isEmpty() && QFileInfo::exists(path)) {
        // The unreadable file is kept, never overwritten: when it cannot be moved, nothing is written.
        const QString aside = QFileInfo::exists(s.configSetAsidePath) ? freeAsidePath(path) : s.configSetAsidePath;
        QFile file(path);
        if (!file.rename(aside)) {
            return makeError("Impossibile conservare il file di configurazione " + native(path).toStdString() +
                                 " come " + native(aside).toStdString() + ": " +
                                 fileFailureText(file.error(), file.errorString()),
                             path.toStdString());
        }
        s.configSetAsidePath = aside;
    }
    return SaveConfig(path, s.config);
}

}  // namespace kalviren::app
