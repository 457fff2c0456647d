// The price overlays (Bollinger bands, parabolic SAR, the moving averages of the close and of the
// volume) and the redraw set that computes everything the chart shows, switch by switch.

#include "analysis/chartseries.h"
#include "analysis/overlays.h"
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
using test::fromHlc;

void expectSeries(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1e-5f) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t t = 0; t < expected.size(); ++t)
        EXPECT_NEAR(actual[t], expected[t], tolerance) << "bar " << t + 1;
}

TEST(Bollinger, BandsAroundTheMeanWithEachCloseAgainstItsOwnBarsMean) {
    // N = 2, k = 2, closes 10, 12, 11, 11. Middle line: 10 (bar 1, before N), 11, 11.5, 11.
    // Bar 1: both bands 10.
    // Bar 2: (10 - 10)^2 + (12 - 11)^2 = 1: s = sqrt(1/2) = 0.7071068: 11 +/- 1.4142136.
    // Bar 3: (12 - 11)^2 + (11 - 11.5)^2 = 1.25: s = sqrt(0.625) = 0.7905694: 11.5 +/- 1.5811388.
    // Bar 4: (11 - 11.5)^2 + (11 - 11)^2 = 0.25: s = sqrt(0.125) = 0.3535534: 11 +/- 0.7071068.
    const BollingerBands b = bollingerBands(fromCloses({10, 12, 11, 11}), 2, 2.0f);
    expectSeries(b.superiore, {10, 12.4142136f, 13.0811388f, 11.7071068f});
    expectSeries(b.inferiore, {10, 9.5857864f, 9.9188612f, 10.2928932f});
}

TEST(Bollinger, EqualClosesGiveNoWidthAndBadPeriodsNothing) {
    const auto flat = fromCloses({4.1f, 4.1f, 4.1f, 4.1f});
    const BollingerBands b = bollingerBands(flat, 3, 2.0f);
    EXPECT_EQ(b.superiore, std::vector<float>(4, 4.1f));
    EXPECT_EQ(b.inferiore, std::vector<float>(4, 4.1f));
    for (const int n : {0, -2}) {
        const BollingerBands none = bollingerBands(flat, n, 2.0f);
        EXPECT_EQ(none.superiore, std::vector<float>(4, 0.0f));
        EXPECT_EQ(none.inferiore, std::vector<float>(4, 0.0f));
    }
}

TEST(SAR, FollowsTheTrendClampsToThePreviousLowsAndReverses) {
    // Bars (high, low, close): (10, 9, 9.5) (10.5, 9.2, 10) (11, 9.8, 10.8) (11.5, 10.5, 11.2)
    // (11.2, 10.2, 10.4) (10.4, 9, 9.2) (9.8, 9.1, 9.6). Start: long, a = 0.02, long extreme 10
    // (high of bar 1), short extreme 9. Bar 1: its close, 9.5. Bar 2: its low, 9.2.
    // Bar 3: 9.2 + 0.02*(10 - 9.2) = 9.216; high 11 is a new extreme: a = 0.04; the stop may not
    // exceed the lows of bars 2 and 1: CheckMin(9.216, 9.2, 9) = 9.
    // Bar 4: 9 + 0.04*(11 - 9) = 9.08; new extreme 11.5, a = 0.06; CheckMin(9.08, 9.8, 9.2) = 9.08.
    // Bar 5: 9.08 + 0.06*(11.5 - 9.08) = 9.2252; no new extreme; CheckMin(9.2252, 10.5, 9.8) = 9.2252.
    // Bar 6: 9.2252 + 0.06*(11.5 - 9.2252) = 9.361688; the low 9 is below it: short, the stop jumps
    // to the long extreme 11.5, short extreme 9, a = 0.02.
    // Bar 7: 11.5 + 0.02*(9 - 11.5) = 11.45; high 9.8 does not cross it; low 9.1 is no new extreme;
    // CheckMax(11.45, 10.4, 11.2) = 11.45.
    const auto bars = fromHlc({{10, 9, 9.5f}, {10.5f, 9.2f, 10}, {11, 9.8f, 10.8f}, {11.5f, 10.5f, 11.2f},
                               {11.2f, 10.2f, 10.4f}, {10.4f, 9, 9.2f}, {9.8f, 9.1f, 9.6f}});
    expectSeries(parabolicSAR(bars), {9.5f, 9.2f, 9, 9.08f, 9.2252f, 11.5f, 11.45f});
    EXPECT_EQ(parabolicSAR(fromHlc({{10, 9, 9.5f}})), std::vector<float>{9.5f});
    EXPECT_EQ(parabolicSAR(fromHlc({{10, 9, 9.5f}, {10.5f, 9.2f, 10}})), (std::vector<float>{9.5f, 9.2f}));
    EXPECT_TRUE(parabolicSAR({}).empty());
}

TEST(SAR, CheckMinAndCheckMaxOfThree) {
    struct Case {
        float x, y, z, min, max;
    };
    for (const Case& c : std::vector<Case>{{1, 2, 3, 1, 3}, {3, 1, 2, 1, 3}, {2, 3, 1, 1, 3}, {-1, -1, 0, -1, 0}, {5, 5, 5, 5, 5}}) {
        EXPECT_EQ(CheckMin(c.x, c.y, c.z), c.min);
        EXPECT_EQ(CheckMax(c.x, c.y, c.z), c.max);
    }
}

