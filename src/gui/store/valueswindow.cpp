/*
 * Shows one security's daily values for editing. ValuesModel holds the stored rows and one new-row
 * line, and ValuesWindow drives it from a navigator over the security list. showRow is the one
 * path for changing security: it first commits any typed new-row line, then updates the fields and
 * the app state, reloads the model and puts the current cell on the last stored row. setData
 * writes an edit of a stored row at once through store::writeValueRow. The new-row line collects
 * cells in m_pending and m_pendingSet and is written only by commitNewRow, which the window calls
 * when the current row leaves the line, when the security changes and when the window closes.
 */
#include "store/valueswindow.h"

#include "widgets/recordnavigator.h"
#include "widgets/columnwidth.h"

#include "base/dates.h"
#include "app/mainwindow.h"
#include "base/texthelpers.h"
#include "store/gridquery.h"
#include "store/securitypicker.h"
#include "store/valueseries.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kalviren::gui {

namespace {

// One entry per grid column: the header text, the width in twips passed to applyColumnWidth, and
// whether flags() makes its cells editable.
struct ColumnDef {
    const char* caption;
    int widthTwips;
    bool editable;
};

// In ValuesModel::Column order.
constexpr ColumnDef kColumns[] = {
    {"Data:", 800, true},      {"RN Titolo:", 300, false}, {"Val./Close:", 1050, true}, {"Diff. %:", 750, false},
    {"Apertura:", 1050, true}, {"Minimo:", 1050, true},    {"Massimo:", 1050, true},    {"Volume:", 1100, true},
};
// Keeps kColumns in step with the Column enum, so a column added to one but not the other fails to
// compile.
static_assert(std::size(kColumns) == ValuesModel::ColumnCount);

const QString kSortHint =
    QStringLiteral("Per Ordinare cliccare sulla Testata della Colonna (insieme a MAIUSC per l'ordine decrescente)");

// Maps a column to the float it holds. Data and RNTitolo have no float and fall to differenza, so
// nothing writes through it for them: setData parses Data separately and RNTitolo is never
// editable.
float& field(store::ValueRow& r, int column) {
    switch (column) {
    case ValuesModel::Apertura: return r.apertura;
    case ValuesModel::Massimo: return r.massimo;
    case ValuesModel::Minimo: return r.minimo;
    case ValuesModel::Chiusura: return r.chiusura;
    case ValuesModel::Volume: return r.volume;
    default: return r.differenza;
    }
}

// Read-only use of field(); the const_cast is never used to write.
float fieldOf(const store::ValueRow& r, int column) { return field(const_cast<store::ValueRow&>(r), column); }

// The text an editor starts from: the float's shortest exact text, "." decimals, no grouping.
QString plainNumber(float value) {
    char buffer[64];
    // With no precision, fixed to_chars gives the shortest text that reads back to the same float,
    // e.g. 1.5f gives "1.5". If the conversion fails, the text is empty.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, ec == std::errc() ? static_cast<qsizetype>(end - buffer) : 0);
}

// Display text: Differenza has three decimals without grouping, Volume has no decimals with
// grouping, and the other prices have three decimals with grouping.
QString shownText(const store::ValueRow& r, int column, std::int32_t rn) {
    switch (column) {
    case ValuesModel::Data: return base::shortDateText(base::fromDaySerial(r.data));
    case ValuesModel::RNTitolo: return QString::number(rn);
    case ValuesModel::Differenza: return store::formatNumber(r.differenza, 3, false);
    case ValuesModel::Volume: return store::formatNumber(r.volume, 0, true);
    default: return store::formatNumber(fieldOf(r, column), 3, true);
    }
}

}  // namespace

// ---- ValuesModel ------------------------------------------------------------------------------------

ValuesModel::ValuesModel(app::AppState& state, QObject* parent) : QAbstractTableModel(parent), m_state(state) {}

// A column outside 0..ColumnCount-1 gives an empty caption, and widthTwips below gives 0.
QString ValuesModel::caption(int column) {
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(kColumns[column].caption) : QString();
}

int ValuesModel::widthTwips(int column) { return column >= 0 && column < ColumnCount ? kColumns[column].widthTwips : 0; }

