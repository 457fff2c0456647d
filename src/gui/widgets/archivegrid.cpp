/*
 * Shows the rows of one archive query in a table and lets the user re-read, sort, filter, delete
 * and edit them. ArchiveGridModel holds the typed cells of the last successful read. ArchiveGrid
 * builds the view, the buttons and the hint line. Every action that changes the shown set builds a
 * GridView and passes it to showView, which reads the rows through store::readGridRows and swaps
 * them into the model only on success, so m_shown always names the view whose rows are on screen.
 * Edits go cell by cell from setData through the owner's edit handler, and deletes go row by row
 * through the delete handler; failures are reported through the Prompter or the edit-error sink.
 */
#include "widgets/archivegrid.h"

#include "widgets/columnwidth.h"

#include "app/appstate.h"
#include "widgets/recordfilter.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cassert>

namespace kalviren::gui {

namespace {

const QString kHint = QStringLiteral(
    "Per Ordinare cliccare sulla Testata della Colonna (insieme a MAIUSC per l'ordine decrescente)      "
    "Per eliminare un Record selezionare tutta la Riga cliccando sulla testata grigia e premere CANC");

// True only for an index made by this model that still falls inside the current rows and columns;
// an index kept from before setRows shrank the rows fails here, so data, flags and setData never
// read past m_rows.
bool inside(const QModelIndex& index, const ArchiveGridModel& model) {
    return index.isValid() && index.model() == &model && index.row() < model.rowCount() &&
           index.column() < model.columnCount();
}

// data() right-aligns these numeric types and left-aligns every other type.
bool isNumeric(store::FieldType type) {
    using T = store::FieldType;
    return type == T::AutoKey || type == T::Long || type == T::Integer || type == T::Single || type == T::Double;
}

// The hourglass while rows are read; back to normal before any message shows.
class WaitCursor {
public:
    // The cursor set here is restored on every way out of the enclosing scope.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Copying is deleted because a copy would restore the override cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// "Errore dell'archivio n. ..." already says what it is; the filter's own messages get the word.
QString errorLead(const Error& e) {
    // rfind with position 0 tests whether the message starts with "Errore": such messages get no
    // lead, and any other message gets "Errore: " in front.
    return e.message.rfind("Errore", 0) == 0 ? QString() : QStringLiteral("Errore: ");
}

// The tooltip carries the longer description; auto-default is off, so the button is not pressed by
// Enter as an automatic default button.
QPushButton* makeButton(const QString& caption, const QString& tip, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---- ArchiveGridModel -----------------------------------------------------------------------------

ArchiveGridModel::ArchiveGridModel(std::vector<store::GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)) {}

// Replaces the whole snapshot between beginResetModel and endResetModel, so attached views drop
// their indexes and selection and re-read every cell.
void ArchiveGridModel::setRows(std::vector<store::GridRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Editability is decided in flags() from m_edit, so after the handler changes, every cell is
// reported changed to make views ask for flags again; with no rows or no columns there is no valid
// range, and no signal is sent.
void ArchiveGridModel::setEditHandler(GridEditHandler handler) {
    m_edit = std::move(handler);
    if (rowCount() > 0 && columnCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// A flat table: a valid parent has no children, and the same holds for columnCount.
int ArchiveGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ArchiveGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// Display text comes from store::cellText with the whole column, edit text from
// store::cellEditText with only the column type; setData compares the typed text with this same
// edit text to detect an unchanged cell.
QVariant ArchiveGridModel::data(const QModelIndex& index, int role) const {
    if (!inside(index, *this)) return {};
    const store::GridColumn& column = m_columns[static_cast<std::size_t>(index.column())];
    const QVariant& cell = m_rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole: return store::cellText(column, cell);
    case Qt::EditRole: return store::cellEditText(column.type, cell);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(isNumeric(column.type) ? Qt::AlignRight | Qt::AlignVCenter
                                                                        : Qt::AlignLeft | Qt::AlignVCenter));
    default: return {};
    }
}

// Only display text is supplied. Horizontal sections get the column's header text, and a section
// outside the columns yields an invalid QVariant.
QVariant ArchiveGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return QString();  // the grey record selectors carry no text
    if (section < 0 || section >= columnCount()) return {};
    return m_columns[static_cast<std::size_t>(section)].headerText();
}

// Every cell inside the model is selectable and enabled. It is editable only while an edit handler
// is set and its column is not locked. Indexes outside the model get no flags, which also makes
// setData refuse them.
Qt::ItemFlags ArchiveGridModel::flags(const QModelIndex& index) const {
    if (!inside(index, *this)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (m_edit && !m_columns[static_cast<std::size_t>(index.column())].locked) f |= Qt::ItemIsEditable;
    return f;
}

// The flags check guards every index use below. Unchanged text returns false without calling the
// handler. The text is then converted to a typed value, and the owner's handler writes it; the
// handler sees the row as it was before the edit, because m_rows[r] is replaced only after both
// steps succeed. Either failure goes to the edit-error sink through refuse, whose return value
// becomes the result.
bool ArchiveGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const auto r = static_cast<std::size_t>(index.row());
    const auto c = static_cast<std::size_t>(index.column());
    const store::GridColumn& column = m_columns[c];
    const QString text = value.toString();
    if (text == store::cellEditText(column.type, m_rows[r][c])) return false;  // nothing changed

    Result<QVariant> typed = store::cellValueFromText(column, text);
    if (!typed) return m_editError.refuse(typed.error());
    const Result<void> written = m_edit(m_rows[r], index.column(), *typed);
    if (!written) return m_editError.refuse(written.error());
    m_rows[r][c] = std::move(*typed);
    Q_EMIT dataChanged(index, index);
    return true;
}

// ---- ArchiveGrid ----------------------------------------------------------------------------------

ArchiveGrid::ArchiveGrid(app::AppState& state, Prompter& prompter, store::GridQuery query, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_prompter(prompter),
      m_guard(state),
      m_query(std::move(query)),
      m_runFilterDialog([](RecordFilterDialog& dialog) { dialog.exec(); }) {
    // The model receives its own copy of the query columns; m_query keeps the original for layout,
    // filter texts and sort-key parsing.
    m_model = new ArchiveGridModel(m_query.columns, this);
    // An edit failure from setData is shown as an error box parented to this frame, titled with
    // the application name, with the edit-error lead before the message.
    m_model->setEditErrorSink([this](const Error& error) {
        m_prompter.error(this, app::appTitle(), error, kEditErrorLead);
    });

    m_table = new QTableView(this);
    m_table->setModel(m_model);
    setUpGridView(m_table);
    QHeaderView* header = m_table->horizontalHeader();
    // A header click sorts by that column. The event filter on the header viewport records Shift
    // at press time, and the filter on the table catches the Delete key.
    connect(header, &QHeaderView::sectionClicked, this, &ArchiveGrid::headerClicked);
    header->viewport()->installEventFilter(this);
    m_table->installEventFilter(this);
    // Row moves from clicks and keys are forwarded as currentRowChanged, except while m_quiet is
    // set during showView's rebuild.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_quiet) Q_EMIT currentRowChanged(current.isValid() ? current.row() : -1);
            });

