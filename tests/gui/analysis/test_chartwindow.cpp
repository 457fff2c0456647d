// The analysis window: its start-up state, the opening sequence with the default model, the period
// and shift commands, the navigation to the previous and next security, the automatic redraw, the
// view mode, the chart models of the bottom bar, the trading flag and the value readout of the mouse.

#include "analysis/chartcommands.h"
#include "analysis/chartsettingsdialog.h"
#include "analysis/chartwindow.h"
#include "app/commandtip.h"
#include "base/dates.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "chart/chartmodel.h"
#include "gui/scriptedprompter.h"
#include "portfolio/portfolios.h"
#include "store/picker.h"
#include "store/securities.h"
#include "store/securityparams.h"
#include "store/parameterswindow.h"
#include "store/securitypicker.h"
#include "store/valueswindow.h"
#include "support/testsupport.h"
#include "widgets/calendar.h"
#include "widgets/chartcanvas.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

// Formats a date as two-digit day, two-digit month and four-digit year, the form the date boxes
// show, so an expected date can be compared with a box's text directly.
QString dmy(QDate d) { return d.toString("dd/MM/yyyy"); }

// Each test gets a fresh temporary home and settings folder, three securities (ENI and FIAT with
// 300 values each, VUOTO with none), a shown main window, and the chart command object found among
// the main window's children.
class ChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The user-scope native settings are pointed into the temporary folder, so anything the
        // window stores through QSettings stays inside this test's folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        // Starts the core on the temporary home with today's date; the ASSERT ends the test at
        // once if start-up fails, since nothing after it can run without the archives.
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        // With every flag at zero, the tests below run their commands without a tip being asked;
        // the tip and activation tests set the flags themselves.
        state.introFlags = {0, 0, 0, 0};
        // The tests choose their own models: the ones a new program folder has are set aside.
        for (const QString& seeded : QDir(state.programDir + "Modelli").entryList({"*.mgr"}, QDir::Files))
            QFile::remove(state.programDir + "Modelli/" + seeded);
        // VUOTO gets no series, so opening it gives the empty-archive cases; ENI and FIAT share
        // the S&P/MIB basket, which the tree navigation test relies on.
        eni = addSecurity("ENI", "S&P/MIB");
        fiat = addSecurity("FIAT", "S&P/MIB");
        vuoto = addSecurity("VUOTO", "Fondi");
        // 300 working days is over a year of values, so the default six-month range ending today
        // is always full and 2001 is always empty.
        addSeries(eni, 300);
        addSeries(fiat, 300);
        // The main window takes the shared state and the scripted prompter, so every message,
        // input box and file dialog it raises is recorded in the prompter's lists instead of
        // waiting for a user.
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        // Any command tip shown is answered as confirmed, so commands go on to run; the tip test
        // swaps in a runner that can refuse.
        window->tipper().setWindowRunner([](gui::TipWindow&) { return true; });
        // A fixed size and a shown window give the chart canvas a real area, which the pixel
        // checks and the mouse layout test read.
        window->resize(1200, 800);
        window->show();
        // The ChartCommands object is not owned by the fixture; the ASSERT stops the test before
        // any later call could go through a null pointer.
        commands = window->findChild<gui::ChartCommands*>();
        ASSERT_NE(commands, nullptr);
    }

    std::int32_t addSecurity(const QString& nome, const QString& paniere, const QString& aux1 = {}) {
        // Creates a plain "TITOLO" record in the given basket and returns the record number the
        // store hands back; the tests use that number everywhere as `rn`.
        return store::CreateSecurity(*state.dataDb, {nome, "TITOLO", paniere, 0, {}, aux1}).value();
    }

    // `count` days of values ending `last` (today, whatever the weekday, so that the chart opens on
    // today), the others working days: a slow wave around 10 with a drift.
    void addSeries(std::int32_t rn, int count, QDate last = QDate::currentDate()) {
        // One transaction around all the inserts, committed once at the end.
        store::Transaction tx(*state.dataDb);
        store::Statement st(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, "
                                           "Volume, Differenza) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        // Dates are walked backwards from `last`, while `i` counts down from `count - 1` to 0, so
        // the drift term i * 0.01 is largest on `last` (2.99 for 300 rows) and zero on the oldest
        // row.
        QDate d = last;
        for (int i = count - 1; i >= 0; --i) {
            while (d.dayOfWeek() > 5 && d != last) d = d.addDays(-1);
            // A sine of amplitude 2 and a period of about 94 rows around 10, plus the drift, keeps
            // every close positive and varied enough to draw.
            const float close = static_cast<float>(10 + 2 * std::sin(i / 15.0) + i * 0.01);
            // Open is 0.1 under close, high is close + 0.3 and low is open - 0.3, so low < open <
            // close < high holds on every bar; volume cycles from 1000 to 1900 in steps of 150.
            const float open = close - 0.1f;
            st.bindAll(rn, base::toDaySerial(d), open, close + 0.3f, open - 0.3f, close,
                       static_cast<float>(1000 + (i % 7) * 150), 0.5f);
            st.execute();
            // Reset clears the executed statement so the same prepared insert can be bound and run
            // again for the next day.
            st.reset();
            d = d.addDays(-1);
        }
        tx.commit();
    }

    void setField(std::int32_t rn, const char* field, const store::SecurityRecord& edited) {
        // Only the single named field is passed to the store, so the record, default apart from
        // that one field, must not overwrite the security's other columns; the ASSERT stops the
        // test if the write fails.
        ASSERT_TRUE(store::writeSecurityFields(*state.dataDb, rn, edited, {field}).ok());
    }

    // Reads the security back from the archive, so tests see what was actually written, not what
    // the window holds in memory.
    store::SecurityRecord record(std::int32_t rn) { return store::readSecurityRecord(*state.dataDb, rn).value(); }

    void writeModel(const QString& name, const chart::ChartModel& model) {
        // The model file path is built from the program folder and the model name, the same way
        // the window finds its models; the write must succeed for the test to go on.
        ASSERT_TRUE(chart::writeChartModel(chart::chartModelPath(state.programDir, name).value(), model).ok());
    }

    // Opens through the command object, which may return null; on success the settings dialog is
    // handed to a runner that does nothing, so it is never shown and cannot block.
    gui::ChartWindow* open(std::int32_t rn) {
        gui::ChartWindow* w = commands->open(rn);
        if (w) w->setSettingsRunner([](gui::ChartSettingsDialog&) {});
        return w;
    }

    // Chooses `security` in the picker's list once the picker is up.
    void pickLater(std::int32_t security) {
        // A zero-delay timer runs only once control is back in the event loop, so it must be
        // queued before the call that shows the picker and waits; it then acts on the picker while
        // that call is waiting.
        QTimer::singleShot(0, window.get(), [this, security] {
            QComboBox* list = window->picker().alphabeticalList();
            // Entries carry the record number under Qt::UserRole, so the security is found by
            // number, not by name; Return confirms the choice.
            list->setCurrentIndex(list->findData(security, Qt::UserRole));
            QTest::keyClick(list, Qt::Key_Return);
        });
    }

    // Members are destroyed in reverse order, so the main window goes first and the temporary
    // folder last, outliving everything that writes into it.
    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    // Points into the main window's children; it is valid only while `window` lives.
    gui::ChartCommands* commands = nullptr;
    std::int32_t eni = 0, fiat = 0, vuoto = 0;
};

}  // namespace

