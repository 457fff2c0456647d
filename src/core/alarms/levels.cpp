/*
 * Keeps the stop-loss and take-profit levels of table SLeTP. It serves the grid queries and
 * single-field edits, and the chart tools that create a level or move, switch or delete the level
 * nearest a price. It also runs two batch passes. testLevels reads every armed level and compares
 * it with its security's last close; a level that fires is marked Scattato and gets an Allarmi row
 * inside a savepoint, and its notices reach the notifier only after the run commits. resetLevels
 * turns each level to the side of the close it now lies on and re-arms fired ones. Both passes
 * read levels ordered by RNTitolo, so SecurityCloses reads each security once.
 */
#include "alarms/levels.h"

#include "base/dates.h"
#include "base/texthelpers.h"
#include "store/schema.h"
#include "store/values.h"

#include <QMetaType>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace kalviren::alarms {

using store::Database;
using store::DbError;
using store::Statement;
using store::Transaction;

namespace {

using T = store::FieldType;

// The place named in every Error this file returns.
constexpr char kWhere[] = "SLeTP";

struct TypeInfo {
    LevelType type;
    const char* text;
    const char* note;
};

// info() picks a row by the LevelType's integer value, so each row must sit at the index of its
// own type. levelTypeFromText scans the same rows by their text.
constexpr TypeInfo kTypes[] = {
    {LevelType::Below, "<", "Perforazione al Ribasso del Supporto"},
    {LevelType::BelowOrEqual, "<=", "Raggiungimento o Rottura del Supporto"},
    {LevelType::Above, ">", "Perforazione al Rialzo della Resistenza"},
    {LevelType::AboveOrEqual, ">=", "Raggiungimento o Superamento della Resistenza"},
};

const TypeInfo& info(LevelType type) { return kTypes[static_cast<std::size_t>(type)]; }

// The SLeTP column behind each editable field; our own literals, the only names put into SQL text.
const char* fieldColumn(LevelField field) {
    switch (field) {
    case LevelField::Tipo: return "Tipo";
    case LevelField::Valore: return "Valore";
    case LevelField::Note: return "Note";
    case LevelField::Attivo: return "Attivo";
    case LevelField::Scattato: return "Scattato";
    }
    return "Note";
}

// The column order here fixes the indexes 0 to 6 that readLevelRow reads. The trailing space lets
// a WHERE or ORDER BY clause be appended directly.
constexpr char kLevelColumns[] = "SELECT RN, RNTitolo, Tipo, Valore, Note, Attivo, Scattato FROM SLeTP ";

Level readLevelRow(const Statement& st) {
    Level l;
    l.rn = st.getInt(0);
    l.securityRN = st.getInt(1);
    l.tipo = st.getText(2);
    l.valore = st.getFloat(3);
    l.note = st.getText(4);
    l.attivo = st.getBool(5);
    l.scattato = st.getBool(6);
    return l;
}

// Returns none when no row has this RN.
std::optional<Level> findLevel(Database& db, std::int32_t rn) {
    Statement st(db, std::string(kLevelColumns) + "WHERE RN=?1");
    st.bind(1, rn);
    if (!st.step()) return std::nullopt;
    return readLevelRow(st);
}

Error missingLevel(std::int32_t rn) {
    return makeError("Stop Loss o Take Profit non trovato in Archivio (RN " + std::to_string(rn) + ").", kWhere);
}

// Only numeric variant types count as numbers. A text such as "12.5" is not one, so the Valore,
// Attivo and Scattato fields refuse texts.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// A field value ready to bind: texts through DbText, the level as a Single, switches -1/0.
struct Bound {
    QString text;
    double number = 0;
    bool isText = false;
};

// Checks and converts one value per field; an Error from here means nothing is written. Valore is
// rounded through float, so 0.1 is bound as the float 0.1f widened back to double. Attivo and
// Scattato take a bool or any number: 2 gives -1, 0 gives 0.
Result<Bound> boundValue(LevelField field, const QVariant& value) {
    Bound b;
    switch (field) {
    case LevelField::Tipo:
    case LevelField::Note:
        b.isText = true;
        b.text = base::DbText(value.isValid() ? value.toString() : QString());
        return b;
    case LevelField::Valore: {
        const double v = isNumber(value) ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
        if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
            return makeError("Il Valore di uno Stop Loss o Take Profit deve essere un numero.", kWhere);
        // A level is a price: a negative one would never be reached or would fire at once.
        if (v < 0) return makeError("Il Valore di uno Stop Loss o Take Profit non può essere negativo.", kWhere);
        b.number = static_cast<double>(static_cast<float>(v));  // the Single the column holds
        return b;
    }
    case LevelField::Attivo:
    case LevelField::Scattato: {
        bool on = false;
        if (value.typeId() == QMetaType::Bool) on = value.toBool();
        else if (isNumber(value)) on = value.toDouble() != 0.0;
        else return makeError("Attivo e Scattato valgono 1 (sì) oppure 0 (no).", kWhere);
        b.number = on ? -1.0 : 0.0;
        return b;
    }
    }
    // Reached only by a field value outside the enum.
    return b;
}

void bindBound(Statement& st, int index, const Bound& b) {
    if (b.isText) st.bind(index, b.text);
    else st.bind(index, b.number);
}

// The column name comes from fieldColumn's literals. Whether a row matched is left to the caller,
// which reads changes().
void updateField(Database& db, std::int32_t rn, LevelField field, const Bound& value) {
    Statement st(db, std::string("UPDATE SLeTP SET ") + fieldColumn(field) + "=?1 WHERE RN=?2");
    bindBound(st, 1, value);
    st.bind(2, rn);
    st.execute();
}

// Scattato always starts at 0. The rowid of the inserted row is returned and used as the new RN.
std::int32_t insertLevel(Database& db, std::int32_t securityRN, const QString& tipo, float valore,
                         const QString& note, bool attivo) {
    Statement st(db, "INSERT INTO SLeTP (RNTitolo, Tipo, Valore, Note, Attivo, Scattato) VALUES (?1, ?2, ?3, ?4, ?5, 0)");
    st.bindAll(std::int64_t{securityRN}, base::DbText(tipo), valore, base::DbText(note), attivo).execute();
    return static_cast<std::int32_t>(db.lastInsertRowId());
}

// Sorts by distance from the price, with ties going to the lower RN. For example, with levels at
// 10 and 12 and a price of 11, both lie 1 away and the one with the smaller RN is chosen. Returns
// none when the security has no levels.
std::optional<Level> nearest(Database& db, std::int32_t securityRN, float price) {
    Statement st(db, std::string(kLevelColumns) + "WHERE RNTitolo=?1 ORDER BY ABS(?2 - Valore), RN LIMIT 1");
    st.bind(1, securityRN).bind(2, price);
    if (!st.step()) return std::nullopt;
    return readLevelRow(st);
}

// A row gone by now becomes a DbError thrown inside guarded. guarded turns it into an Error, and
// an enclosing Transaction is left uncommitted.
Level reread(Database& db, std::int32_t rn) {
    auto l = findLevel(db, rn);
    if (!l) throw DbError(0, "Stop Loss o Take Profit non trovato in Archivio.");
    return *l;
}

// What the test and the reset need of a security, read once however many levels it has.
struct SecurityClose {
    bool usable = false;  // the security exists and has values
    QString nome;
    bool allarmeSL = false;
    bool allarmeTP = false;
    // The chiusura of the security's last value; it has meaning only when usable is true.
    float close = 0;
};

// Holds one prepared statement for Titoli and one CloseReader, reused for every level. It caches
// only the last security read.
class SecurityCloses {
public:
    explicit SecurityCloses(Database& db)
        : m_security(db, "SELECT Nome, AllarmeSL, AllarmeTP FROM Titoli WHERE RN=?1"), m_closes(db) {}

