// The analysis chart's painter on a small archive: one security with 60 daily rows of a slow wave
// (rising and falling candles alternate), drawn at 900 × 600. The checks look at the structure of
// the picture (which colour lies inside which pane, where the level lines run), not at pixels one
// by one, so that label offsets can move without breaking them.

#include "analysis/tradingsystems.h"
#include "app/config.h"
#include "base/dates.h"
#include "chart/chartdata.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/securityparams.h"
#include "render/chartpainter.h"
#include "render/panes.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using namespace kalviren;

namespace {

constexpr int kRows = 60;
constexpr int kDisplayed = 40;
constexpr int kFirstDay = 45292;  // 01/01/2024
constexpr int kWidth = 900;
constexpr int kHeight = 600;

// A set whose colours are all different, so that a pixel tells what painted it.
app::AnalysisChartSet testColours() {
    app::AnalysisChartSet c;
    c.coloreGriglia = {190, 190, 190};
    c.stileGriglia = "CONTINUA";
    c.coloreBordo = {60, 60, 60};
    c.coloreValore = {0, 0, 130};
    c.coloreValoreCandelaPositiva = {0, 160, 0};
    c.coloreValoreCandelaNegativa = {220, 0, 0};
    c.coloreMM1 = {255, 0, 254};
    c.stileMM1 = "CONTINUA";
    c.coloreMM2 = {0, 161, 161};
    c.stileMM2 = "CONTINUA";
    c.coloreMM3 = {139, 69, 19};
    c.stileMM3 = "CONTINUA";
    c.coloreIndicatore = {0, 0, 250};
    c.coloreMMIndicatore = {255, 165, 0};
    c.stileMMIndicatore = "CONTINUA";
    c.coloreVolume = {112, 128, 144};
    c.coloreMMVolume = {204, 102, 0};
    c.coloreSfondo = {255, 255, 240};
    c.coloreEquityLine = {128, 0, 128};
    return c;
}

struct Row {
    float open, high, low, close, volume;
};

// Row i: a wave of amplitude 3 around 20; even rows rise by 1 from open to close, odd rows fall by 1.
Row waveRow(int i) {
    const float mid = 20.0f + 3.0f * static_cast<float>(std::sin(i / 6.0));
    const bool up = i % 2 == 0;
    return {up ? mid - 0.5f : mid + 0.5f, mid + 1.0f, mid - 1.0f, up ? mid + 0.5f : mid - 0.5f,
            1000.0f + 10.0f * static_cast<float>(i)};
}

class ChartRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<store::Database>(":memory:", store::OpenMode::Create);
        ASSERT_TRUE(store::createDataSchema(*db).ok());
        db->exec("INSERT INTO Titoli (RN, Nome, Paniere, Tipo, GGBaseRSI, GGMediaMRSI, GGMediaVolume, GGMediaM1, "
                 "AttivazioneMM1, AttivazioneTSPr, TipoTSPr, TSPrGGMediaM1, TSPrGGMediaM2, AllarmeSL, AllarmeTP, "
                 "GGBaseADX, GGMediaADX, GGMediaOBV) "
                 "VALUES (1, 'Eni', 'Energia', 'TITOLO', 14, 9, 10, 5, -1, -1, 0, 3, 8, -1, -1, 14, 9, 9)");
        fill(waveRow);
    }

    void fill(const std::function<Row(int)>& row) {
        db->exec("DELETE FROM Valori");
        store::Statement insert =
            db->prepare("INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, Volume, Differenza) "
                        "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, 0)");
        for (int i = 0; i < kRows; ++i) {
            const Row r = row(i);
            insert.bindAll(kFirstDay + i, r.open, r.high, r.low, r.close, r.volume).execute();
        }
    }

    chart::ChartInputs inputs() {
        auto security = store::LoadSecurityParams(*db, 1);
        EXPECT_TRUE(security.ok());
        chart::ChartInputs in;
        if (security) in.security = *security;
        in.start = base::fromDaySerial(kFirstDay + kRows - kDisplayed);
        in.end = base::fromDaySerial(kFirstDay + kRows - 1);
        in.chartType = 0;   // "Candlestick"
        in.indicatore = 0;  // RSI
        in.switches.griglia = false;
        in.appTitle = "Kalviren";
        return in;
    }

    // Refreshes `data` for `in` and paints it; the layout comes back in `layout`.
    QImage render(const chart::ChartInputs& in, render::ChartLook look = {testColours(), std::nullopt, 7}) {
        data.invalidate();
        auto refreshed = data.refresh(*db, in);
        EXPECT_TRUE(refreshed.ok()) << refreshed.error().message;
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        layout = render::paintChart(painter, image.rect(), data, look);
        painter.end();
        return image;
    }

    // The pixel row of a layout y (growing upwards from the bottom edge).
    static int row(double y) { return static_cast<int>(std::lround(kHeight - y)); }
    int column(std::size_t p) const { return static_cast<int>(std::lround(layout.slotX(static_cast<double>(p)))); }
    analysis::Bar displayedBar(std::size_t p) const { return data.bars().bars[layout.barIndex(p)]; }

    // Whether `colour` occurs in column x between the layout heights `bottom` and `top`, both excluded.
    static bool columnHas(const QImage& image, int x, int bottom, int top, QColor colour) {
        for (int y = bottom + 1; y < top; ++y)
            if (image.pixelColor(x, row(y)) == colour) return true;
        return false;
    }

    std::unique_ptr<store::Database> db;
    chart::ChartData data;
    chart::ChartLayout layout;
};

