// Buy and sell operations: box arithmetic and texts, matching sales against lots, writing buys and
// sales, deleting them, the operations grid.

#include "portfolio/operations.h"

#include "base/dates.h"
#include "base/texthelpers.h"
#include "store/values.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>

namespace kalviren::portfolio {

using store::Database;
using store::Statement;
using store::Transaction;

namespace {

// Narrows a 64-bit row id or count to the 32-bit RN type this file's functions take and return.
std::int32_t toRN(std::int64_t v) { return static_cast<std::int32_t>(v); }

// A caption as a message names it: "Numero di Quote:" is the box "Numero di Quote".
QString boxName(const QString& caption) {
    // Example: "  Numero di Quote: " becomes "Numero di Quote". Only one trailing colon is
    // removed, and blanks on both sides of it are trimmed.
    QString name = caption.trimmed();
    if (name.endsWith(u':')) name.chop(1);
    return name.trimmed();
}

// Units are the same when they differ by no more than the matching tolerance.
bool sameUnits(double a, double b) { return std::fabs(a - b) <= kUnitsTolerance; }

// Shared by grossFromNet and applyBuyEdit, so both refuse a percentage of 100 or more with the
// same text.
Error percentError() {
    return makeError("La commissione percentuale deve essere inferiore a 100: impossibile calcolare il "
                     "Controvalore Lordo.");
}

// The row is written open (RNOperazione 0). Data takes the entry date, while DtQuota and
// DtAcquisto both take the operation date, which is why `day` is bound twice. The load type and
// cost columns are fixed literals.
void insertOperation(Database& db, const OperationInput& in, const char* tipo, const char* descrizione) {
    Statement st(db,
                 "INSERT INTO Operazioni (Data, RNPortafoglio, RNTitolo, Tipo, Descrizione, Importo, Quote, "
                 "ValQuota, DtQuota, RNOperazione, DtAcquisto, TipoAcquisto, SpeseIn, SpeseOut, SpeseSwitch, "
                 "CommissioneIn, CommissioneOut1, CommissioneOut2, CommissioneOut3) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, ?10, 'NO LOAD', 0, 0, 0, 0, 0, 0, 0)");
    const auto day = base::toDaySerial(in.date);
    st.bindAll(base::toDaySerial(in.entered), in.portfolioRN, in.securityRN, tipo, descrizione, in.amount, in.units,
               in.unitValue, day, day);
    st.execute();
}

// Only purchases not yet closed by a sale are read, oldest purchase date first with ties in RN
// order. recordSale relies on this order to line the lots up with matchLots' output. A null
// DtAcquisto becomes an invalid QDate.
std::vector<Lot> readOpenLots(Database& db, std::int32_t portfolioRN, std::int32_t securityRN) {
    Statement st(db,
                 "SELECT RN, Quote, ValQuota, Importo, DtAcquisto FROM Operazioni "
                 "WHERE RNPortafoglio = ?1 AND Tipo = 'A' AND RNOperazione = 0 AND RNTitolo = ?2 "
                 "ORDER BY DtAcquisto, RN");
    st.bindAll(portfolioRN, securityRN);
    std::vector<Lot> lots;
    while (st.step()) {
        Lot lot;
        lot.rn = st.getInt(0);
        lot.units = st.getDouble(1);
        lot.unitValue = st.getDouble(2);
        lot.amount = st.getDouble(3);
        lot.purchaseDate = st.isNull(4) ? QDate() : base::fromDaySerial(st.getInt64(4));
        lots.push_back(lot);
    }
    return lots;
}

// A comma goes before every digit whose count of digits remaining is a multiple of three. Example:
// "1234567" gives "1,234,567". A string of three digits or fewer is returned unchanged.
QString groupThousands(const QString& digits) {
    QString out;
    const auto n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

}  // namespace

// ---- Number texts ---------------------------------------------------------------------------------

std::optional<double> readBoxNumber(const QString& text) {
    // A blank text is refused here, so parseNumberText only ever sees text that has content.
    if (text.trimmed().isEmpty()) return std::nullopt;
    return base::parseNumberText(text);
}

// Two messages tell an empty box from one that is not a number. Both name the box by its trimmed
// caption, which is also given as the Error's where.
Result<double> boxNumber(const BoxEntry& box) {
    if (const auto v = readBoxNumber(box.text)) return *v;
    if (box.text.trimmed().isEmpty())
        return makeError(QStringLiteral("Il campo \"%1\" è vuoto: scrivere un numero.").arg(boxName(box.caption)).toStdString(),
                         boxName(box.caption).toStdString());
    return makeError(QStringLiteral("Il valore \"%1\" nel campo \"%2\" non è un numero.")
                         .arg(box.text.trimmed(), boxName(box.caption))
                         .toStdString(),
                     boxName(box.caption).toStdString());
}

// Same pattern as boxNumber for dates written day first. An empty box and an unreadable date get
// different messages.
Result<QDate> boxDate(const BoxEntry& box) {
    if (const auto d = base::readDayFirstDate(box.text)) return *d;
    if (box.text.trimmed().isEmpty())
        return makeError(QStringLiteral("Il campo \"%1\" è vuoto: scrivere la data come gg/mm/aaaa.")
                             .arg(boxName(box.caption))
                             .toStdString(),
                         boxName(box.caption).toStdString());
    return makeError(QStringLiteral("La data \"%1\" nel campo \"%2\" non è valida: scrivere la data come gg/mm/aaaa.")
                         .arg(box.text.trimmed(), boxName(box.caption))
                         .toStdString(),
                     boxName(box.caption).toStdString());
}

// The value is first rounded to maxDecimals. Trailing zeros are then stripped down to minDecimals,
// and the point too when no decimals are required. Example: (1234.5, 0, 3, true) goes "1234.500"
// -> "1234.5" -> "1,234.5"; (2.0, 0, 2, false) goes "2.00" -> "2".
QString formatNumber(double value, int minDecimals, int maxDecimals, bool thousands) {
    // NaN and infinities print as "0" instead of Qt's text for them.
    if (!std::isfinite(value)) return QStringLiteral("0");
    QString text = QString::number(value, 'f', maxDecimals);
    if (maxDecimals > minDecimals) {
        // maxDecimals above minDecimals means at least one decimal, so 'f' formatting always
        // writes a point here.
        const auto dot = text.indexOf(QLatin1Char('.'));
        qsizetype keep = text.size();
        while (keep > dot + 1 + minDecimals && text[keep - 1] == QLatin1Char('0')) --keep;
        if (minDecimals == 0 && keep == dot + 1) --keep;
        text.truncate(keep);
    }
    // A value that rounds to zero from below, such as -0.0001 at three decimals ("-0.000"), loses
    // its sign. "-0.5" keeps it, because the allZero test sees the 5.
    if (text == QLatin1String("-0") || text.startsWith(QLatin1String("-0.")) ) {
        bool allZero = true;
        for (QChar c : text.mid(1))
            if (c != QLatin1Char('0') && c != QLatin1Char('.')) allZero = false;
        if (allZero) text.remove(0, 1);
    }
    if (!thousands) return text;
    // Only the whole part is grouped, and the sign is held outside so the commas never land next
    // to it. Example: "-1234.5" gives "-1,234.5".
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString body = negative ? text.mid(1) : text;
    const auto dot = body.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? body : body.left(dot);
    const QString rest = dot < 0 ? QString() : body.mid(dot);
    return (negative ? QStringLiteral("-") : QString()) + groupThousands(whole) + rest;
}

// Always exactly three decimals, grouped: 1234.5 gives "1,234.500".
QString amountText(double value) { return formatNumber(value, 3, 3, true); }

// ---- The linked boxes ---------------------------------------------------------------------------

double netFromGross(double gross, double fixed, double percent) { return gross - gross * percent / 100.0 - fixed; }

// Inverts netFromGross. Example: net 97, fixed 2, 5 % gives 99/0.95 = 104.2105..., and 104.2105 -
// 5.2105 - 2 = 97. A percentage of 100 or more would make the divisor zero or negative, so it is
// refused.
Result<double> grossFromNet(double net, double fixed, double percent) {
    if (percent >= 100.0) return percentError();
    return (net + fixed) / (1.0 - percent / 100.0);
}

// A unit value of 0 yields nothing, and callers then keep the units already in the box.
std::optional<double> unitsFromAmount(double amount, double unitValue) {
    if (unitValue == 0.0) return std::nullopt;
    return amount / unitValue;
}

// On a buy, the gross, fixed and percent boxes drive net and units downward. The units, net and
// unit value boxes drive net first, and gross is then worked back up from it. Example: gross 1000,
// fixed 5, 1 % at unit value 10 gives net 985 and 98.5 units. On the first path the boxes are
// already rewritten when the percentage Error is returned.
Result<void> applyBuyEdit(OperationBoxes& b, Box edited) {
    switch (edited) {
    case Box::Gross:
    case Box::Fixed:
    case Box::Percent:
        b.net = netFromGross(b.gross, b.fixed, b.percent);
        if (auto q = unitsFromAmount(b.net, b.unitValue)) b.units = *q;
        if (b.percent >= 100.0) return percentError();
        return {};
    case Box::Units:
        b.net = b.units * b.unitValue;
        break;
    case Box::Net:
        if (auto q = unitsFromAmount(b.net, b.unitValue)) b.units = *q;
        break;
    case Box::UnitValue:
        b.net = b.units * b.unitValue;
        break;
    }
    auto g = grossFromNet(b.net, b.fixed, b.percent);
    if (!g) return g.error();
    b.gross = *g;
    return {};
}

// Unlike a buy, a sale always works from gross down to net, and the units sold never exceed the
// units held. Example: held 50, unit value 10, gross 700 gives q = 70, which is capped to 50 units
// and gross 500 before the net is taken.
Result<void> applySellEdit(OperationBoxes& b, Box edited) {
    // q = G / v, never beyond the units held; then the net amount.
    const auto grossRule = [&b] {
        const auto q = unitsFromAmount(b.gross, b.unitValue);
        // The tolerance lets a gross implying units a hair above the holding pass without capping.
        if (q && *q > b.held + kUnitsTolerance) {
            b.units = b.held;
            b.gross = b.held * b.unitValue;
        } else if (q) {
            b.units = *q;
        }
        b.net = netFromGross(b.gross, b.fixed, b.percent);
    };
    switch (edited) {
    case Box::Units:
        // More than held is brought back to the units held, which are then sold like any other q.
        if (b.units > b.held + kUnitsTolerance) b.units = b.held;
        b.gross = b.units * b.unitValue;
        grossRule();
        break;
    case Box::Gross:
    case Box::Fixed:
    case Box::Percent:
        grossRule();
        break;
    // A new unit value keeps the units as typed and is not capped against the holding.
    case Box::UnitValue:
        b.gross = b.units * b.unitValue;
        b.net = netFromGross(b.gross, b.fixed, b.percent);
        break;
    // The net is grossed up first so that grossRule can apply the cap; the net is then recomputed
    // from the possibly capped gross.
    case Box::Net: {
        auto g = grossFromNet(b.net, b.fixed, b.percent);
        if (!g) return g.error();
        b.gross = *g;
        grossRule();
        break;
    }
    }
    return {};
}

// Without commissions, net is simply units times unit value. Only the units, unit value and net
// boxes link; an edit of any other box leaves all boxes as they are. For a net edit, the cap is
// re-tested after units are derived from the new net.
void applyCombinedEdit(OperationBoxes& b, Box edited, bool sale) {
    const bool capped = sale && b.units > b.held + kUnitsTolerance;
    switch (edited) {
    case Box::Units:
    case Box::UnitValue:
        if (capped) b.units = b.held;
        b.net = b.units * b.unitValue;
        break;
    case Box::Net:
        if (auto q = unitsFromAmount(b.net, b.unitValue)) b.units = *q;
        if (sale && b.units > b.held + kUnitsTolerance) {
            b.units = b.held;
            b.net = b.units * b.unitValue;
        }
        break;
    default:
        break;
    }
}

// ---- Matching sales against lots ----------------------------------------------------------------

LotMatching matchLots(std::span<const LotOperation> operations) {
    // Operations are replayed in order. Each buy opens a lot, and each sale takes open lots oldest
    // purchase first. Whole lots are marked closed by the sale's RN, and a lot only partly taken
    // keeps its remainder open. Example: lots 10 (RN 1) and 5 (RN 2), sale of 12: RN 1 is closed
    // taking 10, and RN 2 gives 2 and keeps 3. A further sale of 8 closes RN 2 with 5 left
    // unmatched.
    LotMatching out;
    struct Open {
        std::size_t lot;  // index into out.lots
        QDate purchaseDate;
    };
    std::vector<Open> open;
    for (const LotOperation& op : operations) {
        if (!op.sale) {
            // A new lot has all its units left and no closing sale (0).
            out.lots.push_back({op.rn, op.units, 0});
            open.push_back({out.lots.size() - 1, op.purchaseDate});
            continue;
        }
        // Oldest purchase first, ties in the order entered (which is RN order).
        std::stable_sort(open.begin(), open.end(),
                         [](const Open& a, const Open& b) { return a.purchaseDate < b.purchaseDate; });
        SaleOutcome sale{op.rn, {}, 0};
        // Written as a negation so that NaN units are also treated as no units.
        if (!(op.units > kUnitsTolerance)) {
            out.sales.push_back(std::move(sale));  // a sale of no units takes nothing
            continue;
        }
        double total = 0;
        std::size_t closed = 0;
        bool done = false;
        for (const Open& o : open) {
            LotOutcome& lot = out.lots[o.lot];
            const double before = total;
            total += lot.unitsLeft;
            // A lot that overshoots the sale by no more than the tolerance is still closed whole
            // rather than split.
            if (total <= op.units + kUnitsTolerance) {
                sale.takes.push_back({lot.rn, lot.unitsLeft, true});
                lot.closedBy = op.rn;
                ++closed;
                // The sale stops once the running total is within tolerance of its units;
                // otherwise the next lot is taken as well.
                if (total >= op.units - kUnitsTolerance) {
                    done = true;
                    break;
                }
            } else {
                // Partial take: the sale gets exactly what it still needs, and the lot keeps the
                // excess and stays open, first in line for the next sale.
                const double taken = op.units - before;
                sale.takes.push_back({lot.rn, taken, false});
                lot.unitsLeft = total - op.units;
                done = true;
                break;
            }
        }
        // When the open lots run out first, the shortfall is kept as unmatched.
        if (!done) sale.unmatched = op.units - total;
        // Lots are taken strictly in sorted order, so the closed ones form the front of `open`;
        // erasing that prefix leaves the partly taken lot first.
        open.erase(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(closed));
        out.sales.push_back(std::move(sale));
    }
    return out;
}

// Undoes the stored effect of sales to recover each buy's units as entered. A closed lot carries
// its sale's RN, and a partly sold lot has reduced Quote. Example: buys RN 1 (10) and RN 2 (5),
// then sale RN 3 of 12, are stored as RN 1 closed by 3 and RN 2 with 3. Undoing gives 12 - 10 = 2
// back to RN 2 (5) and reopens RN 1.
std::vector<LotOperation> operationsAsEntered(std::span<const StoredOperation> stored) {
    // The map orders sales by RN, which the newest-first loop below depends on.
    std::map<std::int32_t, std::size_t> saleAt;  // sale RN -> index
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (stored[i].sale) saleAt[stored[i].rn] = i;

    // The state being undone: each buy's units and the sale that closes it (0: open).
    struct Buy {
        std::size_t at;
        double units;
        std::int32_t closedBy;
    };
    std::vector<Buy> buys;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const StoredOperation& op = stored[i];
        // Buys closed by an RN that is not a sale of this list are left out of the result
        // altogether.
        if (op.sale || (op.closedBy != 0 && !saleAt.contains(op.closedBy))) continue;
        buys.push_back({i, op.units, op.closedBy});
    }
    const auto matchingOrder = [&](const Buy& a, const Buy& b) {
        const StoredOperation& x = stored[a.at];
        const StoredOperation& y = stored[b.at];
        return x.purchaseDate != y.purchaseDate ? x.purchaseDate < y.purchaseDate : x.rn < y.rn;
    };

