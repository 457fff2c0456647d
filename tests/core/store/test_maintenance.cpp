// The maintenance of the data database: the mass deletions, the deletion of a group, emptying,
// compaction and copy on real files, and the value remembered as "Ultimo Database".

#include "app/startup.h"
#include "store/maintenance.h"
#include "store/schema.h"
#include "store/securities.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace kalviren;
using namespace kalviren::store;
using kalviren::test::TempFolder;

namespace {

// The nine tables that counts() snapshots and rowsOf() walks; rowsOf skips Portafogli, so for a
// security it sums the other eight.
constexpr const char* kTables[] = {"Titoli", "Valori", "Portafogli", "TitoliPortafoglio", "Operazioni",
                                   "SLeTP",  "Allarmi", "ElementiGrafici", "DatiGenetico"};

// Steps once and reads column 0 as a 64-bit integer; a query that yields no row marks the test
// failed and prints the SQL that caused it.
std::int64_t count(Database& db, const std::string& sql) {
    Statement st(db, sql);
    EXPECT_TRUE(st.step()) << sql;
    return st.getInt64(0);
}

// Every table's row count, for "nothing else changed".
std::map<std::string, std::int64_t> counts(Database& db) {
    // std::map keeps the tables sorted by name, so two snapshots compare equal with == exactly
    // when every table has the same row count.
    std::map<std::string, std::int64_t> all;
    for (const char* t : kTables) all[t] = db.rowCount(t);
    return all;
}

// A security with one row in every table that refers to it and values on days 45000 and 45001.
std::int32_t addSecurity(Database& db, const QString& nome, const QString& paniere) {
    // If creation fails, the test is marked failed and 0 is used as the key, so the inserts below
    // still run instead of aborting the helper.
    auto rn = CreateSecurity(db, {nome, "TITOLO", paniere, 0, {}, {}});
    EXPECT_TRUE(rn.ok());
    const std::int32_t r = rn.ok() ? *rn : 0;
    // One statement is reused for both days; bindAll fills ?1, ?2 and ?3 in order.
    Statement add(db, "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (?1, ?2, ?3)");
    add.bindAll(r, 45000, 10.5).execute();
    add.bindAll(r, 45001, 11.0).execute();
    // One row per related table names r; the portfolio rows point at portfolio 1, the one SetUp
    // inserts. With the Titoli row and two Valori rows, that makes 9 rows per security: the count
    // rowsOf expects for an untouched one.
    for (const char* sql : {"INSERT INTO ElementiGrafici (RNTitolo) VALUES (?1)",
                            "INSERT INTO DatiGenetico (RNTitolo, Descrizione) VALUES (?1, 'run')",
                            "INSERT INTO SLeTP (RNTitolo) VALUES (?1)", "INSERT INTO Allarmi (RNTitolo) VALUES (?1)",
                            "INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (1, ?1, 1)",
                            "INSERT INTO Operazioni (RNPortafoglio, RNTitolo) VALUES (1, ?1)"}) {
        Statement st(db, sql);
        st.bind(1, r).execute();
    }
    return r;
}

// How many rows of the tables that refer to a security still name `rn` (Titoli included).
std::int64_t rowsOf(Database& db, std::int32_t rn) {
    std::int64_t n = 0;
    for (const char* t : kTables) {
        // Without Portafogli the sum covers eight tables: 9 for a security made by addSecurity and
        // left alone, 0 once all of its rows are gone.
        if (std::string(t) == "Portafogli") continue;
        // Titoli keys a security by RN; every other counted table refers to it through RNTitolo.
        Statement st(db, std::string("SELECT COUNT(*) FROM ") + t + (std::string(t) == "Titoli" ? " WHERE RN = ?1"
                                                                                              : " WHERE RNTitolo = ?1"));
        st.bind(1, rn);
        // The step result is not checked because COUNT(*) always yields exactly one row.
        st.step();
        n += st.getInt64(0);
    }
    return n;
}

// Each test gets a fresh data database file in its own temporary folder, built with the data
// schema and holding the one portfolio that addSecurity's rows name as 1.
class DataFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Compaction checks that this name is the only file left in the folder, and the copy test
        // spells the same name through "sub/..".
        path = tmp.file("KalDatiV9.db");
        // Create mode puts a real file on disk, which compaction and copy need because they work
        // on paths rather than on this connection.
        db = std::make_unique<Database>(path.toStdString(), OpenMode::Create);
        ASSERT_TRUE(createDataSchema(*db).ok());
        db->exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Pensione', 'Banca')");
    }

    // tmp is declared before db, and members are destroyed in reverse order, so the database
    // closes before its folder is removed.
    TempFolder tmp;
    QString path;
    std::unique_ptr<Database> db;
};

}  // namespace

