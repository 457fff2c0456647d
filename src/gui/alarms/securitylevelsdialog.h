#pragma once
// "Modifica/Inserimento degli Stop Loss e Take Profit del Titolo ...": the levels of one security in
// an editable grid, highest first, with a last empty line on which a new level is typed. Finishing
// the type cell of a row writes the standard note of the typed type. Every edit is written at once
// through alarms/levels.h; header clicks sort (Shift held: descending), CANC deletes the whole rows
// selected. Modal, fixed size; it counts as an open data window while it lives.

#include "alarms/levels.h"
#include "app/appstate.h"
#include "store/gridquery.h"
#include "widgets/datawindow.h"
#include "widgets/editerror.h"
#include "widgets/prompter.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace kalviren::gui {

class CommandTipper;
class MainWindow;

// The rows of one security's levels and, after them, the new-row line (shown with "*" at its side).
class SecurityLevelsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SecurityLevelsModel(app::AppState& state, std::int32_t securityRN, QObject* parent = nullptr);

    const store::GridQuery& query() const { return m_query; }
    // Reads the levels again in the base order, or by `sort`; an Error leaves the rows as they were.
    Result<void> read(std::optional<store::GridSort> sort);
    const std::optional<store::GridSort>& sort() const { return m_sort; }
    // The level shown on `row`; 0 for the new-row line.
    std::int32_t levelAt(int row) const;
    int levelCount() const { return static_cast<int>(m_rows.size()); }
    bool isNewRowLine(int row) const { return row == levelCount(); }
    void setEditErrorSink(EditErrorSink::Show sink) { m_editError.set(std::move(sink)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void showLevel(std::size_t row, const alarms::Level& level);

    app::AppState& m_state;
    std::int32_t m_securityRN;
    store::GridQuery m_query;
    std::optional<store::GridSort> m_sort;
    std::vector<store::GridRow> m_rows;
    EditErrorSink m_editError;
};

class SecurityLevelsDialog : public QDialog {
    Q_OBJECT
public:
    SecurityLevelsDialog(app::AppState& state, Prompter& prompter, std::int32_t securityRN, QWidget* parent = nullptr);
    ~SecurityLevelsDialog() override;

    // A header click: the levels sorted on that column.
    bool sortBy(int column, bool descending);
    // CANC: deletes the levels of the whole rows selected, then reads the rows again.
    bool deleteSelectedRows();

    SecurityLevelsModel* model() const { return m_model; }
    QTableView* view() const { return m_view; }
    QPushButton* closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLayout();

    app::AppState& m_state;
    Prompter& m_prompter;
    DataWindowGuard m_guard;
    SecurityLevelsModel* m_model;
    QTableView* m_view;
    QPushButton* m_close;
    bool m_shiftAtPress = false;
};

// Opens the window modally over `parent` for `securityRN`, after the command tip "04.01.01.01"
// (level 2) that both its buttons (the chart's and the parameters window's) share. Returns when it
// closes: false when the tip cancelled it, no security is given or no data database is open.
bool openSecurityLevels(CommandTipper& tipper, app::AppState& state, Prompter& prompter, std::int32_t securityRN,
                        QWidget* parent);
// The same over the main window, with its tipper.
bool openSecurityLevels(MainWindow& main, app::AppState& state, Prompter& prompter, std::int32_t securityRN);

}  // namespace kalviren::gui
