// Start-up without windows: the program folder, the choice and opening of the databases, the
// settings records and the lists; shutdown rewrites the configuration file.

#include "app/appstate.h"
#include "app/config.h"
#include "app/programdir.h"
#include "app/startup.h"
#include "app/systemsettings.h"
#include "base/textfile.h"
#include "app/password.h"
#include "store/schema.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

using namespace kalviren;
using namespace kalviren::app;
using kalviren::test::TempFolder;

namespace {

// Every date-derived default is checked against this day: the history start 2021-12-12, and the
// optimizer range from 12/12/2022 to 12/12/2026.
const QDate kToday(2026, 12, 12);

// Starts in the given folder on the fixed day, with the default wait for locks.
Result<void> start(AppState& s, const QString& dir) { return startupCore(s, {dir, QString(), kToday}); }

// Makes a complete program folder. The state goes out of scope on return, before the caller
// reopens or rewrites the files.
void firstStartAt(const QString& dir) {
    AppState s;
    ASSERT_TRUE(start(s, dir).ok());
}

}  // namespace

// The folder does not exist yet and is two levels deep. Start-up creates it with every subfolder,
// the configuration, the page and ticker lists, the sound and both databases.
TEST(Startup, EmptyFolderIsSeededWithEverything) {
    TempFolder tmp;
    const QString home = tmp.path() + "nuova/cartella/";
    AppState s;
    auto r = start(s, home);
    ASSERT_TRUE(r.ok()) << r.error().message;

    for (const QString& sub : programSubfolders()) EXPECT_TRUE(QDir(home + sub).exists()) << sub.toStdString();
    for (const char* f : {"Kalviren.ini", "DwnlpageT.cfg", "DwnlpageF.cfg", "TickerYT.cfg", "TickerYF.cfg",
                          "ding.wav", "KalDatiV9.db", "Kalviren.db"})
        EXPECT_TRUE(QFile::exists(home + f)) << f;
    EXPECT_FALSE(QFile::exists(home + "KalDatiV9.db.nuovo"));

    EXPECT_EQ(s.appTitle, "Kalviren  v9");
    // The title is already set in a default-constructed state, before any start-up runs.
    EXPECT_EQ(AppState{}.appTitle, "Kalviren  v9") << "the caption of every message box, even before start-up";
    EXPECT_EQ(s.tempDir, home + "Temp/");
    EXPECT_EQ(s.dataDbPath, home + "KalDatiV9.db");
    EXPECT_EQ(s.dataDbDisplayName(), "KalDatiV9.db");
    ASSERT_TRUE(s.dataDb && s.systemDb);
    // The seeded data database has the full 68-column Titoli table, and the system database holds
    // one trading system and some tooltips.
    EXPECT_EQ(s.dataDb->columnNames("Titoli").size(), 68u);
    EXPECT_EQ(s.systemDb->rowCount("TradingSystems"), 1);
    EXPECT_GT(s.systemDb->rowCount("ToolTip"), 0);
    EXPECT_TRUE(isPasswordHash(s.userPassword)) << "the initial password is never kept in the clear";
    EXPECT_TRUE(passwordMatches(initialPassword(), s.userPassword));
    // The page selection starts as 100 zeros.
    EXPECT_EQ(s.updateSettings.listaPagineT, QString(100, '0'));
    EXPECT_EQ(s.historyFrom, QDate(2021, 12, 12));
    EXPECT_EQ(s.optimizerDefaults.startDate, "12/12/2022");
    EXPECT_EQ(s.optimizerDefaults.endDate, "12/12/2026");
    EXPECT_FALSE(s.pageListT.empty());
}

// The inner scope closes the first state before the second start. The row inserted then survives,
// so an existing data database is not reseeded.
TEST(Startup, SecondStartKeepsWhatIsThere) {
    TempFolder tmp;
    {
        AppState s;
        ASSERT_TRUE(start(s, tmp.path()).ok());
        s.dataDb->exec("INSERT INTO Titoli (Nome) VALUES ('ENI')");
    }
    AppState again;
    ASSERT_TRUE(start(again, tmp.path()).ok());
    EXPECT_EQ(again.dataDb->rowCount("Titoli"), 1);
}

