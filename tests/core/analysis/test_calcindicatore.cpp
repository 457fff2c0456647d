// CalcIndicatore and the registry: list texts, kind codes, legend suffixes, the oscillator pane's
// scale bounds over the displayed bars, the start values of the drawn lines, and what an index
// outside the list does.

#include "analysis/calcindicatore.h"
#include "analysis/chartseries.h"
#include "analysis/registry.h"
#include "analysis/tradingsystems.h"
#include "core/analysis/analysistest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalviren::analysis {
namespace {

using namespace test;

AnalysisParams usualParams() {
    AnalysisParams p;
    p.GGBaseRSI = 14;
    p.GGMediaMRSI = 9;
    p.GGBaseROC = 10;
    p.GGMediaMROC = 8;
    p.GGMediaMMACD = 7;
    p.GGPistaC = 20;
    p.GGMediaPistaC = 6;
    p.GGBaseStocastico = 5;
    p.GGMediaStocastico = 3;
    p.GGMediaOBV = 21;
    p.GGBaseVolatilita = 30;
    p.GGMediaVolatilita = 4;
    p.GGBaseADX = 13;
    p.GGMediaADX = 12;
    return p;
}

TEST(Registry, NamesEveryOscillatorOfTheList) {
    struct Row {
        const char* text;
        int kind;
        ScaleKind scale;
        BaseLine baseLine;  // where the chart's oscillator bars start
        float baseLevel;
        const char* legend;
        std::int32_t addend;
        int warmUp;
    };
    const std::vector<Row> rows = {
        {"RSI", 1, ScaleKind::Fixed0To100, BaseLine::Centre, 0, ",   RSI base 14g + Media Mobile a 9g", 10, 14},
        {"ROC", 2, ScaleKind::Symmetric, BaseLine::Centre, 0, ",   ROC base 10g + Media Mobile a 8g", 100, 10},
        {"MACD", 3, ScaleKind::Symmetric, BaseLine::Centre, 0, ",   MACD + Media Mobile a 7g", 1'000, 26},
        {"Pista Ciclica", 4, ScaleKind::Symmetric, BaseLine::Centre, 0,
         ",   Pista Ciclica base 20g + Media Mobile a 6g", 10'000, 20},
        {"Stocastico", 5, ScaleKind::Fixed0To100, BaseLine::Centre, 0, ",   Stocastico base 5g + Media Mobile a 3g",
         100'000, 5},
        {"OBV", 6, ScaleKind::MinMax, BaseLine::Bottom, 0, ",   OBV + Media Mobile a 21g", 1'000'000, 21},
        {"Volatilità Storica", 7, ScaleKind::MinMax, BaseLine::Bottom, 0, ",   Volatilità base 30g + Media Mobile a 4g",
         10'000'000, 30},
        {"ADX", 8, ScaleKind::MinMax, BaseLine::Level, 30, ",   ADX base 13g + Media Mobile a 12g", 100'000'000, 13},
    };
    const AnalysisParams p = usualParams();
    ASSERT_EQ(oscillators().size(), rows.size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
        SCOPED_TRACE(rows[j].text);
        const OscillatorDef* def = findOscillator(static_cast<int>(j));
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->listIndex, static_cast<int>(j));
        EXPECT_EQ(def->text, rows[j].text);
        EXPECT_EQ(def->kind, rows[j].kind);
        EXPECT_EQ(def->scale, rows[j].scale);
        EXPECT_EQ(def->baseLine, rows[j].baseLine);
        EXPECT_EQ(def->baseLevel, rows[j].baseLevel);
        EXPECT_EQ(legendSuffix(*def, p), rows[j].legend);
        EXPECT_EQ(def->buyAddend, rows[j].addend);
        EXPECT_EQ(warmUp(*def, p), rows[j].warmUp);
    }
    EXPECT_EQ(findOscillator(-1), nullptr);
    EXPECT_EQ(findOscillator(8), nullptr);

    // The warm-up is the larger of the two periods: a long MACD signal or OBV average decides it.
    AnalysisParams longAverages = p;
    longAverages.GGMediaMMACD = 40;
    longAverages.GGMediaOBV = 1;
    EXPECT_EQ(warmUp(*findOscillator(2), longAverages), 40);
    EXPECT_EQ(warmUp(*findOscillator(5), longAverages), 1);
}

TEST(ScaleBounds, SearchesTheDisplayedBarsAndAdjustsByKind) {
    struct Case {
        std::string name;
        ScaleKind kind;
        std::vector<float> indicator, average;
        std::size_t from;
        ScaleBounds expected;
    };
    const std::vector<Case> cases = {
        {"fixed: no search", ScaleKind::Fixed0To100, {-20, 300}, {0, 0}, 0, {0, 100}},
        {"symmetric, every value 0", ScaleKind::Symmetric, {0, 0, 0}, {0, 0, 0}, 0, {-5, 5}},
        {"symmetric, -3 to 7", ScaleKind::Symmetric, {-3, 2, 7}, {1, -1, 0}, 0, {-7, 7}},
        {"symmetric, the average decides", ScaleKind::Symmetric, {1, 2}, {-9, 0}, 0, {-9, 9}},
        {"min-max ignores 0 for the lower bound", ScaleKind::MinMax, {0, 4, 9}, {5, 0, 6}, 0, {4, 9}},
        // The upper bound starts at 0, so a series below 0 keeps it there.
        {"min-max below zero", ScaleKind::MinMax, {-3, -1}, {-2, -2}, 0, {-3, 0}},
        {"min-max, every value 0", ScaleKind::MinMax, {0, 0}, {0, 0}, 0, {-5, 5}},
        // Bars before `from` (the warm-up history) take no part.
        {"only from the first drawn bar", ScaleKind::MinMax, {100, 2, 3}, {-50, 2, 4}, 1, {2, 4}},
        {"from past the end", ScaleKind::Symmetric, {1, 2}, {1, 2}, 5, {-5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScaleBounds b = scaleBounds(c.kind, c.indicator, c.average, c.from);
        EXPECT_EQ(b.lower, c.expected.lower);
        EXPECT_EQ(b.upper, c.expected.upper);
    }
}

TEST(CalcIndicatore, BoundsAndStartValuesComeFromBarKMinusDOn) {
    // ROC with N = 1 over closes 10, 20, 10, 11, 11: ROC 0, 100, -50, 10, 0. Average period 1:
    // the same values. Showing D = 3 bars (3..5), the search starts at bar K - D = 2: -50 ... 100,
    // made symmetric -100 ... 100; the start values are those of bar 2. With D = 2 it starts at bar
    // 3: -50 ... 10, so -50 ... 50. With D = K (or more) the search covers every bar from bar 1.
    const auto bars = test::fromCloses({10, 20, 10, 11, 11});
    AnalysisParams p;
    p.chart.indicatore = 1;
    p.GGBaseROC = 1;
    p.GGMediaMROC = 1;
    struct Case {
        std::size_t displayed;
        ScaleBounds bounds;
        float start;
    };
    for (const Case& c : std::vector<Case>{{3, {-100, 100}, 100}, {2, {-50, 50}, -50}, {5, {-100, 100}, 0}, {9, {-100, 100}, 0}}) {
        SCOPED_TRACE(c.displayed);
        const IndicatorResult r = computeOscillator(bars, p, c.displayed);
        EXPECT_EQ(r.kind, 2);
        EXPECT_EQ(r.bounds.lower, c.bounds.lower);
        EXPECT_EQ(r.bounds.upper, c.bounds.upper);
        EXPECT_EQ(r.startIndicator, c.start);
        EXPECT_EQ(r.startAverage, c.start);
        // The legend suffix comes with the chart's series.
        EXPECT_EQ(computeChartSeries(bars, p, c.displayed).oscillator.legend, ",   ROC base 1g + Media Mobile a 1g");
    }
}

TEST(CalcIndicatore, MarksBar1AndRunsTheSecondarySystemOnlyWhenBothSwitchesAreOn) {
    const auto bars = test::randomWalk(80, 9);
    AnalysisParams p = usualParams();
    p.chart.indicatore = 0;
    struct Case {
        bool checked, active, signals;
    };
    for (const Case& c : std::vector<Case>{{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}}) {
        SCOPED_TRACE(std::to_string(c.checked) + std::to_string(c.active));
        p.chart.tsSecondario = c.checked;
        p.AttivazioneTSSec = c.active;
        std::vector<std::int32_t> codes(bars.size(), 7);  // whatever the primary system left
        CalcIndicatore(bars, p, bars.size(), codes);
        EXPECT_EQ(codes[0], kWarmUpCode);
        if (!c.signals) {  // nothing but bar 1 changes
            EXPECT_EQ(std::vector<std::int32_t>(codes.begin() + 1, codes.end()), std::vector<std::int32_t>(bars.size() - 1, 7));
            continue;
        }
        // The secondary warm-up (RSI 14) replaces bars 2..14; later bars gain 10 on a buy, 20 on a sell.
        for (std::size_t t = 1; t < 14; ++t) EXPECT_EQ(codes[t], kWarmUpCode) << "bar " << t + 1;
        int buys = 0, sells = 0;
        for (std::size_t t = 14; t < codes.size(); ++t) {
            EXPECT_TRUE(codes[t] == 7 || codes[t] == 17 || codes[t] == 27) << "bar " << t + 1 << ": " << codes[t];
            buys += codes[t] == 17;
            sells += codes[t] == 27;
        }
        EXPECT_GT(buys, 0);
        EXPECT_GT(sells, 0);
    }
}

TEST(CalcIndicatore, AnIndexOutsideTheListComputesNothing) {
    const auto bars = test::randomWalk(30, 2);
    AnalysisParams p = usualParams();
    p.chart.tsSecondario = p.AttivazioneTSSec = true;
    for (const int index : {-1, 8, 100}) {
        SCOPED_TRACE(index);
        p.chart.indicatore = index;
        std::vector<std::int32_t> codes(bars.size(), 5);
        const IndicatorResult r = CalcIndicatore(bars, p, bars.size(), codes);
        EXPECT_EQ(r.kind, 0);
        EXPECT_EQ(computeChartSeries(bars, p, bars.size()).oscillator.legend, "");
        EXPECT_EQ(r.indicator, std::vector<float>(bars.size(), 0.0f));
        EXPECT_EQ(r.average, std::vector<float>(bars.size(), 0.0f));
        EXPECT_EQ(codes, std::vector<std::int32_t>(bars.size(), 5));
    }
}

TEST(CalcIndicatore, AnEmptySeriesComputesNothing) {
    AnalysisParams p = usualParams();
    p.chart.tsSecondario = p.AttivazioneTSSec = true;
    for (const OscillatorDef& def : oscillators()) {
        p.chart.indicatore = def.listIndex;
        std::vector<std::int32_t> codes;
        const IndicatorResult r = CalcIndicatore({}, p, 0, codes);
        EXPECT_TRUE(r.indicator.empty() && r.average.empty()) << def.text;
        EXPECT_EQ(r.kind, def.kind);
    }
}

}  // namespace
}  // namespace kalviren::analysis
