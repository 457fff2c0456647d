// The alarm popups and the alarm-test commands: one window per alarm, plain text, "&Chiudi Tutti"
// and "&Grafico"; the trend-line command's day question; the tests that end an update.

#include "alarms/alarmlogwindow.h"
#include "alarms/alarmpopup.h"
#include "alarms/levels.h"
#include "alarms/signalcommands.h"
#include "alarms/signaltests.h"
#include "analysis/chartcommands.h"
#include "analysis/chartwindow.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "base/dates.h"
#include "gui/scriptedprompter.h"
#include "store/securities.h"
#include "support/testsupport.h"
#include "widgets/archivegrid.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace kalviren;
using kalviren::test::ScriptedPrompter;
using kalviren::test::TempFolder;

namespace {

class AlarmPopups : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the user-scope native settings at the temporary folder, so nothing the window
        // saves reaches the real user settings and no earlier run's settings leak in.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path() + "settings");
        ASSERT_TRUE(app::startupCore(state, {tmp.path() + "home/", QString(), QDate::currentDate()}).ok());
        state.introFlags = {0, 0, 0, 0};
        window = std::make_unique<gui::MainWindow>(state, regional, prompter);
        // The tip runner returns true without showing anything, so a command that shows its tip
        // first goes on as if the user had accepted it.
        window->tipper().setWindowRunner([](gui::TipWindow&) { return true; });
        window->show();
        // SignalCommands is found as a child of the window, so the window owns it and the pointer
        // is valid only while the window lives.
        commands = window->findChild<gui::SignalCommands*>();
        ASSERT_NE(commands, nullptr);
    }
    // Popups have no parent (the first test checks this), so destroying the window leaves them
    // open; closing them here keeps openPopups from counting one test's popups in the next.
    void TearDown() override { gui::AlarmPopup::closeAll(); }

    // Creates the security, then sets its three alarm columns to -1, the value these tables use
    // for true (a 1 typed for Attivo is stored -1 in the level tests), so the alarm tests consider
    // it; returns the new RN.
    std::int32_t addSecurity(const QString& nome) {
        const auto rn = store::CreateSecurity(*state.dataDb, {nome, "TITOLO", "Milano", 0, {}, {}}).value();
        store::Statement(*state.dataDb, "UPDATE Titoli SET AllarmePerfUp=-1, AllarmePerfDown=-1, AllarmeSL=-1 WHERE RN=" +
                                            std::to_string(rn))
            .execute();
        return rn;
    }
    // Closes 10, 11, ... on the days before `last`, ending with `lastTwo`.
    void addCloses(std::int32_t rn, QDate last, std::vector<float> closes) {
        // One prepared insert is reused for every close; the reset after each execute lets it be
        // bound again.
        store::Statement st(*state.dataDb, "INSERT INTO Valori (RNTitolo, Data, Chiusura) VALUES (?1, ?2, ?3)");
        for (std::size_t i = 0; i < closes.size(); ++i) {
            // Row i lands on last + i − size + 1, so the closes fill consecutive calendar days
            // ending on last: with three closes the offsets are −2, −1 and 0.
            st.bindAll(rn, base::toDaySerial(last.addDays(static_cast<int>(i) - static_cast<int>(closes.size()) + 1)), closes[i])
                .execute();
            st.reset();
        }
    }
    // An armed line 10 + x from eight rows back: the closes 16 then 17.5 on the last two rows break it.
    void addBreakingLine(std::int32_t rn, QDate last) {
        // Closes 10 … 16 fall on last − 7 … last − 1 and 17.5 on last; the line through (last − 7,
        // 10) and (last − 3, 14) rises one a day, so it stands at 16 on last − 1 and 17 on last,
        // below the 17.5 close.
        addCloses(rn, last, {10, 11, 12, 13, 14, 15, 16, 17.5f});
        store::Statement st(*state.dataDb,
                            "INSERT INTO ElementiGrafici (RNTitolo, Tipo, DataP1, ValoreP1, DataP2, ValoreP2, Testo, Colore, "
                            "Spessore, TipoVisualizzazione) VALUES (?1, 'LINE', ?2, 10, ?3, 14, 'TRENDLINE', 255, 1, 0)");
        // P1 is bound to last − 7 and P2 to last − 3, the days whose closes equal the line's
        // values 10 and 14.
        st.bindAll(rn, base::toDaySerial(last.addDays(-7)), base::toDaySerial(last.addDays(-3))).execute();
    }
    int alarmRows() {
        store::Statement st(*state.dataDb, "SELECT COUNT(*) FROM Allarmi");
        // Gives -1 when the count query returns no row, so a failed query is not mistaken for an
        // empty table.
        return st.step() ? st.getInt(0) : -1;
    }

    TempFolder tmp;
    app::AppState state;
    app::RegionalSwap regional;
    ScriptedPrompter prompter;
    std::unique_ptr<gui::MainWindow> window;
    gui::SignalCommands* commands = nullptr;
};