// An existing file outside the folder, given by full path, is taken as it is. A bare name is
// looked up in the folder regardless of case and comes back in its real spelling. A missing or
// empty name falls back to KalDatiV9.db.
TEST(Startup, UltimoDatabaseChoosesTheDataFile) {
    TempFolder tmp;
    {
        AppState s;
        ASSERT_TRUE(start(s, tmp.path()).ok());
    }
    QFile::copy(tmp.file("KalDatiV9.db"), tmp.file("Altro.db"));
    TempFolder elsewhere;
    QFile::copy(tmp.file("KalDatiV9.db"), elsewhere.file("Fuori.db"));
    EXPECT_EQ(chooseDataDbPath(tmp.path(), elsewhere.file("Fuori.db")), elsewhere.file("Fuori.db"));
    struct Case {
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"Altro.db", "Altro.db"},
        {"ALTRO.DB", "Altro.db"},
        {"Mancante.db", "KalDatiV9.db"},
        {"", "KalDatiV9.db"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseDataDbPath(tmp.path(), c.value), tmp.file(c.expected)) << c.value;

    // The same fallback holds when the missing name comes from "Ultimo Database" in Kalviren.ini.
    test::writeAll(tmp.file("Kalviren.ini"), "[Startup]\r\nUltimo Database=Mancante.db\r\n");
    AppState s;
    ASSERT_TRUE(start(s, tmp.path()).ok());
    EXPECT_EQ(s.dataDbPath, tmp.file("KalDatiV9.db"));
}

TEST(Startup, UnopenableDatabaseGivesTheWarningAndIsLeftAsItWas) {
    struct Case {
        const char* name;
        const char* file;
        QByteArray bytes;
        const char* cause;  // what the warning says after the path
    };
    // This is 8192 copies of one byte with a six-letter text at the front, so SQLite does not
    // recognise the file as a database.
    QByteArray garbage(8192, '\x5a');
    garbage.replace(0, 6, "Kalvir");
    // A zero-length file opens as an empty SQLite database. That is why it gets the "no tables"
    // warning rather than the "not a database" one.
    const std::vector<Case> cases = {
        {"damaged data file", "KalDatiV9.db", garbage, ": Il file non è un archivio di dati valido (file is not a database)"},
        {"empty data file", "KalDatiV9.db", QByteArray(),
         ": il file non contiene le tabelle di un Database Dati di Kalviren."},
        {"damaged system file", "Kalviren.db", garbage, ": Il file non è un archivio di dati valido (file is not a database)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        {
            AppState s;
            ASSERT_TRUE(start(s, tmp.path()).ok());
        }
        // The file is overwritten only after a good first start, so every other file is valid and
        // only this one fails.
        test::writeAll(tmp.file(c.file), c.bytes);
        const QByteArray config = test::readAll(tmp.file("Kalviren.ini"));

        AppState s;
        auto r = start(s, tmp.path());
        ASSERT_FALSE(r.ok());
        // The file is there: it is not "not found", and the warning says why it cannot be used.
        EXPECT_EQ(QString::fromStdString(r.error().message),
                  "Errore: impossibile aprire il Data Base " + tmp.file(c.file) + QString::fromUtf8(c.cause));
        // A failed start leaves the broken file and Kalviren.ini byte for byte as they were, and
        // does not hold both databases open.
        EXPECT_EQ(test::readAll(tmp.file(c.file)), c.bytes) << "the user's file is not touched";
        EXPECT_EQ(test::readAll(tmp.file("Kalviren.ini")), config);
        EXPECT_FALSE(s.dataDb && s.systemDb);
    }
}

