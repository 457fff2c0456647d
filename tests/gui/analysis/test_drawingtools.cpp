// The drawing tools of the analysis window, driven with the mouse on the drawing area: entities made
// from clicks with the shape following the pointer, kept per chart type; the switches the tools need;
// the edit tools that pick an entity by its first point; delete-all with its question; the level
// tools, the zoom and the palette.

#include "alarms/levels.h"
#include "analysis/chartcommands.h"
#include "analysis/chartsettingsdialog.h"
#include "analysis/chartwindow.h"
#include "analysis/drawingtools.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "base/dates.h"
#include "chart/entities.h"
#include "gui/scriptedprompter.h"
#include "store/securities.h"
#include "support/testsupport.h"
#include "widgets/chartcanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

class DrawingToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are pointed into the temp folder before startup runs, so no test reads or
        // writes the user's own settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        // Set after startupCore returns, so these values replace whatever startup loaded.
        state.introFlags = {0, 0, 0, 0};
        // Any *.mgr files that startup put into Modelli are removed, so every test starts without
        // them.
        for (const QString& seeded : QDir(state.programDir + "Modelli").entryList({"*.mgr"}, QDir::Files))
            QFile::remove(state.programDir + "Modelli/" + seeded);
        eni = store::CreateSecurity(*state.dataDb, {"ENI", "TITOLO", "S&P/MIB", 0, {}, {}}).value();
        // 300 working days leave enough bars for the tests to click up to 40 slots back from the
        // last displayed bar.
        addSeries(eni, 300);
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        // The runner returns true at once, so no tip window is run modally and blocks the test.
        window->tipper().setWindowRunner([](gui::TipWindow&) { return true; });
        // A fixed size keeps the chart layout, and so every pixel computed by at(), the same from
        // run to run.
        window->resize(1200, 800);
        window->show();
        auto* commands = window->findChild<gui::ChartCommands*>();
        ASSERT_NE(commands, nullptr);
        chart = commands->open(eni);
        ASSERT_NE(chart, nullptr);
        // The settings dialog runner does nothing, so opening the dialog never waits for a user.
        chart->setSettingsRunner([](gui::ChartSettingsDialog&) {});
        tools = chart->drawingTools();
        ASSERT_NE(tools, nullptr);
        canvas = chart->canvas();
        // at() and dayOf() index into the loaded bars, so every test needs them to be present.
        ASSERT_FALSE(chart->data().empty());
    }

    // `count` working days of values ending today: a slow wave around 10.
    void addSeries(std::int32_t rn, int count) {
        // All rows go into one transaction, committed at the end, so the chart never sees a partly
        // written series.
        store::Transaction tx(*state.dataDb);
        store::Statement st(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, "
                                           "Volume, Differenza) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0)");
        QDate d = QDate::currentDate();
        // i counts down from count-1 to 0 while d walks back from today, so the newest day gets i
        // = 0. Its close is 10 + 2·sin(0) = 10, with open 9.9, high 10.3 and low 9.6. All closes
        // stay between 8 and 12.
        for (int i = count - 1; i >= 0; --i) {
            while (d.dayOfWeek() > 5 && d != QDate::currentDate()) d = d.addDays(-1);
            const float close = static_cast<float>(10 + 2 * std::sin(i / 15.0));
            st.bindAll(rn, base::toDaySerial(d), close - 0.1f, close + 0.3f, close - 0.4f, close, 1000.0f).execute();
            // The statement is reset so it can be bound again for the next row.
            st.reset();
            d = d.addDays(-1);
        }
        tx.commit();
    }

    const chart::ChartLayout& layout() const { return canvas->layout(); }
    const analysis::BarSeries& bars() const { return chart->data().bars().bars; }
    std::size_t displayed() const { return layout().displayed; }
    // The widget point of displayed bar p (1..D) at `price`.
    QPoint at(std::size_t p, double price) const {
        // The layout measures prices upward from the bottom, while widget y grows downward, so y
        // is flipped. For example, with a height of 600 and yOfPrice 150, the widget y is 450.
        return QPoint(static_cast<int>(std::lround(layout().slotX(static_cast<double>(p)))),
                      canvas->height() - static_cast<int>(std::lround(layout().yOfPrice(price))));
    }
    // A displayed position is first mapped to its bar index, and that bar's stored day serial is
    // returned.
    std::int64_t dayOf(std::size_t p) const { return bars().data[layout().barIndex(p)]; }
    void clickAt(QPoint point, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseClick(canvas, button, {}, point); }
    // The middle of the visible price range: for example, lower 8 and upper 12 give 10.
    double mid() const { return (layout().price.lower + layout().price.upper) / 2; }

    // Reads the entities saved in the database for one chart type. Type 0 is the one the chart
    // opens on.
    std::vector<chart::Entity> stored(int chartType = 0) {
        return chart::readEntities(*state.dataDb, eni, chartType).value();
    }
    // Returns false when no button has that tip, so ASSERT_TRUE(press(...)) fails the test instead
    // of dereferencing null.
    bool press(const QString& tip) {
        QToolButton* b = tools->button(tip);
        if (!b) return false;
        b->click();
        return true;
    }

    // Members are destroyed in reverse order, so the window goes first and the temp folder last,
    // outliving everything that uses it.
    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    gui::ChartWindow* chart = nullptr;
    gui::DrawingTools* tools = nullptr;
    gui::ChartCanvas* canvas = nullptr;
    std::int32_t eni = 0;
};

