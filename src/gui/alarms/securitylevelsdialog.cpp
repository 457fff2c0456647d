/*
 * Backs the window that edits the levels of one security. SecurityLevelsModel holds the rows read
 * through the alarms query, followed by one extra new-row line, and turns each accepted cell edit
 * into an immediate database write before showing the level as stored. SecurityLevelsDialog places
 * the model in a table view above a legend of the type and switch codes and sizes the grid from
 * the columns' twip widths. It reads the rows again after a header sort or a deletion. Its event
 * filter records Shift at a header press and turns the Delete key into row deletion.
 * openSecurityLevels checks the database, the security and the command tip before running the
 * dialog modally.
 */
#include "alarms/securitylevelsdialog.h"

#include "widgets/columnwidth.h"
#include "widgets/fixedfont.h"

#include "app/mainwindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace kalviren::gui {

namespace {

using T = store::FieldType;

// Captions and widths in twips of the columns, in the query's order; RN Titolo and the level's RN
// are hidden.
struct ColumnLayout {
    const char* caption;
    int twips;
};
// The entries are applied by position to the query's columns; the last one, with no caption and
// zero width, makes applyLayout hide its column.
constexpr ColumnLayout kLayout[] = {
    {"Tipo:", 600}, {"RN Titolo:", 300}, {"Valore:", 900}, {"Note:", 3800},
    {"Attivo:", 600}, {"Scattato:", 750}, {"", 0},
};

// Lines ending in ':' become bold headings in the dialog; the others are set in a fixed-pitch
// font.
const char* const kLegend[] = {
    "Tipo di Allarme:",
    "<     --->  Allarme Stop Loss se il Prezzo è minore del Valore impostato",
    "<=   --->  Allarme Stop Loss se il Prezzo è minore o uguale al Valore impostato",
    ">     --->  Allarme Take Profit se il Prezzo è maggiore del Valore impostato",
    ">=   --->  Allarme Take Profit se il Prezzo è maggiore o uguale al Valore impostato",
    "Allarme Attivo:",
    "0     --->  Allarme disattivato (digitare 1 per attivare l'Allarme)",
    "1     --->  Allarme attivo (digitare 0 per disattivare l'Allarme)",
    "Allarme Scattato:",
    "0     --->  Allarme non ancora scattato",
    "1     --->  Allarme già scattato (digitare 0 per ripristinare l'Allarme)",
};

// The switches show as the 1 and 0 the legend speaks of.
QString shownText(const store::GridColumn& column, const QVariant& cell, bool editing) {
    // An invalid cell shows empty rather than 0; any valid value shows as 1 or 0 by its truth.
    if (column.type == T::Boolean) return cell.isValid() ? QString(cell.toBool() ? "1" : "0") : QString();
    // The edit role gets the edit form of the value, which setData also compares with the typed
    // text to skip unchanged edits.
    return editing ? store::cellEditText(column.type, cell) : store::cellText(column.type, cell);
}

// Twips per pixel at the widget's screen. An inch is 1440 twips, so at 96 logical dpi a pixel is
// 15 twips and a 600-twip column is 40 pixels. A missing screen or a non-positive dpi falls back
// to 96.
double twipsPerPixelOf(const QWidget* w) {
    const QScreen* s = w->screen();
    const double dpi = s && s->logicalDotsPerInch() > 0 ? s->logicalDotsPerInch() : 96.0;
    return 1440.0 / dpi;
}

}  // namespace

// ---- SecurityLevelsModel ----------------------------------------------------------------------------

SecurityLevelsModel::SecurityLevelsModel(app::AppState& state, std::int32_t securityRN, QObject* parent)
    : QAbstractTableModel(parent), m_state(state), m_securityRN(securityRN), m_query(alarms::securityLevelsQuery(securityRN)) {
    // Stops at the shorter of the two lists, so any column beyond the layout keeps the caption and
    // width the query gave it.
    for (std::size_t i = 0; i < m_query.columns.size() && i < std::size(kLayout); ++i) {
        m_query.columns[i].caption = QString::fromUtf8(kLayout[i].caption);
        m_query.columns[i].widthTwips = kLayout[i].twips;
    }
}

