/*
 * Builds what the security picker displays and performs its writes. loadPickerSnapshot runs one
 * query per tree section, and readRows turns each result row into a Row by column position. Those
 * rows become PickerNode leaves, either directly under a section folder or inside per-group
 * folders built by groupNodes. The flat list comes from a separate three-column query passed
 * through pickerEntryText, and findPickerEntry searches that list. The remaining functions read
 * one security by RN, insert into TitoliPortafoglio (addGroupToPortfolio in a single transaction)
 * or SLeTP, and validate the typed level value that CreateLevel stores.
 */
#include "store/picker.h"

#include "base/texthelpers.h"

#include <QLocale>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kalviren::store {

namespace {

// Width in UTF-16 units that pickerEntryText pads or cuts a name to, so the "[" of every list
// entry sits at index 31: 30 name units, then the blank at index 30.
constexpr int kEntryNameWidth = 30;

// Null and empty fields read as a single blank in every text the picker builds.
QString orBlank(const QString& s) { return s.isEmpty() ? QStringLiteral(" ") : s; }

// Unlike the isEmpty test in orBlank, a text of only spaces counts as blank here. groupNodes and
// addGroupToPortfolio use this to treat such a Paniere as no group at all.
bool isBlank(const QString& s) { return s.trimmed().isEmpty(); }

// Text as the databases store it: trimmed, an empty text as a single blank.
// Equality as the NOCASE columns compare: only A-Z fold onto a-z.
bool equalNoCase(const QString& a, const QString& b) {
    // Folding maps one unit to exactly one unit, so texts of different lengths can never compare
    // equal.
    if (a.size() != b.size()) return false;
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fold(a[i].unicode()) != fold(b[i].unicode())) return false;
    }
    return true;
}

// A set trading flag wins over the kind. Tipo is compared trimmed and uppercased, so " fondo "
// gives Fund; any other text, including an empty one, gives Other.
PickerPicture pictureFor(const QString& tipo, bool flagTrading) {
    if (flagTrading) return PickerPicture::Trading;
    const QString kind = tipo.trimmed().toUpper();
    if (kind == u"TITOLO") return PickerPicture::Stock;
    if (kind == u"INDICE") return PickerPicture::Index;
    if (kind == u"VALUTA") return PickerPicture::Currency;
    if (kind == u"FONDO") return PickerPicture::Fund;
    return PickerPicture::Other;
}

// One Titoli row as the tree reads it; every tree query selects these columns in this order.
struct Row {
    // Read as a 64-bit integer and narrowed to 32 bits by readRows.
    std::int32_t rn = 0;
    QString nome;
    QString paniere;
    QString tipo;
    bool flagTrading = false;
};

// Steps the statement to its end and copies columns 0 to 4 by position, so a query listing its
// columns in another order would fill the wrong fields without any error.
std::vector<Row> readRows(Statement& st) {
    std::vector<Row> rows;
    while (st.step()) {
        rows.push_back({static_cast<std::int32_t>(st.getInt64(0)), st.getText(1), st.getText(2), st.getText(3),
                        st.getBool(4)});
    }
    return rows;
}

// For queries without parameters; the statement lives only for this call.
std::vector<Row> readRows(Database& db, std::string_view sql) {
    Statement st(db, sql);
    return readRows(st);
}

// Example: Paniere "Milano", Nome "Eni" and Tipo "Titolo" give "Milano    Eni    (Titolo)". An
// empty Paniere makes the text start with a single blank.
QString fullDescription(const Row& r) {
    return orBlank(r.paniere) + QStringLiteral("    ") + orBlank(r.nome) + QStringLiteral("    (") + orBlank(r.tipo) +
           QStringLiteral(")");
}

// The leaf keeps the row's RN and takes its picture from Tipo and the trading flag; it has no
// children.
PickerNode leaf(const Row& r, QString text) {
    return PickerNode{std::move(text), r.rn, pictureFor(r.tipo, r.flagTrading), {}};
}

// RN 0 and the Folder picture are what mark a grouping node.
PickerNode folder(QString text) { return PickerNode{std::move(text), 0, PickerPicture::Folder, {}}; }