QColor colour(app::Rgb c) { return render::toColor(c); }

TEST_F(ChartRenderer, EachPaneShowsItsSeries) {
    const QImage image = render(inputs());
    ASSERT_EQ(layout.displayed, static_cast<std::size_t>(kDisplayed));
    const chart::ChartGeometry& g = layout.geometry;
    const app::AnalysisChartSet c = testColours();
    // The candles of bar 20 (a rising and a falling one lie next to each other), its volume box and
    // the RSI line crossing its column.
    for (std::size_t p : {std::size_t{20}, std::size_t{21}}) {
        SCOPED_TRACE(p);
        const int x = column(p);
        const bool up = displayedBar(p).apertura <= displayedBar(p).chiusura;
        EXPECT_TRUE(columnHas(image, x, g.priceBottom(), g.priceBottom() + g.priceHeight,
                              colour(up ? c.coloreValoreCandelaPositiva : c.coloreValoreCandelaNegativa)));
        EXPECT_TRUE(columnHas(image, x, g.volumeBottom(), g.volumeBottom() + g.volumeHeight, colour(c.coloreVolume)));
        EXPECT_TRUE(columnHas(image, x, g.oscillatorBottom(), g.oscillatorBottom() + g.oscillatorHeight,
                              colour(c.coloreIndicatore)));
    }
    // Outside the panes, left of the first slot and right of the labels, the background stays.
    EXPECT_EQ(image.pixelColor(kWidth - 1, 0), colour(c.coloreSfondo));
}

TEST_F(ChartRenderer, CandleBodiesTakeTheColourOfTheirDirection) {
    const QImage image = render(inputs());
    const app::AnalysisChartSet c = testColours();
    int rising = 0, falling = 0;
    for (std::size_t p = 1; p <= layout.displayed; ++p) {
        const analysis::Bar& b = displayedBar(p);
        const bool up = b.apertura <= b.chiusura;
        (up ? rising : falling)++;
        const int y = row(layout.yOfPrice((static_cast<double>(b.apertura) + b.chiusura) / 2));
        EXPECT_EQ(image.pixelColor(column(p), y), colour(up ? c.coloreValoreCandelaPositiva
                                                            : c.coloreValoreCandelaNegativa))
            << "bar " << p;
    }
    EXPECT_EQ(rising, kDisplayed / 2);  // rows alternate: 20 rising, 20 falling
    EXPECT_EQ(falling, kDisplayed / 2);
}

