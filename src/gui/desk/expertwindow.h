#pragma once
// "Sistema Esperto per l'Analisi Avanzata dei Titoli del Portafoglio ...": the expert grid of the
// active portfolio at a reference date, with its gauge panel, the reload on demand or every few
// seconds, another portfolio, the trading notes export, the chart on a row and the print of the
// window. ExpertCommands, a child of the main window, owns the single window and is the handler of
// the main window's "sistemaEsperto".
//
// One busy flag guards the reload: while it runs (it yields to the user interface after each
// security) a timer tick, "&Riaggiorna" and the other commands do nothing, and closing the window
// waits for its end, so the grid is never re-entered nor destroyed under the reload.

#include "app/appstate.h"
#include "widgets/datawindow.h"
#include "widgets/prompter.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableView;
class QTimer;

namespace kalviren::gui {

class ExpertGauges;
class ExpertGridModel;
class MainWindow;

inline constexpr char kExpertTitle[] = "Sistema Esperto per l'Analisi Avanzata dei Titoli del Portafoglio ...";
inline constexpr char kExpertBadDate[] = "Data non valida, digitare una Data valida !!!";
inline constexpr char kExpertIntervalTitle[] = "Temporizzazione Aggiornamento Ciclico ...";
inline constexpr char kExpertIntervalPrompt[] = "Digitare un numero di secondi compreso tra 5 e 60:";
inline constexpr char kExpertIntervalRetry[] =
    "Inserimento non corretto !!!  Digitare un numero di secondi compreso tra 5 e 60:";
inline constexpr char kExpertIntervalRefused[] =
    "Inserimento non corretto !!!  Il numero di secondi non è un numero: l'aggiornamento ciclico non è stato avviato.";
inline constexpr int kCalendarExpertDate = 26;  // the calendar mode of "Data di rif.:"

// The interval of the periodic refresh for an answer: rounded to whole seconds and clamped to 5 … 60;
// nothing when the answer is not a number.
std::optional<int> expertRefreshSeconds(const QString& answer);

class ExpertWindow : public QWidget {
    Q_OBJECT
public:
    ExpertWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~ExpertWindow() override;

    // LoadGrid: the portfolio labels and the grid at the reference date. Does nothing (false) while
    // a reload runs or when the date box holds no date (said unless `quiet`, as for a timer tick).
    bool reload(bool quiet = false);
    bool isReloading() const { return m_reloading; }

    // The periodic-refresh button: the interval question (asked once more when out of range), then
    // the timer; the stop button stops it.
    void startPeriodicRefresh();
    void stopPeriodicRefresh();
    // "Apri un altro &Portafoglio": the open-portfolio window, then a reload.
    void openAnotherPortfolio();
    // "&Esporta Note": the tip step, then the notes of the grid's rows in their order; says how it went.
    bool exportNotes(QDate today = QDate::currentDate());
    // A double click on `row` in the chart column: the gauges, then the chart on its security.
    bool openChart(int row);
    // The window, scaled to the printer's page.
    bool print(QPrinter& printer);
    // Leaving "Data di rif.:": a text that is not a date is refused and the focus goes back.
    bool checkReferenceDate();
    // Sorts by `column` as a click on its header does (ascending first, then alternating).
    void sortByHeader(int column);

    QTableView* grid() const { return m_grid; }
    ExpertGridModel* model() const { return m_model; }
    ExpertGauges* gauges() const { return m_gauges; }
    QLineEdit* dateBox() const { return m_date; }
    QTimer* timer() const { return m_timer; }
    QLabel* managerLabel() const { return m_manager; }
    QLabel* portfolioLabel() const { return m_portfolio; }
    QLabel* loadingLabel() const { return m_loading; }
    QPushButton* reloadButton() const { return m_reloadButton; }
    QPushButton* periodicButton() const { return m_periodicButton; }
    QPushButton* stopButton() const { return m_stopButton; }
    QPushButton* otherPortfolioButton() const { return m_otherButton; }
    QPushButton* exportButton() const { return m_exportButton; }

    // Tests: run after each security of a reload, once the user interface had its turn.
    void setReloadStepHook(std::function<void()> hook) { m_stepHook = std::move(hook); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTop();
    void buildGrid();
    void showCurrentRow();
    void selectFirstRow();
    void fitColumns();
    void closeWindow();

    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    // While open (and so while a reload reads), the data database is not switched or compacted.
    DataWindowGuard m_dataGuard{m_state};
    QLabel* m_manager = nullptr;
    QLabel* m_portfolio = nullptr;
    QLineEdit* m_date = nullptr;
    QPushButton* m_reloadButton = nullptr;
    QPushButton* m_periodicButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_otherButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QWidget* m_gridFrame = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_loading = nullptr;
    ExpertGridModel* m_model = nullptr;
    ExpertGauges* m_gauges = nullptr;
    QTimer* m_timer = nullptr;
    app::CurrentPortfolio m_gridPortfolio;  // the portfolio the grid was last loaded for
    bool m_reloading = false;
    bool m_closePending = false;
    bool m_checkingDate = false;
    bool m_dateCheckQueued = false;
    bool m_nextAscending = true;
    std::function<void()> m_stepHook;
};

class ExpertCommands : public QObject {
    Q_OBJECT
public:
    ExpertCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

    // "sistemaEsperto": the open-portfolio window first when no portfolio is active; then the
    // window (brought forward when open). Nothing when no portfolio is active afterwards.
    ExpertWindow* open();
    ExpertWindow* window() const { return m_window; }

private:
    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    QPointer<ExpertWindow> m_window;
};

// Creates the commands object (a child of `main`) and sets the handler of "sistemaEsperto".
ExpertCommands& registerExpertCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

}  // namespace kalviren::gui