// This is a valid SQLite file with only an unrelated table. It is refused with the "no tables"
// warning and keeps its bytes, so start-up does not add its own tables to it.
TEST(Startup, StrangerDatabaseIsRefused) {
    TempFolder tmp;
    {
        AppState s;
        ASSERT_TRUE(start(s, tmp.path()).ok());
    }
    QFile::remove(tmp.file("KalDatiV9.db"));
    {
        store::Database other(tmp.file("KalDatiV9.db").toStdString(), store::OpenMode::Create);
        other.exec("CREATE TABLE Clienti (Nome TEXT)");
    }
    const QByteArray before = test::readAll(tmp.file("KalDatiV9.db"));
    AppState s;
    auto r = start(s, tmp.path());
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("non contiene le tabelle di un Database Dati"), std::string::npos);
    EXPECT_EQ(test::readAll(tmp.file("KalDatiV9.db")), before);

    // Only a file that is not there is "not found".
    auto missing = openDataDatabase(tmp.file("Mancante.db"));
    ASSERT_FALSE(missing.ok());
    // The "not found" wording comes from openDataDatabase itself when the path does not exist.
    EXPECT_EQ(QString::fromStdString(missing.error().message),
              "Errore: il file non esiste. Non trovo il Data Base " + tmp.file("Mancante.db"));
}

// Nothing seedProgramDir creates, the folder included, has any group or other permission bit, and
// the owner has full access to the folder. The same holds for the configuration rewritten by
// shutdownCore and for a file written later through writeFileAtomically.
TEST(ProgramDir, WhatANewFolderHoldsIsTheOwnersOnly) {
    constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::WriteOther | QFile::ExeOther;
    // Keeps only the group and other bits, so an empty result means only the owner has access.
    const auto others = [&](const QString& path) { return QFileInfo(path).permissions() & kOthers; };
    TempFolder tmp;
    const QString home = tmp.path() + "sopra/Kalviren/";
    ASSERT_TRUE(seedProgramDir(home).ok());

    EXPECT_EQ(others(home), QFile::Permissions()) << "the program folder";
    EXPECT_TRUE(QFileInfo(home).permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QDirIterator it(home, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    int seen = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_EQ(others(path), QFile::Permissions()) << path.toStdString();
        ++seen;
    }
    // At least 16 entries were seen, so the walk really went through the seeded tree.
    EXPECT_GT(seen, 15);  // the folders, the lists, the two databases, the documents

    // The configuration rewritten at exit, and any file we write later, stay the owner's.
    AppState s;
    ASSERT_TRUE(start(s, home).ok());
    ASSERT_TRUE(shutdownCore(s).ok());
    EXPECT_EQ(others(home + "Kalviren.ini"), QFile::Permissions());
    ASSERT_TRUE(base::writeFileAtomically(home + "Modelli/nuovo.mgr", "x").ok());
    EXPECT_EQ(others(home + "Modelli/nuovo.mgr"), QFile::Permissions());
}

// A folder that already exists is open to group and others, and its Kalviren.ini is readable by
// all. Both keep those bits through start and shutdown. Only the files start-up adds, such as the
// data database, lose group and other read.
TEST(ProgramDir, AnExistingFolderAndItsFilesKeepTheirPermissions) {
    TempFolder tmp;
    const QString home = tmp.path() + "Kalviren/";
    ASSERT_TRUE(QDir().mkpath(home));
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(home, open));
    test::writeAll(home + "Kalviren.ini", "[Startup]\r\nApri Ultimo Portafoglio=0\r\n");
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(home + "Kalviren.ini", shared));

    AppState s;
    ASSERT_TRUE(start(s, home).ok());
    ASSERT_TRUE(shutdownCore(s).ok());
    // Qt sets the User bits from the current user's own access, so they are masked out. What
    // remains is compared with the owner, group and other bits that were set.
    EXPECT_EQ(QFileInfo(home).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), open);
    EXPECT_EQ(QFileInfo(home + "Kalviren.ini").permissions() & ~(QFile::ReadUser | QFile::WriteUser), shared);
    // What start-up added to it is the owner's only.
    EXPECT_EQ(QFileInfo(home + "KalDatiV9.db").permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
}

// The path runs under a regular file, so the folders cannot be made. The message names the path
// without its trailing slash, an Italian cause, and the system text for ENOTDIR in brackets.
TEST(Startup, UnwritableFolderIsAnError) {
    TempFolder tmp;
    test::writeAll(tmp.file("unfile"), "x");
    AppState s;
    auto r = start(s, tmp.file("unfile") + "/sotto/");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Impossibile creare la cartella " + tmp.file("unfile").toStdString() +
                                     "/sotto: Una parte del percorso non è una cartella (" +
                                     QString::fromLocal8Bit(std::strerror(ENOTDIR)).toStdString() + ")");
}

