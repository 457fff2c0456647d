#pragma once
// Buy and sell operations of the active portfolio: the arithmetic of the buy, sell and combined
// windows' linked boxes and the texts those boxes show and read, the writing of a buy (which also
// puts the security in the portfolio's list) and of a sale (which closes the oldest open lots and
// splits a partly sold one), the matching of sales against lots, the removal of an operation, and
// the description of the operations grid. Windows call these; nothing here opens one.
//
// Worked example (buy): gross G = 1000, fixed commission F = 5, commission P = 1 %, unit value v = 10
//   net N = G - G*P/100 - F = 1000 - 10 - 5 = 985, units q = N / v = 98.5;
//   typing q = 98.5 back gives N = 985 and G = (N + F) / (1 - P/100) = 990 / 0.99 = 1000 ("1,000.000").
// Worked example (sale): 150 units sold against open lots of 100 (oldest) and 100 units closes the
// first lot with the sale's RN and leaves the second open with 50 units, Importo = 50 x its ValQuota.
// Deleting that sale reopens the first lot and gives the second its 100 units back.

#include "base/result.h"
#include "store/database.h"
#include "store/gridquery.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kalviren::portfolio {

// Units closer than this are the same number of units when lots are matched against a sale.
inline constexpr double kUnitsTolerance = 1e-9;

// ---- Number and date texts of the boxes --------------------------------------------------------

// A number typed in a box: the rightmost "." or "," is the decimal separator and the other one
// groups thousands ("7,771.3" and "7771,3" both read 7771.3); blanks are ignored. nullopt for an
// empty text or one that is not a number.
std::optional<double> readBoxNumber(const QString& text);

// `value` with "." as decimal separator, at least minDecimals and at most maxDecimals digits after
// it (trailing zeros dropped down to minDecimals), "," between thousands when `thousands`.
// "0.0" is (1, 1), "0.00" (2, 2), "0.0##" (1, 3), "0.000" (3, 3), "#,##0.000" (3, 3, true).
QString formatNumber(double value, int minDecimals, int maxDecimals, bool thousands = false);
// An amount, a unit value or a number of units as the boxes and the operations grid show it,
// "#,##0.000": 7771.2715 shows "7,771.272". What a window stores is this text read back.
QString amountText(double value);

// A box as the user sees it: the caption beside it and the text in it.
struct BoxEntry {
    QString caption;
    QString text;
};
// The box's number; an Error naming the box when its text is not a number.
Result<double> boxNumber(const BoxEntry& box);
// The box's day; an Error naming the box when its text names no day.
Result<QDate> boxDate(const BoxEntry& box);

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
// The sell window's rules; the units never go beyond the units held H. Editing q above H sets q = H
// and then G = q x v like any other q; editing G, F or P gives q = G / v, capped at H with G = H x v;
// editing N gives G = (N + F) / (1 - P/100) and then the rule for G. N = G - G*P/100 - F after
// every edit. An Error (percentage of 100 or more) when N cannot give G; the boxes stay as they were.
Result<void> applySellEdit(OperationBoxes& boxes, Box edited);
// The combined window's rules (no commissions): q and N linked through v. For a sale the units are
// capped at H as in the sell window, and N follows them.
void applyCombinedEdit(OperationBoxes& boxes, Box edited, bool sale);

// ---- Matching sales against lots ----------------------------------------------------------------
//
// The operations of one security in one portfolio are replayed in the order they were entered (RN
// order): a buy opens a lot; a sale takes units from the lots open at that point, oldest purchase
// first (ties in RN order). A lot the sale takes whole (within kUnitsTolerance) is closed by it; the
// lot it takes part of keeps the units left and stays open; a sale that finds too few units closes
// every open lot. A buy entered after a sale is never taken by it, even when bought earlier.
//
// Example: lots a = 100 and b = 100, then sales s1 = 150 and s2 = 30: s1 closes a and takes 50 of
// b, s2 takes 30 more, b stays open with 20. Without s1, s2 takes 30 of a: a 70, b 100.

struct LotOperation {
    std::int32_t rn = 0;
    bool sale = false;    // Tipo "V"; otherwise a buy ("A")
    double units = 0;     // a buy's units as bought; a sale's units sold
    QDate purchaseDate;   // DtAcquisto of a buy
};

// What a sale took from one lot.
struct LotTake {
    std::int32_t lotRN = 0;
    double units = 0;
    bool whole = false;  // the lot was closed by the sale
};