// ---- The mass deletions --------------------------------------------------------------------------

TEST_F(DataFile, EachDeletionRemovesWhatItShouldAndNothingElse) {
    struct Case {
        const char* name;
        // run receives Alfa's key; cases that ignore it act on every security.
        std::function<Result<int>(Database&, std::int32_t a)> run;
        int deleted;
        // Only the listed tables get new counts; every other table must keep its snapshot count.
        std::map<std::string, std::int64_t> after;  // the tables that change; the others keep their rows
        // Null when the counts in after already prove the case, as with an emptied table.
        const char* survivors;                      // a query over what is left that must count 0
    };
    // With two securities, each holding 2 values and 1 drawing: all drawings deletes 2; day 45000
    // deletes one value from each (2 deleted, 2 left); day 44999 deletes nothing; Alfa's series
    // deletes 2; all series deletes 4.
    const std::vector<Case> cases = {
        {"all drawings", [](Database& d, std::int32_t) { return DeleteAllDrawings(d); }, 2, {{"ElementiGrafici", 0}},
         nullptr},
        {"one day", [](Database& d, std::int32_t) { return DeleteDayValues(d, base::fromDaySerial(45000)); }, 2,
         {{"Valori", 2}}, "SELECT COUNT(*) FROM Valori WHERE Data <> 45001"},
        {"a day without values", [](Database& d, std::int32_t) { return DeleteDayValues(d, base::fromDaySerial(44999)); },
         0, {}, nullptr},
        {"one series, values only", [](Database& d, std::int32_t a) { return DeleteSecuritySeries(d, a); }, 2,
         {{"Valori", 2}}, "SELECT COUNT(*) FROM Valori WHERE RNTitolo = 1"},
        {"all series", [](Database& d, std::int32_t) { return DeleteAllSeries(d); }, 4, {{"Valori", 0}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from two fresh securities. Removing the Titoli row of
        // sqlite_sequence restarts the AUTOINCREMENT counter, so Alfa gets RN 1 again, which the
        // ASSERT below and the "RNTitolo = 1" survivors query rely on.
        db->exec("DELETE FROM Titoli; DELETE FROM Valori; DELETE FROM ElementiGrafici; DELETE FROM DatiGenetico; "
                 "DELETE FROM SLeTP; DELETE FROM Allarmi; DELETE FROM TitoliPortafoglio; DELETE FROM Operazioni; "
                 "DELETE FROM sqlite_sequence WHERE name = 'Titoli'");
        const std::int32_t a = addSecurity(*db, "Alfa", "Milano");
        addSecurity(*db, "Beta", "Milano");
        ASSERT_EQ(a, 1);
        // The snapshot is taken before the call, then overwritten only for the tables the case is
        // meant to change.
        auto expected = counts(*db);
        for (const auto& [table, n] : c.after) expected[table] = n;

        const Result<int> r = c.run(*db, a);
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(*r, c.deleted);
        EXPECT_EQ(counts(*db), expected);
        // When set, the survivors query checks which rows were removed, not just how many: for
        // "one day" no value may be left on any day but 45001.
        if (c.survivors) {
            EXPECT_EQ(count(*db, c.survivors), 0);
        }
    }
}

TEST_F(DataFile, EmptyingLeavesNineEmptyTablesAndNeverReusesAKey) {
    addSecurity(*db, "Alfa", "Milano");
    const std::int32_t last = addSecurity(*db, "Beta", "Milano");
    ASSERT_TRUE(EmptyDataDb(*db).ok());
    for (const auto& [table, n] : counts(*db)) EXPECT_EQ(n, 0) << table;
    // The test requires that emptying leave the key counter in place, so Gamma's key still exceeds
    // Beta's even though Titoli is empty.
    EXPECT_GT(*CreateSecurity(*db, {"Gamma", "TITOLO", "Milano", 0, {}, {}}), last);
}

// ---- A group -------------------------------------------------------------------------------------

TEST_F(DataFile, GroupGoesWholeWithItsRowsAsTheColumnComparesIt) {
    const std::int32_t eni = addSecurity(*db, "Eni", "Piazza d'Affari");
    // Enel's basket differs from Eni's only in ASCII case, so it must fall in the same group.
    const std::int32_t enel = addSecurity(*db, "Enel", "PIAZZA D'AFFARI");  // NOCASE: the same group
    const std::int32_t a2a = addSecurity(*db, "A2A", "Piazza d'Affari");
    const std::int32_t sap = addSecurity(*db, "Sap", "Xetra");
    // A longer name that only begins like the group is a different group and must survive.
    const std::int32_t similar = addSecurity(*db, "Vicina", "Piazza d'Affari 2");
    const std::int32_t citta = addSecurity(*db, "Citta", "Borsa Città");
    // Città and CITTÀ differ only in a non-ASCII letter, so they stay two groups; this is checked
    // after the second DeleteGroup.
    const std::int32_t cittaUpper = addSecurity(*db, "Upper", "BORSA CITTÀ");  // NOCASE folds ASCII letters only
    // The doubled quote is SQL's escape for one quote. The test still expects A2A in the group, so
    // trailing blanks must not keep a security out.
    db->exec("UPDATE Titoli SET Paniere = 'Piazza d''Affari  ' WHERE Nome = 'A2A'");  // stored untrimmed

    std::vector<std::tuple<QString, int, int>> seen;
    // The callback gets each security's name, its 1-based position and the group size.
    auto r = DeleteGroup(*db, enel, [&](const QString& nome, int index, int total) {
        seen.emplace_back(nome, index, total);
    });
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(*r, 3);
    // Securities go in name order, not in key order, and the security passed in (Enel) is not
    // necessarily the first.
    const std::vector<std::tuple<QString, int, int>> order = {{"A2A", 1, 3}, {"Enel", 2, 3}, {"Eni", 3, 3}};
    EXPECT_EQ(seen, order);
    for (std::int32_t gone : {eni, enel, a2a}) EXPECT_EQ(rowsOf(*db, gone), 0) << gone;
    for (std::int32_t kept : {sap, similar, citta, cittaUpper}) EXPECT_EQ(rowsOf(*db, kept), 9) << kept;
    // The portfolio row survives; only the group's rows that refer to it are deleted.
    EXPECT_EQ(db->rowCount("Portafogli"), 1);

    // Called without a callback, so the progress callback is optional.
    ASSERT_TRUE(DeleteGroup(*db, citta).ok());
    EXPECT_EQ(rowsOf(*db, citta), 0);
    EXPECT_EQ(rowsOf(*db, cittaUpper), 9);

    // Key 9999 was never created: the call succeeds, deletes 0 and touches no row.
    EXPECT_EQ(*DeleteGroup(*db, 9999), 0) << "an unknown security names no group";
    // Sap, Vicina and Upper are left.
    EXPECT_EQ(db->rowCount("Titoli"), 3);
}

TEST_F(DataFile, BlankGroupIsOneGroup) {
    // A single space and an empty string count as one group, so deleting from Due also takes Uno:
    // 2 deleted.
    const std::int32_t blank = addSecurity(*db, "Uno", " ");  // as the database-text rule stores it
    const std::int32_t empty = addSecurity(*db, "Due", "");
    const std::int32_t other = addSecurity(*db, "Tre", "Milano");
    ASSERT_EQ(*DeleteGroup(*db, empty), 2);
    EXPECT_EQ(rowsOf(*db, blank), 0);
    EXPECT_EQ(rowsOf(*db, other), 9);
}

TEST_F(DataFile, GroupFailingHalfWayLeavesEverything) {
    addSecurity(*db, "Alfa", "Milano");
    const std::int32_t beta = addSecurity(*db, "Beta", "Milano");
    addSecurity(*db, "Sap", "Xetra");
    // The trigger aborts only the deletion of Beta's Operazioni row, so Alfa, first in name order,
    // is fully processed before the failure.
    db->exec("CREATE TRIGGER blocca BEFORE DELETE ON Operazioni WHEN old.RNTitolo = " + std::to_string(beta) +
             " BEGIN SELECT RAISE(ABORT, 'operazione bloccata'); END");
    const auto before = counts(*db);
    int reached = 0;
    auto r = DeleteGroup(*db, beta, [&](const QString&, int index, int) { reached = index; });
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("operazione bloccata"), std::string::npos) << r.error().message;
    // Index 2 was reported even though Beta then failed, so progress is announced before each
    // security's rows are deleted.
    EXPECT_EQ(reached, 2) << "Alfa's rows had gone before Beta failed";
    // Every count matches the snapshot, Alfa's included: the whole group's work is undone as a
    // unit.
    EXPECT_EQ(counts(*db), before);
}

// ---- Compaction and copy -------------------------------------------------------------------------

TEST_F(DataFile, CompactionKeepsEveryRowTheKeysAndTheLayoutInASmallerFile) {
    // Adds 3000 values spread over RNTitolo 1 to 3 (1 + i % 3) on days 40001 to 43000, with closes
    // of i × 0.25; the later deletions leave free pages for compaction to reclaim.
    db->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
             "INSERT INTO Valori (RNTitolo, Data, Chiusura) SELECT 1 + i % 3, 40000 + i, i * 0.25 FROM n");
    // Adds 40 securities named T00 to T39 with RN 1 to 40. Deleting RN above 30 removes 10 Titoli
    // rows but leaves their other rows, which compaction must keep too.
    for (int i = 0; i < 40; ++i) addSecurity(*db, QString("T%1").arg(i, 2, 10, QChar('0')), "Milano");
    db->exec("DELETE FROM Valori WHERE RNTitolo = 2");
    db->exec("DELETE FROM Titoli WHERE RN > 30");
    const auto rows = counts(*db);
    // Every close is a multiple of 0.25, so the sum times 100 is a whole number and can be
    // compared exactly as an integer.
    const std::int64_t closes = count(*db, "SELECT CAST(SUM(Chiusura) * 100 AS INTEGER) FROM Valori");
    const auto indexes = db->indexNames("Titoli");
    // Closing the connection first lets compaction work on a closed file and makes the size
    // measured below final.
    db.reset();
    const qint64 sizeBefore = QFileInfo(path).size();
    // Stale content at the temporary path, as left by an interrupted compaction; it must be
    // overwritten and then removed.
    test::writeAll(compactionTempPath(path), "rimasto da una compattazione interrotta");

    ASSERT_TRUE(CompactDataDb(path).ok());
    EXPECT_FALSE(QFileInfo::exists(compactionTempPath(path)));
    // No temporary or journal file may remain beside the data file.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"KalDatiV9.db"});
    EXPECT_LT(QFileInfo(path).size(), sizeBefore);

    Database after(path.toStdString(), OpenMode::ReadWrite);
    EXPECT_TRUE(looksLikeDataDatabase(after));
    EXPECT_EQ(counts(after), rows);
    EXPECT_EQ(count(after, "SELECT CAST(SUM(Chiusura) * 100 AS INTEGER) FROM Valori"), closes);
    EXPECT_EQ(after.indexNames("Titoli"), indexes);
    EXPECT_EQ(schemaVersion(after).value(), kSchemaVersion);
    // The highest key ever used was 40, and compaction must not let a new security take a lower
    // one.
    EXPECT_GT(*CreateSecurity(after, {"Nuovo", "TITOLO", "Milano", 0, {}, {}}), 40) << "keys are never reused";
}