// Titoli is rebuilt without four columns, as in an older layout, and given one row. The next start
// adds the columns, and that row reads 14 in both ADX day counts.
TEST(Startup, OlderDataDatabaseIsUpgraded) {
    TempFolder tmp;
    {
        AppState s;
        ASSERT_TRUE(start(s, tmp.path()).ok());
        s.dataDb->exec("DROP TABLE Titoli");
        const std::string_view missing[] = {"TSSecSogliaPercVolatilita", "GGBaseADX", "GGMediaADX",
                                            "TSSecSogliaPercADX"};
        s.dataDb->exec(store::createTableSql(*store::findTable("Titoli"), missing));
        s.dataDb->exec("INSERT INTO Titoli (Nome) VALUES ('ENI')");
    }
    AppState s;
    ASSERT_TRUE(start(s, tmp.path()).ok());
    store::Statement st(*s.dataDb, "SELECT GGBaseADX, GGMediaADX FROM Titoli");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), 14);
    EXPECT_EQ(st.getInt(1), 14);
}

// The configuration is renamed to Kalviren.INI before the second start. Shutdown writes back to
// that spelling rather than creating Kalviren.ini, and closes both databases. The next start takes
// the portfolio name from the file, with rn at 0.
TEST(Startup, ShutdownRewritesTheConfigurationAndKeepsItsSpelling) {
    TempFolder tmp;
    {
        AppState s;
        ASSERT_TRUE(start(s, tmp.path()).ok());
    }
    QFile::rename(tmp.file("Kalviren.ini"), tmp.file("Kalviren.INI"));
    AppState s;
    ASSERT_TRUE(start(s, tmp.path()).ok());
    s.config.startup.ultimoPortafoglio = "Pensione";
    ASSERT_TRUE(shutdownCore(s).ok());
    EXPECT_FALSE(s.dataDb || s.systemDb);
    EXPECT_FALSE(QFile::exists(tmp.file("Kalviren.ini")));
    EXPECT_TRUE(test::readAll(tmp.file("Kalviren.INI")).contains("Ultimo Portafoglio=Pensione"));

    AppState next;
    ASSERT_TRUE(start(next, tmp.path()).ok());
    EXPECT_EQ(next.currentPortfolio.name, "Pensione");
    EXPECT_EQ(next.currentPortfolio.rn, 0);
}

// The state gets the defaults a new file would have. configNotice with true says the file will be
// kept aside at exit; with false it leaves that sentence out. The file stays untouched until
// shutdownCore, which copies it to .illeggibile and writes the defaults in its place.
TEST(Startup, UnreadableConfigurationIsSaidOnceAndKeptAsideAtExit) {
    TempFolder tmp;
    firstStartAt(tmp.path());
    // The length 30 is given because the text holds a zero byte that would otherwise end it.
    const QByteArray garbage("\x00\x01\x02PK\x03\x04 non una configurazione\xff\xfe", 30);
    test::writeAll(tmp.file("Kalviren.ini"), garbage);

    AppState s;
    ASSERT_TRUE(start(s, tmp.path()).ok());
    EXPECT_EQ(s.config, defaultConfigSettings(kToday)) << "every setting as a new file has it, not zero";
    EXPECT_EQ(configNotice(s, true),
              "Il file di configurazione " + tmp.file("Kalviren.ini") +
                  " non contiene nessuna impostazione riconosciuta (è vuoto, danneggiato o non è un file di "
                  "configurazione): il programma usa le impostazioni iniziali. All'uscita il file sarà conservato come " +
                  tmp.file("Kalviren.ini.illeggibile") + " e sostituito da un file nuovo.");
    EXPECT_FALSE(configNotice(s, false).contains("All'uscita"));
    EXPECT_EQ(test::readAll(tmp.file("Kalviren.ini")), garbage) << "nothing is touched before the exit";

    // Shutdown keeps the unreadable bytes under .illeggibile and writes the default configuration
    // in place of Kalviren.ini.
    ASSERT_TRUE(shutdownCore(s).ok());
    EXPECT_EQ(test::readAll(tmp.file("Kalviren.ini.illeggibile")), garbage);
    EXPECT_EQ(test::readAll(tmp.file("Kalviren.ini")), formatConfig(defaultConfigSettings(kToday)));

    AppState next;
    ASSERT_TRUE(start(next, tmp.path()).ok());
    EXPECT_TRUE(configNotice(next, true).isEmpty()) << "said once";

    // A second unreadable file does not replace the first one kept aside.
    test::writeAll(tmp.file("Kalviren.ini"), QByteArray());
    // The empty file is kept aside as .illeggibile2, and the first saved file is left as it was.
    AppState third;
    ASSERT_TRUE(start(third, tmp.path()).ok());
    ASSERT_TRUE(shutdownCore(third).ok());
    EXPECT_EQ(test::readAll(tmp.file("Kalviren.ini.illeggibile")), garbage);
    EXPECT_TRUE(QFile::exists(tmp.file("Kalviren.ini.illeggibile2")));
}

