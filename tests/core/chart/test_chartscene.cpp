// The chart's scene, worked out once before painting: the x of every bar, the scale labels at their
// heights, the oscillator's base and centre line from its registry row, where the SL/TP lines
// begin, and the date ticks with the labels a given text width lets through. A small archive of 60
// daily rows on a 900 × 600 area, 40 of them displayed.

#include "base/dates.h"
#include "chart/chartscene.h"
#include "store/schema.h"
#include "store/securityparams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace kalviren;
using namespace kalviren::chart;

namespace {

constexpr int kRows = 60;
// With 40 of the 60 rows displayed, the window covers rows 20 to 59.
constexpr int kDisplayed = 40;
constexpr int kFirstDay = 45292;  // 01/01/2024
constexpr int kWidth = 900;
constexpr int kHeight = 600;

// Every label as wide as `width` pixels.
TextWidth fixedWidth(double width) {
    // Every label gets the same width, so where labels go depends only on their positions.
    return [width](const QString&) { return width; };
}

class ChartSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test opens a new in-memory database with the data schema, so no state is carried
        // from one test to the next.
        db = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
        ASSERT_TRUE(store::createDataSchema(*db).ok());
        // Security RN 1 carries the day counts used by its oscillators: RSI 14, its average 9,
        // volume 10, ADX 14 and 9, and OBV 9.
        db->exec("INSERT INTO Titoli (RN, Nome, Paniere, Tipo, GGBaseRSI, GGMediaMRSI, GGMediaVolume, GGBaseADX, "
                 "GGMediaADX, GGMediaOBV) VALUES (1, 'Eni', 'Energia', 'TITOLO', 14, 9, 10, 14, 9, 9)");
        // A saw-tooth of period 7 on a slow rise, so that every oscillator moves.
        store::Statement insert =
            db->prepare("INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza) "
                        "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, 0)");
        for (int i = 0; i < kRows; ++i) {
            // For example, i = 8 gives 20 + 1 + 0.8 = 21.8. Open and close sit 0.25 below and
            // above it, high and low 1 away, and the volume is 1000 + 10·i.
            const double mid = 20 + i % 7 + i / 10.0;
            insert.bindAll(kFirstDay + i, mid - 0.25, mid + 1, mid - 1, mid + 0.25, 1000 + 10 * i).execute();
        }
    }

    ChartInputs inputs(int indicatore = 0) {
        auto security = store::LoadSecurityParams(*db, 1);
        EXPECT_TRUE(security.ok());
        ChartInputs in;
        // If loading fails, the security stays default-constructed, and the failed EXPECT already
        // marks the test.
        if (security) in.security = *security;
        // The start is day kFirstDay + 20, the first displayed row, and the end is the last row,
        // day kFirstDay + 59.
        in.start = base::fromDaySerial(kFirstDay + kRows - kDisplayed);
        in.end = base::fromDaySerial(kFirstDay + kRows - 1);
        in.indicatore = indicatore;
        in.appTitle = "Kalviren";
        return in;
    }

    const ChartData& refreshed(const ChartInputs& in) {
        // The same member `data` serves every call, invalidated and then refreshed from the given
        // inputs. The returned reference is to that member, so a later call changes what an
        // earlier reference sees.
        data.invalidate();
        const Result<void> done = data.refresh(*db, in);
        EXPECT_TRUE(done.ok()) << done.error().message;
        return data;
    }

    std::unique_ptr<store::Database> db;
    ChartData data;
};

