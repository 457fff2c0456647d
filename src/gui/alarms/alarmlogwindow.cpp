/*
 * Builds the log of fired alarms as an ArchiveGrid over alarms::alarmLogQuery, with an extra
 * "Elimina Tutti" button. Grid edits and deletions go to the alarms functions, keyed by the row's
 * "Riga" value. A double click opens the chart and installs a step callback that moves the grid's
 * current row, which makes this list the chart's previous/next source. Destroying the window gives
 * that role back to the portfolio and clears the callback.
 */
#include "alarms/alarmlogwindow.h"

#include "alarms/alarmlog.h"
#include "analysis/chartcommands.h"
#include "analysis/chartwindow.h"
#include "app/commandtip.h"
#include "app/mainwindow.h"
#include "widgets/archivegrid.h"
#include "widgets/confirm.h"

#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

// Reads the row's id by position, looked up through the query's column index, so it does not
// depend on the column order; at() checks the bound.
std::int64_t rowIdOf(const store::GridQuery& query, const std::vector<QVariant>& row) {
    return row.at(static_cast<std::size_t>(query.columnIndex(u"Riga"))).toLongLong();
}

}  // namespace

AlarmLogWindow::AlarmLogWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_main(main), m_state(state), m_prompter(prompter) {
    setObjectName("frmAllarmi");
    setWindowTitle("Consultazione di tutti gli Allarmi scattati ...");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_grid = new ArchiveGrid(state, prompter, alarms::alarmLogQuery(), this);
    layout->addWidget(m_grid);
    resize(980, 480);

    m_deleteAll = new QPushButton("Elimina Tutti", this);
    m_deleteAll->setToolTip("Elimina tutti i Record");
    m_deleteAll->setAutoDefault(false);
    connect(m_deleteAll, &QPushButton::clicked, this, &AlarmLogWindow::deleteAll);
    m_grid->addButton(m_deleteAll);

    // Failed cell writes are shown with kEditErrorLead in front, not in the handler's own result.
    m_grid->model()->setEditErrorSink([this](const Error& error) {
        m_prompter.error(this, app::appTitle(), error, kEditErrorLead);
    });
    // The handlers keep a reference into the grid's query, so they are valid only while the grid
    // lives; the grid is a child of this window.
    const store::GridQuery& query = m_grid->query();
    m_grid->setEditHandler([&state, &query](const std::vector<QVariant>& row, int column,
                                            const QVariant& value) -> Result<void> {
        // Only columns that map to an alarm field can be written; any other column is refused with
        // a message before the database is touched.
        const auto field = alarms::alarmFieldOfColumn(query.columns.at(static_cast<std::size_t>(column)).name);
        if (!field) return makeError("Questa colonna non si modifica dalla griglia.");
        return alarms::writeAlarmField(*state.dataDb, rowIdOf(query, row), *field, value);
    });
    m_grid->setDeleteHandler([&state, &query](const std::vector<QVariant>& row) -> Result<void> {
        return alarms::deleteAlarm(*state.dataDb, rowIdOf(query, row));
    });
    connect(m_grid->view(), &QTableView::doubleClicked, this, [this] { openChart(); });
}

AlarmLogWindow::~AlarmLogWindow() { releaseChart(); }

// QVariant::toLongLong gives 0 for a missing or unconvertible value, and openChart reads 0 as "no
// security".
std::int32_t AlarmLogWindow::currentSecurity() const {
    return static_cast<std::int32_t>(m_grid->currentValue(QStringLiteral("RNTit")).toLongLong());
}

bool AlarmLogWindow::openChart() {
    // An empty grid has no current row to read, so nothing opens.
    if (m_grid->model()->rowCount() == 0) return false;
    const std::int32_t rn = currentSecurity();
    if (rn == 0) return false;
    auto* charts = m_main.findChild<ChartCommands*>();
    ChartWindow* chart = charts ? charts->open(rn) : nullptr;
    if (!chart) return false;
    m_state.chartNavigationSource = kNavigateAlarms;
    // The QPointer makes the step return 0 once the grid is gone. Example: current row 4,
    // direction +1, rowCount 5 → row 5 is out of range, so it returns 0 and leaves the selection
    // unchanged.
    chart->setNavigationStep(kNavigateAlarms, [grid = QPointer<ArchiveGrid>(m_grid)](int direction) -> std::int32_t {
        if (!grid) return 0;
        const int row = grid->currentRow() + direction;
        if (row < 0 || row >= grid->model()->rowCount()) return 0;
        grid->setCurrentRow(row);
        return static_cast<std::int32_t>(grid->currentValue(QStringLiteral("RNTit")).toLongLong());
    });
    return true;
}

void AlarmLogWindow::releaseChart() {
    // The role is taken back only if this list still holds it, so a source chosen later keeps it.
    if (m_state.chartNavigationSource == kNavigateAlarms) m_state.chartNavigationSource = kNavigatePortfolio;
    if (auto* chart = m_main.findChild<ChartWindow*>()) chart->setNavigationStep(kNavigateAlarms, {});
}

void AlarmLogWindow::deleteAll() {
    // The tip check, and then the question, can each end the command before anything is deleted.
    if (!m_main.tipper().check(2, QStringLiteral("4.3"), this)) return;
    if (!ConfirmNo(m_prompter, this, QString::fromUtf8(alarms::kDeleteAllAlarmsQuestion))) return;
    // A failure is reported, but the grid re-reads anyway and shows whatever rows remain.
    if (const auto gone = alarms::deleteAllAlarms(*m_state.dataDb); !gone) m_prompter.error(this, app::appTitle(), gone.error());
    m_grid->reload();
}

}  // namespace kalviren::gui
