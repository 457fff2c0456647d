#include "store/schema.h"

#include "store/parametertable.h"

#include <algorithm>
#include <array>
#include <set>

namespace kalviren::store {

namespace {

using T = FieldType;

// Titoli: the identity of a security, then every row of the parameter table, then the default
// chart model and the trading notes.
constexpr FieldDef kTitoliIdentity[] = {
    {"RN", T::AutoKey},      {"Nome", T::Text},    {"Paniere", T::Text}, {"Tipo", T::Text},
    {"Commento", T::Text},   {"Ticker1", T::Text}, {"Ticker2", T::Text}, {"Ticker3", T::Text},
    {"Ticker4", T::Text},    {"Ticker5", T::Text}, {"Ticker6", T::Text},
};

constexpr FieldDef kTitoliNotes[] = {
    {"Aux1", T::Text},      {"NoteBreve", T::Text}, {"OperativitaBreve", T::Text},
    {"NoteLungo", T::Text}, {"OperativitaLungo", T::Text},
};

// The return after the switch covers a value outside the four enumerators.
constexpr FieldType columnType(ParameterKind kind) {
    switch (kind) {
    case ParameterKind::Integer: return T::Integer;
    case ParameterKind::Single: return T::Single;
    case ParameterKind::Boolean: return T::Boolean;
    case ParameterKind::Text: return T::Text;
    }
    return T::Text;
}

constexpr auto kTitoli = [] {
    // The array length is the sum of the three parts, so n ends exactly at the last slot and no
    // default entry is left.
    std::array<FieldDef, std::size(kTitoliIdentity) + kParameterFields.size() + std::size(kTitoliNotes)> fields{};
    std::size_t n = 0;
    for (const FieldDef& f : kTitoliIdentity) fields[n++] = f;
    for (const ParameterField& p : kParameterFields) fields[n++] = {p.column, columnType(p.kind())};
    for (const FieldDef& f : kTitoliNotes) fields[n++] = f;
    return fields;
}();

// No AutoKey: the table's key is kdt, declared inside CREATE TABLE by createTableSql.
constexpr FieldDef kValori[] = {
    {"RNTitolo", T::Long}, {"Data", T::Date},    {"Apertura", T::Single}, {"Massimo", T::Single},
    {"Minimo", T::Single}, {"Chiusura", T::Single}, {"Volume", T::Single},   {"Differenza", T::Single},
};

constexpr FieldDef kPortafogli[] = {
    {"RN", T::AutoKey},          {"Nome", T::Text},           {"Gestore", T::Text},
    {"Tipologia", T::Text},      {"Commento", T::Text},       {"Analisi", T::Text},
    {"PercAzionari", T::Single}, {"PercBilanciati", T::Single}, {"PercFlessibili", T::Single},
    {"PercLiquidita", T::Single}, {"PercObbligazionari", T::Single}, {"PercSicav", T::Single},
};

constexpr FieldDef kTitoliPortafoglio[] = {
    {"RN", T::AutoKey}, {"RNPortafoglio", T::Long}, {"RNTitolo", T::Long}, {"NP", T::Long},
};

constexpr FieldDef kOperazioni[] = {
    {"RN", T::AutoKey},          {"Data", T::Date},            {"RNPortafoglio", T::Long},
    {"RNTitolo", T::Long},       {"Tipo", T::Text},            {"Descrizione", T::Text},
    {"Importo", T::Double},      {"Quote", T::Double},         {"ValQuota", T::Double},
    {"DtQuota", T::Date},        {"RNOperazione", T::Long},    {"DtAcquisto", T::Date},
    {"TipoAcquisto", T::Text},   {"SpeseIn", T::Double},       {"SpeseOut", T::Double},
    {"SpeseSwitch", T::Double},  {"CommissioneIn", T::Double}, {"CommissioneOut1", T::Double},
    {"CommissioneOut2", T::Double}, {"CommissioneOut3", T::Double},
};

constexpr FieldDef kSLeTP[] = {
    {"RN", T::AutoKey}, {"RNTitolo", T::Long},  {"Tipo", T::Text},        {"Valore", T::Single},
    {"Note", T::Text},  {"Attivo", T::Boolean}, {"Scattato", T::Boolean},
};

constexpr FieldDef kAllarmi[] = {
    {"RNTitolo", T::Long}, {"Data", T::Date}, {"Ora", T::Text},     {"Tipo", T::Text},
    {"Valore", T::Single}, {"Note", T::Text}, {"Letto", T::Boolean},
};

constexpr FieldDef kElementiGrafici[] = {
    {"RN", T::AutoKey},      {"RNTitolo", T::Long},   {"Tipo", T::Text},     {"DataP1", T::Date},
    {"DataP2", T::Date},     {"DataP3", T::Date},     {"ValoreP1", T::Single}, {"ValoreP2", T::Single},
    {"ValoreP3", T::Single}, {"Testo", T::Text},      {"Colore", T::Long},   {"Spessore", T::Long},
    {"TipoVisualizzazione", T::Integer},
};

constexpr FieldDef kDatiGenetico[] = {
    {"RNTitolo", T::Long},       {"TipoTSPr", T::Integer},      {"DataElaborazione", T::Date},
    {"Descrizione", T::Text},    {"Iterazione", T::Integer},    {"Fitness", T::Double},
    {"TSPrGGBaseRSI", T::Integer}, {"TSPrSogliaRSI", T::Single}, {"TSPrGGBaseROC", T::Integer},
    {"TSPrGGMediaMROC", T::Integer}, {"TSPrGGMediaM1", T::Integer}, {"TSPrGGMediaM2", T::Integer},
};

constexpr FieldDef kTradingSystems[] = {
    {"MinutiIntAgg", T::Integer},  {"Importa", T::Integer},       {"CreaTitoli", T::Integer},
    {"TestAllarmi", T::Integer},   {"CancellaTXT", T::Integer},   {"Default", T::Text},
    {"DwnldYahooM30", T::Integer}, {"DwnldYahooMid", T::Integer}, {"DwnldYahooMNM", T::Integer},
    {"DwnldYahooMib", T::Integer}, {"DwnldYahooDAX", T::Integer}, {"DwnldYahooCAC", T::Integer},
    {"DwnldYahooFTS", T::Integer}, {"DwnldYahooNAS", T::Integer}, {"DwnldYahooDJI", T::Integer},
    {"ListaPagineT", T::Text},     {"ListaPagineF", T::Text},     {"Buy1", T::Text},
    {"Sell1", T::Text},
};

constexpr FieldDef kPreferenze[] = {
    {"FlagIntro", T::Integer},     {"FlagLivello1", T::Integer},  {"FlagLivello2", T::Integer},
    {"FlagLivello3", T::Integer},  {"DirMs", T::Text},            {"FlagWindowMS", T::Integer},
    {"FlagImportAll", T::Integer}, {"NumPeriodiAgg", T::Text},    {"FlagVerSplit", T::Integer},
    {"FlagCreaNuovi", T::Integer},
};

constexpr FieldDef kToolTip[] = {
    {"RN", T::AutoKey}, {"IDComando", T::Text}, {"Flag", T::Boolean}, {"Descrizione", T::Text}, {"Messaggio", T::Text},
};

// createDataSchema creates the tables in this order; findTable searches this array before the
// system one.
constexpr TableDef kDataTables[] = {
    {"Titoli", kTitoli},       {"Valori", kValori},   {"Portafogli", kPortafogli},
    {"TitoliPortafoglio", kTitoliPortafoglio},        {"Operazioni", kOperazioni},
    {"SLeTP", kSLeTP},         {"Allarmi", kAllarmi}, {"ElementiGrafici", kElementiGrafici},
    {"DatiGenetico", kDatiGenetico},
};

constexpr TableDef kSystemTables[] = {
    {"TradingSystems", kTradingSystems},
    {"Preferenze", kPreferenze},
    {"ToolTip", kToolTip},
};

// "kdt" keeps the one-row-per-day invariant: the key of Valori on the security, then the day, so
// that it serves the equality lookups and every read of one security's series in date order. As the
// table's own key (WITHOUT ROWID) it makes bulk imports about a sixth faster than a rowid table
// with a separate unique index, and reads of one series a little faster (bench/bench_store.cpp).
// "kope" is led by the date of the price used, the date at which a chart marks the operation.
constexpr IndexDef kDataIndexes[] = {
    {"krn", "Titoli", "RN", IndexKind::Unique},
    {"knm", "Titoli", "Nome", IndexKind::Plain},
    {"kt1", "Titoli", "Ticker1", IndexKind::Plain},
    {"kt2", "Titoli", "Ticker2", IndexKind::Plain},
    {"kt3", "Titoli", "Ticker3", IndexKind::Plain},
    {"kt4", "Titoli", "Ticker4", IndexKind::Plain},
    {"kt5", "Titoli", "Ticker5", IndexKind::Plain},
    {"kt6", "Titoli", "Ticker6", IndexKind::Plain},
    {"krn", "Portafogli", "RN", IndexKind::Unique},
    {"kdt", "Valori", "RNTitolo, Data", IndexKind::PrimaryKey},
    {"kope", "Operazioni", "DtQuota, RNPortafoglio, RNTitolo, Tipo", IndexKind::Plain},
    {"kunico", "DatiGenetico",
     "RNTitolo, TipoTSPr, DataElaborazione, Descrizione, TSPrGGBaseRSI, TSPrSogliaRSI, TSPrGGBaseROC, "
     "TSPrGGMediaMROC, TSPrGGMediaM1, TSPrGGMediaM2",
     IndexKind::Unique},
};

constexpr IndexDef kSystemIndexes[] = {
    {"kid", "ToolTip", "IDComando", IndexKind::Unique},
};

// The parameter columns older archives lack; each is added with its type and filled with what a
// new security starts with, as its row of the parameter table says.
constexpr std::string_view kAddedParameters[] = {"TSSecSogliaPercVolatilita", "GGBaseADX", "GGMediaADX",
                                                 "TSSecSogliaPercADX"};

// For each added name, finds its parameter row and takes the column type and fill value from it. A
// Boolean that starts nonzero is filled with -1; any other kind gets its initial value cast to
// int.
constexpr auto kUpgradeFields = [] {
    std::array<UpgradeField, std::size(kAddedParameters)> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        for (const ParameterField& p : kParameterFields) {
            if (p.column != kAddedParameters[i]) continue;
            const bool on = p.kind() == ParameterKind::Boolean && p.initial != 0;
            fields[i] = {p.column, columnType(p.kind()), on ? -1 : static_cast<int>(p.initial)};
        }
    }
    return fields;
}();
// A name absent from kParameterFields leaves its slot default-constructed with an empty name, and
// this check then fails the build.
static_assert(std::ranges::all_of(kUpgradeFields, [](const UpgradeField& f) { return !f.name.empty(); }),
              "every added column is a row of the parameter table");

// Example: {"Nome", Text} gives "\"Nome\" TEXT COLLATE NOCASE DEFAULT ''". Every type except
// AutoKey has a default, so a row inserted without a column reads 0 or ''.
std::string columnSql(const FieldDef& f) {
    const char* type = "";
    switch (f.type) {
    case T::AutoKey: type = " INTEGER PRIMARY KEY AUTOINCREMENT"; break;
    case T::Long:
    case T::Integer:
    case T::Boolean:
    // Booleans and dates share INTEGER storage; DateTime is stored as REAL.
    case T::Date: type = " INTEGER DEFAULT 0"; break;
    case T::Single:
    case T::Double:
    case T::DateTime: type = " REAL DEFAULT 0"; break;
    // NOCASE makes "=" and ORDER BY on text fold A-Z, the same folding that equalNoCase in the
    // picker mirrors.
    case T::Text: type = " TEXT COLLATE NOCASE DEFAULT ''"; break;
    }
    std::string sql;
    sql.append("\"").append(f.name).append("\"").append(type);
    return sql;
}

// SQLite names its indexes per database, not per table: two tables' "krn" would clash, so the
// second and later tables carrying a name get the table as a suffix in the file while the
// program keeps using the name "krn" through indexFileName().
std::string indexFileName(const IndexDef& idx) {
    // Example: Portafogli's "krn" becomes "krn_Portafogli", while Titoli's stays "krn". Only "krn"
    // is ever renamed.
    if (idx.name == "krn" && idx.table != "Titoli") return std::string(idx.name) + "_" + std::string(idx.table);
    return std::string(idx.name);
}

void createIndexes(Database& db, std::span<const IndexDef> indexes) {
    for (const IndexDef& idx : indexes) {
        if (idx.kind == IndexKind::PrimaryKey) continue;  // declared with its table
        // Example: "CREATE UNIQUE INDEX \"krn\" ON \"Titoli\" (RN)".
        db.exec(std::string("CREATE ") + (idx.kind == IndexKind::Unique ? "UNIQUE " : "") + "INDEX \"" +
                indexFileName(idx) +
                "\" ON \"" + std::string(idx.table) + "\" (" + std::string(idx.columns) + ")");
    }
}

// True only when every listed table exists; columns are not checked. An empty span gives true.
bool hasTables(Database& db, std::span<const TableDef> tables) {
    for (const TableDef& t : tables) {
        if (!db.tableExists(t.name)) return false;
    }
    return true;
}

}  // namespace