TEST_F(ChartWindowTest, StartsOnTheLastSixMonthsWithCandlesAndTheDefaultSwitches) {
    store::SecurityRecord pref;
    // An oscillator preference is stored before opening, so the indicator list must start on it
    // (checked below) rather than on its own first entry.
    pref.PreferenzaTS = "MACD";
    setField(eni, "PreferenzaTS", pref);
    // The count of open data windows is shared state: opening adds one and closing must take
    // exactly that one away again.
    const int windowsBefore = state.dataWindowsOpen;

    gui::ChartWindow* w = open(eni);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(state.chartWindowOpen);
    EXPECT_EQ(state.dataWindowsOpen, windowsBefore + 1);
    EXPECT_TRUE(w->isInitialised());
    EXPECT_FALSE(w->isFundsView());
    EXPECT_EQ(w->windowTitle(), "ENI  [S&P/MIB]");
    const QDate today = QDate::currentDate();
    EXPECT_EQ(w->toField()->text(), dmy(today));
    EXPECT_EQ(w->fromField()->text(), dmy(today.addMonths(-6)));
    EXPECT_EQ(w->periodList()->currentText(), "6 Mesi");
    // Eighteen periods are offered; "6 Mesi" is the starting one and the from box sits six
    // calendar months before today.
    EXPECT_EQ(w->periodList()->count(), 18);
    EXPECT_EQ(w->chartTypeList()->currentText(), "Candlestick");
    EXPECT_EQ(w->indicatorList()->currentText(), "MACD");
    // The first model entry is a single blank, the "no model" entry.
    EXPECT_EQ(w->modelList()->currentText(), " ");
    EXPECT_TRUE(w->defaultModelBox()->isChecked());
    EXPECT_EQ(w->defaultModelBox()->toolTip(),
              "Utilizza il Modello Predefinito del Titolo anziché i Parametri correnti del Grafico");
    EXPECT_FALSE(w->autoRedrawTimer()->isActive());
    EXPECT_TRUE(w->optionsPanel()->isHidden());
    EXPECT_TRUE(w->canvas()->toolTip().isEmpty());

    // Eight drawing switches start ticked and the other nine start clear; each caption must match
    // a box exactly or switchBox returns null.
    const std::pair<const char*, bool> switches[] = {
        {"Trendline e Entità Grafiche", true}, {"Simboli di Perforazione Trendline", true},
        {"SL/TP On", true},                    {"SL/TP Off", true},
        {"Griglia del Grafico", true},         {"Ritracciamenti di Fibonacci", true},
        {"Fan di Fibonacci", true},            {"Fan di Fibonacci Incrociati", true},
        {"TS Primario", false},                {"TS Secondario", false},
        {"Equity Line del TS", false},         {"Equity Line Long + Short", false},
        {"Bollinger Bands", false},            {"Parabolic SAR", false},
        {"Simboli delle Operazioni", false},   {"Linee SL/TP estese", false},
        {"Indicatore rappr. a Barre", false},
    };
    for (const auto& [caption, on] : switches) {
        // Captions such as "Entità" contain accented letters, so the UTF-8 source text is
        // converted with fromUtf8.
        QCheckBox* box = w->switchBox(QString::fromUtf8(caption));
        ASSERT_NE(box, nullptr) << caption;
        EXPECT_EQ(box->isChecked(), on) << caption;
    }

    // The chart of about six months of working days is drawn in the securities colours.
    EXPECT_FALSE(w->data().empty());
    // Six calendar months of working days is around 130 bars, so more than 100 shown means the
    // whole range was drawn.
    EXPECT_GT(w->data().bars().displayed, 100u);
    EXPECT_EQ(w->look().colours, state.config.analysis.titoli);

    // One window: opening again reuses it; closing clears the flag.
    EXPECT_EQ(open(fiat), w);
    EXPECT_EQ(window->findChildren<gui::ChartWindow*>().size(), 1);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    // Closing the MDI frame schedules the window's deletion; posting the deferred deletes runs it
    // now, so the flag, the counter and the command object's pointer are cleared before they are
    // checked.
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(state.chartWindowOpen);
    EXPECT_EQ(state.dataWindowsOpen, windowsBefore);
    EXPECT_EQ(commands->window(), nullptr);
}

// An archive that was not brought up to date: the chart opens on the security's last six months,
// counted back from its last value, not on an empty range ending today.
TEST_F(ChartWindowTest, OnAnArchiveThatStopsBeforeTodayTheChartOpensOnItsLastValues) {
    const std::int32_t stale = addSecurity("VECCHIO", "S&P/MIB");
    // The series ends on a Friday well in the past, so the six months must be counted back from
    // the last value: 15/03/2019 minus six months is 15/09/2018.
    addSeries(stale, 300, QDate(2019, 3, 15));
    gui::ChartWindow* w = open(stale);
    EXPECT_EQ(w->toField()->text(), "15/03/2019");
    EXPECT_EQ(w->fromField()->text(), "15/09/2018");
    EXPECT_FALSE(w->data().empty());
    EXPECT_GT(w->data().bars().displayed, 100u);
    // The last bar carries the date of the last stored value, proving the range was not cut short.
    EXPECT_EQ(w->data().bars().bars.back().data, base::toDaySerial(QDate(2019, 3, 15)));
}

// Nothing to draw: the chart area says why instead of staying blank.
TEST_F(ChartWindowTest, ARangeWithoutValuesSaysSoInTheChartArea) {
    // The pixels that differ from the background: the text drawn on it.
    const auto ink = [](const QImage& image, const QColor& background) {
        // Counts every pixel that is not exactly the background colour; text drawn on an otherwise
        // blank chart raises the count.
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) != background;
        return n;
    };
    // The background comes from the securities colour set, the one the window starts in.
    const QColor background = render::toColor(state.config.analysis.titoli.coloreSfondo);
    gui::ChartWindow* w = open(eni);
    // The first half of 2001 lies long before the 300 seeded days, so the redraw finds no values
    // in that range.
    w->fromField()->setText("01/01/2001");
    w->toField()->setText("30/06/2001");
    w->toolButton("Rigenera il Grafico")->click();
    ASSERT_TRUE(w->data().empty());
    // The message begins with the range that was asked for; what follows the colon is not checked.
    EXPECT_TRUE(chart::emptyChartText(w->data()).startsWith("Nessun Valore del Titolo dal 01/01/2001 al 30/06/2001: "));
    // More than 50 changed pixels means the message was actually painted, not only composed.
    EXPECT_GT(ink(w->canvas()->image(), background), 50) << "the reason is written in the area";

    // VUOTO has no values at all, so the reason changes to the empty archive while the window is
    // the same.
    open(vuoto);
    EXPECT_EQ(chart::emptyChartText(w->data()), "Il Titolo non ha Valori in Archivio.");
    EXPECT_GT(ink(w->canvas()->image(), background), 50);
}

// A date typed in a box is read when the user leaves it or presses Enter: a short form is written
// out in full, a text that is no date is refused with a message and draws nothing.
TEST_F(ChartWindowTest, ATypedDateThatDoesNotReadIsRefused) {
    gui::ChartWindow* w = open(eni);
    // Typed keys and the Return key reach a line edit only when its window is active, so the test
    // waits for activation before typing.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto typeInto = [](QLineEdit* box, const QString& text) {
        box->setFocus();
        // Selecting all first makes the typed text replace the box's current date instead of
        // adding to it.
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    };
    const int before = w->refreshCount();
    // February has no 31st: the prompter records one message naming the date and the box, nothing
    // is drawn, and the text stays in the box.
    typeInto(w->fromField(), "31/02/2024");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "La data \"31/02/2024\" della casella \"Dal:\" non è valida: scrivere la data "
                                      "come gg/mm/aaaa (es. 15/03/2024).");
    EXPECT_EQ(w->refreshCount(), before) << "nothing drawn";
    EXPECT_EQ(w->fromField()->text(), "31/02/2024") << "kept, to be put right";

    prompter.shown.clear();
    // The short form "1/2/24" is accepted, written back as 01/02/2024 with a four-digit year, and
    // drawn once with that start.
    typeInto(w->fromField(), "1/2/24");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(w->fromField()->text(), "01/02/2024");
    EXPECT_EQ(w->refreshCount(), before + 1);
    EXPECT_EQ(w->data().inputs().start, QDate(2024, 2, 1));
}

TEST_F(ChartWindowTest, OpeningAndSwitchingSecurityDrawOnce) {
    gui::ChartWindow* w = open(eni);
    // Processing the queued events lets any deferred second draw happen before the count is read,
    // so a double draw would be caught.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->refreshCount(), 1) << "the first opening draws once";
    open(fiat);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->refreshCount(), 2) << "another security on the open window draws once more";
}

TEST_F(ChartWindowTest, TheOscillatorFollowsThePreferenceOfEachSecurityOpened) {
    // Each preference with the index the indicator list must show; "RSI", "Medie" and the empty
    // preference all land on index 0.
    const std::pair<const char*, int> cases[] = {
        {"Volatilità Storica", 6}, {"ADX", 7}, {"RSI", 0}, {"Stocastico", 4}, {"Medie", 0}, {"", 0},
    };
    gui::ChartWindow* w = open(eni);
    for (const auto& [preference, index] : cases) {
        store::SecurityRecord pref;
        pref.PreferenzaTS = preference;
        setField(fiat, "PreferenzaTS", pref);
        // The list is moved to index 2 before each opening, so a preference that maps to 0 must
        // visibly change it.
        w->indicatorList()->setCurrentIndex(2);
        open(fiat);
        EXPECT_EQ(w->indicatorList()->currentIndex(), index) << preference;
    }
}

