#pragma once
// Buy and sell operations of the active portfolio: the arithmetic of the buy, sell and combined
// windows' linked boxes, the writing of a buy (which also puts the security in the portfolio's list)
// and of a sale (which closes the oldest open lots and splits a partly sold one), the removal of an
// operation, and the description of the operations grid. Windows call these; nothing here opens one.
//
// Worked example (buy): gross G = 1000, fixed commission F = 5, commission P = 1 %, unit value v = 10
//   net N = G - G*P/100 - F = 1000 - 10 - 5 = 985, units q = N / v = 98.5;
//   typing q = 98.5 back gives N = 985 and G = (N + F) / (1 - P/100) = 990 / 0.99 = 1000 ("1000.0").
// Worked example (sale): 150 units sold against open lots of 100 (oldest) and 100 units closes the
// first lot with the sale's RN and leaves the second open with 50 units, Importo = 50 x its ValQuota.

#include "app/result.h"
#include "store/database.h"
#include "store/gridquery.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kalviren::portfolio {

// Units closer than this are the same number of units when lots are matched against a sale.
inline constexpr double kUnitsTolerance = 1e-9;

// ---- Number texts of the boxes ----------------------------------------------------------------

// A box's number: "." decimal separator, surrounding blanks ignored; anything else reads as 0.
double boxNumber(const QString& text);
// `value` with "." as decimal separator, at least minDecimals and at most maxDecimals digits after
// it (trailing zeros dropped down to minDecimals), "," between thousands when `thousands`.
// "0.0" is (1, 1), "0.00" (2, 2), "0.0##" (1, 3), "0.000" (3, 3), "#,##0.000" (3, 3, true).
QString formatNumber(double value, int minDecimals, int maxDecimals, bool thousands = false);
// A computed box value without a fixed format: up to 9 decimals, trailing zeros dropped.
QString plainNumber(double value);

// ---- The linked boxes ---------------------------------------------------------------------------

// The boxes of a window: commissions (fixed F, percent P), unit value v, units q, gross G, net N,
// and the units held H (sell and combined windows).
struct OperationBoxes {
    double fixed = 0;     // F
    double percent = 0;   // P
    double unitValue = 0; // v
    double units = 0;     // q
    double gross = 0;     // G
    double net = 0;       // N
    double held = 0;      // H
};

enum class Box { Fixed, Percent, UnitValue, Units, Gross, Net };

// N = G - G*P/100 - F.
double netFromGross(double gross, double fixed, double percent);
// G = (N + F) / (1 - P/100); an Error for a percentage of 100 or more.
Result<double> grossFromNet(double net, double fixed, double percent);
// amount / v; nullopt when v is 0 (the units then keep their previous value).
std::optional<double> unitsFromAmount(double amount, double unitValue);

// The buy window's rules after the user changed `edited` (the date counts as UnitValue). An Error
// (percentage of 100 or more) leaves the boxes that depend on the gross amount as they were.
Result<void> applyBuyEdit(OperationBoxes& boxes, Box edited);
// The sell window's rules: the units are capped at the units held.
void applySellEdit(OperationBoxes& boxes, Box edited);
// The combined window's rules (no commissions, no cap): q and N linked through v.
void applyCombinedEdit(OperationBoxes& boxes, Box edited);

// ---- Operations in the data database ------------------------------------------------------------

// An open lot: a buy ("A") not yet closed by a sale.
struct Lot {
    std::int32_t rn = 0;
    double units = 0;      // Quote
    double unitValue = 0;  // ValQuota
    double amount = 0;     // Importo
    QDate purchaseDate;    // DtAcquisto
};

// The open lots of a security in a portfolio, oldest purchase first, ties in RN order.
Result<std::vector<Lot>> openLots(store::Database& db, std::int32_t portfolioRN, std::int32_t securityRN);
// The units held: the sum of the open lots' units.
Result<double> unitsHeld(store::Database& db, std::int32_t portfolioRN, std::int32_t securityRN);
// The security's close on `date`; 0 when there is no value row for that day.
Result<double> closeOnDate(store::Database& db, std::int32_t securityRN, QDate date);

// One operation as typed: `amount` is stored as Importo, `date` as DtQuota and DtAcquisto,
// `entered` (today) as Data.
struct OperationInput {
    std::int32_t portfolioRN = 0;
    std::int32_t securityRN = 0;
    QDate date;
    double units = 0;
    double unitValue = 0;
    double amount = 0;
    QDate entered;
};

struct BuyOutcome {
    std::int32_t rn = 0;                 // the new operation
    bool addedToPortfolioList = false;   // the security was not yet in TitoliPortafoglio
};

// Appends a buy (an open lot) and, when the security is not yet in the portfolio's list, appends it
// with NP = securities in the list + 1; all or nothing. Zero units or value are stored as typed.
Result<BuyOutcome> recordBuy(store::Database& db, const OperationInput& input);

// Appends a sale and links it to the open lots, oldest first: lots wholly sold get RNOperazione = the
// sale's RN; a lot partly sold stays open with the units left and Importo = ValQuota x those units.
// Units match within kUnitsTolerance. When the lots run out first they are all closed. All or
// nothing: on a failure nothing is recorded and the Error says why. Returns the sale's RN.
Result<std::int32_t> recordSale(store::Database& db, const OperationInput& input);

// Deletes one operation; deleting a sale first reopens the lots it closed (RNOperazione back to 0).
// The units a sale took from a split lot are not given back to it. All or nothing.
Result<void> deleteOperation(store::Database& db, std::int32_t operationRN);

// Stores one edited field of the operations grid (Data, Descrizione, Importo, Quote, ValQuota,
// DtQuota, DtAcquisto, TipoAcquisto or Tipo); an Error for any other field name.
Result<void> updateOperationField(store::Database& db, std::int32_t operationRN, const QString& field,
                                  const QVariant& value);

// Stores Importo, Quote and ValQuota of one operation together (after applyGridAmountEdit).
Result<void> updateOperationAmounts(store::Database& db, std::int32_t operationRN, double importo, double quote,
                                    double valQuota);

// ---- The operations grid ------------------------------------------------------------------------

// The grid of the portfolio's operations: open lots only, or every operation when `showAll`.
store::GridQuery operationsGridQuery(std::int32_t portfolioRN, bool showAll);

// The grid's amount columns after the user edited one of them.
struct GridAmounts {
    double importo = 0;
    double quote = 0;
    double valQuota = 0;
};
enum class GridAmountColumn { Importo, Quote, ValQuota };
// Editing Importo sets Quote = Importo / ValQuota (unchanged when ValQuota is 0); editing Quote or
// ValQuota sets Importo = Quote x ValQuota.
GridAmounts applyGridAmountEdit(GridAmounts amounts, GridAmountColumn edited);

// "Accesso non consentito, Prima è necessario aprire un Portafoglio."
QString noPortfolioMessage();
// The message when a security has no units in the portfolio; `retryLine` is the second line.
QString noUnitsMessage(const QString& securityName, const QString& retryLine);

}  // namespace kalviren::portfolio
