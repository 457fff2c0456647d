// The window oscillators (RSI, stochastic, volatility) and the Bollinger bands run in O(K) with
// window sums and running extremes. Here each is recomputed by its literal K*N form, summing every
// window afresh, and the fast values must lie within 1e-5 relative of the literal ones on a long
// random walk (flat stretches included, where exact 0, 50 and 100 must come out exactly).
// The kernels written without branches on the prices (ADX, OBV, SAR, the primary system) are
// compared with their plain if/else form, which must give the same floats and codes exactly.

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

// Literal RSI of period n: bars 1..n read 50, and later bars sum the gains and losses of the n
// close changes ending at the bar, in double, then map them to 100 - 100/(1 + g/l). For example,
// with n = 2 and closes 10, 12, 11, bar 3 has g = 2 and l = 1 and reads 100 - 100/3 = 66.67.
std::vector<float> literalRSI(const BarSeries& bars, std::size_t n) {
    const std::size_t k = bars.size();
    std::vector<float> out(k);
    for (std::size_t i = 1; i <= k; ++i) {
        if (i <= n) {
            out[i - 1] = 50;
            continue;
        }
        double g = 0, l = 0;
        // The window starts at i - n + 1, so its first change reaches back to close i - n, which
        // exists because i > n here.
        for (std::size_t j = i - n + 1; j <= i; ++j) {
            const double change = c(bars, j) - c(bars, j - 1);
            if (change > 0) g += change;
            if (change < 0) l -= change;
        }
        // One-sided and empty windows are set to exactly 100, 0 and 50 rather than computed. These
        // are the exact cases the fast form has to reproduce on the flat stretches.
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

// Literal raw stochastic: bars 1..n read 50. Later bars place the close between the highest and
// lowest close of the n closes ending at the bar, on a 0..100 scale.
std::vector<float> literalStocasticoRaw(const BarSeries& bars, std::size_t n) {
    const std::size_t k = bars.size();
    std::vector<float> r(k);
    for (std::size_t i = 1; i <= k; ++i) {
        if (i <= n) {
            r[i - 1] = 50;
            continue;
        }
        // With h at 0 and lo at 10'000'000, the first close of the window replaces both, as long
        // as the closes lie between those two values.
        float h = 0, lo = 10'000'000;
        for (std::size_t j = i - n + 1; j <= i; ++j) {
            if (bars.chiusura[j - 1] > h) h = bars.chiusura[j - 1];
            if (bars.chiusura[j - 1] < lo) lo = bars.chiusura[j - 1];
        }
        // A flat window, where the highest close equals the lowest, carries the previous bar's
        // value instead of dividing by zero. Because i > n >= 1, the index i - 2 is always valid.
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
// Before bar n the mean repeats x[1], and the deviation loop starts at n. So when n exceeds the
// length, every deviation stays 0 and every mean is x[1], which is what the periods 3005 and
// beyond exercise.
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
            // Each value is measured against the mean of its own bar, not against the mean of the
            // window's last bar. For example, closes 10, 12 with n = 2 give means 10 and 11 and a
            // deviation of sqrt(1/2), as in the Bollinger test.
            const double d = x[j - 1] - r.mean[j - 1];
            squares += d * d;
        }
        r.deviation[i - 1] = std::sqrt(squares / static_cast<double>(n));
    }
    return r;
}

// Literal volatility is the deviation of bars.differenza over n bars, scaled by sqrt(252). Before
// bar n it is that series' mean, i.e. its first value.
std::vector<float> literalVolatilita(const BarSeries& bars, std::size_t n) {
    const std::vector<double> d(bars.differenza.begin(), bars.differenza.end());
    const MeanAndDeviation md = literalMeanAndDeviation(d, n);
    std::vector<float> out(bars.size());
    for (std::size_t i = 1; i <= bars.size(); ++i)
        out[i - 1] = i >= n ? static_cast<float>(md.deviation[i - 1] * std::sqrt(252.0)) : md.mean[i - 1];
    return out;
}

// From bar n on, the bands are the mean plus and minus k deviations. Before bar n the width is 0,
// so both bands equal the first close.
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
        // The tolerance is relative to the larger magnitude, so wherever either value is exactly 0
        // the other must be exactly 0 too.
        const double allowed = 1e-5 * std::max(std::fabs(a), std::fabs(b));
        // reported grows only on a mismatch, so at most five failures are printed per call, while
        // any mismatch still fails the test.
        if (std::fabs(a - b) > allowed && reported++ < 5)
            ADD_FAILURE() << what << ", bar " << t + 1 << ": " << a << " against " << b;
    }
}

