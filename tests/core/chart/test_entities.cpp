// Drawing entities: the kinds' table, the rows by security and chart type with the edits of the
// tools, the pick rule, clicks turned into data points (the right margin above all) and the strokes
// the painter draws.

#include "chart/entities.h"

#include "base/dates.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

using namespace kalviren;
using namespace kalviren::chart;
using store::Database;
using store::OpenMode;
using store::Statement;

namespace {

// 1038 × 600 with 40 of 60 bars shown: F = 1, R = 5, one slot = 968 / 44 = 22 pixels exactly, so
// x = 35 + p · 22 is bar p of the display window and the halves are exact.
constexpr double kSlot = 22;
// Every pixel position in the tests below comes from this one layout, so kSlot and the offset 35
// in xOfDisplayed hold only while these arguments stay as they are.
ChartLayout layout() { return chartLayout(1038, 600, 60, 40, 9.50, 9.99, 6000, {0, 100}); }

// 60 daily bars from 01/03/2024, each a little higher than the one before.
analysis::BarSeries bars() {
    // Bar i closes at 9.6 + 0.005·i, so bar 49 closes at 9.845 and bar 59 at 9.895. The days are
    // consecutive calendar days, so s.data[59] + 3 is a day with no bar.
    analysis::BarSeries s;
    for (int i = 0; i < 60; ++i) {
        const float c = 9.6f + 0.005f * static_cast<float>(i);
        s.push_back({static_cast<std::int32_t>(base::toDaySerial(QDate(2024, 3, 1).addDays(i))), c, c + 0.02f, c - 0.02f, c,
                     1000, 0});
    }
    return s;
}

// Displayed bar p is series index 19 + p, because the first 20 of the 60 bars are left of the
// window: displayed bar 6 is s.data[25], displayed bar 30 is s.data[49].
double xOfDisplayed(int p) { return 35 + p * kSlot; }  // p = 1 .. 40
double yOf(const ChartLayout& l, double price) { return l.yOfPrice(price); }

// Checks the kinds' table as a whole: each code appears once, entityKind(k.kind) returns that same
// entry, the moved point is one of the kind's points, and a kind with a button has exactly as many
// prompts as points.
TEST(EntityKinds, TheToolbarKindsCarryTheirPromptsAndCodesAreUnique) {
    std::set<std::string> codes;
    int toolbar = 0;
    for (const EntityKindDef& k : entityKinds()) {
        EXPECT_TRUE(codes.insert(k.code).second) << k.code;
        EXPECT_EQ(&entityKind(k.kind), &k) << k.code << ": the table follows the enumeration";
        EXPECT_LT(k.movedPoint, k.points) << k.code;
        if (std::string(k.button).empty()) continue;
        ++toolbar;
        // Prompt p must be non-empty exactly when p < points, so a two-point kind has prompts 0
        // and 1 and an empty prompt 2.
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(std::string(k.prompts[static_cast<std::size_t>(p)]).empty(), p >= k.points) << k.code << " prompt " << p;
    }
    // 15 of the 17 kinds have a button; the other two are in the table without one and skip the
    // prompt check.
    EXPECT_EQ(toolbar, 15);
    EXPECT_EQ(codes.size(), 17u);

    struct Case {
        const char* tipo;
        const char* code;  // nullptr: unknown
        int points;
        int moved;
        bool ends;
    };
    // Lookup by code trims blanks ("LALM ", " LPAR") but keeps case ("line" finds nothing), and an
    // empty code finds nothing. Of these kinds, only LORT, TEXT and RFIB end the tool after their
    // points.
    for (const Case& c : {Case{"LINE", "LINE", 2, 1, false}, Case{"LALM ", "LALM", 3, 2, false},
                          Case{" LPAR", "LPAR", 3, 2, false}, Case{"LORT", "LORT", 1, 0, true},
                          Case{"TEXT", "TEXT", 1, 0, true}, Case{"RFIB", "RFIB", 2, 1, true},
                          Case{"LPSB", "LPSB", 2, 1, false}, Case{"line", nullptr, 0, 0, false}, Case{"", nullptr, 0, 0, false}}) {
        const EntityKindDef* k = entityKindByCode(QString::fromLatin1(c.tipo));
        if (!c.code) {
            EXPECT_EQ(k, nullptr) << c.tipo;
            continue;
        }
        ASSERT_NE(k, nullptr) << c.tipo;
        EXPECT_STREQ(k->code, c.code);
        EXPECT_EQ(k->points, c.points) << c.tipo;
        EXPECT_EQ(k->movedPoint, c.moved) << c.tipo;
        EXPECT_EQ(k->endsTool, c.ends) << c.tipo;
    }
    EXPECT_STREQ(entityKind(EntityKind::Circle).prompts[1],
                 "Cliccare un punto sulla circonferenza per definire il raggio del Cerchio");
}

// The general entita switch hides lines and texts but not retracements, and the fan is hidden only
// when both fibFan and fibFanIncrociati are off.
TEST(EntityKinds, SwitchesShowTheirKindsAndColoursAreStoredRedFirst) {
    DisplaySwitches s;
    s.entita = false;
    EXPECT_FALSE(entityShown(entityKind(EntityKind::Line), s));
    EXPECT_FALSE(entityShown(entityKind(EntityKind::Text), s));
    EXPECT_TRUE(entityShown(entityKind(EntityKind::Retracements), s)) << "retracements have their own switch";
    s.fibFan = false;
    EXPECT_TRUE(entityShown(entityKind(EntityKind::Fan), s)) << "the crossed fan still shows";
    s.fibFanIncrociati = false;
    EXPECT_FALSE(entityShown(entityKind(EntityKind::Fan), s));

    // R + 256·G + 65536·B, not Qt's ARGB order.
    EXPECT_EQ(storedColour({255, 128, 0}), 255 + 128 * 256);
    // Blue alone is 255·65536 = 16711680.
    EXPECT_EQ(storedColour({0, 0, 255}), 16711680);
    EXPECT_EQ(colourFromStored(255 + 128 * 256), (app::Rgb{255, 128, 0}));
    EXPECT_EQ(colourFromStored(16711680), (app::Rgb{0, 0, 255}));
}

// ---- Rows ------------------------------------------------------------------------------------------

class EntityRows : public ::testing::Test {
protected:
    // Each test gets its own empty in-memory database with the data schema, so row numbers and
    // counts never carry over between tests.
    void SetUp() override { ASSERT_TRUE(store::createDataSchema(db).ok()); }

