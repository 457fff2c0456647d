// The seeded exponential average in its two precisions, and the window sums behind the O(K)
// oscillators.

#include "analysis/average.h"
#include "analysis/windowsum.h"
#include "core/analysis/analysistest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalviren::analysis {
namespace {

using namespace test;
using Floats = std::vector<float>;

TEST(SeededAverage, SeedsWarmUpAndStepsInBothPrecisions) {
    struct Case {
        std::string name;
        std::vector<float> x;
        int period;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        // a = 2/4 = 0.5: bars 1..2 carry x[1] = 2; the seed is (2+4+6)/3 = 4; then 0.5*8 + 0.5*4 = 6
        // and 0.5*10 + 0.5*6 = 8 (every number exact in both precisions).
        {"period 3", {2, 4, 6, 8, 10}, 3, {2, 2, 4, 6, 8}},
        // a = 1: the average is the series itself.
        {"period 1", {3, -1.5f, 7.25f, 0}, 1, {3, -1.5f, 7.25f, 0}},
        // The seed is never reached: every bar carries x[1].
        {"period above K", {5, 6, 7}, 4, {5, 5, 5}},
        {"period equal to K", {5, 6, 7}, 3, {5, 5, 6}},
        // Nothing is computed for a period of 0 or below.
        {"period 0", {5, 6, 7}, 0, {0, 0, 0}},
        {"negative period", {5, 6, 7}, -3, {0, 0, 0}},
        {"empty series", {}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seededAverage32(c.x, c.period), c.expected);
        EXPECT_EQ(seededAverage64(c.x, c.period), c.expected);
    }
}

TEST(SeededAverage, FloatStepsAndDoubleStepsGiveDifferentFloats) {
    // Period 2 over 1, 2, 0: the seed is 1.5, then E[3] = a*0 + (1 - a)*1.5.
    // Float: a = 0.666666686534881591796875, 1 - a = 0.333333313465118408203125 exactly, and
    // 0.333333313465118408203125 * 1.5 = 16777215 / 2^25 = 0.4999999701976776.
    // Double: (1 - 2/3) * 1.5 = 0.5000000000000001, stored as the float 0.5.
    const std::vector<float> x = {1, 2, 0};
    EXPECT_EQ(seededAverage32(x, 2)[2], 16777215.0f / 33554432.0f);
    EXPECT_EQ(seededAverage64(x, 2)[2], 0.5f);
}

TEST(SeededAverage, InterleavedJobsGiveTheFloatsOfOneJobAtATime) {
    // Six jobs (more than one group of four), periods from 0 to beyond the series, two inputs, and
    // a job over a shorter series that starts a group of its own.
    const BarSeries bars = test::randomWalk(300, 17);
    const Floats shortClose(bars.chiusura.begin(), bars.chiusura.begin() + 40);
    const struct {
        const Floats* x;
        int period;
    } specs[] = {{&bars.chiusura, 20}, {&bars.volume, 7},  {&bars.chiusura, 0},  {&bars.chiusura, 200},
                 {&bars.chiusura, 1},  {&shortClose, 9},   {&bars.chiusura, 300}, {&bars.volume, 299},
                 {&bars.chiusura, 50}, {&bars.chiusura, -4}};
    std::vector<Floats> outs;
    for (const auto& s : specs) outs.emplace_back(s.x->size(), -7.0f);  // stale values must not survive
    std::vector<AverageJob> jobs;
    for (std::size_t j = 0; j < std::size(specs); ++j) jobs.push_back({*specs[j].x, specs[j].period, outs[j]});
    seededAverages64(jobs);
    for (std::size_t j = 0; j < std::size(specs); ++j)
        EXPECT_EQ(outs[j], seededAverage64(*specs[j].x, specs[j].period)) << "job " << j << ", period " << specs[j].period;
}

TEST(WindowSums, SumEachWindowFromItsOwnValues) {
    // Windows of 3 over 1..7: 1+2+3, 2+3+4, ... ; nothing before the first full window.
    const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(windowSums(x, 3), (std::vector<double>{0, 0, 6, 9, 12, 15, 18}));
    EXPECT_EQ(windowSums(x, 1), x);
    EXPECT_EQ(windowSums(x, 7), (std::vector<double>{0, 0, 0, 0, 0, 0, 28}));
    EXPECT_EQ(windowSums(x, 8), std::vector<double>(7, 0.0));
    EXPECT_EQ(windowSums(x, 0), std::vector<double>(7, 0.0));

    // A running sum would carry the rounding of 1e10 + 0.1 into the later windows; here a window of
    // zeros after large values is exactly 0, and a window of two values is exactly their sum.
    const std::vector<double> y = {0.1, 1e10, 0.3, 0, 0, 0.7};
    const std::vector<double> s = windowSums(y, 2);
    EXPECT_EQ(s[3], 0.3);
    EXPECT_EQ(s[4], 0.0);
    EXPECT_EQ(s[5], 0.7);
}

}  // namespace
}  // namespace kalviren::analysis
