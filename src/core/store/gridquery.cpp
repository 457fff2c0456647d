/*
 * Builds and runs the SELECT behind a grid. makeGridQuery splits a base query from its ORDER BY.
 * compileFilter turns each user filter into SQL whose values are all bound parameters, numbered
 * after the base query's own. readGridRows wraps the base query as a subquery, adds the filters
 * and the sort, and reads each cell as a QVariant typed by its column's FieldType. The remaining
 * functions turn operators, filters, sort keys and cells into the text the user reads and types,
 * and read typed text back into values.
 */
#include "store/gridquery.h"

#include "base/dates.h"
#include "store/valueseries.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>

namespace kalviren::store {

namespace {

using T = FieldType;

// The operators in the order they are offered; operatorFromText searches them in this order.
constexpr std::array kOperators = {FilterOperator::Equal,   FilterOperator::GreaterEqual, FilterOperator::LessEqual,
                                   FilterOperator::Greater, FilterOperator::Less,         FilterOperator::NotEqual,
                                   FilterOperator::Like};

bool isText(T type) { return type == T::Text; }
bool isDate(T type) { return type == T::Date || type == T::DateTime; }
// Boolean is not a number here, so a Boolean filter reaches the Vero/Falso branch, and Like on it
// is refused.
bool isNumber(T type) {
    return type == T::AutoKey || type == T::Long || type == T::Integer || type == T::Single || type == T::Double;
}

// An identifier of our own lists, in brackets: unlike a double-quoted name, a bracketed one that
// names no column is an error and never falls back to being a text literal.
std::string quoted(const QString& name) {
    // Brackets are not escaped inside the name; readGridRows checks names with plainName before
    // putting them in brackets.
    std::string text("[");
    text.append(name.toStdString()).append("]");
    return text;
}

bool plainName(const QString& name) { return !name.isEmpty() && !name.contains(u'[') && !name.contains(u']'); }

// The "=" after the switch is reached only for a value outside the enumerators.
std::string sqlOperator(FilterOperator op) {
    switch (op) {
    case FilterOperator::Equal: return "=";
    case FilterOperator::GreaterEqual: return ">=";
    case FilterOperator::LessEqual: return "<=";
    case FilterOperator::Greater: return ">";
    case FilterOperator::Less: return "<";
    case FilterOperator::NotEqual: return "<>";
    case FilterOperator::Like: return "LIKE";
    }
    return "=";
}

// A decimal number with "." or "," as its decimal separator, an optional sign, nothing else. Read
// without the locale.
std::optional<double> readNumber(QStringView text) {
    // A comma is read as the decimal point: "1,5" gives 1.5. Text with two separators, such as
    // "1.234,5", is refused, so digit grouping is never accepted.
    QString s = text.trimmed().toString();
    s.replace(u',', u'.');
    if (s.count(u'.') > 1) return std::nullopt;
    std::string digits = s.toStdString();
    std::string_view v = digits;
    // from_chars takes a leading "-" but not a "+", so one "+" is dropped here; "++1" still fails
    // the next check. "1e3" fails because fixed format stops before "e" and the end check catches
    // it.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty() || v.front() == '+') return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, std::chars_format::fixed);
    // An infinity or NaN read by from_chars is refused.
    if (ec != std::errc{} || end != v.data() + v.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<bool> readBoolean(QStringView text) {
    const QString t = text.trimmed().toString().toLower();
    // Italian and English words are accepted, with or without the accent. Failing those, a number
    // decides: "0" is false, while "2" or "-1" is true.
    if (t == u"vero" || t == u"true" || t == u"sì" || t == u"si") return true;
    if (t == u"falso" || t == u"false" || t == u"no") return false;
    if (const auto n = readNumber(t)) return *n != 0;
    return std::nullopt;
}

// A Jet pattern ("*" any run, "?" any one character) as a LIKE pattern with "\" as escape.
QString likePattern(QStringView value) {
    // "Eni*" becomes "Eni%" and "a?c" becomes "a_c". A literal "%", "_" or "\" is escaped, so
    // "50%" matches only "50%" under ESCAPE '\'.
    QString out;
    out.reserve(value.size() + 4);
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'*': out += u'%'; break;
        case u'?': out += u'_'; break;
        case u'%':
        case u'_':
        case u'\\':
            out += u'\\';
            out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

QString quotedValue(const QString& value) { return u'"' + value + u'"'; }

// Row numbers start at 1; the place reads like "filtro, riga 2".
Error rowError(int row, const QString& message) {
    return makeError(QStringLiteral("Riga %1 del filtro: %2").arg(row).arg(message).toStdString(),
                     "filtro, riga " + std::to_string(row));
}

// Counting stops at the first row with a blank column, so any filled rows after a blank one are
// ignored.
int leadingRows(const FilterCondition& condition) {
    int n = 0;
    for (const FilterRow& r : condition.rows) {
        if (r.column.trimmed().isEmpty()) break;
        ++n;
    }
    return n;
}

// The SQL of one filter, its values appended to `values`; placeholders are numbered from
// values.size() + 1 on, so several filters and the base query's own parameters share one numbering.
Result<std::string> compileFilter(const GridQuery& query, const FilterCondition& condition,
                                  std::vector<QVariant>& values) {
    // Only the leading rows count toward the limit.
    const int n = leadingRows(condition);
    if (n > kMaxFilterRows) {
        return makeError(QStringLiteral("Un filtro ha al più %1 condizioni.").arg(kMaxFilterRows).toStdString(),
                         "filtro");
    }
    std::string sql;
    for (int i = 0; i < n; ++i) {
        const FilterRow& row = condition.rows[static_cast<std::size_t>(i)];
        const int number = i + 1;
        // The column is looked up trimmed and without case, among the grid's own columns only.
        const int c = query.columnIndex(row.column.trimmed());
        if (c < 0) {
            return rowError(number, QStringLiteral("la colonna %1 non è tra le colonne della griglia.")
                                        .arg(quotedValue(row.column.trimmed())));
        }
        const GridColumn& col = query.columns[static_cast<std::size_t>(c)];
        const QString value = row.value.trimmed();
        const bool like = row.op == FilterOperator::Like;
        // With two base parameters and one earlier filter value, values.size() is 3 and this row
        // binds "?4".
        std::string placeholder("?");
        placeholder += std::to_string(values.size() + 1);

        // The first row's connector is ignored. Connectors are joined without parentheses, so SQL
        // gives AND precedence: rows A Or B And C mean A OR (B AND C).
        if (i > 0) sql += row.connector == FilterConnector::Or ? " OR " : " AND ";

        if (isText(col.type)) {
            // With an empty value the column is compared as TRIM(IFNULL(col, '')), so NULL, "" and
            // " " all equal ''.
            if (value.isEmpty()) {
                // Empty texts are stored as a single blank (or were never written): all count as "".
                sql.append("TRIM(IFNULL(").append(quoted(col.name)).append(", ''))");
            } else {
                sql += quoted(col.name);
            }
            if (like) {
                // The ESCAPE clause matches the "\" that likePattern puts before a literal "%",
                // "_" or "\".
                sql.append(" LIKE ").append(placeholder).append(" ESCAPE '\\'");
                values.emplace_back(likePattern(value));
            } else {
                // Every text comparison, "<" and ">" included, ignores ASCII case.
                sql.append(" ").append(sqlOperator(row.op)).append(" ").append(placeholder).append(" COLLATE NOCASE");
                values.emplace_back(value);
            }
            continue;
        }

        // Every non-text column needs a value; only text columns give an empty value a meaning.
        if (value.isEmpty()) {
            return rowError(number, QStringLiteral("manca il Valore di Riferimento per la colonna %1.").arg(col.name));
        }
        if (like) {
            if (!isNumber(col.type)) {
                return rowError(number, QStringLiteral("l'operatore Like non si applica alla colonna %1.").arg(col.name));
            }
            // A number matches by its stored digits ("12*" finds 12, 120, 1234).
            sql += quoted(col.name) + " LIKE " + placeholder + " ESCAPE '\\'";
            values.emplace_back(likePattern(value));
            continue;
        }

        QVariant bound;
        if (isNumber(col.type)) {
            const auto number_ = readNumber(value);
            if (!number_) {
                return rowError(number, QStringLiteral("il valore %1 non è un numero per la colonna %2.")
                                            .arg(quotedValue(value), col.name));
            }
            // A Single column holds the float nearest to what was typed: compare with that float.
            bound = col.type == T::Single ? static_cast<double>(static_cast<float>(*number_)) : *number_;
        } else if (isDate(col.type)) {
            // The date becomes its day serial. On a DateTime column, whose cells hold a serial
            // with a fraction of a day, "= 10/03/2024" matches only midnight, while ">=" takes in
            // the whole day.
            const auto date = base::readDayFirstDate(value);
            if (!date) {
                return rowError(number, QStringLiteral("il valore %1 non è una data (gg/mm/aaaa) per la colonna %2.")
                                            .arg(quotedValue(value), col.name));
            }
            bound = static_cast<qlonglong>(base::toDaySerial(*date));
        } else {
            const auto flag = readBoolean(value);
            if (!flag) {
                return rowError(number, QStringLiteral("il valore %1 non è Vero o Falso per la colonna %2.")
                                            .arg(quotedValue(value), col.name));
            }
            // True is bound as -1, the value Statement::bind(bool) writes, so with "=" only a
            // stored -1 matches Vero.
            bound = static_cast<qlonglong>(*flag ? -1 : 0);
        }
        sql += quoted(col.name) + " " + sqlOperator(row.op) + " " + placeholder;
        values.push_back(std::move(bound));
    }
    return sql;
}

// Each QVariant is bound by its type: Bool as -1/0, QDate and QDateTime as serials. Any other type
// is bound as its text, or as NULL when invalid or null.
void bindValue(Statement& st, int index, const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QString: st.bind(index, v.toString()); break;
    case QMetaType::Bool: st.bind(index, v.toBool()); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
        st.bind(index, static_cast<std::int64_t>(v.toLongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float: st.bind(index, v.toDouble()); break;
    case QMetaType::QDate: st.bind(index, base::toDaySerial(v.toDate())); break;
    case QMetaType::QDateTime: st.bind(index, base::toDateTimeSerial(v.toDateTime())); break;
    default:
        if (!v.isValid() || v.isNull()) st.bindNull(index);
        else st.bind(index, v.toString());
    }
}

// A NULL cell gives an invalid QVariant whatever the column type.
QVariant readCell(const Statement& st, int col, T type) {
    if (st.isNull(col)) return {};
    switch (type) {
    case T::Text: return st.getText(col);
    case T::AutoKey:
    case T::Long:
    case T::Integer: return static_cast<qlonglong>(st.getInt64(col));
    // Any nonzero value is true, so both -1 and 1 read as Vero.
    case T::Boolean: return st.getInt64(col) != 0;
    case T::Single: return st.getFloat(col);
    case T::Double: return st.getDouble(col);
    case T::Date: return base::fromDaySerial(st.getInt64(col));
    case T::DateTime: {
        const double serial = st.getDouble(col);
        // The whole part is the day and the fraction the time: 45000.5 gives day 45000 at 12:00:00
        // (0.5 * 86,400,000 = 43,200,000 ms).
        const double day = std::floor(serial);
        // Rounding to the nearest millisecond absorbs the binary error of the fraction.
        const auto ms = static_cast<int>(std::lround((serial - day) * 86'400'000.0));
        QDateTime dt(base::fromDaySerial(static_cast<std::int64_t>(day)), QTime(0, 0));
        return dt.addMSecs(ms);
    }
    }
    return {};
}

template <typename F>
QString fixedText(F value) {
    // Without a precision, to_chars writes the shortest fixed text that reads back to the same
    // value, so 0.1f prints "0.1". 400 characters hold any float or double in fixed notation.
    std::array<char, 400> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    if (ec != std::errc{}) return QString::number(static_cast<double>(value));
    return QString::fromLatin1(buf.data(), end - buf.data());
}

// fullDates picks the four-digit year for DateTime ("dd/MM/yyyy") and dateText rather than
// shortDateText for Date.
QString displayText(T type, const QVariant& value, bool fullDates) {
    if (!value.isValid() || value.isNull()) return {};
    switch (type) {
    case T::Text: return value.toString();
    case T::AutoKey:
    case T::Long:
    case T::Integer: return QString::number(value.toLongLong());
    case T::Boolean: return value.toBool() ? QStringLiteral("Vero") : QStringLiteral("Falso");
    case T::Single: return fixedText(value.toFloat());
    case T::Double: return fixedText(value.toDouble());
    case T::Date: return fullDates ? base::dateText(value.toDate()) : base::shortDateText(value.toDate());
    case T::DateTime:
        return value.toDateTime().toString(fullDates ? u"dd/MM/yyyy hh:mm:ss" : u"dd/MM/yy hh:mm:ss");
    }
    return value.toString();
}

}  // namespace

// A linear, case-insensitive search; the first match wins, and -1 means none.
int GridQuery::columnIndex(QStringView name) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    }
    return -1;
}

// "SELECT ... ORDER BY Titoli.Nome, T.RN DESC" gives select "SELECT ..." and orderBy "Nome, RN
// DESC". The table prefixes are removed because the terms are later applied to the subquery's
// output columns. Only the last, upper-case " ORDER BY " is split off.
GridQuery makeGridQuery(std::string_view orderedSelect, std::vector<GridColumn> columns, std::vector<QVariant> params) {
    GridQuery q;
    q.columns = std::move(columns);
    q.params = std::move(params);
    constexpr std::string_view kOrderBy = " ORDER BY ";
    const auto at = orderedSelect.rfind(kOrderBy);
    if (at == std::string_view::npos) {
        q.select = std::string(orderedSelect);
        return q;
    }
    q.select = std::string(orderedSelect.substr(0, at));
    std::string_view terms = orderedSelect.substr(at + kOrderBy.size());
    while (!terms.empty()) {
        const auto comma = terms.find(',');
        std::string_view term = terms.substr(0, comma);
        terms = comma == std::string_view::npos ? std::string_view{} : terms.substr(comma + 1);
        while (!term.empty() && term.front() == ' ') term.remove_prefix(1);
        while (!term.empty() && term.back() == ' ') term.remove_suffix(1);
        const auto space = term.find(' ');
        // The dot is searched only before the first blank, so the prefix of "T.RN DESC" is
        // removed.
        const auto dot = term.substr(0, space).rfind('.');
        if (dot != std::string_view::npos) term.remove_prefix(dot + 1);
        if (term.empty()) continue;
        if (!q.orderBy.empty()) q.orderBy += ", ";
        q.orderBy += term;
    }
    return q;
}

// An unknown table gives no columns.
std::vector<GridColumn> tableColumns(std::string_view table) {
    std::vector<GridColumn> columns;
    if (const TableDef* t = findTable(table)) {
        for (const FieldDef& f : t->fields) {
            GridColumn c;
            c.name = QString::fromLatin1(f.name.data(), static_cast<qsizetype>(f.name.size()));
            c.type = f.type;
            columns.push_back(std::move(c));
        }
    }
    return columns;
}

// A field missing from the schema stops a debug build; otherwise a default column is returned.
GridColumn schemaColumn(std::string_view table, std::string_view field) {
    for (GridColumn& c : tableColumns(table)) {
        if (c.name == QLatin1StringView(field.data(), static_cast<qsizetype>(field.size()))) return c;
    }
    assert(false && "schemaColumn: no such field");
    return {};
}

std::span<const FilterOperator> filterOperators() { return kOperators; }

// Like is spelled with blanks around it and the others as their SQL symbols, e.g. ">=".
// operatorFromText needs this exact text, blanks included.
QString operatorText(FilterOperator op) {
    if (op == FilterOperator::Like) return QStringLiteral(" Like ");
    return QString::fromLatin1(sqlOperator(op));
}

std::optional<FilterOperator> operatorFromText(QStringView text) {
    for (FilterOperator op : kOperators) {
        if (operatorText(op) == text) return op;
    }
    return std::nullopt;
}

QString connectorText(FilterConnector connector) {
    return connector == FilterConnector::Or ? QStringLiteral("Or") : QStringLiteral("And");
}

bool FilterCondition::isEmpty() const { return leadingRows(*this) == 0; }

// The filter is compiled into a scratch vector and the SQL is thrown away, so the errors are
// exactly those readGridRows would give.
Result<void> checkFilter(const GridQuery& query, const FilterCondition& condition) {
    std::vector<QVariant> values;
    auto sql = compileFilter(query, condition, values);
    if (!sql) return sql.error();
    return {};
}

// Dates are written month-first between "#", text between "'": a Data row ">=" "10/03/2024" reads
// "Data>=#03/10/24#". A column not in the list keeps the typed name with no delimiter, and a date
// that does not parse stays as typed.
QString filterText(std::span<const GridColumn> columns, const FilterCondition& condition) {
    QString text;
    const int n = leadingRows(condition);
    for (int i = 0; i < n; ++i) {
        const FilterRow& row = condition.rows[static_cast<std::size_t>(i)];
        QString name = row.column.trimmed();
        QString delimiter;
        QString value = row.value.trimmed();
        for (const GridColumn& c : columns) {
            if (c.name.compare(name, Qt::CaseInsensitive) != 0) continue;
            name = c.name;
            if (isText(c.type)) {
                delimiter = QStringLiteral("'");
            } else if (isDate(c.type)) {
                delimiter = QStringLiteral("#");
                if (const auto date = base::readDayFirstDate(value)) value = date->toString(u"MM/dd/yy");
            }
            break;
        }
        if (i > 0) text += u' ' + connectorText(row.connector) + u' ';
        text += name + operatorText(row.op) + delimiter + value + delimiter;
    }
    return text;
}

Result<std::vector<GridRow>> readGridRows(Database& db, const GridQuery& query, const GridView& view) {
    // The base query's parameters come first, so filter placeholders continue after them.
    std::vector<QVariant> values = query.params;
    std::string where;
    for (const FilterCondition& f : view.filters) {
        // Each non-empty filter is put in parentheses and joined to the others with AND, so an Or
        // inside one filter stays inside it.
        if (f.isEmpty()) continue;
        auto sql = compileFilter(query, f, values);
        if (!sql) return sql.error();
        where += where.empty() ? " WHERE (" : " AND (";
        where += *sql + ")";
    }

    // Names are checked before they are put in brackets; a name with "[" or "]" stops the query.
    for (const GridColumn& c : query.columns) {
        if (!plainName(c.name)) {
            return makeError(QStringLiteral("Nome di colonna non valido: %1").arg(quotedValue(c.name)).toStdString(),
                             "griglia");
        }
    }
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < query.columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += quoted(query.columns[i].name);
    }
    // Wrapping the base query as a subquery lets filters and sort refer to its output column
    // names.
    sql += " FROM (" + query.select + ")" + where;
    std::string order;
    if (view.sort) {
        // The sort column must be an index into query.columns.
        assert(view.sort->column >= 0 && static_cast<std::size_t>(view.sort->column) < query.columns.size());
        const GridColumn& c = query.columns[static_cast<std::size_t>(view.sort->column)];
        // The user's sort comes first and the base order breaks its ties: Nome descending over
        // "Tipo, Nome" gives "[Nome] COLLATE NOCASE DESC, Tipo, Nome".
        order = quoted(c.name) + (isText(c.type) ? " COLLATE NOCASE" : "") + (view.sort->descending ? " DESC" : "");
    }
    if (!query.orderBy.empty()) order += (order.empty() ? "" : ", ") + query.orderBy;
    if (!order.empty()) sql += " ORDER BY " + order;

    return guarded("griglia", [&] {
        Statement st(db, sql);
        // Value i is bound at i + 1, the numbering compileFilter used.
        for (std::size_t i = 0; i < values.size(); ++i) bindValue(st, static_cast<int>(i + 1), values[i]);
        std::vector<T> types;
        types.reserve(query.columns.size());
        for (const GridColumn& c : query.columns) types.push_back(c.type);
        const int columnCount = static_cast<int>(types.size());
        std::vector<GridRow> rows;
        while (st.step()) {
            GridRow& row = rows.emplace_back();
            row.reserve(types.size());
            // Cells are read by position, in the order of the SELECT list built from
            // query.columns.
            for (int c = 0; c < columnCount; ++c) row.push_back(readCell(st, c, types[static_cast<std::size_t>(c)]));
        }
        return rows;
    });
}

// "Nome desc" sorts Nome descending; "[Prezzo] ASC" sorts ascending with the brackets removed. A
// last word other than asc or desc stays part of the column name.
Result<GridSort> parseSortKey(const GridQuery& query, const QString& text) {
    QString key = text.trimmed();
    GridSort sort;
    const auto lastBlank = key.lastIndexOf(u' ');
    if (lastBlank > 0) {
        const QString word = key.sliced(lastBlank + 1);
        if (word.compare(u"desc", Qt::CaseInsensitive) == 0 || word.compare(u"asc", Qt::CaseInsensitive) == 0) {
            sort.descending = word.compare(u"desc", Qt::CaseInsensitive) == 0;
            key = key.first(lastBlank).trimmed();
        }
    }
    if (key.startsWith(u'[') && key.endsWith(u']')) key = key.sliced(1, key.size() - 2).trimmed();
    sort.column = query.columnIndex(key);
    if (sort.column < 0) {
        return makeError(QStringLiteral("La colonna %1 non è tra le colonne della griglia.")
                             .arg(quotedValue(key))
                             .toStdString());
    }
    return sort;
}

// The short form, with dd/MM/yy for DateTime.
QString cellText(FieldType type, const QVariant& value) { return displayText(type, value, false); }

// A negative groupedDecimals, a null value, or a column other than Single, Double, Long or Integer
// (AutoKey included) keeps the plain text.
QString cellText(const GridColumn& column, const QVariant& value) {
    const bool number = column.type == T::Single || column.type == T::Double || column.type == T::Long ||
                        column.type == T::Integer;
    if (column.groupedDecimals < 0 || !number || value.isNull()) return cellText(column.type, value);
    return formatNumber(value.toDouble(), column.groupedDecimals, true);
}

// The full form; a DateTime edit text "dd/MM/yyyy hh:mm:ss" reads back through cellValueFromText.
QString cellEditText(FieldType type, const QVariant& value) { return displayText(type, value, true); }

Result<QVariant> cellValueFromText(const GridColumn& column, const QString& text) {
    const QString value = text.trimmed();
    // The message names the column by its caption, and the place by its field name.
    const auto wrong = [&](const char* what) {
        // The column as the user sees it: its caption.
        return makeError(QStringLiteral("il valore %1 non è %2 per la colonna \"%3\".")
                             .arg(quotedValue(value), QString::fromUtf8(what), column.headerText())
                             .toStdString(),
                         column.name.toStdString());
    };
    switch (column.type) {
    // Text is returned as typed, untrimmed, unlike every other type.
    case T::Text: return QVariant(text);
    case T::AutoKey:
    case T::Long:
    case T::Integer: {
        const auto n = readNumber(value);
        // Integer takes the 16-bit range and AutoKey or Long the 32-bit range: "3.0" gives 3,
        // while "3.5", or "40000" for Integer, is refused.
        const double lo = column.type == T::Integer ? std::numeric_limits<std::int16_t>::min()
                                                    : std::numeric_limits<std::int32_t>::min();
        const double hi = column.type == T::Integer ? std::numeric_limits<std::int16_t>::max()
                                                    : std::numeric_limits<std::int32_t>::max();
        if (!n || *n != std::trunc(*n) || *n < lo || *n > hi) return wrong("un numero intero");
        return QVariant(static_cast<qlonglong>(*n));
    }
    case T::Single: {
        const auto n = readNumber(value);
        // Values beyond the float range are refused; those inside it are rounded to the nearest
        // float.
        if (!n || std::fabs(*n) > std::numeric_limits<float>::max()) return wrong("un numero");
        return QVariant(static_cast<float>(*n));
    }
    case T::Double: {
        const auto n = readNumber(value);
        if (!n) return wrong("un numero");
        return QVariant(*n);
    }
    case T::Boolean: {
        const auto b = readBoolean(value);
        if (!b) return wrong("Vero o Falso");
        return QVariant(*b);
    }
    case T::Date: {
        const auto d = base::readDayFirstDate(value);
        if (!d) return wrong("una data (gg/mm/aaaa)");
        return QVariant(*d);
    }
    case T::DateTime: {
        // "dd/mm/yyyy" with an optional "hh:mm[:ss]" after a blank.
        const auto blank = value.indexOf(u' ');
        const auto d = base::readDayFirstDate(blank < 0 ? QStringView(value) : QStringView(value).first(blank));
        QTime t(0, 0);
        if (blank >= 0) {
            const QString timeText = value.sliced(blank + 1).trimmed();
            // Two colons read seconds, otherwise hours and minutes: "10/03/2024 9:05" is valid. A
            // time that does not parse makes the whole value invalid.
            t = QTime::fromString(timeText, timeText.count(u':') == 2 ? u"h:m:s" : u"h:m");
        }
        if (!d || !t.isValid()) return wrong("una data (gg/mm/aaaa hh:mm:ss)");
        return QVariant(QDateTime(*d, t));
    }
    }
    // Reached only for a type outside the cases above; the text is returned as typed.
    return QVariant(text);
}

}  // namespace kalviren::store