    // Always offers three points (day, day + 5, day + 9, with price +1 and +2); the stored row
    // keeps only as many as the kind has. On a failed insert it records the failure and returns 0.
    std::int32_t add(const char* tipo, std::int64_t day, float price, int chartType = 0, std::int32_t security = 7) {
        Entity e;
        e.securityRN = security;
        e.tipo = QString::fromLatin1(tipo);
        e.points = {EntityPoint{day, price}, EntityPoint{day + 5, price + 1}, EntityPoint{day + 9, price + 2}};
        e.colore = storedColour({0, 0, 255});
        e.spessore = 2;
        e.tipoVisualizzazione = chartType;
        const auto rn = addEntity(db, e);
        EXPECT_TRUE(rn.ok());
        return rn.ok() ? *rn : 0;
    }
    // Reads only security 7, so rows added with security 8 never show up here.
    std::vector<Entity> read(int chartType = 0, EntityOrder order = EntityOrder::Drawing) {
        auto r = readEntities(db, 7, chartType, order);
        EXPECT_TRUE(r.ok());
        return r.ok() ? *r : std::vector<Entity>{};
    }
    std::vector<std::int32_t> rns(const std::vector<Entity>& v) {
        std::vector<std::int32_t> out;
        for (const Entity& e : v) out.push_back(e.rn);
        return out;
    }

