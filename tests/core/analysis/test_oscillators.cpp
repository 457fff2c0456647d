// The eight oscillators: hand-computed values on short series (the arithmetic is in the comments),
// the edge cases of each, and periods of 0 or below for every row of the registry.

#include "analysis/indicators.h"
#include "analysis/registry.h"
#include "core/analysis/analysistest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kalviren::analysis {
namespace {

using namespace test;

using test::fromCloses;
using test::fromHlc;

void expectSeries(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1e-4f) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t t = 0; t < expected.size(); ++t)
        EXPECT_NEAR(actual[t], expected[t], tolerance) << "bar " << t + 1;
}

// ---- Hand-computed values ----------------------------------------------------------------------

TEST(Oscillators, RSIFromPlainSumsOfGainsAndLosses) {
    // Closes 10, 11, 10.5, 11.5, 11, 12, 11.25; changes +1, -0.5, +1, -0.5, +1, -0.75; N = 3.
    // Bars 1..3: 50.
    // Bar 4: changes +1 -0.5 +1: G = 2, L = 0.5: 100 - 100/(1 + 4) = 80.
    // Bar 5: -0.5 +1 -0.5: G = 1, L = 1: 100 - 100/2 = 50.
    // Bar 6: +1 -0.5 +1: 80.
    // Bar 7: -0.5 +1 -0.75: G = 1, L = 1.25: 100 - 100/1.8 = 44.4444.
    // Average, period 2 (a = 2/3): 50, (50+50)/2 = 50, 50, 2/3*80 + 1/3*50 = 70,
    // 2/3*50 + 1/3*70 = 56.6667, 2/3*80 + 1/3*56.6667 = 72.2222, 2/3*44.4444 + 1/3*72.2222 = 53.7037.
    const auto bars = fromCloses({10, 11, 10.5f, 11.5f, 11, 12, 11.25f});
    AnalysisParams p;
    p.GGBaseRSI = 3;
    p.GGMediaMRSI = 2;
    const OscillatorSeries s = calcRSI(bars, p);
    expectSeries(s.indicator, {50, 50, 50, 80, 50, 80, 44.4444f});
    expectSeries(s.average, {50, 50, 50, 70, 56.6667f, 72.2222f, 53.7037f});
}

TEST(Oscillators, ROCIsThePercentChangeOverNBars) {
    // N = 2 over closes 10, 12, 15, 9, 0, 6, 5: bars 1..2 are 0; 100*(15-10)/10 = 50;
    // 100*(9-12)/12 = -25; 100*(0-15)/15 = -100; 100*(6-9)/9 = -33.3333; bar 7 divides by the zero
    // close of bar 5 and stays 0.
    // Average, period 3 (a = 0.5): 0, 0, (0+0+50)/3 = 16.6667, 0.5*-25 + 0.5*16.6667 = -4.1667,
    // 0.5*-100 + 0.5*-4.1667 = -52.0833, 0.5*-33.3333 + 0.5*-52.0833 = -42.7083, 0.5*0 + ... = -21.3542.
    const auto bars = fromCloses({10, 12, 15, 9, 0, 6, 5});
    AnalysisParams p;
    p.GGBaseROC = 2;
    p.GGMediaMROC = 3;
    const OscillatorSeries s = calcROC(bars, p);
    expectSeries(s.indicator, {0, 0, 50, -25, -100, -33.3333f, 0});
    expectSeries(s.average, {0, 0, 16.6667f, -4.1667f, -52.0833f, -42.7083f, -21.3542f});
}