// rn follows insertion order. Rischio is the second row inserted, and of the two rows named Doppio
// the one inserted fifth is returned. A name with no row is an error.
TEST(Startup, LastPortfolioIsFoundByName) {
    TempFolder tmp;
    AppState s;
    ASSERT_TRUE(start(s, tmp.path()).ok());
    s.dataDb->exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Pensione', 'Io'), ('Rischio', 'Banca')");
    auto found = findPortfolioByName(*s.dataDb, "Rischio");
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->rn, 2);
    EXPECT_EQ(found->manager, "Banca");
    EXPECT_FALSE(findPortfolioByName(*s.dataDb, "Nessuno").ok());

    // Two portfolios of one name: the last of them in name order, as the open window leaves active.
    s.dataDb->exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Doppio', 'Primo'), ('Alfa', 'A'), "
                   "('Doppio', 'Secondo'), ('Zeta', 'Z')");
    auto twin = findPortfolioByName(*s.dataDb, "Doppio");
    ASSERT_TRUE(twin.ok());
    EXPECT_EQ(twin->rn, 5);
    EXPECT_EQ(twin->manager, "Secondo");
}

// ---- Archives that another program holds, and read-only ones ---------------------------------

namespace {

// A VFS over the default one that opens the named database files read-only, as the system does
// for a file the user may not write (file permissions do not stop a test run as root).
class ReadOnlyFiles {
public:
    // Copies the default VFS, swaps in only xOpen and registers the copy as the new default, so
    // every database opened while this object lives goes through open. pAppData lets the static
    // open reach this object.
    explicit ReadOnlyFiles(QStringList paths) : m_paths(std::move(paths)) {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        m_vfs = *real;
        m_vfs.zName = "kalviren-sola-lettura";
        m_vfs.pAppData = this;
        m_real = real;
        m_vfs.xOpen = &ReadOnlyFiles::open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    // Removes this VFS and makes the saved one the default again. Connections opened through it
    // must be closed first.
    ~ReadOnlyFiles() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_real, 1);
    }
    // Copying is deleted because the registered struct and its pAppData point into this object.
    ReadOnlyFiles(const ReadOnlyFiles&) = delete;
    ReadOnlyFiles& operator=(const ReadOnlyFiles&) = delete;

private:
    // For the main file of a listed path, the read-write and create flags are cleared and
    // read-only is set before the real open. Journals and unlisted files open as asked. The path
    // must equal the name SQLite passes, text for text.
    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<ReadOnlyFiles*>(vfs->pAppData);
        if ((flags & SQLITE_OPEN_MAIN_DB) && name && self->m_paths.contains(QString::fromUtf8(name)))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        return self->m_real->xOpen(self->m_real, name, file, flags, outFlags);
    }

    QStringList m_paths;
    // SQLite keeps a pointer to this struct while it is registered, so the object must not move.
    sqlite3_vfs m_vfs{};
    sqlite3_vfs* m_real = nullptr;
};

// A program folder made by a first start, then closed.
void firstStart(const TempFolder& tmp) { firstStartAt(tmp.path()); }

// With no wait, a file that another connection has locked fails straight away.
Result<void> startWithoutWaiting(AppState& s, const QString& dir) {
    StartupOptions o{dir, QString(), kToday};
    o.busyTimeoutMs = 0;  // a lock fails at once instead of after the usual wait
    return startupCore(s, o);
}

}  // namespace

