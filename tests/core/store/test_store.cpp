// The store layer and the layout of both database files.

#include "store/database.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

using namespace kalviren;
using namespace kalviren::store;

namespace {

// Opens an in-memory database and builds the data schema in it. A failed creation is only recorded
// with its message, and the database is still returned, so the test goes on and its own checks
// fail after it.
Database memoryDataDb() {
    Database db(":memory:", OpenMode::Create);
    auto created = createDataSchema(db);
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error().message);
    return db;
}

// Steps once and reads the first column as a 64-bit integer, so it suits single-value queries such
// as COUNT(*). An empty result is recorded by the EXPECT_TRUE, but the read still runs.
std::int64_t scalar(Database& db, std::string_view sql) {
    Statement st(db, sql);
    EXPECT_TRUE(st.step());
    return st.getInt64(0);
}

// Builds a Titoli of the previous layout: the current one without the given newer fields.
Database dataDbWithout(std::initializer_list<std::string_view> missing) {
    Database db(":memory:", OpenMode::Create);
    const std::vector<std::string_view> skip(missing);
    // createTableSql writes the CREATE TABLE for Titoli from its table description, leaving out
    // each column named in skip.
    db.exec(createTableSql(*findTable("Titoli"), skip));
    // Two existing rows give the upgrade something to fill.
    db.exec("INSERT INTO Titoli (Nome, Tipo) VALUES ('ENI', 'TITOLO'), ('FTSE MIB', 'INDICE')");
    return db;
}

}  // namespace

