// Returns of the open lots of a portfolio and of one security, and the operations export.

#include "portfolio/returns.h"

#include "base/dates.h"
#include "base/textfile.h"
#include "base/texthelpers.h"
#include "portfolio/portfolios.h"
#include "store/values.h"

#include <QSet>
#include <QStringList>

#include <array>
#include <charconv>
#include <map>

namespace kalviren::portfolio {

using store::Database;
using store::Statement;

namespace {

// A NULL date column gives an invalid QDate; any other value is read as a day serial.
QDate dayOrNull(const Statement& st, int col) {
    return st.isNull(col) ? QDate() : base::fromDaySerial(st.getInt64(col));
}

// Finds the last close on or before the valuation day. A reader failure is passed on as an Error,
// and no close at all gives nullopt.
Result<std::optional<LastValue>> lastValueOf(store::CloseReader& reader, std::int32_t rn, QDate valuationDay) {
    auto found = reader.onOrBefore(rn, base::toDaySerial(valuationDay));
    if (!found) return found.error();
    if (!*found) return std::optional<LastValue>();
    return std::optional<LastValue>(LastValue{base::fromDaySerial((*found)->data), (*found)->chiusura});
}

// Reads the six kLotColumns starting at column `first`. analysePortfolioReturns passes 1 because
// RNTitolo comes first in its query.
LotInput readLot(const Statement& st, int first) {
    LotInput lot;
    lot.entered = dayOrNull(st, first);
    lot.descrizione = st.isNull(first + 1) ? QString() : st.getText(first + 1).trimmed();
    lot.amount = st.getDouble(first + 2);
    lot.units = st.getDouble(first + 3);
    lot.unitValue = st.getDouble(first + 4);
    lot.unitDate = dayOrNull(st, first + 5);
    return lot;
}

// The columns readLot reads, after the columns a query puts before them.
constexpr char kLotColumns[] = "Data, Descrizione, Importo, Quote, ValQuota, DtQuota";

// Without a last value, every lot keeps default LotFigures, with all figures at zero.
std::vector<LotReturnRow> valueLots(std::vector<LotInput> lots, const std::optional<LastValue>& last) {
    std::vector<LotReturnRow> rows;
    rows.reserve(lots.size());
    for (auto& lot : lots) {
        LotFigures f;
        if (last) f = lotFigures(lot, last->close, last->day);
        rows.push_back({std::move(lot), f});
    }
    return rows;
}

// Shortest text that reads back as the same number, in plain decimal notation.
template <typename T>
QString plainNumber(T value) {
    // -0.0 also compares equal to 0, and assigning 0 turns it into +0, so the text is "0" rather
    // than "-0".
    if (value == 0) value = 0;  // no "-0"
    // Fixed notation of the extreme doubles runs to a few hundred characters, which 400 holds.
    std::array<char, 400> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    return QString::fromLatin1(buf.data(), static_cast<qsizetype>(r.ptr - buf.data()));
}

// The result is signed, so it is negative when `to` comes before `from`.
double daysBetween(QDate from, QDate to) { return static_cast<double>(from.daysTo(to)); }

}  // namespace

// ---- Lots -----------------------------------------------------------------------------------------

LotFigures lotFigures(const LotInput& lot, float lastClose, QDate lastDay) {
    // For example, 10 units bought at a unit value of 8 for an amount of 80, valued at a close of
    // 10 exactly 365 days after unitDate, give capital 100, margin 20, total 25 % and annual 365 *
    // 25 / 365 = 25 %.
    LotFigures f;
    const double c = lastClose;
    f.capital = c * lot.units;
    f.margin = f.capital - lot.amount;
    // A unit value of 0 leaves the total at 0, and with it the annual figure.
    if (lot.unitValue != 0) f.totalPct = 100.0 * (c / lot.unitValue - 1.0);
    if (lot.unitDate.isValid() && lastDay.isValid()) {
        const auto days = lot.unitDate.daysTo(lastDay);
        // The annual figure is set only for a positive span; same-day or reversed dates leave it
        // at 0.
        if (days > 0) f.annualPct = 365.0 * f.totalPct / static_cast<double>(days);
    }
    return f;
}

LotTotals lotTotals(std::span<const LotReturnRow> rows) {
    LotTotals t;
    for (const auto& r : rows) {
        t.amount += r.lot.amount;
        t.units += r.lot.units;
        t.margin += r.figures.margin;
        t.capital += r.figures.capital;
        t.totalPct += r.figures.totalPct;
        t.annualPct += r.figures.annualPct;
    }
    // The percentages are a plain mean over lots, not weighted by amount: lots at 10 % and 30 %
    // give 20 % whatever their sizes. With no rows, every total stays 0.
    if (!rows.empty()) {
        t.totalPct /= static_cast<double>(rows.size());
        t.annualPct /= static_cast<double>(rows.size());
    }
    return t;
}

Result<SecurityLots> CalcQuoteFondo(Database& db, std::int32_t portfolioRN, std::int32_t securityRN,
                                    QDate valuationDay) {
    return store::guarded("Operazioni", [&]() -> Result<SecurityLots> {
        SecurityLots out;
        out.securityRN = securityRN;
        {
            Statement st(db, "SELECT Nome, Paniere, Tipo FROM Titoli WHERE RN = ?1");
            st.bind(1, securityRN);
            // An unknown security is an Error returned from inside the guarded block, which the
            // Result<SecurityLots> lambda type allows.
            if (!st.step()) return makeError("Il Titolo richiesto non è presente in archivio.", "Titoli");
            out.nome = st.isNull(0) ? QString() : st.getText(0).trimmed();
            out.paniere = st.isNull(1) ? QString() : st.getText(1).trimmed();
            out.tipo = st.isNull(2) ? QString() : st.getText(2).trimmed();
        }
        store::CloseReader reader(db);
        auto last = lastValueOf(reader, securityRN, valuationDay);
        if (!last) return last.error();
        out.last = *last;

        // Open lots are 'A' or 'S' operations with RNOperazione 0, ordered by date and then RN.
        Statement st(db, std::string("SELECT ") + kLotColumns +
                             " FROM Operazioni WHERE RNPortafoglio = ?1 AND RNTitolo = ?2 "
                             "AND (Tipo = 'A' OR Tipo = 'S') AND RNOperazione = 0 ORDER BY Data, RN");
        st.bindAll(portfolioRN, securityRN);
        std::vector<LotInput> lots;
        while (st.step()) lots.push_back(readLot(st, 0));
        out.rows = valueLots(std::move(lots), out.last);
        // Without a close, only amount and units are summed, so the percentages are not averaged
        // over zeros.
        if (out.last) {
            out.totals = lotTotals(out.rows);
        } else {
            for (const auto& r : out.rows) {
                out.totals.amount += r.lot.amount;
                out.totals.units += r.lot.units;
            }
        }
        return out;
    });
}

// ---- The portfolio --------------------------------------------------------------------------------

QString titleCell(const QString& nome, const QString& paniere) {
    return nome + QStringLiteral("      (") + paniere + QLatin1Char(')');
}

Result<PortfolioReturns> analysePortfolioReturns(Database& db, std::int32_t portfolioRN, QDate valuationDay) {
    return store::guarded("Operazioni", [&]() -> Result<PortfolioReturns> {
        PortfolioReturns out;
        out.valuationDay = valuationDay;

        // Every open lot of the portfolio in one read, grouped by security.
        std::map<std::int32_t, std::vector<LotInput>> lotsOf;
        {
            // All open lots of the portfolio are read in one query and grouped by RNTitolo, so the
            // security loop below needs no query per security.
            Statement st(db, std::string("SELECT RNTitolo, ") + kLotColumns +
                                 " FROM Operazioni WHERE RNPortafoglio = ?1 AND (Tipo = 'A' OR Tipo = 'S') "
                                 "AND RNOperazione = 0 ORDER BY RNTitolo, Data, RN");
            st.bind(1, portfolioRN);
            while (st.step()) lotsOf[st.getInt(0)].push_back(readLot(st, 1));
        }

        // The securities with at least one open "A" lot.
        Statement st(db,
                     "SELECT Titoli.RN, Titoli.Nome, Titoli.Paniere, Titoli.Tipo FROM Titoli WHERE Titoli.RN IN "
                     "(SELECT RNTitolo FROM Operazioni WHERE RNPortafoglio = ?1 AND Tipo = 'A' AND RNOperazione = 0) "
                     "ORDER BY Titoli.Tipo, Titoli.Paniere, Titoli.Nome, Titoli.RN");
        st.bind(1, portfolioRN);
        store::CloseReader reader(db);
        int valued = 0;
        while (st.step()) {
            SecurityReturn row;
            // Rows are numbered from 1 in the order Tipo, Paniere, Nome, RN.
            row.number = static_cast<int>(out.rows.size()) + 1;
            row.securityRN = st.getInt(0);
            row.nome = st.isNull(1) ? QString() : st.getText(1).trimmed();
            row.paniere = st.isNull(2) ? QString() : st.getText(2).trimmed();
            row.tipo = st.isNull(3) ? QString() : st.getText(3).trimmed();
            auto last = lastValueOf(reader, row.securityRN, valuationDay);
            if (!last) return last.error();
            row.last = *last;
            // Moves the lots out of the map entry. A security listed here has an open 'A' lot, and
            // the lot query also reads 'A' lots, so the entry is not empty.
            auto lots = std::move(lotsOf[row.securityRN]);
            row.lotCount = static_cast<int>(lots.size());
            // Lots are ordered by Data, so the front one holds the earliest entry date.
            if (!lots.empty()) row.start = lots.front().entered;
            const auto valuedLots = valueLots(std::move(lots), row.last);
            if (row.last) {
                row.figures = lotTotals(valuedLots);
                ++valued;
                // The portfolio percentages average only valued securities: 10 % and 30 % plus one
                // without a close give 20 %.
                out.totals.totalPct += row.figures.totalPct;
                out.totals.annualPct += row.figures.annualPct;
            } else {
                for (const auto& r : valuedLots) {
                    row.figures.amount += r.lot.amount;
                    row.figures.units += r.lot.units;
                }
            }
            // Amount and units count every security, while margin and capital stay 0 for those
            // without a close.
            out.totals.amount += row.figures.amount;
            out.totals.units += row.figures.units;
            out.totals.margin += row.figures.margin;
            out.totals.capital += row.figures.capital;
            out.rows.push_back(std::move(row));
        }
        if (valued > 0) {
            out.totals.totalPct /= valued;
            out.totals.annualPct /= valued;
        }
        return out;
    });
}

// ---- The operations export ---------------------------------------------------------------------------

QDate exportStartDay() { return QDate(2004, 1, 1); }

std::vector<ExportLine> exportCycles(std::span<const ExportOperation> operations, std::optional<LastValue> last) {
    std::vector<ExportLine> lines;
    bool isLong = false, anyBuy = false;
    double P = 0;
    float entry = 0, firstBuy = 0;
    QDate firstDay;
    std::optional<LastValue> lastSale;
    // A base of 0 gives 0 % instead of a division by zero.
    const auto pct = [](double to, double from) { return from != 0 ? 100.0 * to / from - 100.0 : 0.0; };

    for (const auto& op : operations) {
        // An operation with no close between its date and the valuation day is skipped.
        if (!op.price) continue;
        // A buy while flat opens a cycle; a further buy while long, or a sale while flat, is
        // ignored.
        if (!isLong && op.tipo == QLatin1Char('A')) {
            lines.push_back({op.tipo, op.price->day, op.price->close, 3});
            isLong = true;
            entry = op.price->close;
            if (!anyBuy) {
                anyBuy = true;
                firstBuy = entry;
                firstDay = op.price->day;
            }
        } else if (isLong && op.tipo == QLatin1Char('V')) {
            ExportLine line{op.tipo, op.price->day, op.price->close, 4};
            line.operationPct = pct(op.price->close, entry);
            // P adds cycle percentages rather than compounding them. For example, buying at 10 and
            // selling at 12 adds 20.
            P += line.operationPct;
            lines.push_back(line);
            lastSale = op.price;
            isLong = false;
        }
    }
    // Only a buy writes a first line, so with no buy the result is empty.
    if (!anyBuy) return lines;

    std::optional<LastValue> end;
    double R = 0;
    // For example, after a 10 to 12 cycle and a new buy at 12 still open with a last close of 15:
    // R = 25, P = 45, fundPct = 100 * 15 / 10 - 100 = 50.
    if (isLong) {
        end = last;
        if (end) {
            R = pct(end->close, entry);
            P += R;
        }
    } else {
        // When flat at the end, the closing line repeats the last sale's day and close, with an
        // operation figure of 0.
        end = lastSale;
    }
    if (!end) return lines;  // still long and no value at all to close with

    ExportLine close{QLatin1Char('V'), end->day, end->close, 8};
    close.operationPct = R;
    close.totalPct = P;
    close.fundPct = pct(end->close, firstBuy);
    // The span runs from the first buy to the closing day, and a zero span leaves both annual
    // figures at 0.
    const double days = daysBetween(firstDay, end->day);
    if (days != 0) {
        close.totalAnnualPct = 365.0 * P / days;
        close.fundAnnualPct = 365.0 * close.fundPct / days;
    }
    lines.push_back(close);
    return lines;
}

QString exportHeader() {
    return QStringLiteral(
        "<tipo>,<data>,<valore>,<% operazione>,<% totale>,<% totale fondo>,<% totale annua>,<% totale fondo annua>");
}

QString exportLineText(const ExportLine& line) {
    QStringList fields;
    fields << QLatin1Char('"') + QString(line.tipo) + QLatin1Char('"')
           << QLatin1Char('"') + line.day.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('"')
           << plainNumber(line.close);
    // fieldCount sets the number of fields: 3 for a buy, 4 for a sale and 8 for the closing line.
    // Type and date are quoted, numbers are not.
    if (line.fieldCount >= 4) fields << plainNumber(line.operationPct);
    if (line.fieldCount >= 8)
        fields << plainNumber(line.totalPct) << plainNumber(line.fundPct) << plainNumber(line.totalAnnualPct)
               << plainNumber(line.fundAnnualPct);
    return fields.join(QLatin1Char(','));
}

// The number of files whose write failed.
int ExportReport::failures() const {
    int n = 0;
    for (const auto& f : files) n += f.written ? 0 : 1;
    return n;
}

Result<ExportReport> ElabRendOpe(Database& db, std::int32_t portfolioRN, const QString& exportDir,
                                 QDate valuationDay) {
    auto list = loadPortfolioSecurities(db, portfolioRN);
    if (!list) return list.error();

    // One file per security, named after it; names shared by two securities get their keys.
    struct Target {
        std::int32_t rn;
        QString nome;
        QString base;
    };
    std::vector<Target> targets;
    QSet<std::int32_t> seen;
    std::map<QString, int> nameUse;
    // A security listed more than once in the portfolio gets a single file.
    for (const auto& s : *list) {
        if (seen.contains(s.rnTitolo)) continue;
        seen.insert(s.rnTitolo);
        QString base = base::CleanFileName(s.nome.trimmed());
        targets.push_back({s.rnTitolo, s.nome.trimmed(), base});
        // Names are counted in lower case, so two securities whose cleaned names differ only in
        // case both get a suffix.
        ++nameUse[base.toLower()];
    }

    return store::guarded("Operazioni", [&]() -> Result<ExportReport> {
        ExportReport report;
        // Both statements are prepared once, then reset and rebound for each security and each
        // operation.
        Statement ops(db,
                      "SELECT Tipo, DtQuota FROM Operazioni WHERE RNPortafoglio = ?1 AND RNTitolo = ?2 "
                      "AND DtQuota >= ?3 AND DtQuota <= ?4 ORDER BY DtQuota, RN");
        // The first close on or after the operation's DtQuota and not after the valuation day;
        // with none, op.price stays empty.
        Statement onOrAfter(db,
                            "SELECT Data, Chiusura FROM Valori WHERE RNTitolo = ?1 AND Data >= ?2 AND Data <= ?3 "
                            "ORDER BY Data LIMIT 1");
        store::CloseReader reader(db);
        const auto endSerial = base::toDaySerial(valuationDay);
        for (const auto& t : targets) {
            ExportedFile file;
            file.securityRN = t.rn;
            file.nome = t.nome;
            QString name = t.base;
            // An empty or shared name gets "_" and the security's RN. The path is exportDir plus
            // the name, with no separator added.
            if (name.isEmpty() || nameUse[t.base.toLower()] > 1) name += QLatin1Char('_') + QString::number(t.rn);
            file.path = exportDir + name + QStringLiteral(".csv");

            std::vector<ExportOperation> operations;
            ops.reset();
            // Only operations with DtQuota from exportStartDay to the valuation day are read.
            ops.bindAll(portfolioRN, t.rn, base::toDaySerial(exportStartDay()), endSerial);
            while (ops.step()) {
                ExportOperation op;
                const QString tipo = ops.isNull(0) ? QString() : ops.getText(0).trimmed().toUpper();
                // Only the first character of the upper-cased type is kept, and a blank type
                // becomes a space, which exportCycles never matches.
                op.tipo = tipo.isEmpty() ? QChar(u' ') : tipo.front();
                onOrAfter.reset();
                onOrAfter.bindAll(t.rn, ops.getInt64(1), endSerial);
                if (onOrAfter.step())
                    op.price = LastValue{base::fromDaySerial(onOrAfter.getInt64(0)), onOrAfter.getFloat(1)};
                operations.push_back(op);
            }
            auto last = lastValueOf(reader, t.rn, valuationDay);
            if (!last) return last.error();
            const auto lines = exportCycles(operations, *last);

            QString text = exportHeader() + QStringLiteral("\r\n");
            for (const auto& line : lines) text += exportLineText(line) + QStringLiteral("\r\n");
            // A failed write is recorded in the file's entry and the loop goes on; only a database
            // error stops the whole export.
            const auto written = base::writeFileAtomically(file.path, text.toUtf8());
            file.written = written.ok();
            if (!written) file.error = QString::fromStdString(written.error().message);
            report.files.push_back(file);
        }
        return report;
    });
}

}  // namespace kalviren::portfolio