// One node per group of rows already ordered by Paniere; rows without a group belong to none.
std::vector<PickerNode> groupNodes(const std::vector<Row>& byGroup) {
    std::vector<PickerNode> groups;
    for (const Row& r : byGroup) {
        // Rows whose Paniere is empty or only spaces are dropped from the grouped views entirely.
        if (isBlank(r.paniere)) continue;
        // Relies on the query's ORDER BY Paniere. On a NOCASE column, spellings that differ only
        // in A-Z case are adjacent, so they join one folder named after the first spelling met.
        // Example: "Milano", "MILANO", "Roma" give the folders "Milano" (two leaves) and "Roma".
        if (groups.empty() || !equalNoCase(groups.back().text, r.paniere)) groups.push_back(folder(r.paniere));
        groups.back().children.push_back(leaf(r, orBlank(r.nome)));
    }
    return groups;
}

// Every tree query reads RN, Nome, Paniere, Tipo, FlagTrading, in readRows' order.

constexpr std::string_view kPortfolioRows =
    "SELECT Titoli.RN, Titoli.Nome, Titoli.Paniere, Titoli.Tipo, Titoli.FlagTrading "
    "FROM Titoli INNER JOIN TitoliPortafoglio ON Titoli.RN = TitoliPortafoglio.RNTitolo "
    "WHERE TitoliPortafoglio.RNPortafoglio = ?1 ORDER BY TitoliPortafoglio.NP, TitoliPortafoglio.RN";
// Ordered by Paniere first, as groupNodes requires; Nome and then RN keep the order inside each
// group stable.
constexpr std::string_view kStocksByGroup =
    "SELECT RN, Nome, Paniere, Tipo, FlagTrading "
    "FROM Titoli WHERE UPPER(Tipo) = 'TITOLO' ORDER BY Paniere, Nome, RN";
// Indices, currencies and funds by name are flat lists ordered by Nome; Paniere and RN only break
// ties.
constexpr std::string_view kIndices =
    "SELECT RN, Nome, Paniere, Tipo, FlagTrading "
    "FROM Titoli WHERE UPPER(Tipo) = 'INDICE' ORDER BY Nome, Paniere, RN";
constexpr std::string_view kCurrencies =
    "SELECT RN, Nome, Paniere, Tipo, FlagTrading "
    "FROM Titoli WHERE UPPER(Tipo) = 'VALUTA' ORDER BY Nome, Paniere, RN";
constexpr std::string_view kFundsByName =
    "SELECT RN, Nome, Paniere, Tipo, FlagTrading "
    "FROM Titoli WHERE UPPER(Tipo) = 'FONDO' ORDER BY Nome, Paniere, RN";
constexpr std::string_view kFundsByGroup =
    "SELECT RN, Nome, Paniere, Tipo, FlagTrading "
    "FROM Titoli WHERE UPPER(Tipo) = 'FONDO' ORDER BY Paniere, Nome, RN";
// Matches any nonzero flag, whatever the kind. Ordering by Tipo first keeps each kind together
// under the trading node.
constexpr std::string_view kTradingFlagged =
    "SELECT RN, Nome, Paniere, Tipo, FlagTrading "
    "FROM Titoli WHERE FlagTrading <> 0 ORDER BY Tipo, Paniere, Nome, RN";

// A Nome never set is stored empty (the column's default): such a row has no name and is not listed.
constexpr std::string_view kAlphabetical =
    "SELECT Nome, Paniere, RN FROM Titoli WHERE Nome IS NOT NULL AND Nome <> '' ORDER BY Nome, Paniere, RN";

}  // namespace

// Example: nome "  Eni " becomes "Eni" plus 27 blanks, then " [Milano]". A longer name is cut to
// 30 units. When unit 29 is the first half of a surrogate pair it is dropped too, and
// leftJustified pads back to 30. Paniere is used untrimmed.
QString pickerEntryText(const QString& nome, const QString& paniere) {
    QString name = nome.trimmed();
    if (name.size() > kEntryNameWidth) {
        name.truncate(kEntryNameWidth);
        if (name.back().isHighSurrogate()) name.chop(1);  // never half a character
    }
    return name.leftJustified(kEntryNameWidth, u' ') + QStringLiteral(" [") + orBlank(paniere) + QStringLiteral("]");
}

int findPickerEntry(const std::vector<PickerEntry>& entries, const QString& text, int from) {
    // A negative from is read as 0, and a from at or past the end returns -1 at once.
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < entries.size(); ++i) {
        const QString& entry = entries[i].text;
        const qsizetype bracket = entry.indexOf(u'[');
        // Only the part before the first "[" is searched, so a typed group name never matches
        // through the bracket. The name's padding blanks belong to the searched part.
        if (QStringView(entry).left(bracket < 0 ? entry.size() : bracket).contains(text, Qt::CaseInsensitive))
            return static_cast<int>(i);
    }
    return -1;
}