    Database db{":memory:", OpenMode::Create};
};

// a and c share their first point, and b starts five days earlier. Drawing order sorts by first
// point and puts the older of a tie first; picking order keeps b first but puts the newer of the
// tie first. Rows of chart type 3 or of security 8 are left out.
TEST_F(EntityRows, AddedRowsReadBackPerChartTypeInDrawingAndPickingOrder) {
    const auto a = add("LINE", 45010, 10.5f);
    const auto b = add("LORT", 45000, 9.0f);
    const auto c = add("LINE", 45010, 10.5f);
    add("LINE", 45010, 10.5f, 3);
    add("LINE", 45010, 10.5f, 0, 8);

    const std::vector<Entity> daily = read();
    EXPECT_EQ(rns(daily), (std::vector<std::int32_t>{b, a, c})) << "by first point, then oldest first";
    EXPECT_EQ(rns(read(0, EntityOrder::Picking)), (std::vector<std::int32_t>{b, c, a}));
    EXPECT_EQ(read(3).size(), 1u) << "the weekly chart keeps its own";

    // daily[1] is a, the older LINE at day 45010.
    const Entity& line = daily[1];
    EXPECT_EQ(line.tipo, "LINE");
    EXPECT_EQ(line.points[0], (EntityPoint{45010, 10.5f}));
    EXPECT_EQ(line.points[1], (EntityPoint{45015, 11.5f}));
    EXPECT_FALSE(line.points[2].present()) << "a two-point kind stores no third point";
    EXPECT_EQ(line.testo, " ") << "an empty text is stored as one blank";
    EXPECT_EQ(line.colore, 16711680);
    EXPECT_EQ(line.spessore, 2);
    EXPECT_FALSE(daily[0].points[1].present()) << "LORT has one point";
}

// Exercises the tools' edits in turn: pick and delete, moving a point, restyling, arming trend
// lines, then deleting all rows of one chart type.
TEST_F(EntityRows, EditsOfTheToolsAndDeleteAllOfOneChartType) {
    const auto older = add("LINE", 45010, 10.5f);
    const auto newer = add("LINE", 45010, 10.52f);
    const auto weekly = add("LINE", 45010, 10.5f, 3);

    // Two entities on one first point: the newer is picked first, and deleting it leaves the older.
    std::vector<Entity> pick = read(0, EntityOrder::Picking);
    // The pick returns an index into the vector it was given. A click at 10.5 is within 0.05 of
    // both 10.5 and 10.52, so the order of the vector decides, and the newer comes first.
    auto at = pickEntity(pick, 45010, 10.5f, 0.05);
    ASSERT_TRUE(at);
    EXPECT_EQ(pick[*at].rn, newer);
    // 10.58 is 0.06 from 10.52 and 0.08 from 10.5.
    EXPECT_FALSE(pickEntity(pick, 45010, 10.58f, 0.05)) << "0.06 from the nearer is outside a tolerance of 0.05";
    EXPECT_FALSE(pickEntity(pick, 45011, 10.5f, 0.05)) << "another day";
    ASSERT_TRUE(deleteEntity(db, newer).ok());
    pick = read(0, EntityOrder::Picking);
    at = pickEntity(pick, 45010, 10.5f, 0.05);
    ASSERT_TRUE(at);
    EXPECT_EQ(pick[*at].rn, older);

    // Only point 1 moves; point 0 keeps its stored day and price.
    ASSERT_TRUE(moveEntityPoint(db, older, 1, {45020, 12.25f}).ok());
    // Red alone is stored as 255.
    ASSERT_TRUE(restyleEntity(db, older, storedColour({255, 0, 0}), 1).ok());
    Entity e = read()[0];
    EXPECT_EQ(e.points[1], (EntityPoint{45020, 12.25f}));
    EXPECT_EQ(e.points[0], (EntityPoint{45010, 10.5f}));
    EXPECT_EQ(e.colore, 255);
    EXPECT_EQ(e.spessore, 1);
    // Points are numbered 0 to 2, so index 3 is refused.
    EXPECT_FALSE(moveEntityPoint(db, older, 3, {45020, 1}).ok());

    // Selecting an armed line again disarms it.
    auto armed = toggleTrendlineArm(db, older);
    ASSERT_TRUE(armed.ok());
    EXPECT_TRUE(*armed);
    EXPECT_EQ(read()[0].testo, "TRENDLINE");
    armed = toggleTrendlineArm(db, older);
    ASSERT_TRUE(armed.ok());
    EXPECT_FALSE(*armed);
    EXPECT_EQ(read()[0].testo, " ");
    EXPECT_FALSE(toggleTrendlineArm(db, 999).ok());

    // Only the trend-line kinds arm: a text keeps its text, a rectangle its blank.
    const auto text = add("TEXT", 45030, 9.5f);
    // Writes the text straight into the table, so the check below sees whether a refused toggle
    // leaves it alone.
    Statement(db, "UPDATE ElementiGrafici SET Testo='Supporto' WHERE RN=" + std::to_string(text)).execute();
    // TEXT, RETT, LPAR and RFIB are all refused; only the TEXT row reuses the one made above, the
    // others are added here.
    for (const char* kind : {"TEXT", "RETT", "LPAR", "RFIB"}) {
        const auto rn = std::string(kind) == "TEXT" ? text : add(kind, 45040, 9.0f);
        EXPECT_FALSE(toggleTrendlineArm(db, rn).ok()) << kind;
    }
    for (const Entity& row : read()) {
        if (row.tipo != "LINE") {
            EXPECT_NE(row.testo, "TRENDLINE") << row.tipo.toStdString();
        }
    }
    // In drawing order the text (first day 45030) comes after older (45010) and before the kinds
    // added at 45040, so index 1 is the text.
    EXPECT_EQ(read()[1].testo, "Supporto");
    // LALM, LPSM and LATU arm like LINE, each on its first call.
    for (const char* kind : {"LALM", "LPSM", "LATU"}) {
        const auto line = toggleTrendlineArm(db, add(kind, 45050, 9.0f));
        ASSERT_TRUE(line.ok()) << kind;
        EXPECT_TRUE(*line) << kind;
    }
    // Removes every row but older and weekly, so the daily delete-all below must count exactly
    // one.
    Statement(db, "DELETE FROM ElementiGrafici WHERE RN<>" + std::to_string(older) + " AND RN<>" + std::to_string(weekly))
        .execute();

    // Returns how many rows were deleted for security 7 on chart type 0.
    const auto gone = deleteAllEntities(db, 7, 0);
    ASSERT_TRUE(gone.ok());
    EXPECT_EQ(*gone, 1);
    EXPECT_TRUE(read().empty());
    ASSERT_EQ(read(3).size(), 1u) << "the daily chart's delete-all leaves the weekly entities";
    EXPECT_EQ(read(3)[0].rn, weekly);
}

// ---- Clicks into data points -------------------------------------------------------------------------

TEST(EntityClicks, TheBarUnderXRoundsHalvesToEvenAndKnowsTheMargin) {
    // Bar index = 19 + round((x − 35) / 22), with halves going to the even number: x = 90 gives
    // 2.5, rounded to 2, bar 21; 1.5 rounds to 2 as well. Past the last displayed slot (41 to 45
    // here, R = 5) the last bar 59 is returned with inMargin set; 0.5 rounds to 0 and finds no
    // bar.
    const ChartLayout l = layout();
    ASSERT_DOUBLE_EQ(l.rightMargin, 5);
    struct Case {
        double slots;  // (x − 35) / 22
        std::optional<std::size_t> bar;
        bool margin;
    };
    for (const Case& c : {Case{1, 20, false}, Case{1.5, 21, false}, Case{2.5, 21, false}, Case{40, 59, false},
                          Case{40.5, 59, false}, Case{41, 59, true}, Case{43, 59, true}, Case{0.5, std::nullopt, false},
                          Case{-3, std::nullopt, false}}) {
        const auto b = entityBarAt(l, 35 + c.slots * kSlot);
        ASSERT_EQ(b.has_value(), c.bar.has_value()) << c.slots;
        if (!b) continue;
        EXPECT_EQ(b->bar, *c.bar) << c.slots;
        EXPECT_EQ(b->inMargin, c.margin) << c.slots;
    }
}

TEST(EntityClicks, PointsOfATool) {
    const ChartLayout l = layout();
    const analysis::BarSeries s = bars();
    // In this layout y grows upward: the pane's top edge is priceBottom + priceHeight, so above is
    // 10 pixels over it and below is 10 pixels under its bottom.
    const double inside = yOf(l, 9.8);
    const double above = l.geometry.priceBottom() + l.geometry.priceHeight + 10;
    const double below = l.geometry.priceBottom() - 10;

    // The second point of a line right of the last bar: bar 60, at the line's price there. P1 is
    // bar i1 = 20 + 30 = 50, the click i2 = 63: 9.7 + (60 − 50)·(9.9 − 9.7)/(63 − 50).
    const std::array<QPointF, 2> line{QPointF(xOfDisplayed(30), yOf(l, 9.7)), QPointF(35 + 43 * kSlot, yOf(l, 9.9))};
    // The second click is slot 43, in the margin, so the point moves to the last bar, and its
    // price is projected along the line: 9.7 + 10·0.2/13 ≈ 9.8538.
    auto p = entityPointsFromClicks(l, s, entityKind(EntityKind::Line), line);
    ASSERT_TRUE(p);
    EXPECT_EQ((*p)[0].day, s.data[49]);
    EXPECT_NEAR((*p)[0].price, 9.7, 1e-5);
    EXPECT_EQ((*p)[1].day, s.data[59]);
    EXPECT_NEAR((*p)[1].price, 9.7 + 10 * 0.2 / 13, 1e-5);
    EXPECT_FALSE((*p)[2].present());

    // A rectangle is not a line: its corner in the margin keeps the clicked price.
    p = entityPointsFromClicks(l, s, entityKind(EntityKind::Rectangle), line);
    ASSERT_TRUE(p);
    EXPECT_EQ((*p)[1].day, s.data[59]);
    EXPECT_NEAR((*p)[1].price, 9.9, 1e-5);

    // Further points outside the price pane take the scale's bounds; a first point there saves nothing.
    const std::array<QPointF, 3> outside{QPointF(xOfDisplayed(5), inside), QPointF(xOfDisplayed(10), above),
                                         QPointF(xOfDisplayed(12), below)};
    // A three-point kind: the second click above the pane takes the upper bound of the price
    // scale, the third below it takes the lower bound; the third is at displayed bar 12, series
    // index 31.
    p = entityPointsFromClicks(l, s, entityKind(EntityKind::Parallels), outside);
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ((*p)[1].price, static_cast<float>(l.price.upper));
    EXPECT_FLOAT_EQ((*p)[2].price, static_cast<float>(l.price.lower));
    EXPECT_EQ((*p)[2].day, s.data[31]);

    const std::array<QPointF, 2> firstOutside{QPointF(xOfDisplayed(5), below), QPointF(xOfDisplayed(10), inside)};
    // A first point outside the price pane gives no points at all.
    EXPECT_FALSE(entityPointsFromClicks(l, s, entityKind(EntityKind::Line), firstOutside));
    // x = 5 is left of 35 (slots ≈ −1.36), so the second click has no bar and the whole tool gives
    // nothing.
    const std::array<QPointF, 2> secondLeft{QPointF(xOfDisplayed(5), inside), QPointF(35 - 30, inside)};
    EXPECT_FALSE(entityPointsFromClicks(l, s, entityKind(EntityKind::Line), secondLeft));
    // A one-element span for a two-point kind gives nothing.
    EXPECT_FALSE(entityPointsFromClicks(l, s, entityKind(EntityKind::Line), std::span<const QPointF>(line.data(), 1)))
        << "a two-point kind with one click";

    // Both points in one slot of the right margin: no projection to divide by zero.
    const std::array<QPointF, 2> sameSlot{QPointF(35 + 42 * kSlot, yOf(l, 9.7)), QPointF(35 + 42 * kSlot + 2, yOf(l, 9.9))};
    p = entityPointsFromClicks(l, s, entityKind(EntityKind::Line), sameSlot);
    ASSERT_TRUE(p);
    EXPECT_EQ((*p)[0].day, s.data[59]);
    EXPECT_EQ((*p)[1].day, s.data[59]);
    EXPECT_TRUE(std::isfinite((*p)[1].price));
    EXPECT_NEAR((*p)[1].price, 9.9, 0.01);

    // The modify tool's point in the margin: the last bar at the clicked price.
    const auto moved = movedEntityPoint(l, s, QPointF(35 + 42 * kSlot, yOf(l, 9.9)));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->day, s.data[59]);
    EXPECT_NEAR(moved->price, 9.9, 1e-5);
}