TEST_F(DrawingToolsTest, TheToolbarCarriesEveryToolAndAButtonArmsItsPrompt) {
    for (const chart::EntityKindDef& k : chart::entityKinds()) {
        // Kinds with an empty button text have no toolbar button and are skipped.
        if (std::string_view(k.button).empty()) continue;
        EXPECT_NE(tools->button(QString::fromUtf8(k.button)), nullptr) << k.code;
    }
    for (const char* tip : {gui::kTipDeleteEntity, gui::kTipModifyEntity, gui::kTipRestyleEntity, gui::kTipSelectTrendline,
                            gui::kTipDeleteAll, gui::kTipNewLevel, gui::kTipMoveLevel, gui::kTipToggleLevel,
                            gui::kTipDeleteLevel, gui::kTipZoom, gui::kTipNewOperation, gui::kTipBackground,
                            gui::kTipThickness1, gui::kTipThickness2})
        EXPECT_NE(tools->button(QString::fromUtf8(tip)), nullptr) << tip;

    // Arming the circle shows its first prompt as the canvas tooltip; one click moves it on to the
    // second prompt.
    ASSERT_TRUE(press("Inserisci un Cerchio"));
    EXPECT_EQ(tools->tool(), gui::DrawingTool::Entity);
    EXPECT_EQ(canvas->toolTip(), "Cliccare il centro del Cerchio");
    EXPECT_TRUE(canvas->isToolActive());
    clickAt(at(10, mid()));
    EXPECT_EQ(canvas->toolTip(), "Cliccare un punto sulla circonferenza per definire il raggio del Cerchio");

    // Any command of the window's own toolbar puts the tool down.
    chart->toolButton("Rigenera il Grafico")->click();
    EXPECT_EQ(tools->tool(), gui::DrawingTool::None);
    EXPECT_EQ(canvas->toolTip(), "");
    EXPECT_FALSE(canvas->isToolActive());
}

