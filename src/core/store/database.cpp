/*
 * Wraps one SQLite connection (Database), its prepared statements (Statement) and its transactions
 * (Transaction), turning every engine failure into a thrown DbError. The Database and each
 * Statement made from it share one ConnectionNotes through a shared_ptr. When a statement fails
 * and the engine drops the open transaction on its own, that failure is recorded in the notes.
 * Later "no such savepoint" or "no transaction" failures then report the recorded cause instead of
 * their own text. A successful statement that leaves a transaction open clears the record.
 * Transaction begins with BEGIN IMMEDIATE at the outer level and uses the savepoint "interna" when
 * nested.
 */
#include "store/database.h"

#include "base/failuretext.h"

#include <sqlite3.h>

#include <utility>

namespace kalviren::store {

// A full disk, an I/O error or a lock met inside a transaction makes the engine roll the whole
// transaction back on its own. The statements that follow ("ROLLBACK TO", "RELEASE", "COMMIT")
// then fail with "no such savepoint" or "no transaction is active", which says nothing of the
// cause: the connection keeps the failure that lost the transaction, and those follow-up failures
// report it instead, until a new transaction starts.
struct ConnectionNotes {
    // Zero means nothing is recorded; succeeded and fail both test lostCode against zero, so an
    // engine code of 0 can never be stored as a loss.
    int lostCode = 0;
    std::string lostMessage;
};

namespace {

// sqlite3_get_autocommit returns 0 exactly while a transaction is open; a null handle counts as no
// transaction.
bool inTransaction(sqlite3* db) { return db && sqlite3_get_autocommit(db) == 0; }

// The only texts treated as follow-ups of a lost transaction; any other failure keeps its own
// message even while a loss is recorded.
bool symptomOfLostTransaction(std::string_view message) {
    return message.starts_with("no such savepoint") || message.starts_with("cannot rollback - no transaction") ||
           message.starts_with("cannot commit - no transaction");
}

// Throws the failure of a statement run on `db`; `wasInTransaction` tells whether a transaction
// was open when the statement started.
[[noreturn]] void fail(sqlite3* db, int rc, std::string message, ConnectionNotes* notes, bool wasInTransaction) {
    // With no text from the caller, the engine's generic sentence for the code is used, so
    // DbError::what() is never empty.
    if (message.empty()) message = sqlite3_errstr(rc);
    if (notes) {
        // A transaction that was open when the statement started and is gone now was rolled back
        // by the engine as part of this very failure. This failure is recorded, and it is still
        // the one thrown.
        if (wasInTransaction && !inTransaction(db)) {
            notes->lostCode = rc;
            notes->lostMessage = message;
        } else if (notes->lostCode != 0 && symptomOfLostTransaction(message)) {
            // A later statement that failed only because the transaction is already gone reports
            // the recorded cause, e.g. a disk-full code instead of "no such savepoint".
            throw DbError(notes->lostCode, notes->lostMessage);
        }
    }
    throw DbError(rc, message);
}

[[noreturn]] void fail(sqlite3* db, int rc, ConnectionNotes* notes, bool wasInTransaction) {
    // Without a handle there is no per-connection message, so the code's generic text is used.
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    fail(db, rc, msg ? msg : "", notes, wasInTransaction);
}

// After a statement that succeeded: a transaction open again means the lost one is behind us.
void succeeded(sqlite3* db, ConnectionNotes* notes) {
    // A success that leaves a transaction open means a new transaction has started after the lost
    // one, so the record is cleared. Successes outside any transaction keep it.
    if (notes && notes->lostCode != 0 && inTransaction(db)) *notes = ConnectionNotes{};
}

}  // namespace

// `where` becomes the Error's place, e.g. the file path in open().
Error toError(const DbError& e, std::string where) {
    return makeError(engineFailureText(e.code(), e.what()), std::move(where));
}

Database::Database(const std::string& path, OpenMode mode)
    : m_path(path), m_notes(std::make_shared<ConnectionNotes>()) {
    // NOMUTEX drops SQLite's own per-connection locking, so one connection and its statements must
    // be used from one thread at a time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message is read before closing, because sqlite3_open_v2 may return a handle even on
        // failure and that handle must still be closed.
        std::string msg = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DbError(rc, msg);
    }
    // With extended codes off, DbError::code() carries primary result codes such as SQLITE_BUSY.
    sqlite3_extended_result_codes(m_db, 0);
    // Without a timeout, a file locked by another program would fail at once with SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

void Database::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(m_db, milliseconds); }