    m_hint = new QLabel(kHint, this);

    m_reload = makeButton(QStringLiteral("&Rileggi"), QStringLiteral("Rileggi l'Archivio e Riaggiorna la Griglia"), this);
    m_sortButton = makeButton(QStringLiteral("&Ordina"), QStringLiteral("Digitazione della Colonna secondo cui Ordinare"),
                              this);
    m_filter = makeButton(QStringLiteral("Crea &Filtro"), QStringLiteral("Apri la Finestra dei Filtri sull'Archivio"), this);
    m_dropFilter = makeButton(QStringLiteral("&Annulla Filtro"),
                              QStringLiteral("Annulla il Filtro sui Record dell'Archivio"), this);
    m_close = makeButton(QStringLiteral("&Chiudi"), QStringLiteral("Chiudi la Finestra ed esci"), this);
    m_sortButton->hide();  // sorting is by a header click; the typed sort stays for the owners that want it

    connect(m_reload, &QPushButton::clicked, this, [this] { reload(); });
    connect(m_sortButton, &QPushButton::clicked, this, [this] { askSortColumn(); });
    connect(m_filter, &QPushButton::clicked, this, [this] { openFilterWindow(); });
    connect(m_dropFilter, &QPushButton::clicked, this, [this] { dropFilters(); });
    connect(m_close, &QPushButton::clicked, this, &ArchiveGrid::closeWindow);

    // m_buttons is kept as a member so that addButton can insert owner buttons into this row
    // later.
    m_buttons = new QHBoxLayout;
    m_buttons->addWidget(m_reload);
    m_buttons->addWidget(m_sortButton);
    m_buttons->addWidget(m_filter);
    m_buttons->addWidget(m_dropFilter);
    m_buttons->addStretch();
    m_buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_hint);
    layout->addLayout(m_buttons);