TEST_F(DrawingToolsTest, ALineDrawnWithTheMouseIsStoredAndTheToolStaysArmed) {
    // Colour and thickness are set before the tool is armed; the stored line is checked for both.
    tools->setActiveColour({0, 128, 255});
    tools->setActiveThickness(2);
    ASSERT_TRUE(press("Inserisci una Linea"));
    const std::size_t d = displayed();
    ASSERT_GT(d, 30u);
    // Points at 20% and 80% of the visible range: for example, 8..12 gives 8.8 and 11.2.
    const double low = layout().price.lower + 0.2 * (layout().price.upper - layout().price.lower);
    const double high = layout().price.lower + 0.8 * (layout().price.upper - layout().price.lower);
    clickAt(at(d - 30, low));

    // The shape follows the pointer over the kept image; nothing is read or computed again.
    const int refreshes = chart->refreshCount();
    const int paints = canvas->paintCount();
    QTest::mouseMove(canvas, at(d - 20, mid()));
    QTest::mouseMove(canvas, at(d - 10, high));
    EXPECT_FALSE(canvas->provisional().empty());
    EXPECT_EQ(chart->refreshCount(), refreshes);
    EXPECT_EQ(canvas->paintCount(), paints);
    // While a shape is half drawn, the window title carries a "Diff.:" readout.
    EXPECT_TRUE(chart->windowTitle().contains("Diff.:")) << chart->windowTitle().toStdString();

    clickAt(at(d - 10, high));
    const std::vector<chart::Entity> lines = stored();
    ASSERT_EQ(lines.size(), 1u);
    const chart::Entity& e = lines[0];
    EXPECT_EQ(e.tipo, "LINE");
    EXPECT_EQ(e.points[0].day, dayOf(d - 30));
    EXPECT_EQ(e.points[1].day, dayOf(d - 10));
    // One pixel expressed in price, used as the tolerance for click rounding. For example, a range
    // of 4 over 400 pixels gives 0.01.
    const double pixel = (layout().price.upper - layout().price.lower) / layout().geometry.priceHeight;
    EXPECT_NEAR(e.points[0].price, low, pixel);
    EXPECT_NEAR(e.points[1].price, high, pixel);
    // The colour is packed as R + G·256 + B·65536: 0 + 32768 + 16711680 = 16744448.
    EXPECT_EQ(e.colore, 0 + 128 * 256 + 255 * 65536);
    EXPECT_EQ(e.spessore, 2);
    EXPECT_EQ(e.tipoVisualizzazione, 0);
    EXPECT_EQ(chart->data().entities().size(), 1u) << "drawn at once";
    EXPECT_TRUE(canvas->provisional().empty());
    EXPECT_EQ(canvas->toolTip(), "Cliccare il primo punto della Linea") << "the tool stays armed";

    // A first click outside the price pane is not a point.
    clickAt(QPoint(at(d - 5, mid()).x(), canvas->height() - 10));
    EXPECT_EQ(tools->pointCount(), 0u);

    // On the weekly chart the daily line is not there; a channel drawn there is the weekly chart's,
    // its points on weekly bars.
    chart->chartTypeList()->setCurrentIndex(3);
    EXPECT_TRUE(chart->data().entities().empty());
    ASSERT_TRUE(press("Inserisci due Linee Parallele"));
    // The weekly chart shows a different number of bars, so the position count is read again.
    const std::size_t w = displayed();
    ASSERT_GT(w, 12u);
    clickAt(at(w - 12, low));
    clickAt(at(w - 4, high));
    // After two points, the parallel lines need a third point that the second line passes through.
    EXPECT_EQ(canvas->toolTip(), "Cliccare il punto in cui passa la seconda Linea Parallela");
    clickAt(at(w - 12, mid()));
    const std::vector<chart::Entity> weekly = stored(3);
    ASSERT_EQ(weekly.size(), 1u);
    EXPECT_EQ(weekly[0].tipo, "LPAR");
    EXPECT_EQ(weekly[0].points[0].day, dayOf(w - 12));
    EXPECT_EQ(weekly[0].points[1].day, dayOf(w - 4));
    EXPECT_EQ(weekly[0].points[2].day, dayOf(w - 12));
    EXPECT_NEAR(weekly[0].points[2].price, mid(), pixel);
    // Back on type 0, the daily line is loaded again.
    chart->chartTypeList()->setCurrentIndex(0);
    EXPECT_EQ(chart->data().entities().size(), 1u);
}

TEST_F(DrawingToolsTest, ToolsCheckTheSwitchesTheyNeed) {
    // With the entity switch off, arming a drawing kind fails with a Critical prompt; the Line and
    // Rectangle prompts have different texts.
    chart->switchBox("Trendline e Entità Grafiche")->setChecked(false);
    EXPECT_FALSE(tools->armKind(chart::EntityKind::Line));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
    EXPECT_EQ(prompter.shown[0].text, "Con la visualizzazione delle Entità Grafiche disattivata non è possibile "
                                      "inserire nuove linee, attivare la visualizzazione !!!");
    EXPECT_FALSE(tools->armKind(chart::EntityKind::Rectangle));
    EXPECT_TRUE(prompter.shown.back().text.contains("nuove Entità"));
    EXPECT_TRUE(tools->armKind(chart::EntityKind::Retracements)) << "retracements have their own switch";

    // An edit tool offers to turn the switch on: No leaves everything as it was, Yes arms.
    prompter.answers = {false};
    EXPECT_FALSE(tools->arm(gui::DrawingTool::DeleteEntity));
    EXPECT_EQ(prompter.shown.back().text,
              "ATTENZIONE: con la visualizzazione delle Entità Grafiche disattivata non è possibile eliminare le Entità "
              "!!!\nVuoi attivare la visualizzazione ?");
    EXPECT_TRUE(prompter.shown.back().defaultYes);
    EXPECT_FALSE(chart->switches().entita);
    prompter.answers = {true};
    EXPECT_TRUE(tools->arm(gui::DrawingTool::DeleteEntity));
    EXPECT_TRUE(chart->switches().entita);

    // Unchecking this box makes ToggleLevel ask; after a Yes, the switch reads true and the tool
    // is armed.
    chart->switchBox("SL/TP Off")->setChecked(false);
    prompter.answers = {true};
    EXPECT_TRUE(tools->arm(gui::DrawingTool::ToggleLevel));
    EXPECT_TRUE(chart->switches().slTpOff);
}