Database::~Database() { close(); }

// The moved-from object is left with a null handle, so its destructor closes nothing; the notes
// move with the connection.
Database::Database(Database&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_path(std::move(other.m_path)), m_notes(std::move(other.m_notes)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // The connection held so far is closed before another one is taken over.
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
        m_notes = std::move(other.m_notes);
    }
    return *this;
}

// Only DbError is caught; the path becomes the Error's place.
Result<Database> Database::open(const std::string& path, OpenMode mode) {
    try {
        return Database(path, mode);
    } catch (const DbError& e) {
        return toError(e, path);
    }
}

Result<void> Database::readCatalogue() {
    try {
        // The count itself is discarded; only whether the catalogue can be read matters.
        exec("SELECT COUNT(*) FROM sqlite_master");
        return {};
    } catch (const DbError& e) {
        return toError(e, m_path);
    }
}

// sqlite3_close_v2 defers the real close until every statement of the connection is finalized.
void Database::close() {
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// sqlite3_exec needs a NUL-terminated text, which a string_view need not be. A text holding
// several statements runs them all in turn.
void Database::exec(std::string_view sql) {
    const std::string text(sql);
    char* err = nullptr;
    // Taken before running, so that fail can tell whether this statement lost the transaction.
    const bool wasInTransaction = inTransaction(m_db);
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The engine allocates `err`; it is copied first and then freed.
        std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        fail(m_db, rc, std::move(msg), m_notes.get(), wasInTransaction);
    }
    succeeded(m_db, m_notes.get());
}

Statement Database::prepare(std::string_view sql) { return Statement(*this, sql); }

std::int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

int Database::changes() const { return sqlite3_changes(m_db); }

bool Database::tableExists(std::string_view table) {
    // The name is bound, not spliced in, and compared without case: "titoli" finds "Titoli".
    Statement st(*this, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    st.bind(1, table);
    return st.step();
}

std::vector<std::string> Database::columnNames(std::string_view table) {
    // A table that does not exist yields no rows, so the result is an empty vector and no error.
    Statement st(*this, "SELECT name FROM pragma_table_info(?1)");
    st.bind(1, table);
    std::vector<std::string> names;
    while (st.step()) names.push_back(st.getString(0));
    return names;
}

std::vector<std::string> Database::indexNames(std::string_view table) {
    // Indexes the engine builds for UNIQUE or PRIMARY KEY constraints have a NULL sql, so only
    // indexes created explicitly are listed.
    Statement st(*this, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?1 COLLATE NOCASE "
                        "AND sql IS NOT NULL ORDER BY name");
    st.bind(1, table);
    std::vector<std::string> names;
    while (st.step()) names.push_back(st.getString(0));
    return names;
}

std::int64_t Database::rowCount(std::string_view table) {
    // A table name cannot be a bound parameter, so it is written into the text between double
    // quotes.
    Statement st(*this, "SELECT COUNT(*) FROM \"" + std::string(table) + "\"");
    // COUNT(*) always yields exactly one row, so a single step is enough.
    st.step();
    return st.getInt64(0);
}

// The raw handle is copied, so a statement is only usable while its connection is open.
Statement::Statement(Database& db, std::string_view sql) : m_db(db.handle()), m_notes(db.m_notes) {
    // The length is passed, so the text needs no terminating NUL. A prepare failure passes false,
    // so it never records a loss; it can only be replaced by a loss already recorded.
    const int rc = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) fail(m_db, rc, m_notes.get(), false);
}