TEST(StoreStatement, BindsAndReadsEveryKind) {
    Database db(":memory:", OpenMode::Create);
    db.exec("CREATE TABLE t (i INTEGER, r REAL, s TEXT, n TEXT)");
    Statement ins(db, "INSERT INTO t VALUES (?1, ?2, ?3, ?4)");
    // The chained binds fill ?1 to ?4 in order, each by its C++ type. The five billion does not
    // fit 32 bits, so a narrowing path would show. The QString carries a non-ASCII letter.
    // bindNull(4) then replaces the std::string with NULL.
    ins.bindAll(std::int64_t{5'000'000'000}, 0.1f, QStringLiteral("perché"), std::string("x")).bindNull(4).execute();
    Statement sel(db, "SELECT i, r, s, n FROM t");
    ASSERT_TRUE(sel.step());
    EXPECT_EQ(sel.getInt64(0), 5'000'000'000);
    EXPECT_EQ(sel.getFloat(1), 0.1f);  // a single kept as REAL reads back to the same float
    EXPECT_EQ(sel.getText(2), QStringLiteral("perché"));
    EXPECT_TRUE(sel.isNull(3));
    // Only one row was inserted, so the second step reports the end.
    EXPECT_FALSE(sel.step());
}

TEST(StoreStatement, ErrorsCarryTheEngineReason) {
    Database db(":memory:", OpenMode::Create);
    // An unknown table already fails when the statement is prepared, as a thrown DbError.
    EXPECT_THROW(Statement(db, "SELECT * FROM nessuna"), DbError);
    // guarded turns a thrown DbError into a failed Result, and the label passed in becomes the
    // error's where.
    auto r = guarded("prova", [&] { db.exec("INSERT INTO nessuna VALUES (1)"); });
    ASSERT_FALSE(r.ok());
    // The message gives the engine's result code and, in parentheses, the engine's own text.
    EXPECT_EQ(r.error().message, "Errore dell'archivio n. 1 (no such table: nessuna)");
    EXPECT_EQ(r.error().where, "prova");
}

TEST(StoreTransaction, ATransactionLostToAFullDiskReportsTheFullDisk) {
    // A full disk inside a transaction makes the engine roll it back on its own: the savepoint
    // statements that follow fail with "no such savepoint", and that must not hide the cause.
    Database db(":memory:", OpenMode::Create);
    db.exec("CREATE TABLE t (x BLOB)");
    // Capping the in-memory file at 20 pages makes the 3000-byte blobs fill it well before the 100
    // inserts end.
    db.exec("PRAGMA max_page_count = 20");
    auto r = guarded("prova", [&] {
        Transaction tx(db);
        db.exec("SAVEPOINT voce");
        try {
            Statement ins(db, "INSERT INTO t VALUES (randomblob(3000))");
            for (int i = 0; i < 100; ++i) ins.execute();
        } catch (const DbError&) {
            db.exec("ROLLBACK TO voce");  // fails: the engine has rolled everything back
            db.exec("RELEASE voce");
        }
        // commit still runs after the savepoint statements in the catch. The expected message
        // below shows that the full-disk error, not a later "no such savepoint", is the one
        // reported.
        tx.commit();
    });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Il disco è pieno: non è stato possibile scrivere nell'archivio "
                                 "(database or disk is full)");
    // Nothing of the transaction survives, not even the inserts that fitted before the disk
    // filled.
    EXPECT_EQ(db.rowCount("t"), 0);

    // Once a new transaction runs, an unrelated savepoint mistake reads as what it is.
    db.exec("PRAGMA max_page_count = 1000000");
    auto again = guarded("prova", [&] {
        Transaction tx(db);
        db.exec("INSERT INTO t VALUES (1)");
        db.exec("RELEASE inesistente");
    });
    ASSERT_FALSE(again.ok());
    // Only a substring is checked: the point is that the engine's own reason comes through, not a
    // full-disk message carried over from before.
    EXPECT_NE(again.error().message.find("no such savepoint: inesistente"), std::string::npos) << again.error().message;
}

TEST(StoreTransaction, RollsBackUnlessCommitted) {
    Database db = memoryDataDb();
    {
        // Leaving scope without commit() rolls the insert back in the destructor.
        Transaction tx(db);
        db.exec("INSERT INTO Titoli (Nome) VALUES ('A')");
    }
    EXPECT_EQ(db.rowCount("Titoli"), 0);
    // The duplicate Valori insert throws, so commit() is never reached. The destructor then undoes
    // both the Titoli row and the first Valori row.
    auto failed = guarded("", [&] {
        Transaction tx(db);
        db.exec("INSERT INTO Titoli (Nome) VALUES ('B')");
        db.exec("INSERT INTO Valori (RNTitolo, Data) VALUES (1, 100)");
        db.exec("INSERT INTO Valori (RNTitolo, Data) VALUES (1, 100)");  // breaks the one-row-per-day key
        tx.commit();
    });
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(db.rowCount("Titoli"), 0);
    EXPECT_EQ(db.rowCount("Valori"), 0);
    {
        Transaction tx(db);
        db.exec("INSERT INTO Titoli (Nome) VALUES ('C')");
        tx.commit();
    }
    EXPECT_EQ(db.rowCount("Titoli"), 1);
}

TEST(StoreTransaction, ATransactionInsideAnotherUndoesOnlyItsOwnStatements) {
    Database db = memoryDataDb();
    {
        Transaction outer(db);
        db.exec("INSERT INTO Titoli (Nome) VALUES ('A')");
        {
            // Inside an open transaction, a second Transaction undoes only its own statements when
            // it is not committed.
            Transaction inner(db);
            db.exec("INSERT INTO Titoli (Nome) VALUES ('B')");
        }  // not committed: B goes, A stays
        {
            Transaction inner(db);
            db.exec("INSERT INTO Titoli (Nome) VALUES ('C')");
            inner.commit();
        }
        outer.commit();
    }
    // A and C are kept, and B is gone.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM Titoli WHERE Nome IN ('A', 'C')"), 2);
    EXPECT_EQ(db.rowCount("Titoli"), 2);
    {
        Transaction outer(db);
        {
            Transaction inner(db);
            db.exec("INSERT INTO Titoli (Nome) VALUES ('D')");
            inner.commit();
        }
    }  // the outer one rolls back what its committed inner one kept
    // D is gone: an inner commit only takes effect if the outer transaction commits too.
    EXPECT_EQ(db.rowCount("Titoli"), 2);
}

// inTransaction commits when the callable returns a success and rolls back when it returns an
// error or throws. The callable may return Result<T>, Result<void> or nothing (see the third
// call).
TEST(StoreTransaction, InTransactionCommitsOnSuccessAndRollsBackOnAnError) {
    Database db = memoryDataDb();
    const auto insert = [&](const char* nome) {
        // Each insert is wrapped in guarded, so an SQL failure comes back as a Result with where
        // "Titoli" instead of a throw.
        return guarded("Titoli", [&] { db.exec(std::string("INSERT INTO Titoli (Nome) VALUES ('") + nome + "')"); });
    };
    auto kept = inTransaction(db, "prova", [&]() -> Result<int> {
        if (auto r = insert("A"); !r) return r.error();
        return 7;
    });
    ASSERT_TRUE(kept.ok());
    // The callable's value, 7, comes back through the Result.
    EXPECT_EQ(*kept, 7);

    auto refused = inTransaction(db, "prova", [&]() -> Result<void> {
        if (auto r = insert("B"); !r) return r.error();
        return makeError("rifiutato", "Titoli");  // a rule of the caller's: B must not stay
    });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "rifiutato");

    auto failed = inTransaction(db, "prova", [&] {
        db.exec("INSERT INTO Titoli (Nome) VALUES ('C')");
        db.exec("INSERT INTO nessuna VALUES (1)");  // a failing statement: its Error, at `where`
    });
    ASSERT_FALSE(failed.ok());
    // A thrown failure is reported at inTransaction's where ("prova").
    EXPECT_EQ(failed.error().where, "prova");

    // Nested: the inner failure goes, the outer work stays.
    auto nested = inTransaction(db, "prova", [&]() -> Result<void> {
        if (auto r = insert("D"); !r) return r.error();
        auto inner = inTransaction(db, "interna", [&]() -> Result<void> {
            if (auto r = insert("E"); !r) return r.error();
            return makeError("no");
        });
        EXPECT_FALSE(inner.ok());
        // The outer callable ignores the inner error and succeeds, so D is kept while the inner
        // rollback removes E.
        return {};
    });
    ASSERT_TRUE(nested.ok());

    std::vector<QString> names;
    Statement st(db, "SELECT Nome FROM Titoli ORDER BY Nome");
    while (st.step()) names.push_back(st.getText(0));
    // Rows B, C and E were rolled back, which leaves A and D.
    EXPECT_EQ(names, (std::vector<QString>{"A", "D"}));
}

TEST(StoreOpen, ReadWriteNeverCreatesAFile) {
    // ReadWrite on a path whose folder does not exist must fail rather than create the file. The
    // error's where is the path.
    auto r = Database::open("/nonexistent-folder/KalDatiV9.db", OpenMode::ReadWrite);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().where, "/nonexistent-folder/KalDatiV9.db");
}

