// The genetic optimiser: a population of 100 over 50 generations (5,100 evaluations) on a series of
// 1,000 daily closes, loaded once; each run builds its indicator cache (RSI, ROC and the averages of
// every period its limits allow) and evaluates the members on 1 or 2 threads. Both kinds of primary
// system, the default limits, simplified and cumulative accounting. Wall time is the figure
// compared; the process CPU time shows what the threads cost together.

#include "base/dates.h"
#include "optimiser/genetic.h"
#include "optimiser/optimiserrun.h"
#include "store/database.h"
#include "store/schema.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace kalviren::optimiser;

namespace {

const std::vector<float>& series() {
    static const std::vector<float> closes = [] {
        std::vector<float> c;
        c.reserve(1000);
        double x = 30;
        UniformRandom random(2024);
        for (int i = 0; i < 1000; ++i) {
            x *= 1.0 + (random() - 0.5) * 0.04;
            c.push_back(static_cast<float>(x + 2.0 * std::sin(i / 13.0)));
        }
        return c;
    }();
    return closes;
}

void BM_GeneticRun(benchmark::State& state) {
    GeneticSettings s;
    s.rsiRoc = state.range(0) != 0;
    setDefaultLimits(s);
    s.popSize = 100;
    s.maxGens = 50;
    s.simulation.cumulative = s.rsiRoc;  // one kind in each mode
    s.simulation.commissions = {2, 0.19f, 2, 0.19f};
    s.threads = static_cast<int>(state.range(1));
    double best = 0;
    for (auto _ : state) {
        IndicatorCache cache(series());
        UniformRandom random(7);
        const std::function<double()> uniform = [&] { return random(); };
        const GeneticOutcome outcome = runGenetic(cache, s, uniform);
        best = outcome.best.fitness;
        benchmark::DoNotOptimize(best);
    }
    state.counters["evaluations/s"] = benchmark::Counter(5100.0 * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}

// The whole run as the window starts it: the closes read from an archive, the members stored one
// transaction per generation, the log written. A fresh run description each time (the capital
// changes), so every iteration stores its rows.
void BM_OptimiseWithStore(benchmark::State& state) {
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    QDir(dir.path()).mkpath("LogGenetico");
    kalviren::store::Database db((dir.path() + "/KalDatiV9.db").toStdString(), kalviren::store::OpenMode::Create);
    if (!kalviren::store::createDataSchema(db)) throw std::runtime_error("schema");
    db.exec("INSERT INTO Titoli (RN, Nome, Paniere, Tipo, TipoTSPr) VALUES (1, 'Eni', 'Milano', 'TITOLO', -1)");
    {
        kalviren::store::Transaction tx(db);
        kalviren::store::Statement insert(db, "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (1, ?1, ?2)");
        for (std::size_t i = 0; i < series().size(); ++i) {
            insert.reset();
            insert.bindAll(static_cast<std::int64_t>(45000 + i), static_cast<double>(series()[i]));
            insert.execute();
        }
        tx.commit();
    }
    OptimiserRequest request;
    request.rn = 1;
    request.from = kalviren::base::fromDaySerial(45000);
    request.to = kalviren::base::fromDaySerial(46000);
    setDefaultLimits(request.settings);
    request.settings.threads = static_cast<int>(state.range(0));
    request.programDir = dir.path() + "/";
    double capital = 3000;
    for (auto _ : state) {
        request.settings.simulation.capital = capital;
        capital += 1;
        const auto run = Optimise(db, request);
        if (!run) throw std::runtime_error(run.error().message);
        benchmark::DoNotOptimize(run->storedRows);
    }
}

}  // namespace

// Arguments: kind (1 RSI/ROC, 0 two averages), threads.
BENCHMARK(BM_GeneticRun)
    ->ArgNames({"rsiRoc", "threads"})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();


// Argument: threads.
BENCHMARK(BM_OptimiseWithStore)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

BENCHMARK_MAIN();