std::span<const TableDef> dataTables() { return kDataTables; }
std::span<const TableDef> systemTables() { return kSystemTables; }
std::span<const IndexDef> dataIndexes() { return kDataIndexes; }
std::span<const IndexDef> systemIndexes() { return kSystemIndexes; }
std::span<const UpgradeField> titoliUpgradeFields() { return kUpgradeFields; }

// Linear search over both arrays; nullptr for an unknown name.
const TableDef* findTable(std::string_view name) {
    for (const TableDef& t : kDataTables)
        if (t.name == name) return &t;
    for (const TableDef& t : kSystemTables)
        if (t.name == name) return &t;
    return nullptr;
}

Result<int> schemaVersion(Database& db) {
    return guarded("versione dell'archivio", [&] {
        Statement st(db, "PRAGMA user_version");
        return st.step() ? st.getInt(0) : 0;
    });
}

std::string createTableSql(const TableDef& table, std::span<const std::string_view> skipFields) {
    std::string sql = "CREATE TABLE \"" + std::string(table.name) + "\" (";
    bool first = true;
    for (const FieldDef& f : table.fields) {
        bool skip = false;
        // Skip names match only exactly, case included.
        for (std::string_view s : skipFields) skip = skip || s == f.name;
        if (skip) continue;
        if (!first) sql += ", ";
        sql += columnSql(f);
        first = false;
    }
    for (const IndexDef& idx : kDataIndexes) {
        // Only kDataIndexes is searched for a primary key. Valori therefore ends with ",
        // CONSTRAINT kdt PRIMARY KEY (RNTitolo, Data)) WITHOUT ROWID", while the other tables end
        // with ")".
        if (idx.kind == IndexKind::PrimaryKey && idx.table == table.name) {
            sql.append(", CONSTRAINT ").append(idx.name).append(" PRIMARY KEY (").append(idx.columns);
            return sql + ")) WITHOUT ROWID";
        }
    }
    return sql + ")";
}

