#pragma once
// The store layer: a thin RAII wrapper over the SQLite C API. A Database is one open connection
// (one file, open for the whole run), a Statement one prepared statement bound to it, a Transaction
// rolls back unless committed. Inside store/ failures throw DbError; public store functions turn it
// into a Result so that no exception crosses a core header. A layer above that must make several
// store calls stand or fall together runs them inside inTransaction.

#include "base/result.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kalviren::store {

class DbError : public std::runtime_error {
public:
    DbError(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// The engine's failure as the user reads it: the Italian sentence of its cause with the engine's
// own text after it (engineFailureText).
Error toError(const DbError& e, std::string where = {});

// What a connection remembers between statements (defined in database.cpp).
struct ConnectionNotes;

enum class OpenMode {
    ReadWrite,  // the file must exist; never creates one
    Create,     // creates the file when missing
    ReadOnly,
};

class Statement;

// How long a statement waits for another program to release the file before it gives up with
// SQLITE_BUSY ("the archive is in use by another program").
inline constexpr int kBusyTimeoutMs = 5000;

class Database {
public:
    // Opens the file; an in-memory database for ":memory:". Throws DbError.
    Database(const std::string& path, OpenMode mode);
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The Result form for callers outside store/: the message names the file.
    static Result<Database> open(const std::string& path, OpenMode mode);
    // Reads the catalogue, the first access to the file's pages: a damaged file, or one that
    // another program holds, fails here with the engine's own reason.
    Result<void> readCatalogue();

    void exec(std::string_view sql);
    Statement prepare(std::string_view sql);
    std::int64_t lastInsertRowId() const;
    void setBusyTimeout(int milliseconds);
    int changes() const;

    bool tableExists(std::string_view table);
    std::vector<std::string> columnNames(std::string_view table);
    std::vector<std::string> indexNames(std::string_view table);
    std::int64_t rowCount(std::string_view table);  // table names from our own lists only

    bool isOpen() const { return m_db != nullptr; }
    const std::string& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }
    void close();

private:
    sqlite3* m_db = nullptr;
    std::string m_path;
    std::shared_ptr<ConnectionNotes> m_notes;

    friend class Statement;
};

class Statement {
public:
    Statement(Database& db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1, as SQLite numbers them.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, float value) { return bind(index, static_cast<double>(value)); }
    Statement& bind(int index, bool value) { return bind(index, std::int64_t{value ? -1 : 0}); }
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const QString& text);
    Statement& bindNull(int index);

    template <typename... Args>
    Statement& bindAll(const Args&... args) {
        int i = 0;
        (bind(++i, args), ...);
        return *this;
    }

    bool step();     // true while a row is ready
    void execute();  // runs to completion (for statements that return no rows)
    void reset();    // keeps the bindings

    int columnCount() const;
    std::string columnName(int col) const;
    bool isNull(int col) const;
    std::int64_t getInt64(int col) const;
    int getInt(int col) const;
    double getDouble(int col) const;
    float getFloat(int col) const { return static_cast<float>(getDouble(col)); }
    bool getBool(int col) const { return getInt64(col) != 0; }
    std::string getString(int col) const;
    QString getText(int col) const;

private:
    void check(int rc) const;
    sqlite3_stmt* m_stmt = nullptr;
    sqlite3* m_db = nullptr;
    std::shared_ptr<ConnectionNotes> m_notes;
};

// Rolls back unless committed. Opened while another transaction is open, it is a savepoint inside
// that one: its rollback undoes its own statements only, and its commit leaves them to the outer
// transaction's commit.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_nested = false;
    bool m_done = false;
};

template <typename T>
struct ResultOf {
    using type = Result<T>;
};
template <typename T>
struct ResultOf<Result<T>> {
    using type = Result<T>;
};

// Runs f inside store/'s exception discipline: a DbError becomes the Error of the Result. f may
// return a plain value, nothing, or a Result of its own.
template <typename F>
auto guarded(std::string where, F&& f) -> typename ResultOf<decltype(f())>::type {
    try {
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            return {};
        } else {
            return f();
        }
    } catch (const DbError& e) {
        return toError(e, std::move(where));
    }
}

// Runs f inside one Transaction, so that the store calls it makes stand or fall together: committed
// when f succeeds; rolled back when f returns an Error (which is the result) or a statement fails
// (its failure is the Error, at `where`). Inside another transaction it is a savepoint of that one.
// f returns what guarded accepts. This is how the layers above compose store functions:
//   inTransaction(db, "Operazioni", [&]() -> Result<void> {
//       auto sale = insertOperation(db, row);
//       if (!sale) return sale.error();      // nothing of the sale stays
//       return closeLot(db, lotRN, *sale);
//   });
template <typename F>
auto inTransaction(Database& db, std::string where, F&& f) -> typename ResultOf<decltype(f())>::type {
    using R = typename ResultOf<decltype(f())>::type;
    return guarded(std::move(where), [&]() -> R {
        Transaction tx(db);
        R result = [&]() -> R {
            if constexpr (std::is_void_v<decltype(f())>) {
                f();
                return R{};
            } else {
                return f();
            }
        }();
        if (result.ok()) tx.commit();
        return result;
    });
}

}  // namespace kalviren::store