Result<void> ValuesModel::setSecurity(std::int32_t rn) {
    // The whole change sits inside one model reset. It also drops the typed new-row line, so a
    // caller that wants it stored must commit first, as showRow does.
    beginResetModel();
    m_rn = 0;
    m_rows.clear();
    m_pending = {};
    std::fill(m_pendingSet.begin(), m_pendingSet.end(), false);
    Result<void> outcome;
    if (rn != 0) {
        // m_rn is set only when the read succeeds. After a failure rowCount is 0 and no new-row
        // line appears.
        if (auto read = store::readValues(*m_state.dataDb, rn, {}, m_rows); read) {
            m_rn = rn;
        } else {
            // Cleared again because the failed read may have left some rows behind.
            m_rows.clear();
            outcome = read.error();
        }
    }
    endResetModel();
    return outcome;
}

int ValuesModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || m_rn == 0) return 0;
    // The stored rows plus the new-row line. For example, 250 rows give 251, and row 250 is the
    // line that isNewRowLine recognises.
    return static_cast<int>(m_rows.size()) + 1;
}

int ValuesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ValuesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) return {};
    const int column = index.column();
    // The day is aligned left and every number right, in both roles.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(column == Data ? Qt::AlignLeft | Qt::AlignVCenter
                                                                : Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // The new-row line shows its RN at all times. A cell not yet set is blank. A set number gives
    // plain text to an editor and formatted text to the display, while a set day always gives its
    // display text.
    if (isNewRowLine(index.row())) {
        if (column == RNTitolo) return QString::number(m_rn);
        if (!m_pendingSet[static_cast<std::size_t>(column)]) return QString();
        return role == Qt::EditRole && column != Data ? plainNumber(fieldOf(m_pending, column))
                                                      : shownText(m_pending, column, m_rn);
    }
    const store::ValueRow& r = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return shownText(r, column, m_rn);
    // The Edit role gives the editor plain text: dayText for the day, and for numbers plainNumber
    // without grouping separators.
    if (column == Data) return base::dayText(r.data);
    if (column == RNTitolo) return QString::number(m_rn);
    return plainNumber(fieldOf(r, column));
}

QVariant ValuesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // The vertical header marks only the new-row line, with "*".
    if (orientation == Qt::Vertical) return isNewRowLine(section) ? QStringLiteral("*") : QString();
    return caption(section);
}

Qt::ItemFlags ValuesModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Editability comes from kColumns alone, so RN Titolo and Diff. % stay read-only on the
    // new-row line as well.
    if (kColumns[index.column()].editable) f |= Qt::ItemIsEditable;
    return f;
}

bool ValuesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const int column = index.column();
    const QString text = value.toString().trimmed();
    const bool newLine = isNewRowLine(index.row());
    // On a stored row, text equal to the current edit text writes nothing and returns false. The
    // new-row line always goes on, so a cell that was cleared can be set again.
    if (!newLine && text == data(index, Qt::EditRole).toString()) return false;  // nothing changed

    // The work is done on a copy, so m_rows stays unchanged unless the store accepts the row.
    store::ValueRow edited = newLine ? m_pending : m_rows[static_cast<std::size_t>(index.row())];
    const QString quoted = QStringLiteral("\"") + text + QStringLiteral("\"");
    const QString where = QStringLiteral(" nella colonna \"") + caption(column) + QStringLiteral("\"");
    if (column == Data) {
        store::GridColumn dayColumn;
        dayColumn.name = QStringLiteral("Data");
        dayColumn.type = store::FieldType::Date;
        // The text is parsed as a Date grid column. Text that gives no valid date is refused with
        // the gg/mm/aaaa message.
        const Result<QVariant> day = store::cellValueFromText(dayColumn, text);
        if (!day || !day->toDate().isValid()) {
            return m_editError.refuse(makeError(
                (QStringLiteral("il valore ") + quoted + where + QStringLiteral(" non è una data (gg/mm/aaaa)."))
                    .toStdString()));
        }
        edited.data = base::toDaySerial(day->toDate());
    } else {
        // Empty text counts as 0. A number beyond the float range is refused before the cast:
        // "1e39" parses, but it is larger than about 3.4e38.
        std::optional<double> number = text.isEmpty() ? std::optional<double>(0.0) : base::parseNumberText(text);
        if (!number || std::fabs(*number) > std::numeric_limits<float>::max())
            return m_editError.refuse(
                makeError((QStringLiteral("il valore ") + quoted + where + QStringLiteral(" non è un numero.")).toStdString()));
        field(edited, column) = static_cast<float>(*number);
    }

    if (newLine) {
        // Kept in the line until the user leaves it: a day typed first must not become a row of
        // zeros before its close is typed.
        m_pending = edited;
        // A number cell cleared to empty stores 0 but counts as unset again, so it shows blank
        // and, for the close, commitNewRow names it as missing.
        m_pendingSet[static_cast<std::size_t>(column)] = !(column != Data && text.isEmpty());
        Q_EMIT dataChanged(index, index);
        return true;
    }

    // The day stored before the edit is passed on, so the store can find the row even when the
    // edit changed the day itself.
    const std::int64_t original = m_rows[static_cast<std::size_t>(index.row())].data;
    const Result<store::ValueRow> written =
        store::writeValueRow(*m_state.dataDb, m_rn, original, edited, column == Chiusura);
    if (!written) return m_editError.refuse(written.error());
    // The row returned by the store replaces the local copy, and dataChanged covers every column
    // of the row rather than only the edited cell.
    m_rows[static_cast<std::size_t>(index.row())] = *written;
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}