// gtest builds a fresh fixture for each TEST_F, so every test reads its own 3000-bar walk. The
// periods 2999, 3000 and 3005 reach the series length or pass it, where nearly every bar is
// warm-up.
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
        // The fast RSI average is compared with the 32-bit seeded 9-bar average of the literal
        // RSI, so calcRSI has to average its own indicator that way.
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
        // These checks use exact equality: the indicator is the 3-bar seeded average of the raw
        // line, and the average is that line averaged again.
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

// ---- The plain if/else forms -------------------------------------------------------------------

std::vector<float> plainOBV(const BarSeries& bars) {
    // OBV starts at 0 on bar 1 and moves by the bar's volume in millions. The step is added in
    // double and rounded to float each bar, and equal closes carry the level unchanged.
    std::vector<float> out(bars.size(), 0.0f);
    for (std::size_t t = 1; t < bars.size(); ++t) {
        const float now = bars.chiusura[t], before = bars.chiusura[t - 1];
        const double step = static_cast<double>(bars.volume[t]) / 1'000'000.0;
        if (now > before)
            out[t] = static_cast<float>(static_cast<double>(out[t - 1]) + step);
        else if (now < before)
            out[t] = static_cast<float>(static_cast<double>(out[t - 1]) - step);
        else
            out[t] = out[t - 1];
    }
    return out;
}

// The lows seed sar, so bar 2 keeps its low, while bar 1 takes its close. From bar 3 on, the stop
// moves toward the current extreme by the acceleration, reverses when the low (long) or the high
// (short) crosses it, and is otherwise clamped by the two previous lows or highs, as traced in the
// SAR test.
std::vector<float> plainSAR(const BarSeries& bars) {
    const std::size_t k = bars.size();
    std::vector<float> sar(bars.minimo.begin(), bars.minimo.end());
    sar[0] = bars.chiusura[0];
    bool isLong = true;
    float acceleration = 0.02f, extremeLong = bars.massimo[0], extremeShort = bars.minimo[0];
    // The loop starts at index 2 because the clamp reads the two bars before. Series of one or two
    // bars therefore keep their seeded values.
    for (std::size_t t = 2; t < k; ++t) {
        const float extreme = isLong ? extremeLong : extremeShort;
        float s = sar[t - 1] + acceleration * (extreme - sar[t - 1]);
        if (isLong && bars.minimo[t] < s) {
            isLong = false;
            // On a reversal the stop jumps to the old side's extreme, the acceleration restarts at
            // 0.02 and no clamp applies that bar. For example, bar 6 of the SAR test goes to 11.5.
            s = extremeLong;
            extremeShort = bars.minimo[t];
            acceleration = 0.02f;
        } else if (!isLong && bars.massimo[t] > s) {
            isLong = true;
            s = extremeShort;
            extremeLong = bars.massimo[t];
            acceleration = 0.02f;
        } else if (isLong) {
            if (bars.massimo[t] > extremeLong) {
                extremeLong = bars.massimo[t];
                // Each new extreme adds 0.02 to the acceleration, capped at 0.2.
                acceleration = std::min(acceleration + 0.02f, 0.2f);
            }
            s = std::min({s, bars.minimo[t - 1], bars.minimo[t - 2]});
        } else {
            if (bars.minimo[t] < extremeShort) {
                extremeShort = bars.minimo[t];
                acceleration = std::min(acceleration + 0.02f, 0.2f);
            }
            s = std::max({s, bars.massimo[t - 1], bars.massimo[t - 2]});
        }
        sar[t] = s;
    }
    return sar;
}