// The list and all six tree sections are read by separate statements in this one call, inside
// guarded with the context "Titoli". The push order at the end fixes the display order.
Result<PickerSnapshot> loadPickerSnapshot(Database& db, std::int32_t portfolioRN) {
    return guarded("Titoli", [&] {
        PickerSnapshot snap;

        // Only Nome, Paniere and RN are read for the list, and the query itself leaves out rows
        // with a null or empty name. The tree has no such filter.
        Statement list(db, kAlphabetical);
        while (list.step()) {
            snap.list.push_back({pickerEntryText(list.getText(0), list.getText(1)),
                                 static_cast<std::int32_t>(list.getInt64(2))});
        }

        PickerNode portfolio = folder(QStringLiteral("Titoli del Portafoglio Corrente"));
        {
            // The block ends this statement's life before the other queries are prepared.
            Statement st(db, kPortfolioRows);
            st.bind(1, std::int64_t{portfolioRN});
            // Leaves follow TitoliPortafoglio.NP and then its RN, so a security added twice
            // appears once for each row.
            for (const Row& r : readRows(st)) portfolio.children.push_back(leaf(r, fullDescription(r)));
        }

        PickerNode stocks = folder(QStringLiteral("Titoli"));
        stocks.children = groupNodes(readRows(db, kStocksByGroup));

        PickerNode indices = folder(QStringLiteral("Indici"));
        for (const Row& r : readRows(db, kIndices)) indices.children.push_back(leaf(r, orBlank(r.nome)));

        PickerNode currencies = folder(QStringLiteral("Valute"));
        for (const Row& r : readRows(db, kCurrencies)) currencies.children.push_back(leaf(r, orBlank(r.nome)));

        PickerNode funds = folder(QStringLiteral("Fondi Comuni"));
        PickerNode byName = folder(QStringLiteral("Elenco Alfabetico"));
        for (const Row& r : readRows(db, kFundsByName))
            byName.children.push_back(leaf(r, orBlank(r.nome) + QStringLiteral("       (") + orBlank(r.paniere) + u')'));
        PickerNode byGroup = folder(QStringLiteral("Elenco Tipologie"));
        // The same funds again, this time grouped by Paniere; funds without a group appear only
        // under Elenco Alfabetico.
        byGroup.children = groupNodes(readRows(db, kFundsByGroup));
        funds.children.push_back(std::move(byName));
        funds.children.push_back(std::move(byGroup));

        PickerNode trading = folder(QStringLiteral("Tutti i Titoli con Flag per il Trading"));
        for (const Row& r : readRows(db, kTradingFlagged)) trading.children.push_back(leaf(r, fullDescription(r)));

        snap.tree.push_back(std::move(portfolio));
        snap.tree.push_back(std::move(stocks));
        snap.tree.push_back(std::move(indices));
        snap.tree.push_back(std::move(currencies));
        snap.tree.push_back(std::move(funds));
        snap.tree.push_back(std::move(trading));
        return snap;
    });
}

Result<std::optional<PickedSecurity>> lookupPickedSecurity(Database& db, std::int32_t rn) {
    // Texts are returned exactly as read, without orBlank.
    return guarded("Titoli", [&]() -> std::optional<PickedSecurity> {
        Statement st(db, "SELECT RN, Nome, Paniere, Tipo FROM Titoli WHERE RN = ?1");
        st.bind(1, std::int64_t{rn});
        if (!st.step()) return std::nullopt;
        return PickedSecurity{static_cast<std::int32_t>(st.getInt64(0)), st.getText(1), st.getText(2), st.getText(3)};
    });
}

Result<bool> securityExists(Database& db, std::int32_t rn) {
    return guarded("Titoli", [&] {
        Statement st(db, "SELECT 1 FROM Titoli WHERE RN = ?1");
        st.bind(1, std::int64_t{rn});
        // True when the query yields any row; no column is read.
        return st.step();
    });
}

// Same layout as fullDescription in the tree, built from a PickedSecurity instead of a Row.
QString describeSecurity(const PickedSecurity& s) {
    return orBlank(s.paniere) + QStringLiteral("    ") + orBlank(s.nome) + QStringLiteral("    (") + orBlank(s.tipo) +
           QStringLiteral(")");
}

Result<QString> describeSecurity(Database& db, std::int32_t rn) {
    // Three outcomes: a database error from the look-up is passed on, a missing RN becomes an
    // Error naming that RN, and a found row is formatted.
    auto found = lookupPickedSecurity(db, rn);
    if (!found) return found.error();
    if (!*found) return makeError("Titolo non presente in archivio.", "Titoli RN " + std::to_string(rn));
    return describeSecurity(**found);
}