Result<void> SecurityLevelsModel::read(std::optional<store::GridSort> sort) {
    store::GridView view;
    view.sort = sort;
    // The rows are fetched before the reset, so a failed read returns early without touching
    // m_rows or m_sort, and the view keeps the old levels.
    auto rows = store::readGridRows(*m_state.dataDb, m_query, view);
    if (!rows) return rows.error();
    beginResetModel();
    m_rows = std::move(*rows);
    m_sort = sort;
    endResetModel();
    return {};
}

std::int32_t SecurityLevelsModel::levelAt(int row) const {
    // Rows outside the levels, including the new-row line, give 0, which callers treat as no
    // level.
    if (row < 0 || row >= levelCount()) return 0;
    const int rn = m_query.columnIndex(u"RN");
    return static_cast<std::int32_t>(m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(rn)].toLongLong());
}

// One row more than the levels: the last row is the new-row line where a new level is typed.
int SecurityLevelsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : levelCount() + 1; }

int SecurityLevelsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_query.columns.size());
}

QVariant SecurityLevelsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const store::GridColumn& column = m_query.columns[static_cast<std::size_t>(index.column())];
    // Alignment is answered before the new-row check, so the new-row line aligns like the stored
    // rows. Tipo is centred and numeric types are right-aligned.
    if (role == Qt::TextAlignmentRole) {
        if (column.name == "Tipo") return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        const bool number = column.type == T::Single || column.type == T::Long || column.type == T::AutoKey;
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // The new-row line has no cells in m_rows; it shows empty text for both display and edit.
    if (isNewRowLine(index.row())) return QString();
    const QVariant& cell = m_rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    return shownText(column, cell, role == Qt::EditRole);
}

QVariant SecurityLevelsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Only the new-row line gets a row header, the '*' marker.
    if (orientation == Qt::Vertical) return isNewRowLine(section) ? QString("*") : QString();
    if (section < 0 || section >= columnCount()) return {};
    return m_query.columns[static_cast<std::size_t>(section)].headerText();
}

Qt::ItemFlags SecurityLevelsModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Editability depends only on the column's locked flag, so the new-row line is editable in the
    // same columns as stored rows.
    if (!m_query.columns[static_cast<std::size_t>(index.column())].locked) f |= Qt::ItemIsEditable;
    return f;
}

// Copies the stored values of `level` into the cells of an existing row. The lambda finds each
// column by name and skips any the query does not include.
void SecurityLevelsModel::showLevel(std::size_t row, const alarms::Level& level) {
    store::GridRow& cells = m_rows[row];
    const auto set = [&](const char16_t* name, QVariant value) {
        const int c = m_query.columnIndex(QStringView(name));
        if (c >= 0) cells[static_cast<std::size_t>(c)] = std::move(value);
    };
    set(u"Tipo", level.tipo);
    set(u"RNTitolo", static_cast<qlonglong>(level.securityRN));
    set(u"Valore", level.valore);
    set(u"Note", level.note);
    set(u"Attivo", level.attivo);
    set(u"Scattato", level.scattato);
    set(u"RN", static_cast<qlonglong>(level.rn));
}