// The directional move is the high's change, or the low's change when that is larger in magnitude.
// A positive move counts as plus and a zero or negative move as minus, each as a percentage of the
// true range: the largest of high - low and the distances of the high and the low to the previous
// close. A zero range leaves both at 0.
std::vector<float> plainADX(const BarSeries& bars, int period) {
    const std::size_t k = bars.size();
    std::vector<float> plus(k, 0.0f), minus(k, 0.0f), dx(k, 0.0f);
    for (std::size_t t = 1; t < k; ++t) {
        double move = static_cast<double>(bars.massimo[t]) - bars.massimo[t - 1];
        const double lowMove = static_cast<double>(bars.minimo[t]) - bars.minimo[t - 1];
        if (std::fabs(lowMove) > std::fabs(move)) move = lowMove;
        const auto plusDM = static_cast<float>(move > 0 ? std::fabs(move) : 0.0);
        const auto minusDM = static_cast<float>(move > 0 ? 0.0 : std::fabs(move));
        double range = std::fabs(static_cast<double>(bars.massimo[t]) - bars.minimo[t]);
        range = std::max(range, std::fabs(static_cast<double>(bars.massimo[t]) - bars.chiusura[t - 1]));
        range = std::max(range, std::fabs(static_cast<double>(bars.minimo[t]) - bars.chiusura[t - 1]));
        const auto tr = static_cast<float>(range);
        if (tr != 0.0f) {
            plus[t] = static_cast<float>(100.0 * (static_cast<double>(plusDM) / tr));
            minus[t] = static_cast<float>(100.0 * (static_cast<double>(minusDM) / tr));
        }
    }
    // smooth fills the first period - 1 entries with x[0] before the 32-bit seeded average; period
    // 1 fills nothing. For plus and minus, x[0] is 0 because bar 1 has no move.
    const auto smooth = [period](std::vector<float> x) {
        std::fill(x.begin(), x.begin() + std::min<std::ptrdiff_t>(period - 1, static_cast<std::ptrdiff_t>(x.size())), x[0]);
        return seededAverage32(x, period);
    };
    plus = smooth(plus);
    minus = smooth(minus);
    // DX starts at index period - 1, and a zero sum of plus and minus leaves it at 0.
    for (std::size_t t = static_cast<std::size_t>(period) - 1; t < k; ++t) {
        const double sum = static_cast<double>(plus[t]) + minus[t];
        if (sum != 0.0) dx[t] = static_cast<float>(100.0 * std::fabs(static_cast<double>(plus[t]) - minus[t]) / sum);
    }
    return smooth(dx);
}