Result<std::int32_t> AddSecurityToPortfolio(Database& db, std::int32_t portfolioRN, std::int32_t securityRN,
                                            std::int32_t np) {
    // Checked before any statement is prepared, so nothing touches the database without an active
    // portfolio.
    if (portfolioRN <= 0) return makeError("Nessun Portafoglio Attivo.");
    return guarded("TitoliPortafoglio", [&] {
        Statement st(db, "INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (?1, ?2, ?3)");
        // NP is stored as given; neither the security RN nor the NP is checked against existing
        // rows.
        st.bindAll(std::int64_t{portfolioRN}, std::int64_t{securityRN}, std::int64_t{np}).execute();
        return static_cast<std::int32_t>(db.lastInsertRowId());
    });
}

Result<int> addGroupToPortfolio(Database& db, std::int32_t portfolioRN, std::int32_t chosenSecurityRN,
                                std::int32_t firstNp) {
    if (portfolioRN <= 0) return makeError("Nessun Portafoglio Attivo.");
    return guarded("TitoliPortafoglio", [&]() -> Result<int> {
        // The read of the chosen group and every insert share this transaction; commit is reached
        // only after the last insert.
        Transaction tx(db);
        Statement chosen(db, "SELECT Paniere FROM Titoli WHERE RN = ?1");
        chosen.bind(1, std::int64_t{chosenSecurityRN});
        if (!chosen.step())
            return makeError("Titolo non presente in archivio.", "Titoli RN " + std::to_string(chosenSecurityRN));
        const QString group = chosen.getText(0);
        // A blank group returns 0 before any insert, so no row is written.
        if (isBlank(group)) return 0;

        // Paniere is a NOCASE column, so the equality also matches A-Z case variants of the group.
        // The chosen security itself is among the members.
        Statement members(db, "SELECT RN FROM Titoli WHERE Paniere = ?1 ORDER BY Nome, RN");
        members.bind(1, group);
        // The member RNs are gathered in full before the first insert, and the count returned is
        // the number gathered.
        std::vector<std::int64_t> rns;
        while (members.step()) rns.push_back(members.getInt64(0));

        Statement ins(db, "INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (?1, ?2, ?3)");
        std::int64_t np = firstNp;
        // np++ numbers the rows consecutively: firstNp 5 with three members gives NP 5, 6 and 7.
        for (std::int64_t rn : rns) ins.bindAll(std::int64_t{portfolioRN}, rn, np++).execute();
        tx.commit();
        return static_cast<int>(rns.size());
    });
}

Result<std::int32_t> CreateLevel(Database& db, std::int32_t securityRN, const QString& tipo, float valore,
                                 const QString& note) {
    return guarded("SLeTP", [&] {
        Statement st(db, "INSERT INTO SLeTP (RNTitolo, Tipo, Valore, Note, Attivo, Scattato) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        // Attivo is bound true and Scattato false, so every new level starts active and not yet
        // triggered. valore is stored unchanged.
        st.bindAll(std::int64_t{securityRN}, base::DbText(tipo), valore, base::DbText(note), true, false).execute();
        return static_cast<std::int32_t>(db.lastInsertRowId());
    });
}

Result<float> levelValueFromText(const QString& text) {
    const QString typed = text.trimmed();
    const QString quoted = QStringLiteral("\"") + typed + QStringLiteral("\"");
    // The C locale fixes "." as the decimal separator whatever the user's own locale is.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);  // "12,5" is not twelve thousand five hundred
    bool ok = false;
    const double v = c.toDouble(typed, &ok);
    if (!ok || !std::isfinite(v)) {
        return makeError(("Il valore del Segnale " + quoted +
                          " non è un numero: scrivere il prezzo con il punto come separatore decimale (es. 12.5).")
                             .toStdString(),
                         "SLeTP");
    }
    if (v < 0) return makeError(("Il valore del Segnale " + quoted + " è negativo: un prezzo non lo è mai.").toStdString(), "SLeTP");
    // A value such as 1e39 is a finite double but overflows float. Checking it against FLT_MAX
    // before the cast keeps an infinite value from being returned.
    if (v > static_cast<double>(FLT_MAX))
        return makeError(("Il valore del Segnale " + quoted + " è troppo grande.").toStdString(), "SLeTP");
    return static_cast<float>(v);
}

}  // namespace kalviren::store