bool ValuesModel::hasPendingRow() const {
    // True only when a security is shown and at least one cell of the line has been set.
    return m_rn != 0 && std::find(m_pendingSet.begin(), m_pendingSet.end(), true) != m_pendingSet.end();
}

Result<bool> ValuesModel::commitNewRow() {
    if (!hasPendingRow()) return false;
    QStringList missing;
    for (const int column : {Data, Chiusura}) {
        if (!m_pendingSet[static_cast<std::size_t>(column)])
            missing << QStringLiteral("\"") + caption(column) + QStringLiteral("\"");
    }
    // For example, with only Apertura typed, the message reads "mancano "Data:" e "Val./Close:"",
    // using the captions with their colons.
    if (!missing.isEmpty()) {
        const QString verb = missing.size() > 1 ? QStringLiteral("mancano ") : QStringLiteral("manca ");
        return makeError(
            (QStringLiteral("la nuova riga non è stata salvata: ") + verb + missing.join(QStringLiteral(" e ")) + ".")
                .toStdString(),
            "Valori");
    }
    // With std::nullopt as the original day, the row is written as a new one rather than as a
    // change to a stored day.
    const Result<store::ValueRow> written = store::writeValueRow(*m_state.dataDb, m_rn, std::nullopt, m_pending, true);
    if (!written) return written.error();
    // The typed line becomes the stored row in place and a fresh new-row line appears below it, so
    // the view's current cell stays on the day just written.
    const int at = static_cast<int>(m_rows.size());
    // With 250 stored rows the line is row 250. The pushed row takes index 250 and a fresh line
    // appears at 251, so only row 251 is inserted and row 250 is repainted by the dataChanged
    // below. The new row is added at the end, not placed by its day.
    beginInsertRows({}, at + 1, at + 1);
    m_rows.push_back(*written);
    m_pending = {};
    std::fill(m_pendingSet.begin(), m_pendingSet.end(), false);
    endInsertRows();
    Q_EMIT dataChanged(index(at, 0), index(at, ColumnCount - 1));
    return true;
}

void ValuesModel::sortBy(int column, bool descending) {
    if (column < 0 || column >= ColumnCount) return;
    beginResetModel();
    // A stable sort with a model reset. For Data and RNTitolo the key is the day, since every row
    // shares the RN. Equal keys fall back to the day in the same direction, and the new-row line
    // is not in m_rows, so it stays at the foot.
    std::stable_sort(m_rows.begin(), m_rows.end(), [column, descending](const store::ValueRow& a, const store::ValueRow& b) {
        const auto key = [column](const store::ValueRow& r) {
            return column == Data || column == RNTitolo ? static_cast<double>(r.data) : static_cast<double>(fieldOf(r, column));
        };
        if (key(a) != key(b)) return descending ? key(a) > key(b) : key(a) < key(b);
        return descending ? a.data > b.data : a.data < b.data;
    });
    endResetModel();
}

Result<void> ValuesModel::deleteRows(std::vector<int> modelRows) {
    // Rows are handled from the highest down without duplicates, so removing one never shifts an
    // index still to be deleted. For example, {2,5,5} becomes {5,2}.
    std::sort(modelRows.begin(), modelRows.end(), std::greater<>());
    modelRows.erase(std::unique(modelRows.begin(), modelRows.end()), modelRows.end());
    for (const int row : modelRows) {
        if (row < 0 || row >= static_cast<int>(m_rows.size())) continue;  // the new-row line
        const Result<void> deleted =
            store::deleteValueRow(*m_state.dataDb, m_rn, m_rows[static_cast<std::size_t>(row)].data);
        // Stops at the first store failure. The rows already removed stay removed in both the
        // store and the model.
        if (!deleted) return deleted;
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    }
    return {};
}

// ---- ValuesWindow -----------------------------------------------------------------------------------

