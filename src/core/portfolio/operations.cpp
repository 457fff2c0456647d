// Buy and sell operations: box arithmetic, writing buys and sales, the operations grid.

#include "portfolio/operations.h"

#include "app/dates.h"

#include <QStringList>

#include <cmath>

namespace kalviren::portfolio {

using store::Database;
using store::Statement;
using store::Transaction;

namespace {

std::int32_t toRN(std::int64_t v) { return static_cast<std::int32_t>(v); }

Error percentError() {
    return makeError("La commissione percentuale deve essere inferiore a 100: impossibile calcolare il "
                     "Controvalore Lordo.");
}

void insertOperation(Database& db, const OperationInput& in, const char* tipo, const char* descrizione) {
    Statement st(db,
                 "INSERT INTO Operazioni (Data, RNPortafoglio, RNTitolo, Tipo, Descrizione, Importo, Quote, "
                 "ValQuota, DtQuota, RNOperazione, DtAcquisto, TipoAcquisto, SpeseIn, SpeseOut, SpeseSwitch, "
                 "CommissioneIn, CommissioneOut1, CommissioneOut2, CommissioneOut3) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, ?10, 'NO LOAD', 0, 0, 0, 0, 0, 0, 0)");
    const auto day = app::toDaySerial(in.date);
    st.bindAll(app::toDaySerial(in.entered), in.portfolioRN, in.securityRN, tipo, descrizione, in.amount, in.units,
               in.unitValue, day, day);
    st.execute();
}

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
        lot.purchaseDate = st.isNull(4) ? QDate() : app::fromDaySerial(st.getInt64(4));
        lots.push_back(lot);
    }
    return lots;
}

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

double boxNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);  // QString::toDouble always reads the C form
    return ok && std::isfinite(v) ? v : 0.0;
}

QString formatNumber(double value, int minDecimals, int maxDecimals, bool thousands) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    QString text = QString::number(value, 'f', maxDecimals);
    if (maxDecimals > minDecimals) {
        const auto dot = text.indexOf(QLatin1Char('.'));
        qsizetype keep = text.size();
        while (keep > dot + 1 + minDecimals && text[keep - 1] == QLatin1Char('0')) --keep;
        if (minDecimals == 0 && keep == dot + 1) --keep;
        text.truncate(keep);
    }
    if (text == QLatin1String("-0") || text.startsWith(QLatin1String("-0.")) ) {
        bool allZero = true;
        for (QChar c : text.mid(1))
            if (c != QLatin1Char('0') && c != QLatin1Char('.')) allZero = false;
        if (allZero) text.remove(0, 1);
    }
    if (!thousands) return text;
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString body = negative ? text.mid(1) : text;
    const auto dot = body.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? body : body.left(dot);
    const QString rest = dot < 0 ? QString() : body.mid(dot);
    return (negative ? QStringLiteral("-") : QString()) + groupThousands(whole) + rest;
}

QString plainNumber(double value) { return formatNumber(value, 0, 9); }

// ---- The linked boxes ---------------------------------------------------------------------------

double netFromGross(double gross, double fixed, double percent) { return gross - gross * percent / 100.0 - fixed; }

Result<double> grossFromNet(double net, double fixed, double percent) {
    if (percent >= 100.0) return percentError();
    return (net + fixed) / (1.0 - percent / 100.0);
}

std::optional<double> unitsFromAmount(double amount, double unitValue) {
    if (unitValue == 0.0) return std::nullopt;
    return amount / unitValue;
}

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

void applySellEdit(OperationBoxes& b, Box edited) {
    const auto grossRule = [&b] {
        const auto q = unitsFromAmount(b.gross, b.unitValue);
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
        if (b.units > b.held + kUnitsTolerance) {
            b.units = b.held;
        } else {
            b.gross = b.units * b.unitValue;
            grossRule();
        }
        break;
    case Box::Gross:
    case Box::Fixed:
    case Box::Percent:
        grossRule();
        break;
    case Box::UnitValue:
        b.gross = b.units * b.unitValue;
        b.net = netFromGross(b.gross, b.fixed, b.percent);
        break;
    case Box::Net:
        break;  // the sell window's net box is computed only
    }
}

void applyCombinedEdit(OperationBoxes& b, Box edited) {
    switch (edited) {
    case Box::Units:
    case Box::UnitValue:
        b.net = b.units * b.unitValue;
        break;
    case Box::Net:
        if (auto q = unitsFromAmount(b.net, b.unitValue)) b.units = *q;
        break;
    default:
        break;
    }
}

// ---- Operations in the data database ------------------------------------------------------------

Result<std::vector<Lot>> openLots(Database& db, std::int32_t portfolioRN, std::int32_t securityRN) {
    return store::guarded("Operazioni", [&] { return readOpenLots(db, portfolioRN, securityRN); });
}

