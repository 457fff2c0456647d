#pragma once
// Returns of a portfolio's open lots at a valuation day, and the export of the buy/sell cycles of
// each security into Export/Ascii. The return-analysis window, the lot-returns window, the
// composition analysis and kalviren-cli portfolio call these; the caller owns the database.
//
// Worked example (lots): two open lots of one security, 10 units at 10 (Importo 100) and 10 units at
// 20 (Importo 200), last close 15 on the valuation day:
//   T = 100 * (15/10 - 1) = +50 and 100 * (15/20 - 1) = -25, "% Totale" = (50 - 25) / 2 = 12.50;
//   capital = 15 * 20 = 300, margin = 300 - 300 = 0. A lot bought 73 days before the last value
//   with T = +10 has an annual return of 365 * 10 / 73 = 50.
// A lot dated on or after the last value (values not yet updated) has an annual return of 0: the
// days from its date to the last value are not a holding period, so no sign is flipped.
//
// Worked example (export): buy at 10, sell at 12, buy at 12, still open at 15:
//   "A" 10;  "V" 12 R = 100*12/10 - 100 = 20 (P = 20);  "A" 12;
//   final "V" 15: R = 100*15/12 - 100 = 25, P = 45, Pf = 100*15/10 - 100 = 50,
//   then 365*P/days and 365*Pf/days from the first buy to the last value.

#include "base/result.h"
#include "store/database.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kalviren::portfolio {

// ---- Lots -----------------------------------------------------------------------------------------

// One open lot ("A", or "S" which nothing writes but is read as a buy) as Operazioni holds it.
struct LotInput {
    QDate entered;          // Data: the day the operation was entered
    QString descrizione;    // Descrizione
    double amount = 0;      // Importo (I)
    double units = 0;       // Quote (q)
    double unitValue = 0;   // ValQuota (v)
    QDate unitDate;         // DtQuota (d)
};

// A lot's figures against the last close c on day D.
struct LotFigures {
    double margin = 0;       // c*q - I
    double capital = 0;      // c*q
    double totalPct = 0;     // T = 100*(c/v - 1); 0 when v is 0
    double annualPct = 0;    // A = 365*T / days(d, D); 0 when d is on or after D, or missing
};

LotFigures lotFigures(const LotInput& lot, float lastClose, QDate lastDay);

// The last value of a security on or before the valuation day.
struct LastValue {
    QDate day;
    float close = 0;
};

// ---- One security's lots (the lot-returns window) -----------------------------------------------

struct LotReturnRow {
    LotInput lot;
    LotFigures figures;
};

struct LotTotals {
    double amount = 0;      // sums over the lots
    double units = 0;
    double margin = 0;
    double capital = 0;
    double totalPct = 0;    // means over the lots (a lot with v = 0 adds 0 and still counts)
    double annualPct = 0;
};

struct SecurityLots {
    std::int32_t securityRN = 0;
    QString nome, paniere, tipo;
    std::optional<LastValue> last;      // nullopt: the security has no value up to the valuation day
    std::vector<LotReturnRow> rows;     // the open lots, by entry date (Data) then RN
    LotTotals totals;                   // zero when there is no lot or no value
};

// Sums and means of lot rows.
LotTotals lotTotals(std::span<const LotReturnRow> rows);

// CalcQuoteFondo: the open lots of `securityRN` in `portfolioRN` valued at the security's last close
// on or before `valuationDay`. With no value, `last` is nullopt and the rows carry zero figures; an
// Error when the security does not exist or the database fails.
Result<SecurityLots> CalcQuoteFondo(store::Database& db, std::int32_t portfolioRN, std::int32_t securityRN,
                                    QDate valuationDay);

// ---- The portfolio (the return-analysis grid) ------------------------------------------------------

struct SecurityReturn {
    int number = 0;                     // running number, from 1
    std::int32_t securityRN = 0;
    QString nome, paniere, tipo;
    QDate start;                        // entry date (Data) of the first open lot
    std::optional<LastValue> last;      // nullopt: no value, margin, capital and returns are 0
    int lotCount = 0;
    LotTotals figures;                  // sums and means of its lots
};

struct PortfolioReturns {
    QDate valuationDay;
    std::vector<SecurityReturn> rows;   // securities with an open "A" lot, by Tipo, Paniere, Nome, RN
    // Sums of Importo, N. Quote, Margine, Capitale over all rows; "% Totale" and "% Annua" are the
    // means of the rows' means over the rows that have a value (0 when none has).
    LotTotals totals;
};

// The return analysis of `portfolioRN` at `valuationDay`. A portfolio without open lots gives no
// rows and zero totals; an unknown portfolio gives the same.
Result<PortfolioReturns> analysePortfolioReturns(store::Database& db, std::int32_t portfolioRN, QDate valuationDay);

// The grid's "Titolo" cell: Nome, six blanks, Paniere in brackets ("Eni      (Milano)").
QString titleCell(const QString& nome, const QString& paniere);

// ---- The operations export ---------------------------------------------------------------------------

// Operations before this day never enter the export.
QDate exportStartDay();

// An operation of the export, with the first value on or after its DtQuota (up to the valuation
// day): nullopt when there is none, and the operation is skipped.
struct ExportOperation {
    QChar tipo;                          // 'A', 'S', 'V'
    std::optional<LastValue> price;
};

// One line of an export file. A buy carries 3 fields, a sale 4, the closing line 8.
struct ExportLine {
    QChar tipo;
    QDate day;
    float close = 0;
    int fieldCount = 3;
    double operationPct = 0;   // R
    double totalPct = 0;       // P
    double fundPct = 0;        // Pf
    double totalAnnualPct = 0;
    double fundAnnualPct = 0;
};

// The buy/sell cycle walk: flat -> buy "A" -> long -> sell "V" -> flat; other combinations are
// ignored ("S" is not a buy here). `last` is the last value up to the valuation day, which closes a
// cycle still open at the end. A zero entry close gives R = 0, a zero first buy close Pf = 0, and
// 0 days between the first buy and the end give annual figures of 0.
std::vector<ExportLine> exportCycles(std::span<const ExportOperation> operations, std::optional<LastValue> last);

// The header line and a data line as written (no line end).
QString exportHeader();
QString exportLineText(const ExportLine& line);

struct ExportedFile {
    std::int32_t securityRN = 0;
    QString nome;
    QString path;          // the file written, or that could not be written
    bool written = false;
    QString error;         // why not, when not written
};

struct ExportReport {
    std::vector<ExportedFile> files;  // in the portfolio's NP order, one per security
    int failures() const;
};

// ElabRendOpe: one file per security of the portfolio's list (NP order; a security listed twice is
// written once) into `exportDir` (Export/Ascii/ of the program folder, ending with "/"), named after
// the trimmed Nome through CleanFileName with ".csv". When two securities of the list share that
// file name (case ignored), each of them gets "_" and its RN before ".csv", so none overwrites
// another. Each file is written whole, CR LF line ends. A file that cannot be written is reported
// in the ExportReport and the others are still written; an Error only when the database fails.
Result<ExportReport> ElabRendOpe(store::Database& db, std::int32_t portfolioRN, const QString& exportDir,
                                 QDate valuationDay);

}  // namespace kalviren::portfolio