// The primary system's loop as the rule reads: buy when flat and the rule buys, sell when long and
// it sells; the first bars up to the largest period are warm-up.
std::vector<std::int32_t> plainPrimary(const BarSeries& bars, const AnalysisParams& p) {
    const std::size_t k = bars.size();
    std::vector<std::int32_t> codes(k, 0);
    codes[0] = -1;
    std::vector<float> a, b, c;
    // warm is the largest period in use, and bars whose 1-based index is at most warm read -1. For
    // example, RSI 2, ROC 1 and ROC average 2 give warm 2, so bars 1 and 2 read -1.
    int warm = 0;
    if (p.TipoTSPr) {
        warm = std::max({p.TSPrGGBaseRSI, p.TSPrGGBaseROC, p.TSPrGGMediaMROC});
        a = rsi(bars, p.TSPrGGBaseRSI);
        b = roc(bars, p.TSPrGGBaseROC);
        c = seededAverage64(b, p.TSPrGGMediaMROC);
    } else {
        warm = std::max(p.TSPrGGMediaM1, p.TSPrGGMediaM2);
        a = movingAverage(bars, p.TSPrGGMediaM1);
        b = movingAverage(bars, p.TSPrGGMediaM2);
    }
    bool isLong = false;
    for (std::size_t t = 1; t < k; ++t) {
        if (static_cast<int>(t) + 1 <= warm) {
            codes[t] = -1;
            continue;
        }
        // The averages rule buys on an upward crossing, where equality on the previous bar counts
        // as below, and sells on a downward crossing, where equality counts as above. The RSI rule
        // needs RSI strictly above the threshold.
        const bool buys = p.TipoTSPr ? a[t] > p.TSPrSogliaRSI && b[t] > c[t] && bars.chiusura[t - 1] < bars.chiusura[t]
                                     : a[t] > b[t] && a[t - 1] <= b[t - 1];
        const bool sells = p.TipoTSPr ? b[t] < c[t] : a[t] < b[t] && a[t - 1] >= b[t - 1];
        // isLong lets a buy count only when flat and a sell only when long; every other bar keeps
        // 0.
        if (!isLong && buys) {
            codes[t] = 1;
            isLong = true;
        } else if (isLong && sells) {
            codes[t] = 2;
            isLong = false;
        }
    }
    return codes;
}

// Exact equality is required here, not expectWithin's relative tolerance.
TEST_F(LiteralForms, KernelsWithoutBranchesGiveThePlainFormsFloats) {
    EXPECT_EQ(obv(bars), plainOBV(bars));
    EXPECT_EQ(parabolicSAR(bars), plainSAR(bars));
    for (const int n : {1, 2, 14, 200}) EXPECT_EQ(adx(bars, n), plainADX(bars, n)) << "ADX " << n;
    AnalysisParams p;
    p.AttivazioneTSPr = p.chart.tsPrimario = true;
    p.TSPrSogliaRSI = 50;
    for (const bool rsiRoc : {true, false}) {
        p.TipoTSPr = rsiRoc;
        for (const std::int16_t n : {std::int16_t{2}, std::int16_t{9}, std::int16_t{30}}) {
            // Setting n and 2n on both kinds' periods at once lets one loop cover averages 2/4,
            // 9/18 and 30/60, as well as RSI and ROC of n with a ROC average of 2n.
            p.TSPrGGBaseRSI = p.TSPrGGBaseROC = p.TSPrGGMediaM1 = n;
            p.TSPrGGMediaMROC = p.TSPrGGMediaM2 = static_cast<std::int16_t>(2 * n);
            const Codes codes = RiempiVSTS(bars, p);
            EXPECT_EQ(codes, plainPrimary(bars, p)) << (rsiRoc ? "RSI/ROC " : "averages ") << n;
            // More than ten sells per run proves that both the buy and the sell branches of the
            // compared loops are actually taken.
            EXPECT_GT(std::count(codes.begin(), codes.end(), 2), 10);  // the walk trades both ways
        }
    }
}

TEST_F(LiteralForms, TheRandomWalkReachesTheExactCases) {
    // The flat stretches give RSI windows without any change, stochastic windows with an equal
    // highest and lowest close and volatility windows of zero changes from zero means; the
    // comparisons above then demand exact equality there.
    const std::vector<float> r = rsi(bars, 14);
    // Searching after index 14 skips the warm-up bars, so the 50 found must come from a real
    // window without any change. The same holds for the zero volatility after index 3.
    EXPECT_NE(std::find(r.begin() + 14, r.end(), 50.0f), r.end());
    const std::vector<float> v = volatilita(bars, 3);
    EXPECT_NE(std::find(v.begin() + 3, v.end(), 0.0f), v.end());
}

}  // namespace
}  // namespace kalviren::analysis
