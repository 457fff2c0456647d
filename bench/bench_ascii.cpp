// The ASCII import of 500 files x 5,000 lines (2,500,000 rows, the default field list, "dd/mm/yyyy",
// one security per file, created by the import) into an empty archive, against raw SQLite
// inserting the same rows with one prepared statement in one transaction; and the export of the
// whole archive so filled (one Paniere of 500 securities) to one file. Items per second are rows
// per second.

#include "acquisition/asciiexport.h"
#include "acquisition/asciiimport.h"
#include "base/dates.h"
#include "store/database.h"
#include "store/exportsets.h"
#include "store/schema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

using namespace kalviren;

namespace {

constexpr int kFiles = 500;
constexpr int kLines = 5000;

// Built once through files() and shared by every benchmark here. Because files() is called before
// each timing loop, writing the 500 files is never measured. The temporary folder lives as long as
// the static, so the paths stay valid until exit.
struct Files {
    QTemporaryDir dir;
    QStringList paths;
    acquisition::AsciiModel model;
    Files() {
        // The same layout index formats the dates written below and parses them when the files are
        // read back, so writer and reader agree.
        model.dateLayout = static_cast<int>(acquisition::asciiDateLayouts().indexOf("dd/mm/yyyy"));
        for (int f = 1; f <= kFiles; ++f) {
            QByteArray text;
            // Reserves about 70 bytes a line, so appending 5,000 lines reallocates less often.
            text.reserve(kLines * 70);
            QDate d(2000, 1, 3);
            // The starting price differs by file: f = 1 gives 6, f = 97 gives 5, and f = 100 gives
            // 8.
            float close = 5.0f + static_cast<float>(f % 97);
            for (int i = 0; i < kLines; ++i) {
                // Each cycle of 7 lines has four rises of 1% and three falls of 1%, so the price
                // drifts up about 0.97% per cycle (1.01^4 × 0.99^3 ≈ 1.0097).
                close *= (i % 7 < 4) ? 1.01f : 0.99f;
                // QString::arg fills every %1, so the code and the name both carry f. Open and
                // close both take the current close, high takes 1.02 times it and low 0.98 times
                // it. Each line ends in CRLF.
                text += QStringLiteral("T%1,D,%2,00:00,%3,%4,%5,%6,%7,0,Titolo %1\r\n")
                            .arg(f)
                            .arg(acquisition::layoutDateText(d, model.dateLayout))
                            .arg(static_cast<double>(close), 0, 'f', 4)
                            .arg(static_cast<double>(close * 1.02f), 0, 'f', 4)
                            .arg(static_cast<double>(close * 0.98f), 0, 'f', 4)
                            .arg(static_cast<double>(close), 0, 'f', 4)
                            .arg(1000 + i)
                            .toLatin1();
                // Friday jumps 3 days to Monday and every other day moves 1, so from Monday 3
                // January 2000 every date is a weekday and no date repeats within a file.
                d = d.addDays(d.dayOfWeek() == 5 ? 3 : 1);
            }
            const QString path = dir.path() + QString("/T%1.TXT").arg(f);
            QFile out(path);
            // A failed open or a short write stops the whole benchmark rather than leaving a
            // truncated file to import.
            if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) throw std::runtime_error("write");
            paths << path;
        }
    }
};

Files& files() {
    static Files f;
    return f;
}

// Removes any earlier file first, so each call returns an empty archive that holds only the data
// schema.
std::unique_ptr<store::Database> freshArchive(const QString& path) {
    QFile::remove(path);
    auto db = std::make_unique<store::Database>(path.toStdString(), store::OpenMode::Create);
    if (!store::createDataSchema(*db)) throw std::runtime_error("schema");
    return db;
}