    // Levels come by security: a new security is read, the same one is served from the last read.
    // A failing read of the close is the Error, placed at the levels.
    Result<const SecurityClose*> of(std::int32_t rn) {
        // Consecutive levels of one security are served from the cache, which is why callers sort
        // by RNTitolo.
        if (m_loaded && rn == m_rn) return &m_current;
        m_loaded = true;
        m_rn = rn;
        m_current = {};
        m_security.bind(1, rn);
        if (m_security.step()) {
            m_current.nome = m_security.getText(0);
            m_current.allarmeSL = m_security.getBool(1);
            m_current.allarmeTP = m_security.getBool(2);
            m_security.reset();
            auto last = m_closes.last(rn);
            // m_loaded is cleared so a later call reads again rather than serving a half-filled
            // entry.
            if (!last) {
                m_loaded = false;
                Error e = last.error();
                e.where = kWhere;
                return e;
            }
            // A security with no values, like one missing from Titoli, stays unusable and its
            // levels are counted as skipped.
            if (*last) {
                m_current.usable = true;
                m_current.close = (*last)->chiusura;
            }
        }
        // The reset lets the statement be bound and stepped again for the next security.
        m_security.reset();
        return &m_current;
    }

private:
    Statement m_security;
    store::CloseReader m_closes;
    bool m_loaded = false;
    std::int32_t m_rn = 0;
    SecurityClose m_current;
};

// Reports a percent only when it moves.
class Progress {
public:
    // The report function is held by reference, so it must outlive this object. With a total of 3
    // and a span of 100, done = 1, 2, 3 gives 33, 66, 100. Each value is reported once, because
    // m_last starts at -1.
    Progress(const std::function<void(int)>& report, int total, int span)
        : m_report(report), m_total(total), m_span(span) {}
    void at(int done) {
        if (!m_report || m_total <= 0) return;
        const int percent = static_cast<int>(static_cast<long long>(done) * m_span / m_total);
        if (percent != m_last) m_report(m_last = percent);
    }

private:
    const std::function<void(int)>& m_report;
    int m_total;
    int m_span;
    int m_last = -1;
};

// A named savepoint: the writes of one level stand or fall together inside the run's transaction.
class LevelSavepoint {
public:
    // Without release(), the destructor rolls back to the savepoint and then releases it. Only
    // this level's writes are undone; the run's outer transaction goes on.
    explicit LevelSavepoint(Database& db) : m_db(db) { m_db.exec("SAVEPOINT livello"); }
    ~LevelSavepoint() {
        if (m_done) return;
        try {
            m_db.exec("ROLLBACK TO livello");
            m_db.exec("RELEASE livello");
        } catch (const DbError&) {
            // The engine has already undone the whole transaction; the run's commit reports it.
        }
    }
    LevelSavepoint(const LevelSavepoint&) = delete;
    LevelSavepoint& operator=(const LevelSavepoint&) = delete;
    void release() {
        m_db.exec("RELEASE livello");
        m_done = true;
    }

private:
    Database& m_db;
    bool m_done = false;
};

// to_chars in fixed format without a precision gives the shortest text that reads back as the same
// float: 12.5f gives "12.5" and 0.1f gives "0.1". If it fails, 9 significant digits are used
// instead.
QString shortestDecimal(float value) {
    std::array<char, 64> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    if (ec != std::errc()) return QString::number(static_cast<double>(value), 'g', 9);
    return QString::fromLatin1(buf.data(), static_cast<qsizetype>(end - buf.data()));
}

}  // namespace