TEST_F(ChartWindowTest, TheMainWindowCommandPicksASecurityThenOpensTheChart) {
    EXPECT_TRUE(window->action("graficoAT")->isEnabled());
    // The choice is queued before the command, which shows the picker and waits; the queued timer
    // picks FIAT while it waits.
    pickLater(fiat);
    EXPECT_TRUE(window->runCommand("graficoAT"));
    gui::ChartWindow* w = commands->window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(state.currentSecurityRN, fiat);
    EXPECT_EQ(w->windowTitle(), "FIAT  [S&P/MIB]");
    // After the command the chart is the active MDI subwindow, not only created.
    EXPECT_EQ(window->childArea()->activeSubWindow()->widget(), w);

    // Cancelling the picker leaves the chart as it was.
    QTimer::singleShot(0, window.get(), [this] { window->picker().cancelButton()->click(); });
    EXPECT_TRUE(window->runCommand("graficoAT"));
    EXPECT_EQ(commands->window(), w);
    EXPECT_EQ(w->windowTitle(), "FIAT  [S&P/MIB]");
    EXPECT_EQ(state.securityParams.rn, fiat);
}

TEST_F(ChartWindowTest, APeriodSetsTheStartBeforeTheEnd) {
    gui::ChartWindow* w = open(eni);
    struct Case {
        const char* end;
        const char* period;
        const char* start;
    };
    // Months back from "Al:"; a day the shorter month lacks becomes its last day (31/03 - 1 month).
    const Case cases[] = {
        {"15/05/2024", "1 Anno", "15/05/2023"},  {"31/03/2024", "1 Mese", "29/02/2024"},
        {"31/03/2023", "1 Mese", "28/02/2023"},  {"10/10/2024", "10 Mesi", "10/12/2023"},
        {"10/10/2024", "8 Anni", "10/10/2016"},  {"10/10/2024", "3 Mesi", "10/07/2024"},
    };
    for (const Case& c : cases) {
        // "10 Anni" is set first so that the period below is always a change of selection; setting
        // the entry already shown would change nothing.
        w->periodList()->setCurrentText("10 Anni");
        // Setting the text without Enter draws nothing, so the only redraw counted is the
        // period's.
        w->toField()->setText(c.end);
        const int before = w->refreshCount();
        // The start is the end minus the period in calendar months: 10/10/2024 with "10 Mesi"
        // gives 10/12/2023, and 31/03/2024 with "1 Mese" gives 29/02/2024 because the leap year's
        // February ends on the 29th.
        w->periodList()->setCurrentText(c.period);
        EXPECT_EQ(w->fromField()->text(), c.start) << c.period << " " << c.end;
        EXPECT_EQ(w->toField()->text(), c.end);
        EXPECT_EQ(w->refreshCount(), before + 1) << "a period change redraws";
    }
}

TEST_F(ChartWindowTest, EnterInADateBoxDrawsTheTypedRange) {
    gui::ChartWindow* w = open(eni);
    const int before = w->refreshCount();
    const QDate from = QDate::currentDate().addMonths(-2);
    w->fromField()->setText(from.toString("dd/MM/yyyy"));
    // Return in the from box draws the typed range once, and the data's start becomes that date.
    QTest::keyClick(w->fromField(), Qt::Key_Return);
    EXPECT_EQ(w->refreshCount(), before + 1);
    EXPECT_EQ(w->data().inputs().start, from);
    // Text that is not a date is refused and draws nothing.
    w->toField()->setText("31/02/20xx");
    QTest::keyClick(w->toField(), Qt::Key_Return);
    EXPECT_EQ(w->refreshCount(), before + 1);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("La data \"31/02/20xx\" della casella \"Al:\" non è valida"));
}

TEST_F(ChartWindowTest, ShiftsMoveBothDatesByHalfThePeriod) {
    gui::ChartWindow* w = open(eni);
    w->toField()->setText("15/02/2024");
    // The period sets the start three months before the end: 15/02/2024 gives 15/11/2023.
    w->periodList()->setCurrentText("3 Mesi");
    EXPECT_EQ(w->fromField()->text(), "15/11/2023");
    // Half of three months rounded down: one month each time.
    w->shiftForwardButton()->click();
    EXPECT_EQ(w->toField()->text(), "15/03/2024");
    EXPECT_EQ(w->fromField()->text(), "15/12/2023");
    w->shiftForwardButton()->click();
    EXPECT_EQ(w->toField()->text(), "15/04/2024");
    EXPECT_EQ(w->fromField()->text(), "15/01/2024");

    // "1 Mese" moves by two weeks; the end may pass today.
    w->periodList()->setCurrentText("1 Mese");
    w->shiftBackButton()->click();
    EXPECT_EQ(w->toField()->text(), "01/04/2024");
    EXPECT_EQ(w->fromField()->text(), "01/03/2024");
    const QDate today = QDate::currentDate();
    w->toField()->setText(dmy(today));
    // "2 Anni" sets the start to today minus 24 months; a forward shift of twelve months puts the
    // end a year after today and the start a year before it.
    w->periodList()->setCurrentText("2 Anni");
    w->shiftForwardButton()->click();
    EXPECT_EQ(w->toField()->text(), dmy(today.addMonths(12)));
    EXPECT_EQ(w->fromField()->text(), dmy(today.addMonths(-12)));

    // A box that holds no date shifts nothing.
    w->toField()->setText("abc");
    // The shift reads the to box first; text that is no date leaves both boxes as they were.
    w->shiftForwardButton()->click();
    EXPECT_EQ(w->toField()->text(), "abc");
}

TEST_F(ChartWindowTest, TheWholeSeriesReadsTheDatesAfreshAndIsBlankWithoutValues) {
    gui::ChartWindow* w = open(eni);
    // The first stored date, read directly from the archive, is what the whole-series command must
    // put in the from box.
    const QDate first = store::readValueDates(*state.dataDb, eni).value().first;
    // A value added after opening counts.
    const QDate later = QDate::currentDate().addDays(10);
    store::Statement st(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, "
                                       "Volume, Differenza) VALUES (?1, ?2, 9, 9, 9, 9, 100, 0)");
    // A value ten days after today is added after the window opened; the button must still see it,
    // so it reads the dates again rather than using those it had.
    st.bindAll(eni, base::toDaySerial(later)).execute();
    w->wholeSeriesButton()->click();
    EXPECT_EQ(w->fromField()->text(), dmy(first));
    EXPECT_EQ(w->toField()->text(), dmy(later));
    // 300 seeded values plus the one just added: 301 bars, all of them shown.
    EXPECT_EQ(w->data().bars().displayed, 301u);

    open(vuoto);
    // With no values the whole-series command empties both boxes and draws no data.
    w->wholeSeriesButton()->click();
    EXPECT_EQ(w->fromField()->text(), "");
    EXPECT_EQ(w->toField()->text(), "");
    EXPECT_TRUE(w->data().empty());
    // No chart: only the reason, written in the middle of the background.
    EXPECT_EQ(chart::emptyChartText(w->data()), "Il Titolo non ha Valori in Archivio.");
    const QImage& image = w->canvas()->image();
    const QColor background = render::toColor(state.config.analysis.titoli.coloreSfondo);
    // A corner point and a point near the bottom right must still be the plain background: only
    // the centred message is drawn, no axes or frame.
    for (const QPoint p : {QPoint(5, 5), QPoint(image.width() - 40, image.height() - 30)})
        EXPECT_EQ(image.pixelColor(p), background) << p.x() << "," << p.y();
}