    // Sales are undone newest first, so each undo sees the lots exactly as that sale left them.
    for (auto sale = saleAt.rbegin(); sale != saleAt.rend(); ++sale) {
        const std::int32_t rn = sale->first;
        double taken = stored[sale->second].units;
        Buy* split = nullptr;
        for (Buy& b : buys) {
            if (b.closedBy == rn) {
                taken -= b.units;
            } else if (b.closedBy == 0 && stored[b.at].rn < rn && (!split || matchingOrder(b, *split))) {
                split = &b;
            }
        }
        // Only a remainder above the tolerance is given back, and only when such a lot exists.
        if (taken > kUnitsTolerance && split) split->units += taken;
        for (Buy& b : buys)
            if (b.closedBy == rn) b.closedBy = 0;
    }

    // Output follows stored order. `buys` holds indices in increasing order, so `next` advances in
    // step with `i`, and skipped buys simply never match.
    std::vector<LotOperation> out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const StoredOperation& op = stored[i];
        if (op.sale) {
            out.push_back({op.rn, true, op.units, op.purchaseDate});
        } else if (next < buys.size() && buys[next].at == i) {
            out.push_back({op.rn, false, buys[next].units, op.purchaseDate});
            ++next;
        }
    }
    return out;
}

// ---- Operations in the data database ------------------------------------------------------------