TEST(Oscillators, MACDUsesTheFloatConstantsAndASlowLineOfTheFirstCloseBeforeBar26) {
    // Twelve closes of 10, then 23 and 17. With fewer than 26 bars the slow line is the first
    // close, 10, on every bar; the fast line is 10 up to its seed at bar 12 (mean of twelve 10s).
    // Bar 13: a = 0.1538461595773697, b = 0.8461538553237915 (floats): a*23 = 3.538461685180664,
    // b*10 = 8.461538314819336, sum 12 exactly: MACD 2.
    // Bar 14: a*17 = 2.615384817123413, b*12 = 10.153846740722656, sum 12.769231796264648: MACD
    // 2.7692317962646484 (double steps would give 166/13 - 10 = 2.769230842590332).
    // Signal, period 2 (float a = 0.6666667, b = 0.3333333): the seed at bar 2 is (0+0)/2, 0 up to
    // bar 12; bar 13: a*2 + b*0 = 1.3333334; bar 14: a*2.7692318 + b*1.3333334 = 2.2905989.
    BarSeries bars = fromCloses({10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 23, 17});
    AnalysisParams p;
    p.GGMediaMMACD = 2;
    const OscillatorSeries s = calcMACD(bars, p);
    ASSERT_EQ(s.indicator.size(), 14u);
    for (std::size_t t = 0; t < 12; ++t) EXPECT_EQ(s.indicator[t], 0.0f) << "bar " << t + 1;
    EXPECT_EQ(s.indicator[12], 2.0f);
    EXPECT_EQ(s.indicator[13], 2.7692317962646484f);
    EXPECT_EQ(s.average[12], 1.3333333730697632f);
    EXPECT_EQ(s.average[13], 2.2905988693237305f);
}

TEST(Oscillators, PistaCiclicaDividesByTheClose) {
    // P = 2; T is the seeded average of the close (64-bit steps, a = 2/3) over 10, 20, 30, 0, 40:
    // T = 10, (10+20)/2 = 15, 2/3*30 + 1/3*15 = 25, 1/3*25 = 8.3333333, 2/3*40 + 1/3*8.3333333 = 29.4444444.
    // PC: bars 1..2 are 0; 100*(30-25)/30 = 16.6667; bar 4 has a zero close and stays 0;
    // 100*(40-29.4444444)/40 = 26.3889 (divided by the close, not by the average).
    const auto bars = fromCloses({10, 20, 30, 0, 40});
    expectSeries(pistaCiclica(bars, 2), {0, 0, 16.666667f, 0, 26.388889f});
}

TEST(Oscillators, StocasticoFromTheClosesOfTheWindow) {
    // N = 3 over closes 10, 12, 11, 13, 13, 13, 9. Raw value: bars 1..3 are 50;
    // bar 4: window 12 11 13, highest 13, lowest 11: 100*(13-11)/(13-11) = 100;
    // bar 5: window 11 13 13: 100; bar 6: window 13 13 13 is even: the raw value of bar 5, 100;
    // bar 7: window 13 13 9: 100*(9-9)/(13-9) = 0.
    // Slow %K: 50, 50, (50+50+50)/3 = 50, 0.5*100 + 0.5*50 = 75, 87.5, 93.75, 0.5*0 + 0.5*93.75 = 46.875.
    const auto bars = fromCloses({10, 12, 11, 13, 13, 13, 9});
    EXPECT_EQ(stocasticoRaw(bars, 3), (std::vector<float>{50, 50, 50, 100, 100, 100, 0}));
    EXPECT_EQ(stocastico(bars, 3), (std::vector<float>{50, 50, 50, 75, 87.5f, 93.75f, 46.875f}));
}

TEST(Oscillators, OBVCountsTheVolumeInMillionsByTheDirectionOfTheClose) {
    // Closes 10, 11, 11, 10.5, 12 with volumes 1, 2, 5, 0.5, 3 million:
    // 0, +2, unchanged (equal close, whatever the volume), 2 - 0.5 = 1.5, 1.5 + 3 = 4.5.
    // Average, period 2: 0, (0+2)/2 = 1, 2/3*2 + 1/3*1 = 1.6667, 2/3*1.5 + 1/3*1.6667 = 1.5556,
    // 2/3*4.5 + 1/3*1.5556 = 3.5185.
    BarSeries bars = fromCloses({10, 11, 11, 10.5f, 12});
    const float volumes[] = {1e6f, 2e6f, 5e6f, 5e5f, 3e6f};
    for (std::size_t t = 0; t < bars.size(); ++t) bars.volume[t] = volumes[t];
    AnalysisParams p;
    p.GGMediaOBV = 2;
    const OscillatorSeries s = calcOBV(bars, p);
    EXPECT_EQ(s.indicator, (std::vector<float>{0, 2, 2, 1.5f, 4.5f}));
    expectSeries(s.average, {0, 1, 1.6667f, 1.5556f, 3.5185f});
}