struct LotOutcome {
    std::int32_t rn = 0;
    double unitsLeft = 0;       // the units still open, or the units the closing sale took
    std::int32_t closedBy = 0;  // the sale that closed the lot; 0 while open
};

struct SaleOutcome {
    std::int32_t rn = 0;
    std::vector<LotTake> takes;  // in the order taken
    double unmatched = 0;        // units sold beyond the open lots
};

struct LotMatching {
    std::vector<LotOutcome> lots;    // the buys, in the order given
    std::vector<SaleOutcome> sales;  // the sales, in the order given
};

// Replays `operations`, given in the order they were entered.
LotMatching matchLots(std::span<const LotOperation> operations);

// A buy or a sale as it stands in Operazioni: a buy's units are those left after the sales that took
// part of it (or those its closing sale took), `closedBy` its RNOperazione.
struct StoredOperation {
    std::int32_t rn = 0;
    bool sale = false;
    double units = 0;
    QDate purchaseDate;
    std::int32_t closedBy = 0;
};

// The operations as they were entered, each buy with its units as bought, recovered from `stored`
// (in RN order) by undoing the sales from the last to the first: a sale gives back the units of the
// lots it closed, and the rest of its units to the lot it split, which is the first lot in matching
// order entered before it and open after it. Sold units no lot can take back (a sale beyond the lots)
// are dropped. A buy closed by an RN that is no sale of the list is left out, as nothing can reopen it.
std::vector<LotOperation> operationsAsEntered(std::span<const StoredOperation> stored);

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
// The security's close on `date` as the unit-value box starts with it (store::closeOnDate); 0 when
// there is no value row for that day.
Result<double> closeOnDate(store::Database& db, std::int32_t securityRN, QDate date);

// The names a refusal gives the three amounts: the operations grid's captions, or a window's boxes.
struct AmountCaptions {
    QString units = "N. Quote";
    QString unitValue = "Valore Quota";
    QString amount = "Importo";
};
// Refuses what no operation can hold: units of zero or less, a negative unit value or amount, a
// number that is not finite; the Error names the field. A unit value or an amount of zero is allowed.
Result<void> checkOperationAmounts(double units, double unitValue, double amount,
                                   const AmountCaptions& captions = {});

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
// with NP = securities in the list + 1; all or nothing. An Error, with nothing written, for amounts
// checkOperationAmounts refuses or a date that is not valid.
Result<BuyOutcome> recordBuy(store::Database& db, const OperationInput& input);

// Appends a sale and links it to the open lots by matchLots: lots wholly sold get RNOperazione = the
// sale's RN; a lot partly sold stays open with the units left and Importo = ValQuota x those units.
// When the lots run out first they are all closed. Refuses what recordBuy refuses. All or nothing:
// on a failure nothing is recorded and the Error says why. Returns the sale's RN.
Result<std::int32_t> recordSale(store::Database& db, const OperationInput& input);

// Deletes one operation, all or nothing. Deleting a sale leaves the lots of its security in its
// portfolio as matchLots gives them over the operations that remain (operationsAsEntered without
// the sale): the lots it closed reopen, the units it took from a split lot come back, and the later
// sales take from the lots again. A lot whose units change gets Importo = ValQuota x its new units.
Result<void> deleteOperation(store::Database& db, std::int32_t operationRN);

// Stores one edited field of the operations grid (Data, Descrizione, Importo, Quote, ValQuota,
// DtQuota, DtAcquisto, TipoAcquisto or Tipo); an Error for any other field name.
Result<void> updateOperationField(store::Database& db, std::int32_t operationRN, const QString& field,
                                  const QVariant& value);

// Stores Importo, Quote and ValQuota of one operation together (after applyGridAmountEdit); an
// Error, with nothing stored, for amounts checkOperationAmounts refuses.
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
// The row after `typed` was written into the `edited` column, as checkOperationAmounts allows it:
// an Error naming the edited column when the typed value is refused, else the linked column's.
Result<GridAmounts> editGridAmount(GridAmounts amounts, GridAmountColumn edited, double typed);

// "Accesso non consentito, Prima è necessario aprire un Portafoglio."
QString noPortfolioMessage();
// The message when a security has no units in the portfolio; `retryLine` is the second line.
QString noUnitsMessage(const QString& securityName, const QString& retryLine);

}  // namespace kalviren::portfolio
