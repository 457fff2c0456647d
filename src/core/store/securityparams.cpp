/*
 * Reads and writes the full Titoli record and converts its parameters to and from text. Two
 * name-to-member tables map each column name to a typed pointer inside SecurityRecord: the
 * parameter table for the indicator settings and kOwnFields for the rest. The SELECT column list,
 * readColumn and the UPDATE builder are all driven by that mapping. At first use, titoli() asserts
 * that every schema field has a place in the record of a matching type. Loading combines the
 * record with the first and last value dates into SecurityParams. Parsing and range checks keep
 * text input within each parameter's type and declared range.
 */
#include "store/securityparams.h"

#include "base/texthelpers.h"

#include "base/dates.h"
#include "store/schema.h"
#include "store/securities.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

namespace kalviren::store {

namespace {

using R = SecurityRecord;

// Where each Titoli field lives: the parameters in SecurityParameters (the parameter table says
// where), the rest in SecurityRecord.
using OwnMember = std::variant<std::int32_t R::*, QString R::*>;

struct OwnField {
    std::string_view name;
    OwnMember member;
};

// Names missing from both this table and the parameter table cannot be read or written; titoli()
// asserts this for every Titoli field.
const OwnField kOwnFields[] = {
    {"RN", &R::rn},
    {"Nome", &R::nome},
    {"Paniere", &R::paniere},
    {"Tipo", &R::tipo},
    {"Commento", &R::commento},
    {"Ticker1", &R::ticker1},
    {"Ticker2", &R::ticker2},
    {"Ticker3", &R::ticker3},
    {"Ticker4", &R::ticker4},
    {"Ticker5", &R::ticker5},
    {"Ticker6", &R::ticker6},
    {"Aux1", &R::aux1},
    {"NoteBreve", &R::noteBreve},
    {"OperativitaBreve", &R::operativitaBreve},
    {"NoteLungo", &R::noteLungo},
    {"OperativitaLungo", &R::operativitaLungo},
};

// A field of one record, reached by its name.
using FieldPtr = std::variant<std::int32_t*, QString*, std::int16_t*, float*, bool*, std::string*>;

// Turns a pointer-to-member of either type into a pointer into this particular record, keeping its
// type in the variant.
FieldPtr fieldOf(SecurityParameters& p, const ParameterField& field) {
    return std::visit([&p](auto member) -> FieldPtr { return &(p.*member); }, field.member);
}

std::optional<FieldPtr> paramField(SecurityParameters& p, std::string_view name) {
    const ParameterField* field = findParameterField(name);
    if (!field) return std::nullopt;
    return fieldOf(p, *field);
}

std::optional<FieldPtr> recordField(R& r, std::string_view name) {
    // Parameter names are searched first, so a name present in both tables resolves to the
    // parameter.
    if (auto p = paramField(r, name)) return p;
    for (const OwnField& f : kOwnFields) {
        if (f.name != name) continue;
        return std::visit([&r](auto member) -> FieldPtr { return &(r.*member); }, f.member);
    }
    return std::nullopt;
}

// Whether the accessor type fits the schema's type of the field.
[[maybe_unused]] bool fits(const FieldPtr& field, FieldType type) {
    // Only the five types listed are accepted. A Titoli field of any other type fails the
    // assertion in titoli().
    switch (type) {
    case FieldType::AutoKey: return std::holds_alternative<std::int32_t*>(field);
    case FieldType::Text: return std::holds_alternative<QString*>(field) || std::holds_alternative<std::string*>(field);
    case FieldType::Integer: return std::holds_alternative<std::int16_t*>(field);
    case FieldType::Single: return std::holds_alternative<float*>(field);
    case FieldType::Boolean: return std::holds_alternative<bool*>(field);
    default: return false;
    }
}

const TableDef& titoli() {
    // Runs once, on the first call. The probe record serves only to check types, and nothing is
    // read into it.
    static const TableDef* table = [] {
        const TableDef* t = findTable("Titoli");
        assert(t);
        // Every schema field has its typed place in the record.
        R probe;
        for (const FieldDef& f : t->fields) {
            [[maybe_unused]] const auto field = recordField(probe, f.name);
            assert(field && fits(*field, f.type));
        }
        return t;
    }();
    return *table;
}

const std::vector<std::string_view>& fieldNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v;
        for (const FieldDef& f : titoli().fields) v.push_back(f.name);
        return v;
    }();
    return names;
}

// Saturates rather than wrapping. For example, a stored 40000 reads as 32767 and -40000 reads as
// -32768.
std::int16_t toInt16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