// ---- Strokes -----------------------------------------------------------------------------------------

Entity stored(EntityKind kind, std::array<EntityPoint, 3> points, const QString& testo = " ") {
    // Each test entity is orange {255, 128, 0}, width 2, with a blank text unless one is given,
    // and takes its code from the kinds' table.
    Entity e;
    e.tipo = QString::fromLatin1(entityKind(kind).code);
    e.points = points;
    e.testo = testo;
    e.colore = storedColour({255, 128, 0});
    e.spessore = 2;
    return e;
}

using Shape = EntityStroke::Shape;

TEST(EntityStrokes, StoredEntitiesOnTheChart) {
    const ChartLayout l = layout();
    const analysis::BarSeries s = bars();
    const DisplaySwitches on;
    const EntityPoint a{s.data[25], 9.70f};  // displayed bar 6
    const EntityPoint b{s.data[35], 9.80f};  // displayed bar 16
    const QPointF pa(xOfDisplayed(6), yOf(l, 9.70f));
    const QPointF pb(xOfDisplayed(16), yOf(l, 9.80f));

    // A line: the segment, then the dot of width + 2 at P1.
    auto strokes = entityStrokes(stored(EntityKind::Line, {a, b, {}}), l, s, on);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].shape, Shape::Line);
    EXPECT_NEAR(strokes[0].at[0].x(), pa.x(), 1e-9);
    EXPECT_NEAR(strokes[0].at[1].y(), pb.y(), 1e-9);
    EXPECT_EQ(strokes[0].colour, (app::Rgb{255, 128, 0}));
    EXPECT_EQ(strokes[0].width, 2);
    EXPECT_EQ(strokes[1].shape, Shape::Dot);
    EXPECT_EQ(strokes[1].width, 4);

    // Not drawn: a point before the display window, a date without a bar, the switch off.
    EXPECT_TRUE(entityStrokes(stored(EntityKind::Line, {EntityPoint{s.data[10], 9.7f}, b, {}}), l, s, on).empty());
    // A day three days after the last bar has no bar to place the point on.
    EXPECT_TRUE(entityStrokes(stored(EntityKind::Line, {a, EntityPoint{s.data[59] + 3, 9.7f}, {}}), l, s, on).empty());
    DisplaySwitches hidden;
    hidden.entita = false;
    EXPECT_TRUE(entityStrokes(stored(EntityKind::Line, {a, b, {}}), l, s, hidden).empty());
    // A code outside the table draws nothing rather than failing.
    Entity unknown = stored(EntityKind::Line, {a, b, {}});
    unknown.tipo = "XXXX";
    EXPECT_TRUE(entityStrokes(unknown, l, s, on).empty());

    // The totally widened line ends on the price pane's edges.
    strokes = entityStrokes(stored(EntityKind::WidenedTotal, {a, b, {}}), l, s, on);
    ASSERT_GE(strokes.size(), 1u);
    const EntityFrame f = entityFrame(l);
    const auto onEdge = [&](QPointF q) {
        return std::fabs(q.x() - f.pricePane.left()) < 1e-6 || std::fabs(q.x() - f.pricePane.right()) < 1e-6 ||
               std::fabs(q.y() - f.pricePane.top()) < 1e-6 || std::fabs(q.y() - f.pricePane.bottom()) < 1e-6;
    };
    EXPECT_TRUE(onEdge(strokes[0].at[0]) && onEdge(strokes[0].at[1]));

    // The horizontal line starts half its length before P1.
    strokes = entityStrokes(stored(EntityKind::Horizontal, {a, b, {}}), l, s, on);
    EXPECT_NEAR(strokes[0].at[0].x(), pa.x() - 5 * kSlot, 1e-9);
    EXPECT_NEAR(strokes[0].at[1].x(), pb.x(), 1e-9);
    EXPECT_NEAR(strokes[0].at[1].y(), pa.y(), 1e-9);

    // Retracements from the maximum b to the minimum a: 0 % solid at b, the ratios dashed, 100 % at a.
    strokes = entityStrokes(stored(EntityKind::Retracements, {b, a, {}}), l, s, on);
    std::vector<double> levels;
    for (const EntityStroke& st : strokes)
        if (st.shape == Shape::Line) levels.push_back(st.at[0].y());
    ASSERT_EQ(levels.size(), 6u);
    EXPECT_NEAR(levels[0], pb.y(), 1e-9);
    EXPECT_NEAR(levels[4], pb.y() - 0.618 * (pb.y() - pa.y()), 1e-9);
    EXPECT_NEAR(levels[5], pa.y(), 1e-9);
    EXPECT_EQ(strokes[2].dashed, true);
    EXPECT_EQ(strokes[3].text, "23.6%");
    DisplaySwitches noFib;
    noFib.fibRitracciamenti = false;
    EXPECT_TRUE(entityStrokes(stored(EntityKind::Retracements, {b, a, {}}), l, s, noFib).empty());

    // The fan: seven rays, and seven more in the complementary colour for the crossed fan.
    strokes = entityStrokes(stored(EntityKind::Fan, {a, b, {}}), l, s, on);
    ASSERT_EQ(strokes.size(), 15u);
    EXPECT_EQ(strokes[7].colour, (app::Rgb{0, 127, 255}));
    DisplaySwitches plainFan;
    plainFan.fibFanIncrociati = false;
    EXPECT_EQ(entityStrokes(stored(EntityKind::Fan, {a, b, {}}), l, s, plainFan).size(), 8u);

    // A value label writes the price.
    strokes = entityStrokes(stored(EntityKind::ValueLabel, {EntityPoint{s.data[25], 1234.5f}, {}, {}}), l, s, on);
    ASSERT_EQ(strokes.size(), 3u);
    EXPECT_EQ(strokes[1].text, "1,234.50");
}