// ---- Level types -----------------------------------------------------------------------------------

std::optional<LevelType> levelTypeFromText(QStringView tipo) {
    // The text is trimmed first, so " <= " reads as BelowOrEqual; any text outside the four gives
    // none.
    const QStringView t = tipo.trimmed();
    for (const TypeInfo& i : kTypes)
        if (t == QLatin1StringView(i.text)) return i.type;
    return std::nullopt;
}

QString levelTypeText(LevelType type) { return QString::fromLatin1(info(type).text); }

QString standardNote(LevelType type) { return QString::fromUtf8(info(type).note); }

// The two below types are stop losses; the two above types are take profits.
AlarmKind levelKind(LevelType type) {
    return type == LevelType::Below || type == LevelType::BelowOrEqual ? AlarmKind::StopLoss : AlarmKind::TakeProfit;
}

// With a level of 10: a close of 9.5 fires Below; a close of exactly 10 fires BelowOrEqual but not
// Below.
bool levelFires(LevelType type, float close, float level) {
    switch (type) {
    case LevelType::Below: return close < level;
    case LevelType::BelowOrEqual: return close <= level;
    case LevelType::Above: return close > level;
    case LevelType::AboveOrEqual: return close >= level;
    }
    return false;
}

// Keeps the strictness of the type and moves only its side. A level above the close becomes an
// above type, and a level at or below the close becomes a below type. For example, Above at 10
// with a close of 12 turns into Below.
LevelType reorientedType(LevelType type, float level, float close) {
    if (level > close) {
        if (type == LevelType::Below) return LevelType::Above;
        if (type == LevelType::BelowOrEqual) return LevelType::AboveOrEqual;
    } else {
        if (type == LevelType::Above) return LevelType::Below;
        if (type == LevelType::AboveOrEqual) return LevelType::BelowOrEqual;
    }
    return type;
}