TEST_F(ChartRenderer, BlackRisingCandlesAreOutlined) {
    render::ChartLook look{testColours(), std::nullopt, 7};
    look.colours.coloreValoreCandelaPositiva = {0, 0, 0};
    const QImage image = render(inputs(), look);
    const analysis::Bar& b = displayedBar(21);  // row 40: even, rising
    ASSERT_LT(b.apertura, b.chiusura);
    const int middle = row(layout.yOfPrice((static_cast<double>(b.apertura) + b.chiusura) / 2));
    EXPECT_EQ(image.pixelColor(column(21), middle), colour(look.colours.coloreSfondo));
    // The top edge of the body is black.
    EXPECT_EQ(image.pixelColor(column(21), row(layout.yOfPrice(b.chiusura))), QColor(Qt::black));
}

TEST_F(ChartRenderer, OtherChartStylesDrawTheirShapes) {
    const app::AnalysisChartSet c = testColours();
    const struct {
        const char* name;
        int chartType;
        QColor expected;
    } cases[] = {{"Lineare: the close line in the value colour", 1, colour(c.coloreValore)},
                 {"Barre: black bars", 2, QColor(Qt::black)}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        chart::ChartInputs in = inputs();
        in.chartType = t.chartType;
        const QImage image = render(in);
        const chart::ChartGeometry& g = layout.geometry;
        EXPECT_TRUE(columnHas(image, column(20), g.priceBottom(), g.priceBottom() + g.priceHeight, t.expected));
        EXPECT_FALSE(columnHas(image, column(20), g.priceBottom(), g.priceBottom() + g.priceHeight,
                               colour(c.coloreValoreCandelaPositiva)));
    }
}

TEST_F(ChartRenderer, ZeroVolumeLeavesTheVolumePaneEmpty) {
    fill([](int i) {
        Row r = waveRow(i);
        r.volume = 0;
        return r;
    });
    const QImage image = render(inputs());
    ASSERT_FALSE(layout.volume.shown());
    const chart::ChartGeometry& g = layout.geometry;
    const QColor background = colour(testColours().coloreSfondo);
    int painted = 0;
    for (int x = 36; x < 35 + g.chartWidth; ++x)
        for (int y = g.volumeBottom() + 1; y < g.volumeBottom() + g.volumeHeight; ++y)
            painted += image.pixelColor(x, row(y)) != background;
    EXPECT_EQ(painted, 0);
    // The candles are still there (bar 21 is row 40, a rising one).
    EXPECT_TRUE(columnHas(image, column(21), g.priceBottom(), g.priceBottom() + g.priceHeight,
                          colour(testColours().coloreValoreCandelaPositiva)));
}

TEST_F(ChartRenderer, FlatSeriesDrawsOnePixelBodies) {
    fill([](int) { return Row{10, 10, 10, 10, 500}; });
    const QImage image = render(inputs());
    ASSERT_GT(layout.price.upper, layout.price.lower);
    // open = close: a rising candle one pixel high at the price 10.
    EXPECT_EQ(image.pixelColor(column(10), row(layout.yOfPrice(10))),
              colour(testColours().coloreValoreCandelaPositiva));
}

