// The stored optimiser results: the grid's rows, the deletes and the application of one row.

#include "optimiser/results.h"

#include "base/dates.h"
#include "optimiser/simulation.h"
#include "store/securityparams.h"

#include <cmath>

namespace kalviren::optimiser {

namespace {

// The columns are read by position in loadResults, so their order must match the getX indices
// there. The ORDER BY keeps each run's rows together with the best fitness first, which
// pruneResults relies on. rowid comes last so that ties in fitness have a fixed order.
constexpr char kSelect[] =
    "SELECT DatiGenetico.rowid, Titoli.Nome, Titoli.Paniere, DatiGenetico.RNTitolo, DatiGenetico.TipoTSPr, "
    "DatiGenetico.DataElaborazione, DatiGenetico.Descrizione, DatiGenetico.Iterazione, DatiGenetico.Fitness, "
    "DatiGenetico.TSPrGGBaseRSI, DatiGenetico.TSPrSogliaRSI, DatiGenetico.TSPrGGBaseROC, "
    "DatiGenetico.TSPrGGMediaMROC, DatiGenetico.TSPrGGMediaM1, DatiGenetico.TSPrGGMediaM2 "
    "FROM Titoli INNER JOIN DatiGenetico ON Titoli.RN = DatiGenetico.RNTitolo "
    "WHERE DatiGenetico.RNTitolo = ?1 AND DatiGenetico.TipoTSPr = ?2 "
    "ORDER BY DatiGenetico.DataElaborazione DESC, DatiGenetico.Descrizione, DatiGenetico.Fitness DESC, "
    "DatiGenetico.rowid";

}  // namespace

// This uses the same filter and order as kSelect, but each column is aliased to the name the grid
// and resultRowFromGrid look up. The kind is bound as -1 for true and 0 for false.
store::GridQuery resultsGridQuery(std::int32_t rn, bool tipoTSPr) {
    using T = store::FieldType;
    // Every column is built locked, so the grid shows the values without editing them.
    const auto column = [](const char* name, T type, const char* caption, int twips, bool hidden) {
        store::GridColumn c;
        c.name = QString::fromLatin1(name);
        c.type = type;
        c.caption = QString::fromUtf8(caption);
        c.widthTwips = twips;
        c.hidden = hidden;
        c.locked = true;
        return c;
    };
    // resultRowFromGrid finds cells by these names rather than by position, so reordering this
    // list does not break it. Renaming an entry does.
    std::vector<store::GridColumn> columns = {
        column("Nome", T::Text, "", 1800, false),
        column("Paniere", T::Text, "", 1550, false),
        column("RNTitolo", T::Long, "", 700, true),
        column("TipoTSPr", T::Integer, "", 800, true),
        column("DataElaborazione", T::Date, "Data Elab.", 900, false),
        column("Descrizione", T::Text, "", 6100, false),
        column("Iterazione", T::Integer, "", 800, false),
        column("Fitness", T::Double, "", 900, false),
        column("TSGiorniBaseRSI", T::Double, "", 0, false),
        column("TSSogliaRSI", T::Double, "", 0, false),
        column("TSGiorniBaseROC", T::Double, "", 0, false),
        column("TSGiorniMediaMROC", T::Double, "", 0, false),
        column("TSGiorniMediaM1", T::Double, "", 0, false),
        column("TSGiorniMediaM2", T::Double, "", 0, false),
        column("Riga", T::AutoKey, "", 0, true),
    };
    return store::makeGridQuery(
        "SELECT Titoli.Nome AS Nome, Titoli.Paniere AS Paniere, DatiGenetico.RNTitolo AS RNTitolo, "
        "DatiGenetico.TipoTSPr AS TipoTSPr, DatiGenetico.DataElaborazione AS DataElaborazione, "
        "DatiGenetico.Descrizione AS Descrizione, DatiGenetico.Iterazione AS Iterazione, "
        "DatiGenetico.Fitness AS Fitness, DatiGenetico.TSPrGGBaseRSI AS TSGiorniBaseRSI, "
        "DatiGenetico.TSPrSogliaRSI AS TSSogliaRSI, DatiGenetico.TSPrGGBaseROC AS TSGiorniBaseROC, "
        "DatiGenetico.TSPrGGMediaMROC AS TSGiorniMediaMROC, DatiGenetico.TSPrGGMediaM1 AS TSGiorniMediaM1, "
        "DatiGenetico.TSPrGGMediaM2 AS TSGiorniMediaM2, DatiGenetico.rowid AS Riga "
        "FROM Titoli INNER JOIN DatiGenetico ON Titoli.RN = DatiGenetico.RNTitolo "
        "WHERE DatiGenetico.RNTitolo = ?1 AND DatiGenetico.TipoTSPr = ?2 "
        "ORDER BY DataElaborazione DESC, Descrizione, Fitness DESC, Riga",
        std::move(columns), {QVariant(qlonglong{rn}), QVariant(qlonglong{tipoTSPr ? -1 : 0})});
}

// Each field is looked up by column name. A missing column, or a cells vector shorter than its
// index, gives an empty QVariant. The field then reads as 0 or an empty string, and no error is
// raised.
ResultRow resultRowFromGrid(const store::GridQuery& query, const std::vector<QVariant>& cells) {
    const auto cell = [&](const char* name) -> QVariant {
        const int i = query.columnIndex(QString::fromLatin1(name));
        return i >= 0 && static_cast<std::size_t>(i) < cells.size() ? cells[static_cast<std::size_t>(i)] : QVariant();
    };
    ResultRow r;
    r.rowid = cell("Riga").toLongLong();
    r.nome = cell("Nome").toString();
    r.paniere = cell("Paniere").toString();
    r.rnTitolo = static_cast<std::int32_t>(cell("RNTitolo").toLongLong());
    // Any nonzero stored value, such as the -1 bound for the RSI/ROC kind, reads as true.
    r.tipoTSPr = cell("TipoTSPr").toLongLong() != 0;
    const QDate day = cell("DataElaborazione").toDate();
    // A null or invalid date becomes day serial 0.
    r.dataElaborazione = day.isValid() ? base::toDaySerial(day) : 0;
    r.descrizione = cell("Descrizione").toString();
    r.iterazione = cell("Iterazione").toInt();
    r.fitness = cell("Fitness").toDouble();
    r.baseRSI = cell("TSGiorniBaseRSI").toDouble();
    r.sogliaRSI = cell("TSSogliaRSI").toDouble();
    r.baseROC = cell("TSGiorniBaseROC").toDouble();
    r.mediaROC = cell("TSGiorniMediaMROC").toDouble();
    r.mediaM1 = cell("TSGiorniMediaM1").toDouble();
    r.mediaM2 = cell("TSGiorniMediaM2").toDouble();
    return r;
}

Result<std::vector<ResultRow>> loadResults(store::Database& db, std::int32_t rn, bool tipoTSPr) {
    return store::guarded("DatiGenetico", [&] {
        std::vector<ResultRow> rows;
        store::Statement st(db, kSelect);
        // The kind is bound as a bool here.
        st.bind(1, rn).bind(2, tipoTSPr);
        while (st.step()) {
            ResultRow r;
            r.rowid = st.getInt64(0);
            r.nome = st.getText(1);
            r.paniere = st.getText(2);
            r.rnTitolo = st.getInt(3);
            r.tipoTSPr = st.getBool(4);
            // A run date may carry a time of day: the day is the whole part.
            r.dataElaborazione = static_cast<std::int64_t>(std::floor(st.getDouble(5)));
            r.descrizione = st.getText(6);
            r.iterazione = st.getInt(7);
            r.fitness = st.getDouble(8);
            r.baseRSI = st.getDouble(9);
            r.sogliaRSI = st.getDouble(10);
            r.baseROC = st.getDouble(11);
            r.mediaROC = st.getDouble(12);
            r.mediaM1 = st.getDouble(13);
            r.mediaM2 = st.getDouble(14);
            rows.push_back(std::move(r));
        }
        return rows;
    });
}

// The return value is the change count of this single DELETE, so it is 0 when the security and
// kind have no rows.
Result<int> deleteAllResults(store::Database& db, std::int32_t rn, bool tipoTSPr) {
    return store::guarded("DatiGenetico", [&] {
        store::Statement st(db, "DELETE FROM DatiGenetico WHERE RNTitolo = ?1 AND TipoTSPr = ?2");
        st.bind(1, rn).bind(2, tipoTSPr);
        st.execute();
        return db.changes();
    });
}

// The rows are read before the transaction starts, in loadResults order. A run starts wherever the
// day or description differs from the run's first row. With keep = 10, the first row has k = 0 and
// the next nine reach k = 1..9, so all ten stay; the eleventh reaches k = 10 and is deleted. The
// first row of a run is never deleted, even when keep is 0.
Result<int> pruneResults(store::Database& db, std::int32_t rn, bool tipoTSPr, int keep) {
    auto rows = loadResults(db, rn, tipoTSPr);
    if (!rows) return rows.error();
    // The deletes run in one transaction, so either every selected row goes or none does.
    return store::inTransaction(db, "DatiGenetico", [&] {
        store::Statement erase(db, "DELETE FROM DatiGenetico WHERE rowid = ?1");
        int deleted = 0, k = 0;
        const ResultRow* runStart = nullptr;
        for (const ResultRow& r : *rows) {
            // Only the run's first row is compared, so this depends on the ORDER BY grouping equal
            // day and description together.
            if (!runStart || r.dataElaborazione != runStart->dataElaborazione || r.descrizione != runStart->descrizione) {
                runStart = &r;  // a new run
                k = 0;
            } else if (++k >= keep) {
                // The prepared statement is reused for each row, so it is reset before being bound
                // to the next rowid.
                erase.reset();
                erase.bind(1, r.rowid);
                erase.execute();
                deleted += db.changes();
            }
        }
        return deleted;
    });
}

// A rowid that matches no row deletes nothing, and the SQL raises no error for it.
Result<void> deleteResult(store::Database& db, std::int64_t rowid) {
    return store::guarded("DatiGenetico", [&] {
        store::Statement st(db, "DELETE FROM DatiGenetico WHERE rowid = ?1");
        st.bind(1, rowid);
        st.execute();
    });
}

Result<std::vector<std::string>> applyResult(const ResultRow& row, store::SecurityParameters& params) {
    struct Field {
        const char* name;
        double value;
    };
    // The RSI/ROC kind sets its four fields and the averages kind sets its two. The other kind's
    // values in the row are ignored.
    const std::vector<Field> fields =
        row.tipoTSPr ? std::vector<Field>{{"TSPrGGBaseRSI", row.baseRSI},
                                          {"TSPrSogliaRSI", row.sogliaRSI},
                                          {"TSPrGGBaseROC", row.baseROC},
                                          {"TSPrGGMediaMROC", row.mediaROC}}
                     : std::vector<Field>{{"TSPrGGMediaM1", row.mediaM1}, {"TSPrGGMediaM2", row.mediaM2}};
    // The values are applied to a copy, so when any field fails, `params` is left unchanged and no
    // field is set.
    store::SecurityParameters edited = params;
    std::vector<std::string> names;
    for (const Field& f : fields) {
        // A tie rounds to the even neighbour, so 14.5 gives 14 and 15.5 gives 16.
        const double rounded = roundHalfEven(f.value);
        const auto range = store::parameterRange(f.name);
        // With no decimals, this text is what is parsed into the field and what the error message
        // quotes.
        const QString text = QString::number(rounded, 'f', 0);
        // The range check runs first. A field without a range is refused only when
        // setParameterFromText rejects the text, and then the message says "un numero".
        if ((range && (rounded < range->min || rounded > range->max)) || !store::setParameterFromText(edited, f.name, text))
            return makeError("Il valore " + text.toStdString() + " di " + f.name + " deve essere " +
                             (range ? store::parameterRangeText(*range).toStdString() : std::string("un numero")) + ".");
        names.emplace_back(f.name);
    }
    // The copy replaces `params` only after every field has been range-checked and set.
    params = edited;
    return names;
}

}  // namespace kalviren::optimiser