    // The first read uses an empty view: the base set with no filter and no sort. The constructor
    // ignores the result, so a failed read leaves the error shown and the model empty.
    showView({}, 0);
}

ArchiveGrid::~ArchiveGrid() {
    // The view goes after this object's members: it must not report to us on its way out.
    disconnect(m_table->selectionModel(), nullptr, this, nullptr);
}

void ArchiveGrid::setDeleteHandler(GridDeleteHandler handler) { m_delete = std::move(handler); }

void ArchiveGrid::setEditHandler(GridEditHandler handler) { m_model->setEditHandler(std::move(handler)); }

void ArchiveGrid::setFilterDialogRunner(std::function<void(RecordFilterDialog&)> runner) {
    m_runFilterDialog = std::move(runner);
}

// indexOf(m_close) - 1 is the position of the stretch, so the new button lands before the stretch
// and after earlier buttons. In the initial row (reload 0, sort 1, filter 2, drop 3, stretch 4,
// close 5) it is inserted at 4, and the next one at 5.
void ArchiveGrid::addButton(QAbstractButton* button) { m_buttons->insertWidget(m_buttons->indexOf(m_close) - 1, button); }

// Reads the rows of `view` with the wait cursor scoped to the lambda. On failure neither m_shown
// nor the model changes. On success the view becomes m_shown, the rows replace the snapshot,
// column visibility and widths are applied again, and the current row is restored to keepRow
// clamped into range. A single currentRowChanged is then emitted with the resulting row, or -1
// when there are no rows.
bool ArchiveGrid::showView(store::GridView view, int keepRow) {
    assert(m_state.dataDb && "an archive grid needs the data database open");
    Result<std::vector<store::GridRow>> rows = [&] {
        WaitCursor wait;
        return store::readGridRows(*m_state.dataDb, m_query, view);
    }();
    QHeaderView* header = m_table->horizontalHeader();
    if (!rows) {
        // The header may have flipped its arrow on the click: show the order actually in force.
        header->setSortIndicator(m_shown.sort ? m_shown.sort->column : -1,
                                 m_shown.sort && m_shown.sort->descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        m_prompter.error(this, app::appTitle(), rows.error(), errorLead(rows.error()));
        return false;
    }
    m_shown = std::move(view);
    // One report of the current row once the new rows are in, not one per step.
    m_quiet = true;
    m_model->setRows(std::move(*rows));
    applyLayout();
    // With 5 rows, a keepRow of 7 gives row 4, and a keepRow of -1 (no current row before a
    // reload) gives row 0. With no rows, no current row is set.
    if (m_model->rowCount() > 0) setCurrentRow(std::clamp(keepRow, 0, m_model->rowCount() - 1));
    m_quiet = false;
    // The sort arrow follows m_shown; column -1 removes the indicator when no sort is in force.
    header->setSortIndicator(m_shown.sort ? m_shown.sort->column : -1,
                             m_shown.sort && m_shown.sort->descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    Q_EMIT currentRowChanged(currentRow());
    return true;
}

// Stored widths are in twips, 1440 per inch, and twipsPerPixel is 1440/dpi: 15 at 96 dpi and 10 at
// 144 dpi. A missing screen or a non-positive dpi falls back to 96. A width of 0 or less leaves
// that column's current width alone.
void ArchiveGrid::applyLayout() {
    const QScreen* s = screen();
    const double dpi = s && s->logicalDotsPerInch() > 0 ? s->logicalDotsPerInch() : 96.0;
    const double twipsPerPixel = 1440.0 / dpi;
    for (std::size_t i = 0; i < m_query.columns.size(); ++i) {
        const store::GridColumn& c = m_query.columns[i];
        const int column = static_cast<int>(i);
        m_table->setColumnHidden(column, c.hidden);
        if (c.widthTwips > 0) applyColumnWidth(m_table, column, c.widthTwips, twipsPerPixel);
    }
}

// The same view is read again and the current row number, not the record, is kept, so changed data
// can put a different record at that position.
bool ArchiveGrid::reload() { return showView(m_shown, currentRow()); }

// An out-of-range column returns false without reading. The new sort replaces the previous one
// while the filters stay, and the view starts at row 0.
bool ArchiveGrid::sortBy(int column, bool descending) {
    if (column < 0 || column >= static_cast<int>(m_query.columns.size())) return false;
    store::GridView view = m_shown;
    view.sort = store::GridSort{column, descending};
    return showView(std::move(view), 0);
}

// An empty condition is refused. Each condition is appended to the filters already shown, so
// conditions accumulate until dropFilters.
bool ArchiveGrid::applyFilter(const store::FilterCondition& condition) {
    if (condition.isEmpty()) return false;
    store::GridView view = m_shown;
    view.filters.push_back(condition);
    return showView(std::move(view), 0);
}

// The dialog lives on the stack for the runner call. Its result decides whether its condition is
// applied; a dialog that is not accepted changes nothing.
bool ArchiveGrid::openFilterWindow() {
    RecordFilterDialog dialog(m_query.columns, this);
    m_runFilterDialog(dialog);
    if (dialog.result() != QDialog::Accepted) return false;
    return applyFilter(dialog.condition());
}

// An empty view drops both the filters and the sort.
bool ArchiveGrid::dropFilters() { return showView({}, 0); }

// A cancelled or blank answer returns false without a message. store::parseSortKey turns the typed
// text into a column and a direction, and its error is shown with the same lead rule as read
// errors.
bool ArchiveGrid::askSortColumn() {
    const std::optional<QString> answer = m_prompter.input(
        this, app::appTitle(), QStringLiteral("Immettere il Nome della Colonna secondo cui Ordinare:"), QString());
    if (!answer || answer->trimmed().isEmpty()) return false;
    const Result<store::GridSort> sort = store::parseSortKey(m_query, *answer);
    if (!sort) {
        m_prompter.error(this, app::appTitle(), sort.error(), errorLead(sort.error()));
        return false;
    }
    return sortBy(sort->column, sort->descending);
}

// Whole selected rows are deleted in ascending row order through the owner's handler, each row
// given its cells from the snapshot, which does not change during the loop. The first failure
// stops the loop; its error is shown unless the message is empty, and rows already deleted stay
// deleted. When at least one row went, the view is read again with the current row at the first
// selected row's number, clamped by showView: deleting rows 3 and 4 of 5 leaves 3 rows and current
// row 2.
bool ArchiveGrid::deleteSelectedRows() {
    if (!m_delete) return false;
    QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty()) return false;
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });

