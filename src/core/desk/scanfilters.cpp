/*
 * Turns condition texts into ScanConditions and back, and applies them. parseScanCondition tries
 * the identity pattern first and the computed pattern second. It maps each captured name and
 * operator back to its enum through the same name functions used to write texts, so parsed and
 * written forms agree. identityClause turns the identity conditions into SQL with numbered
 * placeholders and a parallel list of values, while passesComputed checks the computed ones
 * against a row's cells. Model files hold one condition text per line.
 */
#include "desk/scanfilters.h"

#include "base/textfile.h"
#include "base/texthelpers.h"

#include <QRegularExpression>

namespace kalviren::desk {

namespace {

// Every field in enum order; fieldNamed compares case-insensitively because the patterns below
// accept names in any case.
constexpr FilterField kFields[] = {FilterField::Tipo,   FilterField::Paniere,    FilterField::Nome,
                                   FilterField::Valore, FilterField::Differenza, FilterField::Diff5,
                                   FilterField::Volume, FilterField::DiffVol,    FilterField::Indicatore};

std::optional<FilterField> fieldNamed(QStringView name) {
    for (const FilterField f : kFields)
        if (name.compare(filterFieldName(f), Qt::CaseInsensitive) == 0) return f;
    return std::nullopt;
}

// The patterns capture only these five texts, so the dereferences in parseScanCondition always
// find an operator.
std::optional<FilterOp> opNamed(QStringView text) {
    for (const FilterOp op : {FilterOp::Equal, FilterOp::GreaterOrEqual, FilterOp::LessOrEqual, FilterOp::Greater, FilterOp::Less})
        if (text == filterOpText(op)) return op;
    return std::nullopt;
}

// Only the identity fields have a column; every other field gives null.
const char* sqlColumn(FilterField field) {
    switch (field) {
    case FilterField::Tipo: return "Titoli.Tipo";
    case FilterField::Paniere: return "Titoli.Paniere";
    case FilterField::Nome: return "Titoli.Nome";
    default: return nullptr;
    }
}

// Builds the message that names the refused text and describes both accepted forms, tagged
// "Filtri".
Error refused(QStringView text) {
    return makeError(("la condizione \"" + text.toString() +
                      "\" non è un filtro valido: si scrive Titoli.Campo='valore' (Tipo, Paniere, Nome; fino a tre "
                      "alternative unite da Or o And) oppure Valori.Colonna seguito da =, >=, <=, > o < e da un numero "
                      "(Valore, Differenza%, Diff%5gg, Volume, Diff%Vol, Indicatore).")
                         .toStdString(),
                     "Filtri");
}

}  // namespace

QString filterFieldName(FilterField field) {
    switch (field) {
    case FilterField::Tipo: return QStringLiteral("Tipo");
    case FilterField::Paniere: return QStringLiteral("Paniere");
    case FilterField::Nome: return QStringLiteral("Nome");
    case FilterField::Valore: return QStringLiteral("Valore");
    case FilterField::Differenza: return QStringLiteral("Differenza%");
    case FilterField::Diff5: return QStringLiteral("Diff%5gg");
    case FilterField::Volume: return QStringLiteral("Volume");
    case FilterField::DiffVol: return QStringLiteral("Diff%Vol");
    case FilterField::Indicatore: return QStringLiteral("Indicatore");
    }
    return {};
}

bool isIdentityField(FilterField field) {
    return field == FilterField::Tipo || field == FilterField::Paniere || field == FilterField::Nome;
}

QString filterOpText(FilterOp op) {
    switch (op) {
    case FilterOp::Equal: return QStringLiteral("=");
    case FilterOp::GreaterOrEqual: return QStringLiteral(">=");
    case FilterOp::LessOrEqual: return QStringLiteral("<=");
    case FilterOp::Greater: return QStringLiteral(">");
    case FilterOp::Less: return QStringLiteral("<");
    }
    return {};
}

Result<ScanCondition> parseScanCondition(QStringView text) {
    const QString t = text.trimmed().toString();
    if (t.isEmpty()) return ScanCondition{};
    // Identity: up to three terms Titoli.Field op 'value', joined by " Or " / " And ". A value may
    // hold an apostrophe ("Sant'Anna"): it ends at the apostrophe that ends the text or comes
    // before the next connector.
    static const QString term = QStringLiteral("Titoli\\.(Tipo|Paniere|Nome)(>=|<=|=|>|<)'(.*?)'");
    static const QRegularExpression identity(QStringLiteral("^") + term + QStringLiteral("(?: (Or|And) ") + term +
                                                 QStringLiteral(")?(?: (Or|And) ") + term + QStringLiteral(")?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // A value that itself holds "' Or Titoli." would hide a fourth alternative: refused.
    static const QRegularExpression hidden(QStringLiteral("' (Or|And) Titoli\\."), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = identity.match(t); m.hasMatch()) {
        for (int i = 0; i < 3; ++i)
            if (m.captured(3 + i * 4).contains(hidden)) return refused(t);
        IdentityCondition c;
        for (int i = 0; i < 3; ++i) {
            const int base = 1 + i * 4;  // field, op, value, then the connector before the next term
            const QString field = m.captured(base);
            if (field.isEmpty()) break;
            // Example: "Titoli.Paniere='Milano' Or Titoli.Paniere='Midex'" gives two Paniere
            // terms, with the values Milano and Midex, and one connector, true.
            c.terms.push_back({*fieldNamed(field), *opNamed(m.captured(base + 1)), m.captured(base + 2)});
            if (i < 2 && !m.captured(base + 3).isEmpty())
                c.orConnectors.push_back(m.captured(base + 3).compare(QLatin1String("Or"), Qt::CaseInsensitive) == 0);
        }
        // At least one term always matched, so this leaves exactly one connector between each pair
        // of terms.
        c.orConnectors.resize(c.terms.size() - 1);
        return ScanCondition{c};
    }
    // The operators list ">=" and "<=" before "=", ">" and "<". If ">" came first,
    // "Valori.Volume>=5" would match ">" with the value "=5", which fails to parse and is refused.
    static const QRegularExpression computed(
        QStringLiteral("^Valori\\.(Valore|Differenza%|Diff%5gg|Volume|Diff%Vol|Indicatore)\\s*(>=|<=|=|>|<)\\s*(\\S.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = computed.match(t); m.hasMatch()) {
        const std::optional<double> value = base::parseNumberText(m.captured(3).trimmed());
        // A number text that base::parseNumberText cannot read refuses the whole condition.
        if (!value) return refused(t);
        return ScanCondition{ComputedCondition{*fieldNamed(m.captured(1)), *opNamed(m.captured(2)), *value}};
    }
    return refused(t);
}

QString conditionText(FilterField field, const std::array<FilterOp, 3>& ops, const std::array<QString, 3>& values,
                      const std::array<bool, 2>& orConnectors) {
    const bool identity = isIdentityField(field);
    const QString prefix = identity ? QStringLiteral("Titoli.") : QStringLiteral("Valori.");
    const QString quote = identity ? QStringLiteral("'") : QString();
    const auto one = [&](int row) {
        return prefix + filterFieldName(field) + filterOpText(ops[static_cast<std::size_t>(row)]) + quote +
               values[static_cast<std::size_t>(row)].trimmed() + quote;
    };
    // An empty first value gives no entry at all, whatever the other rows hold.
    if (values[0].trimmed().isEmpty()) return {};
    QString text = one(0);
    // A computed field keeps only its first row, unquoted, e.g. "Valori.Volume>=1000".
    if (!identity) return text;
    for (int row = 1; row < 3; ++row) {
        if (values[static_cast<std::size_t>(row)].trimmed().isEmpty()) continue;
        // The connector above a row joins it to the text so far. Example: values A, empty, C with
        // connectors Or, And give "Titoli.Nome='A' And Titoli.Nome='C'".
        text += QStringLiteral(" ") + (orConnectors[static_cast<std::size_t>(row - 1)] ? QStringLiteral("Or") : QStringLiteral("And")) +
                QStringLiteral(" ") + one(row);
    }
    return text;
}

SqlClause identityClause(const std::vector<ScanCondition>& conditions, int firstParameter) {
    SqlClause clause;
    int next = firstParameter;
    for (const ScanCondition& c : conditions) {
        const auto* id = std::get_if<IdentityCondition>(&c);
        if (!id || id->terms.empty()) continue;
        std::string terms;
        for (std::size_t i = 0; i < id->terms.size(); ++i) {
            if (i > 0) terms += id->orConnectors[i - 1] ? " OR " : " AND ";
            const IdentityTerm& t = id->terms[i];
            // Placeholder numbers run on across conditions, so each value sits in `parameters` at
            // its number minus firstParameter.
            terms += std::string(sqlColumn(t.field)) + " " + filterOpText(t.op).toStdString() + " ?" + std::to_string(next++);
            clause.parameters.emplace_back(t.value);
        }
        // Each condition is ANDed to the query, and several terms are parenthesized so their ORs
        // stay inside. Example: firstParameter 2 gives " AND (Titoli.Paniere = ?2 OR
        // Titoli.Paniere = ?3)". Inside the parentheses SQL evaluates AND before OR.
        clause.sql += id->terms.size() == 1 ? " AND " + terms : " AND (" + terms + ")";
    }
    return clause;
}

bool passesComputed(const std::vector<ScanCondition>& conditions, const ComputedCells& cells) {
    for (const ScanCondition& c : conditions) {
        const auto* computed = std::get_if<ComputedCondition>(&c);
        if (!computed) continue;
        // The field's offset from Valore indexes the cells: Valore 0, Differenza 1, and so on up
        // to Indicatore 5.
        const double x = cells[static_cast<std::size_t>(computed->field) - static_cast<std::size_t>(FilterField::Valore)];
        const double r = computed->value;
        bool pass = true;
        switch (computed->op) {
        case FilterOp::Equal: pass = x == r; break;
        case FilterOp::GreaterOrEqual: pass = x >= r; break;
        case FilterOp::LessOrEqual: pass = x <= r; break;
        case FilterOp::Greater: pass = x > r; break;
        case FilterOp::Less: pass = x < r; break;
        }
        // A row must pass every computed condition; conditions of the other kinds are skipped, and
        // an empty list passes.
        if (!pass) return false;
    }
    return true;
}

Result<std::vector<QString>> readScanModel(const QString& path) {
    auto lines = base::readTextLines(path);
    if (!lines) return lines.error();
    std::vector<QString> entries;
    int number = 0;
    for (const QString& line : *lines) {
        // The count includes blank lines, so the reported number matches the line in the file.
        ++number;
        const QString entry = line.trimmed();
        if (entry.isEmpty()) continue;
        if (auto parsed = parseScanCondition(entry); !parsed) {
            Error e = parsed.error();
            e.where = path.toStdString() + ", riga " + std::to_string(number);
            return e;
        }
        // Keeps the trimmed text, not the parsed condition.
        entries.push_back(entry);
    }
    return entries;
}

Result<void> writeScanModel(const QString& path, const QStringList& entries) {
    QString text;
    // Each entry is trimmed and ended with CR LF, then the whole text is written as UTF-8.
    for (const QString& e : entries) text += e.trimmed() + QStringLiteral("\r\n");
    return base::writeFileAtomically(path, text.toUtf8());
}

}  // namespace kalviren::desk