TEST(EntityStrokes, BreakSymbolsOfArmedAndFiredLines) {
    const ChartLayout l = layout();
    const analysis::BarSeries s = bars();
    const DisplaySwitches on;
    const EntityPoint a{s.data[25], 9.70f};
    const EntityPoint b{s.data[35], 9.80f};

    // An armed line gets a third stroke, a magenta dot.
    auto strokes = entityStrokes(stored(EntityKind::Line, {a, b, {}}, "TRENDLINE"), l, s, on);
    ASSERT_EQ(strokes.size(), 3u);
    EXPECT_EQ(strokes[2].shape, Shape::Dot);
    EXPECT_EQ(strokes[2].colour, (app::Rgb{255, 0, 255}));

    // Fired upwards on bar 45 (displayed): the green triangle's apex 3 pixels under that bar's low.
    const QString day = base::dayText(s.data[45]);
    // Series index 45 is displayed bar 26 (45 − 19). The triangle's apex at[0] is 3 pixels under
    // the bar's low and at[1] is 9 pixels under it.
    strokes = entityStrokes(stored(EntityKind::Line, {a, b, {}}, "Cross-Up " + day), l, s, on);
    ASSERT_EQ(strokes.size(), 4u);
    EXPECT_EQ(strokes[3].shape, Shape::Triangle);
    EXPECT_EQ(strokes[3].colour, (app::Rgb{0, 255, 0}));
    EXPECT_NEAR(strokes[3].at[0].x(), xOfDisplayed(26), 1e-9);
    EXPECT_NEAR(strokes[3].at[0].y(), l.yOfPrice(s.minimo[45]) - 3, 1e-9);
    EXPECT_NEAR(strokes[3].at[1].y(), l.yOfPrice(s.minimo[45]) - 9, 1e-9);

    // A downward break is orange and placed 3 pixels over the bar's high.
    strokes = entityStrokes(stored(EntityKind::Line, {a, b, {}}, "Cross-Down " + day), l, s, on);
    ASSERT_EQ(strokes.size(), 4u);
    EXPECT_EQ(strokes[3].colour, (app::Rgb{255, 180, 0}));
    EXPECT_NEAR(strokes[3].at[0].y(), l.yOfPrice(s.massimo[45]) + 3, 1e-9);

    // A breaking bar outside the window: the dot only. Symbols off, or a kind without them: nothing.
    strokes = entityStrokes(stored(EntityKind::Line, {a, b, {}}, "Cross-Up " + base::dayText(s.data[5])), l, s, on);
    EXPECT_EQ(strokes.size(), 3u);
    DisplaySwitches noSymbols;
    noSymbols.perforazione = false;
    EXPECT_EQ(entityStrokes(stored(EntityKind::Line, {a, b, {}}, "TRENDLINE"), l, s, noSymbols).size(), 2u);
    // A rectangle draws no break symbols even with "TRENDLINE" as its text.
    EXPECT_EQ(entityStrokes(stored(EntityKind::Rectangle, {a, b, {}}, "TRENDLINE"), l, s, on).size(), 2u);
}