    int deleted = 0;
    for (const QModelIndex& index : selected) {
        const Result<void> done = m_delete(m_model->rows()[static_cast<std::size_t>(index.row())]);
        if (!done) {
            if (!done.error().message.empty())
                m_prompter.error(this, app::appTitle(), done.error(), errorLead(done.error()));
            break;
        }
        ++deleted;
    }
    if (deleted == 0) return false;
    showView(m_shown, selected.front().row());
    return true;
}

// One text per applied filter, in the order the filters were applied, produced by
// store::filterText with the query's columns.
QStringList ArchiveGrid::filterTexts() const {
    QStringList texts;
    for (const store::FilterCondition& f : m_shown.filters) texts << store::filterText(m_query.columns, f);
    return texts;
}

int ArchiveGrid::currentRow() const {
    const QModelIndex current = m_table->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// The pointer points into the model's snapshot and stays good only until the next setRows, that
// is, the next successful read.
const store::GridRow* ArchiveGrid::currentValues() const {
    const int row = currentRow();
    return row < 0 ? nullptr : &m_model->rows()[static_cast<std::size_t>(row)];
}

// An unknown column name (columnIndex below 0) and the lack of a current row both give an invalid
// QVariant.
QVariant ArchiveGrid::currentValue(const QString& column) const {
    const store::GridRow* row = currentValues();
    const int c = m_query.columnIndex(column);
    if (!row || c < 0) return {};
    return (*row)[static_cast<std::size_t>(c)];
}

// Out-of-range rows are ignored. The current cell goes to the first visible column; if every
// column before the last is hidden, the last one is used. NoUpdate moves the current index without
// selecting anything.
void ArchiveGrid::setCurrentRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    int column = 0;
    while (column < m_model->columnCount() - 1 && m_table->isColumnHidden(column)) ++column;
    m_table->selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
}

// A mouse press on the header viewport only records Shift and still reaches the header, which then
// emits sectionClicked. Delete on the table, with a delete handler set and at least one whole row
// selected, runs deleteSelectedRows and is consumed so the view does not handle the key. Every
// other event goes to the base filter.
bool ArchiveGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table->horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The Shift state of the press decides the order of the click it starts.
        m_shiftAtPress = static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier);
    } else if (watched == m_table && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && m_delete &&
               !m_table->selectionModel()->selectedRows().isEmpty()) {
        deleteSelectedRows();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The flag is cleared after use, so a click with no freshly recorded press sorts ascending.
void ArchiveGrid::headerClicked(int section) {
    const bool descending = m_shiftAtPress;
    m_shiftAtPress = false;
    sortBy(section, descending);
}

// Inside an MDI area the nearest enclosing QMdiSubWindow is closed; otherwise the top-level window
// holding the frame is closed.
void ArchiveGrid::closeWindow() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            sub->close();
            return;
        }
    }
    window()->close();
}

}  // namespace kalviren::gui
