// The two heavy maintenance commands on an archive of 500 securities x 5,000 daily values
// (2,500,000 rows): deleting a group of 200 of them with all their rows in one transaction, and
// compacting the whole file into a fresh one renamed over it (the full archive, and the same
// archive after the group has gone, when 40% of its pages are free). Every iteration works on a
// fresh copy of one fixture file, copied outside the timed part.

#include "store/database.h"
#include "store/maintenance.h"
#include "store/schema.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>
#include <string>

using namespace kalviren::store;

namespace {

constexpr int kSecurities = 500;
constexpr int kDays = 5000;
constexpr int kFirstDay = 36526;  // 01/01/2000
constexpr int kGroupSize = 200;
const QString kGroup = QStringLiteral("Paniere d'Oro");

// Two securities in five belong to the group, so that its rows lie scattered through the file.
bool inGroup(int rn) { return rn % 5 < 2; }

void check(const kalviren::Result<void>& r) {
    if (!r) throw std::runtime_error(r.error().message);
}

void fill(Database& db) {
    check(createDataSchema(db));
    Transaction tx(db);
    Statement security = db.prepare("INSERT INTO Titoli (RN, Nome, Paniere, Tipo) VALUES (?1, ?2, ?3, 'TITOLO')");
    Statement value = db.prepare(
        "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    Statement drawing = db.prepare("INSERT INTO ElementiGrafici (RNTitolo, Tipo, DataP1) VALUES (?1, 'Trendline', ?2)");
    Statement level = db.prepare("INSERT INTO SLeTP (RNTitolo, Tipo, Valore) VALUES (?1, '<=', 9.5)");
    Statement entry = db.prepare("INSERT INTO TitoliPortafoglio (RNPortafoglio, RNTitolo, NP) VALUES (1, ?1, ?1)");
    for (int s = 1; s <= kSecurities; ++s) {
        const QString paniere = inGroup(s) ? kGroup : (s % 2 ? QStringLiteral("Milano") : QStringLiteral("Xetra"));
        security.bindAll(s, QStringLiteral("Titolo %1").arg(s, 3, 10, QChar('0')), paniere).execute();
        for (int d = 0; d < kDays; ++d) {
            const float base = 10.0f + static_cast<float>(s % 97) + static_cast<float>(d % 251) * 0.01f;
            value.bindAll(s, kFirstDay + d, base, base * 1.02f, base * 0.98f, base * 1.005f,
                          static_cast<float>(1000 + d), 0.5f)
                .execute();
        }
        drawing.bindAll(s, kFirstDay + 100).execute();
        drawing.bindAll(s, kFirstDay + 200).execute();
        level.bindAll(s).execute();
        entry.bindAll(s).execute();
    }
    tx.commit();
}

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The fixture file, built once: the full archive, or (withoutGroup) the same after the group deletion.
const QString& fixture(bool withoutGroup) {
    static QString paths[2];
    QString& path = paths[withoutGroup ? 1 : 0];
    if (path.isEmpty()) {
        path = folder().path() + (withoutGroup ? "/senza-paniere.db" : "/archivio.db");
        Database db(path.toStdString(), OpenMode::Create);
        fill(db);
        if (withoutGroup) {
            auto r = DeleteGroup(db, 1);
            if (!r || *r != kGroupSize) throw std::runtime_error("group deletion failed");
        }
    }
    return path;
}

QString freshCopy(const QString& from) {
    const QString work = folder().path() + "/lavoro.db";
    QFile::remove(work);
    if (!QFile::copy(from, work)) throw std::runtime_error("cannot copy the fixture");
    return work;
}

void BM_DeleteGroup(benchmark::State& state) {
    const QString& source = fixture(false);
    for (auto _ : state) {
        state.PauseTiming();
        const QString work = freshCopy(source);
        {
            Database db(work.toStdString(), OpenMode::ReadWrite);
            state.ResumeTiming();
            auto deleted = DeleteGroup(db, 1);
            state.PauseTiming();
            if (!deleted || *deleted != kGroupSize) state.SkipWithError("wrong group deletion");
            if (db.rowCount("Valori") != static_cast<std::int64_t>(kSecurities - kGroupSize) * kDays)
                state.SkipWithError("wrong values left");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kGroupSize * kDays);
}

// Argument 0: the full archive; 1: the archive after the group deletion.
void BM_CompactDataDb(benchmark::State& state) {
    const QString& source = fixture(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        const QString work = freshCopy(source);
        state.ResumeTiming();
        auto r = CompactDataDb(work);
        if (!r) state.SkipWithError(r.error().message.c_str());
    }
    const int securities = state.range(0) != 0 ? kSecurities - kGroupSize : kSecurities;
    state.SetItemsProcessed(state.iterations() * securities * kDays);
}

}  // namespace

BENCHMARK(BM_DeleteGroup)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_CompactDataDb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