TEST_F(ChartSceneTest, BarsAndScaleLabelsArePlacedOnTheLayout) {
    const ChartScene scene = chartScene(refreshed(inputs()), kWidth, kHeight, fixedWidth(20));
    ASSERT_TRUE(scene.drawable);
    const ChartLayout& layout = scene.layout;
    ASSERT_EQ(layout.barCount, 60u);
    ASSERT_EQ(layout.displayed, 40u);
    // Lines start at the bar before the window; displayed bar p sits in slot p.
    EXPECT_EQ(scene.first, 19u);
    EXPECT_EQ(scene.firstShown, 20u);
    EXPECT_EQ(scene.count, 60u);
    // Bars 19 to 59 give 41 x positions.
    ASSERT_EQ(scene.barX.size(), 41u);
    // CW = 830, D + R − 1 = 40 + 7.5 − 1 = 46.5 slots: slot 0 at 35, slot 1 at 35 + 830 / 46.5.
    EXPECT_DOUBLE_EQ(scene.x(19), 35);
    // 830 / 46.5 ≈ 17.849, so bar 20 in slot 1 sits at about 52.849; bar 59 sits in slot 40.
    EXPECT_NEAR(scene.x(20), 52.849, 0.001);
    EXPECT_NEAR(scene.x(59), 35 + 40 * 830 / 46.5, 1e-9);
    EXPECT_DOUBLE_EQ(scene.bodyWidth, layout.bodyWidth());

    // Each row pairs a scale's placed labels with what its label function gives, and with the
    // layout member that turns a value into a y.
    const struct {
        const char* name;
        const std::vector<ScaleLabel>& placed;
        std::vector<AxisLabel> expected;
        double (ChartLayout::*yOf)(double) const;
    } scales[] = {
        {"price", scene.priceLabels, priceLabels(layout.price, layout.geometry.gridLines), &ChartLayout::yOfPrice},
        {"volume", scene.volumeLabels, volumeLabels(layout.volume, layout.geometry.gridLines),
         &ChartLayout::yOfVolume},
        {"oscillator", scene.oscillatorLabels, oscillatorLabels(0, layout.oscillator, layout.geometry.gridLines),
         &ChartLayout::yOfOscillator},
    };
    for (const auto& s : scales) {
        SCOPED_TRACE(s.name);
        ASSERT_FALSE(s.expected.empty());
        ASSERT_EQ(s.placed.size(), s.expected.size());
        for (std::size_t i = 0; i < s.expected.size(); ++i) {
            EXPECT_EQ(s.placed[i].label.text, s.expected[i].text);
            EXPECT_EQ(s.placed[i].label.markerLine, s.expected[i].markerLine);
            // Each placed label's y is the layout's y for the label's own value.
            EXPECT_DOUBLE_EQ(s.placed[i].y, (layout.*s.yOf)(s.expected[i].value));
        }
    }
}

TEST(OscillatorBase, ByTheBaseLineOfTheRegistryRow) {
    struct Case {
        const char* name;
        int listIndex;
        analysis::ScaleBounds bounds;
        double expected;
    };
    // A Centre base line takes the middle of the bounds: (-8 + 4) / 2 = -2. OBV and volatility
    // take the lower bound. ADX starts at 30 when its lower bound is below 30, and otherwise at
    // the lower bound.
    const std::vector<Case> cases = {
        {"RSI: the centre of 0 ... 100", 0, {0, 100}, 50},
        {"ROC: the centre of a symmetric scale", 1, {-8, 4}, -2},
        {"stochastic: the centre", 4, {0, 100}, 50},
        {"OBV: the bottom", 5, {1000, 5000}, 1000},
        {"volatility: the bottom, even below 30", 6, {12, 60}, 12},
        {"ADX reaching below 30: from 30", 7, {12, 60}, 30},
        {"ADX all above 30: the bottom", 7, {35, 60}, 35},
        {"ADX from exactly 30: the bottom", 7, {30, 60}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const analysis::OscillatorDef* def = analysis::findOscillator(c.listIndex);
        ASSERT_NE(def, nullptr);
        EXPECT_DOUBLE_EQ(oscillatorBaseValue(*def, c.bounds), c.expected);
    }
}

TEST_F(ChartSceneTest, OscillatorBaseAndCentreLineForEveryEntryOfTheList) {
    // Each list index from 0 to 7 has an oscillator, and each one is shown.
    for (int listIndex = 0; listIndex < 8; ++listIndex) {
        SCOPED_TRACE("Indicatore " + std::to_string(listIndex));
        const ChartScene scene = chartScene(refreshed(inputs(listIndex)), kWidth, kHeight, fixedWidth(20));
        ASSERT_TRUE(scene.drawable);
        ASSERT_TRUE(scene.oscillatorShown);
        ASSERT_EQ(scene.oscillator, analysis::findOscillator(listIndex));
        const ChartLayout& layout = scene.layout;
        // The scene's base is the y of the base value computed from the layout's own oscillator
        // bounds.
        EXPECT_DOUBLE_EQ(scene.oscillatorBase,
                         layout.yOfOscillator(oscillatorBaseValue(*scene.oscillator, layout.oscillator)));
        const bool centred = scene.oscillator->baseLine == analysis::BaseLine::Centre;
        // A centre line exists only for oscillators whose base line is Centre, and then it lies on
        // the base.
        ASSERT_EQ(scene.centreLine.has_value(), centred);
        if (centred) {
            EXPECT_DOUBLE_EQ(*scene.centreLine, scene.oscillatorBase);
        }
        EXPECT_FALSE(scene.oscillatorLabels.empty());
    }
    // RSI's base is half way up its pane of 0 ... 100: HV + HP + 30 + HI / 2 = 80 + 381 + 30 + 104 / 2 = 543.
    const ChartScene rsi = chartScene(refreshed(inputs(0)), kWidth, kHeight, fixedWidth(20));
    const ChartGeometry& g = rsi.layout.geometry;
    EXPECT_DOUBLE_EQ(rsi.oscillatorBase, 543);
    EXPECT_DOUBLE_EQ(rsi.oscillatorBase, g.oscillatorBottom() + g.oscillatorHeight / 2.0);
    // Outside the list: no oscillator, so no labels, base or centre line.
    const ChartScene none = chartScene(refreshed(inputs(-1)), kWidth, kHeight, fixedWidth(20));
    ASSERT_TRUE(none.drawable);
    EXPECT_FALSE(none.oscillatorShown);
    EXPECT_TRUE(none.oscillatorLabels.empty());
    EXPECT_FALSE(none.centreLine.has_value());
}

TEST_F(ChartSceneTest, LevelLinesStartAtTheChartEdgeOrThreeBarsBeforeTheLast) {
    ChartInputs in = inputs();
    in.switches.slTpEstese = false;
    const ChartScene shortLines = chartScene(refreshed(in), kWidth, kHeight, fixedWidth(20));
    // Without extended lines, the levels start at slot 37, three slots before the last displayed
    // bar in slot 40.
    EXPECT_DOUBLE_EQ(shortLines.levelsFrom, shortLines.layout.slotX(37));
    in.switches.slTpEstese = true;
    // With extended lines, the levels start at the label column at the chart edge.
    EXPECT_DOUBLE_EQ(chartScene(refreshed(in), kWidth, kHeight, fixedWidth(20)).levelsFrom, kLabelColumn);
}

TEST_F(ChartSceneTest, DateLabelsAreKeptByTheTextWidthGiven) {
    const ChartData& shown = refreshed(inputs());
    // The ticks are worked out on their own here, from the same layout and bars the scene uses.
    const std::vector<DateTick> ticks = dateTicks(shown.layout(kWidth, kHeight), shown.bars().bars);
    ASSERT_GE(ticks.size(), 5u);
    struct Case {
        const char* name;
        double width;
    };
    for (const Case& c : {Case{"narrow labels", 10}, Case{"labels wider than two ticks apart", 150}}) {
        SCOPED_TRACE(c.name);
        std::vector<QString> asked;
        // The lambda records every text the scene asks to measure, in the order it asks.
        const ChartScene scene = chartScene(shown, kWidth, kHeight, [&](const QString& text) {
            asked.push_back(text);
            return c.width;
        });
        ASSERT_EQ(scene.dateMarks.size(), ticks.size());
        std::vector<double> centres, widths;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const DateMark& mark = scene.dateMarks[i];
            EXPECT_EQ(mark.tick.text, ticks[i].text);
            // Texts are asked in tick order, once for each tick.
            EXPECT_EQ(asked[i], ticks[i].text);
            // A mark's x is its tick's slot x rounded to a whole pixel.
            EXPECT_DOUBLE_EQ(mark.x, std::round(scene.layout.slotX(static_cast<double>(ticks[i].p))));
            EXPECT_DOUBLE_EQ(mark.width, c.width);
            centres.push_back(mark.x);
            widths.push_back(c.width);
        }
        // The scene's labelled flags must match keptDateLabels given the same centres and widths.
        const std::vector<bool> kept = keptDateLabels(ticks, centres, widths);
        std::size_t labelled = 0;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_EQ(scene.dateMarks[i].labelled, kept[i]) << i;
            labelled += scene.dateMarks[i].labelled;
        }
        // At 10 pixels every label fits. At 150 pixels the labels overlap, so some ticks lose
        // theirs.
        if (c.width < 20) {
            EXPECT_EQ(labelled, ticks.size());
        } else {
            EXPECT_LT(labelled, ticks.size());
        }
    }
}

