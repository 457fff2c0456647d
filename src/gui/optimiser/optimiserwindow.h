#pragma once
// "Algoritmo Genetico per l'Ottimizzazione dei Parametri del Titolo <name> ...": the boxes of a
// genetic run of the current security (population, generations, probabilities, dates, capital,
// commissions, the gene limits of the security's kind of primary system), the toolbar that starts
// and stops a run, evaluates the result boxes, applies them to the security and opens the results
// grid, the report list, the status bar with its clock.
//
// A run goes on a worker thread (optimiser::Optimise); its report lines and progress come back to
// this window through queued calls, so the window stays responsive and "Stop" is seen before the
// next generation. While a run is active the data database belongs to it: every other command of
// the window is ignored and the program's batch-job flag is held. Closing remembers the boxes in
// OptimizerDefaults and writes the commission boxes into the security.

#include "app/appstate.h"
#include "optimiser/optimiserrun.h"
#include "optimiser/resultswindow.h"
#include "store/securityparams.h"
#include "widgets/prompter.h"

#include <QDialog>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kalviren::gui {

class CalendarService;
class CommandTipper;

inline constexpr int kCalendarOptimiserFrom = 24;
inline constexpr int kCalendarOptimiserTo = 25;

class OptimiserWindow : public QDialog {
    Q_OBJECT
public:
    // Reads security `rn`; a failure is shown and isLoaded() is false. `current` carries the
    // program-wide cumulative-equity switch, which the window's box edits.
    OptimiserWindow(app::AppState& state, store::SecurityParams& current, Prompter& prompter, CommandTipper& tipper,
                    std::int32_t rn, QWidget* parent = nullptr);
    ~OptimiserWindow() override;

    bool isLoaded() const { return m_loaded; }
    // Told when "apply" (or a row of the results grid) wrote parameters into the security.
    void setAppliedHandler(ParametersApplied handler) { m_applied = std::move(handler); }
    // The calendar that a double click on a date box opens (none: the double click does nothing).
    void setCalendar(CalendarService* calendar);
    // Redraws the analysis chart; "graph" is enabled only with one set while the chart is open.
    void setChartRedraw(std::function<void()> redraw);
    // How the results grid runs; the default shows it modally. Tests drive it and close it.
    void setGridRunner(std::function<void(ResultsWindow&)> runner) { m_runGrid = std::move(runner); }

    // The toolbar commands. Each returns false when it was refused or ignored (a box that does not
    // read was named in a message and focused).
    bool startRun();        // "ricors"
    bool requestStop();     // "stop"
    bool calculate();       // "calc"
    bool applyParameters(); // "apply"
    bool openGrid();        // "grid"
    bool regenerateChart(); // "graph"
    // "Copia il Report negli Appunti di Windows".
    void copyReport();

    bool isRunning() const { return m_running; }

    // Boxes by the design's names: "t_popol", "t_gener", "t_xover", "t_mutat", "t_ini", "t_fin",
    // "t_capitale", "t_capitale2", "t_parlb0".."t_parlb5" and "t_parlb10".."t_parlb13",
    // "t_parub0".."t_parub5", "t_parres0".."t_parres5".
    QLineEdit* box(const QString& name) const;
    QCheckBox* longShortBox() const { return m_longShort; }
    QCheckBox* cumulativeBox() const { return m_cumulative; }
    QAction* action(const QString& key) const;  // "exit", "ricors", "stop", "calc", "apply", "grid", "graph"
    QListWidget* report() const { return m_report; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* statusPanel(int i) const { return m_panels.at(static_cast<std::size_t>(i)); }
    QPushButton* copyButton() const { return m_copy; }

Q_SIGNALS:
    // A run (or its refusal by the core) has ended and the window is idle again.
    void runFinished();

public Q_SLOTS:
    void done(int result) override;  // ignored while a run is active

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;  // a double click on a date box

private:
    struct RunResult;

    void buildBoxes();
    void fillFromDefaults();
    void rememberDefaults();
    bool writeCommissionsBack();
    void setRunning(bool running);
    void appendLine(const QString& text);
    void showProgress(const optimiser::GenerationReport& report);
    void finishRun(const std::shared_ptr<RunResult>& result);
    void updateClock();
    void cumulativeClicked(bool checked);
    void resultsApplied(const store::SecurityParameters& params, const std::vector<std::string>& fields);

    // A box read as a number within [min, max] (whole when `whole`); nullopt after a message that
    // names the box and says what it takes.
    std::optional<double> readBox(const QString& name, double min, double max, bool whole, const QString& takes);
    // The message for a box that does not read ("... deve essere " + takes), the box focused.
    void refuse(const QString& name, const QString& takes);
    std::optional<QDate> readDateBox(const QString& name);
    std::optional<optimiser::GeneticSettings> readSettings();
    std::optional<optimiser::Commissions> readCommissions();
    // The result boxes of the kind, rounded half to even; nullopt after a message.
    std::optional<optimiser::SystemParams> readResultBoxes();
    bool storeParameters(const optimiser::SystemParams& params);

    app::AppState& m_state;
    store::SecurityParams& m_current;
    Prompter& m_prompter;
    CommandTipper& m_tipper;
    std::int32_t m_rn;
    bool m_loaded = false;
    bool m_rsiRoc = true;
    QString m_name;
    optimiser::Commissions m_commissions;  // as loaded: what the simulations use
    ParametersApplied m_applied;
    CalendarService* m_calendar = nullptr;
    std::function<void()> m_redrawChart;
    std::function<void(ResultsWindow&)> m_runGrid;

    bool m_running = false;
    bool m_stopping = false;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
    std::unique_ptr<app::BatchJobFlag> m_batchFlag;
    int m_maxGens = 0;

    std::map<QString, QLineEdit*> m_boxes;
    std::map<QString, QLabel*> m_labels;  // the caption of each box, which messages name
    QCheckBox* m_longShort = nullptr;
    QCheckBox* m_cumulative = nullptr;
    std::map<QString, QAction*> m_actions;
    QListWidget* m_report = nullptr;
    QProgressBar* m_progress = nullptr;
    std::array<QLabel*, 3> m_panels{};
    QPushButton* m_copy = nullptr;
    QTimer* m_clock = nullptr;
};

}  // namespace kalviren::gui