bool SecurityLevelsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const store::GridColumn& column = m_query.columns[static_cast<std::size_t>(index.column())];
    const QString text = value.toString();
    // Typing the current text again is no edit. Returning false avoids a database write, and on
    // the new-row line it avoids creating a level from an unchanged empty cell.
    if (text == data(index, Qt::EditRole).toString()) return false;  // nothing changed
    const auto field = alarms::levelFieldOfColumn(column.name);
    // Columns that map to no level field are refused without a message.
    if (!field) return false;
    // The text is converted to the column's type before any write; a conversion error is reported
    // through m_editError.
    Result<QVariant> typed = store::cellValueFromText(column, text);
    if (!typed) return m_editError.refuse(typed.error());

    // The first value typed on the new-row line creates the level with that one field set. The
    // returned level is appended as a new row just above the new-row line.
    if (isNewRowLine(index.row())) {
        auto added = alarms::addLevelFromNewRow(*m_state.dataDb, m_securityRN, *field, *typed);
        if (!added) return m_editError.refuse(added.error());
        const int row = levelCount();
        beginInsertRows({}, row, row);
        m_rows.emplace_back(m_query.columns.size());
        showLevel(static_cast<std::size_t>(row), *added);
        endInsertRows();
        // The '*' header moves down one line, so both headers are refreshed: with 4 levels, rows 4
        // and 5.
        Q_EMIT headerDataChanged(Qt::Vertical, row, row + 1);
        return true;
    }

    const std::int32_t rn = levelAt(index.row());
    Result<alarms::Level> stored = makeError("");
    // A type edit goes through writeLevelTypeWithNote with the raw text, and the level it returns
    // is shown as is. Other fields are written first and then read back, so the row shows what the
    // database stored.
    if (*field == alarms::LevelField::Tipo) {
        stored = alarms::writeLevelTypeWithNote(*m_state.dataDb, rn, text);
    } else {
        const Result<void> written = alarms::writeLevelField(*m_state.dataDb, rn, *field, *typed);
        if (!written) return m_editError.refuse(written.error());
        auto level = alarms::readLevel(*m_state.dataDb, rn);
        // A level missing at read-back is reported as not found instead of being shown.
        if (!level) stored = level.error();
        else if (!*level) stored = makeError("Stop Loss o Take Profit non trovato in Archivio.");
        else stored = **level;
    }
    if (!stored) return m_editError.refuse(stored.error());
    showLevel(static_cast<std::size_t>(index.row()), *stored);
    // The whole row is signalled as changed, because a type edit also changes the note cell.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

// ---- SecurityLevelsDialog ---------------------------------------------------------------------------

SecurityLevelsDialog::SecurityLevelsDialog(app::AppState& state, Prompter& prompter, std::int32_t securityRN,
                                           QWidget* parent)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_guard(state) {
    setObjectName("frmSLeTPTitolo");
    setWindowTitle("Modifica/Inserimento degli Stop Loss e Take Profit del Titolo ...");
    setModal(true);

    // Edit errors from setData appear as error messages over the dialog, led by kEditErrorLead.
    m_model = new SecurityLevelsModel(state, securityRN, this);
    m_model->setEditErrorSink([this](const Error& error) {
        m_prompter.error(this, app::appTitle(), error, kEditErrorLead);
    });

    m_view = new QTableView(this);
    m_view->setModel(m_model);
    setUpGridView(m_view);
    QHeaderView* header = m_view->horizontalHeader();
    // sectionClicked carries no keyboard modifiers, so the Shift state saved by the event filter
    // at mouse press chooses descending order. It is cleared after use, so a click with no
    // recorded press sorts ascending.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        const bool descending = m_shiftAtPress;
        m_shiftAtPress = false;
        sortBy(section, descending);
    });
    // The filter on the header's viewport sees the press before the click arrives; the filter on
    // the view catches Delete.
    header->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);

    auto* legend = new QVBoxLayout;
    legend->setSpacing(1);
    for (const char* line : kLegend) {
        auto* label = new QLabel(QString::fromUtf8(line), this);
        const bool title = QString::fromUtf8(line).endsWith(':');
        QFont font = label->font();
        if (title) {
            font.setBold(true);
        } else {  // the arrows line up
            // The fixed-pitch font takes the label's point size. A font sized in pixels reports a
            // non-positive point size and keeps the fixed font's own size.
            const qreal size = font.pointSizeF();
            font = fixedPitchFont();
            if (size > 0) font.setPointSizeF(size);
        }
        label->setFont(font);
        legend->addWidget(label);
    }

    m_close = new QPushButton("&Chiudi", this);
    // Not auto-default, so pressing Enter in the grid does not trigger Chiudi and close the
    // dialog.
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addLayout(legend);
    layout->addLayout(buttons);
    // Because applyLayout gives the view a fixed size, the dialog sizes itself to its contents and
    // cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A failed first read is reported, but the dialog still opens, showing only the new-row line.
    if (const Result<void> read = m_model->read(std::nullopt); !read)
        m_prompter.error(this, app::appTitle(), read.error());
    applyLayout();
}

SecurityLevelsDialog::~SecurityLevelsDialog() = default;