TEST_F(AlarmPopups, EachAlarmHasItsWindowAndCloseAllClosesThemAll) {
    for (int i = 0; i < 10; ++i) {
        // Security 0 and the same kind for all ten notices: each one still opens its own window
        // rather than replacing the previous one.
        commands->notifier()->notify({alarms::AlarmKind::TrendlineUp, 0, alarms::alarmCaption(),
                                      QStringLiteral("Allarme numero %1 sul Titolo:  <b>Eni</b>").arg(i)});
    }
    std::vector<gui::AlarmPopup*> open = gui::AlarmPopup::openPopups();
    ASSERT_EQ(open.size(), 10u);
    gui::AlarmPopup* one = open.front();
    EXPECT_EQ(one->windowTitle(), "Allarmi e Segnalazioni ...");
    EXPECT_EQ(one->parentWidget(), nullptr) << "not a child of the main window";
    // The plain-text format is why the <b> tags in the message show literally instead of making
    // the name bold.
    EXPECT_EQ(one->textLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(one->textLabel()->text().contains("<b>Eni</b>")) << "a name is shown as it is written";
    EXPECT_TRUE(one->closeAllButton()->isDefault());
    EXPECT_EQ(one->chartButton()->text(), "&Grafico");
    EXPECT_EQ(one->chartButton()->toolTip(), "Apri il grafico");
    EXPECT_EQ(one->closeButton()->toolTip(), "Chiudi la finestra di Allarme");

    one->closeButton()->click();
    // Runs pending events so the closed popup has left the list before it is counted.
    QApplication::processEvents();
    EXPECT_EQ(gui::AlarmPopup::openPopups().size(), 9u);
    // The close-all button of any one popup, here the last, closes every popup.
    gui::AlarmPopup::openPopups().back()->closeAllButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(gui::AlarmPopup::openPopups().empty());
}

TEST_F(AlarmPopups, TheChartButtonOpensTheChartOnTheSecurity) {
    const auto eni = addSecurity("Eni");
    // Thirty equal closes ending today give the chart data to show.
    addCloses(eni, QDate::currentDate(), std::vector<float>(30, 10.0f));
    commands->notifier()->notify({alarms::AlarmKind::SystemBuy, eni, alarms::alarmCaption(), "Segnale"});
    ASSERT_EQ(gui::AlarmPopup::openPopups().size(), 1u);
    // The chart button closes its popup, makes the alarm's security current and opens the chart on
    // it.
    gui::AlarmPopup::openPopups().front()->chartButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(gui::AlarmPopup::openPopups().empty());
    auto* chart = window->findChild<gui::ChartWindow*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(state.currentSecurityRN, eni);
    EXPECT_FALSE(chart->data().empty());
}

TEST_F(AlarmPopups, TheTrendlineCommandAsksWhichDaysAndRaisesThePopups) {
    const QDate today = QDate::currentDate();
    // The rows up to three days ago break it: a run over the last five days tests today − 5 ... today − 1
    // and reports it once, on today − 3, the first of those days whose last row breaks it.
    addBreakingLine(addSecurity("Eni"), today.addDays(-3));

    // No to the today-only question makes the command ask for a day count, answered 5 instead of
    // the default 90.
    prompter.answers = {false};
    prompter.inputs = {QString("5")};
    commands->testTrendlines(today);
    EXPECT_EQ(prompter.shown.back().text, gui::kTrendlineTodayQuestion);
    EXPECT_TRUE(prompter.shown.back().defaultYes);
    EXPECT_EQ(prompter.asked.back().caption, "Test sulle perforazioni delle Trendline ...");
    EXPECT_EQ(prompter.asked.back().prompt, gui::kTrendlineDaysPrompt);
    EXPECT_EQ(prompter.asked.back().defaultText, "90");
    ASSERT_EQ(alarmRows(), 1);
    // Data holds a day serial; fromDaySerial turns it back into a date so it can be compared with
    // today − 3.
    store::Statement day(*state.dataDb, "SELECT Data FROM Allarmi");
    ASSERT_TRUE(day.step());
    EXPECT_EQ(base::fromDaySerial(day.getInt64(0)), today.addDays(-3)) << "the first tested day that breaks it";
    const auto popups = gui::AlarmPopup::openPopups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->kind(), alarms::AlarmKind::TrendlineUp);
    EXPECT_TRUE(popups[0]->textLabel()->text().startsWith("Allarme Perforazione Trendline al Rialzo"));

    // Yes: today only; the line is disarmed, nothing more fires.
    prompter.answers = {true};
    // The size of the asked list before the second run shows that the today-only path asks for no
    // day count.
    const std::size_t asked = prompter.asked.size();
    commands->testTrendlines(today);
    EXPECT_EQ(prompter.asked.size(), asked) << "no day count asked";
    EXPECT_EQ(alarmRows(), 1);
}

