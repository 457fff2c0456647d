/*
 * Looks up a portfolio by exact name for start-up activation.
 */
#include "store/portfolios.h"

namespace kalviren::store {

Result<std::optional<PortfolioName>> findPortfolioNamed(Database& db, const QString& name) {
    return guarded("Portafogli", [&]() -> std::optional<PortfolioName> {
        // COLLATE BINARY overrides the column's NOCASE, so case counts; RN DESC LIMIT 1 keeps the
        // highest RN.
        Statement st(db, "SELECT RN, Nome, Gestore FROM Portafogli WHERE Nome = ?1 COLLATE BINARY "
                         "ORDER BY RN DESC LIMIT 1");
        st.bind(1, name);
        if (!st.step()) return std::nullopt;
        return PortfolioName{static_cast<std::int32_t>(st.getInt64(0)), st.getText(1), st.getText(2)};
    });
}

}  // namespace kalviren::store