void SecurityLevelsDialog::applyLayout() {
    const double perPixel = twipsPerPixelOf(this);
    // The starting width is the row header, both frame edges and a 24-pixel allowance; the pixel
    // width of each visible column is then added.
    int width = m_view->verticalHeader()->width() + 2 * m_view->frameWidth() + 24;
    const auto& columns = m_model->query().columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int c = static_cast<int>(i);
        // A column is hidden when the query marks it hidden or its layout width is 0.
        m_view->setColumnHidden(c, columns[i].hidden || columns[i].widthTwips == 0);
        if (m_view->isColumnHidden(c)) continue;
        applyColumnWidth(m_view, c, static_cast<int>(columns[i].widthTwips), perPixel);
        width += m_view->columnWidth(c);
    }
    // The height is fixed at 12 default row heights whatever the number of levels; further rows
    // scroll.
    m_view->setFixedSize(width, 12 * m_view->verticalHeader()->defaultSectionSize());
}

bool SecurityLevelsDialog::sortBy(int column, bool descending) {
    if (column < 0 || column >= m_model->columnCount()) return false;
    const Result<void> read = m_model->read(store::GridSort{column, descending});
    // A failed read keeps the old rows and leaves the sort indicator where it was.
    if (!read) {
        m_prompter.error(this, app::appTitle(), read.error());
        return false;
    }
    m_view->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Applied again after each read, because a model reset can drop the view's hidden columns and
    // widths.
    applyLayout();
    return true;
}

bool SecurityLevelsDialog::deleteSelectedRows() {
    // Only whole selected rows count. The new-row line maps to 0 and is skipped, so selecting only
    // that line deletes nothing and returns false.
    QModelIndexList selected = m_view->selectionModel()->selectedRows();
    std::vector<std::int32_t> levels;
    for (const QModelIndex& index : selected)
        if (const std::int32_t rn = m_model->levelAt(index.row())) levels.push_back(rn);
    if (levels.empty()) return false;
    // Deletion stops at the first failure. Levels deleted before it stay deleted, and the rows are
    // read again anyway.
    for (const std::int32_t rn : levels) {
        const auto deleted = alarms::deleteLevel(*m_state.dataDb, rn);
        if (!deleted) {
            m_prompter.error(this, app::appTitle(), deleted.error());
            break;
        }
    }
    // The cursor goes to the topmost selected row, clamped to the last row. With 6 levels,
    // deleting rows 4 and 5 leaves rows 0 to 4, so the cursor lands on row 4, the new-row line.
    const int first = std::min_element(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) {
                          return a.row() < b.row();
                      })->row();
    // Read again with the current sort, so the order the user chose is kept.
    if (const Result<void> read = m_model->read(m_model->sort()); !read)
        m_prompter.error(this, app::appTitle(), read.error());
    applyLayout();
    m_view->setCurrentIndex(m_model->index(std::min(first, m_model->rowCount() - 1), 0));
    return true;
}

bool SecurityLevelsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view->horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Only records the Shift state and lets the press go on to the header.
        m_shiftAtPress = static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier);
    } else if (watched == m_view && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
               !m_view->selectionModel()->selectedRows().isEmpty()) {
        // Delete with whole rows selected is consumed here, so the view does not handle the key.
        // Without a row selection the key goes on.
        deleteSelectedRows();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool openSecurityLevels(CommandTipper& tipper, app::AppState& state, Prompter& prompter, std::int32_t securityRN,
                        QWidget* parent) {
    // Nothing opens without a data database or with a non-positive record number.
    if (!state.dataDb || securityRN <= 0) return false;
    // The command tip can cancel before the dialog is built.
    if (!tipper.check(2, "04.01.01.01", parent)) return false;
    // The dialog is built on the stack and run modally; its DataWindowGuard lasts until exec
    // returns.
    SecurityLevelsDialog dialog(state, prompter, securityRN, parent);
    dialog.exec();
    return true;
}

bool openSecurityLevels(MainWindow& main, app::AppState& state, Prompter& prompter, std::int32_t securityRN) {
    return openSecurityLevels(main.tipper(), state, prompter, securityRN, &main);
}

}  // namespace kalviren::gui
