// The store layer against raw SQLite doing the same work with a prepared statement: the bulk insert
// of 2,500,000 daily values (500 securities x 5,000 days) in one transaction, and the read of one
// security's 5,000 values in date order. Each runs on the schema's layout of Valori (WITHOUT ROWID,
// the key "kdt" as primary key) and on the alternative (a rowid table with a unique index).

#include "store/database.h"
#include "store/schema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

using namespace kalviren::store;

namespace {

constexpr int kSecurities = 500;
constexpr int kDays = 5000;
constexpr int kFirstDay = 36526;  // 01/01/2000

const char* const kInsert =
    "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";

struct Bar {
    float open, high, low, close, volume, change;
};

Bar barFor(int security, int day) {
    const float base = 10.0f + static_cast<float>(security % 97) + static_cast<float>(day % 251) * 0.01f;
    return {base, base * 1.02f, base * 0.98f, base * 1.005f, static_cast<float>(1000 + day), 0.5f};
}

std::string freshFile(QTemporaryDir& dir, const char* name) {
    const QString path = dir.path() + "/" + name;
    QFile::remove(path);
    return path.toStdString();
}

void createValori(Database& db, bool rowidTable) {
    if (rowidTable) {
        db.exec("CREATE TABLE Valori (RNTitolo INTEGER, Data INTEGER, Apertura REAL, Massimo REAL, Minimo REAL, "
                "Chiusura REAL, Volume REAL, Differenza REAL)");
        db.exec("CREATE UNIQUE INDEX kdt ON Valori (RNTitolo, Data)");
    } else {
        auto r = createDataSchema(db);
        if (!r) throw std::runtime_error(r.error().message);
    }
}

void insertWithStore(Database& db) {
    Transaction tx(db);
    Statement st = db.prepare(kInsert);
    for (int s = 1; s <= kSecurities; ++s) {
        for (int d = 0; d < kDays; ++d) {
            const Bar b = barFor(s, d);
            st.bindAll(s, kFirstDay + d, b.open, b.high, b.low, b.close, b.volume, b.change);
            st.execute();
        }
    }
    tx.commit();
}

void insertRaw(sqlite3* db) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
    for (int s = 1; s <= kSecurities; ++s) {
        for (int d = 0; d < kDays; ++d) {
            const Bar b = barFor(s, d);
            sqlite3_bind_int64(st, 1, s);
            sqlite3_bind_int64(st, 2, kFirstDay + d);
            sqlite3_bind_double(st, 3, b.open);
            sqlite3_bind_double(st, 4, b.high);
            sqlite3_bind_double(st, 5, b.low);
            sqlite3_bind_double(st, 6, b.close);
            sqlite3_bind_double(st, 7, b.volume);
            sqlite3_bind_double(st, 8, b.change);
            if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_InsertValori_Store(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        Database db(freshFile(dir, "store.db"), OpenMode::Create);
        createValori(db, state.range(0) != 0);
        state.ResumeTiming();
        insertWithStore(db);
    }
    state.SetItemsProcessed(state.iterations() * kSecurities * kDays);
}

void BM_InsertValori_Raw(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = freshFile(dir, "raw.db");
        {
            Database schema(path, OpenMode::Create);
            createValori(schema, state.range(0) != 0);
        }
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        state.ResumeTiming();
        insertRaw(db);
        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSecurities * kDays);
}

// One filled file shared by the read benchmarks of a layout.
const std::string& filledFile(bool rowidTable) {
    static QTemporaryDir dir;
    static std::string paths[2];
    std::string& path = paths[rowidTable ? 1 : 0];
    if (path.empty()) {
        path = freshFile(dir, rowidTable ? "read-rowid.db" : "read.db");
        Database db(path, OpenMode::Create);
        createValori(db, rowidTable);
        insertWithStore(db);
        // Read the whole table once so that both contenders start from a warm file cache.
        Statement all = db.prepare("SELECT SUM(Chiusura) FROM Valori");
        all.step();
        benchmark::DoNotOptimize(all.getDouble(0));
    }
    return path;
}

const char* const kRead =
    "SELECT Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza FROM Valori WHERE RNTitolo=?1 ORDER BY Data";

void BM_ReadSecurity_Store(benchmark::State& state) {
    Database db(filledFile(state.range(0) != 0), OpenMode::ReadWrite);
    Statement st = db.prepare(kRead);
    int security = 1;
    for (auto _ : state) {
        st.reset();
        st.bind(1, security);
        double sum = 0;
        int rows = 0;
        while (st.step()) {
            sum += static_cast<double>(st.getInt64(0));
            for (int c = 1; c <= 6; ++c) sum += st.getFloat(c);
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
        if (rows != kDays) state.SkipWithError("wrong row count");
        security = security % kSecurities + 1;
    }
    state.SetItemsProcessed(state.iterations() * kDays);
}

void BM_ReadSecurity_Raw(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(filledFile(state.range(0) != 0).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kRead, -1, &st, nullptr);
    int security = 1;
    for (auto _ : state) {
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, security);
        double sum = 0;
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += static_cast<double>(sqlite3_column_int64(st, 0));
            for (int c = 1; c <= 6; ++c) sum += static_cast<float>(sqlite3_column_double(st, c));
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
        if (rows != kDays) state.SkipWithError("wrong row count");
        security = security % kSecurities + 1;
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    state.SetItemsProcessed(state.iterations() * kDays);
}

}  // namespace

// Argument 0: the schema's layout (WITHOUT ROWID, "kdt" as primary key); 1: rowid table with a unique index.
BENCHMARK(BM_InsertValori_Store)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_InsertValori_Raw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadSecurity_Store)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadSecurity_Raw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