// Each case prepares a file that cannot be compacted. The call must fail with the common prefix
// plus the case's reason, and leave both the file's bytes and the folder listing unchanged.
TEST(Compaction, FailureLeavesTheOriginalAndNoTemporaryFile) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> prepare;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"not a database", [](const QString& p) { test::writeAll(p, QByteArray(8192, 'k')); },
         "Il file non è un archivio di dati valido (file is not a database)."},
        {"another program's database",
         [](const QString& p) {
             // A valid SQLite database without the archive's tables; it closes when the lambda
             // returns.
             Database other(p.toStdString(), OpenMode::Create);
             other.exec("CREATE TABLE Clienti (Nome TEXT); INSERT INTO Clienti VALUES ('Rossi')");
         },
         "non contiene le tabelle dell'archivio"},
        {"temporary file that cannot be written",
         [](const QString& p) {
             Database data(p.toStdString(), OpenMode::Create);
             // In a void lambda a failing ASSERT only returns from the lambda, so the case still
             // runs.
             ASSERT_TRUE(createDataSchema(data).ok());
             // A folder in the way of the temporary file, with something in it: it cannot be removed.
             QDir().mkpath(compactionTempPath(p) + "/dentro");
         },
         "impossibile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const QString path = tmp.file("KalDatiV9.db");
        c.prepare(path);
        const QByteArray original = test::readAll(path);
        // AllEntries includes folders, so the folder blocking the temporary path must still be
        // there afterwards.
        const QStringList files = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        const Result<void> r = CompactDataDb(path);
        ASSERT_FALSE(r.ok());
        // rfind(prefix, 0) == 0 tests whether the message starts with the prefix.
        EXPECT_EQ(r.error().message.rfind("Compattazione del Database non eseguibile: ", 0), 0u) << r.error().message;
        EXPECT_NE(r.error().message.find(c.reason), std::string::npos) << r.error().message;
        EXPECT_EQ(test::readAll(path), original);
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), files);
    }
    // A missing source fails and creates nothing: the folder stays empty, so the file is not
    // created by opening it.
    TempFolder empty;
    EXPECT_FALSE(CompactDataDb(empty.file("Mancante.db")).ok());
    EXPECT_TRUE(QDir(empty.path()).isEmpty());
}