TEST(EntityStrokes, ClipSegment) {
    const QRectF box(QPointF(0, 0), QPointF(10, 10));
    struct Case {
        QPointF a, b;
        std::optional<std::array<QPointF, 2>> clipped;
    };
    // The diagonal from (−10, 0) to (10, 20) touches the box only at its corner (0, 10), giving a
    // zero-length segment; segments wholly outside give nothing.
    for (const Case& c : {Case{{1, 1}, {9, 9}, std::array<QPointF, 2>{QPointF(1, 1), QPointF(9, 9)}},
                          Case{{-5, 5}, {15, 5}, std::array<QPointF, 2>{QPointF(0, 5), QPointF(10, 5)}},
                          Case{{5, -5}, {5, 20}, std::array<QPointF, 2>{QPointF(5, 0), QPointF(5, 10)}},
                          Case{{-10, 0}, {10, 20}, std::array<QPointF, 2>{QPointF(0, 10), QPointF(0, 10)}},
                          Case{{11, 0}, {20, 10}, std::nullopt}, Case{{-1, -1}, {-1, 20}, std::nullopt}}) {
        const auto r = clipSegment(c.a, c.b, box);
        ASSERT_EQ(r.has_value(), c.clipped.has_value());
        if (!r) continue;
        EXPECT_NEAR((*r)[0].x(), (*c.clipped)[0].x(), 1e-9);
        EXPECT_NEAR((*r)[0].y(), (*c.clipped)[0].y(), 1e-9);
        EXPECT_NEAR((*r)[1].x(), (*c.clipped)[1].x(), 1e-9);
        EXPECT_NEAR((*r)[1].y(), (*c.clipped)[1].y(), 1e-9);
    }
}

}  // namespace
