#pragma once
// The alarm commands of the "&Allarmi" menu beyond the levels: the trend-line break test with its
// question about the days to test, the primary trading-system test, and the tests that end a data
// update (levels, trend lines, then the trading system, as the update's settings say). Fired alarms
// open their popups through the one PopupNotifier this object owns, which the level commands use too.

#include "alarms/alarmnotifier.h"
#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QDate>
#include <QObject>
#include <QString>

namespace kalviren::gui {

class AlarmLogWindow;
class LevelCommands;
class MainWindow;
class PopupNotifier;

inline constexpr char kTrendlineTodayQuestion[] =
    "Vuoi eseguire il test solo per i valori odierni ?  Rispondi No per eseguire il test per gli ultimi N. giorni.";
inline constexpr char kTrendlineDaysTitle[] = "Test sulle perforazioni delle Trendline ...";
inline constexpr char kTrendlineDaysPrompt[] = "Digitare il numero di giorni indietro da cui partire per il Test:  ";

class SignalCommands : public QObject {
    Q_OBJECT
public:
    // Registers "testTrendline", "testTS", "listaAllarmi" and "cancellaAllarmi" on `main`, its
    // parent, and gives `levels` the popups.
    SignalCommands(MainWindow& main, app::AppState& state, Prompter& prompter, LevelCommands& levels);

    // Where the tests announce alarms: the popups unless a test set another one.
    alarms::AlarmNotifier* notifier() const { return m_notifier; }
    void setNotifier(alarms::AlarmNotifier* notifier);

    // "Consulta la lista di tutti gli &Allarmi scattati ...": the log as a new child window.
    AlarmLogWindow* openLog();
    // "&Cancella tutti gli Allarmi scattati ...", after a question defaulting to No.
    void deleteAllAlarms();

    // "Effettua i Test sugli Allarmi di Perforazione &Trendline": today only, or the last N days.
    void testTrendlines(QDate today = QDate::currentDate());
    // "Effettua il Test del TS Principale su tutti i Titoli".
    void testPrimarySystems(QDate today = QDate::currentDate());
    // The tests that end an update: with TestAllarmi the levels and the trend lines (today), with
    // Sell1 the trading system. Runs inside the update's batch job; errors go to the status bar.
    void afterUpdate(QDate today = QDate::currentDate());

private:
    bool refusedWhileBusy();

    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    LevelCommands& m_levels;
    PopupNotifier* m_popups = nullptr;
    alarms::AlarmNotifier* m_notifier = nullptr;
};

SignalCommands& registerSignalCommands(MainWindow& main, app::AppState& state, Prompter& prompter, LevelCommands& levels);

}  // namespace kalviren::gui
