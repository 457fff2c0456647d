// The stop-loss and take-profit test and reset over 5,000 securities with 3 levels each and 250
// daily values each (1,250,000 Valori rows), in a database file as the program keeps it. The test
// reads each security's last close once for its three levels. Two mixes: one level in three fires
// (a usual day after a move) and all three fire (the most writing a run can do). Every iteration
// starts from the same armed levels and an empty Allarmi; restoring them is outside the timing.

#include "alarms/levels.h"
#include "store/database.h"
#include "store/schema.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>

using namespace kalviren;
using namespace kalviren::store;

namespace {

constexpr int kSecurities = 5000;
constexpr int kDays = 250;
constexpr int kFirstDay = 45000;

void check(const Result<void>& r) {
    if (!r) throw std::runtime_error(r.error().message);
}

float closeOf(int security) { return 10.0f + static_cast<float>(security % 97) * 0.25f; }

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;

    Fixture() {
        if (!dir.isValid()) throw std::runtime_error("no temporary folder");
        db = std::make_unique<Database>((dir.path() + "/KalDatiV9.db").toStdString(), OpenMode::Create);
        check(createDataSchema(*db));
        Transaction tx(*db);
        Statement security = db->prepare("INSERT INTO Titoli (RN, Nome, Paniere, Tipo, AllarmeSL, AllarmeTP) "
                                         "VALUES (?1, ?2, 'Milano', 'TITOLO', -1, -1)");
        Statement value = db->prepare("INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (?1, ?2, ?3)");
        Statement level = db->prepare("INSERT INTO SLeTP (RNTitolo, Tipo, Valore, Note, Attivo, Scattato) "
                                      "VALUES (?1, ?2, ?3, 'nota', -1, 0)");
        for (int s = 1; s <= kSecurities; ++s) {
            security.bindAll(s, QStringLiteral("Titolo %1").arg(s)).execute();
            const float last = closeOf(s);
            for (int d = 0; d < kDays; ++d) {
                const float close = d + 1 == kDays ? last : last + static_cast<float>(d % 13) * 0.1f;
                value.bindAll(s, kFirstDay + d, close).execute();
            }
            level.bindAll(s, "<=", last).execute();         // fires in both mixes
            level.bindAll(s, ">", last + 1.0f).execute();   // fires only when turned to "<"
            level.bindAll(s, "<", last - 1.0f).execute();   // fires only when turned to ">"
        }
        tx.commit();
    }

    // `firing` levels of three fire at the next test.
    void arm(int firing) {
        Transaction tx(*db);
        db->exec("DELETE FROM Allarmi");
        db->exec("UPDATE SLeTP SET Scattato = 0");
        // RN % 3: 1 the level at the close, 2 the one above it, 0 the one below it.
        db->exec(firing == 3 ? "UPDATE SLeTP SET Tipo = CASE RN % 3 WHEN 1 THEN '<=' WHEN 2 THEN '<' ELSE '>' END"
                             : "UPDATE SLeTP SET Tipo = CASE RN % 3 WHEN 1 THEN '<=' WHEN 2 THEN '>' ELSE '<' END");
        tx.commit();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_TestLevels(benchmark::State& state) {
    Fixture& f = fixture();
    const int firing = static_cast<int>(state.range(0));
    const QDateTime now(QDate(2026, 3, 2), QTime(18, 0));
    int fired = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.arm(firing);
        state.ResumeTiming();
        auto run = alarms::testLevels(*f.db, now);
        if (!run) throw std::runtime_error(run.error().message);
        fired = run->fired;
    }
    if (fired != firing * kSecurities) state.SkipWithError("unexpected number of alarms");
    state.counters["alarms"] = fired;
    state.counters["levels"] = 3 * kSecurities;
}
BENCHMARK(BM_TestLevels)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_ResetLevels(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.arm(3);  // two levels in three on the wrong side of the close
        f.db->exec("UPDATE SLeTP SET Scattato = -1");
        state.ResumeTiming();
        auto reset = alarms::resetLevels(*f.db);
        if (!reset) throw std::runtime_error(reset.error().message);
    }
    state.counters["levels"] = 3 * kSecurities;
}
BENCHMARK(BM_ResetLevels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
