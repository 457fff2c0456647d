// The optimiser's trading simulation: the worked example in both accounting modes, commissions,
// the position left open at the last bar, long-and-short trading, rounding of genes, and the
// RSI/ROC system against a slow reference written from the rules.

#include "analysis/average.h"
#include "optimiser/optimiserrun.h"
#include "optimiser/simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kalviren::optimiser {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    const struct {
        double x, expected;
    } cases[] = {{2.5, 2}, {3.5, 4}, {14.5, 14}, {0.5, 0}, {1.5, 2}, {-2.5, -2}, {57.3, 57}, {12.8, 13}, {2.4999, 2}, {7, 7}};
    for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.x), c.expected) << c.x;
}

SystemParams averages(int m1, int m2) {
    SystemParams p;
    p.rsiRoc = false;
    p.mediaM1 = m1;
    p.mediaM2 = m2;
    return p;
}

// Averages 1 and 2 (alpha 2/3 for the second): over 12 12 12 8 10 13 11 the slow average is
// 12 12 12 9.33 9.78 11.93 11.31, so the close crosses above it at 10 (bar 4) and below at 11 (bar 6).
// With 8 10 after it, it falls below (no signal: it was below already) and crosses above at 10 (bar 8).
const std::vector<float> kOneTrade = {12, 12, 12, 8, 10, 13, 11};
const std::vector<float> kOpenAtEnd = {12, 12, 12, 8, 10, 13};
const std::vector<float> kTwoLongs = {12, 12, 12, 8, 10, 13, 11, 8, 10};

TEST(Simulation, AccountingTable) {
    const Commissions none{};
    const Commissions costs{5, 1, 3, 0.5f};
    const struct {
        const char* name;
        const std::vector<float>& closes;
        bool cumulative, longShort;
        Commissions commissions;
        double expected;
    } cases[] = {
        // The minimum commission of 2 on each side: Q = 2998/10 = 299.8.
        {"worked example, cumulative: 299.8*11 - 2", kOneTrade, true, false, none, 3295.8},
        {"worked example, simplified: 3000 + 299.8*(11-10)", kOneTrade, false, false, none, 3299.8},
        // X' = 3000 - 5, commission 29.95, Q = 2965.05/10 = 296.505.
        // Exit at 11: points 11 - 10 - 11*0.5*2/100 = 0.89.
        {"exit by signal, simplified, twice the exit rate", kOneTrade, false, false, costs, 3000 + 296.505 * 0.89},
        // Exit at 11: V = 11*296.505 - 3 = 3258.555, commission 0.5% of it, 16.292775.
        {"exit by signal, cumulative", kOneTrade, true, false, costs, 3258.555 - 16.292775},
        // Closed at the last close 13: points 13 - 10 - 13*(1 + 0.5)/100 = 2.805.
        {"open at the end, simplified, entry plus exit rate", kOpenAtEnd, false, false, costs, 3000 + 296.505 * 2.805},
        // V = 13*296.505 - 3 = 3851.565, commission 0.5% of it, 19.257825.
        {"open at the end, cumulative", kOpenAtEnd, true, false, costs, 3851.565 - 19.257825},
        // Second long at 10 closed at the end at 10: no points.
        {"two longs, simplified", kTwoLongs, false, false, none, 3299.8},
        // 3295.8 opens 3293.8/10 = 329.38 shares, closed at 10: 3293.8 - 2.
        {"two longs, cumulative", kTwoLongs, true, false, none, 3291.8},
        // The short opened at 11 is closed at 10: points 11 - 10 = 1 more.
        {"long and short, simplified", kTwoLongs, false, true, none, 3000 + 299.8 * 2},
        // Short: 3293.8 at 11 is 299.43636 shares; at 10 worth 3293.8 + 299.43636 - 2; the last long
        // opens with that less 2 and closes at the same price less 2 more.
        {"long and short, cumulative", kTwoLongs, true, true, none, 3293.8 + 3293.8 / 11 - 2 - 4},
    };
    for (const auto& c : cases) {
        IndicatorCache cache(c.closes);
        Scratch scratch;
        SimulationOptions options;
        options.capital = 3000;
        options.cumulative = c.cumulative;
        options.longShort = c.longShort;
        options.commissions = c.commissions;
        EXPECT_NEAR(simulate(cache, averages(1, 2), options, scratch), c.expected, 1e-6) << c.name;
        // The same from prepared series.
        cache.prepareAverage(1, 2);
        EXPECT_NEAR(simulate(cache, averages(1, 2), options, scratch), c.expected, 1e-6) << c.name << " (cached)";
    }
}

