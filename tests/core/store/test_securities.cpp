// Creating a security with its defaults and deleting it with every row that refers to it.

#include "store/parametertable.h"
#include "store/schema.h"
#include "store/securities.h"

#include <gtest/gtest.h>

using namespace kalviren;
using namespace kalviren::store;

namespace {

// This helper returns a value, so it uses EXPECT_TRUE; ASSERT_TRUE only works in functions
// returning void. A failed schema is recorded and the test goes on.
Database dataDb() {
    Database db(":memory:", OpenMode::Create);
    EXPECT_TRUE(createDataSchema(db).ok());
    return db;
}

// Titoli is keyed by RN and every other table by RNTitolo. The table name is pasted into the SQL,
// so it must come from kTables.
std::int64_t count(Database& db, const std::string& table, std::int32_t rn) {
    Statement st(db, "SELECT COUNT(*) FROM " + table + " WHERE " + (table == "Titoli" ? "RN" : "RNTitolo") + " = ?1");
    st.bind(1, rn);
    st.step();
    return st.getInt64(0);
}

// Titoli plus every table fillDependents writes to: the tables a deletion must clear.
const char* const kTables[] = {"Titoli",  "ElementiGrafici",   "DatiGenetico", "SLeTP",
                               "Allarmi", "Valori", "TitoliPortafoglio", "Operazioni"};

// Gives the security at least one row in each dependent table (two in Valori), all in portfolio 1,
// so a deletion has something to remove everywhere.
void fillDependents(Database& db, std::int32_t rn) {
    const std::string r = std::to_string(rn);
    db.exec("INSERT INTO ElementiGrafici (RNTitolo) VALUES (" + r + ")");
    db.exec("INSERT INTO DatiGenetico (RNTitolo, Descrizione) VALUES (" + r + ", 'run " + r + "')");
    db.exec("INSERT INTO SLeTP (RNTitolo) VALUES (" + r + ")");
    db.exec("INSERT INTO Allarmi (RNTitolo) VALUES (" + r + ")");
    db.exec("INSERT INTO Valori (RNTitolo, Data) VALUES (" + r + ", 45000), (" + r + ", 45001)");
    db.exec("INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (1, " + r + ", 1)");
    db.exec("INSERT INTO Operazioni (RNPortafoglio, RNTitolo) VALUES (1, " + r + ")");
}

}  // namespace

// The new row gets the trimmed name, the code in Ticker3 with Ticker1 left empty, and the chart
// model in Aux1. It also gets fixed defaults: ADX and RSI periods of 14, the two thresholds at 0,
// Bollinger 2, and PreferenzaTS "RSI".
TEST(Securities, CreateSetsTheDefaultsTheCodeAndTheChartModel) {
    Database db = dataDb();
    auto rn = CreateSecurity(db, {"  Eni ", "TITOLO", "S&P/MIB", 3, "ENI.MI", "Analisi Candlestick 6 Mesi"});
    ASSERT_TRUE(rn.ok()) << rn.error().message;
    Statement st(db, "SELECT Nome, Ticker3, Ticker1, Aux1, GGBaseADX, GGMediaADX, TSSecSogliaPercVolatilita, "
                     "TSSecSogliaPercADX, GGBaseRSI, NSTDDEVBollinger, PreferenzaTS FROM Titoli WHERE RN = ?1");
    st.bind(1, *rn);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getText(0), "Eni");
    EXPECT_EQ(st.getText(1), "ENI.MI");
    EXPECT_EQ(st.getText(2), "");
    EXPECT_EQ(st.getText(3), "Analisi Candlestick 6 Mesi");
    EXPECT_EQ(st.getInt(4), 14);
    EXPECT_EQ(st.getInt(5), 14);
    EXPECT_EQ(st.getDouble(6), 0.0);
    EXPECT_EQ(st.getDouble(7), 0.0);
    EXPECT_EQ(st.getInt(8), 14);
    EXPECT_EQ(st.getFloat(9), 2.0f);
    EXPECT_EQ(st.getText(10), "RSI");

    // Every parameter the new security is given names a real field of Titoli.
    const auto columns = db.columnNames("Titoli");
    // Every parameter field must name a real Titoli column.
    for (const ParameterField& f : parameterFields())
        EXPECT_NE(std::find(columns.begin(), columns.end(), std::string(f.column)), columns.end()) << f.column;
}

// b has the same dependents as a, so a deletion keyed on the wrong RN would show up as b losing
// rows.
TEST(Securities, DeleteLeavesTheRnInNoTableAndOthersUntouched) {
    Database db = dataDb();
    const std::int32_t a = *CreateSecurity(db, {"A", "TITOLO", "X", 0, {}, {}});
    const std::int32_t b = *CreateSecurity(db, {"B", "TITOLO", "X", 0, {}, {}});
    fillDependents(db, a);
    fillDependents(db, b);
    ASSERT_TRUE(DeleteSecurityRows(db, a).ok());
    for (const char* t : kTables) {
        EXPECT_EQ(count(db, t, a), 0) << t;
        EXPECT_GT(count(db, t, b), 0) << t;
    }
}

// The trigger aborts any delete on Operazioni. The test needs the error to carry the trigger's
// text and every row of a to be present in every table afterwards, with all the earlier deletions
// undone together.
TEST(Securities, AFailureHalfWayLeavesEverything) {
    Database db = dataDb();
    const std::int32_t a = *CreateSecurity(db, {"A", "TITOLO", "X", 0, {}, {}});
    fillDependents(db, a);
    // Operazioni is deleted last: make it fail, and the earlier deletions must come back.
    db.exec("CREATE TRIGGER blocca BEFORE DELETE ON Operazioni BEGIN SELECT RAISE(ABORT, 'bloccato'); END");
    auto r = DeleteSecurityRows(db, a);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("bloccato"), std::string::npos);
    for (const char* t : kTables) EXPECT_GT(count(db, t, a), 0) << t;
}