void readColumn(const Statement& st, int col, const FieldPtr& field) {
    // A NULL column reads as an empty text, 0, 0.0 or false, depending on the target type.
    const bool null = st.isNull(col);
    std::visit(
        [&](auto* target) {
            using T = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<T, QString>) {
                *target = null ? QString() : st.getText(col);
            } else if constexpr (std::is_same_v<T, std::string>) {
                *target = null ? std::string() : st.getString(col);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                *target = null ? 0 : static_cast<std::int32_t>(st.getInt64(col));
            } else if constexpr (std::is_same_v<T, std::int16_t>) {
                *target = null ? std::int16_t{0} : toInt16(st.getInt64(col));
            } else if constexpr (std::is_same_v<T, float>) {
                *target = null ? 0.0f : st.getFloat(col);
            } else {
                *target = !null && st.getInt64(col) != 0;
            }
        },
        field);
}

void bindField(Statement& st, int index, const FieldPtr& field) {
    std::visit(
        [&](auto* source) {
            using T = std::remove_pointer_t<decltype(source)>;
            if constexpr (std::is_same_v<T, std::int16_t>) {
                // The 16-bit value is widened to int for binding.
                st.bind(index, static_cast<int>(*source));
            } else {
                st.bind(index, *source);
            }
        },
        field);
}

std::string quoted(std::string_view name) {
    std::string text("\"");
    text.append(name).append("\"");
    return text;
}

// The columns come in fieldNames() order, which is the order readSecurityRecord follows to fill
// column col into the field at the same position. Names are quoted.
std::string selectRecordSql() {
    std::string sql = "SELECT ";
    bool first = true;
    for (std::string_view name : fieldNames()) {
        if (!first) sql += ", ";
        sql += quoted(name);
        first = false;
    }
    return sql + " FROM Titoli WHERE RN = ?1";
}

Error notFound(std::int32_t rn) {
    return makeError("Il Titolo richiesto (RN " + std::to_string(rn) + ") non è presente nell'Archivio Titoli.",
                     "Titoli");
}

