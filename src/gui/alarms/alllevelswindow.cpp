/*
 * Builds the grid of all stop-loss and take-profit levels over alarms::allLevelsQuery, with fixed
 * column widths and the level's RN hidden. Cell edits and row deletions go to
 * alarms::writeLevelField and alarms::deleteLevel, keyed by that RN. "Nuovo &Segnale" hands the
 * creation to the main window's security picker, and the grid re-reads after a pick.
 */
#include "alarms/alllevelswindow.h"

#include "alarms/levels.h"
#include "app/mainwindow.h"
#include "store/securitypicker.h"
#include "widgets/archivegrid.h"
#include "widgets/confirm.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

// Widths in twips, in the columns' order; the last one (the level's RN) is hidden.
constexpr int kWidths[] = {800, 1600, 2850, 950, 900, 3100, 550, 700, 0};

// Widths are applied by index and stop at the shorter list. Example: a query of 7 columns takes
// the first 7 widths, while a 9-column query also gets the 0 that hides RN.
store::GridQuery levelsGridQuery() {
    store::GridQuery query = alarms::allLevelsQuery();
    for (std::size_t i = 0; i < query.columns.size() && i < std::size(kWidths); ++i)
        query.columns[i].widthTwips = kWidths[i];
    return query;
}

// The RN is read by the column's name through the query, so the hidden column still supplies it.
std::int32_t levelRN(const store::GridQuery& query, const std::vector<QVariant>& row) {
    return static_cast<std::int32_t>(row.at(static_cast<std::size_t>(query.columnIndex(u"RN"))).toLongLong());
}

}  // namespace

AllLevelsWindow::AllLevelsWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_main(main), m_prompter(prompter) {
    setObjectName("frmSLeTP");
    setWindowTitle("Impostazione di tutti i Segnali di Stop Loss e Take Profit ...");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_grid = new ArchiveGrid(state, prompter, levelsGridQuery(), this);
    layout->addWidget(m_grid);
    resize(960, 480);

    m_newLevel = new QPushButton("Nuovo &Segnale", this);
    m_newLevel->setAutoDefault(false);
    connect(m_newLevel, &QPushButton::clicked, this, &AllLevelsWindow::newLevel);
    m_grid->addButton(m_newLevel);

    // Failed cell writes are reported here, with kDataErrorLead in front.
    m_grid->model()->setEditErrorSink([this](const Error& error) {
        m_prompter.error(this, app::appTitle(), error, kDataErrorLead);
    });
    const store::GridQuery& query = m_grid->query();
    m_grid->setEditHandler([&state, &query](const std::vector<QVariant>& row, int column,
                                            const QVariant& value) -> Result<void> {
        // Columns that are not a level field are refused before any write.
        const auto field = alarms::levelFieldOfColumn(query.columns.at(static_cast<std::size_t>(column)).name);
        if (!field) return makeError("Questa colonna non si modifica dalla griglia.");
        return alarms::writeLevelField(*state.dataDb, levelRN(query, row), *field, value);
    });
    m_grid->setDeleteHandler([&state, &query](const std::vector<QVariant>& row) -> Result<void> {
        // Only success or failure is passed on; whatever else deleteLevel returns is dropped.
        auto deleted = alarms::deleteLevel(*state.dataDb, levelRN(query, row));
        if (!deleted) return deleted.error();
        return {};
    });
}

AllLevelsWindow::~AllLevelsWindow() = default;

void AllLevelsWindow::newLevel() {
    if (!ConfirmYes(m_prompter, this, "Aggiungere un altro Stop Loss o Take Profit alla Lista Corrente ?")) return;
    SecurityPicker& picker = m_main.picker();
    // The target is tied to this window as context, and only reloads the grid. The picker's own
    // prompts create the level.
    picker.registerTarget(kPickNewLevel, [this](const PickedSecurity&) { m_grid->reload(); }, this);
    picker.pick(kPickNewLevel, this);
}

}  // namespace kalviren::gui
