// The indicator engine, hot and cold. "Hot" computes over one series again and again, so its bars
// stay in the cache; "cold" rotates over many series (100 of 5,000 bars, or 10 of 50,000), so each
// run reads bars the cache has lost, as the scanner and the expert grid do when they walk the
// archive. Figures: each oscillator with its average, each price overlay, the whole redraw set of
// one chart redraw, and a primary-system + equity-line run as the optimiser calls it. The
// "per_bar" counter is the time per bar.

#include "analysis/chartseries.h"
#include "analysis/indicators.h"
#include "analysis/overlays.h"
#include "analysis/registry.h"
#include "analysis/tradingsystems.h"
#include "analysis/workspace.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace kalviren::analysis;

namespace {

// A random walk around 50 with moves of about 2% a day, reproducible from its seed.
BarSeries randomWalk(std::size_t count, std::uint64_t seed) {
    std::uint64_t state = seed;
    const auto uniform = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    BarSeries b;
    b.reserve(count);
    double close = 50.0;
    for (std::size_t t = 0; t < count; ++t) {
        close *= 1.0 + (uniform() - 0.5) * 0.07;
        const auto c = static_cast<float>(close);
        b.push_back({static_cast<std::int32_t>(36526 + t), c, static_cast<float>(close * (1.0 + uniform() * 0.02)),
                     static_cast<float>(close * (1.0 - uniform() * 0.02)), c, static_cast<float>(uniform() * 5e6), 0.0f});
    }
    fillDifferenza(b);
    return b;
}

// The series a benchmark rotates over: one (hot) or enough to outgrow the caches (cold).
struct Series {
    std::vector<BarSeries> all;
    std::size_t next = 0;
    const BarSeries& take() {
        const BarSeries& s = all[next];
        next = (next + 1) % all.size();
        return s;
    }
    std::size_t bars() const { return all.front().size(); }
};

Series& series(bool cold, std::size_t length) {
    static Series hot5{{randomWalk(5'000, 42)}}, hot50{{randomWalk(50'000, 42)}};
    static Series cold5 = [] {
        Series s;
        for (std::uint64_t i = 0; i < 100; ++i) s.all.push_back(randomWalk(5'000, 1000 + i));
        return s;
    }();
    static Series cold50 = [] {
        Series s;
        for (std::uint64_t i = 0; i < 10; ++i) s.all.push_back(randomWalk(50'000, 2000 + i));
        return s;
    }();
    if (length == 5'000) return cold ? cold5 : hot5;
    return cold ? cold50 : hot50;
}

// The program's usual periods, both systems active and checked, every overlay on.
AnalysisParams usual() {
    AnalysisParams p;
    p.GGMediaM1 = 20;
    p.GGMediaM2 = 50;
    p.GGMediaM3 = 200;
    p.AttivazioneMM1 = p.AttivazioneMM2 = p.AttivazioneMM3 = true;
    p.GGBaseRSI = 14;
    p.GGMediaMRSI = 9;
    p.GGBaseROC = 10;
    p.GGMediaMROC = 9;
    p.GGMediaMMACD = 9;
    p.GGPistaC = 20;
    p.GGMediaPistaC = 9;
    p.GGMediaVolume = 20;
    p.GGBaseStocastico = 14;
    p.GGMediaStocastico = 3;
    p.GGMediaOBV = 20;
    p.GGBaseBollinger = 20;
    p.NSTDDEVBollinger = 2;
    p.GGBaseVolatilita = 20;
    p.GGMediaVolatilita = 9;
    p.GGBaseADX = 14;
    p.GGMediaADX = 14;
    p.AttivazioneTSPr = p.TipoTSPr = true;
    p.TSPrGGBaseRSI = 14;
    p.TSPrSogliaRSI = 50;
    p.TSPrGGBaseROC = 10;
    p.TSPrGGMediaMROC = 9;
    p.TSPrGGMediaM1 = 20;
    p.TSPrGGMediaM2 = 50;
    p.AttivazioneTSSec = true;
    p.TSCommissInPerc = p.TSCommissOutPerc = 0.19f;
    p.chart = {0, true, true, true, true, true, false};
    return p;
}

void perBar(benchmark::State& state, std::size_t bars) {
    state.counters["per_bar"] = benchmark::Counter(static_cast<double>(bars),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- What each benchmark runs: the engine's calls as its callers make them ---------------------

struct Kept {  // the arrays and the workspace a caller keeps between runs
    ChartSeries chart;
    Workspace ws;
    std::vector<float> a, b;
    std::vector<std::int32_t> codes;
    void size(std::size_t k) {
        a.resize(k);
        b.resize(k);
        codes.resize(k);
    }
};

void runOscillator(const OscillatorDef& def, const BarSeries& bars, const AnalysisParams& p, Kept& kept) {
    kept.size(bars.size());
    def.compute(bars, p, {kept.a, kept.b}, kept.ws);
    benchmark::DoNotOptimize(kept.b.data());
}
void runMovingAverage(const BarSeries& bars, int period, Kept& kept) {
    kept.size(bars.size());
    movingAverage(bars.chiusura, period, kept.a);
    benchmark::DoNotOptimize(kept.a.data());
}
void runBollinger(const BarSeries& bars, int period, Kept& kept) {
    kept.size(bars.size());
    bollingerBands(bars.chiusura, period, 2.0f, kept.a, kept.b, kept.ws);
    benchmark::DoNotOptimize(kept.b.data());
}
void runSAR(const BarSeries& bars, Kept& kept) {
    kept.size(bars.size());
    parabolicSAR(bars, kept.a);
    benchmark::DoNotOptimize(kept.a.data());
}
void runRedraw(const BarSeries& bars, const AnalysisParams& p, Kept& kept) {
    computeChartSeries(bars, p, bars.size(), kept.chart, kept.ws);
    benchmark::DoNotOptimize(kept.chart.equity.data());
}
void runRedrawFresh(const BarSeries& bars, const AnalysisParams& p, Kept&) {
    benchmark::DoNotOptimize(computeChartSeries(bars, p, bars.size()));
}
// The optimiser's evaluation of one candidate: the primary system's signals and the cumulative
// equity line over every bar.
void runPrimaryEquity(const BarSeries& bars, const AnalysisParams& p, Kept& kept) {
    kept.size(bars.size());
    RiempiVSTS(bars, p, kept.codes, kept.ws);
    equityLine(bars.chiusura, kept.codes, p, bars.size(), kept.a);
    benchmark::DoNotOptimize(kept.a.data());
}

// ---- The benchmarks -----------------------------------------------------------------------------

// Each oscillator with its average at the usual periods; argument 1 cold, 0 hot.
void Oscillator(benchmark::State& state, int listIndex) {
    const OscillatorDef& def = *findOscillator(listIndex);
    const AnalysisParams p = usual();
    Series& s = series(state.range(0) != 0, 5'000);
    Kept kept;
    for (auto _ : state) runOscillator(def, s.take(), p, kept);
    perBar(state, s.bars());
}
BENCHMARK_CAPTURE(Oscillator, RSI, 0)->ArgName("cold")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Oscillator, ROC, 1)->ArgName("cold")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Oscillator, MACD, 2)->ArgName("cold")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Oscillator, PistaCiclica, 3)->ArgName("cold")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Oscillator, Stocastico, 4)->ArgName("cold")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Oscillator, OBV, 5)->ArgName("cold")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Oscillator, Volatilita, 6)->ArgName("cold")->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Oscillator, ADX, 7)->ArgName("cold")->Arg(0)->Arg(1);

// The cost per bar does not grow with the period: RSI, stochastic, volatility and the bands at 200.
void LongPeriod(benchmark::State& state, int listIndex) {
    const OscillatorDef& def = *findOscillator(listIndex);
    AnalysisParams p = usual();
    p.*def.basePeriod = 200;
    Series& s = series(false, 5'000);
    Kept kept;
    for (auto _ : state) runOscillator(def, s.take(), p, kept);
    perBar(state, s.bars());
}
BENCHMARK_CAPTURE(LongPeriod, RSI, 0);
BENCHMARK_CAPTURE(LongPeriod, Stocastico, 4);
BENCHMARK_CAPTURE(LongPeriod, Volatilita, 6);

void MovingAverage(benchmark::State& state) {
    Series& s = series(state.range(0) != 0, 5'000);
    Kept kept;
    for (auto _ : state) runMovingAverage(s.take(), 50, kept);
    perBar(state, s.bars());
}
BENCHMARK(MovingAverage)->ArgName("cold")->Arg(0)->Arg(1);

void Bollinger(benchmark::State& state) {
    Series& s = series(state.range(0) != 0, 5'000);
    Kept kept;
    for (auto _ : state) runBollinger(s.take(), 20, kept);
    perBar(state, s.bars());
}
BENCHMARK(Bollinger)->ArgName("cold")->Arg(0)->Arg(1);

void SAR(benchmark::State& state) {
    Series& s = series(state.range(0) != 0, 5'000);
    Kept kept;
    for (auto _ : state) runSAR(s.take(), kept);
    perBar(state, s.bars());
}
BENCHMARK(SAR)->ArgName("cold")->Arg(0)->Arg(1);

// One whole chart redraw (primary system, CalcIndicatore with the secondary system, Bollinger
// bands, SAR, MM1..MM3, volume average, equity line) over every bar, into the buffers the chart
// window keeps. Arguments: bars, cold.
void Redraw(benchmark::State& state) {
    const AnalysisParams p = usual();
    Series& s = series(state.range(1) != 0, static_cast<std::size_t>(state.range(0)));
    Kept kept;
    for (auto _ : state) runRedraw(s.take(), p, kept);
    perBar(state, s.bars());
}
BENCHMARK(Redraw)->ArgNames({"bars", "cold"})->ArgsProduct({{5'000, 50'000}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The same redraw into buffers that are made for it and dropped afterwards.
void RedrawFresh(benchmark::State& state) {
    const AnalysisParams p = usual();
    Series& s = series(false, 5'000);
    Kept kept;
    for (auto _ : state) runRedrawFresh(s.take(), p, kept);
    perBar(state, s.bars());
}
BENCHMARK(RedrawFresh)->Unit(benchmark::kMicrosecond);

// One evaluation of the optimiser: argument 1 the combined RSI/ROC system, 0 the crossing averages.
void PrimaryEquity(benchmark::State& state) {
    AnalysisParams p = usual();
    p.TipoTSPr = state.range(0) != 0;
    p.equityCumulativa = true;
    Series& s = series(state.range(1) != 0, 5'000);
    Kept kept;
    for (auto _ : state) runPrimaryEquity(s.take(), p, kept);
    perBar(state, s.bars());
}
BENCHMARK(PrimaryEquity)->ArgNames({"rsiroc", "cold"})->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