// Whole text as a finite number with "." (an optional leading sign, blanks around ignored).
std::optional<double> parseNumber(QStringView text) {
    // The text is trimmed and converted to Latin-1. A leading "+" is skipped because from_chars
    // does not accept one. A comma as decimal mark leaves ptr short of end and is rejected. "inf"
    // and "nan" parse but fail isfinite, and "1e400" fails with out_of_range.
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+') ++begin;
    if (begin == end) return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Same rules as parseNumber, but parsed straight into a float, so a value too large for a float
// (e.g. "1e40") is rejected here instead of rounding later.
std::optional<float> parseSingle(QStringView text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+') ++begin;
    if (begin == end) return std::nullopt;
    float value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

template <typename T>
QString numberText(T value) {
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back to the same value, e.g.
    // 0.1f gives "0.1" and 14 gives "14". 64 characters leave room for any of these types.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    assert(ec == std::errc());
    return QString::fromLatin1(buffer, static_cast<qsizetype>(ptr - buffer));
}

// A security is found by its name in every list of the program: it never goes without one.
Error emptyName() {
    return makeError("Il campo \"Nome:\" del Titolo è vuoto: scrivere il nome del Titolo prima di salvarlo.", "Titoli");
}

}  // namespace

QString& SecurityRecord::ticker(int n) {
    assert(n >= 1 && n <= 6);
    QString* fields[] = {&ticker1, &ticker2, &ticker3, &ticker4, &ticker5, &ticker6};
    // The assertion holds only in debug builds. The clamp keeps release builds in bounds, so
    // ticker(0) returns ticker1 and ticker(9) returns ticker6.
    return *fields[std::clamp(n, 1, 6) - 1];
}

const QString& SecurityRecord::ticker(int n) const { return const_cast<SecurityRecord*>(this)->ticker(n); }

// The span views a static vector, so it stays valid for the life of the program.
std::span<const std::string_view> securityRecordFields() { return fieldNames(); }

SecurityParams securityParamsFrom(const SecurityRecord& record, const SecurityValueDates& dates) {
    SecurityParams p;
    // Copies the parameter part of the record in one assignment; the fields below fill the rest.
    static_cast<SecurityParameters&>(p) = record;
    p.rn = record.rn;
    p.name = record.nome;
    p.group = record.paniere;
    p.firstValueDate = dates.first;
    p.lastValueDate = dates.last;
    const QString t1 = record.ticker1.trimmed();
    // Ticker1 is preferred and Ticker3 is the fallback. For example, Ticker1 "  " and Ticker3
    // "ENI.MI" give displayCode "ENI.MI".
    p.displayCode = t1.isEmpty() ? record.ticker3.trimmed() : t1;
    p.chartModel = record.aux1.left(kChartModelLength);
    return p;
}

Result<SecurityValueDates> readValueDates(Database& db, std::int32_t rn) {
    return guarded("Valori", [&]() -> SecurityValueDates {
        // Two sub-queries, so that each is answered by one seek at an end of the security's range
        // of the key (a single query with both aggregates walks the whole range).
        Statement st(db,
                     "SELECT (SELECT MIN(Data) FROM Valori WHERE RNTitolo = ?1), "
                     "(SELECT MAX(Data) FROM Valori WHERE RNTitolo = ?1)");
        st.bind(1, rn);
        SecurityValueDates dates;
        // Each sub-query always yields one row. For a security with no values both are NULL, and
        // the dates keep their defaults.
        if (st.step()) {
            if (!st.isNull(0)) dates.first = base::fromDaySerial(st.getInt64(0));
            if (!st.isNull(1)) dates.last = base::fromDaySerial(st.getInt64(1));
        }
        return dates;
    });
}

Result<SecurityRecord> readSecurityRecord(Database& db, std::int32_t rn) {
    return guarded("Titoli", [&]() -> Result<SecurityRecord> {
        Statement st(db, selectRecordSql());
        st.bind(1, rn);
        // A missing RN yields the not-found error instead of an empty record.
        if (!st.step()) return notFound(rn);
        SecurityRecord record;
        int col = 0;
        for (std::string_view name : fieldNames()) readColumn(st, col++, *recordField(record, name));
        return record;
    });
}

Result<SecurityParams> LoadSecurityParams(Database& db, std::int32_t rn) {
    // The dates are read first. If the RN does not exist they come back empty, and the error comes
    // from readSecurityRecord.
    auto dates = readValueDates(db, rn);
    if (!dates) return dates.error();
    auto record = readSecurityRecord(db, rn);
    if (!record) return record.error();
    return securityParamsFrom(*record, *dates);
}

Result<QString> writeDefaultChartModel(Database& db, std::int32_t rn, const QString& model) {
    SecurityRecord edited;
    // The model is truncated and passed through the database-text rule before writing. The stored
    // text is returned so the caller holds exactly what went in.
    edited.aux1 = base::DbText(model.left(kChartModelLength));
    if (auto written = writeSecurityFields(db, rn, edited, {"Aux1"}); !written) return written.error();
    return edited.aux1;
}

Result<void> writeSecurityFields(Database& db, std::int32_t rn, const SecurityRecord& edited,
                                 const std::set<std::string>& changedFields) {
    // An empty set writes nothing and does not check that the RN exists.
    if (changedFields.empty()) return {};
    if (changedFields.contains("Nome") && edited.nome.trimmed().isEmpty()) return emptyName();
    auto& source = const_cast<SecurityRecord&>(edited);  // read only: bindField never writes
    std::vector<std::pair<std::string_view, FieldPtr>> fields;
    // Every name is checked before the database is touched. One unknown name, or RN, rejects the
    // whole write. Since std::set iterates in sorted order, the placeholder numbers follow the
    // names alphabetically.
    for (const std::string& name : changedFields) {
        const auto known = std::find(fieldNames().begin(), fieldNames().end(), name);
        if (known == fieldNames().end() || *known == "RN") {
            return makeError("Il campo \"" + name + "\" non è un campo modificabile della tabella Titoli.", "Titoli");
        }
        fields.emplace_back(*known, *recordField(source, *known));
    }
    return guarded("Titoli", [&]() -> Result<void> {
        std::string sql = "UPDATE Titoli SET ";
        int index = 0;
        for (const auto& [name, field] : fields) {
            if (index > 0) sql += ", ";
            // For {"Nome", "Commento"} this builds: UPDATE Titoli SET "Commento" = ?1, "Nome" = ?2
            // WHERE RN = ?3.
            sql += quoted(name) + " = ?" + std::to_string(++index);
        }
        sql += " WHERE RN = ?" + std::to_string(index + 1);
        Statement st(db, sql);
        index = 0;
        for (const auto& [name, field] : fields) bindField(st, ++index, field);
        st.bind(index + 1, rn);
        st.execute();
        // When no row has the RN, no row changes, and this is reported as not found.
        if (db.changes() == 0) return notFound(rn);
        return {};
    });
}

Result<std::int32_t> CreateSecurityRecord(Database& db, const SecurityRecord& typed) {
    if (typed.nome.trimmed().isEmpty()) return emptyName();
    return guarded("Titoli", [&]() -> Result<std::int32_t> {
        // The insert and the follow-up update share tx. An error from either returns before
        // commit().
        Transaction tx(db);
        NewSecurity s;
        s.nome = typed.nome;
        s.tipo = typed.tipo;
        s.paniere = typed.paniere;
        auto rn = CreateSecurity(db, s);
        if (!rn) return rn.error();
        // Only Nome, Tipo, Paniere, Commento and the six tickers come from `typed`. The
        // parameters, Aux1 and the notes start as CreateSecurity sets them.
        auto written = writeSecurityFields(
            db, *rn, typed, {"Commento", "Ticker1", "Ticker2", "Ticker3", "Ticker4", "Ticker5", "Ticker6"});
        if (!written) return written.error();
        tx.commit();
        return *rn;
    });
}

std::optional<QString> parameterText(const SecurityParameters& params, std::string_view field) {
    const auto ptr = paramField(const_cast<SecurityParameters&>(params), field);
    if (!ptr) return std::nullopt;
    // Only 16-bit and float parameters have a text form; names of other types give nullopt.
    if (auto* i = std::get_if<std::int16_t*>(&*ptr)) return numberText(static_cast<int>(**i));
    if (auto* f = std::get_if<float*>(&*ptr)) return numberText(**f);
    return std::nullopt;
}

bool setParameterFromText(SecurityParameters& params, std::string_view field, QStringView text) {
    const auto ptr = paramField(params, field);
    if (!ptr) return false;
    if (auto* i = std::get_if<std::int16_t*>(&*ptr)) {
        const auto v = parseNumber(text);
        // The value must be whole and fit in 16 bits: "14.0" is accepted as 14, while "14.5" and
        // "40000" are refused. The parameter's declared range is not checked here;
        // parameterOutOfRange does that.
        if (!v || *v != std::trunc(*v) || *v < std::numeric_limits<std::int16_t>::min() ||
            *v > std::numeric_limits<std::int16_t>::max())
            return false;
        **i = static_cast<std::int16_t>(*v);
        return true;
    }
    if (auto* f = std::get_if<float*>(&*ptr)) {
        const auto v = parseSingle(text);
        if (!v) return false;
        **f = *v;
        return true;
    }
    return false;
}

std::optional<ParameterRange> parameterRange(std::string_view field) {
    const ParameterField* row = findParameterField(field);
    if (!row || !row->isNumber()) return std::nullopt;
    return row->range;
}

QString parameterRangeText(const ParameterRange& range) {
    // A whole range of 1 to 500 reads "un numero intero da 1 a 500"; otherwise "intero " is left
    // out.
    return QStringLiteral("un numero %1da %2 a %3")
        .arg(range.whole ? QStringLiteral("intero ") : QString(), numberText(range.min), numberText(range.max));
}

std::optional<std::string> parameterOutOfRange(const SecurityParameters& params, const std::set<std::string>& fields) {
    // Names that are not numeric parameters are skipped. The first failing field in sorted order
    // is the one reported.
    for (const std::string& field : fields) {
        const auto range = parameterRange(field);
        const auto ptr = paramField(const_cast<SecurityParameters&>(params), field);
        if (!range || !ptr) continue;
        double value = 0;
        if (auto* i = std::get_if<std::int16_t*>(&*ptr)) value = **i;
        else if (auto* f = std::get_if<float*>(&*ptr)) value = static_cast<double>(**f);
        if (!range->contains(value)) return field;
    }
    return std::nullopt;
}

Result<std::vector<SecurityListEntry>> listSecurities(Database& db) {
    return guarded("Titoli", [&]() -> std::vector<SecurityListEntry> {
        // RN as the last key gives securities with the same Tipo, Paniere and Nome a fixed order.
        Statement st(db, "SELECT RN, Nome, Paniere, Tipo FROM Titoli ORDER BY Tipo, Paniere, Nome, RN");
        std::vector<SecurityListEntry> list;
        while (st.step()) {
            list.push_back({static_cast<std::int32_t>(st.getInt64(0)), st.getText(1), st.getText(2), st.getText(3)});
        }
        return list;
    });
}

Result<QDate> lastOptimiserRun(Database& db, std::int32_t rn, bool tipoTSPr) {
    return guarded("DatiGenetico", [&]() -> QDate {
        Statement st(db, "SELECT MAX(DataElaborazione) FROM DatiGenetico WHERE RNTitolo = ?1 AND TipoTSPr = ?2");
        st.bind(1, rn).bind(2, tipoTSPr);
        // MAX over no rows gives a NULL, which is returned as an invalid QDate.
        if (!st.step() || st.isNull(0)) return QDate();
        // A run date may carry the time of day: the day is the whole part.
        return base::fromDaySerial(static_cast<std::int64_t>(std::floor(st.getDouble(0))));
    });
}

QUrl yahooQuotePageUrl(const QString& ticker3) {
    QUrl url;
    url.setScheme("https");
    url.setHost("it.finance.yahoo.com");
    url.setPath("/q");
    // Every character outside the unreserved set is percent-encoded, "+" and "&" included, so that
    // the code arrives as it stands.
    const QByteArray code = QUrl::toPercentEncoding(ticker3.trimmed());
    // StrictMode stops setQuery from decoding the escapes again. For example, " A&B+ " gives the
    // query "s=A%26B%2B".
    url.setQuery("s=" + QString::fromLatin1(code), QUrl::StrictMode);
    return url;
}

}  // namespace kalviren::store
