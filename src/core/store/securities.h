#pragma once
// Creating and deleting securities. Every creator (the importers and the securities window) calls
// CreateSecurity, so that a new security always starts with the same parameters; DeleteSecurityRows
// removes a security and every row that refers to it, all or nothing.

#include "base/result.h"
#include "store/database.h"
#include "store/gridquery.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kalviren::store {

struct NewSecurity {
    QString nome;
    QString tipo = "TITOLO";
    QString paniere;
    int tickerField = 0;  // 1 to 6: the code field that carries `ticker`; 0: none
    QString ticker;
    QString aux1;  // the default chart model; empty: not set
};

// Adds the security with the parameters every new security starts with (newSecurityParameters():
// the usual periods of each indicator, RSI 14, ROC 10, MACD signal 9, stochastic 14 and 3,
// Bollinger 20 and 2, ADX 14, averages 20/50/200, so that it charts meaningfully at once); returns
// its RN. Nome, Tipo, Paniere, the code and Aux1 pass the database-text rule.
Result<std::int32_t> CreateSecurity(Database& db, const NewSecurity& security);

// The security whose Ticker<field> (1 to 6, the index "kt<field>") is `code` without regard to case;
// of several, the lowest RN. 0 when none has it.
Result<std::int32_t> findSecurityByTicker(Database& db, int field, const QString& code);

// findSecurityByTicker for a batch job that looks up many codes in one field (a quote page of
// hundreds of lines): the statement is prepared at the first look-up and kept. Also gives Nome.
// The finder must not outlive `db`.
class TickerFinder {
public:
    struct Found {
        std::int32_t rn = 0;  // 0: no security has the code
        QString nome;
    };
    TickerFinder(Database& db, int field);  // field 1 to 6
    Result<Found> find(const QString& code);

private:
    Database& m_db;
    int m_field;
    std::optional<Statement> m_find;
};

// The grid view of the archive: RN (hidden, locked), Nome, Paniere, Tipo, Commento and the six
// tickers, by Tipo, Paniere, Nome.
GridQuery securitiesGridQuery();

// Deletes the security and its drawings, optimiser results, levels, alarms, values, portfolio
// entries and operations in one transaction: either all of it goes, or nothing does.
Result<void> DeleteSecurityRows(Database& db, std::int32_t rn);

namespace detail {
// The dependent deletions alone, for the store's own batch deletions: it runs inside the caller's
// transaction and guarded call, and throws DbError like the statements it runs.
void deleteDependentRows(Database& db, std::int32_t rn);
}  // namespace detail

}  // namespace kalviren::store