TEST_F(ChartWindowTest, PreviousAndNextWalkTheActivePortfolioInItsOrder) {
    // The portfolio is the first row, so it is referred to as portfolio 1 below.
    state.dataDb->exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Pensione', 'Banca')");
    const std::int32_t fondo = addSecurity("FONDO", "Fondi");
    // Portfolio order by NP: FIAT, ENI, FONDO.
    ASSERT_TRUE(store::AddSecurityToPortfolio(*state.dataDb, 1, eni, 2).ok());
    ASSERT_TRUE(store::AddSecurityToPortfolio(*state.dataDb, 1, fondo, 3).ok());
    ASSERT_TRUE(store::AddSecurityToPortfolio(*state.dataDb, 1, fiat, 1).ok());
    gui::ChartWindow* w = open(eni);
    QToolButton* previous = w->toolButton("Vai al Titolo precedente del Raggruppamento, Portafoglio o Lista Scansionata");
    QToolButton* next = w->toolButton("Vai al Titolo successivo del Raggruppamento, Portafoglio o Lista Scansionata");
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);

    // Without an active portfolio nothing moves.
    next->click();
    EXPECT_EQ(state.securityParams.rn, eni);

    ASSERT_TRUE(portfolio::activatePortfolio(state, 1).ok());
    struct Step {
        QToolButton* button;
        std::int32_t expected;
        const char* caption;
    };
    // From ENI: next reaches FONDO and stays there at the end; previous goes back through ENI to
    // FIAT and stays at the start. Each step also sets the current security and the title.
    const Step steps[] = {
        {next, fondo, "FONDO  [Fondi]"},   {next, fondo, "FONDO  [Fondi]"},  // the last row stays
        {previous, eni, "ENI  [S&P/MIB]"}, {previous, fiat, "FIAT  [S&P/MIB]"},
        {previous, fiat, "FIAT  [S&P/MIB]"},  // the first row stays
    };
    for (const Step& s : steps) {
        s.button->click();
        EXPECT_EQ(state.securityParams.rn, s.expected);
        EXPECT_EQ(state.currentSecurityRN, s.expected);
        EXPECT_EQ(w->windowTitle(), s.caption);
    }

    // The other sources move through the list their window registered, and not without one.
    state.chartNavigationSource = gui::kNavigateScanner;
    next->click();
    EXPECT_EQ(state.securityParams.rn, fiat);
    std::vector<int> asked;
    // The registered step gets +1 or -1 and returns the security to move to; returning 0 leaves
    // the chart where it is, as the previous click shows.
    w->setNavigationStep(gui::kNavigateScanner, [&](int direction) {
        asked.push_back(direction);
        return direction > 0 ? eni : std::int32_t{0};
    });
    next->click();
    EXPECT_EQ(state.securityParams.rn, eni);
    previous->click();
    EXPECT_EQ(state.securityParams.rn, eni);
    // Each click asks the step once, with its direction, in click order.
    EXPECT_EQ(asked, (std::vector<int>{1, -1}));
    // The alarms source has no step registered, so next does not move.
    state.chartNavigationSource = gui::kNavigateAlarms;
    next->click();
    EXPECT_EQ(state.securityParams.rn, eni);
}

TEST_F(ChartWindowTest, PreviousAndNextFollowThePickersTreeWhenTheSecurityWasChosenThere) {
    const std::int32_t snam = addSecurity("SNAM", "S&P/MIB");
    // Chooses `security` under the tree node `group` (a double click's path: select, then "&Seleziona").
    const auto pickInTree = [&](std::int32_t security, const QString& group) {
        // Queued before `pick` so it runs while the picker waits: it walks every tree item,
        // selects the one with the record number under the named group, then presses the select
        // button.
        QTimer::singleShot(0, window.get(), [&, security, group] {
            QTreeWidget* tree = window->picker().tree();
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                if ((*it)->data(0, Qt::UserRole).toInt() == security && (*it)->parent() &&
                    (*it)->parent()->text(0) == group) {
                    tree->setCurrentItem(*it);
                    break;
                }
            }
            window->picker().selectButton()->click();
        });
        return window->picker().pick(gui::kPickPlain, window.get());
    };
    ASSERT_EQ(pickInTree(fiat, "S&P/MIB"), fiat);
    // A security picked in the tree leaves a nonzero tree position, which the chart's navigation
    // then follows.
    ASSERT_NE(window->picker().treePosition(), 0);
    gui::ChartWindow* w = open(fiat);
    QToolButton* previous = w->toolButton("Vai al Titolo precedente del Raggruppamento, Portafoglio o Lista Scansionata");
    QToolButton* next = w->toolButton("Vai al Titolo successivo del Raggruppamento, Portafoglio o Lista Scansionata");
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);

    // The group S&P/MIB holds ENI, FIAT, SNAM in name order; its own node and the node after SNAM
    // (the next folder) stop the walk. No portfolio is active: the tree alone moves.
    const struct {
        QToolButton* button;
        std::int32_t expected;
    } steps[] = {{next, snam}, {next, snam}, {previous, fiat}, {previous, eni}, {previous, eni}};
    for (const auto& step : steps) {
        step.button->click();
        EXPECT_EQ(state.securityParams.rn, step.expected);
    }

    // A security chosen in the alphabetical list leaves the tree out: back to the portfolio source,
    // which without an active portfolio moves nothing.
    pickLater(fiat);
    // A pick through the alphabetical list sets the tree position back to 0, so navigation falls
    // back to the portfolio source.
    ASSERT_EQ(window->picker().pick(gui::kPickPlain, window.get()), fiat);
    EXPECT_EQ(window->picker().treePosition(), 0);
    open(fiat);
    next->click();
    EXPECT_EQ(state.securityParams.rn, fiat);

    // In the trading-flag group: ENI, FIAT, SNAM flagged, FIAT chosen there, then unflagged from the
    // chart. The rebuilt group no longer holds FIAT, and "next" lands on SNAM, the node that took its
    // place, rather than skipping it.
    store::SecurityRecord flagged;
    flagged.FlagTrading = true;
    for (std::int32_t rn : {eni, fiat, snam}) setField(rn, "FlagTrading", flagged);
    // Unloading the picker makes its groups rebuild with the new flags the next time it opens.
    window->picker().unload();
    ASSERT_EQ(pickInTree(fiat, "Tutti i Titoli con Flag per il Trading"), fiat);
    open(fiat);
    // Clearing FIAT's flag from the chart leaves a trading offset of -1, and the next step must
    // land on SNAM rather than passing over it.
    w->toolButton("Disattiva la segnalazione per il Trading")->click();
    ASSERT_EQ(w->tradingOffset(), -1);
    next->click();
    EXPECT_EQ(state.securityParams.rn, snam);
    // Having landed on a flagged security, the offset is back to 0.
    EXPECT_EQ(w->tradingOffset(), 0);
    previous->click();
    EXPECT_EQ(state.securityParams.rn, eni);
}

