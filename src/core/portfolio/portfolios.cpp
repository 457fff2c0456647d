/*
 * Reads and writes portfolio records in Portafogli and their security lists in TitoliPortafoglio.
 * Each database call runs inside store::guarded, so a failure comes back as an Error tagged with
 * the table name. Loading and saving share one column order: RN, five texts, then six percentages.
 * Activation and deletion change AppState, and deleting the active portfolio also deactivates it.
 * The allocation side scores six percentages with fixed weights and maps the score onto descending
 * risk bands. Box texts are parsed with bracketed negatives and written back in the same form.
 */
#include "portfolio/portfolios.h"

#include "base/textfile.h"
#include "base/texthelpers.h"

#include <QFile>

#include <cmath>
#include <limits>

namespace kalviren::portfolio {

namespace {

// One grid column: source table and field, caption, width in twips and the hidden and locked
// flags, copied one for one into a store::GridColumn by portfolioListQuery.
struct ColumnLayout {
    const char* table;
    const char* field;
    const char* caption;
    int twips;
    bool hidden;
    bool locked;
};
// Grid column order; the row handlers read RN (the list row) by its index.
constexpr ColumnLayout kLayout[] = {
    {"TitoliPortafoglio", "NP", "NP", 600, false, false},
    {"Titoli", "Paniere", "Paniere", 2400, false, true},
    {"Titoli", "Nome", "Nome Titolo", 4000, false, true},
    {"Titoli", "Tipo", "Tipo Titolo", 1200, false, true},
    {"TitoliPortafoglio", "RNPortafoglio", "", 0, true, true},
    {"TitoliPortafoglio", "RNTitolo", "", 0, true, true},
    {"TitoliPortafoglio", "RN", "", 0, true, true},
};

// Field names of the six percentages in FundClass order, matching columns 6 to 11 of
// kSelectPortfolio.
constexpr const char* kPercFields[kFundClassCount] = {"PercAzionari",       "PercBilanciati", "PercFlessibili",
                                                      "PercObbligazionari", "PercLiquidita",  "PercSicav"};
// Weights indexed by FundClass. 100 % Azionari scores 469, which is SPECULATIVO (469 >= 394.16).
// 100 % Sicav scores 20, which is STATICO.
constexpr float kWeights[kFundClassCount] = {4.69f, 2.44f, 1.3f, 0.58f, 0.21f, 0.2f};

// riskClass scans kBands from the top and takes the first bound the score reaches, so the table
// must stay in descending order of from.
struct Band {
    float from;
    const char* label;
};
// Each class starts at its bound and runs to the next one.
constexpr Band kBands[] = {{394.16f, "SPECULATIVO"}, {319.33f, "AGGRESSIVO"}, {244.5f, "DINAMICO"},
                           {169.66f, "EQUILIBRATO"}, {94.83f, "TRANQUILLO"},  {0.0f, "STATICO"}};

// readPortfolio reads these columns by index 0 to 11, so the order here and the readPortfolio
// indexes must change together. Callers append their own WHERE or ORDER BY.
constexpr const char* kSelectPortfolio =
    "SELECT RN, Nome, Gestore, Tipologia, Commento, Analisi, PercAzionari, PercBilanciati, PercFlessibili, "
    "PercObbligazionari, PercLiquidita, PercSicav FROM Portafogli";

Portafoglio readPortfolio(const store::Statement& st) {
    Portafoglio p;
    p.rn = static_cast<std::int32_t>(st.getInt64(0));
    p.nome = st.getText(1);
    p.gestore = st.getText(2);
    p.tipologia = st.getText(3);
    p.commento = st.getText(4);
    p.analisi = st.getText(5);
    // Column 6 + i holds the percentage of FundClass i, and a NULL percentage becomes 0.
    for (int i = 0; i < kFundClassCount; ++i)
        p.perc[static_cast<std::size_t>(i)] = st.isNull(6 + i) ? 0.0f : st.getFloat(6 + i);
    return p;
}

}  // namespace

Result<std::vector<Portafoglio>> loadPortfolios(store::Database& db) {
    return store::guarded("Portafogli", [&] {
        // Ordering by RN after Nome gives portfolios with the same name a stable order.
        store::Statement st(db, std::string(kSelectPortfolio) + " ORDER BY Nome, RN");
        std::vector<Portafoglio> rows;
        while (st.step()) rows.push_back(readPortfolio(st));
        return rows;
    });
}

Result<std::optional<Portafoglio>> loadPortfolio(store::Database& db, std::int32_t rn) {
    return store::guarded("Portafogli", [&]() -> std::optional<Portafoglio> {
        store::Statement st(db, std::string(kSelectPortfolio) + " WHERE RN = ?1");
        st.bind(1, rn);
        // No row for the key gives nullopt, not an Error; activatePortfolio turns that case into
        // its own Error.
        if (!st.step()) return std::nullopt;
        return readPortfolio(st);
    });
}

Result<std::int32_t> savePortfolio(store::Database& db, const Portafoglio& r) {
    return store::guarded("Portafogli", [&]() -> std::int32_t {
        std::string sql;
        // rn 0 marks a record not yet stored, so it is inserted; any other key updates that row.
        if (r.rn == 0) {
            sql = "INSERT INTO Portafogli (Nome, Gestore, Tipologia, Commento, Analisi, PercAzionari, "
                  "PercBilanciati, PercFlessibili, PercObbligazionari, PercLiquidita, PercSicav) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
        } else {
            sql = "UPDATE Portafogli SET Nome = ?1, Gestore = ?2, Tipologia = ?3, Commento = ?4, Analisi = ?5, "
                  "PercAzionari = ?6, PercBilanciati = ?7, PercFlessibili = ?8, PercObbligazionari = ?9, "
                  "PercLiquidita = ?10, PercSicav = ?11 WHERE RN = ?12";
        }
        store::Statement st(db, sql);
        st.bind(1, base::DbText(r.nome)).bind(2, base::DbText(r.gestore));
        st.bind(3, base::DbText(r.tipologia)).bind(4, base::DbText(r.commento));
        // An empty analysis is stored as NULL, while the four other texts go through base::DbText.
        if (r.analisi.isEmpty()) st.bindNull(5);
        else st.bind(5, r.analisi);
        for (int i = 0; i < kFundClassCount; ++i) st.bind(6 + i, r.perc[static_cast<std::size_t>(i)]);
        // Only the UPDATE has the twelfth parameter; the INSERT stops at ?11.
        if (r.rn != 0) st.bind(12, r.rn);
        st.execute();
        // An insert returns the new key from lastInsertRowId, read right after execute on the same
        // connection.
        return r.rn != 0 ? r.rn : static_cast<std::int32_t>(db.lastInsertRowId());
    });
}

Result<void> deletePortfolio(app::AppState& state, std::int32_t rn) {
    if (!state.dataDb) return makeError("Database dei dati non aperto.", "Portafogli");
    store::Database& db = *state.dataDb;
    auto done = store::guarded("Portafogli", [&] {
        // The children (TitoliPortafoglio and Operazioni) are deleted before the Portafogli row,
        // and all three run in one Transaction that is committed only after the last statement.
        store::Transaction tx(db);
        for (const char* sql : {"DELETE FROM TitoliPortafoglio WHERE RNPortafoglio = ?1",
                                "DELETE FROM Operazioni WHERE RNPortafoglio = ?1", "DELETE FROM Portafogli WHERE RN = ?1"}) {
            store::Statement st(db, sql);
            st.bind(1, rn).execute();
        }
        tx.commit();
    });
    // The state is touched only after a successful delete and only when the deleted key is the
    // active one.
    if (done && state.currentPortfolio.rn == rn) deactivatePortfolio(state);
    return done;
}

Result<void> activatePortfolio(app::AppState& state, std::int32_t rn) {
    if (!state.dataDb) return makeError("Database dei dati non aperto.", "Portafogli");
    auto found = loadPortfolio(*state.dataDb, rn);
    // A database failure is passed on as it is, and a missing record becomes its own Error; in
    // both cases AppState is not changed.
    if (!found) return found.error();
    if (!*found) return makeError("Portafoglio non trovato: RN " + std::to_string(rn), "Portafogli");
    const Portafoglio& p = **found;
    state.portfolioActivated(p.rn, p.nome, p.gestore);
    return {};
}

void deactivatePortfolio(app::AppState& state) {
    state.portfolioClosed();
}

QString portfolioStatusText(const app::CurrentPortfolio& p) {
    if (p.rn == 0) return QStringLiteral("Nessun Portafoglio Attivo.");
    return QStringLiteral("Portafoglio Attivo:   ") + p.name + QStringLiteral("   [") + p.manager + QStringLiteral("]");
}

float fundWeight(FundClass c) { return kWeights[static_cast<int>(c)]; }

float allocationScore(const Allocation& perc) {
    float s = 0.0f;
    // Sums in float, in category order. For example, 10 % Azionari and 90 % Obbligazionari give 10
    // * 4.69 + 90 * 0.58 = 46.9 + 52.2 = 99.1.
    for (int i = 0; i < kFundClassCount; ++i) s += perc[static_cast<std::size_t>(i)] * kWeights[i];
    return s;
}

namespace {

std::optional<float> readPercentage(const QString& text) {
    // A negative percentage is shown in brackets, "(5.00)"; read it back as -5.
    const QString t = text.trimmed();
    // The size > 2 test keeps "()" from counting as bracketed, so it is parsed as it stands.
    const bool bracketed = t.size() > 2 && t.startsWith(u'(') && t.endsWith(u')');
    const auto v = base::parseNumberText(bracketed ? QStringView(t).mid(1, t.size() - 2) : QStringView(t));
    // A value outside the float range is rejected before the cast, so the cast cannot overflow.
    if (!v || std::fabs(*v) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(bracketed ? -*v : *v);
}

}  // namespace

// For the live risk label, text that is not a number counts as 0 instead of raising an error.
float percentageFromText(const QString& text) { return readPercentage(text).value_or(0.0f); }

Result<float> percentageFromBox(const QString& caption, const QString& text) {
    if (const auto v = readPercentage(text)) return *v;
    QString name = caption.trimmed();
    // "Azionari:" becomes "Azionari", so the message and the Error's source name the box without
    // the colon.
    if (name.endsWith(u':')) name.chop(1);
    // Blank text and text that is not a number get different messages.
    const QString message = text.trimmed().isEmpty()
                                ? QStringLiteral("Il campo \"%1\" è vuoto: scrivere una percentuale.").arg(name)
                                : QStringLiteral("Il valore \"%1\" nel campo \"%2\" non è una percentuale.")
                                      .arg(text.trimmed(), name);
    return makeError(message.toStdString(), name.toStdString());
}

QString percentageText(float value) {
    // Two decimals of the magnitude. For example, -5 becomes "(5.00)", which readPercentage reads
    // back as -5.
    const QString digits = QString::number(static_cast<double>(value < 0 ? -value : value), 'f', 2);
    return value < 0 ? u'(' + digits + u')' : digits;
}

std::optional<QString> riskClass(float score) {
    // The negated test also rejects NaN, which fails every comparison.
    if (!(score >= 0.0f)) return std::nullopt;
    // For example, 99.1 fails 394.16, 319.33, 244.5 and 169.66, then reaches 94.83 and gives
    // TRANQUILLO.
    for (const Band& b : kBands)
        if (score >= b.from) return QString::fromLatin1(b.label);
    // Not reached for a score of 0 or more, because the last bound is 0.
    return std::nullopt;
}

Result<void> saveAllocationModel(const QString& path, const QStringList& boxes) {
    QByteArray bytes;
    // Writes one line per box given, as trimmed UTF-8 ending in CRLF; the count of boxes is not
    // checked here.
    for (const QString& box : boxes) bytes += box.trimmed().toUtf8() + "\r\n";
    return base::writeFileAtomically(path, bytes);
}

Result<QStringList> loadAllocationModel(const QString& path) {
    auto lines = base::readTextLines(path);
    if (!lines) return lines.error();
    QStringList boxes;
    for (const QString& line : *lines) {
        // Stops at six lines and does not pad a shorter file.
        if (boxes.size() == kFundClassCount) break;
        boxes << line.trimmed();
    }
    return boxes;
}

// The inner join leaves out list rows whose RNTitolo has no row in Titoli. Ties on NP are ordered
// by the row's RN.
Result<std::vector<TitoloPortafoglio>> loadPortfolioSecurities(store::Database& db, std::int32_t portfolioRN) {
    return store::guarded("TitoliPortafoglio", [&] {
        store::Statement st(db, "SELECT TitoliPortafoglio.RN, TitoliPortafoglio.NP, TitoliPortafoglio.RNTitolo, "
                                "Titoli.Paniere, Titoli.Nome, Titoli.Tipo FROM Titoli INNER JOIN TitoliPortafoglio "
                                "ON Titoli.RN = TitoliPortafoglio.RNTitolo WHERE TitoliPortafoglio.RNPortafoglio = ?1 "
                                "ORDER BY TitoliPortafoglio.NP, TitoliPortafoglio.RN");
        st.bind(1, portfolioRN);
        std::vector<TitoloPortafoglio> rows;
        while (st.step()) {
            // The aggregate initialiser follows the member order of TitoloPortafoglio: rn, np,
            // rnTitolo, then the three texts.
            rows.push_back(TitoloPortafoglio{static_cast<std::int32_t>(st.getInt64(0)),
                                             static_cast<std::int32_t>(st.getInt64(1)),
                                             static_cast<std::int32_t>(st.getInt64(2)), st.getText(3), st.getText(4),
                                             st.getText(5)});
        }
        return rows;
    });
}

Result<void> setPortfolioSecurityNp(store::Database& db, std::int32_t rowRN, std::int32_t np) {
    return store::guarded("TitoliPortafoglio", [&] {
        store::Statement st(db, "UPDATE TitoliPortafoglio SET NP = ?1 WHERE RN = ?2");
        // bindAll binds by position: np goes to ?1 and rowRN to ?2.
        st.bindAll(np, rowRN).execute();
    });
}

Result<void> removePortfolioSecurity(store::Database& db, std::int32_t rowRN) {
    return store::guarded("TitoliPortafoglio", [&] {
        store::Statement st(db, "DELETE FROM TitoliPortafoglio WHERE RN = ?1");
        // Deletes only the list row; the Titoli record and its Operazioni stay.
        st.bind(1, rowRN).execute();
    });
}

store::GridQuery portfolioListQuery(std::int32_t portfolioRN) {
    std::vector<store::GridColumn> columns;
    // Columns are built in kLayout order and must line up with the SELECT list below, so the row's
    // RN lands at index 6 (kPortfolioListRowColumn).
    for (const ColumnLayout& c : kLayout) {
        store::GridColumn column = store::schemaColumn(c.table, c.field);
        column.caption = QString::fromUtf8(c.caption);
        column.widthTwips = c.twips;
        column.hidden = c.hidden;
        column.locked = c.locked;
        columns.push_back(column);
    }
    // Ordered by NP alone, unlike loadPortfolioSecurities, which also breaks ties by RN; the
    // portfolio key is the only bound parameter.
    return store::makeGridQuery(
        "SELECT TitoliPortafoglio.NP, Titoli.Paniere, Titoli.Nome, Titoli.Tipo, TitoliPortafoglio.RNPortafoglio, "
        "TitoliPortafoglio.RNTitolo, TitoliPortafoglio.RN FROM Titoli INNER JOIN TitoliPortafoglio ON Titoli.RN = "
        "TitoliPortafoglio.RNTitolo WHERE TitoliPortafoglio.RNPortafoglio = ?1 ORDER BY TitoliPortafoglio.NP",
        std::move(columns), {QVariant(portfolioRN)});
}

}  // namespace kalviren::portfolio