// A price equal to the close gets BelowOrEqual, and levelFires reports that type as already met on
// that same close.
LevelType levelTypeForPrice(float price, float close) {
    if (price > close) return LevelType::Above;
    if (price == close) return LevelType::BelowOrEqual;
    return LevelType::Below;
}

// ---- Rows ------------------------------------------------------------------------------------------

store::GridQuery securityLevelsQuery(std::int32_t securityRN) {
    // The columns take their types from the SLeTP schema; RNTitolo and RN are hidden and locked.
    // The security's RN is bound as the query's only parameter.
    std::vector<store::GridColumn> columns;
    for (const char* f : {"Tipo", "RNTitolo", "Valore", "Note", "Attivo", "Scattato", "RN"}) {
        store::GridColumn c = store::schemaColumn("SLeTP", f);
        c.hidden = c.locked = (c.name == "RNTitolo" || c.name == "RN");
        columns.push_back(std::move(c));
    }
    return store::makeGridQuery(
        "SELECT Tipo, RNTitolo, Valore, Note, Attivo, Scattato, RN FROM SLeTP WHERE RNTitolo=?1 "
        "ORDER BY Valore DESC, Attivo, Scattato, RN",
        std::move(columns), {QVariant(static_cast<qlonglong>(securityRN))});
}

store::GridQuery allLevelsQuery() {
    const auto column = [](const char* name, T type, bool locked) {
        store::GridColumn c;
        c.name = QString::fromLatin1(name);
        c.type = type;
        c.locked = locked;
        return c;
    };
    std::vector<store::GridColumn> columns = {
        column("Tipologia", T::Text, true),    column("Paniere", T::Text, true),
        column("Nome", T::Text, true),         column("TipoAllarme", T::Text, false),
        column("Valore", T::Single, false),    column("Note", T::Text, false),
        column("Attivo", T::Boolean, false),   column("Scattato", T::Boolean, false),
        column("RN", T::AutoKey, true),
    };
    // Only RN, the last column, is hidden; it addresses the row being edited.
    columns.back().hidden = true;
    return store::makeGridQuery(
        "SELECT Titoli.Tipo AS Tipologia, Titoli.Paniere AS Paniere, Titoli.Nome AS Nome, SLeTP.Tipo AS TipoAllarme, "
        "SLeTP.Valore AS Valore, SLeTP.Note AS Note, SLeTP.Attivo AS Attivo, SLeTP.Scattato AS Scattato, "
        "SLeTP.RN AS RN FROM Titoli INNER JOIN SLeTP ON Titoli.RN = SLeTP.RNTitolo "
        "ORDER BY Tipologia, Paniere, Nome, Valore DESC, Attivo DESC, Scattato DESC, RN",
        std::move(columns));
}

std::optional<LevelField> levelFieldOfColumn(QStringView column) {
    if (column == u"Tipo" || column == u"TipoAllarme") return LevelField::Tipo;
    if (column == u"Valore") return LevelField::Valore;
    if (column == u"Note") return LevelField::Note;
    if (column == u"Attivo") return LevelField::Attivo;
    if (column == u"Scattato") return LevelField::Scattato;
    return std::nullopt;
}

Result<std::optional<Level>> readLevel(Database& db, std::int32_t rn) {
    return store::guarded(kWhere, [&] { return findLevel(db, rn); });
}