Result<std::vector<Lot>> openLots(Database& db, std::int32_t portfolioRN, std::int32_t securityRN) {
    // The read runs inside store::guarded, which returns its Result and names Operazioni.
    return store::guarded("Operazioni", [&] { return readOpenLots(db, portfolioRN, securityRN); });
}

// Partly sold lots already hold their reduced Quote, so this sum is the holding left.
Result<double> unitsHeld(Database& db, std::int32_t portfolioRN, std::int32_t securityRN) {
    auto lots = openLots(db, portfolioRN, securityRN);
    if (!lots) return lots.error();
    double total = 0;
    for (const auto& lot : *lots) total += lot.units;
    return total;
}

// A date with no close gives 0 rather than an Error.
Result<double> closeOnDate(Database& db, std::int32_t securityRN, QDate date) {
    auto close = store::closeOnDate(db, securityRN, base::toDaySerial(date));
    if (!close) return close.error();
    // The close is a Single: the box shows the float it holds.
    return static_cast<double>(close->value_or(0.0f));
}

// The order of the checks decides which box a message names. Non-finite values are refused before
// sign checks. Units must be above zero, while a unit value or amount of 0 is accepted.
Result<void> checkOperationAmounts(double units, double unitValue, double amount, const AmountCaptions& captions) {
    const auto refuse = [](const QString& caption, const char* what) {
        const QString name = boxName(caption);
        return makeError(QStringLiteral("Il campo \"%1\" %2").arg(name, QString::fromUtf8(what)).toStdString(),
                         name.toStdString());
    };
    if (!std::isfinite(units)) return refuse(captions.units, "deve contenere un numero.");
    if (units <= 0) return refuse(captions.units, "deve contenere un numero di quote maggiore di zero.");
    if (!std::isfinite(unitValue)) return refuse(captions.unitValue, "deve contenere un numero.");
    if (unitValue < 0) return refuse(captions.unitValue, "non può contenere un valore negativo.");
    if (!std::isfinite(amount)) return refuse(captions.amount, "deve contenere un numero.");
    if (amount < 0) return refuse(captions.amount, "non può contenere un importo negativo.");
    return {};
}