TEST(Schema, TitoliHasTheSixtyEightFieldsOfTheCurrentLayout) {
    Database db = memoryDataDb();
    const auto columns = db.columnNames("Titoli");
    // Sixty-eight columns, from RN to OperativitaLungo, including the four fields that the upgrade
    // adds.
    EXPECT_EQ(columns.size(), 68u);
    EXPECT_EQ(columns.front(), "RN");
    EXPECT_EQ(columns.back(), "OperativitaLungo");
    for (const char* f : {"GGBaseADX", "GGMediaADX", "TSSecSogliaPercVolatilita", "TSSecSogliaPercADX"})
        EXPECT_NE(std::find(columns.begin(), columns.end(), f), columns.end()) << f;
}

TEST(Schema, EveryTableAndNamedIndexExists) {
    Database db = memoryDataDb();
    for (const char* t : {"Titoli", "Valori", "Portafogli", "TitoliPortafoglio", "Operazioni", "SLeTP", "Allarmi",
                          "ElementiGrafici", "DatiGenetico"})
        EXPECT_TRUE(db.tableExists(t)) << t;

    struct Expected {
        const char* table;
        std::set<std::string> indexes;
    };
    // Index names per table are compared as sets, so the order returned by indexNames does not
    // matter. An empty set means the table has no separately named index.
    const Expected expected[] = {
        {"Titoli", {"krn", "knm", "kt1", "kt2", "kt3", "kt4", "kt5", "kt6"}},
        {"Portafogli", {"krn_Portafogli"}},
        {"Valori", {}},  // "kdt" is the table's own key, below
        {"Operazioni", {"kope"}},
        {"DatiGenetico", {"kunico"}},
    };
    for (const auto& e : expected) {
        const auto names = db.indexNames(e.table);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), e.indexes) << e.table;
    }

    // The stored CREATE statement shows whether kdt is declared as the table's composite primary
    // key.
    Statement valori(db, "SELECT sql FROM sqlite_master WHERE name = 'Valori'");
    ASSERT_TRUE(valori.step());
    const std::string sql = valori.getString(0);
    EXPECT_NE(sql.find("CONSTRAINT kdt PRIMARY KEY (RNTitolo, Data)"), std::string::npos) << sql;

    Database sys(":memory:", OpenMode::Create);
    // Even with no command tips, the system schema gets the kid index on ToolTip and one seeded
    // row in each of its settings tables.
    ASSERT_TRUE(createSystemSchema(sys, "x", {}).ok());
    EXPECT_EQ(sys.indexNames("ToolTip"), std::vector<std::string>{"kid"});
    EXPECT_EQ(sys.rowCount("TradingSystems"), 1);
    EXPECT_EQ(sys.rowCount("Preferenze"), 1);
}

