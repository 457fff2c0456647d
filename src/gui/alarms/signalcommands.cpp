/*
 * Wires the signal-test commands into the main window. The constructor creates the popup notifier,
 * shares it with the level commands and registers four command handlers. Each manual test is
 * refused without a database or while a batch job runs. A test then runs inside a batch-job flag
 * and a busy scope, both of which end before any error is shown or the fired count reaches the
 * status bar. afterUpdate runs the same tests without those scopes, stops at the first failure and
 * adds up the alarms fired.
 */
#include "alarms/signalcommands.h"

#include "alarms/alarmlog.h"
#include "alarms/alarmlogwindow.h"
#include "alarms/alarmpopup.h"
#include "alarms/levelcommands.h"
#include "alarms/levels.h"
#include "alarms/signaltests.h"
#include "analysis/chartcommands.h"
#include "app/mainwindow.h"
#include "widgets/archivegrid.h"
#include "widgets/busyframe.h"
#include "widgets/confirm.h"

#include <QDateTime>

namespace kalviren::gui {

SignalCommands::SignalCommands(MainWindow& main, app::AppState& state, Prompter& prompter, LevelCommands& levels)
    : QObject(&main), m_main(main), m_state(state), m_prompter(prompter), m_levels(levels) {
    m_popups = new PopupNotifier(
        [&main](std::int32_t rn) {
            if (auto* charts = main.findChild<ChartCommands*>()) charts->open(rn);
        },
        state.programDir + QStringLiteral("ding.wav"), this);
    // Goes through setNotifier so that the level commands use the same notifier.
    setNotifier(m_popups);
    main.setCommandHandler("testTrendline", [this] { testTrendlines(); });
    main.setCommandHandler("testTS", [this] { testPrimarySystems(); });
    main.setCommandHandler("listaAllarmi", [this] { openLog(); });
    main.setCommandHandler("cancellaAllarmi", [this] { deleteAllAlarms(); });
}

AlarmLogWindow* SignalCommands::openLog() {
    if (!m_state.dataDb) return nullptr;
    // Each call opens another log window, kept by the main window as a child.
    auto* window = new AlarmLogWindow(m_main, m_state, m_prompter);
    m_main.addChildWindow(window);
    return window;
}

void SignalCommands::deleteAllAlarms() {
    // Also covers the case with no data database, so the delete below always has one.
    if (refusedWhileBusy()) return;
    if (!ConfirmNo(m_prompter, &m_main, QString::fromUtf8(alarms::kDeleteAllAlarmsQuestion))) return;
    if (const auto gone = alarms::deleteAllAlarms(*m_state.dataDb); !gone) {
        m_prompter.error(&m_main, app::appTitle(), gone.error());
        return;
    }
    // Open log windows are reloaded so they stop listing the deleted alarms.
    for (AlarmLogWindow* w : m_main.findChildren<AlarmLogWindow*>()) w->grid()->reload();
}

void SignalCommands::setNotifier(alarms::AlarmNotifier* notifier) {
    m_notifier = notifier;
    m_levels.setNotifier(notifier);
}

bool SignalCommands::refusedWhileBusy() {
    // Having no database counts as refused, without a message.
    if (!m_state.dataDb) return true;
    if (!m_state.batchJobRunning) return false;
    m_prompter.message(&m_main, Prompter::Icon::Warning, app::appTitle(),
                       "Elaborazione in corso: attendere la fine prima di avviarne un'altra ...");
    return true;
}

void SignalCommands::testTrendlines(QDate today) {
    if (refusedWhileBusy()) return;
    // Yes keeps a single day, today. No asks for the count, with 90 as the default input, and
    // trendlineDaysBack turns the answer into a day count.
    int daysBack = 1;
    if (!m_prompter.question(&m_main, app::appTitle(), QString::fromUtf8(kTrendlineTodayQuestion), true)) {
        daysBack = alarms::trendlineDaysBack(m_prompter.input(&m_main, QString::fromUtf8(kTrendlineDaysTitle),
                                                              QString::fromUtf8(kTrendlineDaysPrompt), QStringLiteral("90")));
    }
    const std::vector<QDate> days = alarms::trendlineTestDays(daysBack, today);
    // Starts as an empty summary because the real result is assigned inside the scope below.
    Result<alarms::SignalTestSummary> run = alarms::SignalTestSummary{};
    {
        // The braces end the batch flag and the busy frame before an error box or the status text
        // appears.
        app::BatchJobFlag job(m_state);
        BusyScope busy(m_main.busy(), "Test delle perforazioni Trendline ...");
        run = alarms::testTrendlines(*m_state.dataDb, days, QTime::currentTime(), m_notifier,
                                     m_main.busy().progressCallback());
    }
    if (!run) {
        m_prompter.error(&m_main, app::appTitle(), run.error());
        return;
    }
    m_main.setStatusText(LevelCommands::firedText(run->fired));
}

void SignalCommands::testPrimarySystems(QDate today) {
    if (refusedWhileBusy()) return;
    Result<alarms::SignalTestSummary> run = alarms::SignalTestSummary{};
    {
        app::BatchJobFlag job(m_state);
        BusyScope busy(m_main.busy(), "Test del TS Principale di tutti i Titoli in corso ...");
        run = alarms::testPrimarySystems(*m_state.dataDb, today, QTime::currentTime(), m_notifier,
                                         m_main.busy().progressCallback());
    }
    if (!run) {
        m_prompter.error(&m_main, app::appTitle(), run.error());
        return;
    }
    m_main.setStatusText(LevelCommands::firedText(run->fired));
}

void SignalCommands::afterUpdate(QDate today) {
    if (!m_state.dataDb) return;
    int fired = 0;
    // Errors here go to the status bar instead of a box, and they end the remaining tests.
    const auto failed = [this](const Error& e) { m_main.setStatusText(QString::fromStdString(e.message)); };
    if (m_state.updateSettings.testAllarmi != 0) {
        m_main.setStatusText(QStringLiteral("Test degli Stop Loss e Take Profit ..."));
        const auto levels = alarms::testLevels(*m_state.dataDb, QDateTime(today, QTime::currentTime()), m_notifier);
        if (!levels) return failed(levels.error());
        fired += levels->fired;
        m_main.setStatusText(QStringLiteral("Test delle perforazioni Trendline ..."));
        // After an update, only today's trend lines are tested.
        const std::vector<QDate> day{today};
        const auto lines = alarms::testTrendlines(*m_state.dataDb, day, QTime::currentTime(), m_notifier);
        if (!lines) return failed(lines.error());
        fired += lines->fired;
    }
    if (m_state.updateSettings.sell1Value() != 0) {
        m_main.setStatusText(QStringLiteral("Test del Trading System Principale ..."));
        const auto systems = alarms::testPrimarySystems(*m_state.dataDb, today, QTime::currentTime(), m_notifier);
        if (!systems) return failed(systems.error());
        fired += systems->fired;
    }
    // The total counts every test that ran: levels and trend lines under TestAllarmi, plus the
    // trading system under Sell1.
    m_main.setStatusText(LevelCommands::firedText(fired));
}

SignalCommands& registerSignalCommands(MainWindow& main, app::AppState& state, Prompter& prompter, LevelCommands& levels) {
    // Owned by main through the QObject parent set in the constructor.
    return *new SignalCommands(main, state, prompter, levels);
}

}  // namespace kalviren::gui