Result<std::vector<Level>> readSecurityLevels(Database& db, std::int32_t securityRN) {
    return store::guarded(kWhere, [&] {
        Statement st(db, std::string(kLevelColumns) + "WHERE RNTitolo=?1 ORDER BY Valore DESC, Attivo, Scattato, RN");
        st.bind(1, securityRN);
        std::vector<Level> levels;
        while (st.step()) levels.push_back(readLevelRow(st));
        return levels;
    });
}

// The value is checked before any database access. An RN that matches no row is an Error and not a
// silent success.
Result<void> writeLevelField(Database& db, std::int32_t rn, LevelField field, const QVariant& value) {
    auto bound = boundValue(field, value);
    if (!bound) return bound.error();
    return store::guarded(kWhere, [&]() -> Result<void> {
        updateField(db, rn, field, *bound);
        if (db.changes() == 0) return missingLevel(rn);
        return {};
    });
}

// When the text is one of the four types, the note is replaced by that type's standard note.
// Otherwise ?2 is NULL and the CASE keeps the existing note.
Result<Level> writeLevelTypeWithNote(Database& db, std::int32_t rn, const QString& tipo) {
    return store::guarded(kWhere, [&]() -> Result<Level> {
        Statement st(db, "UPDATE SLeTP SET Tipo=?1, Note=CASE WHEN ?2 IS NULL THEN Note ELSE ?2 END WHERE RN=?3");
        st.bind(1, base::DbText(tipo));
        if (const auto type = levelTypeFromText(tipo)) st.bind(2, base::DbText(standardNote(*type)));
        else st.bindNull(2);
        st.bind(3, rn).execute();
        if (db.changes() == 0) return missingLevel(rn);
        return reread(db, rn);
    });
}

// Inserts a blank, inactive row and then sets the one field that was typed. Both steps share a
// transaction, so a failure leaves no blank row behind. A Tipo typed this way also gets its
// standard note, or an empty one when the text is not a type.
Result<Level> addLevelFromNewRow(Database& db, std::int32_t securityRN, LevelField field, const QVariant& value) {
    auto bound = boundValue(field, value);
    if (!bound) return bound.error();
    return store::guarded(kWhere, [&] {
        Transaction tx(db);
        const std::int32_t rn = insertLevel(db, securityRN, QString(), 0.0f, QString(), false);
        if (field == LevelField::Tipo) {
            Statement st(db, "UPDATE SLeTP SET Tipo=?1, Note=?2 WHERE RN=?3");
            const auto type = levelTypeFromText(bound->text);
            st.bindAll(bound->text, type ? standardNote(*type) : base::DbText(QString()), std::int64_t{rn}).execute();
        } else {
            updateField(db, rn, field, *bound);
        }
        Level level = reread(db, rn);
        tx.commit();
        return level;
    });
}

// True only when a row with this RN was deleted.
Result<bool> deleteLevel(Database& db, std::int32_t rn) {
    return store::guarded(kWhere, [&] {
        Statement st(db, "DELETE FROM SLeTP WHERE RN=?1");
        st.bind(1, rn).execute();
        return db.changes() > 0;
    });
}

Result<int> deleteAllLevels(Database& db) {
    return store::guarded(kWhere, [&] {
        db.exec("DELETE FROM SLeTP");
        return db.changes();
    });
}

// ---- The chart's level tools ----------------------------------------------------------------------

Result<Level> createLevelAtPrice(Database& db, std::int32_t securityRN, float price, float lastClose) {
    // The new level is active, with its type chosen by the price against the last close and its
    // standard note.
    return store::guarded(kWhere, [&] {
        const LevelType type = levelTypeForPrice(price, lastClose);
        const std::int32_t rn = insertLevel(db, securityRN, levelTypeText(type), price, standardNote(type), true);
        return reread(db, rn);
    });
}

Result<std::optional<Level>> nearestLevel(Database& db, std::int32_t securityRN, float price) {
    return store::guarded(kWhere, [&] { return nearest(db, securityRN, price); });
}