TEST_F(DrawingToolsTest, EditToolsPickTheNewestEntityByItsFirstPoint) {
    const std::size_t d = displayed();
    // Builds a line from position p to p+5 at one price, with an empty third point and colour 255,
    // and returns its database rn.
    const auto add = [&](std::size_t p, double price, const char* tipo = "LINE") {
        chart::Entity e;
        e.securityRN = eni;
        e.tipo = tipo;
        e.points = {chart::EntityPoint{dayOf(p), static_cast<float>(price)}, chart::EntityPoint{dayOf(p + 5), static_cast<float>(price)}, {}};
        e.colore = 255;
        return chart::addEntity(*state.dataDb, e).value();
    };
    const auto older = add(d - 20, mid());
    // Same first point as older: the pick must choose between two entities at one spot.
    const auto newer = add(d - 20, mid());
    const auto other = add(d - 12, mid() + 0.1);
    // The entities were written straight to the database, so the chart is redrawn to load them.
    chart->redraw();

    ASSERT_TRUE(tools->arm(gui::DrawingTool::DeleteEntity));
    clickAt(at(d - 20, mid()));
    std::vector<chart::Entity> left = stored();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].rn, older) << "the newer of the two went first";
    EXPECT_EQ(left[1].rn, other);
    EXPECT_EQ(canvas->toolTip(), "Cliccare sul primo punto dell'Entità da eliminare");

    // Restyle: the active colour and thickness.
    tools->setActiveColour({0, 255, 0});
    tools->setActiveThickness(2);
    ASSERT_TRUE(tools->arm(gui::DrawingTool::RestyleEntity));
    clickAt(at(d - 12, mid() + 0.1));
    // After the delete, only older and other remain, in that order, so index 1 is other.
    chart::Entity restyled = stored()[1];
    EXPECT_EQ(restyled.colore, 255 * 256);
    EXPECT_EQ(restyled.spessore, 2);

    // A rectangle cannot be armed: it keeps its blank.
    const auto box = add(d - 16, mid() - 0.1, "RETT");
    chart->redraw();
    ASSERT_TRUE(tools->arm(gui::DrawingTool::SelectTrendline));
    clickAt(at(d - 16, mid() - 0.1));
    EXPECT_EQ(prompter.shown.back().text, "Solo una Trendline può essere selezionata per l'Allarme di Perforazione.");
    // Here the reads list older, box and other in the order of their first days: d-20, d-16 and
    // d-12.
    EXPECT_EQ(chart::readEntities(*state.dataDb, eni, 0).value()[1].rn, box);
    // The refused rectangle keeps its text as a single space.
    EXPECT_EQ(chart::readEntities(*state.dataDb, eni, 0).value()[1].testo, " ");

    // Select twice: armed, then disarmed.
    ASSERT_TRUE(tools->arm(gui::DrawingTool::SelectTrendline));
    clickAt(at(d - 12, mid() + 0.1));
    EXPECT_EQ(stored()[2].rn, other);
    EXPECT_EQ(stored()[2].testo, "TRENDLINE");
    clickAt(at(d - 12, mid() + 0.1));
    EXPECT_EQ(stored()[2].testo, " ");

    // Modify: the line's second point moves to the second click.
    ASSERT_TRUE(tools->arm(gui::DrawingTool::ModifyEntity));
    clickAt(at(d - 20, mid()));
    EXPECT_EQ(canvas->toolTip(), "Cliccare la nuova posizione dell'Entità o della sua estremità");
    clickAt(at(d - 2, mid()));
    const chart::Entity moved = stored()[0];
    EXPECT_EQ(moved.rn, older);
    EXPECT_EQ(moved.points[1].day, dayOf(d - 2));
    EXPECT_EQ(moved.points[0].day, dayOf(d - 20));
    (void)newer;
}