Result<void> createDataSchema(Database& db) {
    return guarded("creazione del Data Base Dati", [&] {
        Transaction tx(db);
        // Tables are created before the indexes that reference them.
        for (const TableDef& t : kDataTables) db.exec(createTableSql(t));
        createIndexes(db, kDataIndexes);
        // The version is set inside the same transaction, so it is committed together with the
        // tables.
        db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        tx.commit();
    });
}

Result<void> createSystemSchema(Database& db, const std::string& storedPassword,
                                std::span<const CommandTipText> tips) {
    return guarded("creazione del Data Base di Sistema", [&] {
        Transaction tx(db);
        for (const TableDef& t : kSystemTables) db.exec(createTableSql(t));
        createIndexes(db, kSystemIndexes);
        db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));

        // A text of 100 '0' characters, used for both page lists.
        const std::string noPages(100, '0');
        Statement ts(db,
                     "INSERT INTO TradingSystems (MinutiIntAgg, Importa, CreaTitoli, TestAllarmi, CancellaTXT, "
                     "\"Default\", DwnldYahooM30, DwnldYahooMid, DwnldYahooMNM, DwnldYahooMib, DwnldYahooDAX, "
                     "DwnldYahooCAC, DwnldYahooFTS, DwnldYahooNAS, DwnldYahooDJI, ListaPagineT, ListaPagineF, "
                     "Buy1, Sell1) VALUES (15, 1, 1, 1, 0, ?1, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?2, ?2, ?3, '0')");
        // ?2 appears twice in the SQL, so one bound text fills both ListaPagineT and ListaPagineF.
        // "Default" is quoted because DEFAULT is an SQL keyword.
        ts.bindAll(storedPassword, noPages, std::string("0,09:00,17:40,1,0,0,0,18:00")).execute();

        db.exec("INSERT INTO Preferenze (FlagIntro, FlagLivello1, FlagLivello2, FlagLivello3, DirMs, FlagWindowMS, "
                "FlagImportAll, NumPeriodiAgg, FlagVerSplit, FlagCreaNuovi) "
                "VALUES (1, 1, 1, 1, ' ', 1, 0, '5', 1, 1)");

        // Flag is written as -1 for every tip; one prepared statement is reused for all the rows.
        Statement tip(db, "INSERT INTO ToolTip (IDComando, Flag, Descrizione, Messaggio) VALUES (?1, -1, ?2, ?3)");
        for (const CommandTipText& t : tips) {
            tip.bindAll(t.code, t.title, t.message).execute();
        }
        tx.commit();
    });
}