void BM_AsciiImport(benchmark::State& state) {
    Files& f = files();
    std::int64_t rows = 0;
    for (auto _ : state) {
        // Creating and schema-building the archive is paused out of the timing, so only the import
        // of the 2,500,000 rows is measured.
        state.PauseTiming();
        auto db = freshArchive(f.dir.path() + "/import.db");
        state.ResumeTiming();
        const acquisition::AsciiImportSummary s = acquisition::importAsciiFiles(*db, f.paths, f.model);
        // The exact row count is checked so that a partial import cannot report a higher rate.
        // Every file gives kLines rows, so the total is 500 × 5,000.
        if (!s.complete() || s.rowsWritten != std::int64_t{kFiles} * kLines) throw std::runtime_error("import");
        rows += s.rowsWritten;
    }
    state.SetItemsProcessed(rows);
}

// The reading alone (files to rows, nothing written), to tell the reader's share of the import.
void BM_AsciiReadOnly(benchmark::State& state) {
    Files& f = files();
    std::int64_t rows = 0;
    for (auto _ : state) {
        for (const QString& p : f.paths) {
            auto read = acquisition::readAsciiFile(p, f.model);
            if (!read) throw std::runtime_error(read.error().message);
            rows += static_cast<std::int64_t>(read->rows.size());
        }
    }
    state.SetItemsProcessed(rows);
}

// The same rows, already read, through raw SQLite into the same empty schema.
void BM_RawSqliteInsertSameRows(benchmark::State& state) {
    Files& f = files();
    // The rows are read once before timing, so the loop below measures only the SQLite inserts.
    std::vector<std::vector<store::ValueRow>> series;
    for (const QString& p : f.paths) {
        auto read = acquisition::readAsciiFile(p, f.model);
        std::vector<store::ValueRow> rows;
        for (const acquisition::AsciiRow& r : read->rows) rows.push_back(r.values);
        series.push_back(std::move(rows));
    }
    std::int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = f.dir.path() + "/raw.db";
        // Builds the schema through the program's own code, then destroys the Database object at
        // once, so only the raw connection opened below works on the file.
        freshArchive(path).reset();
        sqlite3* db = nullptr;
        // The flags are read-write without create, so the file must already exist, which the line
        // above ensures.
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        state.ResumeTiming();
        // All rows go into one write transaction, so the cost of committing is paid once rather
        // than once per row.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, "
                           "Differenza) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                           -1, &st, nullptr);
        for (std::size_t s = 0; s < series.size(); ++s) {
            for (const store::ValueRow& r : series[s]) {
                // Security ids run from 1 to 500, one for each file in path order.
                sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(s + 1));
                sqlite3_bind_int64(st, 2, r.data);
                sqlite3_bind_double(st, 3, r.apertura);
                sqlite3_bind_double(st, 4, r.massimo);
                sqlite3_bind_double(st, 5, r.minimo);
                sqlite3_bind_double(st, 6, r.chiusura);
                sqlite3_bind_double(st, 7, r.volume);
                sqlite3_bind_double(st, 8, r.differenza);
                if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
                // The statement must be reset before it can step again. Every parameter is rebound
                // on the next row, so no stale binding carries over.
                sqlite3_reset(st);
                ++rows;
            }
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Closing the connection is left out of the timing, but the COMMIT above is timed.
        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(rows);
}

void BM_AsciiExportWholeArchive(benchmark::State& state) {
    Files& f = files();
    // The archive is filled once, outside the timing loop, so each iteration times only the
    // export.
    auto db = freshArchive(f.dir.path() + "/export.db");
    if (!acquisition::importAsciiFiles(*db, f.paths, f.model).complete()) throw std::runtime_error("import");
    auto group = store::exportPaniere(*db, "Titoli Importati");
    if (!group) throw std::runtime_error(group.error().message);
    std::int64_t rows = 0;
    for (auto _ : state) {
        // Each iteration overwrites the same output file, and the row count the export reports is
        // added to the items.
        auto done = acquisition::exportAscii(*db, *group, {}, f.model, f.dir.path() + "/all.prn");
        if (!done) throw std::runtime_error(done.error().message);
        rows += done->rows;
    }
    state.SetItemsProcessed(rows);
}

}  // namespace

// Iterations are fixed at 2 because each one takes seconds. Wall time is used because most of the
// work is disk I/O.
BENCHMARK(BM_AsciiImport)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_AsciiReadOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RawSqliteInsertSameRows)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_AsciiExportWholeArchive)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

BENCHMARK_MAIN();
