#include "store/securities.h"

#include "base/texthelpers.h"

namespace kalviren::store {

namespace {

// The identity fields of a security with their widths in twips; RN is hidden and locked.
struct ColumnLayout {
    const char* field;
    int twips;
};
constexpr ColumnLayout kLayout[] = {
    {"RN", 300},        {"Nome", 3000},     {"Paniere", 1000},  {"Tipo", 2200},
    {"Commento", 2000}, {"Ticker1", 1500},  {"Ticker2", 1500},  {"Ticker3", 1500},
    {"Ticker4", 1500},  {"Ticker5", 1500},  {"Ticker6", 1500},
};


constexpr ParameterDefault kDefaults[] = {
    {"GGMediaM1", 20},
    {"GGMediaM2", 50},
    {"GGMediaM3", 200},
    {"AttivazioneMM1", -1},
    {"AttivazioneMM2", -1},
    {"AttivazioneMM3", 0},
    {"GGBaseRSI", 14},
    {"GGMediaMRSI", 9},
    {"GGBaseROC", 10},
    {"GGMediaMROC", 9},
    {"GGMediaMMACD", 9},
    {"GGPistaC", 20},
    {"GGMediaPistaC", 9},
    {"GGMediaVolume", 20},
    {"GGBaseStocastico", 14},
    {"GGMediaStocastico", 3},
    {"GGMediaOBV", 20},
    {"GGBaseBollinger", 20},
    {"NSTDDEVBollinger", 2},
    {"GGBaseVolatilita", 20},
    {"GGMediaVolatilita", 9},
    {"GGBaseADX", 14},
    {"GGMediaADX", 14},
    {"AttivazioneTSPr", 0},
    {"TipoTSPr", -1},
    {"TSPrGGBaseRSI", 14},
    {"TSPrSogliaRSI", 50},
    {"TSPrGGBaseROC", 10},
    {"TSPrGGMediaMROC", 9},
    {"TSPrGGMediaM1", 20},
    {"TSPrGGMediaM2", 50},
    {"AttivazioneTSSec", 0},
    {"TSSecSogliaPercRSI", 0},
    {"TSSecSogliaPercROC", 0},
    {"TSSecSogliaPercMACD", 0},
    {"TSSecSogliaPercPC", 0},
    {"TSSecSogliaPercStocastico", 0},
    {"TSSecSogliaPercOBV", 0},
    {"TSSecSogliaPercVolatilita", 0},
    {"TSSecSogliaPercADX", 0},
    {"TSCommissInFisse", 0},
    {"TSCommissInPerc", 0},
    {"TSCommissOutFisse", 0},
    {"TSCommissOutPerc", 0},
    {"FlagTrading", 0},
    {"AllarmePerfUp", 0},
    {"AllarmePerfDown", 0},
    {"AllarmeSL", -1},
    {"AllarmeTP", -1},
    {"AllarmeTSPr", 0},
    {"AllarmeTSSec", 0},
};

// The tables that refer to a security, in the order their rows are deleted.
constexpr std::string_view kDependentTables[] = {"ElementiGrafici", "DatiGenetico", "SLeTP",     "Allarmi",
                                                 "Valori",          "TitoliPortafoglio", "Operazioni"};

}  // namespace

std::span<const ParameterDefault> newSecurityDefaults() { return kDefaults; }

Result<std::int32_t> CreateSecurity(Database& db, const NewSecurity& s) {
    return guarded("Titoli", [&]() -> std::int32_t {
        std::string columns = "Nome, Tipo, Paniere, PreferenzaTS";
        std::string values = "?1, ?2, ?3, 'RSI'";
        for (const ParameterDefault& d : kDefaults) {
            columns.append(", ").append(d.field);
            values.append(", ").append(std::to_string(d.value));
        }
        if (s.tickerField >= 1 && s.tickerField <= 6) {
            columns.append(", Ticker").append(std::to_string(s.tickerField));
            values.append(", ?4");
        }
        if (!s.aux1.isEmpty()) {
            columns.append(", Aux1");
            values.append(", ?5");
        }
        Statement st(db, "INSERT INTO Titoli (" + columns + ") VALUES (" + values + ")");
        st.bind(1, base::DbText(s.nome)).bind(2, base::DbText(s.tipo)).bind(3, base::DbText(s.paniere));
        if (s.tickerField >= 1 && s.tickerField <= 6) st.bind(4, base::DbText(s.ticker));
        if (!s.aux1.isEmpty()) st.bind(5, base::DbText(s.aux1.left(30)));
        st.execute();
        return static_cast<std::int32_t>(db.lastInsertRowId());
    });
}

Result<std::int32_t> findSecurityByTicker(Database& db, int field, const QString& code) {
    if (field < 1 || field > 6) return makeError("Il campo Ticker" + std::to_string(field) + " non esiste.", "Titoli");
    return guarded("Titoli", [&]() -> std::int32_t {
        Statement st(db, "SELECT RN FROM Titoli WHERE Ticker" + std::to_string(field) +
                             " = ?1 COLLATE NOCASE ORDER BY RN LIMIT 1");
        st.bind(1, code);
        return st.step() ? static_cast<std::int32_t>(st.getInt64(0)) : 0;
    });
}

void deleteDependentRows(Database& db, std::int32_t rn) {
    for (std::string_view table : kDependentTables) {
        Statement st(db, "DELETE FROM " + std::string(table) + " WHERE RNTitolo = ?1");
        st.bind(1, rn).execute();
    }
}

Result<void> DeleteSecurityRows(Database& db, std::int32_t rn) {
    return guarded("eliminazione del Titolo", [&] {
        Transaction tx(db);
        deleteDependentRows(db, rn);
        Statement st(db, "DELETE FROM Titoli WHERE RN = ?1");
        st.bind(1, rn).execute();
        tx.commit();
    });
}

GridQuery securitiesGridQuery() {
    std::vector<GridColumn> columns;
    for (const ColumnLayout& c : kLayout) {
        GridColumn column = schemaColumn("Titoli", c.field);
        column.widthTwips = c.twips;
        column.hidden = column.locked = (std::string_view(c.field) == "RN");
        columns.push_back(column);
    }
    return makeGridQuery(
        "SELECT RN, Nome, Paniere, Tipo, Commento, Ticker1, Ticker2, Ticker3, Ticker4, Ticker5, Ticker6 "
        "FROM Titoli ORDER BY Tipo, Paniere, Nome",
        std::move(columns));
}

}  // namespace kalviren::store