TEST(Oscillators, VolatilitaComparesEachChangeWithTheMeanOfItsOwnBar) {
    // N = 2 over the changes 1, 2, -2, 4, 4 (set directly).
    // Mean m: bar 1 is the first change, 1 (before N); then (1+2)/2 = 1.5, 0, 1, 4.
    // Bar 1: m[1] = 1.
    // Bar 2: (1 - m[1])^2 + (2 - m[2])^2 = 0 + 0.25: sqrt(0.25/2)*sqrt(252) = sqrt(31.5) = 5.61249.
    // Bar 3: (2 - 1.5)^2 + (-2 - 0)^2 = 4.25: sqrt(4.25*126) = sqrt(535.5) = 23.14087.
    // Bar 4: (-2 - 0)^2 + (4 - 1)^2 = 13: sqrt(1638) = 40.47221.
    // Bar 5: (4 - 1)^2 + (4 - 4)^2 = 9: sqrt(1134) = 33.67492.
    BarSeries bars = fromCloses({1, 1, 1, 1, 1});
    const float changes[] = {1, 2, -2, 4, 4};
    for (std::size_t t = 0; t < bars.size(); ++t) bars.differenza[t] = changes[t];
    expectSeries(volatilita(bars, 2), {1, 5.61249f, 23.14087f, 40.47221f, 33.67492f});
}

TEST(Oscillators, ADXSmoothsInPlaceSoTheSeedIsTheValueAtNOverN) {
    // N = 3 (a = 0.5). Bars (high, low, close): (10, 8, 9) (11, 9, 10.5) (10.5, 7, 8) (9, 7.5, 8.5)
    // (10, 8.5, 9.8).
    // Bar 2: high +1, low +1 (not larger): +DM 1; TR max(2, |11-9|, |9-9|) = 2: +DI 50, -DI 0.
    // Bar 3: high -0.5, low -2 (larger): -DM 2; TR max(3.5, 0, 3.5) = 3.5: -DI 57.142857.
    // Bar 4: high -1.5, low +0.5: -DM 1.5; TR max(1.5, 1, 0.5) = 1.5: -DI 100.
    // Bar 5: high +1, low +1: +DM 1; TR max(1.5, 1.5, 0) = 1.5: +DI 66.666667.
    // In place, positions 1..2 take the value at 1 (0), so +DI's 50 at bar 2 is dropped:
    // +DI: seed (0+0+0)/3 = 0, 0, 0.5*66.666667 = 33.333333.
    // -DI: seed 57.142857/3 = 19.047619, 0.5*100 + 0.5*19.047619 = 59.52381, 0.5*59.52381 = 29.761905.
    // DX (bars 3..5): 100*19.047619/19.047619 = 100, 100, 100*|33.333333-29.761905|/63.095238 = 5.660377.
    // ADX in place: 0, 0, seed 100/3 = 33.333333, 0.5*100 + 0.5*33.333333 = 66.666667,
    // 0.5*5.660377 + 0.5*66.666667 = 36.163522.
    // Average, period 2: 0, 0, 2/3*33.333333 = 22.222222, 2/3*66.666667 + 1/3*22.222222 = 51.851852,
    // 2/3*36.163522 + 1/3*51.851852 = 41.392965.
    const auto bars = fromHlc({{10, 8, 9}, {11, 9, 10.5f}, {10.5f, 7, 8}, {9, 7.5f, 8.5f}, {10, 8.5f, 9.8f}});
    AnalysisParams p;
    p.GGBaseADX = 3;
    p.GGMediaADX = 2;
    const OscillatorSeries s = calcADX(bars, p);
    expectSeries(s.indicator, {0, 0, 33.333333f, 66.666667f, 36.163522f});
    expectSeries(s.average, {0, 0, 22.222222f, 51.851852f, 41.392965f});
}