bool looksLikeDataDatabase(Database& db) {
    try {
        return hasTables(db, kDataTables);
    } catch (const DbError&) {
        return false;
    }
}

bool looksLikeSystemDatabase(Database& db) {
    try {
        return hasTables(db, kSystemTables);
    } catch (const DbError&) {
        return false;
    }
}

Result<int> UpgradeDataSchema(Database& db) {
    return guarded("aggiornamento della tabella Titoli", [&]() -> int {
        const auto lower = [](std::string text) {
            for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return text;
        };
        std::set<std::string> present;
        // Names are lowercased in ASCII before comparing, because SQLite column names ignore case.
        for (std::string& c : db.columnNames("Titoli")) present.insert(lower(c));
        if (present.empty()) return 0;  // no Titoli table: not a layout this upgrade handles

        std::vector<const UpgradeField*> missing;
        // Example: an archive that lacks GGBaseADX and GGMediaADX collects those two, and the
        // function returns 2.
        for (const UpgradeField& f : kUpgradeFields)
            if (!present.count(lower(std::string(f.name)))) missing.push_back(&f);
        // Nothing to add: no transaction at all, so that an archive another program is reading,
        // or a read-only one, opens without a write.
        if (missing.empty()) return 0;

        Transaction tx(db);
        for (const UpgradeField* f : missing) {
            db.exec("ALTER TABLE Titoli ADD COLUMN " + columnSql(FieldDef{f->name, f->type}));
            // ADD COLUMN gives existing rows the column default of 0. The UPDATE then sets every
            // row to the parameter's starting value, such as -1 for a Boolean that starts on.
            db.exec("UPDATE Titoli SET \"" + std::string(f->name) + "\" = " + std::to_string(f->fill));
        }
        // The version is raised only when at least one column was added, inside the same
        // transaction.
        db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        tx.commit();
        return static_cast<int>(missing.size());
    });
}

}  // namespace kalviren::store