ValuesWindow::ValuesWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_main(main), m_state(state), m_prompter(prompter), m_guard(state) {
    setObjectName("frmValori");
    setWindowTitle("Modifica/Inserimento di tutti i Valori ...");
    auto* layout = new QVBoxLayout(this);

    // The navigator over the securities.
    auto* upper = new QGroupBox("Selezione Titolo:", this);
    auto* fields = new QGridLayout(upper);
    // Each field is a read-only line edit with its label in column 0, so the security is shown,
    // never edited here.
    auto addField = [&](const char* name, const QString& label, int row) {
        auto* edit = new QLineEdit(upper);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        fields->addWidget(new QLabel(label, upper), row, 0);
        fields->addWidget(edit, row, 1);
        return edit;
    };
    m_nome = addField("Nome", "Nome:", 0);
    m_paniere = addField("Paniere", "Paniere:", 1);
    m_tipo = addField("Tipo", "Tipo:", 2);
    m_find = new QPushButton("&Cerca un Titolo", upper);
    m_find->setObjectName("cercaTitolo");
    m_find->setAutoDefault(false);
    fields->addWidget(m_find, 0, 2);

    // Fills m_nav and m_counter. Each button passes its index to moveBy.
    QFrame* navigator = buildRecordNavigator(upper, m_nav, m_counter, [this](int which) { moveBy(which); });
    fields->addWidget(navigator, 3, 0, 1, 3);
    layout->addWidget(upper);

    // The values of the current security.
    auto* lower = new QGroupBox("Valori del Titolo Corrente:", this);
    auto* grid = new QVBoxLayout(lower);
    m_model = new ValuesModel(state, this);
    m_model->setEditErrorSink(
        [this](const Error& error) { m_prompter.error(this, m_state.appTitle, error, kDataErrorLead); });
    m_table = new QTableView(lower);
    m_table->setObjectName("grdDataGrid");
    m_table->setModel(m_model);
    setUpGridView(m_table);
    QHeaderView* header = m_table->horizontalHeader();
    // The Shift state recorded by eventFilter at the mouse press is used once and reset, so a
    // later click without a recorded press sorts in ascending order.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        const bool descending = m_shiftAtPress;
        m_shiftAtPress = false;
        sortBy(section, descending);
    });
    // Mouse presses on the header reach its viewport, not the header itself, so the filter goes
    // there.
    header->viewport()->installEventFilter(this);
    m_table->installEventFilter(this);
    for (int c = 0; c < ValuesModel::ColumnCount; ++c)
        applyColumnWidth(m_table, c, ValuesModel::widthTwips(c), twipsPerPixel());
    // Hidden because every row of the grid has the same RN.
    m_table->setColumnHidden(ValuesModel::RNTitolo, true);
    // The minimum width is the row header, the frame on both sides and 40 pixels, plus every
    // visible column.
    int tableWidth = m_table->verticalHeader()->sizeHint().width() + 2 * m_table->frameWidth() + 40;
    for (int c = 0; c < ValuesModel::ColumnCount; ++c)
        if (!m_table->isColumnHidden(c)) tableWidth += m_table->columnWidth(c);
    m_table->setMinimumWidth(tableWidth);
    grid->addWidget(m_table, 1);
    // Leaving the new-row line for another row stores it; moving between its cells does not.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Only a move to another row counts as leaving the line. Moving between the line's
                // own cells keeps it pending.
                if (previous.isValid() && m_model->isNewRowLine(previous.row()) && current.row() != previous.row())
                    leaveNewRow();
            });
    auto* hint = new QLabel(kSortHint, lower);
    hint->setObjectName("notaOrdinamento");
    grid->addWidget(hint);
    layout->addWidget(lower, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton("&Chiudi", this);
    m_close->setObjectName("chiudi");
    m_close->setAutoDefault(false);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // The picker answers in mode kPickValuesPosition, and the target registered below moves the
    // navigator to the picked RN.
    connect(m_find, &QPushButton::clicked, this, [this] { m_main.picker().pick(kPickValuesPosition, this); });
    connect(m_close, &QPushButton::clicked, this, &ValuesWindow::closeWindow);
    m_main.picker().registerTarget(
        kPickValuesPosition, [this](const PickedSecurity& s) { positionOn(s.rn); }, this);

    reloadList();
    int start = 0;
    // Starts on the app's current security when it is in the list, otherwise on the first entry.
    if (m_state.currentSecurityRN != 0) {
        for (std::size_t i = 0; i < m_list.size(); ++i)
            if (m_list[i].rn == m_state.currentSecurityRN) start = static_cast<int>(i);
    }
    showRow(start);
}

ValuesWindow::~ValuesWindow() = default;