// Read transactions stay open on both files. Start-up and shutdown still succeed without waiting,
// and neither file changes.
TEST(StartupLocks, AnotherProgramReadingTheArchivesDoesNotStopStartUp) {
    TempFolder tmp;
    firstStart(tmp);
    const QByteArray data = test::readAll(tmp.file("KalDatiV9.db"));
    const QByteArray system = test::readAll(tmp.file("Kalviren.db"));
    store::Database reader(tmp.file("KalDatiV9.db").toStdString(), store::OpenMode::ReadOnly);
    store::Database systemReader(tmp.file("Kalviren.db").toStdString(), store::OpenMode::ReadOnly);
    reader.exec("BEGIN; SELECT COUNT(*) FROM Titoli;");  // a read transaction left open
    systemReader.exec("BEGIN; SELECT COUNT(*) FROM Preferenze;");

    AppState s;
    auto r = startWithoutWaiting(s, tmp.path());
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_TRUE(shutdownCore(s).ok());
    EXPECT_EQ(test::readAll(tmp.file("KalDatiV9.db")), data) << "start-up had nothing to write";
    EXPECT_EQ(test::readAll(tmp.file("Kalviren.db")), system);
}

TEST(StartupLocks, AnArchiveAnotherProgramIsWritingIsReportedAsInUse) {
    TempFolder tmp;
    firstStart(tmp);
    store::Database writer(tmp.file("KalDatiV9.db").toStdString(), store::OpenMode::ReadWrite);
    // The exclusive lock stops start-up even from reading the file, which gives the "in use"
    // warning; ROLLBACK then releases the lock.
    writer.exec("BEGIN EXCLUSIVE");

    AppState s;
    auto r = startWithoutWaiting(s, tmp.path());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Errore: impossibile aprire il Data Base " + tmp.file("KalDatiV9.db").toStdString() +
                                     ": L'archivio è in uso da un altro programma: chiudere l'altro programma e "
                                     "riprovare (database is locked)");
    writer.exec("ROLLBACK");
}

// guarded turns a failed write into an error. Its message starts with the Italian read-only phrase
// and ends with SQLite's own text in brackets.
TEST(StartupLocks, ReadOnlyArchiveStartsAndRefusesWritesInItalian) {
    TempFolder tmp;
    firstStart(tmp);
    {
        // readOnly is declared before s, so the state and its connections are destroyed before the
        // VFS is removed.
        ReadOnlyFiles readOnly({tmp.file("KalDatiV9.db"), tmp.file("Kalviren.db")});
        AppState s;
        auto r = start(s, tmp.path());
        ASSERT_TRUE(r.ok()) << r.error().message;
        auto write = store::guarded("Titoli", [&] { s.dataDb->exec("INSERT INTO Titoli (Nome) VALUES ('ENI')"); });
        ASSERT_FALSE(write.ok());
        EXPECT_EQ(write.error().message.rfind("L'archivio è in sola lettura", 0), 0u) << write.error().message;
        EXPECT_TRUE(write.error().message.ends_with("(attempt to write a readonly database)"));
    }

    // An archive of the previous layout needs the upgrade, which a read-only file refuses.
    {
        // Titoli loses GGBaseADX here, so the next start must alter the table.
        AppState s;
        ASSERT_TRUE(start(s, tmp.path()).ok());
        s.dataDb->exec("DROP TABLE Titoli");
        const std::string_view missing[] = {"GGBaseADX"};
        s.dataDb->exec(store::createTableSql(*store::findTable("Titoli"), missing));
    }
    // Only the data file is read-only, so the upgrade of Titoli is what fails, and its message
    // carries the read-only phrase.
    ReadOnlyFiles readOnly({tmp.file("KalDatiV9.db")});
    AppState s;
    auto r = start(s, tmp.path());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message.rfind("Errore: impossibile aggiornare la tabella Titoli del Data Base ", 0), 0u)
        << r.error().message;
    EXPECT_NE(r.error().message.find("L'archivio è in sola lettura"), std::string::npos) << r.error().message;
}
