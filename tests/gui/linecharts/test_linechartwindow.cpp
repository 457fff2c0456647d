// The three line-chart windows over a small archive: study chart 1 with its caption, legend texts,
// statistic line and exponential average; study chart 2 with the simple average taken from study
// chart 1's keys; the multiple chart skipping empty positions; a name not in the archive and a
// backwards range refused with the old lines kept in the new colours; printing on white paper
// with the colours given back; the print commands with the window closed; the order of the redraws
// after the options; the "Comandi" menu.
//
// Set KALVIREN_GRAB_DIR to a folder to get pictures of the three charts there.

#include "app/mainwindow.h"
#include "app/startup.h"
#include "base/dates.h"
#include "gui/scriptedprompter.h"
#include "linecharts/linechartwindow.h"
#include "store/securities.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QLegend>
#include <QLineSeries>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>

using namespace kalviren;
using kalviren::gui::LineChartKind;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

const QDate kFirst(2024, 1, 1);  // a Monday

// Each test starts a fresh application over a temporary folder and fills the archive with ENI for
// 2024 and FIAT from March, both on working days only. Black title and legend colours, yellow axes
// and a bottom legend are set for all charts, with study settings on ENI for the whole year and a
// multiple chart holding two of its twelve positions.
class LineChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        state.introFlags = {0, 0, 0, 0};
        main = std::make_unique<gui::MainWindow>(state, regional, prompter);
        main->tipper().setWindowRunner([](gui::TipWindow&) { return true; });
        main->resize(1200, 900);
        main->show();
        commands = main->findChild<gui::LineChartCommands*>();
        ASSERT_NE(commands, nullptr);

        // ENI on the working days of 2024 (a slow wave), FIAT from March on (rising).
        eni = addSecurity("ENI", "MIB30");
        fiat = addSecurity("FIAT", "MIB30");
        // The close uses the calendar-day index i, so the value of a working day does not depend
        // on how many weekends came before it.
        addValues(eni, kFirst, 366, [](int i) { return 10.0 + 2.0 * std::sin(i / 20.0); });
        // 306 days from 1 March reach 31 December: 31+30+31+30+31+31+30+31+30+31.
        addValues(fiat, QDate(2024, 3, 1), 306, [](int i) { return 5.0 + 0.01 * i; });

        app::ConfigSettings& c = state.config;
        // This colour is the chart background: the refused-drawing test sets it to (10, 20, 30)
        // and reads that back as the background brush.
        c.linear.coloreStitoloGrafico = {0, 0, 0};
        c.linear.coloreStitoloLegenda = {0, 0, 0};
        // Yellow axis labels, which the printing test checks come back after printing.
        c.linear.coloreAsseX = {255, 255, 0};
        c.linear.coloreAsseY = {255, 255, 0};
        c.linear.posizioneLegenda = "BASSO";
        for (app::StudyChartSettings* s : {static_cast<app::StudyChartSettings*>(&c.study1),
                                           static_cast<app::StudyChartSettings*>(&c.study2)}) {
            s->legenda = true;
            s->scalaAsseYAutomatica = true;
            s->valoriPerEtichettaAsseX = 30;
            s->gestoreTitolo = "MIB30";
            s->nomeTitolo = "ENI";
            s->dataInizio = kFirst;
            s->dataFine = QDate(2024, 12, 31);
            s->dato = "VALORE";
            // Interpolation fills the weekend days, which gives study chart 1 a point for each of
            // the 366 days.
            s->mancanti = "INTERPOLATI";
            s->coloreLineaTitolo = {0, 255, 0};
            s->stileLineaTitolo = "CONTINUA";
        }
        c.study1.lineaMedia = true;
        c.study1.stileLineaMedia = "TRATTEGGIATA";
        c.study1.coloreLineeStatisticheSTD = {255, 0, 0};
        c.study1.lineaMediaMobile1 = true;
        c.study1.numeroGiorniMediaMobile1 = 20;
        c.study1.coloreMediaMobile1 = {0, 255, 255};
        c.study1.stileMediaMobile1 = "CONTINUA";
        app::MultipleChartSettings& m = c.multiple;
        m.legenda = true;
        m.scalaAsseYAutomatica = true;
        m.valoriPerEtichettaAsseX = 30;
        m.dataInizio = kFirst;
        m.dataFine = QDate(2024, 12, 31);
        m.dato = "DIFFERENZA % TOTALE";
        m.mancanti = "LINEARI";
        m.stileLineaTitoli = "CONTINUA";
        // Positions 2 and 5 (indices 1 and 4); the other ten are empty.
        m.titoli[1] = {"MIB30", "ENI", {0, 255, 0}};
        m.titoli[4] = {"MIB30", "FIAT", {255, 128, 0}};
    }
    void TearDown() override {
        main.reset();
        QApplication::processEvents();
    }

    std::int32_t addSecurity(const QString& nome, const QString& paniere) {
        return store::CreateSecurity(*state.dataDb, {nome, "TITOLO", paniere, 0, {}, {}}).value();
    }
    template <typename Close>
    void addValues(std::int32_t rn, QDate from, int days, Close close) {
        // All rows go in one transaction, committed after the loop.
        store::Transaction batch(*state.dataDb);
        store::Statement st(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Chiusura, Differenza) VALUES (?1, ?2, ?3, 0)");
        for (int i = 0; i < days; ++i) {
            const QDate day = from.addDays(i);
            // dayOfWeek() gives 6 and 7 for Saturday and Sunday, so only Monday to Friday are
            // stored.
            if (day.dayOfWeek() > 5) continue;
            st.bindAll(rn, base::toDaySerial(day), static_cast<float>(close(i))).execute();
            st.reset();
        }
        batch.commit();
    }
    std::vector<QLineSeries*> lines(gui::LineChartWindow* w) {
        std::vector<QLineSeries*> out;
        // qobject_cast gives null for a series that is not a QLineSeries, so the size counts every
        // series of the chart.
        for (QAbstractSeries* s : w->chart()->series()) out.push_back(qobject_cast<QLineSeries*>(s));
        return out;
    }
    void grab(gui::LineChartWindow* w, const char* name) {
        if (const char* dir = std::getenv("KALVIREN_GRAB_DIR")) {
            // Pending layout and painting run before the picture is taken.
            QApplication::processEvents();
            w->grab().save(QString::fromLocal8Bit(dir) + "/" + name);
        }
    }
    // An empty string when no message was shown, so it can be streamed in any failure text.
    QString lastMessage() const { return prompter.shown.empty() ? QString() : prompter.shown.back().text; }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> main;
    gui::LineChartCommands* commands = nullptr;
    // Row numbers from CreateSecurity, used to check which security is current.
    std::int32_t eni = 0, fiat = 0;
};