// Only Valore changes. The type stays as it was even when the level crosses the close; resetLevels
// turns it later.
Result<std::optional<Level>> moveNearestLevel(Database& db, std::int32_t securityRN, float from, float to) {
    return store::guarded(kWhere, [&]() -> std::optional<Level> {
        auto level = nearest(db, securityRN, from);
        if (!level) return std::nullopt;
        Statement st(db, "UPDATE SLeTP SET Valore=?1 WHERE RN=?2");
        st.bindAll(to, std::int64_t{level->rn}).execute();
        return reread(db, level->rn);
    });
}

Result<std::optional<Level>> toggleNearestLevel(Database& db, std::int32_t securityRN, float price) {
    return store::guarded(kWhere, [&]() -> std::optional<Level> {
        auto level = nearest(db, securityRN, price);
        if (!level) return std::nullopt;
        Statement st(db, "UPDATE SLeTP SET Attivo=?1 WHERE RN=?2");
        st.bindAll(!level->attivo, std::int64_t{level->rn}).execute();
        return reread(db, level->rn);
    });
}

// Returns the level as it was read before the delete.
Result<std::optional<Level>> deleteNearestLevel(Database& db, std::int32_t securityRN, float price) {
    return store::guarded(kWhere, [&]() -> std::optional<Level> {
        auto level = nearest(db, securityRN, price);
        if (!level) return std::nullopt;
        Statement st(db, "DELETE FROM SLeTP WHERE RN=?1");
        st.bind(1, level->rn).execute();
        return level;
    });
}

// ---- Test and reset --------------------------------------------------------------------------------

QString alarmCaption() { return QStringLiteral("Allarmi e Segnalazioni ..."); }

QString alarmValueText(float close) { return shortestDecimal(close); }

// Puts two spaces around each part. For example: "Allarme Stop Loss  " + note + "  scattato sul
// Titolo:  " + name + "  al Valore:  " + close + " !!!".
QString levelAlarmText(AlarmKind kind, const QString& note, const QString& securityName, float close) {
    return (kind == AlarmKind::StopLoss ? QStringLiteral("Allarme Stop Loss  ") : QStringLiteral("Allarme Take Profit  ")) +
           note.trimmed() + QStringLiteral("  scattato sul Titolo:  ") + securityName + QStringLiteral("  al Valore:  ") +
           shortestDecimal(close) + QStringLiteral(" !!!");
}

Result<LevelTestSummary> testLevels(Database& db, const QDateTime& now, AlarmNotifier* notifier,
                                    const std::function<void(int)>& progress) {
    struct Armed {
        std::int32_t rn;
        std::int32_t securityRN;
        QString tipo;
        float valore;
        QString note;
    };
    // Notices are collected outside the guarded run. They are sent only after a successful commit,
    // and a failed run sends none.
    std::vector<AlarmNotice> notices;
    auto run = store::guarded(kWhere, [&]() -> Result<LevelTestSummary> {
        LevelTestSummary summary;
        Transaction tx(db);
        // Read whole before writing: the run marks the very rows it selected.
        std::vector<Armed> armed;
        {
            // Only active levels that have not fired are read. They are sorted by security so
            // SecurityCloses reads each security once.
            Statement st(db, "SELECT RN, RNTitolo, Tipo, Valore, Note FROM SLeTP WHERE Attivo<>0 AND Scattato=0 "
                             "ORDER BY RNTitolo, Valore DESC, RN");
            while (st.step()) armed.push_back({st.getInt(0), st.getInt(1), st.getText(2), st.getFloat(3), st.getText(4)});
        }
        summary.armed = static_cast<int>(armed.size());

        SecurityCloses closes(db);
        Statement mark(db, "UPDATE SLeTP SET Scattato=-1 WHERE RN=?1");
        Statement log(db, "INSERT INTO Allarmi (RNTitolo, Data, Ora, Tipo, Valore, Note, Letto) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, -1)");
        const std::int64_t day = base::toDaySerial(now.date());
        const QString time = now.time().toString(QStringLiteral("hh:mm:ss"));
        // Progress runs from 0 to 100 over the armed levels.
        Progress report(progress, summary.armed, 100);

        for (std::size_t i = 0; i < armed.size(); ++i) {
            report.at(static_cast<int>(i));
            const Armed& level = armed[i];
            auto found = closes.of(level.securityRN);
            if (!found) return found.error();  // nothing of the run stays
            const SecurityClose& security = **found;
            if (!security.usable) {
                ++summary.skipped;
                continue;
            }
            const auto type = levelTypeFromText(level.tipo);
            // A level whose Tipo is none of the four texts is passed over without being counted as
            // skipped.
            if (!type) continue;
            const AlarmKind kind = levelKind(*type);
            // The security's own AllarmeSL or AllarmeTP switch must be on for the level's kind
            // before the close is compared.
            const bool switchOn = kind == AlarmKind::StopLoss ? security.allarmeSL : security.allarmeTP;
            if (!switchOn || !levelFires(*type, security.close, level.valore)) continue;

            // The mark and the Allarmi row stand or fall together. On a DbError the savepoint's
            // destructor undoes both, the level is counted as failed, and the run moves on to the
            // next level.
            try {
                LevelSavepoint savepoint(db);
                mark.bind(1, level.rn).execute();
                // The row is written with Letto -1 and the security's close as Valore, not the
                // level.
                log.bindAll(std::int64_t{level.securityRN}, day, time,
                            QString::fromLatin1(kind == AlarmKind::StopLoss ? "Stop Loss" : "Take Profit"), security.close,
                            level.note)
                    .execute();
                savepoint.release();
            } catch (const DbError&) {
                ++summary.failed;
                continue;
            }
            ++summary.fired;
            notices.push_back({kind, level.securityRN, alarmCaption(),
                               levelAlarmText(kind, level.note, security.nome, security.close)});
        }
        // Only the commit makes the marks and rows permanent; the final report then shows the full
        // span.
        tx.commit();
        report.at(summary.armed);
        return summary;
    });
    if (run && notifier) {
        for (const AlarmNotice& n : notices) notifier->notify(n);
    }
    return run;
}

