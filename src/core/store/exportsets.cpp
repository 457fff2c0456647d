/*
 * Reads the securities an export writes in three ways: by RN, by Paniere, or by portfolio. The
 * three queries share one column list and one row reader. Each runs inside guarded, so a database
 * failure becomes an Error whose place names the table.
 */
#include "store/exportsets.h"

namespace kalviren::store {

namespace {

// The column order is fixed: collect reads these by position, RN at 0, Nome 1, Paniere 2, tickers
// 3 to 8.
constexpr std::string_view kColumns =
    "SELECT Titoli.RN, Titoli.Nome, Titoli.Paniere, Titoli.Ticker1, Titoli.Ticker2, Titoli.Ticker3, "
    "Titoli.Ticker4, Titoli.Ticker5, Titoli.Ticker6 ";

std::vector<ExportSecurity> collect(Statement& st) {
    std::vector<ExportSecurity> out;
    while (st.step()) {
        ExportSecurity s;
        s.rn = st.getInt(0);
        s.nome = st.isNull(1) ? QString() : st.getText(1);
        s.paniere = st.isNull(2) ? QString() : st.getText(2);
        // Ticker1..Ticker6 are columns 3..8; a NULL becomes an empty string.
        for (int i = 0; i < 6; ++i) s.tickers[static_cast<std::size_t>(i)] = st.isNull(3 + i) ? QString() : st.getText(3 + i);
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

Result<std::vector<ExportSecurity>> exportSecurity(Database& db, std::int32_t rn) {
    return guarded("Titoli", [&] {
        Statement st(db, std::string(kColumns) + "FROM Titoli WHERE RN=?1");
        st.bind(1, rn);
        return collect(st);
    });
}

Result<std::vector<ExportSecurity>> exportPaniere(Database& db, const QString& paniere) {
    return guarded("Titoli", [&] {
        Statement st(db, std::string(kColumns) +
                             "FROM Titoli WHERE trim(Paniere)=?1 COLLATE NOCASE ORDER BY Titoli.Nome, Titoli.RN");
        st.bind(1, paniere.trimmed());
        return collect(st);
    });
}

Result<std::vector<ExportSecurity>> exportPortfolio(Database& db, std::int32_t portfolioRN) {
    return guarded("TitoliPortafoglio", [&] {
        Statement st(db, std::string(kColumns) +
                             "FROM Titoli INNER JOIN TitoliPortafoglio ON Titoli.RN=TitoliPortafoglio.RNTitolo "
                             "WHERE TitoliPortafoglio.RNPortafoglio=?1 ORDER BY TitoliPortafoglio.NP, Titoli.RN");
        st.bind(1, portfolioRN);
        return collect(st);
    });
}

}  // namespace kalviren::store
