// One expert-grid row from a series: the value cells, the window's closes, the verdicts on
// particular shapes (an RSI still warming up, a MACD crossing on the last bar), the secondary marks
// only with the system on, the preferred oscillator, the primary mark on the last bar only.

#include "desk/expertrow.h"

#include "store/parametertable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kalviren;
using namespace kalviren::desk;

namespace {

analysis::AnalysisParams usual() {
    analysis::AnalysisParams p;
    static_cast<store::SecurityParameters&>(p) = store::newSecurityParameters();
    return p;
}

analysis::BarSeries series(const std::vector<float>& closes) {
    analysis::BarSeries s;
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const float c = closes[i];
        const float before = i > 0 ? closes[i - 1] : c;
        s.push_back({static_cast<std::int32_t>(45000 + i), c, c + 0.5f, c - 0.5f, c, 1000,
                     before != 0 ? 100 * (c / before - 1) : 0});
    }
    return s;
}

// A fall that gathers speed for `n` bars (so every fast average stays clearly under its slow one),
// then one jump: the fast average crosses the slow one on the last bar.
std::vector<float> fallThenJump(int n, float jump) {
    std::vector<float> c;
    for (int i = 0; i < n; ++i) c.push_back(100.0f - 0.01f * static_cast<float>(i * i));
    c.push_back(jump);
    return c;
}

TEST(ExpertRow, ValueCellsAndTheWindowsCloses) {
    ExpertScratch scratch;
    EXPECT_FALSE(expertRow(series({}), usual(), scratch).hasValues);

    const ExpertRow row = expertRow(series({10, 0, 12, 9, 11}), usual(), scratch);
    ASSERT_TRUE(row.hasValues);
    EXPECT_EQ(row.lastDay, 45004);
    EXPECT_FLOAT_EQ(row.close, 11);
    EXPECT_EQ(row.closeTrend, Trend::Rising);
    EXPECT_FLOAT_EQ(row.highestClose, 12);
    EXPECT_FLOAT_EQ(row.lowestClose, 9) << "a zero close is no lowest";
    EXPECT_NEAR(row.differenza, 100 * (11.0 / 9 - 1), 1e-4);
    // Five bars and an RSI of 14: still warming up, so 0 and oversold.
    EXPECT_FLOAT_EQ(row.rsi.last, 0);
    EXPECT_EQ(row.rsi.verdict.text, "Ipervend.");
}

TEST(ExpertRow, VerdictsOnKnownShapes) {
    ExpertScratch scratch;
    analysis::AnalysisParams p = usual();

    // Rising faster every bar: ROC positive past its period (its minimum positive), RSI 100, MACD
    // above its signal.
    std::vector<float> rising;
    for (int i = 0; i < 120; ++i) rising.push_back(50.0f + 0.02f * static_cast<float>(i * i) + static_cast<float>(i));
    ExpertRow row = expertRow(series(rising), p, scratch);
    EXPECT_FLOAT_EQ(row.rsi.last, 100);
    EXPECT_EQ(row.rsi.verdict.text, "Ipercompr.");
    EXPECT_GT(row.roc.range.min, 0);
    EXPECT_TRUE(row.roc.verdict.text == "Ipercompr." || row.roc.verdict.text == "Comprato") << row.roc.verdict.text.toStdString();
    EXPECT_EQ(row.macd.verdict.text, "Rialzista");

    // A crossing on the last bar is "Rimbalzo"; one more bar up and it is "Rialzista".
    std::vector<float> jump = fallThenJump(80, 140);
    row = expertRow(series(jump), p, scratch);
    EXPECT_EQ(row.macd.verdict.text, "Rimbalzo");
    EXPECT_TRUE(row.macd.verdict.alert);
    jump.push_back(141);
    EXPECT_EQ(expertRow(series(jump), p, scratch).macd.verdict.text, "Rialzista");
}

TEST(ExpertRow, MarksFollowTheirSwitches) {
    ExpertScratch scratch;
    analysis::AnalysisParams p = usual();
    p.PreferenzaTS = "Stocastico";
    p.AttivazioneTSSec = false;
    p.AttivazioneTSPr = false;
    const std::vector<float> jump = fallThenJump(80, 140);
    ExpertRow row = expertRow(series(jump), p, scratch);
    for (const Mark m : row.secondary) EXPECT_EQ(m, Mark::None) << "the secondary system is off";
    EXPECT_EQ(row.primary, Mark::None);
    EXPECT_EQ(row.preferred, (std::array<bool, 5>{false, false, false, false, true}));

    // With the systems on: the MACD crossing upwards on the last bar is a buy mark (threshold 0),
    // and the crossing averages of the primary system buy on the last bar too.
    p.AttivazioneTSSec = true;
    p.TSSecSogliaPercMACD = 0;
    p.AttivazioneTSPr = true;
    p.TipoTSPr = false;
    p.TSPrGGMediaM1 = 2;
    p.TSPrGGMediaM2 = 5;
    row = expertRow(series(jump), p, scratch);
    EXPECT_EQ(row.secondary[2], Mark::Buy);
    EXPECT_EQ(row.primary, Mark::Buy);
    std::vector<float> later = jump;
    later.push_back(141);
    EXPECT_EQ(expertRow(series(later), p, scratch).primary, Mark::None) << "only the last bar counts";
}

}  // namespace
