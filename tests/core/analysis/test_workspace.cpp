// The engine's scratch memory and the arrays callers keep: nested frames hand out separate arrays
// and take them back; a repeated run needs no new memory; and a run into arrays that a previous,
// different run filled gives exactly what a run into new arrays gives (no value of the earlier run
// survives, whatever switch or period changed).

#include "analysis/chartseries.h"
#include "analysis/registry.h"
#include "analysis/workspace.h"
#include "core/analysis/analysistest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace kalviren::analysis {
namespace {

TEST(Workspace, FramesNestAndGiveTheirArraysBack) {
    Workspace ws;
    Workspace::Frame outer(ws);
    const std::span<float> a = ws.take<float>(1000);
    std::fill(a.begin(), a.end(), 1.0f);
    const float* second = nullptr;
    {
        Workspace::Frame inner(ws);
        const std::span<double> b = ws.take<double>(10);
        const std::span<std::size_t> c = ws.take<std::size_t>(3);
        std::fill(b.begin(), b.end(), 2.0);
        std::fill(c.begin(), c.end(), 3u);
        // Separate arrays, each on its own cache line.
        EXPECT_GE(reinterpret_cast<const std::byte*>(b.data()), reinterpret_cast<const std::byte*>(a.data() + a.size()));
        EXPECT_GE(reinterpret_cast<const std::byte*>(c.data()), reinterpret_cast<const std::byte*>(b.data() + b.size()));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.data()) % 64, 0u);
        second = reinterpret_cast<const float*>(b.data());
    }
    // The inner frame's memory is handed out again; the outer array is untouched.
    {
        Workspace::Frame inner(ws);
        EXPECT_EQ(reinterpret_cast<const float*>(ws.take<float>(4).data()), second);
    }
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](float v) { return v == 1.0f; }));
}

TEST(Workspace, ArraysTakenBeforeTheMemoryGrowsStayValid) {
    Workspace ws;
    Workspace::Frame frame(ws);
    const std::span<float> small = ws.take<float>(8);
    std::fill(small.begin(), small.end(), 7.0f);
    // Far more than the first block holds: a new block, the first one kept where it is.
    const std::span<float> large = ws.take<float>(1'000'000);
    std::fill(large.begin(), large.end(), 9.0f);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](float v) { return v == 7.0f; }));
}

TEST(Workspace, ARepeatedRedrawNeedsNoNewMemory) {
    const BarSeries bars = test::randomWalk(3000, 21);
    AnalysisParams p;
    p.GGBaseStocastico = 200;
    p.GGMediaStocastico = 3;
    p.GGBaseBollinger = 20;
    p.NSTDDEVBollinger = 2;
    p.AttivazioneTSPr = p.TipoTSPr = p.chart.tsPrimario = true;
    p.TSPrGGBaseRSI = p.TSPrGGBaseROC = p.TSPrGGMediaMROC = 14;
    p.chart.indicatore = 4;
    p.chart.bollingerBands = true;
    ChartSeries kept;
    Workspace ws;
    computeChartSeries(bars, p, bars.size(), kept, ws);
    const std::size_t capacity = ws.capacity();
    const float* equity = kept.equity.data();
    for (int run = 0; run < 3; ++run) computeChartSeries(bars, p, bars.size(), kept, ws);
    EXPECT_EQ(ws.capacity(), capacity);
    EXPECT_EQ(kept.equity.data(), equity);
}

TEST(ChartSeries, AKeptSeriesGivesWhatANewOneGives) {
    // Each step changes the series or a switch; every redraw into the kept series must equal a
    // redraw into new arrays. A value left over from the step before (a longer series, a switch
    // that was on, another oscillator) shows up as a difference.
    const BarSeries longer = test::randomWalk(400, 31);
    const BarSeries shorter = test::randomWalk(150, 32);
    AnalysisParams all;
    all.GGMediaM1 = 5;
    all.GGMediaM2 = 10;
    all.GGMediaM3 = 20;
    all.AttivazioneMM1 = all.AttivazioneMM2 = all.AttivazioneMM3 = true;
    all.GGBaseRSI = all.GGBaseROC = all.GGPistaC = all.GGBaseStocastico = all.GGBaseVolatilita = all.GGBaseADX = 14;
    all.GGMediaMRSI = all.GGMediaMROC = all.GGMediaMMACD = all.GGMediaPistaC = all.GGMediaStocastico = 9;
    all.GGMediaOBV = all.GGMediaVolatilita = all.GGMediaADX = all.GGMediaVolume = 9;
    all.GGBaseBollinger = 20;
    all.NSTDDEVBollinger = 2;
    all.AttivazioneTSPr = all.TipoTSPr = all.AttivazioneTSSec = true;
    all.TSPrGGBaseRSI = all.TSPrGGBaseROC = all.TSPrGGMediaMROC = 10;
    all.TSPrSogliaRSI = 50;
    all.TSSecSogliaPercRSI = all.TSSecSogliaPercADX = 10;
    all.chart = {0, true, true, true, true, true, true};
    AnalysisParams none = all;
    none.chart = {7, false, false, false, false, false, false};
    none.AttivazioneMM1 = none.AttivazioneMM2 = none.AttivazioneMM3 = false;
    AnalysisParams badPeriods = all;
    badPeriods.GGBaseRSI = 0;
    badPeriods.GGMediaVolume = -1;
    badPeriods.chart.indicatore = 0;

    struct Step {
        std::string name;
        const BarSeries* bars;
        AnalysisParams p;
        std::size_t displayed;
    };
    const std::vector<Step> steps = {
        {"everything on, long series", &longer, all, 300},
        {"shorter series", &shorter, all, 150},
        {"every switch off, ADX", &shorter, none, 100},
        {"longer again", &longer, all, 400},
        {"periods of 0 and below", &longer, badPeriods, 200},
        {"every oscillator in turn", &shorter, all, 120},
    };
    ChartSeries kept;
    Workspace ws;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const int last = s.name == "every oscillator in turn" ? 7 : s.p.chart.indicatore;
        for (int index = s.p.chart.indicatore; index <= last; ++index) {
            AnalysisParams p = s.p;
            p.chart.indicatore = index;
            computeChartSeries(*s.bars, p, s.displayed, kept, ws);
            const ChartSeries fresh = computeChartSeries(*s.bars, p, s.displayed);
            EXPECT_EQ(kept.codes, fresh.codes) << index;
            EXPECT_EQ(kept.oscillator.indicator, fresh.oscillator.indicator) << index;
            EXPECT_EQ(kept.oscillator.average, fresh.oscillator.average) << index;
            EXPECT_EQ(kept.oscillator.legend, fresh.oscillator.legend) << index;
            EXPECT_EQ(kept.oscillator.bounds.lower, fresh.oscillator.bounds.lower) << index;
            EXPECT_EQ(kept.oscillator.bounds.upper, fresh.oscillator.bounds.upper) << index;
            for (const auto member : {&ChartSeries::bollingerSuperiore, &ChartSeries::bollingerInferiore, &ChartSeries::sar,
                                      &ChartSeries::mm1, &ChartSeries::mm2, &ChartSeries::mm3, &ChartSeries::mediaVolume,
                                      &ChartSeries::equity})
                EXPECT_EQ(kept.*member, fresh.*member) << index;
        }
    }
}

}  // namespace
}  // namespace kalviren::analysis