TEST_F(DataFile, CopyWritesACompleteArchiveAndReplacesAConfirmedTarget) {
    const std::int32_t eni = addSecurity(*db, "Eni", "Milano");
    const QString target = tmp.file("Copie/Copia.db");
    QDir().mkpath(tmp.file("Copie"));
    // The existing target stands for a file the user agreed to replace.
    test::writeAll(target, "un file che l'utente ha scelto di sostituire");

    // The third argument is the system database path, which the copy refuses as a target.
    ASSERT_TRUE(CopyDataDb(*db, target, tmp.file("Kalviren.db")).ok());
    // Only the copy remains in the target folder, with no temporary file beside it.
    EXPECT_EQ(QDir(tmp.file("Copie")).entryList(QDir::Files), QStringList{"Copia.db"});
    Database copy(target.toStdString(), OpenMode::ReadWrite);
    EXPECT_EQ(counts(copy), counts(*db));
    EXPECT_EQ(rowsOf(copy, eni), 9);

    // The source stays open and writable after the copy, and the copy is independent: it keeps its
    // 2 values.
    db->exec("DELETE FROM Valori");  // the source stays open and in use
    EXPECT_EQ(copy.rowCount("Valori"), 2);
}

TEST_F(DataFile, CopyRefusesTheSystemDatabaseAndTheCurrentFile) {
    const QString system = tmp.file("Kalviren.db");
    test::writeAll(system, "il database di sistema");
    struct Case {
        QString target;
        const char* message;
    };
    // The exact system path, the same file spelled with a "." segment, and the current data file
    // spelled through "sub/..". The check must resolve such segments before comparing, and the
    // second case only checks the shorter prefix.
    const std::vector<Case> cases = {
        {system, "Copia del Database non autorizzata. Non è possibile copiare il Database Dati sul Database di "
                 "Sistema !!!"},
        {tmp.path() + "./Kalviren.db", "Copia del Database non autorizzata."},
        {tmp.path() + "sub/../KalDatiV9.db", "Copia del Database non eseguibile. Il file scelto è il Database Dati "
                                             "corrente"},
    };
    // The data file's bytes are read before any attempt, so no refused copy may change it.
    const QByteArray data = test::readAll(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const Result<void> r = CopyDataDb(*db, c.target, system);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message.rfind(c.message, 0), 0u) << r.error().message;
    }
    // No refusal may write over the system database.
    EXPECT_EQ(test::readAll(system), "il database di sistema");
    EXPECT_EQ(test::readAll(path), data);
}

