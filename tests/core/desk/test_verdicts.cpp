// The expert grid's judgements: oscillator ranges, the four verdicts with their bands, the
// secondary system's mark on the last bar and the value cell.

#include "desk/verdicts.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kalviren::desk;

namespace {

// The maximum takes every value while the minimum skips zeros, giving -6 and 9 despite the leading
// zeros.
TEST(ExpertVerdicts, RangesSkipZeroForTheMinimum) {
    const std::vector<float> roc{0, 0, 3, -2, 9, -6, 1};
    OscillatorRange r = oscillatorRange(roc);
    EXPECT_EQ(r.min, -6);
    EXPECT_EQ(r.max, 9);
    // All zero: the minimum stays at its start, so any value reads as oversold.
    const OscillatorRange zero = oscillatorRange(std::vector<float>(5, 0.0f));
    // 100'000'000 is the minimum's start value, left in place when every value is zero.
    EXPECT_EQ(zero.min, 100'000'000);
    EXPECT_EQ(zero.max, 0);
    EXPECT_EQ(rocVerdict(0, zero).text, "Ipervend.");
    EXPECT_EQ(cyclicVerdict(0, zero).text, "Eccesso");
    // Positive on every bar: the minimum is positive and two thirds of it is never reached.
    const OscillatorRange positive = oscillatorRange(std::vector<float>{0, 2, 3, 6});
    EXPECT_EQ(rocVerdict(2, positive).text, "Comprato");
    EXPECT_EQ(rocVerdict(4, positive).text, "Ipercompr.");
    // An average extends the range it is given.
    r.extend(std::vector<float>{12, -1});
    EXPECT_EQ(r.max, 12);
    EXPECT_EQ(r.min, -6);

    // Two values compare the first against the second; a single value is unchanged.
    EXPECT_EQ(trendOf(std::vector<float>{1, 2}), Trend::Rising);
    EXPECT_EQ(trendOf(std::vector<float>{2, 1}), Trend::Falling);
    EXPECT_EQ(trendOf(std::vector<float>{2, 2}), Trend::Unchanged);
    EXPECT_EQ(trendOf(std::vector<float>{2}), Trend::Unchanged);
}

TEST(ExpertVerdicts, BandsOfEachOscillator) {
    struct Case {
        const char* name;
        Verdict got;
        const char* text;
        bool alert;
    };
    // With the range -6 to 9 the bands are 2·min/3 = -4 and 2·max/3 = 6, and reaching either
    // alerts. RSI alerts at 20 and below and at 80, and splits the middle at 50.
    const OscillatorRange range{-6, 9};
    const Case cases[] = {
        {"RSI 0 (warm-up)", rsiVerdict(0), "Ipervend.", true},
        {"RSI 20", rsiVerdict(20), "Ipervend.", true},
        {"RSI 20.5", rsiVerdict(20.5), "Venduto", false},
        {"RSI 49.9", rsiVerdict(49.9), "Venduto", false},
        {"RSI 50", rsiVerdict(50), "Comprato", false},
        {"RSI 80", rsiVerdict(80), "Ipercompr.", true},
        {"ROC -4 = 2·min/3", rocVerdict(-4, range), "Ipervend.", true},
        {"ROC -3", rocVerdict(-3, range), "Venduto", false},
        {"ROC 0", rocVerdict(0, range), "Comprato", false},
        {"ROC 6 = 2·max/3", rocVerdict(6, range), "Ipercompr.", true},
        {"MACD crossing down", macdVerdict(1, 0.5, 0.4, 0.5), "Storno", true},
        {"MACD crossing up", macdVerdict(0.5, 0.5, 0.6, 0.5), "Rimbalzo", true},
        {"MACD below", macdVerdict(0.4, 0.5, 0.3, 0.5), "Ribassista", false},
        {"MACD equal is below", macdVerdict(0.4, 0.5, 0.5, 0.5), "Ribassista", false},
        {"MACD above", macdVerdict(0.6, 0.5, 0.7, 0.5), "Rialzista", false},
        {"track at 2·min/3", cyclicVerdict(-4, range), "Eccesso", true},
        {"track inside", cyclicVerdict(5.9, range), "Normale", false},
        {"track at 2·max/3", cyclicVerdict(6, range), "Eccesso", true},
    };
    // The MACD arguments read as a before pair and an after pair. An equal pair before counts as
    // below, so 0.5/0.5 to 0.6/0.5 is a rising crossing, and an equal pair after is still below;
    // only crossings alert.
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.text, c.text) << c.name;
        EXPECT_EQ(c.got.alert, c.alert) << c.name;
    }
}

TEST(ExpertVerdicts, SecondaryMarksOnTheLastBar) {
    using O = SecondaryOscillator;
    struct Case {
        const char* name;
        O oscillator;
        double xBefore, yBefore, x, y, threshold, max;
        Mark expected;
    };
    // With threshold 20 and maximum 10, a ROC average of 2.5 marks a buy and 1.5 none. ROC needs
    // its first value strictly below the second on the bar before, while MACD accepts equality
    // there.
    const Case cases[] = {
        {"RSI up, average high enough", O::Rsi, 60, 70, 72, 71, 20, 0, Mark::Buy},
        {"RSI up, inside the band", O::Rsi, 50, 55, 56, 55, 20, 0, Mark::None},
        {"RSI up, the oscillator low", O::Rsi, 30, 35, 38, 35, 20, 0, Mark::Buy},
        {"RSI down: a sell needs no buy before", O::Rsi, 75, 70, 65, 70, 20, 0, Mark::Sell},
        {"stochastic down inside the band", O::Stocastico, 55, 52, 50, 52, 20, 0, Mark::None},
        {"ROC up over the window maximum's share", O::Roc, -1, 2, 3, 2.5, 20, 10, Mark::Buy},
        {"ROC up under it", O::Roc, -1, 1, 3, 1.5, 20, 10, Mark::None},
        {"ROC: equal the bar before is no crossing", O::Roc, 2, 2, 3, 2.5, 20, 10, Mark::None},
        {"MACD: equal the bar before crosses up", O::Macd, 2, 2, 3, 2.5, 20, 10, Mark::Buy},
        {"MACD down onto equality", O::Macd, 3, 2.5, 2.5, 2.5, 20, 10, Mark::Sell},
        {"track: no crossing", O::PistaCiclica, 3, 2, 4, 2, 0, 10, Mark::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(secondaryMark(c.oscillator, c.xBefore, c.yBefore, c.x, c.y, c.threshold, c.max), c.expected) << c.name;
}

TEST(ExpertVerdicts, TheValueCell) {
    // Values are padded on the left and thousands take a comma; 23456.78 shows one decimal where
    // 999 shows three.
    EXPECT_EQ(valueCellText(12.3456), "       12.346");
    EXPECT_EQ(valueCellText(999), "       999.000");
    EXPECT_EQ(valueCellText(23456.78), "       23,456.8");
}

}  // namespace