TEST_F(ChartRenderer, EmptyDataPaintsTheBackgroundAndWhyNothingIsDrawn) {
    const app::AnalysisChartSet c = testColours();
    const struct {
        const char* name;
        std::function<void(chart::ChartInputs&)> change;
        bool saysWhy;  // a security without bars to draw: its reason in the middle of the area
    } cases[] = {
        {"no security", [](chart::ChartInputs& in) { in.security = {}; }, false},
        {"no value in the display window",
         [](chart::ChartInputs& in) {
             in.start = base::fromDaySerial(kFirstDay + 400);
             in.end = base::fromDaySerial(kFirstDay + 430);
         },
         true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        chart::ChartInputs in = inputs();
        t.change(in);
        const QImage image = render(in);
        QImage expected(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        expected.fill(colour(c.coloreSfondo));
        if (!t.saysWhy) {
            EXPECT_TRUE(image == expected);
            continue;
        }
        // The text in the border colour, in the middle band; the edges stay background.
        int ink = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (image.pixelColor(x, y) == colour(c.coloreSfondo)) continue;
                ++ink;
                EXPECT_TRUE(y > 20 && y < kHeight - 20 && x > 20 && x < kWidth - 20) << x << "," << y;
            }
        }
        EXPECT_GT(ink, 50);
    }
    // A ChartData never refreshed.
    const chart::ChartData none;
    EXPECT_TRUE(render::renderChart(QSize(300, 200), none, {c, std::nullopt, 7}) ==
                [&] {
                    QImage i(300, 200, QImage::Format_ARGB32_Premultiplied);
                    i.fill(colour(c.coloreSfondo));
                    return i;
                }());
}

TEST_F(ChartRenderer, LevelLinesFollowTheSwitches) {
    // A take profit at 21, armed (Attivo with AllarmeTP on) and not fired: RGB(255, 0, 0).
    db->exec("INSERT INTO SLeTP (RNTitolo, Tipo, Valore, Note, Attivo, Scattato) VALUES (1, '>=', 21, '', -1, 0)");
    const QColor red(255, 0, 0);
    const struct {
        const char* name;
        bool on;
        bool extended;
        bool atRight;  // in the right margin, after the last bar
        bool atLeft;   // over the first bars
    } cases[] = {
        {"armed, short line from bar D - 3", true, false, true, false},
        {"armed, across the pane", true, true, true, true},
        {"\"SL/TP On\" off", false, true, false, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        chart::ChartInputs in = inputs();
        in.switches.slTpOn = t.on;
        in.switches.slTpEstese = t.extended;
        const QImage image = render(in);
        ASSERT_LE(layout.price.lower, 21);
        ASSERT_GE(layout.price.upper, 21);
        const int y = row(layout.yOfPrice(21));
        const int right = 35 + layout.geometry.chartWidth - 3;
        EXPECT_EQ(image.pixelColor(right, y) == red, t.atRight);
        EXPECT_EQ(image.pixelColor(38, y) == red, t.atLeft);
    }
}

TEST_F(ChartRenderer, EntitiesOfTheChartTypeFollowTheirSwitches) {
    // A total horizontal line at 21 in an unusual colour, stored red first (R + 256·G + 65536·B),
    // a line from displayed bar 10 to bar 30 in another, and one line kept for the weekly chart.
    const QColor teal(13, 200, 77);
    const QColor plum(120, 10, 90);
    const auto stored = [](const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); };
    chart::ChartInputs in = inputs();
    const std::int64_t day10 = kFirstDay + kRows - kDisplayed + 9;
    const std::int64_t day30 = kFirstDay + kRows - kDisplayed + 29;
    const auto insert = [&](const char* tipo, std::int64_t d1, double v1, std::int64_t d2, double v2, int colour, int type) {
        store::Statement st = db->prepare(
            "INSERT INTO ElementiGrafici (RNTitolo, Tipo, DataP1, ValoreP1, DataP2, ValoreP2, Testo, Colore, Spessore, "
            "TipoVisualizzazione) VALUES (1, ?1, ?2, ?3, ?4, ?5, ' ', ?6, 1, ?7)");
        st.bind(1, tipo).bind(2, d1).bind(3, v1);
        if (d2 != 0) st.bind(4, d2).bind(5, v2);
        else st.bindNull(4).bindNull(5);
        st.bind(6, colour).bind(7, type).execute();
    };
    insert("LORT", day10, 21, 0, 0, stored(teal), 0);
    insert("LINE", day10, 19, day30, 23, stored(plum), 0);
    insert("LORT", day10, 22, 0, 0, stored(teal), 3);

    const struct {
        const char* name;
        bool entita;
        bool drawn;
    } cases[] = {{"shown", true, true}, {"\"Trendline e Entità Grafiche\" off", false, false}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        in.switches.entita = t.entita;
        const QImage image = render(in);
        ASSERT_LE(layout.price.lower, 19);
        ASSERT_GE(layout.price.upper, 23);
        const int y21 = row(layout.yOfPrice(21));
        EXPECT_EQ(image.pixelColor(38, y21) == teal, t.drawn);
        EXPECT_EQ(image.pixelColor(35 + layout.geometry.chartWidth - 3, y21) == teal, t.drawn);
        EXPECT_NE(image.pixelColor(38, row(layout.yOfPrice(22))), teal) << "the weekly chart's line";
        // Half way along the line: bar 20, price 21.
        const int mid = column(20);
        bool plumNear = false;
        for (int dy = -2; dy <= 2; ++dy) plumNear = plumNear || image.pixelColor(mid, y21 + dy) == plum;
        EXPECT_EQ(plumNear, t.drawn);
    }
}

