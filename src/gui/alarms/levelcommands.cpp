/*
 * Gives the main window the four stop-loss/take-profit command handlers. Each refuses to start
 * with no database, and the test, reset and delete-all commands also refuse while a batch job
 * runs. The test and reset run under a batch-job flag and the busy frame, then report. Any open
 * level grids re-read when levels were fired, changed or deleted.
 */
#include "alarms/levelcommands.h"

#include "alarms/alllevelswindow.h"
#include "alarms/levels.h"
#include "app/mainwindow.h"
#include "widgets/archivegrid.h"
#include "widgets/busyframe.h"
#include "widgets/confirm.h"

#include <QDateTime>

namespace kalviren::gui {

// The main window is the parent, so it owns this object; registerLevelCommands relies on that for
// its bare new.
LevelCommands::LevelCommands(MainWindow& main, app::AppState& state, Prompter& prompter)
    : QObject(&main), m_main(main), m_state(state), m_prompter(prompter) {
    main.setCommandHandler("testSLTP", [this] { testLevels(); });
    main.setCommandHandler("reimpostaSLTP", [this] { resetLevels(); });
    main.setCommandHandler("grigliaSLTP", [this] { openAllLevels(); });
    main.setCommandHandler("cancellaSLTP", [this] { deleteAllLevels(); });
}

// Example: 0 → "Nessun Allarme…", 1 → singular, 3 → "3 Allarmi Stop Loss o Take Profit scattati
// !".
QString LevelCommands::firedText(int count) {
    if (count == 0) return "Nessun Allarme Stop Loss o Take Profit scattato.";
    if (count == 1) return "1 Allarme Stop Loss o Take Profit scattato !";
    return QString("%1 Allarmi Stop Loss o Take Profit scattati !").arg(count);
}

bool LevelCommands::refusedWhileBusy() {
    // With no database the command stops without a message; only a running batch job gets the
    // warning.
    if (!m_state.dataDb) return true;
    if (!m_state.batchJobRunning) return false;
    m_prompter.message(&m_main, Prompter::Icon::Warning, app::appTitle(),
                       "Elaborazione in corso: attendere la fine prima di avviarne un'altra ...");
    return true;
}

void LevelCommands::refreshLevelWindows() {
    for (AllLevelsWindow* w : m_main.findChildren<AllLevelsWindow*>()) w->grid()->reload();
}

void LevelCommands::testLevels() {
    if (refusedWhileBusy()) return;
    // The inner scope ends the batch-job flag and the busy frame before any message appears, so an
    // error box never shows under a busy frame.
    Result<alarms::LevelTestSummary> run = alarms::LevelTestSummary{};
    {
        app::BatchJobFlag job(m_state);
        BusyScope busy(m_main.busy(), "Test degli Stop Loss e Take Profit ...");
        // The current time is passed in. m_notifier may be null, in which case fired alarms are
        // not announced.
        run = alarms::testLevels(*m_state.dataDb, QDateTime::currentDateTime(), m_notifier,
                                 m_main.busy().progressCallback());
    }
    if (!run) {
        m_prompter.error(&m_main, app::appTitle(), run.error());
        return;
    }
    m_main.setStatusText(firedText(run->fired));
    // Open grids re-read only when something fired.
    if (run->fired > 0) refreshLevelWindows();
}

void LevelCommands::resetLevels() {
    if (refusedWhileBusy()) return;
    Result<alarms::LevelResetSummary> reset = alarms::LevelResetSummary{};
    {
        app::BatchJobFlag job(m_state);
        BusyScope busy(m_main.busy(), "Reimposta gli Stop Loss e Take Profit ...");
        reset = alarms::resetLevels(*m_state.dataDb, m_main.busy().progressCallback());
    }
    if (!reset) {
        m_prompter.error(&m_main, app::appTitle(), reset.error());
        return;
    }
    // Open grids re-read only when at least one level was changed.
    if (reset->changed > 0) refreshLevelWindows();
}

AllLevelsWindow* LevelCommands::openAllLevels() {
    // With no database no window is made, and the caller gets nullptr.
    if (!m_state.dataDb) return nullptr;
    auto* window = new AllLevelsWindow(m_main, m_state, m_prompter);
    m_main.addChildWindow(window);
    return window;
}

void LevelCommands::deleteAllLevels() {
    if (refusedWhileBusy()) return;
    if (!ConfirmNo(m_prompter, &m_main, "Vuoi cancellare tutti gli Stop Loss e Take Profit impostati ?")) return;
    // Runs directly, with no batch flag or busy frame; on failure the grids are left as they are.
    const Result<int> deleted = alarms::deleteAllLevels(*m_state.dataDb);
    if (!deleted) {
        m_prompter.error(&m_main, app::appTitle(), deleted.error());
        return;
    }
    refreshLevelWindows();
}

LevelCommands& registerLevelCommands(MainWindow& main, app::AppState& state, Prompter& prompter) {
    // The object is owned by main as its parent; the reference stays valid as long as main does.
    return *new LevelCommands(main, state, prompter);
}

}  // namespace kalviren::gui