TEST_F(AlarmPopups, AnUpdateEndsWithTheTestsItsSettingsAskFor) {
    const QDate today = QDate::currentDate();
    const auto eni = addSecurity("Eni");
    // Here the line breaks on today itself, with the 17.5 close.
    addBreakingLine(eni, today);
    // An active (-1), unfired stop loss '<' 20: today's 17.5 close is below 20, so it fires
    // whenever the tests run.
    store::Statement(*state.dataDb, "INSERT INTO SLeTP (RNTitolo, Tipo, Valore, Note, Attivo, Scattato) VALUES (" +
                                        std::to_string(eni) + ", '<', 20, 'nota', -1, 0)")
        .execute();

    // testAllarmi 0 ends the update without any alarm test; the -1 below turns the tests on.
    state.updateSettings.testAllarmi = 0;
    commands->afterUpdate(today);
    EXPECT_EQ(alarmRows(), 0) << "the tests are off";

    state.updateSettings.testAllarmi = -1;
    commands->afterUpdate(today);
    EXPECT_EQ(alarmRows(), 2) << "the stop loss and the trend line";
    std::vector<alarms::AlarmKind> kinds;
    for (gui::AlarmPopup* p : gui::AlarmPopup::openPopups()) kinds.push_back(p->kind());
    // Sorting the kinds makes the check independent of the order in which the popups opened.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<alarms::AlarmKind>{alarms::AlarmKind::StopLoss, alarms::AlarmKind::TrendlineUp}));
}