TEST_F(ChartWindowTest, TheMainWindowPrintsTheChartWhileItIsOpen) {
    QPrinter& printer = window->printer();
    // The printer writes a PDF into the temporary folder, so the printed page can be read back and
    // checked.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = tmp.path() + "grafico.pdf";
    printer.setOutputFileName(pdf);
    gui::ChartWindow* w = open(eni);
    // The print dialog confirmed as it stands: the page goes where the printer was set to.
    prompter.prints = {QString(), QString()};
    ASSERT_TRUE(window->runCommand("stampaGrafico"));
    EXPECT_TRUE(prompter.shown.empty());
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // The chart painted on the page, its labels and legend as text, not a picture of the window.
    const QByteArray printed = test::readAll(pdf);
    // Beyond 10000 bytes, with font entries and no image objects, the page carries drawn text and
    // lines rather than a picture of the window.
    EXPECT_GT(printed.size(), 10000);
    EXPECT_TRUE(printed.contains("/BaseFont")) << "text drawn on the page, with its font";
    EXPECT_FALSE(printed.contains("/Subtype /Image")) << "no picture of the window";

    // A printer that cannot start is said.
    printer.setOutputFileName(tmp.path() + "manca/grafico.pdf");
    ASSERT_TRUE(window->runCommand("stampaGrafico"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
    EXPECT_EQ(prompter.shown[0].text,
              "Stampa non riuscita: la stampante non è pronta o il file di stampa non si può scrivere.");
    prompter.shown.clear();
    printer.setOutputFileName(pdf);

    // Closed, the command says so and prints nothing.
    QFile::remove(pdf);
    qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
    // Processing events lets the close finish and clear the chart-open flag before the command
    // runs.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.chartWindowOpen);
    window->runCommand("stampaGrafico");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "Stampa non possibile, la finestra dell'Analisi Tecnica Avanzata del Titolo deve essere aperta.");
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(ChartWindowTest, TheFundsViewDrawsLinesAndTheSecuritiesViewCandles) {
    gui::ChartWindow* w = open(eni);
    // The type is moved to "Barre" first, so switching to the funds view must visibly change it to
    // "Lineare".
    w->chartTypeList()->setCurrentText("Barre");
    QToolButton* toggle = w->toolButton("Imposta la visualizzazione ottimizzata da Titoli a Fondi e viceversa");
    ASSERT_NE(toggle, nullptr);
    const int before = w->refreshCount();
    toggle->click();
    EXPECT_TRUE(w->isFundsView());
    EXPECT_EQ(w->chartTypeList()->currentText(), "Lineare");
    EXPECT_EQ(w->look().colours, state.config.analysis.fondi);
    // The funds view draws a line chart (type code 1 in the data), selects the blank model entry
    // and redraws exactly once.
    EXPECT_EQ(w->data().inputs().chartType, 1);
    EXPECT_EQ(w->modelList()->currentIndex(), 0);
    EXPECT_EQ(w->refreshCount(), before + 1);
    // Back in the securities view the type becomes "Candlestick", not the "Barre" chosen before
    // the first switch.
    toggle->click();
    EXPECT_FALSE(w->isFundsView());
    EXPECT_EQ(w->chartTypeList()->currentText(), "Candlestick");
    EXPECT_EQ(w->look().colours, state.config.analysis.titoli);
}

TEST_F(ChartWindowTest, AutomaticRedrawAsksTheIntervalOnceMoreWhenOutOfRange) {
    struct Case {
        const char* name;
        std::vector<std::optional<QString>> answers;
        // Expected interval in seconds; it is also the value kept in the configuration.
        int seconds;  // 0: the timer stays off
        std::size_t asked;
    };
    // The interval is asked at most twice: a first answer outside 1 to 60 or unreadable asks
    // again, and the second answer is then rounded and held to 1..60 ("0" becomes 1, "99" becomes
    // 60). "2.5" rounds half to even to 2, "30.6" to 31. A cancel at either ask leaves the timer
    // off.
    const Case cases[] = {
        {"zero twice runs every second", {"0", "0"}, 1, 2},
        {"cancelled", {std::nullopt}, 0, 1},
        {"cancelled when asked again", {"0", std::nullopt}, 0, 2},
        {"in range", {"45"}, 45, 1},
        {"rounded half to even", {"2.5"}, 2, 1},
        {"rounded", {"75", "30.6"}, 31, 2},
        {"clamped after the second answer", {"abc", "99"}, 60, 2},
    };
    gui::ChartWindow* w = open(eni);
    QToolButton* on = w->toolButton("Attiva la Rigenerazione Automatica del Grafico");
    QToolButton* off = w->toolButton("Disattiva la Rigenerazione Automatica del Grafico");
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    for (const Case& c : cases) {
        // The stored interval is set back to 7 for each case, so the box's default text and the
        // unchanged check both refer to 7.
        state.config.startup.intervalloAggiornamentoGrafico = 7;
        prompter.asked.clear();
        // The answers are queued in order; std::nullopt stands for the box being cancelled.
        prompter.inputs.assign(c.answers.begin(), c.answers.end());
        on->click();
        ASSERT_EQ(prompter.asked.size(), c.asked) << c.name;
        EXPECT_EQ(prompter.asked[0].caption, "Temporizzazione Aggiornamento Ciclico ...");
        EXPECT_EQ(prompter.asked[0].prompt, "Digitare un numero di secondi compreso tra 1 e 60:");
        EXPECT_EQ(prompter.asked[0].defaultText, "7");
        if (c.asked == 2) {
            EXPECT_EQ(prompter.asked[1].prompt,
                      "Inserimento non corretto !!!  Digitare un numero di secondi compreso tra 1 e 60:");
        }
        EXPECT_EQ(w->autoRedrawTimer()->isActive(), c.seconds > 0) << c.name;
        EXPECT_EQ(on->isHidden(), c.seconds > 0) << c.name;
        EXPECT_EQ(off->isHidden(), c.seconds == 0) << c.name;
        if (c.seconds > 0) {
            EXPECT_EQ(w->autoRedrawTimer()->interval(), c.seconds * 1000) << c.name;
            EXPECT_EQ(state.config.startup.intervalloAggiornamentoGrafico, c.seconds) << c.name;
            // Each tick reads the archive again and draws.
            const int before = w->refreshCount();
            // The timeout is fired directly rather than waiting whole seconds; one tick must read
            // the archive and draw once.
            QMetaObject::invokeMethod(w->autoRedrawTimer(), "timeout", Qt::DirectConnection);
            EXPECT_EQ(w->refreshCount(), before + 1);
            // The off button stops the timer and shows the on button again, leaving the next case
            // a stopped timer.
            off->click();
            EXPECT_FALSE(w->autoRedrawTimer()->isActive());
            EXPECT_FALSE(on->isHidden());
            EXPECT_TRUE(off->isHidden());
        } else {
            EXPECT_EQ(state.config.startup.intervalloAggiornamentoGrafico, 7) << c.name;
        }
    }
}

TEST_F(ChartWindowTest, AModelSetsPeriodTypeViewBackgroundAndSwitches) {
    chart::ChartModel model;
    model.period = "1 Anno";
    model.chartType = "Barre";
    // The model's view mode 0 puts the window in the funds view, as checked below.
    model.viewMode = 0;
    model.background = app::Rgb{255, 255, 255};
    model.switches.griglia = false;
    model.switches.bollinger = true;
    model.switches.sar = true;
    writeModel("Annuale", model);
    // Two files with the same content; "Sparito" is deleted later, after the list has been filled,
    // to test a model that has gone.
    writeModel("Sparito", model);
    gui::ChartWindow* w = open(eni);
    // The blank entry plus one entry for each model file in the folder; the fixture removed the
    // folder's own models, so the count is exact.
    ASSERT_EQ(w->modelList()->count(), 3);  // " ", "Annuale", "Sparito"
    w->toField()->setText("20/06/2024");

    const int before = w->refreshCount();
    w->modelList()->setCurrentText("Annuale");
    // The model's period counts back from the current end: 20/06/2024 with "1 Anno" gives
    // 20/06/2023.
    EXPECT_EQ(w->fromField()->text(), "20/06/2023");
    EXPECT_EQ(w->toField()->text(), "20/06/2024");
    EXPECT_EQ(w->periodList()->currentText(), "1 Anno");
    EXPECT_EQ(w->chartTypeList()->currentText(), "Barre");
    EXPECT_TRUE(w->isFundsView());
    EXPECT_EQ(w->look().colours, state.config.analysis.fondi);
    ASSERT_TRUE(w->look().background.has_value());
    EXPECT_EQ(*w->look().background, (app::Rgb{255, 255, 255}));
    EXPECT_EQ(w->switches(), model.switches);
    EXPECT_TRUE(w->isInitialised());
    // Applying a model changes the period, type, view and switches, yet only one redraw follows,
    // and no message is shown.
    EXPECT_EQ(w->refreshCount(), before + 1) << "applied without tips, then drawn once";
    EXPECT_TRUE(prompter.shown.empty());

    // A model whose file has gone is refused and changes nothing.
    QFile::remove(chart::chartModelPath(state.programDir, "Sparito").value());
    // The grid is turned on, unlike the model's setting, so unchanged switches prove the missing
    // model was not applied.
    w->switchBox("Griglia del Grafico")->setChecked(true);
    const chart::DisplaySwitches kept = w->switches();
    w->modelList()->setCurrentText("Sparito");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "File Modello mancante !!!   Operazione annullata.");
    EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
    EXPECT_EQ(prompter.shown[0].caption, state.appTitle);
    EXPECT_EQ(w->switches(), kept);

    // The settings dialog puts back the set's background.
    w->editSettings();
    EXPECT_FALSE(w->look().background.has_value());
}

TEST_F(ChartWindowTest, TheDefaultModelAppliesOnOpeningOnlyWhileItsBoxIsChecked) {
    chart::ChartModel model;
    model.period = "2 Anni";
    model.chartType = "Lineare";
    model.viewMode = 1;
    // Longer than 30 characters: found again by its first 30.
    const QString name = "Modello di lungo periodo per i titoli";
    writeModel(name, model);
    store::SecurityRecord aux;
    aux.aux1 = name.left(30);
    setField(fiat, "Aux1", aux);

    gui::ChartWindow* w = open(eni);
    EXPECT_EQ(w->periodList()->currentText(), "6 Mesi");
    // With the box cleared, FIAT's default model is ignored: the period stays "6 Mesi" and the
    // blank model entry stays selected.
    w->defaultModelBox()->setChecked(false);
    open(fiat);
    EXPECT_EQ(w->periodList()->currentText(), "6 Mesi");
    EXPECT_EQ(w->modelList()->currentIndex(), 0);

    w->defaultModelBox()->setChecked(true);
    // ENI has no default model, so even with the box checked the blank entry stays.
    open(eni);  // no default: the list keeps its entry
    EXPECT_EQ(w->modelList()->currentIndex(), 0);
    open(fiat);
    EXPECT_EQ(w->modelList()->currentText(), name);
    EXPECT_EQ(w->periodList()->currentText(), "2 Anni");
    EXPECT_EQ(w->chartTypeList()->currentText(), "Lineare");
    // FIAT's default model sets "2 Anni", so the start is two years before today and the data uses
    // the line chart type (code 1).
    EXPECT_EQ(w->fromField()->text(), dmy(QDate::currentDate().addYears(-2)));
    EXPECT_EQ(w->data().inputs().chartType, 1);

    // Applied again on the next opening, even though its entry is still selected.
    w->periodList()->setCurrentText("1 Mese");
    // The default is applied on each opening of FIAT, undoing the "1 Mese" chosen by hand although
    // the model entry was already selected.
    open(fiat);
    EXPECT_EQ(w->periodList()->currentText(), "2 Anni");
}

TEST_F(ChartWindowTest, AWindowStartedOnASecurityWithADefaultModelShowsIt) {
    chart::ChartModel model;
    model.period = "3 Anni";
    model.chartType = "Candlestick 1 Sett.";
    writeModel("Settimanale", model);
    store::SecurityRecord aux;
    aux.aux1 = "Settimanale";
    setField(eni, "Aux1", aux);
    gui::ChartWindow* w = open(eni);
    EXPECT_EQ(w->modelList()->currentText(), "Settimanale");
    EXPECT_EQ(w->periodList()->currentText(), "3 Anni");
    EXPECT_EQ(w->chartTypeList()->currentText(), "Candlestick 1 Sett.");
    // The weekly candle type reaches the data as type code 3, and the start is three years before
    // today.
    EXPECT_EQ(w->data().inputs().chartType, 3);
    EXPECT_EQ(w->data().inputs().start, QDate::currentDate().addYears(-3));
}

TEST_F(ChartWindowTest, SavingAModelWritesTheFileAndLeavesTheBlankEntry) {
    gui::ChartWindow* w = open(eni);
    w->periodList()->setCurrentText("4 Mesi");
    w->chartTypeList()->setCurrentText("Barre 1 Mese");
    w->switchBox("Bollinger Bands")->setChecked(true);
    w->switchBox("Fan di Fibonacci")->setChecked(false);
    const QString path = chart::chartModelPath(state.programDir, "Mensile").value();
    // The save dialog takes its answer from this queue; an empty queue stands for a cancelled
    // dialog.
    prompter.paths = {path};
    const int before = w->refreshCount();
    w->saveModelButton()->click();
    // Exactly one save-file dialog is raised, in the models folder, filtered to .mgr files with
    // "mgr" as its suffix.
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].kind, ScriptedPrompter::Dialog::SaveFile);
    EXPECT_EQ(prompter.dialogs[0].caption, "Salva le opzioni del Grafico su di un Modello ...");
    EXPECT_EQ(prompter.dialogs[0].folder, state.programDir + "Modelli/");
    EXPECT_EQ(prompter.dialogs[0].filter, "File Modello Grafico (*.mgr)");
    EXPECT_EQ(prompter.dialogs[0].suffix, "mgr");

    chart::ChartModel expected;
    expected.period = "4 Mesi";
    expected.chartType = "Barre 1 Mese";
    // The window was in the securities view, which a model stores as view mode 1, together with
    // that colour set's background.
    expected.viewMode = 1;
    expected.background = state.config.analysis.titoli.coloreSfondo;
    expected.switches = w->switches();
    EXPECT_TRUE(expected.switches.bollinger);
    EXPECT_FALSE(expected.switches.fibFan);
    // The file must hold exactly the text that chartModelText produces for these values; it is
    // read back as Latin-1.
    EXPECT_EQ(QString::fromLatin1(test::readAll(path)), chart::chartModelText(expected));
    // The saved model joins the list, while the selection stays on the blank entry and nothing is
    // redrawn.
    EXPECT_EQ(w->modelList()->findText("Mensile"), 1);
    EXPECT_EQ(w->modelList()->currentIndex(), 0);
    EXPECT_EQ(w->refreshCount(), before) << "saving does not redraw";

    // A cancelled file dialog writes nothing.
    prompter.paths.clear();
    QFile::remove(path);
    w->saveModelButton()->click();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(prompter.shown.empty());

    // A file that cannot be written is said, not passed over (a folder stands where it would go).
    ASSERT_TRUE(QDir().mkpath(path));
    prompter.paths = {path};
    w->saveModelButton()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, gui::Prompter::Icon::Critical);
    EXPECT_TRUE(prompter.shown[0].text.contains("Mensile.mgr")) << prompter.shown[0].text.toStdString();
    EXPECT_EQ(w->modelList()->currentIndex(), 0);

    // A name typed as "../Fuori" in the dialog would land outside the models folder: refused.
    prompter.shown.clear();
    // The path names the models folder and then leaves it through "..", so the file would go into
    // the program folder: the save is refused with a message and no file is written.
    prompter.paths = {state.programDir + "Modelli/../Fuori.mgr"};
    w->saveModelButton()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Un Modello del Grafico si salva nella cartella"))
        << prompter.shown[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(state.programDir + "Fuori.mgr"));
}

