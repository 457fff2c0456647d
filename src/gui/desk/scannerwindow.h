#pragma once
// f_scan, "Scansione Avanzata dei Titoli per il Trading ...": every security with a value on the
// reference date, with its close, its changes, its volume and the last value of one indicator,
// narrowed by the conditions of the filter list when the filter switch is on. The list is saved to
// and loaded from ".mfs" models in "Modelli/". The scan yields to the user after every row and can
// repeat itself on a timer; one busy flag keeps a second scan (a tick, a click) from starting while
// one runs, and closing the window stops the running scan at its next row.
//
// While the window is open the analysis chart's previous/next buttons walk its grid (navigation
// source 1); closing it gives that role back to the portfolio. A double click on the chart column
// opens the chart on the row's security.

#include "app/appstate.h"
#include "desk/scan.h"
#include "widgets/datawindow.h"
#include "widgets/prompter.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class QToolButton;

namespace kalviren::gui {

class ChartWindow;
class ConditionDialog;
class MainWindow;
class ScanGridModel;

inline constexpr char kScannerCaption[] = "Scansione Avanzata dei Titoli per il Trading ...";
inline constexpr int kCalendarScanner = 23;
inline constexpr char kBadDateMessage[] = "Data non valida, digitare una Data valida !!!";
inline constexpr char kScanIntervalTitle[] = "Temporizzazione Aggiornamento Ciclico ...";
inline constexpr char kScanIntervalPrompt[] = "Digitare un numero di secondi compreso tra 5 e 60:";
inline constexpr char kScanIntervalRetry[] = "Inserimento non corretto !!!  Digitare un numero di secondi compreso tra 5 e 60:";
inline constexpr char kScanModelFilter[] = "File Modello Filtri Scansione (*.mfs)";
inline constexpr char kScanSaveCaption[] = "Salva la Lista dei Filtri correnti su di un Modello ...";
inline constexpr char kScanLoadCaption[] = "Carica la Lista dei Filtri correnti su di un Modello ...";
inline constexpr char kScanningText[] = "Scansione Titoli in corso ...";

class ScannerWindow : public QWidget {
    Q_OBJECT
public:
    // The condition window runs through this (tests drive it instead of a modal exec()).
    using ConditionRunner = std::function<void(ConditionDialog&)>;

    ScannerWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~ScannerWindow() override;

    // "Esegui la &Scansione": scans on the reference date with the chosen indicator (and the
    // filters when switched on). A date that does not read is refused with its message; false then,
    // or when a scan is already running, or the archive failed.
    bool scan();
    bool isScanning() const { return m_scanning; }

    // The periodic scan: the interval question (one retry, clamped to 5 ... 60, kept in the
    // configuration), then the timer; the stop button ends it.
    void startPeriodic();
    void stopPeriodic();
    // What a tick of the timer does: a scan, unless one is running or the date box holds no date.
    void tick();

    // The filter list's commands.
    void addCondition();
    void removeSelected();  // the question first; nothing without a selection
    void clearConditions();
    void saveModel();
    void loadModel();
    QStringList conditions() const;

    // A click on a header: sorts, ascending first, alternating afterwards; ignored while scanning.
    void sortByColumn(int column);
    // The chart on `row`'s security with this grid as the chart's previous/next source; false when
    // the row holds no security.
    bool openChart(int row);

    // Reads the reference date box; refuses a text that is not a date with the message, focus back.
    std::optional<QDate> acceptDate();

    void setConditionRunner(ConditionRunner runner) { m_runCondition = std::move(runner); }

    QLineEdit* dateBox() const { return m_date; }
    QComboBox* indicatorList() const { return m_indicator; }
    QCheckBox* filterSwitch() const { return m_filters; }
    QListWidget* conditionList() const { return m_conditions; }
    QPushButton* scanButton() const { return m_scan; }
    QToolButton* periodicButton() const { return m_periodic; }
    QToolButton* stopButton() const { return m_stop; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* loadButton() const { return m_load; }
    QTableView* grid() const { return m_view; }
    ScanGridModel* model() const { return m_model; }
    QLabel* countLabel() const { return m_count; }
    QTimer* timer() const { return m_timer; }
    int currentRow() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildGrid();
    void installNavigation();
    void releaseNavigation();
    std::int32_t step(int direction);
    bool removeAt(int entry);
    void showCounts(std::size_t rows, std::int64_t total);

    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    DataWindowGuard m_dataWindow;
    ConditionRunner m_runCondition;

    QLineEdit* m_date = nullptr;
    QComboBox* m_indicator = nullptr;
    QPushButton* m_scan = nullptr;
    QToolButton* m_periodic = nullptr;
    QToolButton* m_stop = nullptr;
    QCheckBox* m_filters = nullptr;
    QListWidget* m_conditions = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_load = nullptr;
    QLabel* m_count = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTableView* m_view = nullptr;
    ScanGridModel* m_model = nullptr;
    QTimer* m_timer = nullptr;
    QPointer<ChartWindow> m_chart;  // the chart that walks this grid

    bool m_scanning = false;
    bool m_stopRequested = false;
    bool m_nextAscending = true;
    // The text of the date box last refused, so that leaving the box and then pressing a button
    // says it once.
    QString m_refusedDate;
    bool m_sayingDate = false;
};

// Sets the handler of "scansione": opens the window (one at a time; a second command brings it to
// the front) and runs its first scan.
void registerScannerCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

}  // namespace kalviren::gui