TEST(MovingAverages, SixtyFourBitStepsOfCloseAndVolume) {
    // Period 2 (a = 2/3) over closes 3, 6, 9 and volumes 300, 600, 0: 3, 4.5, 2/3*9 + 1/3*4.5 = 7.5;
    // 300, 450, 150.
    BarSeries bars = fromCloses({3, 6, 9});
    bars.volume[0] = 300;
    bars.volume[1] = 600;
    EXPECT_EQ(movingAverage(bars, 2), (std::vector<float>{3, 4.5f, 7.5f}));
    EXPECT_EQ(volumeAverage(bars, 2), (std::vector<float>{300, 450, 150}));
    EXPECT_EQ(movingAverage(bars, 0), (std::vector<float>{0, 0, 0}));
}

TEST(ChartSeries, EachOverlayFollowsItsSwitch) {
    const auto bars = test::randomWalk(120, 4);
    AnalysisParams p;
    p.GGMediaM1 = 5;
    p.GGMediaM2 = 10;
    p.GGMediaM3 = 20;
    p.GGMediaVolume = 7;
    p.GGBaseBollinger = 20;
    p.NSTDDEVBollinger = 2;
    p.GGBaseRSI = 14;
    p.GGMediaMRSI = 9;
    const std::vector<float> zeros(bars.size(), 0.0f);

    const ChartSeries off = computeChartSeries(bars, p, 60);
    EXPECT_EQ(off.mm1, zeros);
    EXPECT_EQ(off.mm2, zeros);
    EXPECT_EQ(off.mm3, zeros);
    EXPECT_EQ(off.bollingerSuperiore, zeros);
    EXPECT_EQ(off.bollingerInferiore, zeros);
    EXPECT_EQ(off.sar, zeros);
    EXPECT_EQ(off.equity, std::vector<float>(bars.size(), kNoPoint));
    EXPECT_EQ(off.mediaVolume, volumeAverage(bars, 7));  // always computed
    EXPECT_EQ(off.oscillator.kind, 1);
    EXPECT_EQ(off.codes[0], kWarmUpCode);  // CalcIndicatore marks bar 1 whatever the systems

    p.AttivazioneMM1 = p.AttivazioneMM3 = true;
    p.chart.bollingerBands = p.chart.parabolicSAR = true;
    const ChartSeries on = computeChartSeries(bars, p, 60);
    EXPECT_EQ(on.mm1, movingAverage(bars, 5));
    EXPECT_EQ(on.mm2, zeros);
    EXPECT_EQ(on.mm3, movingAverage(bars, 20));
    EXPECT_EQ(on.bollingerSuperiore, bollingerBands(bars, 20, 2).superiore);
    EXPECT_EQ(on.sar, parabolicSAR(bars));
}

TEST(ChartSeries, TheSecondaryWarmUpHidesPrimarySignals) {
    // A fast crossing system (1 and 2 bars) signals early; the secondary system on RSI 30 then
    // marks bars 2..30 as warm-up, primary signals or not.
    const auto bars = test::randomWalk(100, 8);
    AnalysisParams p;
    p.AttivazioneTSPr = p.chart.tsPrimario = true;
    p.TSPrGGMediaM1 = 1;
    p.TSPrGGMediaM2 = 2;
    p.GGBaseRSI = 30;
    p.GGMediaMRSI = 5;
    const std::vector<std::int32_t> primary = RiempiVSTS(bars, p);
    ASSERT_GT(std::count_if(primary.begin() + 2, primary.begin() + 30, [](std::int32_t c) { return c > 0; }), 0);

    p.AttivazioneTSSec = p.chart.tsSecondario = true;
    const ChartSeries both = computeChartSeries(bars, p, bars.size());
    for (std::size_t t = 0; t < 30; ++t) EXPECT_EQ(both.codes[t], kWarmUpCode) << "bar " << t + 1;
    // Later bars keep the primary digit under the secondary one.
    for (std::size_t t = 30; t < bars.size(); ++t) EXPECT_EQ(both.codes[t] % 10, primary[t]) << "bar " << t + 1;
}

TEST(ChartSeries, ThePrimarySystemOnTheChartIsThePrimarySystemAlone) {
    // The chart hands the system its own oscillator when the periods match; whatever the periods,
    // the primary digit of every code must be what the system gives alone.
    const auto bars = test::randomWalk(600, 12);
    AnalysisParams p;
    p.AttivazioneTSPr = p.TipoTSPr = p.chart.tsPrimario = true;
    p.TSPrGGBaseRSI = 14;
    p.TSPrSogliaRSI = 50;
    p.TSPrGGBaseROC = 10;
    p.TSPrGGMediaMROC = 9;
    struct Case {
        const char* name;
        int indicatore;
        std::int16_t base, average;
    };
    for (const Case& c : std::vector<Case>{{"RSI, the system's period", 0, 14, 9},
                                           {"RSI without its average", 0, 14, 0},
                                           {"RSI of another period", 0, 20, 9},
                                           {"ROC, the system's period", 1, 10, 9},
                                           {"ROC without its average", 1, 10, 0},
                                           {"ROC of another period", 1, 5, 9}}) {
        SCOPED_TRACE(c.name);
        AnalysisParams q = p;
        q.chart.indicatore = c.indicatore;
        q.GGBaseRSI = q.GGBaseROC = c.base;
        q.GGMediaMRSI = q.GGMediaMROC = c.average;
        const Codes alone = RiempiVSTS(bars, q);
        ASSERT_GT(std::count(alone.begin(), alone.end(), 1), 5);
        const ChartSeries chart = computeChartSeries(bars, q, bars.size());
        for (std::size_t t = 1; t < bars.size(); ++t) ASSERT_EQ(chart.codes[t], alone[t]) << "bar " << t + 1;
    }
}

}  // namespace
}  // namespace kalviren::analysis