// Finalizing a null statement (after a move) does nothing.
Statement::~Statement() { sqlite3_finalize(m_stmt); }

// Only the statement pointer is taken; the moved-from one keeps a copy of the connection handle
// but has no statement.
Statement::Statement(Statement&& other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)), m_db(other.m_db), m_notes(std::move(other.m_notes)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_db = other.m_db;
        m_notes = std::move(other.m_notes);
    }
    return *this;
}

void Statement::check(int rc) const {
    // Bind failures, such as an index beyond the statement's parameters, are thrown like statement
    // failures.
    if (rc != SQLITE_OK) fail(m_db, rc, m_notes.get(), false);
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes the engine copy the text, so the view may end right after bind.
    check(sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, const QString& text) {
    // The UTF-8 bytes exist only inside this call, which is why the engine's own copy
    // (SQLITE_TRANSIENT) is required.
    const QByteArray utf8 = text.toUtf8();
    check(sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(m_stmt, index));
    return *this;
}

bool Statement::step() {
    const bool wasInTransaction = inTransaction(m_db);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        succeeded(m_db, m_notes.get());
        return rc == SQLITE_ROW;
    }
    // The statement's own error code and text: reset would report its result again.
    const std::string message = sqlite3_errmsg(m_db);
    // The reset puts the statement back to its start so it can be stepped again; the message has
    // already been read.
    sqlite3_reset(m_stmt);
    fail(m_db, rc, message, m_notes.get(), wasInTransaction);
}

void Statement::execute() {
    // Any rows are read and dropped; the final reset lets the same statement run again with its
    // bindings kept.
    while (step()) {
    }
    sqlite3_reset(m_stmt);
}

void Statement::reset() { sqlite3_reset(m_stmt); }

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

std::string Statement::columnName(int col) const {
    const char* name = sqlite3_column_name(m_stmt, col);
    return name ? name : "";
}

bool Statement::isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }

std::int64_t Statement::getInt64(int col) const { return sqlite3_column_int64(m_stmt, col); }

int Statement::getInt(int col) const { return sqlite3_column_int(m_stmt, col); }

double Statement::getDouble(int col) const { return sqlite3_column_double(m_stmt, col); }

std::string Statement::getString(int col) const {
    // The text is fetched before its byte count, and the count is used in place of a search for
    // NUL. A NULL cell reads as "", so isNull is needed to tell the two apart.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col)));
}

QString Statement::getText(int col) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    if (!text) return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, col));
}

namespace {

// A transaction inside another is this savepoint; savepoints of one name nest, each ROLLBACK TO and
// RELEASE going to the innermost.
constexpr std::string_view kNestedSavepoint = "interna";

}  // namespace

// Whether this is nested is decided once, from the connection's state at construction. BEGIN
// IMMEDIATE takes the write lock at the start, so a busy wait or a SQLITE_BUSY happens here and
// not at the first write.
Transaction::Transaction(Database& db) : m_db(db), m_nested(inTransaction(db.handle())) {
    m_db.exec(m_nested ? "SAVEPOINT " + std::string(kNestedSavepoint) : std::string("BEGIN IMMEDIATE"));
}

// Not committed: its statements are undone.
Transaction::~Transaction() {
    if (!m_done) {
        try {
            if (m_nested) {
                // ROLLBACK TO undoes the savepoint's statements but keeps it on the stack; the
                // RELEASE that follows removes it, so the outer transaction goes on.
                m_db.exec("ROLLBACK TO " + std::string(kNestedSavepoint));
                m_db.exec("RELEASE " + std::string(kNestedSavepoint));
            } else {
                m_db.exec("ROLLBACK");
            }
        } catch (const DbError&) {
            // The engine may already have rolled back on its own; nothing more to undo.
        }
    }
}

// m_done is set only after the exec succeeds. If COMMIT or RELEASE throws, the destructor still
// attempts the rollback.
void Transaction::commit() {
    m_db.exec(m_nested ? "RELEASE " + std::string(kNestedSavepoint) : std::string("COMMIT"));
    m_done = true;
}

}  // namespace kalviren::store