// Each kind stored with its own colour and found painted where it goes: a pixel of that colour
// within two pixels of the spot named, in layout coordinates from the points' bars and prices.
TEST_F(ChartRenderer, EachEntityKindIsPaintedWhereItGoes) {
    chart::ChartInputs in = inputs();
    const std::int64_t first = kFirstDay + kRows - kDisplayed;  // displayed bar 1
    struct Point {
        int bar;  // displayed bar, 1-based
        double price;
    };
    struct Case {
        const char* tipo;
        std::array<Point, 3> points;
        int points_;
        const char* testo;
        // Where to look: a displayed bar (fractional between bars) and a price; or the chart's
        // left edge (bar 0) for the full-width lines.
        double atBar;
        double atPrice;
    };
    const Case cases[] = {
        {"LINE", {{{10, 19}, {30, 23}, {}}}, 2, " ", 20, 21},
        {"LALM", {{{10, 19}, {20, 21}, {25, 21}}}, 3, " ", 8, 18.6},        // lengthened before P1
        {"LPSM", {{{10, 19}, {20, 21}, {25, 21}}}, 3, " ", 23, 21.6},       // beyond P2 only
        {"LATU", {{{10, 19}, {20, 20}, {}}}, 2, " ", 30, 21},               // lengthened totally
        {"LPAR", {{{10, 19}, {20, 21}, {10, 17}}}, 3, " ", 20, 19},         // the parallel through P3
        {"LORI", {{{20, 21}, {30, 21}, {}}}, 2, " ", 16, 21},               // half its length before P1
        {"LVER", {{{20, 19}, {20, 21}, {}}}, 2, " ", 20, 18.5},             // half its length below P1
        {"LORT", {{{20, 22.5}, {}, {}}}, 1, " ", 0, 22.5},
        {"LVET", {{{25, 20}, {}, {}}}, 1, " ", 25, -1},                      // down into the volume pane
        {"RETT", {{{10, 18}, {20, 22}, {}}}, 2, " ", 15, 22},               // the top side
        {"CIRC", {{{20, 20}, {25, 20}, {}}}, 2, " ", 15, 20},               // the far side of the circle
        {"RFIB", {{{10, 23}, {20, 17}, {}}}, 2, " ", 0, 23 - 0.618 * 6},     // the 61.8 % line at the left edge
        {"FGAN", {{{10, 17}, {20, 23}, {}}}, 2, " ", 15, 20},               // the main ray, half way
        {"LALL", {{{10, 19}, {20, 21}, {}}}, 2, " ", 15, 20},
        {"LPSB", {{{10, 19}, {20, 21}, {}}}, 2, " ", 25, 22},               // on towards the top
    };
    ASSERT_TRUE(render(in).isNull() == false);
    const double lower = layout.price.lower;
    const double upper = layout.price.upper;
    ASSERT_LE(lower, 17);
    ASSERT_GE(upper, 23);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tipo);
        db->exec("DELETE FROM ElementiGrafici");
        // The widened kinds stop short of the far spot: LALM before P1 by |P2 − P3|, LPSM beyond P2.
        const QColor ink(1 + static_cast<int>(std::string_view(c.tipo)[0]), 77, 211);
        store::Statement st = db->prepare(
            "INSERT INTO ElementiGrafici (RNTitolo, Tipo, DataP1, ValoreP1, DataP2, ValoreP2, DataP3, ValoreP3, Testo, "
            "Colore, Spessore, TipoVisualizzazione) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 1, 0)");
        st.bind(1, c.tipo);
        for (int p = 0; p < 3; ++p) {
            if (p < c.points_) {
                st.bind(2 + 2 * p, first + c.points[static_cast<std::size_t>(p)].bar - 1)
                    .bind(3 + 2 * p, c.points[static_cast<std::size_t>(p)].price);
            } else {
                st.bindNull(2 + 2 * p).bindNull(3 + 2 * p);
            }
        }
        st.bind(8, c.testo).bind(9, ink.red() + 256 * ink.green() + 65536 * ink.blue()).execute();
        const QImage image = render(in);
        const double x = c.atBar == 0 ? 37 : layout.slotX(c.atBar);
        const double y = c.atPrice < 0 ? layout.geometry.volumeBottom() + 10 : layout.yOfPrice(c.atPrice);
        bool found = false;
        for (int dx = -2; dx <= 2 && !found; ++dx)
            for (int dy = -2; dy <= 2 && !found; ++dy)
                found = image.pixelColor(static_cast<int>(std::lround(x)) + dx, row(y) + dy) == ink;
        EXPECT_TRUE(found) << "at x " << x << ", y " << y;
    }
}