// Covers every level, armed or not, with progress spanning 0 to 92.
Result<LevelResetSummary> resetLevels(Database& db, const std::function<void(int)>& progress) {
    return store::guarded(kWhere, [&]() -> Result<LevelResetSummary> {
        LevelResetSummary summary;
        Transaction tx(db);
        std::vector<Level> levels;
        {
            Statement st(db, std::string(kLevelColumns) + "ORDER BY RNTitolo, Valore DESC, RN");
            while (st.step()) levels.push_back(readLevelRow(st));
        }
        summary.levels = static_cast<int>(levels.size());

        SecurityCloses closes(db);
        Statement write(db, "UPDATE SLeTP SET Tipo=?1, Note=?2, Scattato=0 WHERE RN=?3");
        Statement rearm(db, "UPDATE SLeTP SET Scattato=0 WHERE RN=?1");
        Progress report(progress, summary.levels, 92);

        for (std::size_t i = 0; i < levels.size(); ++i) {
            report.at(static_cast<int>(i));
            const Level& level = levels[i];
            auto found = closes.of(level.securityRN);
            if (!found) return found.error();  // nothing of the run stays
            const SecurityClose& security = **found;
            if (!security.usable) {
                ++summary.skipped;
                continue;
            }
            const auto type = levelTypeFromText(level.tipo);
            // A level with an unknown type is never turned, but it is still re-armed if it had
            // fired.
            const auto turned = type ? std::optional(reorientedType(*type, level.valore, security.close)) : std::nullopt;
            const bool turns = turned && *turned != *type;
            // A level that neither turns nor has fired is left untouched and is not counted.
            if (!turns && !level.scattato) continue;
            try {
                // A turn also clears Scattato and writes the new type's standard note. For
                // example, Above at 10 with a close of 12 becomes "<" with "Perforazione al
                // Ribasso del Supporto".
                if (turns) {
                    write.bindAll(levelTypeText(*turned), base::DbText(standardNote(*turned)), std::int64_t{level.rn})
                        .execute();
                } else {
                    rearm.bind(1, level.rn).execute();
                }
            } catch (const DbError&) {
                ++summary.failed;
                continue;
            }
            ++summary.changed;
        }
        tx.commit();
        report.at(summary.levels);
        return summary;
    });
}

}  // namespace kalviren::alarms