TEST_F(LineChartWindowTest, StudyChartOneDrawsTheSecurityItsMeanAndItsAverage) {
    gui::LineChartWindow* w = commands->open(LineChartKind::Study1);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(prompter.shown.empty()) << lastMessage().toStdString();
    EXPECT_EQ(w->windowTitle(), "Studio Grafico 1:  ENI  [MIB30]");
    // Opening a study chart makes its security the current one.
    EXPECT_EQ(state.currentSecurityRN, eni);
    const auto all = lines(w);
    // The security, its average and the mean line.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->name(), "MIB30 ENI  [VALORE]");
    EXPECT_EQ(all[0]->count(), 366);  // 2024 from Monday 1 January to Tuesday 31 December, every day
    EXPECT_EQ(all[1]->name(), "Media Mobile 1 a 20 gg");
    EXPECT_EQ(all[0]->pen().color(), QColor(0, 255, 0));
    EXPECT_EQ(w->chart()->backgroundBrush().color(), QColor(Qt::black));
    // Saturday 6 January lies on the straight line between Friday's and Monday's closes.
    const double friday = all[0]->at(4).y(), monday = all[0]->at(7).y();
    EXPECT_NEAR(all[0]->at(5).y(), friday + (monday - friday) / 3, 1e-4);
    // The print command of the open window is enabled.
    EXPECT_TRUE(main->action("stampaStudio1")->isEnabled());
    grab(w, "studio1.png");
}

TEST_F(LineChartWindowTest, StudyChartTwoTakesItsSecurityButTheAverageKeysOfStudyOne) {
    state.config.study2.nomeTitolo = "FIAT";
    state.config.study2.dato = "DIFFERENZA % TOTALE";
    // Set on study chart 1 and expected in study chart 2's average.
    state.config.study1.numeroGiorniMediaMobile1 = 3;
    gui::LineChartWindow* w = commands->open(LineChartKind::Study2);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Studio Grafico 2:  FIAT  [MIB30]");
    const auto all = lines(w);
    // Three lines, although only study chart 1's settings turn on the mean and the first moving
    // average.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->name(), "MIB30 FIAT  [DIFFERENZA % TOTALE]");
    // The total change is 0 on the first day.
    EXPECT_DOUBLE_EQ(all[0]->at(0).y(), 0);
    // Simple average over the three days before: day 3 is the mean of days 0, 1 and 2.
    EXPECT_EQ(all[1]->name(), "Media Mobile 1 a 3 gg");
    EXPECT_NEAR(all[1]->at(3).y(), (all[0]->at(0).y() + all[0]->at(1).y() + all[0]->at(2).y()) / 3, 1e-4);
    grab(w, "studio2.png");
}