TEST_F(ChartWindowTest, AssigningTheDefaultModelWritesAux1) {
    const QString name = "Un modello con un nome davvero molto lungo";
    // A default model is enough; only its name matters here, and it is longer than 30 characters.
    writeModel(name, chart::ChartModel{});
    gui::ChartWindow* w = open(eni);
    w->modelList()->setCurrentText(name);
    w->assignModelButton()->click();
    // Assigning writes the first 30 characters of the name both to the record's field and to the
    // open security's parameters.
    EXPECT_EQ(record(eni).aux1, name.left(30));
    EXPECT_EQ(state.securityParams.chartModel, name.left(30));

    // The blank entry clears the default: one blank.
    w->modelList()->setCurrentIndex(0);
    const int before = w->refreshCount();
    w->assignModelButton()->click();
    EXPECT_EQ(record(eni).aux1, " ");
    EXPECT_EQ(state.securityParams.chartModel, " ");
    EXPECT_EQ(w->refreshCount(), before + 1);
}

TEST_F(ChartWindowTest, TheTradingFlagButtonWritesTheFlagAndSwaps) {
    gui::ChartWindow* w = open(eni);
    QToolButton* on = w->toolButton("Attiva la segnalazione per il Trading");
    QToolButton* off = w->toolButton("Disattiva la segnalazione per il Trading");
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(on->isHidden());
    EXPECT_TRUE(off->isHidden());
    // The picker is built and loaded by a pick first, so the test can see the flag change discard
    // its lists.
    window->picker();  // built, so that the flag change must discard its lists
    pickLater(fiat);
    ASSERT_EQ(window->picker().pick(gui::kPickPlain, window.get()), fiat);
    ASSERT_TRUE(window->picker().isLoaded());
    open(eni);

    // Ticking the flag writes it to the record and to the current parameters, swaps the two
    // buttons, sets the trading offset to 0 and unloads the picker.
    on->click();
    EXPECT_TRUE(record(eni).FlagTrading);
    EXPECT_TRUE(state.securityParams.FlagTrading);
    EXPECT_TRUE(on->isHidden());
    EXPECT_FALSE(off->isHidden());
    EXPECT_EQ(w->tradingOffset(), 0);
    EXPECT_FALSE(window->picker().isLoaded());

    // Clearing the flag swaps the buttons back and sets the offset to -1.
    off->click();
    EXPECT_FALSE(record(eni).FlagTrading);
    EXPECT_FALSE(state.securityParams.FlagTrading);
    EXPECT_FALSE(on->isHidden());
    EXPECT_TRUE(off->isHidden());
    EXPECT_EQ(w->tradingOffset(), -1);

    // Another security shows its own flag.
    store::SecurityRecord flag;
    flag.FlagTrading = true;
    setField(fiat, "FlagTrading", flag);
    // Opening FIAT, which is flagged, shows the off button: the buttons follow the security just
    // opened.
    open(fiat);
    EXPECT_TRUE(on->isHidden());
    EXPECT_FALSE(off->isHidden());
}