namespace {

// A portfolio RN of 0 or less means no portfolio is open. An invalid date is named as DtQuota.
Result<void> checkInput(const OperationInput& input) {
    if (input.portfolioRN <= 0) return makeError(noPortfolioMessage().toStdString());
    if (!input.date.isValid()) return makeError("La data dell'operazione non è valida.", "DtQuota");
    return checkOperationAmounts(input.units, input.unitValue, input.amount);
}

// Every buy and sale of one security in one portfolio, in the order entered, with what a lot
// needs to be rewritten.
struct StoredRow {
    // The operation as matching needs it, plus the unit value used to rewrite Importo.
    StoredOperation op;
    double unitValue = 0;
};

// Every buy and sale row of the pair, in RN order. Tipo counts as a sale when it reads "V" in any
// case once trimmed, and null columns read as 0 or as an invalid date.
std::vector<StoredRow> readOperationsOf(Database& db, std::int32_t portfolioRN, std::int32_t securityRN) {
    Statement st(db,
                 "SELECT RN, Tipo, Quote, DtAcquisto, RNOperazione, ValQuota FROM Operazioni "
                 "WHERE RNPortafoglio = ?1 AND RNTitolo = ?2 AND Tipo IN ('A', 'V') ORDER BY RN");
    st.bindAll(portfolioRN, securityRN);
    std::vector<StoredRow> rows;
    while (st.step()) {
        StoredRow r;
        r.op.rn = st.getInt(0);
        r.op.sale = st.getText(1).trimmed().compare(QLatin1String("V"), Qt::CaseInsensitive) == 0;
        r.op.units = st.isNull(2) ? 0.0 : st.getDouble(2);
        r.op.purchaseDate = st.isNull(3) ? QDate() : base::fromDaySerial(st.getInt64(3));
        r.op.closedBy = st.isNull(4) ? 0 : st.getInt(4);
        r.unitValue = st.isNull(5) ? 0.0 : st.getDouble(5);
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

// The fields are validated before any write. The operation row and, on first purchase, the
// security's portfolio-list entry share one transaction, so both are stored or neither is. NP is
// the count of securities already listed plus one: three listed give 4.
Result<BuyOutcome> recordBuy(Database& db, const OperationInput& input) {
    if (auto checked = checkInput(input); !checked) return checked.error();
    return store::guarded("Operazioni", [&]() -> Result<BuyOutcome> {
        Transaction tx(db);
        BuyOutcome out;
        insertOperation(db, input, "A", "ACQUISTO QUOTE");
        // The new RN is read straight after the insert, before the other statements run.
        out.rn = toRN(db.lastInsertRowId());
        Statement find(db, "SELECT RN FROM TitoliPortafoglio WHERE RNPortafoglio = ?1 AND RNTitolo = ?2");
        find.bindAll(input.portfolioRN, input.securityRN);
        if (!find.step()) {
            Statement count(db, "SELECT COUNT(*) FROM TitoliPortafoglio WHERE RNPortafoglio = ?1");
            count.bind(1, input.portfolioRN);
            count.step();
            const auto np = toRN(count.getInt64(0) + 1);
            Statement add(db, "INSERT INTO TitoliPortafoglio (RNPortafoglio, NP, RNTitolo) VALUES (?1, ?2, ?3)");
            add.bindAll(input.portfolioRN, np, input.securityRN).execute();
            out.addedToPortfolioList = true;
        }
        tx.commit();
        return out;
    });
}

// Both a validation refusal and a database failure carry the same prefix, keeping the Error's
// where.
Result<std::int32_t> recordSale(Database& db, const OperationInput& input) {
    if (auto checked = checkInput(input); !checked)
        return makeError("La vendita non è stata registrata: " + checked.error().message, checked.error().where);
    auto result = store::guarded("Operazioni", [&]() -> Result<std::int32_t> {
        Transaction tx(db);
        // The open lots are read before the sale row is inserted.
        const auto lots = readOpenLots(db, input.portfolioRN, input.securityRN);
        insertOperation(db, input, "V", "VENDITA QUOTE");
        const auto sale = toRN(db.lastInsertRowId());

        // The open lots as they stand, then the sale.
        std::vector<LotOperation> ops;
        for (const Lot& lot : lots) ops.push_back({lot.rn, false, lot.units, lot.purchaseDate});
        // The sale goes last, so matched.lots stays index-aligned with `lots`, which the loop
        // below relies on.
        ops.push_back({sale, true, input.units, input.date});
        const LotMatching matched = matchLots(ops);

        Statement close(db, "UPDATE Operazioni SET RNOperazione = ?1 WHERE RN = ?2");
        Statement split(db, "UPDATE Operazioni SET Quote = ?1, Importo = ?2 WHERE RN = ?3");
        // Closed lots get the sale's RN. A partly sold lot gets its units left and Importo =
        // ValQuota * units, e.g. 3 units at 20 give 60. Lots the sale did not touch are not
        // written.
        for (std::size_t i = 0; i < lots.size(); ++i) {
            const LotOutcome& after = matched.lots[i];
            if (after.closedBy != 0) {
                close.bindAll(after.closedBy, lots[i].rn).execute();
                // Reset lets the same prepared statement be bound again for the next lot.
                close.reset();
            } else if (!sameUnits(after.unitsLeft, lots[i].units)) {
                split.bindAll(after.unitsLeft, lots[i].unitValue * after.unitsLeft, lots[i].rn).execute();
                split.reset();
            }
        }
        tx.commit();
        return sale;
    });
    if (!result)
        return makeError("La vendita non è stata registrata: " + result.error().message, result.error().where);
    return result;
}

// A buy, or an RN that is not found, is simply deleted. A sale first rebuilds the pair's lots as
// entered, drops the sale, replays the remaining operations and writes back only what differs. The
// delete and every update share one transaction.
Result<void> deleteOperation(Database& db, std::int32_t operationRN) {
    return store::guarded("Operazioni", [&] {
        Transaction tx(db);
        bool sale = false;
        std::int32_t portfolioRN = 0;
        std::int32_t securityRN = 0;
        {
            Statement kind(db, "SELECT Tipo, RNPortafoglio, RNTitolo FROM Operazioni WHERE RN = ?1");
            kind.bind(1, operationRN);
            // When no row has this RN, sale stays false and the DELETE below affects nothing.
            if (kind.step()) {
                sale = kind.getText(0).trimmed().compare(QLatin1String("V"), Qt::CaseInsensitive) == 0;
                portfolioRN = kind.getInt(1);
                securityRN = kind.getInt(2);
            }
        }
        if (sale) {
            // The lots of the security in the portfolio as the operations that remain give them.
            const std::vector<StoredRow> rows = readOperationsOf(db, portfolioRN, securityRN);
            std::vector<StoredOperation> stored;
            for (const StoredRow& r : rows) stored.push_back(r.op);
            std::vector<LotOperation> remaining = operationsAsEntered(stored);
            // Removing the sale before the replay lets later sales of the same security match
            // against the units it had taken.
            std::erase_if(remaining, [&](const LotOperation& op) { return op.rn == operationRN; });
            const LotMatching matched = matchLots(remaining);

            Statement units(db, "UPDATE Operazioni SET Quote = ?1, Importo = ?2 WHERE RN = ?3");
            Statement link(db, "UPDATE Operazioni SET RNOperazione = ?1 WHERE RN = ?2");
            for (const LotOutcome& lot : matched.lots) {
                const auto row = std::find_if(rows.begin(), rows.end(),
                                              [&](const StoredRow& r) { return r.op.rn == lot.rn; });
                if (row == rows.end()) continue;
                // Units are written only when the replayed value differs beyond the tolerance from
                // the stored one.
                if (!sameUnits(lot.unitsLeft, row->op.units)) {
                    units.bindAll(lot.unitsLeft, row->unitValue * lot.unitsLeft, lot.rn).execute();
                    units.reset();
                }
                // This can reopen lots the sale had closed (0) or close them for a later sale
                // instead.
                if (lot.closedBy != row->op.closedBy) {
                    link.bindAll(lot.closedBy, lot.rn).execute();
                    link.reset();
                }
            }
            // A lot of another security or portfolio that names the sale (never written so) opens again.
            Statement reopen(db, "UPDATE Operazioni SET RNOperazione = 0 WHERE RNOperazione = ?1");
            reopen.bind(1, operationRN).execute();
        }
        Statement del(db, "DELETE FROM Operazioni WHERE RN = ?1");
        del.bind(1, operationRN).execute();
        tx.commit();
    });
}

// The column name put into the SQL is always the list's own spelling, matched case-insensitively,
// never the caller's text. The value is bound by its type: null or invalid as NULL, dates as day
// serials, strings as text, doubles and floats as real, anything else as integer.
Result<void> updateOperationField(Database& db, std::int32_t operationRN, const QString& field,
                                  const QVariant& value) {
    static const char* const kEditable[] = {"Data",    "Descrizione", "Importo",    "Quote",        "ValQuota",
                                            "DtQuota", "DtAcquisto",  "TipoAcquisto", "Tipo"};
    const char* column = nullptr;
    for (const char* name : kEditable)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) column = name;
    if (!column) return makeError("Il campo " + field.toStdString() + " non è modificabile.");
    return store::guarded("Operazioni", [&] {
        Statement st(db, std::string("UPDATE Operazioni SET ") + column + " = ?1 WHERE RN = ?2");
        if (!value.isValid() || value.isNull()) st.bindNull(1);
        else if (value.typeId() == QMetaType::QDate) st.bind(1, base::toDaySerial(value.toDate()));
        else if (value.typeId() == QMetaType::QString) st.bind(1, value.toString());
        else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) st.bind(1, value.toDouble());
        else st.bind(1, static_cast<std::int64_t>(value.toLongLong()));
        st.bind(2, operationRN).execute();
    });
}

// Amounts are refused in the same order and with the same messages as for new operations before
// anything is written.
Result<void> updateOperationAmounts(Database& db, std::int32_t operationRN, double importo, double quote,
                                    double valQuota) {
    if (auto checked = checkOperationAmounts(quote, valQuota, importo); !checked) return checked.error();
    return store::guarded("Operazioni", [&] {
        Statement st(db, "UPDATE Operazioni SET Importo = ?1, Quote = ?2, ValQuota = ?3 WHERE RN = ?4");
        st.bindAll(importo, quote, valQuota, operationRN).execute();
    });
}

// ---- The operations grid ------------------------------------------------------------------------

store::GridQuery operationsGridQuery(std::int32_t portfolioRN, bool showAll) {
    // The base query joins operations to their portfolio and security. Without showAll only open
    // purchases are listed. ?1 is the portfolio RN bound at the end.
    std::string sql =
        "SELECT Portafogli.Gestore AS GestorePortafoglio, Portafogli.Nome AS NomePortafoglio, "
        "Portafogli.Tipologia, Portafogli.Analisi, Titoli.RN AS RNT, Titoli.Paniere, Titoli.Nome, "
        "Operazioni.RN, Operazioni.Data, Operazioni.RNPortafoglio, Operazioni.RNTitolo, Operazioni.Tipo, "
        "Operazioni.Descrizione, Operazioni.Importo, Operazioni.Quote, Operazioni.ValQuota, Operazioni.DtQuota, "
        "Operazioni.RNOperazione, Operazioni.DtAcquisto, Operazioni.TipoAcquisto "
        "FROM Portafogli INNER JOIN (Titoli INNER JOIN Operazioni ON Titoli.RN = Operazioni.RNTitolo) "
        "ON Portafogli.RN = Operazioni.RNPortafoglio WHERE";
    if (!showAll) sql += " Operazioni.RNOperazione=0 AND Operazioni.Tipo<>'V' AND";
    sql += " Operazioni.RNPortafoglio=?1 ORDER BY GestorePortafoglio, NomePortafoglio, DtQuota";

    using store::schemaColumn;
    // Overrides the schema column's name, caption, width in twips and the hidden and locked flags.
    const auto col = [](store::GridColumn c, const char* name, const char* caption, int width, bool hidden = false,
                        bool locked = false) {
        c.name = QString::fromLatin1(name);
        c.caption = QString::fromUtf8(caption);
        c.widthTwips = width;
        c.hidden = hidden;
        c.locked = locked;
        return c;
    };
    std::vector<store::GridColumn> columns = {
        col(schemaColumn("Portafogli", "Gestore"), "GestorePortafoglio", "Gestore Portafoglio", 1800),
        col(schemaColumn("Portafogli", "Nome"), "NomePortafoglio", "Nome Portafoglio", 2500),
        col(schemaColumn("Portafogli", "Tipologia"), "Tipologia", "Tipologia", 1000),
        col(schemaColumn("Portafogli", "Analisi"), "Analisi", "Analisi", 1200),
        col(schemaColumn("Titoli", "RN"), "RNT", "RN", 300, true, true),
        col(schemaColumn("Titoli", "Paniere"), "Paniere", "Paniere Titolo", 2200),
        col(schemaColumn("Titoli", "Nome"), "Nome", "Nome Titolo", 2100),
        col(schemaColumn("Operazioni", "RN"), "RN", "RN", 300, true, true),
        col(schemaColumn("Operazioni", "Data"), "Data", "Data", 900),
        col(schemaColumn("Operazioni", "RNPortafoglio"), "RNPortafoglio", "RN Portafoglio", 300, true, true),
        col(schemaColumn("Operazioni", "RNTitolo"), "RNTitolo", "RN Titolo", 300, true, true),
        col(schemaColumn("Operazioni", "Tipo"), "Tipo", "Tipo", 500, true),
        col(schemaColumn("Operazioni", "Descrizione"), "Descrizione", "Descrizione", 2700),
        col(schemaColumn("Operazioni", "Importo"), "Importo", "Importo", 1100),
        col(schemaColumn("Operazioni", "Quote"), "Quote", "N. Quote", 1000),
        col(schemaColumn("Operazioni", "ValQuota"), "ValQuota", "Valore Quota", 1100),
        col(schemaColumn("Operazioni", "DtQuota"), "DtQuota", "Data Quota", 1000),
        col(schemaColumn("Operazioni", "RNOperazione"), "RNOperazione", "RN Operazione", 300, true, true),
        col(schemaColumn("Operazioni", "DtAcquisto"), "DtAcquisto", "Data Acquisto", 900, true),
        col(schemaColumn("Operazioni", "TipoAcquisto"), "TipoAcquisto", "Tipo Acquisto", 1000, true),
    };
    // "Importo", "N. Quote" and "Valore Quota" read "#,##0.000".
    for (store::GridColumn& c : columns)
        if (c.name == "Importo" || c.name == "Quote" || c.name == "ValQuota") c.groupedDecimals = 3;
    return store::makeGridQuery(sql, std::move(columns), {QVariant(qlonglong{portfolioRN})});
}

// A new Importo gives Quote = Importo / ValQuota, left as it was when ValQuota is 0. A new Quote
// or ValQuota gives Importo = Quote * ValQuota. Example: Importo 500 at 20 gives 25 units.
GridAmounts applyGridAmountEdit(GridAmounts a, GridAmountColumn edited) {
    if (edited == GridAmountColumn::Importo) {
        if (auto q = unitsFromAmount(a.importo, a.valQuota)) a.quote = *q;
    } else {
        a.importo = a.quote * a.valQuota;
    }
    return a;
}

// The typed value is checked alone, with 1 unit and zeros for the other two, so only its own rule
// can fail. The three linked values are then checked together.
Result<GridAmounts> editGridAmount(GridAmounts a, GridAmountColumn edited, double typed) {
    // The typed value first, on its own, so that the refusal names the column the user typed in.
    Result<void> own;
    switch (edited) {
    case GridAmountColumn::Importo:
        a.importo = typed;
        own = checkOperationAmounts(1, 0, typed);
        break;
    case GridAmountColumn::Quote:
        a.quote = typed;
        own = checkOperationAmounts(typed, 0, 0);
        break;
    case GridAmountColumn::ValQuota:
        a.valQuota = typed;
        own = checkOperationAmounts(1, typed, 0);
        break;
    }
    if (!own) return own.error();
    a = applyGridAmountEdit(a, edited);
    if (auto linked = checkOperationAmounts(a.quote, a.valQuota, a.importo); !linked) return linked.error();
    return a;
}

QString noPortfolioMessage() {
    return QStringLiteral("Accesso non consentito, Prima è necessario aprire un Portafoglio.");
}

// The security name is trimmed and set between double spaces, and the retry line follows a line
// break.
QString noUnitsMessage(const QString& securityName, const QString& retryLine) {
    return QStringLiteral("Non sono presenti Quote del Titolo  ") + securityName.trimmed() +
           QStringLiteral("  in Portafoglio, \n") + retryLine;
}

}  // namespace kalviren::portfolio