TEST(Simulation, TradeListAndStatistics) {
    IndicatorCache cache(kTwoLongs);
    Scratch scratch;
    SimulationOptions options;
    SimulationDetail detail;
    const double fitness = simulate(cache, averages(1, 2), options, scratch, &detail);
    ASSERT_EQ(detail.trades.size(), 2u);
    EXPECT_EQ(detail.trades[0].bar, 6u);
    EXPECT_TRUE(detail.trades[0].positive);   // 299.8*11 - 2 = 3295.8 >= 3000
    EXPECT_FALSE(detail.trades[1].positive);  // 299.8*10 - 2 = 2996 < 3000
    EXPECT_NEAR(detail.trades[0].returnPercent, 3295.8 / 30 - 100, 1e-9);
    // Bars 4..6 and 8 in the market: 4 of 9.
    EXPECT_EQ(detail.barsInMarket, 4);
    EXPECT_EQ(tradeLine(detail.trades[0], 46083), " 1             02/03/26          9.86");
    const QStringList lines = tradeStatistics(fitness, options, detail, kTwoLongs.size());
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Percentuale Totale di Rendimento:  9.99");
    EXPECT_EQ(lines[1], "Numero Operazioni Positive:  1    Media Rendimenti:  9.86 %");
    EXPECT_EQ(lines[2], "Numero Operazioni Negative:  1    Media Rendimenti:  -0.13 %");
    EXPECT_EQ(lines[4], "Percentuale Operazioni Positive:  50.00 %");
    EXPECT_EQ(lines[5], QString::fromUtf8("Percentuale Periodo di Liquidità:  55.56 %"));  // 100 - 4/0.09
}

TEST(Simulation, NoTradeKeepsTheCapital) {
    const std::vector<float> flat(50, 10.0f);
    IndicatorCache cache(flat);
    Scratch scratch;
    SimulationOptions options;
    options.capital = 2500;
    SimulationDetail detail;
    EXPECT_EQ(simulate(cache, averages(3, 7), options, scratch, &detail), 2500.0);
    const QStringList lines = tradeStatistics(2500, options, detail, flat.size());
    EXPECT_EQ(lines[4], "Percentuale Operazioni Positive:  50.00 %");
    EXPECT_EQ(lines[5], QString::fromUtf8("Percentuale Periodo di Liquidità:  100.00 %"));
    // Periods below 1, or so long that no bar is left to trade, never trade.
    EXPECT_EQ(simulate(cache, averages(0, 7), options, scratch), 2500.0);
    EXPECT_EQ(simulate(cache, averages(3, 49), options, scratch), 2500.0);
}

// The RSI/ROC system written straight from its rules, in double where the rules allow it, for the
// entry and exit bars.
std::vector<std::size_t> referenceTradeBars(const std::vector<float>& c, int b, float s, int q, int m) {
    const std::size_t n = c.size();
    std::vector<float> rsi(n, 50), roc(n, 0), mroc(n);
    for (std::size_t i = static_cast<std::size_t>(b); i < n; ++i) {
        double up = 0, down = 0;
        for (std::size_t k = i - static_cast<std::size_t>(b) + 1; k <= i; ++k) {
            const double d = static_cast<double>(c[k]) - c[k - 1];
            (d > 0 ? up : down) += std::abs(d);
        }
        rsi[i] = up != 0 && down != 0 ? static_cast<float>(100 - 100 / (1 + up / down)) : up != 0 ? 100.0f : down != 0 ? 0.0f : 50.0f;
    }
    for (std::size_t i = static_cast<std::size_t>(q); i < n; ++i)
        roc[i] = static_cast<float>(100.0 * (static_cast<double>(c[i]) - c[i - static_cast<std::size_t>(q)]) /
                                    c[i - static_cast<std::size_t>(q)]);
    analysis::seededAverage64(roc, m, mroc);
    std::vector<std::size_t> bars;
    bool isLong = false;
    for (std::size_t i = static_cast<std::size_t>(std::max({b, q, m})) + 1; i < n; ++i) {
        if (!isLong && rsi[i] > s && roc[i] > mroc[i] && c[i] > c[i - 1]) isLong = true, bars.push_back(i);
        else if (isLong && roc[i] < mroc[i]) isLong = false, bars.push_back(i);
    }
    return bars;
}

TEST(Simulation, RsiRocSystemFollowsItsRules) {
    std::mt19937 engine(7);
    std::normal_distribution<float> step(0.0f, 1.0f);
    std::vector<float> closes{50};
    for (int i = 1; i < 400; ++i) closes.push_back(std::max(1.0f, closes.back() + step(engine)));
    IndicatorCache cache(closes);
    cache.prepareRsi(5, 30);
    cache.prepareRoc(5, 30);
    Scratch scratch;
    const struct {
        int b;
        float s;
        int q, m;
    } cases[] = {{14, 50, 10, 9}, {5, 40, 20, 30}, {30, 60, 5, 5}, {9, 45, 12, 40}};
    int trades = 0;
    for (const auto& c : cases) {
        SystemParams p{true, c.b, c.s, c.q, c.m, 0, 0};
        SimulationDetail detail;
        SimulationOptions options;
        options.cumulative = true;
        simulate(cache, p, options, scratch, &detail);
        const auto expected = referenceTradeBars(closes, c.b, c.s, c.q, c.m);
        std::vector<std::size_t> got;
        for (const ClosedTrade& t : detail.trades) got.push_back(t.bar);
        // Each closed trade ends on an exit bar of the reference (entries are odd positions).
        std::vector<std::size_t> exits;
        for (std::size_t k = 1; k < expected.size(); k += 2) exits.push_back(expected[k]);
        if (expected.size() % 2 == 1) exits.push_back(closes.size() - 1);  // closed at the last bar
        EXPECT_EQ(got, exits) << c.b << " " << c.s << " " << c.q << " " << c.m;
        trades += static_cast<int>(got.size());
    }
    EXPECT_GT(trades, 10);  // the series does trade
}

}  // namespace
}  // namespace kalviren::optimiser