TEST_F(ChartRenderer, FiredAlarmsAreMarkedOverTheirBarsWithTheirSwitch) {
    // Two alarms on displayed bar 20 (a buy and a stop loss, stacked) and one before the window.
    const std::int64_t day20 = kFirstDay + kRows - kDisplayed + 19;
    db->exec("INSERT INTO Allarmi (RNTitolo, Data, Ora, Tipo, Valore, Note, Letto) VALUES "
             "(1, " + std::to_string(day20) + ", '10:00:00', 'TS-Buy', 20, 'n', -1), "
             "(1, " + std::to_string(day20) + ", '11:00:00', 'Stop Loss', 20, 'n', -1), "
             "(1, " + std::to_string(kFirstDay) + ", '10:00:00', 'Take Profit', 20, 'n', -1)");
    chart::ChartInputs in = inputs();
    const QColor buy = render::alarmMarkColour(alarms::AlarmKind::SystemBuy);
    const QColor stop = render::alarmMarkColour(alarms::AlarmKind::StopLoss);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        in.switches.allarmi = on;
        const QImage image = render(in);
        EXPECT_EQ(data.alarmMarks().size(), on ? 2u : 0u);
        const int x = column(20);
        const double high = displayedBar(20).massimo;
        EXPECT_EQ(image.pixelColor(x, row(layout.yOfPrice(high)) - 16) == buy, on);
        EXPECT_EQ(image.pixelColor(x, row(layout.yOfPrice(high)) - 25) == stop, on);
    }
}

