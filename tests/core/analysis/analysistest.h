/*
 * Builds bar series for the engine's tests and wraps the engine's functions, which write into
 * spans they are given, so that each call returns fresh vectors instead. Hand-written series get
 * consecutive day serials from 45000 and have their changes filled once every bar is in. The
 * random walk follows a 64-bit generator seeded by the caller, so the same seed always repeats the
 * same bars. Most wrappers size their outputs to the bar count and make a Workspace of their own,
 * so separate calls share no scratch state.
 */
#pragma once
// Helpers of the engine's tests: short bar series written by hand, a long pseudo-random one, and
// the engine's functions in a form that returns new arrays (each runs the engine into arrays it
// makes, with a workspace of its own), so that a test reads as one expression.

#include "analysis/average.h"
#include "analysis/bar.h"
#include "analysis/calcindicatore.h"
#include "analysis/indicators.h"
#include "analysis/overlays.h"
#include "analysis/tradingsystems.h"
#include "analysis/windowsum.h"
#include "analysis/workspace.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kalviren::analysis::test {

// Bars whose open, high, low and close are all the given close; volume 0; changes filled.
inline BarSeries fromCloses(std::initializer_list<float> closes) {
    BarSeries bars;
    std::int32_t day = 45'000;
    // Fields go in the order day, open, high, low, close, volume, and a last field left at 0.
    // fillDifferenza runs after the loop, when it can see the whole series.
    for (const float c : closes) bars.push_back({day++, c, c, c, c, 0.0f, 0.0f});
    fillDifferenza(bars);
    return bars;
}

struct Hlc {
    // fromHlc's braced rows must follow this order: high, low, close.
    float massimo, minimo, chiusura;
};

// Bars from high, low and close; the open is the close; volume 0; changes filled.
inline BarSeries fromHlc(std::initializer_list<Hlc> rows) {
    BarSeries bars;
    std::int32_t day = 45'000;
    for (const Hlc& r : rows) bars.push_back({day++, r.chiusura, r.massimo, r.minimo, r.chiusura, 0.0f, 0.0f});
    fillDifferenza(bars);
    return bars;
}

