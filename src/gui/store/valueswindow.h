#pragma once
// "Modifica/Inserimento di tutti i Valori ...": a navigator over the securities in archive order
// above, the grid of the current security's daily values below, edited in place. The grid has its
// own small model rather than the shared archive grid: it needs a new-row line at its foot, the
// program's number formats and a query that follows the navigator. Every write goes through
// store/valueseries; the window runs no SQL. A child window of the main window; while it is open
// the database maintenance commands refuse to run.

#include "app/appstate.h"
#include "store/securityparams.h"
#include "store/values.h"
#include "widgets/datawindow.h"
#include "widgets/editerror.h"
#include "widgets/prompter.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace kalviren::gui {

class MainWindow;

// The picker mode of "&Cerca un Titolo": the chosen security becomes the navigator's.
inline constexpr int kPickValuesPosition = 11;

// The values of one security, oldest first as read, then one empty new-row line. Cells show the
// program's formats ("#,##0.000" prices, "0.000" change, "#,##0" volume, "dd/mm/yy" days); an edit
// of a stored row is written at once through store::writeValueRow. The new-row line keeps what is
// typed into it, cell by cell, until commitNewRow() writes it: the window calls that when the user
// leaves the line, so the line stays where it is while the user goes from one of its cells to the
// next.
class ValuesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Data, RNTitolo, Chiusura, Differenza, Apertura, Minimo, Massimo, Volume, ColumnCount };

    explicit ValuesModel(app::AppState& state, QObject* parent = nullptr);

    // Reads the rows of `rn` (0: no security, no rows and no new-row line). On a failure the model
    // is empty and the Error is returned.
    Result<void> setSecurity(std::int32_t rn);
    std::int32_t security() const { return m_rn; }
    const std::vector<store::ValueRow>& rows() const { return m_rows; }
    bool isNewRowLine(int row) const { return m_rn != 0 && row == static_cast<int>(m_rows.size()); }

    // Sorts the shown rows on a column (the day breaks ties); the new-row line stays at the foot.
    void sortBy(int column, bool descending);
    // Deletes the stored rows at these model rows; the new-row line is skipped. Stops at the first
    // failure, which is returned; the rows deleted before it are gone from the model.
    Result<void> deleteRows(std::vector<int> modelRows);

    // The new-row line as a stored row: written when it has a day and a close (the change computed
    // from the nearest earlier day), and then an ordinary row above a fresh new-row line. Returns
    // false when nothing was typed into the line; an Error naming the missing columns when it lacks
    // the day or the close, or the store's Error (a day the security already has): the line keeps
    // what was typed in either case.
    Result<bool> commitNewRow();
    // Something was typed into the new-row line and is not stored yet.
    bool hasPendingRow() const;

    // Where the Error of a refused edit goes.
    void setEditErrorSink(EditErrorSink::Show sink) { m_editError.set(std::move(sink)); }

    static QString caption(int column);
    static int widthTwips(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    app::AppState& m_state;
    std::int32_t m_rn = 0;
    std::vector<store::ValueRow> m_rows;
    store::ValueRow m_pending;  // the new-row line
    std::vector<bool> m_pendingSet = std::vector<bool>(ColumnCount, false);
    EditErrorSink m_editError;
};

class ValuesWindow : public QWidget {
    Q_OBJECT
public:
    ValuesWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~ValuesWindow() override;

    // Reads the archive again and shows security `rn` (when it is gone: the first one).
    void positionOn(std::int32_t rn);
    // 0 first, 1 previous, 2 next, 3 last.
    void moveBy(int which);
    // A header click: ascending, descending with Shift held.
    void sortBy(int column, bool descending);
    // CANC on whole selected rows of the grid.
    bool deleteSelectedRows();

    std::int32_t currentRN() const;  // 0 with an empty archive
    int position() const { return m_index + 1; }
    int count() const { return static_cast<int>(m_list.size()); }

    QLineEdit* nameField() const { return m_nome; }
    QLineEdit* groupField() const { return m_paniere; }
    QLineEdit* typeField() const { return m_tipo; }
    QLabel* counterLabel() const { return m_counter; }
    QToolButton* navigationButton(int which) const { return m_nav[which]; }
    QPushButton* findButton() const { return m_find; }
    QPushButton* closeButton() const { return m_close; }
    QTableView* view() const { return m_table; }
    ValuesModel* model() const { return m_model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The user leaves the new-row line (another row, another security, closing): it is written
    // when it is complete; otherwise the message says what it lacks.
    void leaveNewRow();
    void reloadList();
    void showRow(int index);
    void closeWindow();

    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    DataWindowGuard m_guard;

    std::vector<store::SecurityListEntry> m_list;
    int m_index = -1;
    bool m_shiftAtPress = false;

    QLineEdit* m_nome = nullptr;
    QLineEdit* m_paniere = nullptr;
    QLineEdit* m_tipo = nullptr;
    QLabel* m_counter = nullptr;
    QToolButton* m_nav[4]{};
    QPushButton* m_find = nullptr;
    QPushButton* m_close = nullptr;
    QTableView* m_table = nullptr;
    ValuesModel* m_model = nullptr;
};

}  // namespace kalviren::gui
