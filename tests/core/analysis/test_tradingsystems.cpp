// The primary system (both kinds), the secondary system's crossings, thresholds and warm-up, how
// the two share the signal codes, and the equity line in both accountings.

#include "analysis/registry.h"
#include "analysis/tradingsystems.h"
#include "core/analysis/analysistest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kalviren::analysis {
namespace {

using namespace test;

using test::fromCloses;
using Codes = std::vector<std::int32_t>;

AnalysisParams primaryOn() {
    AnalysisParams p;
    p.AttivazioneTSPr = true;
    p.chart.tsPrimario = true;
    return p;
}

// ---- Primary system ------------------------------------------------------------------------------

TEST(RiempiVSTS, CombinedRSIAndROCSystem) {
    // RSI 2 (threshold 50), ROC 1, its average 2 (64-bit, a = 2/3); W = 2.
    // Closes   10     10     11     12      11      10      11      12
    // RSI      50     50     100    100     50      0       50      100
    // ROC      0      0      10     9.0909  -8.3333 -9.0909 10      9.0909
    // E        0      0      6.6667 8.2828  -2.7946 -6.9921 4.3360  7.5059
    // Bar 3: RSI 100 > 50, ROC 10 > 6.6667, close up: buy. Bar 4: ROC 9.09 is not below 8.28.
    // Bar 5: ROC -8.33 < -2.79: sell. Bar 6: RSI 0. Bar 7: RSI 50 is not above 50 (strict).
    // Bar 8: RSI 100, ROC 9.09 > 7.51, close up: buy.
    AnalysisParams p = primaryOn();
    p.TipoTSPr = true;
    p.TSPrGGBaseRSI = 2;
    p.TSPrSogliaRSI = 50;
    p.TSPrGGBaseROC = 1;
    p.TSPrGGMediaMROC = 2;
    EXPECT_EQ(RiempiVSTS(fromCloses({10, 10, 11, 12, 11, 10, 11, 12}), p), (Codes{-1, -1, 1, 0, 2, 0, 0, 1}));
}

TEST(RiempiVSTS, CrossingOfTwoAverages) {
    // Averages of 1 (the close) and 3 bars (a = 0.5); W = 3.
    // Closes  10  10  10  12  9   8  11  10
    // A2      10  10  10  11  10  9  10  10
    // Bar 4: 12 > 11 after 10 <= 10 (equality counts as below): buy. Bar 5: 9 < 10 after 12 >= 11:
    // sell. Bar 6: 8 is not above 9. Bar 7: 11 > 10 after 8 <= 9: buy. Bar 8: 10 is not below 10.
    AnalysisParams p = primaryOn();
    p.TipoTSPr = false;
    p.TSPrGGMediaM1 = 1;
    p.TSPrGGMediaM2 = 3;
    EXPECT_EQ(RiempiVSTS(fromCloses({10, 10, 10, 12, 9, 8, 11, 10}), p), (Codes{-1, -1, -1, 1, 2, 0, 1, 0}));
}

TEST(RiempiVSTS, WritesNothingUnlessCheckedAndActiveAndNoSignalForBadPeriods) {
    const auto bars = fromCloses({10, 10, 10, 12, 9, 8, 11, 10});
    AnalysisParams p = primaryOn();
    p.TSPrGGMediaM1 = 1;
    p.TSPrGGMediaM2 = 3;
    struct Case {
        std::string name;
        bool checked, active;
        std::int16_t m1;
        Codes expected;
    };
    const std::vector<Case> cases = {
        {"unchecked", false, true, 1, Codes(8, 0)},
        {"not active", true, false, 1, Codes(8, 0)},
        {"period 0: warm-up only", true, true, 0, {-1, -1, -1, 0, 0, 0, 0, 0}},
        {"negative period", true, true, -4, {-1, -1, -1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.chart.tsPrimario = c.checked;
        p.AttivazioneTSPr = c.active;
        p.TSPrGGMediaM1 = c.m1;
        EXPECT_EQ(RiempiVSTS(bars, p), c.expected);
    }
    EXPECT_TRUE(RiempiVSTS({}, primaryOn()).empty());
}

// ---- Secondary system ----------------------------------------------------------------------------

// The oscillator X and its average Y given directly, as CalcIndicatore would have computed them.
IndicatorResult given(std::vector<float> x, std::vector<float> y, float upper) {
    IndicatorResult r;
    r.indicator = std::move(x);
    r.average = std::move(y);
    r.bounds = {-upper, upper};
    return r;
}

TEST(SecondarySystem, RSIBandThresholdAppliesToBuysAndSells) {
    // RSI (buy addend 10), threshold 20: a crossing counts when |Y| >= 60 or |X| <= 40. W = 1.
    //  bar  X   Y   crossing   threshold        result
    //  2    35  40  -
    //  3    45  42  up         42 < 60, 45 > 40  none
    //  4    38  41  down       -                 none (nothing bought)
    //  5    39  38  up         |X| 39 <= 40       buy 10
    //  6    50  45  -
    //  7    44  46  down       46 < 60, 44 > 40  none: the sell needs the threshold too
    //  8    39  38  up         39 <= 40          buy 10 again (the flag is not tested)
    //  9    75  62  -
    //  10   60  63  down       63 >= 60          sell 20
    //  11   66  64  up         64 >= 60          buy 10
    //  12   64  64  -          (equal: no crossing either way)
    //  13   61  63  -          (X was not above Y on bar 12)
    //  14   65  63  up         63 >= 60          buy 10
    AnalysisParams p;
    p.GGBaseRSI = p.GGMediaMRSI = 1;
    p.TSSecSogliaPercRSI = 20;
    const IndicatorResult r = given({30, 35, 45, 38, 39, 50, 44, 39, 75, 60, 66, 64, 61, 65},
                                    {50, 40, 42, 41, 38, 45, 46, 38, 62, 63, 64, 64, 63, 63}, 100);
    Codes codes(14, 0);
    secondarySystem(*findOscillator(0), r, p, codes);
    EXPECT_EQ(codes, (Codes{0, 0, 0, 0, 10, 0, 0, 10, 0, 20, 10, 0, 0, 10}));
}

TEST(SecondarySystem, ScaleThresholdAgainstTheUpperBound) {
    // ROC (addend 100), threshold 50% of the upper bound 10: |Y| >= 5. W = 1.
    //  bar  X   Y     crossing  threshold   result
    //  2    1   0.5   up        0.5 < 5     none
    //  3    -8  -6    down      -           none (nothing bought)
    //  4    -5  -5.5  up        5.5 >= 5    buy 100 (absolute value)
    //  5    3   4     down      4 < 5       none
    //  6    7   6     up        6 >= 5      buy 100
    //  7    5   6.5   down      6.5 >= 5    sell 200
    AnalysisParams p;
    p.GGBaseROC = p.GGMediaMROC = 1;
    p.TSSecSogliaPercROC = 50;
    const IndicatorResult r = given({-2, 1, -8, -5, 3, 7, 5}, {-1, 0.5f, -6, -5.5f, 4, 6, 6.5f}, 10);
    Codes codes(7, 0);
    secondarySystem(*findOscillator(1), r, p, codes);
    EXPECT_EQ(codes, (Codes{0, 0, 0, 100, 0, 100, 200}));
}

TEST(SecondarySystem, SharesTheCodesWithThePrimarySystem) {
    // ADX (addend 100 000 000) with W = 3, threshold 0, crossings: up on bar 5, down on bar 7.
    const IndicatorResult r = given({5, 1, 1, 1, 5, 5, 1}, {1, 5, 5, 5, 1, 1, 5}, 10);
    AnalysisParams p;
    p.GGBaseADX = 3;
    p.GGMediaADX = 2;
    struct Case {
        std::string name;
        Codes primary, expected;
    };
    const std::vector<Case> cases = {
        // Bars 2..3 are the secondary's warm-up whatever the primary system wrote there; bar 1 is
        // CalcIndicatore's to mark.
        {"warm-up replaces primary signals", {-1, 1, 2, 0, 0, 0, 0}, {-1, -1, -1, 0, 100'000'000, 0, 200'000'000}},
        // Both digits on one bar: a primary buy under the secondary sell reads 200 000 001.
        {"both digits", {-1, 0, 0, 2, 0, 0, 1}, {-1, -1, -1, 2, 100'000'000, 0, 200'000'001}},
        // A bar still in the primary system's warm-up (-1) counts as 0: a secondary buy reads as a
        // buy (not 99 999 999), a sell as a sell; bars without a secondary signal keep -1.
        {"primary warm-up", {-1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, 100'000'000, -1, 200'000'000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Codes codes = c.primary;
        secondarySystem(*findOscillator(7), r, p, codes);
        EXPECT_EQ(codes, c.expected);
    }
}

TEST(SecondarySystem, ThePrimaryWarmUpMendForRSI) {
    // The same RSI crossings as above over a primary warm-up of 10 bars: the buy on bar 5 reads 10
    // (not 9), the sell on bar 10 reads 20 (not 19), and the digits read back as buy and sell.
    AnalysisParams p;
    p.GGBaseRSI = p.GGMediaMRSI = 1;
    p.TSSecSogliaPercRSI = 20;
    const IndicatorResult r = given({30, 35, 45, 38, 39, 50, 44, 39, 75, 60, 66, 64, 61, 65},
                                    {50, 40, 42, 41, 38, 45, 46, 38, 62, 63, 64, 64, 63, 63}, 100);
    Codes codes(14, 0);
    std::fill(codes.begin(), codes.begin() + 10, -1);
    secondarySystem(*findOscillator(0), r, p, codes);
    EXPECT_EQ(codes, (Codes{-1, -1, -1, -1, 10, -1, -1, 10, -1, 20, 10, 0, 0, 10}));
    EXPECT_EQ(signalDigit(codes[4], 10), 1);
    EXPECT_EQ(signalDigit(codes[9], 10), 2);
    EXPECT_EQ(signalDigit(codes[9], kPrimaryAddend), 0);
    EXPECT_EQ(signalDigit(codes[5], 10), -1);
}

TEST(SecondarySystem, MACDNeverSignalsBeforeBar27) {
    // A close that swings every few bars from the start, MACD signal average of 2 bars.
    BarSeries bars;
    for (int t = 0; t < 80; ++t) bars.push_back({t, 0, 0, 0, t % 6 < 3 ? 10.0f + static_cast<float>(t % 3) : 8.0f, 0, 0});
    AnalysisParams p;
    p.chart.indicatore = 2;
    p.chart.tsSecondario = p.AttivazioneTSSec = true;
    p.GGMediaMMACD = 2;
    Codes codes(bars.size(), 0);
    CalcIndicatore(bars, p, bars.size(), codes);
    for (std::size_t t = 0; t < 26; ++t) EXPECT_EQ(codes[t], kWarmUpCode) << "bar " << t + 1;
    EXPECT_GT(std::count(codes.begin() + 26, codes.end(), 1'000), 0);
}

// ---- Equity line ---------------------------------------------------------------------------------

struct EquityCase {
    std::string name;
    bool cumulative = false;
    bool longShort = false;
    float inFisse = 0, inPerc = 0, outFisse = 0, outPerc = 0;
    Codes codes;
    std::size_t displayed = 7;
    std::vector<float> expected;  // kNoPoint where a bar has no point
};

constexpr float N = kNoPoint;

void runEquityCases(const std::vector<EquityCase>& cases) {
    // Closes 10, 12, 11, 13, 12, 14, 15.
    const auto bars = fromCloses({10, 12, 11, 13, 12, 14, 15});
    for (const EquityCase& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisParams p = primaryOn();
        p.equityCumulativa = c.cumulative;
        p.chart.equityLongShort = c.longShort;
        p.TSCommissInFisse = c.inFisse;
        p.TSCommissInPerc = c.inPerc;
        p.TSCommissOutFisse = c.outFisse;
        p.TSCommissOutPerc = c.outPerc;
        const std::vector<float> points = equityLine(bars, c.codes, p, c.displayed);
        ASSERT_EQ(points.size(), c.expected.size());
        for (std::size_t t = 0; t < points.size(); ++t) {
            if (c.expected[t] == N)
                EXPECT_EQ(points[t], N) << "bar " << t + 1;
            else
                EXPECT_NEAR(points[t], c.expected[t], 2e-5f) << "bar " << t + 1;
        }
    }
}

TEST(EquityLine, PointsMode) {
    const Codes trades = {-1, 0, 1, 0, 2, 0, 1};  // buy at 11, sell at 12, buy at 15 on the last bar
    runEquityCases({
        // In 1%, out 1%. Bar 3: F = 11 - 0.11 = 10.89, O = -0.11. Bar 4: 13 - 0.11 = 12.89.
        // Bar 5: F = (12 - 0.11)*0.99 = 11.7711. Bar 6: out: 11.7711.
        // Bar 7: O = 11.7711 - 15; F = (15 + O)*0.99 = 11.653389; closed at once on the last bar:
        // (15 + O)*0.99 with O = 11.653389 - 15: 11.53685511.
        {"commissions", false, false, 0, 1, 0, 1, trades, 7, {N, N, 10.89f, 12.89f, 11.7711f, 11.7711f, 11.536855f}},
        // Fixed commissions have no effect in this mode.
        {"fixed commissions", false, false, 5, 1, 7, 1, trades, 7, {N, N, 10.89f, 12.89f, 11.7711f, 11.7711f, 11.536855f}},
        // Long + Short: out of the market the level moves against the close: bar 6:
        // 11.7711 + (12 - 14) = 9.7711; bar 7 re-enters from there: 9.7711*0.99*0.99 = 9.57665511.
        {"long + short", false, true, 0, 1, 0, 1, trades, 7, {N, N, 10.89f, 12.89f, 11.7711f, 9.7711f, 9.576655f}},
        // A buy while long re-enters from the level of the previous entry: bar 5 drops back to 11
        // although the close is 12, and the line goes on from there (14 - 1 = 13, 15 - 1 = 14).
        {"buy while long", false, false, 0, 0, 0, 0, {-1, 0, 1, 0, 1, 0, 0}, 7, {N, N, 11, 13, 11, 13, 14}},
    });
}

TEST(EquityLine, CumulativeMode) {
    const Codes trades = {-1, 0, 1, 0, 2, 0, 1};
    runEquityCases({
        // Commissions 0 are charged as 2. Bar 3: Z = 3000/11, C = 2998, Q = 2998/11: the point is
        // 11*Q/Z = 11*2998/3000 = 10.9926667. Bar 4: 13*2998/3000 = 12.9913333.
        // Bar 5: C = 12*2998/11 - 2 = 35954/11: point C/Z = 35954/3000 = 11.9846667. Bar 6: the same.
        // Bar 7: buy (C = 35932/11) and close at once (C = 35910/11): 35910/3000 = 11.97.
        {"minimum commission", true, false, 0, 0, 0, 0, trades, 7,
         {N, N, 10.9926667f, 12.9913333f, 11.9846667f, 11.9846667f, 11.97f}},
        // In: 10 fixed, 1%. Bar 3: C = 3000 - 10 = 2990, minus 29.9: 2960.1; point 2960.1*11/3000
        // = 10.85370. Bar 4: 13*2960.1/3000 = 12.82710. Out: 5 fixed, 0% (charged 2):
        // bar 5: C = 12*2960.1/11 - 5 - 2 = 3229.2 - 7 = 3222.2; point 3222.2*11/3000 = 11.8147333.
        {"fixed and percentage", true, false, 10, 1, 5, 0, {-1, 0, 1, 0, 2, 0, 0}, 7,
         {N, N, 10.8537f, 12.8271f, 11.8147333f, 11.8147333f, 11.8147333f}},
        // Long + Short: bar 6 adds (12 - 14)*Q/Z with Q = 35954/132 and Z = 3000/11:
        // 11.9846667 - 2*35954/36000 = 9.9872222. The next buy starts again from the capital of the
        // last sale: bar 7 is 11.97 as without the short period.
        {"long + short", true, true, 0, 0, 0, 0, trades, 7,
         {N, N, 10.9926667f, 12.9913333f, 11.9846667f, 9.9872222f, 11.97f}},
    });
}

TEST(EquityLine, WindowWarmUpAndSystemChoice) {
    runEquityCases({
        // The display window (bars 4..7) opens inside a position bought on bar 3: no point until
        // the next buy; its sell on bar 5 gives none (state none). Bar 6 buys at 14, bar 7: 15.
        {"window inside a position", false, false, 0, 0, 0, 0, {-1, 0, 1, 0, 2, 1, 0}, 4, {N, N, N, N, N, 14, 15}},
        // A warm-up code resets the line: after bar 4 (-1) the long position is forgotten.
        {"warm-up resets", false, false, 0, 0, 0, 0, {0, 1, 0, -1, 0, 0, 2}, 7, {N, 12, 11, N, N, N, N}},
        // A sell without a position gives no point.
        {"sell first", false, false, 0, 0, 0, 0, {-1, 2, 0, 1, 0, 0, 0}, 7, {N, N, N, 13, 12, 14, 15}},
    });

    // With "TS Primario" unchecked the line follows the secondary digit of the selected oscillator
    // (here RSI, the tens), ignoring the primary digit.
    const auto bars = fromCloses({10, 12, 11, 13, 12, 14, 15});
    AnalysisParams p;
    p.chart.indicatore = 0;
    const Codes codes = {-1, 11, 0, 21, 0, 0, 2};
    EXPECT_EQ(equityLine(bars, codes, p, 7), (std::vector<float>{N, 12, 11, 13, 13, 13, 13}));
    p.chart.indicatore = 9;  // no such oscillator: no points
    EXPECT_EQ(equityLine(bars, codes, p, 7), std::vector<float>(7, N));
}

}  // namespace
}  // namespace kalviren::analysis