TEST_F(LineChartWindowTest, MultipleChartSkipsEmptyPositionsAndKeepsItsCaption) {
    state.config.linear.posizioneLegenda = "ALTO A SINISTRA";  // the legend floats in the plot's corner
    gui::LineChartWindow* w = commands->open(LineChartKind::Multiple);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(prompter.shown.empty()) << lastMessage().toStdString();
    EXPECT_EQ(w->windowTitle(), "Grafico Multiplo ...");
    const auto all = lines(w);
    // The ten empty positions add no series.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->name(), "MIB30 ENI");
    EXPECT_EQ(all[1]->name(), "MIB30 FIAT");
    EXPECT_EQ(all[1]->pen().color(), QColor(255, 128, 0));
    // FIAT, listed from 1 March, plots 0 up to its first day.
    EXPECT_DOUBLE_EQ(all[1]->at(59).y(), 0);
    // Index 365 is 31 December.
    EXPECT_GT(all[1]->at(365).y(), 0);
    EXPECT_EQ(state.currentSecurityRN, fiat);  // the last position drawn
    // Lets the chart lay out the floating legend before its geometry is read.
    QApplication::processEvents();
    QLegend* legend = w->chart()->legend();
    EXPECT_FALSE(legend->isAttachedToChart());
    const QRectF plot = w->chart()->plotArea();
    EXPECT_TRUE(plot.contains(legend->geometry())) << legend->geometry().x() << " " << legend->geometry().y();
    // Nearer the plot's left edge than its right one, as the position "ALTO A SINISTRA" asks.
    EXPECT_LT(legend->geometry().left() - plot.left(), plot.right() - legend->geometry().right());

    // A redraw reads the archive again: a close stored since then shows.
    const double before = all[0]->at(0).y();
    state.dataDb->exec("UPDATE Valori SET Chiusura = Chiusura * 2 WHERE RNTitolo=" + std::to_string(eni));
    state.config.multiple.dato = "VALORE";
    ASSERT_TRUE(w->drawGraph());
    // The first close is 10 + 2·sin(0) = 10; doubled in the archive and drawn as the value, it
    // gives 20.
    EXPECT_NEAR(lines(w)[0]->at(0).y(), 20.0, 1e-4);
    EXPECT_DOUBLE_EQ(before, 0);  // the total change starts from 0
    grab(w, "multiplo.png");
}

