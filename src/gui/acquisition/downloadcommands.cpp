/*
 * Connects the main window's download commands to the acquisition jobs. Each run first checks the
 * state's batch-job flag, then holds a BusyScope, builds JobCallbacks that send status, progress,
 * log lines and event pumping to the window, and runs one job with the shared PageFetcher. It
 * reports the job's end or error in the status bar, never in a box. When an after-update hook is
 * set, JobAlarmTestsOff switches the job's own alarm tests off for the run, and the hook runs once
 * the job has succeeded. timerTick is driven by the window's timer and asks UpdateTimer which of
 * the cyclic and timed updates are due. Setters let tests replace the modal windows, the clock,
 * the endpoint and the page timeout.
 */
#include "acquisition/downloadcommands.h"

#include "acquisition/downloadjob.h"
#include "acquisition/downloadoptionswindow.h"
#include "acquisition/historywindows.h"
#include "app/mainwindow.h"
#include "store/securitypicker.h"

#include <QAction>
#include <QCoreApplication>
#include <QToolBar>
#include <QToolButton>

namespace kalviren::gui {

namespace {

// Switches the job's own alarm tests off while the window's tests (with their alarm windows) are to
// run after it, so that no test runs twice; the settings come back however the job ends.
class JobAlarmTestsOff {
public:
    // Both values are saved whether or not they are cleared; they are cleared only when `off` is
    // set.
    JobAlarmTestsOff(app::UpdateSettings& s, bool off) : m_s(s), m_tests(s.testAllarmi), m_sell1(s.sell1), m_off(off) {
        if (!m_off) return;
        m_s.testAllarmi = 0;
        m_s.sell1 = "0";
    }
    // Restores only what the constructor cleared, so a guard made with `off` false leaves any
    // later change to the settings alone.
    ~JobAlarmTestsOff() {
        if (!m_off) return;
        m_s.testAllarmi = m_tests;
        m_s.sell1 = m_sell1;
    }
    // Copying is deleted because a copy would restore the saved settings a second time.
    JobAlarmTestsOff(const JobAlarmTestsOff&) = delete;
    JobAlarmTestsOff& operator=(const JobAlarmTestsOff&) = delete;

private:
    app::UpdateSettings& m_s;
    decltype(app::UpdateSettings::testAllarmi) m_tests;
    QString m_sell1;
    bool m_off;
};

}  // namespace

DownloadCommands::DownloadCommands(MainWindow& window, app::AppState& state, Prompter& prompter)
    : QObject(&window),
      m_window(window),
      m_state(state),
      m_prompter(prompter),
      m_fetcher(std::make_unique<acquisition::PageFetcher>()),
      m_timer(state.startTime.isValid() ? state.startTime : QDateTime::currentDateTime()) {
    m_window.setCommandHandler("scaricaTitoli", [this] { runUpdate(acquisition::QuoteKind::Securities); });
    m_window.setCommandHandler("scaricaFondi", [this] { runUpdate(acquisition::QuoteKind::Funds); });
    // The menu entry and the toolbar button share this action: its check mark is the button's
    // pressed state. The main window flips a checkable action before it runs the handler.
    if (QAction* cyclic = m_window.action("scaricaCiclico")) {
        cyclic->setCheckable(true);
        cyclic->setChecked(acquisition::parseBuy1(m_state.updateSettings.buy1).atStartup);
        if (auto* button = m_window.toolBar() ? m_window.toolBar()->findChild<QToolButton*>("bt_scaricaCiclico") : nullptr) {
            button->setCheckable(true);
            button->setChecked(cyclic->isChecked());
            // The connection runs one way, from action to button, so any later checking of the
            // action, setCyclicOn included, shows on the button.
            connect(cyclic, &QAction::toggled, button, &QToolButton::setChecked);
        }
    }
    // The handler does nothing: the check mark flipped by the main window is the state itself, and
    // timerTick reads it through cyclicOn.
    m_window.setCommandHandler("scaricaCiclico", [] {});
    m_window.setCommandHandler("opzioniInternet", [this] { openOptions(); });
    m_window.setCommandHandler("datiStorici", [this] { openHistory(); });
    if (QAction* realTimeCyclic = m_window.action("tbCiclico")) realTimeCyclic->setCheckable(true);
    m_window.setCommandHandler("tbRealTime", [this] { runRealTime(); });
    m_window.setCommandHandler("tbCiclico", [] {});
}

bool DownloadCommands::realTimeCyclicOn() const {
    const QAction* a = m_window.action("tbCiclico");
    // A hidden action counts as off even when it is checked.
    return a && a->isVisible() && a->isChecked();
}

std::optional<acquisition::JobReport> DownloadCommands::runRealTime() {
    if (m_state.batchJobRunning) {
        m_window.setStatusText("Un'altra elaborazione è in corso: attenderne la fine prima di avviare l'aggiornamento ...");
        return std::nullopt;
    }
    BusyScope busy(m_window.busy(), "Scaricamento Dati di Borsa Real Time da Internet ...");
    // The per-user settings are read again on every run, so a change to the service or account
    // applies from the next run.
    const auto settings = app::openUserSettings();
    const acquisition::RealTimeSettings service = acquisition::readRealTimeSettings(*settings);
    acquisition::JobCallbacks cb;
    cb.status = [this](const QString& text) { m_window.setStatusText(text); };
    cb.progress = m_window.busy().progressCallback();
    // User input is held back while the job pumps events, so a click cannot start a second command
    // in the middle of the job.
    cb.yield = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    const QDateTime at = now();
    // The lambda runs at once and bounds the guard's life to the job, so the alarm settings are
    // back before m_afterUpdate runs its own tests.
    Result<acquisition::JobReport> done = [&] {
        JobAlarmTestsOff off(m_state.updateSettings, static_cast<bool>(m_afterUpdate));
        return acquisition::RunRealTimeUpdate(m_state, service, *m_fetcher, cb, at);
    }();
    if (!done) {
        m_window.busy().ShowStatusPause(QString::fromStdString(done.error().message));
        return std::nullopt;
    }
    // The hook runs only after a job that succeeded, with a BatchJobFlag held on the state for its
    // duration.
    if (m_afterUpdate) {
        app::BatchJobFlag flag(m_state);
        m_afterUpdate();
    }
    m_window.busy().ShowStatusPause(done->failures.empty()
                                        ? QStringLiteral("Fine Elaborazione !")
                                        : QStringLiteral("Fine Elaborazione con errori: aggiornamento Real Time non scaricato "
                                                         "(causa in Temp/Scaricamenti.log)"));
    return *done;
}

HistoryProgressWindow* DownloadCommands::progressWindow() const {
    // Null once the progress window is gone, because the QPointer clears itself when the window is
    // deleted.
    return qobject_cast<HistoryProgressWindow*>(m_progressWindow.data());
}

void DownloadCommands::openHistory() {
    std::vector<std::size_t> pages;
    {
        // The braces destroy the selection window before the long run starts; a test runner drives
        // it in place of exec.
        HistoryWindow w(m_state, m_prompter, &m_window.calendar(), &m_window);
        if (m_runHistory) {
            m_runHistory(w);
        } else {
            w.exec();
        }
        if (w.result() != QDialog::Accepted) return;
        pages = w.selectedPages();
    }
    runHistory(pages);
}

std::optional<acquisition::JobReport> DownloadCommands::runHistory(const std::vector<std::size_t>& pages) {
    if (m_state.batchJobRunning) {
        m_window.setStatusText("Un'altra elaborazione è in corso: attenderne la fine prima di avviare lo scaricamento ...");
        return std::nullopt;
    }
    // The progress window is handed to the main window and outlives this call; only the QPointer
    // keeps track of it.
    auto* progress = new HistoryProgressWindow;
    m_window.addChildWindow(progress);
    progress->show();
    m_progressWindow = progress;
    progress->setRunning(true);
    BusyScope busy(m_window.busy(), "Scaricamento elenchi dei Panieri e Indici selezionati ...");
    for (SecurityPicker* picker : m_window.findChildren<SecurityPicker*>()) picker->unload();

    acquisition::HistoryOptions options;
    options.from = m_state.historyFrom;
    options.to = m_state.historyTo;
    if (m_historyEndpoint.isValid()) options.endpoint = m_historyEndpoint;
    options.pages = pages;
    // The callbacks hold a QPointer, so closing the progress window mid-run only drops the log
    // lines and turns stopRequested false.
    QPointer<HistoryProgressWindow> shown(progress);
    acquisition::JobCallbacks cb;
    cb.status = [this](const QString& text) { m_window.setStatusText(text); };
    cb.progress = m_window.busy().progressCallback();
    cb.line = [shown](const QString& text) {
        if (shown) shown->addLine(text);
    };
    // Unlike the updates, user input is let through here so the progress window's stop request can
    // be clicked.
    cb.yield = [] { QCoreApplication::processEvents(); };
    cb.stopRequested = [shown] { return shown && shown->stopRequested(); };
    auto done = acquisition::RunHistoricalDownload(m_state, options, *m_fetcher, cb, now());
    // The window is told the run is over only if it is still open; it stays open with its lines.
    if (shown) shown->setRunning(false);
    if (!done) {
        m_window.busy().ShowStatusPause(QString::fromStdString(done.error().message));
        return std::nullopt;
    }
    return *done;
}

DownloadCommands::~DownloadCommands() = default;

// The fetcher is replaced, so only jobs started afterwards use the new timeout.
void DownloadCommands::setPageTimeout(int ms) { m_fetcher = std::make_unique<acquisition::PageFetcher>(ms); }

bool DownloadCommands::openOptions() {
    DownloadOptionsWindow w(m_state, m_prompter, &m_window);
    // A test runner drives the window in place of exec; the confirmation is then read from its
    // result.
    if (m_runOptions) {
        m_runOptions(w);
        return w.result() == QDialog::Accepted;
    }
    return w.exec() == QDialog::Accepted;
}

bool DownloadCommands::cyclicOn() const {
    const QAction* a = m_window.action("scaricaCiclico");
    return a && a->isChecked();
}

void DownloadCommands::setCyclicOn(bool on) {
    if (QAction* a = m_window.action("scaricaCiclico")) a->setChecked(on);
}

std::optional<acquisition::JobReport> DownloadCommands::runUpdate(acquisition::QuoteKind kind) {
    if (m_state.batchJobRunning) {
        m_window.setStatusText("Un'altra elaborazione è in corso: attenderne la fine prima di avviare l'aggiornamento ...");
        return std::nullopt;
    }
    const bool funds = kind == acquisition::QuoteKind::Funds;
    BusyScope busy(m_window.busy(),
                   funds ? "Scaricamento Dati dei Fondi da Internet ..." : "Scaricamento Dati di Borsa da Internet ...");
    for (SecurityPicker* picker : m_window.findChildren<SecurityPicker*>()) picker->unload();

    acquisition::JobCallbacks cb;
    cb.status = [this](const QString& text) { m_window.setStatusText(text); };
    cb.progress = m_window.busy().progressCallback();
    cb.yield = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    acquisition::UpdateOptions options;
    options.kind = kind;
    const QDateTime at = now();
    Result<acquisition::JobReport> done = [&] {
        JobAlarmTestsOff off(m_state.updateSettings, static_cast<bool>(m_afterUpdate));
        return acquisition::RunQuoteUpdate(m_state, options, *m_fetcher, cb, at);
    }();
    if (!done) {
        m_window.busy().ShowStatusPause(QString::fromStdString(done.error().message));
        return std::nullopt;
    }
    if (m_afterUpdate) {
        app::BatchJobFlag flag(m_state);
        m_afterUpdate();
    }
    // The end of the job: the pages that failed (also in Temp/Scaricamenti.log), else its close.
    if (!done->failures.empty()) {
        // The count is the number of failed pages in the report; the pages themselves are listed
        // only in the log.
        m_window.busy().ShowStatusPause(
            QStringLiteral("Fine Elaborazione con errori: %1 pagine non scaricate (elenco in Temp/Scaricamenti.log)")
                .arg(done->failures.size()));
    } else {
        m_window.busy().ShowStatusPause("Fine Elaborazione !");
    }
    return *done;
}

void DownloadCommands::timerTick(const QDateTime& at) {
    // The Buy1 text is parsed again on each tick, so an option changed in the window applies from
    // the next tick.
    const acquisition::CyclicSettings settings = acquisition::parseBuy1(m_state.updateSettings.buy1);
    const acquisition::UpdateTimer::Due due = m_timer.tick(at, settings, m_state.updateSettings.minutiIntAgg);
    // Both cyclic runs can fall on one tick; each run is synchronous, so the real-time one starts
    // after the securities update ends.
    if (due.cyclic && cyclicOn()) runUpdate(acquisition::QuoteKind::Securities);
    if (due.cyclic && realTimeCyclicOn()) runRealTime();
    // The timed update runs whatever the toggles say, and its funds run comes after the securities
    // run.
    if (due.timed) {
        runUpdate(acquisition::QuoteKind::Securities);
        if (due.timedFunds) runUpdate(acquisition::QuoteKind::Funds);
    }
}

DownloadCommands& registerDownloadCommands(MainWindow& window, app::AppState& state, Prompter& prompter) {
    // The constructor makes `window` the QObject parent, so the window deletes the object; the
    // caller only gets a reference.
    return *new DownloadCommands(window, state, prompter);
}

}  // namespace kalviren::gui
