#pragma once
// The stop-loss and take-profit commands of the "&Allarmi" menu: the test of every armed level, the
// reset that re-orients them, the grid of all levels and the deletion of all of them. One instance,
// a child of the main window, registers the four handlers there; the main window runs the
// command-tip check before each. The work is done by alarms/levels.h; this class asks, shows the busy
// frame and the messages, and hands fired alarms to the notifier it is given (the alarm popup).

#include "alarms/alarmnotifier.h"
#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QObject>
#include <QString>

namespace kalviren::gui {

class AllLevelsWindow;
class MainWindow;

class LevelCommands : public QObject {
    Q_OBJECT
public:
    // Registers "testSLTP", "reimpostaSLTP", "grigliaSLTP" and "cancellaSLTP" on `main`, its parent.
    LevelCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

    // Where the test announces each fired level; none: the alarms are only logged and counted. The
    // notifier must outlive this object or be cleared first.
    void setNotifier(alarms::AlarmNotifier* notifier) { m_notifier = notifier; }

    // "&Effettua i Test sugli Allarmi Stop Loss e Take Profit ": a batch job; the count of alarms
    // fired is left in the status bar. Refused while another batch job runs.
    void testLevels();
    // "&Reimposta tutti gli Stop Loss e Take Profit": a batch job.
    void resetLevels();
    // "&Griglia di tutti gli Stop Loss e Take Profit ...": a new child window.
    AllLevelsWindow* openAllLevels();
    // "Cancella tutti gli &Stop Loss e Take Profit impostati ...", after a question defaulting to No.
    void deleteAllLevels();

    // The status-bar text after a test that fired `count` alarms.
    static QString firedText(int count);

private:
    bool refusedWhileBusy();
    void refreshLevelWindows();

    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    alarms::AlarmNotifier* m_notifier = nullptr;
};

LevelCommands& registerLevelCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

}  // namespace kalviren::gui
