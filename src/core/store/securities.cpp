/*
 * Adds, looks up and deletes securities in Titoli and builds the grid view of the archive.
 * CreateSecurity assembles its INSERT from whichever optional values are given, always binding the
 * starting parameters from newSecurityParameters(). TickerFinder prepares its query at the first
 * look-up and reuses it, resetting it around each call. Deletion removes the rows of each
 * dependent table before the Titoli row; deleteDependentRows is shared with batch deletions that
 * bring their own transaction.
 */
#include "store/securities.h"

#include "base/texthelpers.h"
#include "store/parametertable.h"

#include <variant>

namespace kalviren::store {

namespace {

// The identity fields of a security with their widths in twips; RN is hidden and locked.
struct ColumnLayout {
    const char* field;
    int twips;
};
// The order here is the order of the grid columns and must match the SELECT list in
// securitiesGridQuery, which is written out by hand.
constexpr ColumnLayout kLayout[] = {
    {"RN", 300},        {"Nome", 3000},     {"Paniere", 1000},  {"Tipo", 2200},
    {"Commento", 2000}, {"Ticker1", 1500},  {"Ticker2", 1500},  {"Ticker3", 1500},
    {"Ticker4", 1500},  {"Ticker5", 1500},  {"Ticker6", 1500},
};

// The tables that refer to a security, in the order their rows are deleted.
constexpr std::string_view kDependentTables[] = {"ElementiGrafici", "DatiGenetico", "SLeTP",     "Allarmi",
                                                 "Valori",          "TitoliPortafoglio", "Operazioni"};

}  // namespace

Result<std::int32_t> CreateSecurity(Database& db, const NewSecurity& s) {
    return guarded("Titoli", [&]() -> std::int32_t {
        // ?1..?3 the identity, ?4 the code, ?5 the chart model, then one for each parameter.
        constexpr int kFirstParameter = 6;
        // Columns and placeholders grow side by side so that each ?n lines up with its column.
        // With tickerField 3 and no Aux1, the columns are "Nome, Tipo, Paniere, Ticker3,
        // <parameters>" and the values are "?1, ?2, ?3, ?4, ?6, ?7, …". ?5 simply goes unused.
        std::string columns = "Nome, Tipo, Paniere";
        std::string values = "?1, ?2, ?3";
        // Any value outside 1 to 6, 0 included, leaves out the code column, and `ticker` is
        // ignored.
        const bool withCode = s.tickerField >= 1 && s.tickerField <= 6;
        if (withCode) {
            columns.append(", Ticker").append(std::to_string(s.tickerField));
            values.append(", ?4");
        }
        if (!s.aux1.isEmpty()) {
            columns.append(", Aux1");
            values.append(", ?5");
        }
        int index = kFirstParameter;
        for (const ParameterField& f : parameterFields()) {
            columns.append(", ").append(f.column);
            values.append(", ?").append(std::to_string(index++));
        }
        Statement st(db, "INSERT INTO Titoli (" + columns + ") VALUES (" + values + ")");
        st.bind(1, base::DbText(s.nome)).bind(2, base::DbText(s.tipo)).bind(3, base::DbText(s.paniere));
        if (withCode) st.bind(4, base::DbText(s.ticker));
        // Only the first 30 characters of the chart model are stored.
        if (!s.aux1.isEmpty()) st.bind(5, base::DbText(s.aux1.left(30)));
        const SecurityParameters initial = newSecurityParameters();
        index = kFirstParameter;
        // This walks parameterFields() a second time in the same order, with index restarting at
        // 6, so each value lands on the placeholder built for its column.
        for (const ParameterField& f : parameterFields()) {
            std::visit([&](auto member) { st.bind(index++, initial.*member); }, f.member);  // a switch as -1/0
        }
        st.execute();
        return static_cast<std::int32_t>(db.lastInsertRowId());
    });
}

Result<std::int32_t> findSecurityByTicker(Database& db, int field, const QString& code) {
    // The field number is checked before it is spliced into the SQL text, so an invalid number
    // gives an error instead of a query on a column that does not exist.
    if (field < 1 || field > 6) return makeError("Il campo Ticker" + std::to_string(field) + " non esiste.", "Titoli");
    return guarded("Titoli", [&]() -> std::int32_t {
        Statement st(db, "SELECT RN FROM Titoli WHERE Ticker" + std::to_string(field) +
                             " = ?1 COLLATE NOCASE ORDER BY RN LIMIT 1");
        st.bind(1, code);
        return st.step() ? static_cast<std::int32_t>(st.getInt64(0)) : 0;
    });
}

TickerFinder::TickerFinder(Database& db, int field) : m_db(db), m_field(field) {}

Result<TickerFinder::Found> TickerFinder::find(const QString& code) {
    if (m_field < 1 || m_field > 6) return makeError("Il campo Ticker" + std::to_string(m_field) + " non esiste.", "Titoli");
    return guarded("Titoli", [&]() -> Found {
        // The statement is prepared on the first call, with the field number fixed at
        // construction, and kept for every later look-up.
        if (!m_find)
            m_find.emplace(m_db, "SELECT RN, Nome FROM Titoli WHERE Ticker" + std::to_string(m_field) +
                                     " = ?1 COLLATE NOCASE ORDER BY RN LIMIT 1");
        Statement& st = *m_find;
        // The reset before binding clears any earlier step. The reset after reading keeps the
        // statement from being left in the middle of a read between calls.
        st.reset();
        st.bind(1, code);
        Found found;
        // With no match, Found keeps rn 0 and an empty nome.
        if (st.step()) found = {static_cast<std::int32_t>(st.getInt64(0)), st.getText(1).trimmed()};
        st.reset();
        return found;
    });
}

void detail::deleteDependentRows(Database& db, std::int32_t rn) {
    for (std::string_view table : kDependentTables) {
        Statement st(db, "DELETE FROM " + std::string(table) + " WHERE RNTitolo = ?1");
        st.bind(1, rn).execute();
    }
}

Result<void> DeleteSecurityRows(Database& db, std::int32_t rn) {
    return guarded("eliminazione del Titolo", [&] {
        // The dependent rows go first and the Titoli row last, all inside tx. A DbError thrown
        // before commit() leaves the transaction uncommitted.
        Transaction tx(db);
        detail::deleteDependentRows(db, rn);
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