TEST_F(ChartSceneTest, NothingToDrawAsksForNoTextWidth) {
    int asked = 0;
    const TextWidth counting = [&asked](const QString&) {
        ++asked;
        return 10.0;
    };
    // A ChartData that was never refreshed has nothing to draw.
    const ChartData never;
    ChartInputs noSecurity = inputs();
    // RN 0 stands for no security here, and its refresh must still succeed.
    noSecurity.security.rn = 0;
    const struct {
        const char* name;
        const ChartData& data;
        int width, height;
    } cases[] = {
        {"data never refreshed", never, kWidth, kHeight},
        {"no security", refreshed(noSecurity), kWidth, kHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartScene scene = chartScene(c.data, c.width, c.height, counting);
        EXPECT_FALSE(scene.drawable);
        EXPECT_TRUE(scene.barX.empty());
        EXPECT_TRUE(scene.dateMarks.empty());
    }
    ChartData sized;
    ASSERT_TRUE(sized.refresh(*db, inputs()).ok());
    // A zero width or a zero height alone is enough to make the scene not drawable.
    for (const auto& [w, h] : {std::pair{0, kHeight}, std::pair{kWidth, 0}}) {
        const ChartScene scene = chartScene(sized, w, h, counting);
        EXPECT_FALSE(scene.drawable) << w << " x " << h;
    }
    // None of the scenes that cannot be drawn measured any text.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(chartScene(sized, kWidth, kHeight, counting).drawable);
    // Only a drawable scene measures its labels.
    EXPECT_GT(asked, 0);
}

}  // namespace