// A reproducible random walk of `count` bars around 50 with daily moves of about 2%, flat
// stretches of 16 equal closes every 97 bars (windows without gains, without losses, with an equal
// high and low), highs and lows around the close and volumes up to five million.
inline BarSeries randomWalk(std::size_t count, std::uint64_t seed) {
    std::uint64_t state = seed;
    // Each call advances a 64-bit linear congruential step, which wraps modulo 2^64. The top 53
    // bits, divided by 2^53, give a double in [0, 1).
    const auto uniform = [&state] {  // in [0, 1)
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    BarSeries bars;
    double close = 50.0;
    for (std::size_t t = 0; t < count; ++t) {
        // The first 16 bars of every 97 (0 to 15, 97 to 112, and so on) keep the close unchanged.
        // Other bars move it by a factor in [0.965, 1.035).
        if (t % 97 >= 16) close *= 1.0 + (uniform() - 0.5) * 0.07;
        const auto c = static_cast<float>(close);
        // Each bar draws high, low and volume in this order, after any move. Reordering these
        // draws changes every series a given seed makes.
        const auto high = static_cast<float>(close * (1.0 + uniform() * 0.02));
        const auto low = static_cast<float>(close * (1.0 - uniform() * 0.02));
        // Day serials start at 40000, and volumes fall in [0, 5e6).
        bars.push_back({static_cast<std::int32_t>(40'000 + t), c, high, low, c, static_cast<float>(uniform() * 5e6), 0.0f});
    }
    fillDifferenza(bars);
    return bars;
}

// ---- The engine, returning new arrays ----------------------------------------------------------

using Floats = std::vector<float>;
using Codes = std::vector<std::int32_t>;

// Both arrays are sized to the bar count before the engine fills them.
struct OscillatorSeries {
    Floats indicator;
    Floats average;
};

struct BollingerBands {
    Floats superiore;
    Floats inferiore;
};

// f(out, ws) fills an array of k floats.
template <typename F>
Floats run(std::size_t k, F f) {
    // The output is sized to k before f runs, because f writes through a fixed-length span.
    Floats out(k);
    Workspace ws;
    f(std::span<float>(out), ws);
    return out;
}

inline Floats seededAverage32(const Floats& x, int period) {
    return run(x.size(), [&](std::span<float> out, Workspace&) { analysis::seededAverage32(x, period, out); });
}
inline Floats seededAverage64(const Floats& x, int period) {
    return run(x.size(), [&](std::span<float> out, Workspace&) { analysis::seededAverage64(x, period, out); });
}
// Works on doubles with a separate output vector, because run only makes float arrays.
inline std::vector<double> windowSums(const std::vector<double>& x, std::size_t n) {
    std::vector<double> out(x.size());
    Workspace ws;
    detail::windowSums(x, n, out, ws);
    return out;
}

inline Floats rsi(const BarSeries& b, int n) {
    return run(b.size(), [&](std::span<float> out, Workspace& ws) { analysis::rsi(b.chiusura, n, out, ws); });
}
inline Floats roc(const BarSeries& b, int n) {
    return run(b.size(), [&](std::span<float> out, Workspace&) { analysis::roc(b.chiusura, n, out); });
}
inline Floats macd(const BarSeries& b) {
    return run(b.size(), [&](std::span<float> out, Workspace& ws) { analysis::macd(b.chiusura, out, ws); });
}
inline Floats pistaCiclica(const BarSeries& b, int n) {
    return run(b.size(), [&](std::span<float> out, Workspace&) { analysis::pistaCiclica(b.chiusura, n, out); });
}
inline Floats stocasticoRaw(const BarSeries& b, int n) {
    return run(b.size(), [&](std::span<float> out, Workspace& ws) { analysis::stocasticoRaw(b.chiusura, n, out, ws); });
}
inline Floats stocastico(const BarSeries& b, int n) {
    return run(b.size(), [&](std::span<float> out, Workspace& ws) { analysis::stocastico(b.chiusura, n, out, ws); });
}
inline Floats obv(const BarSeries& b) {
    return run(b.size(), [&](std::span<float> out, Workspace&) { analysis::obv(b.chiusura, b.volume, out); });
}
inline Floats volatilita(const BarSeries& b, int n) {
    return run(b.size(), [&](std::span<float> out, Workspace& ws) { analysis::volatilita(b.differenza, n, out, ws); });
}
inline Floats adx(const BarSeries& b, int n) {
    return run(b.size(), [&](std::span<float> out, Workspace& ws) {
        analysis::adx(b.massimo, b.minimo, b.chiusura, n, out, ws);
    });
}
inline Floats movingAverage(const BarSeries& b, int n) {
    return run(b.size(), [&](std::span<float> out, Workspace&) { analysis::movingAverage(b.chiusura, n, out); });
}
inline Floats volumeAverage(const BarSeries& b, int n) {
    return run(b.size(), [&](std::span<float> out, Workspace&) { analysis::volumeAverage(b.volume, n, out); });
}
inline Floats parabolicSAR(const BarSeries& b) {
    return run(b.size(), [&](std::span<float> out, Workspace&) { analysis::parabolicSAR(b, out); });
}
inline BollingerBands bollingerBands(const BarSeries& b, int n, float k) {
    BollingerBands r{Floats(b.size()), Floats(b.size())};
    Workspace ws;
    analysis::bollingerBands(b.chiusura, n, k, r.superiore, r.inferiore, ws);
    return r;
}

// An oscillator with its average through its registry row (def.compute).
inline OscillatorSeries compute(const OscillatorDef& def, const BarSeries& b, const AnalysisParams& p) {
    OscillatorSeries s{Floats(b.size()), Floats(b.size())};
    Workspace ws;
    def.compute(b, p, {s.indicator, s.average}, ws);
    return s;
}
// Declares a wrapper with the same name as the engine's calc function, calling it with fresh
// indicator and average arrays. The #undef below keeps the macro from reaching the files that
// include this header.
#define KALVIREN_TEST_CALC(name)                                                             \
    inline OscillatorSeries name(const BarSeries& b, const AnalysisParams& p) {              \
        OscillatorSeries s{Floats(b.size()), Floats(b.size())};                              \
        Workspace ws;                                                                        \
        analysis::name(b, p, {s.indicator, s.average}, ws);                                  \
        return s;                                                                            \
    }
KALVIREN_TEST_CALC(calcRSI)
KALVIREN_TEST_CALC(calcROC)
KALVIREN_TEST_CALC(calcMACD)
KALVIREN_TEST_CALC(calcPistaCiclica)
KALVIREN_TEST_CALC(calcStocastico)
KALVIREN_TEST_CALC(calcOBV)
KALVIREN_TEST_CALC(calcVolatilita)
KALVIREN_TEST_CALC(calcADX)
#undef KALVIREN_TEST_CALC

inline IndicatorResult computeOscillator(const BarSeries& b, const AnalysisParams& p, std::size_t displayed) {
    IndicatorResult r;
    r.indicator.resize(b.size());
    r.average.resize(b.size());
    Workspace ws;
    // Only the IndicatorInfo part of r is assigned, so the indicator and average arrays the engine
    // just filled are kept.
    static_cast<IndicatorInfo&>(r) = analysis::computeOscillator(b, p, displayed, {r.indicator, r.average}, ws);
    return r;
}
inline IndicatorResult CalcIndicatore(const BarSeries& b, const AnalysisParams& p, std::size_t displayed,
                                      std::span<std::int32_t> codes) {
    IndicatorResult r;
    r.indicator.resize(b.size());
    r.average.resize(b.size());
    Workspace ws;
    // codes belongs to the caller and is written in place; only the indicator and average arrays
    // are new.
    static_cast<IndicatorInfo&>(r) = analysis::CalcIndicatore(b, p, displayed, codes, {r.indicator, r.average}, ws);
    return r;
}
// Makes no arrays: it writes the secondary system's codes into the caller's span, from a result
// computed earlier.
inline void secondarySystem(const OscillatorDef& def, const IndicatorResult& r, const AnalysisParams& p,
                         std::span<std::int32_t> codes) {
    analysis::secondarySystem(def, r.indicator, r.average, r.bounds, p, codes);
}
inline Codes RiempiVSTS(const BarSeries& b, const AnalysisParams& p) {
    // One code per bar.
    Codes codes(b.size());
    Workspace ws;
    analysis::RiempiVSTS(b, p, codes, ws);
    return codes;
}
inline Floats equityLine(const BarSeries& b, std::span<const std::int32_t> codes, const AnalysisParams& p,
                         std::size_t displayed) {
    return run(b.size(), [&](std::span<float> out, Workspace&) { analysis::equityLine(b.chiusura, codes, p, displayed, out); });
}

}  // namespace kalviren::analysis::test