TEST_F(ChartRenderer, OscillatorBarsRiseFromTheirBase) {
    const QColor indicator = colour(testColours().coloreIndicatore);
    const struct {
        const char* name;
        int listIndex;
        std::function<double(const chart::ChartLayout&)> base;
    } cases[] = {
        {"RSI: from the centre line", 0,
         [](const chart::ChartLayout& l) { return (static_cast<double>(l.oscillator.lower) + l.oscillator.upper) / 2; }},
        {"ADX: from 30 when the scale reaches below it, else from the bottom", 7,
         [](const chart::ChartLayout& l) { return l.oscillator.lower < 30 ? 30.0 : l.oscillator.lower; }},
        {"OBV: from the bottom", 5, [](const chart::ChartLayout& l) { return static_cast<double>(l.oscillator.lower); }},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        chart::ChartInputs in = inputs();
        in.indicatore = t.listIndex;
        in.switches.indicatoreBarre = true;
        const QImage image = render(in);
        const double base = layout.yOfOscillator(t.base(layout));
        int checked = 0;
        for (std::size_t p = 1; p <= layout.displayed; ++p) {
            const double top = layout.yOfOscillator(data.series().oscillator.indicator[layout.barIndex(p)]);
            if (std::abs(top - base) < 6) continue;
            ++checked;
            // Painted half way between the base and the value, not 3 pixels beyond the base on the
            // other side (the pane's own bottom row is the frame).
            const double away = top > base ? base - 3 : base + 3;
            EXPECT_EQ(image.pixelColor(column(p), row((top + base) / 2)), indicator) << "bar " << p;
            if (away > layout.geometry.oscillatorBottom()) {
                EXPECT_NE(image.pixelColor(column(p), row(away)), indicator) << "bar " << p;
            }
        }
        EXPECT_GT(checked, 10);
    }
}

TEST_F(ChartRenderer, PrimarySystemMarksBuysBelowAndSellsAbove) {
    chart::ChartInputs in = inputs();
    in.switches.tsPrimario = true;
    const QImage image = render(in);
    int buys = 0, sells = 0;
    for (std::size_t p = 1; p <= layout.displayed; ++p) {
        const int digit = analysis::signalDigit(data.series().codes[layout.barIndex(p)], analysis::kPrimaryAddend);
        const analysis::Bar& b = displayedBar(p);
        if (digit == 1) {
            ++buys;  // blue under the low
            EXPECT_TRUE(columnHas(image, column(p), static_cast<int>(layout.yOfPrice(b.minimo)) - 15,
                                  static_cast<int>(layout.yOfPrice(b.minimo)), QColor(0, 0, 255)))
                << "bar " << p;
        } else if (digit == 2) {
            ++sells;  // red over the high
            EXPECT_TRUE(columnHas(image, column(p), static_cast<int>(layout.yOfPrice(b.massimo)),
                                  static_cast<int>(layout.yOfPrice(b.massimo)) + 15, QColor(255, 0, 0)))
                << "bar " << p;
        }
    }
    // The 3- and 8-bar averages cross on the way up and down of a 38-bar wave.
    EXPECT_GT(buys + sells, 0);

    // With the switch off no blue appears under any low.
    in.switches.tsPrimario = false;
    const QImage plain = render(in);
    for (std::size_t p = 1; p <= layout.displayed; ++p) {
        const int low = static_cast<int>(layout.yOfPrice(displayedBar(p).minimo));
        EXPECT_FALSE(columnHas(plain, column(p), low - 15, low, QColor(0, 0, 255))) << "bar " << p;
    }
}