TEST_F(LineChartWindowTest, RefusedDrawingsSayWhyAndKeepTheLinesInTheNewColours) {
    gui::LineChartWindow* w = commands->open(LineChartKind::Study1);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(lines(w).size(), 3u);

    struct Case {
        const char* what;
        std::function<void(app::ConfigSettings&)> change;
        QString message;
        bool clearsSecurity;
    };
    const Case cases[] = {
        {"name not in the archive", [](app::ConfigSettings& c) { c.study1.nomeTitolo = "ENEL"; },
         QString::fromUtf8(linechart::kNotFoundMessage), true},
        {"range backwards",
         [](app::ConfigSettings& c) {
             c.study1.dataInizio = QDate(2024, 6, 1);
             c.study1.dataFine = QDate(2024, 5, 1);
         },
         QString(), false},
        {"no value in the range",
         [](app::ConfigSettings& c) {
             c.study1.dataInizio = QDate(2030, 1, 1);
             c.study1.dataFine = QDate(2030, 2, 1);
         },
         QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::ConfigSettings kept = state.config;
        c.change(state.config);
        // Applied even though each drawing below is refused.
        state.config.linear.coloreStitoloGrafico = {10, 20, 30};
        // Set before each case so the check after the refusal shows whether it was cleared.
        state.currentSecurityRN = eni;
        prompter.shown.clear();
        EXPECT_FALSE(w->drawGraph());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
        // The message caption is the application title.
        EXPECT_EQ(prompter.shown[0].caption, state.appTitle);
        if (!c.message.isEmpty()) EXPECT_EQ(prompter.shown[0].text, c.message);
        else EXPECT_FALSE(prompter.shown[0].text.isEmpty());
        // Only the name missing from the archive clears the current security; the bad ranges keep
        // ENI.
        EXPECT_EQ(state.currentSecurityRN, c.clearsSecurity ? 0 : eni);
        // The old lines, on the new background.
        EXPECT_EQ(lines(w).size(), 3u);
        // The refused drawing still takes the new background colour.
        EXPECT_EQ(w->chart()->backgroundBrush().color(), QColor(10, 20, 30));
        // The title keeps the last security drawn.
        EXPECT_EQ(w->windowTitle(), "Studio Grafico 1:  ENI  [MIB30]");
        // Restores the working settings before the next case.
        state.config = kept;
    }
}

TEST_F(LineChartWindowTest, PrintingGivesTheConfiguredColoursBack) {
    gui::LineChartWindow* w = commands->open(LineChartKind::Study1);
    ASSERT_NE(w, nullptr);
    const QString pdf = tmp.path() + "studio1.pdf";
    // Printing goes to a PDF file in tmp, so no printer is needed and the output size can be
    // checked.
    main->printer().setOutputFormat(QPrinter::PdfFormat);
    main->printer().setOutputFileName(pdf);
    EXPECT_TRUE(main->runCommand("stampaStudio1"));
    EXPECT_TRUE(prompter.shown.empty()) << lastMessage().toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    // After printing, the screen again shows the configured black background, black legend and
    // yellow axis labels.
    EXPECT_EQ(w->chart()->backgroundBrush().color(), QColor(Qt::black));
    EXPECT_EQ(w->chart()->legend()->brush().color(), QColor(Qt::black));
    for (QAbstractAxis* axis : w->chart()->axes()) EXPECT_EQ(axis->labelsBrush().color(), QColor(255, 255, 0));

    // The paper picture: white in the corner where the screen shows black, no yellow axis left.
    const QImage paper = w->paperPicture();
    ASSERT_FALSE(paper.isNull());
    EXPECT_EQ(paper.pixelColor(2, 2), QColor(Qt::white));
    bool yellow = false;
    // Every second pixel in both directions is sampled, stopping at the first yellow one.
    for (int y = 0; y < paper.height() && !yellow; y += 2)
        for (int x = 0; x < paper.width() && !yellow; x += 2) yellow = paper.pixelColor(x, y) == QColor(255, 255, 0);
    EXPECT_FALSE(yellow);
    EXPECT_EQ(w->chart()->backgroundBrush().color(), QColor(Qt::black));
    if (const char* dir = std::getenv("KALVIREN_GRAB_DIR")) paper.save(QString::fromLocal8Bit(dir) + "/studio1-carta.png");
}

TEST_F(LineChartWindowTest, PrintCommandsOfClosedWindowsSaySo) {
    const std::pair<const char*, const char*> cases[] = {
        {"stampaStudio1", "Stampa non possibile, la finestra dello Studio Grafico 1 deve essere aperta."},
        {"stampaStudio2", "Stampa non possibile, la finestra dello Studio Grafico 2 deve essere aperta."},
        {"stampaMultiplo", "Stampa non possibile, la finestra del Grafico Multiplo deve essere aperta."},
    };
    // Study chart 1 opened and closed again: its print command has nothing to print either.
    gui::LineChartWindow* w = commands->open(LineChartKind::Study1);
    ASSERT_NE(w, nullptr);
    // The chart sits inside an MDI sub-window; closing that closes the chart.
    qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
    // Lets the close finish before the print commands run.
    QApplication::processEvents();
    for (const auto& [id, text] : cases) {
        SCOPED_TRACE(id);
        prompter.shown.clear();
        // The command itself succeeds; the refusal comes only as the message.
        EXPECT_TRUE(main->runCommand(id));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, QString::fromUtf8(text));
        EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
    }
}

TEST_F(LineChartWindowTest, OptionsRedrawTheOpenChartsAndOpenTheOneAskedFor) {
    gui::LineChartWindow* two = commands->open(LineChartKind::Study2);
    ASSERT_NE(two, nullptr);
    state.config.study2.nomeTitolo = "FIAT";
    // Request 2 redraws the open study chart 2 and opens study chart 1, but not the multiple
    // chart.
    commands->redrawAfterOptions(2);
    EXPECT_EQ(two->windowTitle(), "Studio Grafico 2:  FIAT  [MIB30]");
    ASSERT_NE(commands->window(LineChartKind::Study1), nullptr);
    EXPECT_EQ(commands->window(LineChartKind::Multiple), nullptr);
    // Request 1 (the options alone) opens nothing.
    commands->redrawAfterOptions(1);
    EXPECT_EQ(commands->window(LineChartKind::Multiple), nullptr);
}

TEST_F(LineChartWindowTest, CommandMenuOfTheChart) {
    gui::LineChartWindow* w = commands->open(LineChartKind::Multiple);
    ASSERT_NE(w, nullptr);
    QStringList texts;
    // Separators are shown as "-" so the whole menu is compared as one list.
    for (QAction* a : w->commandMenu()->actions()) texts << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(texts, QStringList({"Copia negli Appunti di Windows", "-", "Impostazione &Stampante ...",
                                  "Stampa Grafico Multiplo"}));
    EXPECT_EQ(w->commandMenu()->title(), "Comandi");
}

}  // namespace