Result<double> unitsHeld(Database& db, std::int32_t portfolioRN, std::int32_t securityRN) {
    auto lots = openLots(db, portfolioRN, securityRN);
    if (!lots) return lots.error();
    double total = 0;
    for (const auto& lot : *lots) total += lot.units;
    return total;
}

Result<double> closeOnDate(Database& db, std::int32_t securityRN, QDate date) {
    return store::guarded("Valori", [&] {
        Statement st(db, "SELECT Chiusura FROM Valori WHERE RNTitolo = ?1 AND Data = ?2");
        st.bindAll(securityRN, app::toDaySerial(date));
        // The close is a Single: read it back as the float it holds.
        return st.step() && !st.isNull(0) ? static_cast<double>(st.getFloat(0)) : 0.0;
    });
}

Result<BuyOutcome> recordBuy(Database& db, const OperationInput& input) {
    return store::guarded("Operazioni", [&]() -> Result<BuyOutcome> {
        if (input.portfolioRN <= 0) return makeError(noPortfolioMessage().toStdString());
        Transaction tx(db);
        BuyOutcome out;
        insertOperation(db, input, "A", "ACQUISTO QUOTE");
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

Result<std::int32_t> recordSale(Database& db, const OperationInput& input) {
    auto result = store::guarded("Operazioni", [&]() -> Result<std::int32_t> {
        if (input.portfolioRN <= 0) return makeError(noPortfolioMessage().toStdString());
        Transaction tx(db);
        const auto lots = readOpenLots(db, input.portfolioRN, input.securityRN);
        insertOperation(db, input, "V", "VENDITA QUOTE");
        const auto sale = toRN(db.lastInsertRowId());
        Statement close(db, "UPDATE Operazioni SET RNOperazione = ?1 WHERE RN = ?2");
        Statement split(db, "UPDATE Operazioni SET Quote = ?1, Importo = ?2 WHERE RN = ?3");
        double total = 0;
        for (const auto& lot : lots) {
            total += lot.units;
            if (total <= input.units + kUnitsTolerance) {
                close.bindAll(sale, lot.rn).execute();
                close.reset();
                if (total >= input.units - kUnitsTolerance) break;
            } else {
                const double left = total - input.units;
                split.bindAll(left, lot.unitValue * left, lot.rn).execute();
                break;
            }
        }
        tx.commit();
        return sale;
    });
    if (!result)
        return makeError("La vendita non è stata registrata: " + result.error().message, result.error().where);
    return result;
}

Result<void> deleteOperation(Database& db, std::int32_t operationRN) {
    return store::guarded("Operazioni", [&] {
        Transaction tx(db);
        Statement kind(db, "SELECT Tipo FROM Operazioni WHERE RN = ?1");
        kind.bind(1, operationRN);
        if (kind.step() && kind.getText(0).trimmed().compare(QLatin1String("V"), Qt::CaseInsensitive) == 0) {
            Statement reopen(db, "UPDATE Operazioni SET RNOperazione = 0 WHERE RNOperazione = ?1 AND Tipo <> 'V'");
            reopen.bind(1, operationRN).execute();
        }
        Statement del(db, "DELETE FROM Operazioni WHERE RN = ?1");
        del.bind(1, operationRN).execute();
        tx.commit();
    });
}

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
        else if (value.typeId() == QMetaType::QDate) st.bind(1, app::toDaySerial(value.toDate()));
        else if (value.typeId() == QMetaType::QString) st.bind(1, value.toString());
        else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) st.bind(1, value.toDouble());
        else st.bind(1, static_cast<std::int64_t>(value.toLongLong()));
        st.bind(2, operationRN).execute();
    });
}

Result<void> updateOperationAmounts(Database& db, std::int32_t operationRN, double importo, double quote,
                                    double valQuota) {
    return store::guarded("Operazioni", [&] {
        Statement st(db, "UPDATE Operazioni SET Importo = ?1, Quote = ?2, ValQuota = ?3 WHERE RN = ?4");
        st.bindAll(importo, quote, valQuota, operationRN).execute();
    });
}

// ---- The operations grid ------------------------------------------------------------------------

store::GridQuery operationsGridQuery(std::int32_t portfolioRN, bool showAll) {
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

GridAmounts applyGridAmountEdit(GridAmounts a, GridAmountColumn edited) {
    if (edited == GridAmountColumn::Importo) {
        if (auto q = unitsFromAmount(a.importo, a.valQuota)) a.quote = *q;
    } else {
        a.importo = a.quote * a.valQuota;
    }
    return a;
}

QString noPortfolioMessage() {
    return QStringLiteral("Accesso non consentito, Prima è necessario aprire un Portafoglio.");
}

QString noUnitsMessage(const QString& securityName, const QString& retryLine) {
    return QStringLiteral("Non sono presenti Quote del Titolo  ") + securityName.trimmed() +
           QStringLiteral("  in Portafoglio, \n") + retryLine;
}

}  // namespace kalviren::portfolio
