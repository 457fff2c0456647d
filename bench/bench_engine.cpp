// The indicator engine over a 5,000-bar series: each oscillator with its average (periods 14 and
// 200, to show that the cost per bar does not grow with the period), each price overlay, both
// trading systems, the equity line, and the whole redraw set of one chart redraw for each
// selectable oscillator. The "per_bar" counter is the time per bar.

#include "analysis/chartseries.h"
#include "analysis/indicators.h"
#include "analysis/overlays.h"
#include "analysis/registry.h"
#include "analysis/tradingsystems.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace kalviren::analysis;

namespace {

constexpr std::size_t kBars = 5000;

// A random walk around 50 with moves of about 2% a day, reproducible.
const std::vector<Bar>& series() {
    static const std::vector<Bar> bars = [] {
        std::uint64_t state = 42;
        const auto uniform = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) / 9007199254740992.0;
        };
        std::vector<Bar> b;
        double close = 50.0;
        for (std::size_t t = 0; t < kBars; ++t) {
            close *= 1.0 + (uniform() - 0.5) * 0.07;
            const auto c = static_cast<float>(close);
            b.push_back({static_cast<std::int32_t>(36526 + t), c, static_cast<float>(close * (1.0 + uniform() * 0.02)),
                         static_cast<float>(close * (1.0 - uniform() * 0.02)), c, static_cast<float>(uniform() * 5e6), 0.0f});
        }
        fillDifferenza(b);
        return b;
    }();
    return bars;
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

void perBar(benchmark::State& state) {
    state.counters["per_bar"] = benchmark::Counter(static_cast<double>(kBars),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each oscillator with its average; the argument is the base period (MACD and OBV have none).
void Oscillator(benchmark::State& state, int listIndex) {
    const OscillatorDef& def = *findOscillator(listIndex);
    AnalysisParams p = usual();
    if (def.basePeriod) p.*def.basePeriod = static_cast<std::int16_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(def.compute(series(), p));
    perBar(state);
}
BENCHMARK_CAPTURE(Oscillator, RSI, 0)->Arg(14)->Arg(200);
BENCHMARK_CAPTURE(Oscillator, ROC, 1)->Arg(14)->Arg(200);
BENCHMARK_CAPTURE(Oscillator, MACD, 2)->Arg(0);
BENCHMARK_CAPTURE(Oscillator, PistaCiclica, 3)->Arg(14)->Arg(200);
BENCHMARK_CAPTURE(Oscillator, Stocastico, 4)->Arg(14)->Arg(200);
BENCHMARK_CAPTURE(Oscillator, OBV, 5)->Arg(0);
BENCHMARK_CAPTURE(Oscillator, Volatilita, 6)->Arg(14)->Arg(200);
BENCHMARK_CAPTURE(Oscillator, ADX, 7)->Arg(14)->Arg(200);

void MovingAverage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(movingAverage(series(), static_cast<int>(state.range(0))));
    perBar(state);
}
BENCHMARK(MovingAverage)->Arg(14)->Arg(200);

void VolumeAverage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(volumeAverage(series(), 20));
    perBar(state);
}
BENCHMARK(VolumeAverage);

void Bollinger(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bollingerBands(series(), static_cast<int>(state.range(0)), 2.0f));
    perBar(state);
}
BENCHMARK(Bollinger)->Arg(14)->Arg(200);

void SAR(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parabolicSAR(series()));
    perBar(state);
}
BENCHMARK(SAR);

// The primary system: argument 1 the combined RSI/ROC system, 0 the crossing of two averages.
void Primary(benchmark::State& state) {
    AnalysisParams p = usual();
    p.TipoTSPr = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(RiempiVSTS(series(), p));
    perBar(state);
}
BENCHMARK(Primary)->Arg(1)->Arg(0);

// The secondary system alone, on an RSI already computed.
void Secondary(benchmark::State& state) {
    const AnalysisParams p = usual();
    const IndicatorResult rsi = computeOscillator(series(), p, kBars);
    std::vector<std::int32_t> codes(kBars);
    for (auto _ : state) {
        std::fill(codes.begin(), codes.end(), 0);
        TSSecondario(*findOscillator(0), rsi, p, codes);
        benchmark::DoNotOptimize(codes.data());
    }
    perBar(state);
}
BENCHMARK(Secondary);

// The equity line of the primary system: argument 1 cumulative, 0 points.
void Equity(benchmark::State& state) {
    AnalysisParams p = usual();
    p.equityCumulativa = state.range(0) != 0;
    const std::vector<std::int32_t> codes = RiempiVSTS(series(), p);
    for (auto _ : state) benchmark::DoNotOptimize(equityLine(series(), codes, p, kBars));
    perBar(state);
}
BENCHMARK(Equity)->Arg(1)->Arg(0);

// One whole redraw as the chart computes it with the oscillator of the given list index selected:
// primary system, CalcIndicatore with the secondary system, Bollinger bands, SAR, MM1..MM3, volume
// average and equity line, over all 5,000 bars displayed, into the series the chart window keeps.
void Redraw(benchmark::State& state) {
    AnalysisParams p = usual();
    p.chart.indicatore = static_cast<int>(state.range(0));
    ChartSeries kept;
    for (auto _ : state) {
        computeChartSeries(series(), p, kBars, kept);
        benchmark::DoNotOptimize(kept.equity.data());
    }
    perBar(state);
}
BENCHMARK(Redraw)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

// The same redraw into a fresh ChartSeries that is dropped afterwards. Each iteration then returns
// some 300 KB at the top of the heap, which the allocator hands back to the system and asks for
// again on the next one: the cost that keeping the series between redraws avoids.
void RedrawFresh(benchmark::State& state) {
    AnalysisParams p = usual();
    for (auto _ : state) benchmark::DoNotOptimize(computeChartSeries(series(), p, kBars));
    perBar(state);
}
BENCHMARK(RedrawFresh)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
