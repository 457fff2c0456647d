// The update from a MetaStock base on a generated tree of 500 securities x 5,000 days (two folders
// of 250, 2,500,000 rows), against raw SQLite inserting the same rows with one prepared statement
// in one transaction: the full import into an empty archive (reading, matching, creating the
// securities and writing the rows), and a recent-mode update (N = 5: 6 rows per security) of
// the same tree over the archive it filled. Items per second are rows per second.

#include "acquisition/metastockupdate.h"
#include "store/database.h"
#include "store/schema.h"

#include "../tests/core/acquisition/metastockwriter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using namespace kalviren;

namespace {

// A MetaStock tree, built once through tree() and shared by all three benchmarks, is the only
// input. freshArchive gives a run an empty schema file, and update drives the importer over the
// tree with the create option on. The full import and the raw insert each rebuild their archive
// outside the timing, so their rows per second compare directly. The recent update fills its
// archive once with an untimed full import and then times only the recent-mode passes.
constexpr int kSecurities = 500;
// Folder 0 is the root and folder 1 its Sotto subfolder, so 500 / 250 gives the two folders walked
// below.
constexpr int kPerFolder = 250;
constexpr int kDays = 5000;

struct Tree {
    QTemporaryDir dir;
    QString root;
    std::vector<acquisition::DailyBar> bars;  // the rows of every security, for the raw insert
    Tree() {
        root = dir.path() + "/ms";
        for (int folder = 0; folder < kSecurities / kPerFolder; ++folder) {
            std::vector<test::MsEntry> entries;
            for (int i = 1; i <= kPerFolder; ++i) {
                // n numbers the securities 1 to 500 across both folders, while i restarts at 1 in
                // each, so folder 1's first entry is Titolo 251.
                const int n = folder * kPerFolder + i;
                entries.push_back({i, QString("Titolo %1").arg(n), QString("T%1").arg(n), 7, 'D',
                                   test::dailyBars(kDays, 5.0f + static_cast<float>(n % 97), 0.01f)});
            }
            test::writeMetaStockFolder(folder == 0 ? root : root + "/Sotto", entries);
        }
    }
};

Tree& tree() {
    // The tree is built on the first call and kept for the whole process, so it is written once
    // however many benchmarks run.
    static Tree t;
    return t;
}

std::unique_ptr<store::Database> freshArchive(const QString& path) {
    // Removing the old file first makes Create start from an empty file every time; a schema
    // failure throws instead of timing a broken archive.
    QFile::remove(path);
    auto db = std::make_unique<store::Database>(path.toStdString(), store::OpenMode::Create);
    if (!store::createDataSchema(*db)) throw std::runtime_error("schema");
    return db;
}

acquisition::ImportSummary update(app::AppState& state, bool recent) {
    acquisition::UpdateOptions o;
    o.root = tree().root;
    // create lets the importer add the securities the archive lacks; recentOnly with recentDays =
    // 5 limits a pass to the last days.
    o.folder.create = true;
    o.folder.recentOnly = recent;
    o.folder.recentDays = 5;
    auto r = acquisition::UpdateFromMetaStock(state, o);
    if (!r) throw std::runtime_error(r.error().message);
    return *r;
}

void BM_MetaStockFullImport(benchmark::State& state) {
    Tree& t = tree();
    std::int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new AppState and a fresh archive on each iteration, outside the timing, so every timed
        // pass is a full import into an empty file.
        app::AppState app;
        app.dataDb = freshArchive(t.dir.path() + "/full.db");
        state.ResumeTiming();
        // rows is summed over the iterations, so SetItemsProcessed reports rows per second.
        rows += update(app, false).rowsWritten;
    }
    state.SetItemsProcessed(rows);
}

// The same 2,500,000 rows, already in memory, through raw SQLite into the same empty schema.
void BM_RawSqliteInsertSameRows(benchmark::State& state) {
    Tree& t = tree();
    std::vector<std::vector<acquisition::DailyBar>> series;
    for (int folder = 0; folder < kSecurities / kPerFolder; ++folder) {
        for (int i = 1; i <= kPerFolder; ++i) {
            // The files are read in the order the tree was written, root first, so series index s
            // holds security s + 1.
            const QString f = (folder == 0 ? t.root : t.root + "/Sotto") + "/F" + QString::number(i) + ".DAT";
            series.push_back(acquisition::ReadPriceFile(f, 7, "D")->bars);
        }
    }
    std::int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = t.dir.path() + "/raw.db";
        // The Database is created only to lay down the schema and is destroyed at once by reset,
        // leaving the raw connection alone on the file.
        freshArchive(path).reset();
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        state.ResumeTiming();
        // BEGIN IMMEDIATE takes the write lock once, and every row of the loop goes into this
        // single transaction, committed after the last one.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, "
                           "Differenza) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                           -1, &st, nullptr);
        for (std::size_t s = 0; s < series.size(); ++s) {
            for (const acquisition::DailyBar& b : series[s]) {
                sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(s + 1));
                sqlite3_bind_int64(st, 2, b.date);
                sqlite3_bind_double(st, 3, b.open);
                sqlite3_bind_double(st, 4, b.high);
                sqlite3_bind_double(st, 5, b.low);
                sqlite3_bind_double(st, 6, b.close);
                sqlite3_bind_double(st, 7, b.volume);
                sqlite3_bind_double(st, 8, 0.0);
                if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
                // reset lets the prepared statement run again, and each bind overwrites the
                // previous row's values.
                sqlite3_reset(st);
                ++rows;
            }
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Closing stays outside the timing, like opening.
        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(rows);
}

void BM_MetaStockRecentUpdate(benchmark::State& state) {
    Tree& t = tree();
    app::AppState app;
    app.dataDb = freshArchive(t.dir.path() + "/recent.db");
    // An untimed full import fills the archive, so every timed pass updates securities that
    // already exist.
    update(app, false);
    std::int64_t rows = 0;
    for (auto _ : state) rows += update(app, true).rowsWritten;
    state.SetItemsProcessed(rows);
    // Rows written per iteration: at 6 rows for each of the 500 securities it reads 3,000.
    state.counters["righe_per_giro"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

}  // namespace

// Only two iterations, on wall time, since each pass writes 2,500,000 rows.
BENCHMARK(BM_MetaStockFullImport)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RawSqliteInsertSameRows)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_MetaStockRecentUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
