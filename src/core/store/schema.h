#pragma once
// The layout of both database files: every table with its fields and types, every named index, the
// creation of a new data or system database and the upgrade of a securities table of the previous
// layout. The field tables here are the one source of the layout: creation, the upgrade, the record
// filter's column lists and the tests all read them.

#include "base/result.h"
#include "store/database.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalviren::store {

// How each logical type is stored: Long/Integer/Boolean (-1/0)/Date (day serial from 30/12/1899)
// as INTEGER, Single/Double/DateTime (day + fraction) as REAL, Text as TEXT COLLATE NOCASE.
enum class FieldType { AutoKey, Long, Integer, Single, Double, Date, DateTime, Boolean, Text };

struct FieldDef {
    std::string_view name;
    FieldType type;
};

enum class IndexKind { Plain, Unique, PrimaryKey };

// A named key. A PrimaryKey is the table's own key, declared with the table as
// "CONSTRAINT <name> PRIMARY KEY (...)" on a table WITHOUT ROWID: the rows are stored in key order
// and no second structure is kept.
struct IndexDef {
    std::string_view name;
    std::string_view table;
    std::string_view columns;  // comma-separated, in key order
    IndexKind kind;
};

struct TableDef {
    std::string_view name;
    std::span<const FieldDef> fields;
};

std::span<const TableDef> dataTables();
std::span<const TableDef> systemTables();
std::span<const IndexDef> dataIndexes();
std::span<const IndexDef> systemIndexes();
const TableDef* findTable(std::string_view name);  // in either database

// The four fields the previous layout of Titoli lacks, with the value every existing row gets.
struct UpgradeField {
    std::string_view name;
    FieldType type;
    int fill;
};
std::span<const UpgradeField> titoliUpgradeFields();

// The layout version written into a file we create or upgrade (the engine's "user_version").
inline constexpr int kSchemaVersion = 1;
Result<int> schemaVersion(Database& db);

// DDL of one table as we create it (used for new files and in tests to build older layouts).
std::string createTableSql(const TableDef& table, std::span<const std::string_view> skipFields = {});

// Creates every table and index of a new data database, in one transaction.
Result<void> createDataSchema(Database& db);

// Creates a new system database: its tables, the one row of TradingSystems and of Preferenze (the
// user password is stored as given, already hashed by the caller) and one ToolTip row per command tip.
struct CommandTipText {
    std::string code;  // "04.05.00.00"
    std::string title;
    std::string message;
};
Result<void> createSystemSchema(Database& db, const std::string& storedPassword,
                                std::span<const CommandTipText> tips);

// True when the file holds the tables we expect of its kind (a stranger's SQLite file is not ours).
bool looksLikeDataDatabase(Database& db);
bool looksLikeSystemDatabase(Database& db);

// Adds to Titoli whichever of the four newer fields it lacks and fills them in every row (0, 14, 14,
// 0), all in one transaction; a table that has all four is left untouched. Returns how many fields
// were added.
Result<int> UpgradeDataSchema(Database& db);

// The orders in which rows are read, as ready SQL texts; the values go in as bound parameters.
namespace queries {
inline constexpr std::string_view kSecuritiesForLists = "SELECT * FROM Titoli ORDER BY Tipo, Paniere, Nome";
inline constexpr std::string_view kSecuritiesByName = "SELECT * FROM Titoli ORDER BY Nome, Paniere";
inline constexpr std::string_view kPortfolios = "SELECT * FROM Portafogli ORDER BY Nome";
inline constexpr std::string_view kPortfolioSecurities =
    "SELECT * FROM TitoliPortafoglio WHERE RNPortafoglio=?1 ORDER BY NP";
inline constexpr std::string_view kPortfolioSecuritiesDesc =
    "SELECT * FROM TitoliPortafoglio WHERE RNPortafoglio=?1 ORDER BY NP DESC";
inline constexpr std::string_view kSecurityValues =
    "SELECT Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza FROM Valori "
    "WHERE RNTitolo=?1 ORDER BY Data";
inline constexpr std::string_view kSecurityValuesInRange =
    "SELECT Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza FROM Valori "
    "WHERE RNTitolo=?1 AND Data BETWEEN ?2 AND ?3 ORDER BY Data";
inline constexpr std::string_view kSecurityLatestValues =
    "SELECT Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza FROM Valori "
    "WHERE RNTitolo=?1 ORDER BY Data DESC";
inline constexpr std::string_view kAllValuesForRecomputation =
    "SELECT RNTitolo, Data, Chiusura FROM Valori ORDER BY RNTitolo, Data";
inline constexpr std::string_view kOperationsByData = "SELECT * FROM Operazioni ORDER BY Data";
inline constexpr std::string_view kOperationsByDtQuota = "SELECT * FROM Operazioni ORDER BY DtQuota";
inline constexpr std::string_view kOperationsByDtAcquisto = "SELECT * FROM Operazioni ORDER BY DtAcquisto";
inline constexpr std::string_view kAlarms =
    "SELECT Allarmi.*, Titoli.Nome, Titoli.Paniere FROM Allarmi INNER JOIN Titoli ON Titoli.RN = Allarmi.RNTitolo "
    "ORDER BY Allarmi.Data DESC, Allarmi.Ora DESC, Allarmi.Tipo, Titoli.Paniere, Titoli.Nome, Allarmi.Valore DESC";
inline constexpr std::string_view kLevels =
    "SELECT SLeTP.*, Titoli.Nome, Titoli.Paniere FROM SLeTP INNER JOIN Titoli ON Titoli.RN = SLeTP.RNTitolo "
    "ORDER BY SLeTP.Tipo, Titoli.Paniere, Titoli.Nome, SLeTP.Valore DESC, SLeTP.Attivo DESC, SLeTP.Scattato DESC";
inline constexpr std::string_view kDrawings =
    "SELECT * FROM ElementiGrafici WHERE RNTitolo=?1 ORDER BY DataP1, RN";
inline constexpr std::string_view kDrawingsDesc =
    "SELECT * FROM ElementiGrafici WHERE RNTitolo=?1 ORDER BY DataP1, RN DESC";
inline constexpr std::string_view kOptimiserResults =
    "SELECT * FROM DatiGenetico WHERE RNTitolo=?1 AND TipoTSPr=?2 "
    "ORDER BY DataElaborazione DESC, Descrizione, Fitness DESC";
}  // namespace queries

}  // namespace kalviren::store
