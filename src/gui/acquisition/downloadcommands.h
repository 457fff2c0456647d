#pragma once
// The main window's daily download commands: "scaricaTitoli" and "scaricaFondi" run the securities
// and funds updates with their status in panel 1 and their progress in the progress bar, the alarm
// tests after; "scaricaCiclico" is a toggle whose menu check mark and toolbar button move together.
// The main window's 10-second timer hands each tick's time to timerTick, which runs the cyclic and
// the timed updates when they are due. A download error never opens a box: it goes to the status
// bar and to the job's log file (Temp/Scaricamenti.log), so an unattended run never waits on a click.

// downloadjob.h is left to the .cpp: its UpdateOptions shares its name with the MetaStock update's,
// and the main window includes both command sets.
#include "acquisition/download.h"
#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kalviren::acquisition {
class PageFetcher;
struct JobReport;
enum class QuoteKind;
}  // namespace kalviren::acquisition

namespace kalviren::gui {

class DownloadOptionsWindow;
class HistoryWindow;
class HistoryProgressWindow;
class MainWindow;

class DownloadCommands : public QObject {
    Q_OBJECT
public:
    // Registers "scaricaTitoli", "scaricaFondi", "scaricaCiclico" and "opzioniInternet" on `window`,
    // its parent. The
    // cyclic toggle starts checked when Buy1 asks for it at start-up.
    DownloadCommands(MainWindow& window, app::AppState& state, Prompter& prompter);
    ~DownloadCommands() override;

    // The updates, as their commands and the timer run them. Nothing when another batch job is
    // running (a command says so in the status bar); else the job's report.
    std::optional<acquisition::JobReport> runUpdate(acquisition::QuoteKind kind);

    // The options window, modal; true when it was confirmed.
    bool openOptions();
    // Tests drive the options window instead of waiting on it.
    void setOptionsRunner(std::function<void(DownloadOptionsWindow&)> runner) { m_runOptions = std::move(runner); }

    // "datiStorici": the historical download window, then the run with its progress window.
    void openHistory();
    // The run over the selected pages of the security list and the saved period; the progress
    // window stays open afterwards. Nothing when another batch job is running.
    std::optional<acquisition::JobReport> runHistory(const std::vector<std::size_t>& pages);
    void setHistoryRunner(std::function<void(HistoryWindow&)> runner) { m_runHistory = std::move(runner); }
    // The address of the history files (tests: the local server); the service's own when not set.
    void setHistoryEndpoint(const QUrl& url) { m_historyEndpoint = url; }
    HistoryProgressWindow* progressWindow() const;

    // "tbRealTime": the real-time update, with the service and account of the per-user settings
    // (group "TempoReale"); the account travels only in the request's Authorization header.
    std::optional<acquisition::JobReport> runRealTime();
    // "tbCiclico": the cyclic real-time update's toggle (menu check mark).
    bool realTimeCyclicOn() const;

    bool cyclicOn() const;
    void setCyclicOn(bool on);

    // One tick of the main window's timer at `now`.
    void timerTick(const QDateTime& now);

    // The tests that end every update (levels, trend lines, trading system, with their alarm
    // windows), run after the job while the status bar still shows it. Without it the job runs
    // them itself, without windows.
    void setAfterUpdate(std::function<void()> hook) { m_afterUpdate = std::move(hook); }
    // Tests shorten the wait for a page.
    void setPageTimeout(int ms);
    // The clock of the updates' "today" (tests set it); the real one when not set. The cyclic
    // update's last run starts again at the clock's time.
    void setClock(std::function<QDateTime()> clock) {
        m_clock = std::move(clock);
        m_timer = acquisition::UpdateTimer(now());
    }
    const acquisition::UpdateTimer& updateTimer() const { return m_timer; }

    // The clock's time: what the main window's timer hands to timerTick.
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

private:

    MainWindow& m_window;
    app::AppState& m_state;
    Prompter& m_prompter;
    std::unique_ptr<acquisition::PageFetcher> m_fetcher;
    acquisition::UpdateTimer m_timer;
    std::function<void()> m_afterUpdate;
    std::function<QDateTime()> m_clock;
    std::function<void(DownloadOptionsWindow&)> m_runOptions;
    std::function<void(HistoryWindow&)> m_runHistory;
    QUrl m_historyEndpoint;
    QPointer<QWidget> m_progressWindow;  // a HistoryProgressWindow
};

// What the lead's main window calls: a DownloadCommands child of `window`, with its commands registered.
DownloadCommands& registerDownloadCommands(MainWindow& window, app::AppState& state, Prompter& prompter);

}  // namespace kalviren::gui