// ---- Edge cases --------------------------------------------------------------------------------

TEST(Oscillators, RSIOfRisingFallingAndUnchangedWindows) {
    struct Case {
        std::string name;
        BarSeries bars;
        std::vector<float> expected;
    };
    // N = 3: bars 1..3 are 50 whatever the closes.
    const std::vector<Case> cases = {
        {"only rising", fromCloses({1, 2, 3, 4, 5, 6}), {50, 50, 50, 100, 100, 100}},
        {"only falling", fromCloses({6, 5, 4, 3, 2, 1}), {50, 50, 50, 0, 0, 0}},
        {"unchanged", fromCloses({7, 7, 7, 7, 7, 7}), {50, 50, 50, 50, 50, 50}},
        // A rise followed by three unchanged closes: the gain leaves the window at bar 5.
        {"rise, then flat", fromCloses({7, 8, 8, 8, 8}), {50, 50, 50, 100, 50}},
        {"shorter than N", fromCloses({1, 2}), {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rsi(c.bars, 3), c.expected);
    }
}

TEST(Oscillators, ROCAndPistaCiclicaAreZeroUpToTheirPeriod) {
    // (Period 1 would make the track the close itself, and the cyclic track 0 everywhere.)
    const auto bars = fromCloses({10, 11, 12, 13, 14, 15});
    for (int n : {2, 3, 5, 6, 9}) {
        SCOPED_TRACE(n);
        const std::vector<float> r = roc(bars, n);
        const std::vector<float> pc = pistaCiclica(bars, n);
        for (std::size_t t = 0; t < bars.size(); ++t) {
            EXPECT_EQ(r[t] == 0.0f, static_cast<int>(t) < n) << "ROC bar " << t + 1;
            EXPECT_EQ(pc[t] == 0.0f, static_cast<int>(t) < n) << "Pista Ciclica bar " << t + 1;
        }
    }
}

TEST(Oscillators, StocasticoEvenWindowsAndTheSearchBounds) {
    struct Case {
        std::string name;
        BarSeries bars;
        std::vector<float> raw;
    };
    const std::vector<Case> cases = {
        // Every window even from the start: the raw value stays 50, and so does the slow line.
        {"all closes equal", fromCloses({5, 5, 5, 5, 5}), {50, 50, 50, 50, 50}},
        // An even window repeats the raw value of the bar before it (bar 3: window 2 3 gives 100).
        {"even window after a move", fromCloses({1, 2, 3, 3, 3}), {50, 50, 100, 100, 100}},
        // The search starts from a highest close of 0, so with every close below 0 the highest is 0:
        // bar 3: window -3 -4, lowest -4: 100*(-4+4)/(0+4) = 0; bar 4: window -4 -6: 100*(-6+6)/6 = 0;
        // bar 5: window -6 -3: 100*(-3+6)/(0+6) = 50 (the window's own highest, -3, would give 100).
        {"closes below zero", fromCloses({-5, -3, -4, -6, -3}), {50, 50, 0, 0, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stocasticoRaw(c.bars, 2), c.raw);
    }
    EXPECT_EQ(stocastico(fromCloses({5, 5, 5, 5, 5}), 2), std::vector<float>(5, 50.0f));
}

TEST(Oscillators, MACDWithFewerThan26BarsHasTheFirstCloseAsSlowLine) {
    // Up to bar 11 the fast line is the first close too, so the MACD is 0; from its seed at bar 12
    // on it is the fast line minus 10.
    BarSeries bars;
    for (int t = 0; t < 25; ++t) bars.push_back({t, 0, 0, 0, static_cast<float>(10 + t), 0, 0});
    const std::vector<float> m = macd(bars);
    for (std::size_t t = 0; t < 11; ++t) EXPECT_EQ(m[t], 0.0f) << "bar " << t + 1;
    EXPECT_FLOAT_EQ(m[11], (10.0f + 21.0f) / 2.0f - 10.0f);  // mean of 10..21 minus the first close
}

TEST(Oscillators, ADXBeforeNIsZero) {
    const auto bars = test::randomWalk(40, 3);
    for (int n : {1, 2, 5, 14}) {
        SCOPED_TRACE(n);
        const std::vector<float> a = adx(bars, n);
        for (int t = 0; t < n - 1; ++t) EXPECT_EQ(a[static_cast<std::size_t>(t)], 0.0f) << "bar " << t + 1;
        if (n > 1) {
            EXPECT_GT(a[static_cast<std::size_t>(n - 1)], 0.0f);
        }
    }
}

// ---- Periods the parameter window does not prevent -------------------------------------------

TEST(Oscillators, AnyPeriodOfZeroOrBelowComputesNothing) {
    // Every oscillator of the registry, with its base and then its average period bad, over series
    // of 0, 1, 2 and 30 bars: K values, all 0, and no read outside the series.
    AnalysisParams good;
    good.GGBaseRSI = good.GGMediaMRSI = good.GGBaseROC = good.GGMediaMROC = good.GGMediaMMACD = 3;
    good.GGPistaC = good.GGMediaPistaC = good.GGBaseStocastico = good.GGMediaStocastico = 3;
    good.GGMediaOBV = good.GGBaseVolatilita = good.GGMediaVolatilita = good.GGBaseADX = good.GGMediaADX = 3;
    for (const std::size_t k : {0u, 1u, 2u, 30u}) {
        const BarSeries bars = test::randomWalk(k, 11);
        for (const OscillatorDef& def : oscillators()) {
            for (const std::int16_t bad : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{-32768}}) {
                for (const bool onBase : {true, false}) {
                    if (onBase && !def.basePeriod) continue;
                    SCOPED_TRACE(std::string(def.text) + (onBase ? " base " : " average ") + std::to_string(bad) +
                                 ", K = " + std::to_string(k));
                    AnalysisParams p = good;
                    p.*(onBase ? def.basePeriod : def.averagePeriod) = bad;
                    const OscillatorSeries s = compute(def, bars, p);
                    EXPECT_EQ(s.indicator, std::vector<float>(k, 0.0f));
                    EXPECT_EQ(s.average, std::vector<float>(k, 0.0f));
                }
            }
        }
    }
}

TEST(Oscillators, PeriodsLongerThanTheSeriesStayInside) {
    // Periods of 1 and of 32767 over short series: one finite value per bar.
    for (const std::int16_t n : {std::int16_t{1}, std::int16_t{32767}}) {
        AnalysisParams p;
        p.GGBaseRSI = p.GGMediaMRSI = p.GGBaseROC = p.GGMediaMROC = p.GGMediaMMACD = n;
        p.GGPistaC = p.GGMediaPistaC = p.GGBaseStocastico = p.GGMediaStocastico = n;
        p.GGMediaOBV = p.GGBaseVolatilita = p.GGMediaVolatilita = p.GGBaseADX = p.GGMediaADX = n;
        for (const std::size_t k : {1u, 2u, 3u, 40u}) {
            const BarSeries bars = test::randomWalk(k, 5);
            for (const OscillatorDef& def : oscillators()) {
                SCOPED_TRACE(std::string(def.text) + " period " + std::to_string(n) + ", K = " + std::to_string(k));
                const OscillatorSeries s = compute(def, bars, p);
                ASSERT_EQ(s.indicator.size(), k);
                ASSERT_EQ(s.average.size(), k);
                for (std::size_t t = 0; t < k; ++t) EXPECT_TRUE(std::isfinite(s.indicator[t]) && std::isfinite(s.average[t]));
            }
        }
    }
}

}  // namespace
}  // namespace kalviren::analysis