TEST(Schema, TextComparesWithoutCaseAndValoriKeepsOneRowPerDay) {
    Database db = memoryDataDb();
    db.exec("INSERT INTO Titoli (Nome, Tipo, Ticker3) VALUES ('Eni', 'titolo', 'eni.mi')");
    // Lower-case values match upper-case literals in Tipo, Ticker3 and Nome, so these columns
    // compare without case.
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM Titoli WHERE Tipo = 'TITOLO' AND Ticker3 = 'ENI.MI'"), 1);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM Titoli WHERE Nome = 'ENI'"), 1);

    db.exec("INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (1, 45000, 10)");
    // The key is the (RNTitolo, Data) pair: the same day for a different security is accepted.
    db.exec("INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (2, 45000, 10)");  // another security, same day
    // The same pair again breaks the key and throws.
    EXPECT_THROW(db.exec("INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (1, 45000, 11)"), DbError);
}

TEST(Schema, KeysAreNeverReused) {
    Database db = memoryDataDb();
    db.exec("INSERT INTO Titoli (Nome) VALUES ('A'), ('B')");
    db.exec("DELETE FROM Titoli WHERE RN = 2");
    db.exec("INSERT INTO Titoli (Nome) VALUES ('C')");
    // After RN 2 is deleted, the next row gets 3 rather than reusing 2.
    EXPECT_EQ(db.lastInsertRowId(), 3);
}

TEST(Schema, NewRowsTakeZeroDefaults) {
    Database db = memoryDataDb();
    db.exec("INSERT INTO Titoli (Nome) VALUES ('A')");
    // None of these columns was set by the insert, so each reads its default.
    Statement st(db, "SELECT GGBaseRSI, AttivazioneTSPr, NSTDDEVBollinger, Paniere FROM Titoli");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), 0);
    EXPECT_FALSE(st.getBool(1));
    EXPECT_EQ(st.getFloat(2), 0.0f);
    // An unset text reads back as a null QString.
    EXPECT_EQ(st.getText(3), QString());
}

