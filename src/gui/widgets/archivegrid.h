#pragma once
// The frame every archive grid window shares: the grid over the owner's query, the buttons to re-read,
// filter, drop the filters, sort and close, the hint line, sorting by a header click (Shift held:
// descending), deleting a whole selected row with CANC and editing cells through the owner's
// callbacks. The owner gives its GridQuery and callbacks; the frame owns the snapshot it shows and
// runs no SQL itself (store/gridquery reads the rows). While the frame lives it counts as an open
// data window.

#include "store/gridquery.h"
#include "widgets/datawindow.h"
#include "widgets/editerror.h"
#include "widgets/prompter.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;

namespace kalviren::app {
struct AppState;
}

namespace kalviren::gui {

class RecordFilterDialog;

// Deletes one row of the archive (the row's cells in grid column order). An Error with an empty
// message means the owner declined (e.g. the user answered No): nothing is shown.
using GridDeleteHandler = std::function<Result<void>(const std::vector<QVariant>& row)>;
// Writes one edited cell: the row as shown before the edit, the grid column, the new typed value
// (as store::cellValueFromText reads the typed text).
using GridEditHandler = std::function<Result<void>(const std::vector<QVariant>& row, int column, const QVariant& value)>;

// ---- The model ------------------------------------------------------------------------------------

// The snapshot of one read, typed cells in grid column order; views only read it. Cells are shown by
// store::cellText; a cell is editable when an edit handler is set and its column is not locked.
class ArchiveGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ArchiveGridModel(std::vector<store::GridColumn> columns, QObject* parent = nullptr);

    void setRows(std::vector<store::GridRow> rows);
    const std::vector<store::GridRow>& rows() const { return m_rows; }
    const std::vector<store::GridColumn>& columns() const { return m_columns; }

    // Cells become editable (or read-only again); the views are told.
    void setEditHandler(GridEditHandler handler);
    // Where the Error of an edit that fails goes.
    void setEditErrorSink(EditErrorSink::Show sink) { m_editError.set(std::move(sink)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    std::vector<store::GridColumn> m_columns;
    std::vector<store::GridRow> m_rows;
    GridEditHandler m_edit;
    EditErrorSink m_editError;
};

// ---- The frame ------------------------------------------------------------------------------------

class ArchiveGrid : public QWidget {
    Q_OBJECT
public:
    // Reads the base rows at once from state.dataDb; a failure is shown and the grid starts empty.
    ArchiveGrid(app::AppState& state, Prompter& prompter, store::GridQuery query, QWidget* parent = nullptr);
    ~ArchiveGrid() override;

    // No delete handler: CANC does nothing. No edit handler: the grid is read-only.
    void setDeleteHandler(GridDeleteHandler handler);
    void setEditHandler(GridEditHandler handler);
    // How "Crea &Filtro" runs its window; the default shows it modally. Tests fill it and press a button.
    void setFilterDialogRunner(std::function<void(RecordFilterDialog&)> runner);
    // Adds an owner's button to the frame's row, before "&Chiudi".
    void addButton(QAbstractButton* button);

    // The frame's actions. Each returns false when it changed nothing (an error was shown, the user
    // cancelled, or there was nothing to do); the shown rows then stay as they were.
    bool reload();                                         // "&Rileggi": the shown set read again
    bool sortBy(int column, bool descending);              // a header click, "&Ordina"
    bool applyFilter(const store::FilterCondition& condition);  // narrows the shown set
    bool openFilterWindow();                               // "Crea &Filtro"
    bool dropFilters();                                    // "&Annulla Filtro": the base set again
    bool askSortColumn();                                  // "&Ordina": the column typed in an input box
    bool deleteSelectedRows();                             // CANC on whole selected rows

    const store::GridQuery& query() const { return m_query; }
    const std::vector<store::FilterCondition>& filters() const { return m_shown.filters; }
    const std::optional<store::GridSort>& sort() const { return m_shown.sort; }
    // The applied filters as the filter window wrote them, one text each.
    QStringList filterTexts() const;

    // The current row (-1: none), its cells, and one of its cells by column name (invalid: none).
    int currentRow() const;
    const store::GridRow* currentValues() const;
    QVariant currentValue(const QString& column) const;
    void setCurrentRow(int row);

    QTableView* view() const { return m_table; }
    ArchiveGridModel* model() const { return m_model; }
    QPushButton* reloadButton() const { return m_reload; }
    QPushButton* filterButton() const { return m_filter; }
    QPushButton* dropFilterButton() const { return m_dropFilter; }
    QPushButton* sortButton() const { return m_sortButton; }
    QPushButton* closeButton() const { return m_close; }
    QLabel* hintLabel() const { return m_hint; }

Q_SIGNALS:
    // The current row moved (after a click, a key, a re-read); -1 when there is none.
    void currentRowChanged(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool showView(store::GridView view, int keepRow);
    void applyLayout();
    void headerClicked(int section);
    void closeWindow();

    app::AppState& m_state;
    Prompter& m_prompter;
    DataWindowGuard m_guard;
    store::GridQuery m_query;
    store::GridView m_shown;
    GridDeleteHandler m_delete;
    std::function<void(RecordFilterDialog&)> m_runFilterDialog;
    bool m_shiftAtPress = false;
    bool m_quiet = false;

    ArchiveGridModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_hint = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_sortButton = nullptr;
    QPushButton* m_filter = nullptr;
    QPushButton* m_dropFilter = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace kalviren::gui
