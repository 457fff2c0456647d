// The window oscillators (RSI, stochastic, volatility) and the Bollinger bands run in O(K) with
// window sums and monotonic queues. Here each is recomputed by its literal K*N form, summing every
// window afresh, and the fast values must lie within 1e-5 relative of the literal ones on a long
// random walk (flat stretches included, where exact 0, 50 and 100 must come out exactly).

#include "analysis/average.h"
#include "analysis/indicators.h"
#include "analysis/overlays.h"
#include "core/analysis/analysistest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kalviren::analysis {
namespace {

using namespace test;

// ---- The literal forms, 1-based as the formulas are written ----------------------------------

double c(const BarSeries& bars, std::size_t i) { return bars.chiusura[i - 1]; }

std::vector<float> literalRSI(const BarSeries& bars, std::size_t n) {
    const std::size_t k = bars.size();
    std::vector<float> out(k);
    for (std::size_t i = 1; i <= k; ++i) {
        if (i <= n) {
            out[i - 1] = 50;
            continue;
        }
        double g = 0, l = 0;
        for (std::size_t j = i - n + 1; j <= i; ++j) {
            const double change = c(bars, j) - c(bars, j - 1);
            if (change > 0) g += change;
            if (change < 0) l -= change;
        }
        if (l == 0 && g != 0)
            out[i - 1] = 100;
        else if (g == 0 && l != 0)
            out[i - 1] = 0;
        else if (g == 0 && l == 0)
            out[i - 1] = 50;
        else
            out[i - 1] = static_cast<float>(100 - 100 / (1 + g / l));
    }
    return out;
}

std::vector<float> literalStocasticoRaw(const BarSeries& bars, std::size_t n) {
    const std::size_t k = bars.size();
    std::vector<float> r(k);
    for (std::size_t i = 1; i <= k; ++i) {
        if (i <= n) {
            r[i - 1] = 50;
            continue;
        }
        float h = 0, lo = 10'000'000;
        for (std::size_t j = i - n + 1; j <= i; ++j) {
            if (bars.chiusura[j - 1] > h) h = bars.chiusura[j - 1];
            if (bars.chiusura[j - 1] < lo) lo = bars.chiusura[j - 1];
        }
        r[i - 1] = h == lo ? r[i - 2] : static_cast<float>(100 * (c(bars, i) - lo) / (static_cast<double>(h) - lo));
    }
    return r;
}

// The mean of x over the window ending at each bar (x[1] before bar n) and the deviation of each
// value from the mean of its own bar: sqrt(sum of squares / n).
struct MeanAndDeviation {
    std::vector<float> mean;
    std::vector<double> deviation;
};
MeanAndDeviation literalMeanAndDeviation(const std::vector<double>& x, std::size_t n) {
    const std::size_t k = x.size();
    MeanAndDeviation r{std::vector<float>(k), std::vector<double>(k)};
    for (std::size_t i = 1; i <= k; ++i) {
        double sum = 0;
        if (i >= n)
            for (std::size_t j = i - n + 1; j <= i; ++j) sum += x[j - 1];
        r.mean[i - 1] = i >= n ? static_cast<float>(sum / static_cast<double>(n)) : static_cast<float>(x[0]);
    }
    for (std::size_t i = n; i <= k; ++i) {
        double squares = 0;
        for (std::size_t j = i - n + 1; j <= i; ++j) {
            const double d = x[j - 1] - r.mean[j - 1];
            squares += d * d;
        }
        r.deviation[i - 1] = std::sqrt(squares / static_cast<double>(n));
    }
    return r;
}

std::vector<float> literalVolatilita(const BarSeries& bars, std::size_t n) {
    const std::vector<double> d(bars.differenza.begin(), bars.differenza.end());
    const MeanAndDeviation md = literalMeanAndDeviation(d, n);
    std::vector<float> out(bars.size());
    for (std::size_t i = 1; i <= bars.size(); ++i)
        out[i - 1] = i >= n ? static_cast<float>(md.deviation[i - 1] * std::sqrt(252.0)) : md.mean[i - 1];
    return out;
}

BollingerBands literalBollinger(const BarSeries& bars, std::size_t n, float k) {
    const std::vector<double> close(bars.chiusura.begin(), bars.chiusura.end());
    const MeanAndDeviation md = literalMeanAndDeviation(close, n);
    BollingerBands out{std::vector<float>(bars.size()), std::vector<float>(bars.size())};
    for (std::size_t i = 1; i <= bars.size(); ++i) {
        const double width = i >= n ? static_cast<double>(k) * md.deviation[i - 1] : 0.0;
        out.superiore[i - 1] = static_cast<float>(md.mean[i - 1] + width);
        out.inferiore[i - 1] = static_cast<float>(md.mean[i - 1] - width);
    }
    return out;
}

// ---- The comparison ----------------------------------------------------------------------------

void expectWithin(const std::vector<float>& fast, const std::vector<float>& literal, const std::string& what) {
    ASSERT_EQ(fast.size(), literal.size()) << what;
    int reported = 0;
    for (std::size_t t = 0; t < fast.size(); ++t) {
        const double a = fast[t], b = literal[t];
        const double allowed = 1e-5 * std::max(std::fabs(a), std::fabs(b));
        if (std::fabs(a - b) > allowed && reported++ < 5)
            ADD_FAILURE() << what << ", bar " << t + 1 << ": " << a << " against " << b;
    }
}

class LiteralForms : public ::testing::Test {
protected:
    static constexpr std::size_t kBars = 3000;
    const BarSeries bars = test::randomWalk(kBars, 20240612);
    // Short, usual, long, and as long as the series or longer.
    const std::vector<int> periods = {1, 2, 3, 14, 200, 2999, 3000, 3005};
};

TEST_F(LiteralForms, RSI) {
    for (const int n : periods) {
        const std::string what = "RSI " + std::to_string(n);
        const std::vector<float> literal = literalRSI(bars, static_cast<std::size_t>(n));
        expectWithin(rsi(bars, n), literal, what);
        AnalysisParams p;
        p.GGBaseRSI = static_cast<std::int16_t>(n);
        p.GGMediaMRSI = 9;
        expectWithin(calcRSI(bars, p).average, seededAverage32(literal, 9), what + " average");
    }
}

TEST_F(LiteralForms, Stocastico) {
    for (const int n : periods) {
        const std::string what = "Stocastico " + std::to_string(n);
        const std::vector<float> literal = literalStocasticoRaw(bars, static_cast<std::size_t>(n));
        // The queues find the same extremes as the search, so the values are the same floats.
        EXPECT_EQ(stocasticoRaw(bars, n), literal) << what;
        AnalysisParams p;
        p.GGBaseStocastico = static_cast<std::int16_t>(n);
        p.GGMediaStocastico = 3;
        const OscillatorSeries s = calcStocastico(bars, p);
        EXPECT_EQ(s.indicator, seededAverage32(literal, 3)) << what;
        EXPECT_EQ(s.average, seededAverage32(seededAverage32(literal, 3), 3)) << what;
    }
}

TEST_F(LiteralForms, Volatilita) {
    for (const int n : periods) {
        const std::string what = "Volatilita " + std::to_string(n);
        const std::vector<float> literal = literalVolatilita(bars, static_cast<std::size_t>(n));
        expectWithin(volatilita(bars, n), literal, what);
        AnalysisParams p;
        p.GGBaseVolatilita = static_cast<std::int16_t>(n);
        p.GGMediaVolatilita = 9;
        expectWithin(calcVolatilita(bars, p).average, seededAverage32(literal, 9), what + " average");
    }
}

TEST_F(LiteralForms, Bollinger) {
    for (const int n : periods) {
        const std::string what = "Bollinger " + std::to_string(n);
        const BollingerBands fast = bollingerBands(bars, n, 2.0f);
        const BollingerBands literal = literalBollinger(bars, static_cast<std::size_t>(n), 2.0f);
        expectWithin(fast.superiore, literal.superiore, what + " superiore");
        expectWithin(fast.inferiore, literal.inferiore, what + " inferiore");
    }
}

TEST_F(LiteralForms, TheRandomWalkReachesTheExactCases) {
    // The flat stretches give RSI windows without any change, stochastic windows with an equal
    // highest and lowest close and volatility windows of zero changes from zero means; the
    // comparisons above then demand exact equality there.
    const std::vector<float> r = rsi(bars, 14);
    EXPECT_NE(std::find(r.begin() + 14, r.end(), 50.0f), r.end());
    const std::vector<float> v = volatilita(bars, 3);
    EXPECT_NE(std::find(v.begin() + 3, v.end(), 0.0f), v.end());
}

}  // namespace
}  // namespace kalviren::analysis