TEST_F(ChartRenderer, OperationMarksNeedTheSwitchAndAPortfolio) {
    // Portfolio 1 bought Eni on the day of displayed bar 10 at that bar's high and sold on the same
    // day at its low: marks wider than the candle, at those prices.
    const std::size_t p = 10;
    chart::ChartInputs in = inputs();
    render(in);
    const analysis::Bar bar = displayedBar(p);
    store::Statement insert = db->prepare(
        "INSERT INTO Operazioni (Data, DtQuota, RNPortafoglio, RNTitolo, Tipo, ValQuota) VALUES (?1, ?1, 1, 1, ?2, ?3)");
    insert.bindAll(bar.data, "A", bar.massimo).execute();
    insert.bindAll(bar.data, "V", bar.minimo).execute();
    const QColor buy(20, 255, 20), sell(255, 150, 20);
    const struct {
        const char* name;
        bool on;
        std::int32_t portfolio;
        bool shown;
    } cases[] = {{"switch on, portfolio open", true, 1, true},
                 {"switch off", false, 1, false},
                 {"no portfolio", true, 0, false}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        in.switches.operazioni = t.on;
        in.portfolioRN = t.portfolio;
        const QImage image = render(in);
        const int beside = static_cast<int>(std::lround(layout.bodyWidth() / 2)) + 2;
        for (const int x : {column(p) - beside, column(p) + beside}) {
            EXPECT_EQ(image.pixelColor(x, row(layout.yOfPrice(bar.massimo))) == buy, t.shown);
            EXPECT_EQ(image.pixelColor(x, row(layout.yOfPrice(bar.minimo))) == sell, t.shown);
        }
    }
}

TEST_F(ChartRenderer, ViewModeSetsAndSwatchChooseTheBackground) {
    app::AnalysisChartSet funds = testColours();
    funds.coloreSfondo = {20, 30, 40};
    const struct {
        const char* name;
        render::ChartLook look;
        QColor expected;
    } cases[] = {
        {"securities set", {testColours(), std::nullopt, 7}, colour(testColours().coloreSfondo)},
        {"funds set", {funds, std::nullopt, 7}, QColor(20, 30, 40)},
        {"background swatch over the set", {funds, app::Rgb{1, 2, 3}, 7}, QColor(1, 2, 3)},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const QImage image = render(inputs(), t.look);
        EXPECT_EQ(image.pixelColor(0, 0), t.expected);
        EXPECT_EQ(image.pixelColor(kWidth - 1, kHeight - 1), t.expected);
    }
}

// A window shrunk to almost nothing still paints: every switch on, every type, down to one pixel.
TEST_F(ChartRenderer, TinyAreasPaintWithEverySwitchOn) {
    chart::ChartInputs in = inputs();
    in.switches = {};
    in.switches.operazioni = in.switches.bollinger = in.switches.sar = in.switches.slTpEstese = true;
    in.switches.tsPrimario = in.switches.tsSecondario = in.switches.equityLine = true;
    in.portfolioRN = 1;
    for (int type = 0; type < 9; ++type) {
        in.chartType = type;
        data.invalidate();
        ASSERT_TRUE(data.refresh(*db, in).ok());
        for (const QSize size : {QSize(1, 1), QSize(30, 20), QSize(71, 60), QSize(200, 121)}) {
            const QImage image = render::renderChart(size, data, {testColours(), std::nullopt, 7});
            EXPECT_EQ(image.size(), size) << "type " << type;
        }
    }
}

TEST(ChartStyles, StyleNamesGivePenStyles) {
    const struct {
        const char* name;
        Qt::PenStyle expected;
    } cases[] = {{"CONTINUA", Qt::SolidLine},          {"TRATTEGGIATA", Qt::DotLine},
                 {"PUNTEGGIATA", Qt::DotLine},         {"TRATTO PUNTO", Qt::DashDotLine},
                 {"TRATTO PUNTO PUNTO", Qt::DashDotDotLine}, {"tratteggiata", Qt::DotLine},
                 {"ONDULATA", Qt::SolidLine},          {"", Qt::SolidLine}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const QPen pen = render::stylePen({1, 2, 3}, QString::fromUtf8(t.name), 2);
        EXPECT_EQ(pen.style(), t.expected);
        EXPECT_EQ(pen.color(), QColor(1, 2, 3));
        EXPECT_EQ(pen.widthF(), 2);
    }
    EXPECT_EQ(render::toColor({-5, 300, 128}), QColor(0, 255, 128));
}

}  // namespace