// ---- "Ultimo Database" ---------------------------------------------------------------------------

TEST(UltimoDatabase, RelativeInsideTheProgramFolderAbsoluteOutside) {
    TempFolder tmp;
    // The trailing slash is given here; the last check passes the folder without it.
    const QString home = tmp.file("home/");
    struct Case {
        QString path;
        QString expected;
    };
    // Inside the folder the value is stored relative to it, ".." included; outside it the path is
    // kept absolute. home2 only shares home's leading characters, so the match must be on whole
    // folder names.
    const std::vector<Case> cases = {
        {home + "KalDatiV9.db", "KalDatiV9.db"},
        {home + "Archivi/Vecchio.db", "Archivi/Vecchio.db"},
        {home + "Archivi/../Altro.db", "Altro.db"},
        {tmp.file("Altrove/Dati.db"), tmp.file("Altrove/Dati.db")},
        {tmp.file("home2/Dati.db"), tmp.file("home2/Dati.db")},  // a folder whose name only begins alike
    };
    for (const Case& c : cases) EXPECT_EQ(store::ultimoDatabaseValue(home, c.path), c.expected) << c.path.toStdString();
    EXPECT_EQ(store::ultimoDatabaseValue(tmp.file("home"), home + "KalDatiV9.db"), "KalDatiV9.db")
        << "a folder given without its final slash";
}

// What is remembered finds the file again at the next start, inside or outside the program folder.
TEST(UltimoDatabase, StartUpFindsWhatWasRemembered) {
    TempFolder tmp;
    const QString home = tmp.file("home/");
    // Each file is created empty before the round trip. The remembered value, relative for the
    // file inside home and absolute for the one outside, must lead chooseDataDbPath back to the
    // same path.
    for (const QString& file : {home + "Archivi/Vecchio.db", tmp.file("Altrove/Dati.db")}) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        test::writeAll(file, "");
        EXPECT_EQ(app::chooseDataDbPath(home, store::ultimoDatabaseValue(home, file)), file) << file.toStdString();
    }
}