TEST_F(DrawingToolsTest, DeleteAllAsksWithNoAsDefaultAndKeepsTheOtherChartTypes) {
    const std::size_t d = displayed();
    // Two single-point entities go on type 0 and one on type 3, to show that delete-all touches
    // only the current type.
    for (const int type : {0, 0, 3}) {
        chart::Entity e;
        e.securityRN = eni;
        e.tipo = "LORT";
        e.points[0] = {dayOf(d - 3), static_cast<float>(mid())};
        e.tipoVisualizzazione = type;
        ASSERT_TRUE(chart::addEntity(*state.dataDb, e).ok());
    }
    // Answering No keeps all entities; the question must default to No.
    prompter.answers = {false};
    tools->button(gui::kTipDeleteAll)->click();
    EXPECT_EQ(prompter.shown.back().text, gui::kDeleteAllQuestion);
    EXPECT_FALSE(prompter.shown.back().defaultYes);
    EXPECT_EQ(stored().size(), 2u);
    prompter.answers = {true};
    tools->button(gui::kTipDeleteAll)->click();
    EXPECT_TRUE(stored().empty());
    // A Yes empties type 0, but the type-3 entity survives.
    EXPECT_EQ(stored(3).size(), 1u);
}

TEST_F(DrawingToolsTest, TheTextToolAsksItsTextFirst) {
    // A cancelled input, given as nullopt, leaves the text tool unarmed.
    prompter.inputs = {std::nullopt};
    EXPECT_FALSE(tools->armKind(chart::EntityKind::Text));
    EXPECT_EQ(prompter.asked.back().caption, "Inserimento di Testo");
    EXPECT_EQ(prompter.asked.back().prompt, "Digitare il Testo da inserire:");
    // The entered text is trimmed, so "  Supporto  " is stored as "Supporto". One click places it
    // and disarms the tool.
    prompter.inputs = {QString("  Supporto  ")};
    ASSERT_TRUE(tools->armKind(chart::EntityKind::Text));
    EXPECT_EQ(canvas->toolTip(), "Cliccare il punto d'inizio del Testo");
    clickAt(at(displayed() - 8, mid()));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].testo, "Supporto");
    EXPECT_EQ(tools->tool(), gui::DrawingTool::None) << "the text tool ends";
}

TEST_F(DrawingToolsTest, LevelToolsZoomAndPalette) {
    const std::size_t d = displayed();
    // No level yet: the toggle says so and nothing changes.
    ASSERT_TRUE(tools->arm(gui::DrawingTool::ToggleLevel));
    clickAt(at(d - 5, mid()));
    EXPECT_EQ(prompter.shown.back().text, alarms::kNoLevelMessage);

    ASSERT_TRUE(tools->arm(gui::DrawingTool::NewLevel));
    // The volume-pane click is ignored, so exactly one level is created by the next click.
    clickAt(QPoint(at(d - 5, mid()).x(), canvas->height() - 5));  // the volume pane: ignored
    // Just under the top of the price pane, which lies above the last close of about 10, so the
    // level is stored with type ">".
    clickAt(at(d - 5, layout().price.upper - 0.01));
    const auto levels = alarms::readSecurityLevels(*state.dataDb, eni).value();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].tipo, ">") << "above the last close";

    // The zoom: the first click's day into "Dal:", the second's into "Al:", then the tool ends.
    const std::int64_t from = dayOf(d - 40);
    const std::int64_t to = dayOf(d - 10);
    ASSERT_TRUE(tools->arm(gui::DrawingTool::Zoom));
    clickAt(at(d - 40, mid()));
    clickAt(at(d - 10, mid()));
    EXPECT_EQ(chart->fromField()->text(), base::dayText(from));
    EXPECT_EQ(chart->toField()->text(), base::dayText(to));
    EXPECT_EQ(tools->tool(), gui::DrawingTool::None);
    // After the zoom the data ends on the second click's day.
    EXPECT_EQ(bars().data.back(), to) << "redrawn on the new window";

    // Palette: a click takes the swatch's colour, a right click asks for another one first.
    tools->swatches()[1]->click();
    EXPECT_EQ(tools->activeColour(), (app::Rgb{0, 0, 255}));
    prompter.colours = {QColor(10, 20, 30)};
    // A right click opens a colour dialog starting at the swatch's colour, 255,128,0. The scripted
    // 10,20,30 becomes both the active colour and the swatch's colour.
    QTest::mouseClick(tools->swatches()[2], Qt::RightButton);
    EXPECT_EQ(tools->activeColour(), (app::Rgb{10, 20, 30}));
    EXPECT_EQ(prompter.dialogs.back().initial, QColor(255, 128, 0));
    tools->swatches()[2]->click();
    EXPECT_EQ(tools->activeColour(), (app::Rgb{10, 20, 30})) << "the swatch keeps its new colour";
    // The thickness-2 button sets the active thickness used by later drawings.
    tools->button(gui::kTipThickness2)->click();
    EXPECT_EQ(tools->activeThickness(), 2);
}

}  // namespace