TEST_F(AlarmPopups, TheLogListsNewestFirstAndOpensTheChartWalkingTheList) {
    const QDate today = QDate::currentDate();
    const auto eni = addSecurity("Eni");
    const auto alfa = addSecurity("Alfa");
    addCloses(eni, today, std::vector<float>(30, 10.0f));
    addCloses(alfa, today, std::vector<float>(30, 20.0f));
    store::Statement st(*state.dataDb, "INSERT INTO Allarmi (RNTitolo, Data, Ora, Tipo, Valore, Note, Letto) VALUES (?1, ?2, ?3, 'TS-Buy', 1, 'n', -1)");
    // Eni's alarm is two days old at 10:00 and Alfa's is today at 09:00, so the date comes before
    // the time and Alfa is listed first.
    st.bindAll(eni, base::toDaySerial(today.addDays(-2)), "10:00:00").execute();
    st.reset();
    st.bindAll(alfa, base::toDaySerial(today), "09:00:00").execute();

    ASSERT_TRUE(window->runCommand("listaAllarmi"));
    auto* log = window->findChild<gui::AlarmLogWindow*>();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->windowTitle(), "Consultazione di tutti gli Allarmi scattati ...");
    gui::ArchiveGrid* grid = log->grid();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    grid->setCurrentRow(0);
    EXPECT_EQ(grid->currentValue("Nome").toString(), "Alfa") << "newest first";

    // openChart shows the chart for the current grid row and marks the alarm list as the source of
    // chart navigation.
    ASSERT_TRUE(log->openChart());
    auto* chart = window->findChild<gui::ChartWindow*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(state.currentSecurityRN, alfa);
    EXPECT_EQ(state.chartNavigationSource, gui::kNavigateAlarms);
    // Navigating forward moves both the current security and the grid's current row to the next
    // alarm.
    chart->navigate(1);
    EXPECT_EQ(state.currentSecurityRN, eni) << "next walks the list";
    EXPECT_EQ(grid->currentRow(), 1);

    // Declining the delete-all question keeps both rows; the question defaults to No.
    prompter.answers = {false};
    log->deleteAllButton()->click();
    EXPECT_EQ(prompter.shown.back().text, "Vuoi cancellare tutti gli Allarmi scattati ?");
    EXPECT_FALSE(prompter.shown.back().defaultYes);
    EXPECT_EQ(alarmRows(), 2);
    prompter.answers = {true};
    log->deleteAllButton()->click();
    EXPECT_EQ(alarmRows(), 0);
    EXPECT_EQ(grid->model()->rowCount(), 0);

    // Destroying the log window hands chart navigation back to the portfolio.
    delete log;
    EXPECT_EQ(state.chartNavigationSource, gui::kNavigatePortfolio) << "closing the list gives the role back";
}

TEST_F(AlarmPopups, EachPopupRingsWhenTheProgramFolderHasItsSound) {
    const QString missing = tmp.path() + "nessuno.wav";
    // A no-op callback and a sound path that does not exist: without the file, no sound is
    // started.
    gui::PopupNotifier silent([](std::int32_t) {}, missing);
    silent.notify({alarms::AlarmKind::StopLoss, 0, alarms::alarmCaption(), "uno"});
    EXPECT_EQ(silent.soundsPlayed(), 0);

    // A short sound of our own, 8-bit mono: whether the machine can play it or not, each popup
    // starts it once and nothing is said.
    const QString ding = tmp.path() + "ding.wav";
    {
        QFile file(ding);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 800 bytes of 0x80, the midpoint of 8-bit unsigned PCM and so silence; at 8000 Hz that
        // lasts a tenth of a second.
        const QByteArray samples(800, char(0x80));
        QByteArray wav;
        // Both helpers write their bytes little-endian, as the RIFF format requires.
        const auto u32 = [&wav](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xFF)); };
        const auto u16 = [&wav](quint16 v) { wav.append(char(v & 0xFF)).append(char(v >> 8)); };
        wav.append("RIFF");
        // The RIFF size counts everything after its own field: 4 bytes for WAVE, 24 for the fmt
        // chunk and 8 for the data chunk header, so 36, plus the 800 samples.
        u32(36 + static_cast<quint32>(samples.size()));
        wav.append("WAVEfmt ");
        // The fmt chunk: 16 bytes long, format 1 (PCM), one channel, 8000 samples a second, 8000
        // bytes a second, 1-byte blocks, 8 bits a sample.
        u32(16), u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
        wav.append("data");
        u32(static_cast<quint32>(samples.size()));
        wav.append(samples);
        file.write(wav);
    }
    gui::PopupNotifier ringing([](std::int32_t) {}, ding);
    for (int i = 0; i < 3; ++i) ringing.notify({alarms::AlarmKind::StopLoss, 0, alarms::alarmCaption(), "uno"});
    // Three notices start three sounds: every popup rings, not only the first.
    EXPECT_EQ(ringing.soundsPlayed(), 3);
    // Whether or not playback works, no message box reaches the prompter.
    EXPECT_EQ(prompter.shown.size(), 0u);
}

}  // namespace