TEST_F(ChartWindowTest, TheMouseReadsValuesOffTheKeptChartWithoutReloading) {
    gui::ChartWindow* w = open(eni);
    gui::ChartCanvas* canvas = w->canvas();
    // A copy of the layout taken once; the positions below are computed from it and stay valid
    // only as long as the canvas is not resized.
    const chart::ChartLayout layout = canvas->layout();
    ASSERT_GT(layout.displayed, 0u);
    const int refreshes = w->refreshCount();
    const int paints = canvas->paintCount();
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The events are sent straight to the canvas and handled before sendEvent returns, so each
        // check can read the title at once.
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &event);
    };
    // Layout heights count up from the canvas bottom and widget coordinates count down from the
    // top: on a 500-pixel canvas, layout y 100 is widget y 400.
    auto widgetY = [&](double layoutY) { return canvas->height() - layoutY; };
    // The middle shown slot; its x and the bar under it come from the layout, so the expected date
    // is the date the chart drew there.
    const std::size_t p = layout.displayed / 2;
    const double x = layout.slotX(static_cast<double>(p));
    const analysis::Bar& bar = w->data().bars().bars[layout.barIndex(p)];
    const QString title = "ENI  [S&P/MIB]";
    // Over a bar the title gains five spaces, "Data:" and the bar's date as dd/MM/yy.
    const QString overBar = QString(title).append("     Data:  ").append(base::fromDaySerial(bar.data).toString("dd/MM/yy"));

    struct Case {
        const char* name;
        double layoutY;
        QString starts;
        const char* label;  // nullptr: the title alone
    };
    const chart::ChartGeometry& g = layout.geometry;
    // The mid-height of each pane adds its own label; 7 units under the price pane's bottom falls
    // between panes, where the title is the bare title.
    const Case cases[] = {
        {"price pane", g.priceBottom() + g.priceHeight / 2.0, overBar, "Valore:  "},
        {"volume pane", g.volumeBottom() + g.volumeHeight / 2.0, overBar, "Volume:  "},
        {"oscillator pane", g.oscillatorBottom() + g.oscillatorHeight / 2.0, overBar, "Indicatore:  "},
        {"between the panes", g.priceBottom() - 7.0, title, nullptr},
    };
    for (const Case& c : cases) {
        send(QEvent::MouseMove, QPointF(x, widgetY(c.layoutY)), Qt::NoButton, Qt::NoButton);
        const QString caption = w->windowTitle();
        if (c.label) {
            EXPECT_TRUE(caption.startsWith(c.starts)) << c.name << ": " << caption.toStdString();
            EXPECT_TRUE(caption.contains(c.label)) << c.name << ": " << caption.toStdString();
        } else {
            EXPECT_EQ(caption, title) << c.name;
        }
    }
    // The price at the middle of the price pane, as the layout maps it.
    const double priceY = g.priceBottom() + g.priceHeight / 2.0;
    send(QEvent::MouseMove, QPointF(x, widgetY(priceY)), Qt::NoButton, Qt::NoButton);
    // The readout ends with the price the layout maps to that height, written with three decimals.
    EXPECT_TRUE(w->windowTitle().endsWith(QString::number(layout.priceAtY(priceY), 'f', 3)))
        << w->windowTitle().toStdString();

    // A right click puts the readout in the area's tip, outside the panes it clears it.
    send(QEvent::MouseButtonPress, QPointF(x, widgetY(priceY)), Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(canvas->toolTip().contains("Valore:  ")) << canvas->toolTip().toStdString();
    send(QEvent::MouseButtonPress, QPointF(x, widgetY(g.priceBottom() - 7.0)), Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(canvas->toolTip().isEmpty());

    // The left button shows the cursor line while held.
    send(QEvent::MouseButtonPress, QPointF(x, widgetY(priceY)), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(x + 20, widgetY(priceY)), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(canvas->cursorLine().has_value());
    EXPECT_EQ(*canvas->cursorLine(), static_cast<int>(std::lround(x + 20)));
    send(QEvent::MouseButtonRelease, QPointF(x + 20, widgetY(priceY)), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(canvas->cursorLine().has_value());

    // None of the mouse handling reads the archive or paints the chart image again, so both counts
    // are as they were.
    EXPECT_EQ(w->refreshCount(), refreshes) << "the mouse never refreshes the data";
    EXPECT_EQ(canvas->paintCount(), paints) << "nor paints the chart again";

    // A resize paints again from the kept data, without reading it again.
    canvas->resize(canvas->width() - 50, canvas->height() - 40);
    EXPECT_EQ(canvas->paintCount(), paints + 1);
    EXPECT_EQ(canvas->image().size(), canvas->size());
    EXPECT_EQ(w->refreshCount(), refreshes);
}

TEST_F(ChartWindowTest, TheOptionsPanelOpensOverTheChartAndRedraws) {
    gui::ChartWindow* w = open(eni);
    QToolButton* options = w->toolButton("Opzioni di visualizzazione del Grafico");
    ASSERT_NE(options, nullptr);
    int before = w->refreshCount();
    // Opening the options panel shows it over the chart and draws once.
    options->click();
    EXPECT_FALSE(w->optionsPanel()->isHidden());
    EXPECT_EQ(w->refreshCount(), before + 1);

    // A tick takes effect at the next redraw.
    w->switchBox("Bollinger Bands")->setChecked(true);
    EXPECT_FALSE(w->data().inputs().switches.bollinger);
    EXPECT_EQ(w->refreshCount(), before + 1);
    // Preview redraws with the ticked Bollinger bands.
    w->previewButton()->click();
    EXPECT_TRUE(w->data().inputs().switches.bollinger);
    w->switchBox("Griglia del Grafico")->setChecked(false);
    // Closing the panel hides it and redraws with the grid off: opening, preview and close, three
    // draws in all.
    w->closeOptionsButton()->click();
    EXPECT_TRUE(w->optionsPanel()->isHidden());
    EXPECT_FALSE(w->data().inputs().switches.griglia);
    EXPECT_EQ(w->refreshCount(), before + 3);
}

TEST_F(ChartWindowTest, CommandsPassTheirTipFirstAndACancelledTipChangesNothing) {
    gui::ChartWindow* w = open(eni);
    // With these flags on, a command first shows its tip and runs only if the tip is answered.
    state.introFlags = {0, 1, 1, 1};
    // Each tip is titled with its own code, so that the runner sees which one was asked.
    for (const char* code : {"06.03.01.00", "06.03.02.00", "06.03.24.00", "06.03.29.00", "06.03.12.00", "06.03.13.00",
                             "06.03.15.00", "06.03.25.00", "06.03.32.00", "06.03.14.00", "06.03.26.00", "06.03.30.00",
                             "06.03.11.00", "06.03.10.00"})
        state.systemDb->exec(std::string("INSERT OR REPLACE INTO ToolTip (IDComando, Flag, Descrizione, Messaggio) VALUES ('")
                                 .append(code)
                                 .append("', 1, '")
                                 .append(code)
                                 .append("', 'Messaggio')"));
    QStringList asked;
    bool answer = false;
    // The runner records each title and returns `answer`; false stands for a refused tip.
    window->tipper().setWindowRunner([&](gui::TipWindow& tipWindow) {
        asked << tipWindow.titleLabel()->text();
        return answer;
    });
    // An active portfolio with ENI then FIAT means the next command would move if it ran.
    state.dataDb->exec("INSERT INTO Portafogli (Nome, Gestore) VALUES ('Pensione', 'Banca')");
    ASSERT_TRUE(store::AddSecurityToPortfolio(*state.dataDb, 1, eni, 1).ok());
    ASSERT_TRUE(store::AddSecurityToPortfolio(*state.dataDb, 1, fiat, 2).ok());
    ASSERT_TRUE(portfolio::activatePortfolio(state, 1).ok());

    const QString from = w->fromField()->text();
    const QString to = w->toField()->text();
    struct Case {
        const char* name;
        const char* code;
        std::function<void()> command;
        std::function<bool()> unchanged;
    };
    // Each case pairs a command with the code it must ask and a check that nothing changed after
    // the refusal.
    const Case cases[] = {
        {"period", "06.03.01.00", [&] { w->periodList()->setCurrentText("1 Anno"); },
         [&] { return w->periodList()->currentText() == "6 Mesi" && w->fromField()->text() == from; }},
        {"chart type", "06.03.02.00", [&] { w->chartTypeList()->setCurrentText("Barre"); },
         [&] { return w->chartTypeList()->currentText() == "Candlestick" && w->data().inputs().chartType == 0; }},
        {"shift", "06.03.24.00", [&] { w->shiftForwardButton()->click(); }, [&] { return w->toField()->text() == to; }},
        {"whole series", "06.03.29.00", [&] { w->wholeSeriesButton()->click(); },
         [&] { return w->fromField()->text() == from && w->toField()->text() == to; }},
        {"view mode", "06.03.12.00",
         [&] { w->toolButton("Imposta la visualizzazione ottimizzata da Titoli a Fondi e viceversa")->click(); },
         [&] { return !w->isFundsView(); }},
        {"trading flag", "06.03.13.00", [&] { w->toolButton("Attiva la segnalazione per il Trading")->click(); },
         [&] { return !record(eni).FlagTrading && !state.securityParams.FlagTrading; }},
        {"automatic redraw", "06.03.15.00",
         [&] { w->toolButton("Attiva la Rigenerazione Automatica del Grafico")->click(); },
         [&] { return prompter.asked.empty() && !w->autoRedrawTimer()->isActive(); }},
        {"switch", "06.03.25.00", [&] { w->switchBox("Bollinger Bands")->setChecked(true); },
         [&] { return !w->switchBox("Bollinger Bands")->isChecked(); }},
        {"grid switch", "06.03.32.00", [&] { w->switchBox("Griglia del Grafico")->setChecked(false); },
         [&] { return w->switchBox("Griglia del Grafico")->isChecked(); }},
        {"redraw", "06.03.14.00", [&] { w->toolButton("Rigenera il Grafico")->click(); }, [] { return true; }},
        {"next security", "06.03.11.00",
         [&] {
             w->toolButton("Vai al Titolo successivo del Raggruppamento, Portafoglio o Lista Scansionata")->click();
         },
         [&] { return state.securityParams.rn == eni; }},
        {"save model", "06.03.26.00", [&] { w->saveModelButton()->click(); }, [&] { return prompter.dialogs.empty(); }},
        {"assign model", "06.03.30.00", [&] { w->assignModelButton()->click(); },
         [&] { return record(eni).aux1 != " "; }},
    };
    for (const Case& c : cases) {
        asked.clear();
        const int refreshes = w->refreshCount();
        c.command();
        // Exactly one tip is asked, the command's own, and the refused command draws nothing.
        EXPECT_EQ(asked, QStringList{c.code}) << c.name;
        EXPECT_TRUE(c.unchanged()) << c.name;
        EXPECT_EQ(w->refreshCount(), refreshes) << c.name;
    }

    // A switch without a code asks nothing.
    asked.clear();
    // This switch has no tip row, so it changes without asking.
    w->switchBox("Fan di Fibonacci")->setChecked(false);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(w->switchBox("Fan di Fibonacci")->isChecked());

    // With only the level-2 tips on, the grid switch still asks, the other switches do not.
    state.introFlags = {0, 0, 1, 0};
    asked.clear();
    w->switchBox("Bollinger Bands")->setChecked(true);
    EXPECT_TRUE(asked.isEmpty());
    w->switchBox("Griglia del Grafico")->setChecked(false);
    EXPECT_EQ(asked, QStringList{"06.03.32.00"});

    // Answered, the command runs.
    answer = true;
    asked.clear();
    w->periodList()->setCurrentText("1 Anno");
    EXPECT_EQ(asked, QStringList{"06.03.01.00"});
    EXPECT_EQ(w->fromField()->text(), dmy(QDate::currentDate().addYears(-1)));
}

TEST_F(ChartWindowTest, ActivationReloadsTheSecurityUnlessAdvancedTipsAreOn) {
    gui::ChartWindow* w = open(eni);
    auto* chartSub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    // The values window opens on the chart's security and comes to the front.
    w->toolButton("Edit diretto dei Dati del Titolo")->click();
    auto* values = window->findChild<gui::ValuesWindow*>();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->currentRN(), eni);
    EXPECT_EQ(window->childArea()->activeSubWindow()->widget(), values);

    store::SecurityRecord renamed;
    renamed.nome = "ENI SPA";
    // The name is changed in the archive while another window is active.
    setField(eni, "Nome", renamed);
    const int before = w->refreshCount();
    // Coming back to the chart reloads the security: the new name is in the title and the
    // parameters, with one draw.
    window->childArea()->setActiveSubWindow(chartSub);
    EXPECT_EQ(w->windowTitle(), "ENI SPA  [S&P/MIB]");
    EXPECT_EQ(state.securityParams.name, "ENI SPA");
    EXPECT_EQ(w->refreshCount(), before + 1);

    // With this flag on, activation no longer reloads: the title keeps the old name and nothing is
    // drawn.
    state.introFlags = {0, 0, 0, 1};
    window->childArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(values->parentWidget()));
    renamed.nome = "ENI NUOVA";
    setField(eni, "Nome", renamed);
    window->childArea()->setActiveSubWindow(chartSub);
    EXPECT_EQ(w->windowTitle(), "ENI SPA  [S&P/MIB]");
    EXPECT_EQ(w->refreshCount(), before + 1);
}

TEST_F(ChartWindowTest, TheParameterAndLevelWindowsRedrawFromTheArchiveWhenTheyClose) {
    gui::ChartWindow* w = open(eni);
    QString shownTitle;
    // The parameters dialog is passed to this runner instead of being shown; it records the title
    // and checks the dialog's type.
    w->setDialogRunner([&](QDialog& dialog) {
        shownTitle = dialog.windowTitle();
        EXPECT_NE(qobject_cast<gui::ParametersWindow*>(&dialog), nullptr);
    });
    std::vector<std::int32_t> levelsFor;
    // The levels window is replaced by a callback that records the security and reports it was
    // shown.
    w->setLevelsOpener([&](std::int32_t rn) {
        levelsFor.push_back(rn);
        return true;
    });
    // A value added meanwhile shows after each window, since both read the archive afresh.
    const QDate today = QDate::currentDate();
    store::Statement st(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Apertura, Massimo, Minimo, Chiusura, "
                                       "Volume, Differenza) VALUES (?1, ?2, 9, 9, 9, 9, 100, 0)");
    // The end is set twenty days ahead, so values added for later days fall inside the range.
    w->toField()->setText(dmy(today.addDays(20)));
    w->redraw();
    const std::size_t shown = w->data().bars().bars.size();
    // A value five days ahead is added before the parameters window, so the redraw after it must
    // show one more bar.
    st.bindAll(eni, base::toDaySerial(today.addDays(5))).execute();
    w->toolButton("Imposta i Parametri del Titolo")->click();
    EXPECT_FALSE(shownTitle.isEmpty());
    EXPECT_EQ(w->data().bars().bars.size(), shown + 1);

    // The statement is reset before being bound again for the second value.
    st.reset();
    st.bindAll(eni, base::toDaySerial(today.addDays(6))).execute();
    w->toolButton("Edit Stop Loss e Take Profit")->click();
    // The levels window is asked once, for ENI, and its closing also reads the archive again: two
    // bars more than at the start.
    EXPECT_EQ(levelsFor, std::vector<std::int32_t>{eni});
    EXPECT_EQ(w->data().bars().bars.size(), shown + 2);
}

TEST_F(ChartWindowTest, ADoubleClickOnADateBoxPicksFromTheCalendar) {
    gui::ChartWindow* w = open(eni);
    QDate openedOn;
    // The calendar is handed to this runner, which records the day it opened on, then chooses
    // 08/03/2024 and confirms with Return in its day table.
    window->calendar().setRunner([&](gui::CalendarDialog& d) {
        openedOn = d.calendar()->selectedDate();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.calendar()->setSelectedDate(QDate(2024, 3, 8));
        QTest::keyClick(d.calendar()->findChild<QTableView*>(), Qt::Key_Return);
    });
    w->fromField()->setText("01/02/2024");
    const int before = w->refreshCount();
    // The double click opens the calendar on the box's date (01/02/2024) and writes the chosen day
    // back, drawing it at once.
    QTest::mouseDClick(w->fromField(), Qt::LeftButton);
    EXPECT_EQ(openedOn, QDate(2024, 2, 1));
    EXPECT_EQ(w->fromField()->text(), "08/03/2024");
    EXPECT_EQ(w->refreshCount(), before + 1) << "the picked day is drawn at once";
    EXPECT_EQ(w->data().inputs().start, QDate(2024, 3, 8));
    // The runner always picks 08/03/2024, so the to box gets it as well.
    QTest::mouseDClick(w->toField(), Qt::LeftButton);
    EXPECT_EQ(w->toField()->text(), "08/03/2024");

    // A date typed the short way opens the calendar on that day too.
    w->toField()->setText("1/3/21");
    // A short date in the box is read before the calendar opens, so it opens on 01/03/2021.
    QTest::mouseDClick(w->toField(), Qt::LeftButton);
    EXPECT_EQ(openedOn, QDate(2021, 3, 1));

    // Leaving the calendar with Esc changes nothing and draws nothing.
    window->calendar().setRunner([](gui::CalendarDialog& d) { d.reject(); });
    const int afterPicks = w->refreshCount();
    QTest::mouseDClick(w->fromField(), Qt::LeftButton);
    EXPECT_EQ(w->fromField()->text(), "08/03/2024");
    EXPECT_EQ(w->refreshCount(), afterPicks);
}