TEST(SchemaUpgrade, PreviousLayoutGainsTheFourFieldsFilled) {
    struct Case {
        const char* name;
        std::vector<std::string_view> missing;
        // added is the count that UpgradeDataSchema must report: one per column left out.
        int added;
    };
    const std::vector<Case> cases = {
        {"previous layout, 66 fields",
         {"TSSecSogliaPercVolatilita", "GGBaseADX", "GGMediaADX", "TSSecSogliaPercADX"},
         4},
        {"partial: only the ADX period missing", {"GGBaseADX"}, 1},
        {"partial: two fields missing", {"GGMediaADX", "TSSecSogliaPercADX"}, 2},
        {"current layout", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = [&] {
            Database d(":memory:", OpenMode::Create);
            d.exec(createTableSql(*findTable("Titoli"), c.missing));
            d.exec("INSERT INTO Titoli (Nome) VALUES ('ENI'), ('FTSE MIB')");
            return d;
        }();
        // Rows of the current layout keep whatever they hold.
        if (c.missing.empty()) db.exec("UPDATE Titoli SET GGBaseADX = 9");
        auto up = UpgradeDataSchema(db);
        ASSERT_TRUE(up.ok()) << up.error().message;
        EXPECT_EQ(*up, c.added);
        // Whatever was missing, the table ends at 68 columns.
        EXPECT_EQ(db.columnNames("Titoli").size(), 68u);

        Statement st(db, "SELECT TSSecSogliaPercVolatilita, GGBaseADX, GGMediaADX, TSSecSogliaPercADX FROM Titoli");
        while (st.step()) {
            for (int col = 0; col < 4; ++col) {
                // This relies on titoliUpgradeFields() listing the four fields in the same order
                // as the SELECT below.
                const bool wasMissing = std::find(c.missing.begin(), c.missing.end(),
                                                  titoliUpgradeFields()[static_cast<std::size_t>(col)].name) !=
                                        c.missing.end();
                if (wasMissing) {
                    EXPECT_EQ(st.getInt(col), titoliUpgradeFields()[static_cast<std::size_t>(col)].fill);
                    const int newSecurity[] = {0, 14, 14, 0};  // what a new security gets in these four
                    // The fill values, 0, 14, 14 and 0, equal what a newly created security gets
                    // in these fields.
                    EXPECT_EQ(st.getInt(col), newSecurity[col]);
                }
            }
            if (c.missing.empty()) {
                EXPECT_EQ(st.getInt(1), 9);
            }
        }
        auto again = UpgradeDataSchema(db);
        ASSERT_TRUE(again.ok());
        // A second run adds nothing, so the upgrade can run on every open.
        EXPECT_EQ(*again, 0) << "a second run changes nothing";
    }
}

TEST(SchemaUpgrade, SixtySixFieldTableReadsZeroFourteenFourteenZero) {
    // The previous layout also carried two fields that nothing reads; they stay as they are.
    Database db = dataDbWithout({"TSSecSogliaPercVolatilita", "GGBaseADX", "GGMediaADX", "TSSecSogliaPercADX"});
    // With the four newer fields left out, 64 columns plus these two make 66.
    db.exec("ALTER TABLE Titoli ADD COLUMN Aux2 TEXT");
    db.exec("ALTER TABLE Titoli ADD COLUMN Aux3 TEXT");
    ASSERT_EQ(db.columnNames("Titoli").size(), 66u);
    ASSERT_TRUE(UpgradeDataSchema(db).ok());
    Statement st(db, "SELECT TSSecSogliaPercVolatilita, GGBaseADX, GGMediaADX, TSSecSogliaPercADX FROM Titoli");
    int rows = 0;
    while (st.step()) {
        ++rows;
        EXPECT_EQ(st.getDouble(0), 0.0);
        EXPECT_EQ(st.getInt(1), 14);
        EXPECT_EQ(st.getInt(2), 14);
        EXPECT_EQ(st.getDouble(3), 0.0);
    }
    EXPECT_EQ(rows, 2);
    // The count is 66 plus the 4 added; Aux2 and Aux3 stay.
    EXPECT_EQ(db.columnNames("Titoli").size(), 70u);
    // The upgrade also records the current schema version.
    EXPECT_EQ(schemaVersion(db).value(), kSchemaVersion);
}

TEST(SchemaQueries, NamedOrdersPrepareAndSort) {
    Database db = memoryDataDb();
    db.exec("INSERT INTO Titoli (Nome, Paniere, Tipo) VALUES ('b', 'X', 'TITOLO'), ('A', 'X', 'titolo'), "
            "('C', 'A', 'INDICE')");
    Statement st(db, queries::kSecuritiesForLists);
    std::vector<QString> names;
    // In this query the name is the second column.
    const int nome = 1;
    while (st.step()) names.push_back(st.getText(nome));
    // C differs from the others in both Paniere and Tipo, so this fixes only that it comes first.
    // A before b shows that names sort without case.
    EXPECT_EQ(names, (std::vector<QString>{"C", "A", "b"}));
    for (std::string_view q : {queries::kSecuritiesByName, queries::kPortfolios, queries::kPortfolioSecurities,
                               queries::kSecurityValues, queries::kSecurityValuesInRange, queries::kAlarms,
                               queries::kLevels, queries::kDrawings, queries::kOptimiserResults,
                               queries::kAllValuesForRecomputation, queries::kOperationsByDtQuota}) {
        // Each named query only needs to prepare against the current schema; its rows are not
        // checked.
        EXPECT_NO_THROW(Statement(db, q)) << q;
    }
}