std::int32_t ValuesWindow::currentRN() const {
    // Gives 0 while m_index is -1, that is, with an empty list.
    return m_index >= 0 && m_index < count() ? m_list[static_cast<std::size_t>(m_index)].rn : 0;
}

void ValuesWindow::reloadList() {
    auto list = store::listSecurities(*m_state.dataDb);
    // On failure the previous list is kept and only the error is shown.
    if (!list) {
        m_prompter.error(this, m_state.appTitle, list.error());
        return;
    }
    m_list = std::move(*list);
}

void ValuesWindow::leaveNewRow() {
    const Result<bool> stored = m_model->commitNewRow();
    if (!stored) m_prompter.error(this, m_state.appTitle, stored.error(), kDataErrorLead);
}

void ValuesWindow::showRow(int index) {
    // The line being typed belongs to the security shown until now.
    if (m_model->hasPendingRow()) leaveNewRow();
    if (m_list.empty()) {
        m_index = -1;
        m_nome->clear();
        m_paniere->clear();
        m_tipo->clear();
    } else {
        // Clamped, so a position past the end shows the last security.
        m_index = std::clamp(index, 0, count() - 1);
        const store::SecurityListEntry& e = m_list[static_cast<std::size_t>(m_index)];
        m_nome->setText(e.nome.trimmed());
        m_paniere->setText(e.paniere.trimmed());
        m_tipo->setText(e.tipo.trimmed());
        m_state.securityChanged(e.rn);
    }
    // With an empty list this reads "Record: 0 di 0", since m_index is -1.
    m_counter->setText("Record: " + QString::number(position()) + " di " + QString::number(count()));
    for (QToolButton* b : m_nav) b->setEnabled(!m_list.empty());

    // The sort indicator is cleared because the rows are read again in their stored order.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    const Result<void> read = m_model->setSecurity(currentRN());
    if (!read) m_prompter.error(this, m_state.appTitle, read.error());
    // On the last row of values, as the series is usually extended at its end.
    const int last = static_cast<int>(m_model->rows().size()) - 1;
    if (last >= 0) {
        const QModelIndex at = m_model->index(last, ValuesModel::Data);
        // Sets the current cell without selecting it.
        m_table->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
        m_table->scrollTo(at);
    }
}

void ValuesWindow::positionOn(std::int32_t rn) {
    // The list is read again, so a security added meanwhile can be found. An RN that is not found
    // leaves found at 0, the first entry.
    reloadList();
    int found = 0;
    for (std::size_t i = 0; i < m_list.size(); ++i)
        if (m_list[i].rn == rn) found = static_cast<int>(i);
    showRow(found);
}

void ValuesWindow::moveBy(int which) {
    if (m_list.empty()) return;
    // Any value other than 0, 1 or 2 goes to the last entry. Moves past either end are clamped:
    // previous from index 0 gives -1, then 0.
    int to = count() - 1;
    switch (which) {
    case 0: to = 0; break;
    case 1: to = m_index - 1; break;
    case 2: to = m_index + 1; break;
    default: break;
    }
    showRow(std::clamp(to, 0, count() - 1));
}

void ValuesWindow::sortBy(int column, bool descending) {
    if (column < 0 || column >= ValuesModel::ColumnCount) return;
    m_model->sortBy(column, descending);
    // Keeps the header indicator in step with the model's order.
    m_table->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool ValuesWindow::deleteSelectedRows() {
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    std::vector<int> rows;
    // Only wholly selected rows count, and the new-row line is left out. The result is true
    // whenever deletion was tried, even if it failed.
    for (const QModelIndex& i : selected)
        if (!m_model->isNewRowLine(i.row())) rows.push_back(i.row());
    if (rows.empty()) return false;
    const Result<void> deleted = m_model->deleteRows(rows);
    if (!deleted) m_prompter.error(this, m_state.appTitle, deleted.error());
    return true;
}

bool ValuesWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table->horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Only records Shift at the press; the event still goes on to the header.
        m_shiftAtPress = static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier);
    } else if (watched == m_table && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
               !m_table->selectionModel()->selectedRows().isEmpty()) {
        // Delete is consumed here only when whole rows are selected. Otherwise the key goes on to
        // the view.
        deleteSelectedRows();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ValuesWindow::closeEvent(QCloseEvent* event) {
    // A typed line is committed on close. Its error is shown, but the window still closes.
    if (m_model->hasPendingRow()) leaveNewRow();
    QWidget::closeEvent(event);
}

void ValuesWindow::closeWindow() {
    // Inside an MDI sub-window the frame is closed rather than just this widget.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->close();
    } else {
        close();
    }
}

}  // namespace kalviren::gui
