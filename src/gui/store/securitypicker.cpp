/*
 * Runs the security chooser, which can be shown modally through pick or modelessly through
 * showFor. It offers an alphabetical combo list with free-text search and a tree of group nodes,
 * both filled from one snapshot of the data database. prepare builds the lists only when they are
 * not loaded, and they are kept until unload or a stale-marking pick. Every choice, made by Enter
 * in the list, a double click or Seleziona, goes through finish: it looks the security up again,
 * tells the app state, runs the effect of the current mode, closes the dialog and emits picked.
 * The tree position of the last choice is kept so that treeNeighbour can step to an adjacent leaf.
 */
#include "store/securitypicker.h"

#include "app/appstate.h"
#include "widgets/fixedfont.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace kalviren::gui {

namespace {

// Both list items and tree items carry the security's rn in this role; 0 marks a grouping node
// that chooses nothing.
constexpr int kRnRole = Qt::UserRole;
// treeNeighbour compares a parent node's text with this to decide whether to add flagOffset.
constexpr char kTradingFlagGroup[] = "Tutti i Titoli con Flag per il Trading";

// Every node of the tree, parents before their children, in the order they are shown.
std::vector<QTreeWidgetItem*> treeNodes(QTreeWidget* tree) {
    // QTreeWidgetItemIterator walks the tree in pre-order, including collapsed children.
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) nodes.push_back(*it);
    return nodes;
}

const QString kCaption = QStringLiteral("Selezionare il Titolo Desiderato ...");
// Used as the title when the mode is kPickDeleteGroup.
const QString kDeleteGroupCaption = QStringLiteral("Selezionare un Titolo qualunque del Paniere da Eliminare ...");
// The title of the three input prompts in createLevel.
const QString kLevelCaption = QStringLiteral("Creazione nuovo SL o TP ...");

// m_pictures is indexed by the enum's underlying value.
std::size_t pictureIndex(store::PickerPicture p) { return static_cast<std::size_t>(p); }

// The leaf pictures, drawn here: a red flag for the trading flag, a rising line for a stock, bars
// for an index, a coin for a currency, a pie for a fund.
QIcon drawnPicture(store::PickerPicture picture) {
    // A 16 by 16 transparent pixmap, so that only the drawn shapes show.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case store::PickerPicture::Trading: {
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.drawLine(QPointF(3.5, 1.5), QPointF(3.5, 15));
        QPainterPath flag;
        flag.moveTo(4, 2);
        flag.lineTo(14, 5);
        flag.lineTo(4, 9);
        flag.closeSubpath();
        p.fillPath(flag, QColor(210, 30, 30));
        break;
    }
    case store::PickerPicture::Stock:
        p.setPen(QPen(QColor(140, 140, 140), 1));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(20, 80, 200), 2));
        p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(6, 8), QPointF(9, 10), QPointF(13, 4)}));
        break;
    case store::PickerPicture::Index:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 140, 60));
        p.drawRect(QRectF(2, 9, 3, 6));
        p.drawRect(QRectF(6.5, 5, 3, 10));
        p.drawRect(QRectF(11, 2, 3, 13));
        break;
    case store::PickerPicture::Currency:
        p.setPen(QPen(QColor(150, 110, 0), 1.5));
        p.setBrush(QColor(240, 195, 40));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawEllipse(QRectF(5, 5, 6, 6));
        break;
    case store::PickerPicture::Fund:
        p.setPen(QPen(QColor(90, 40, 130), 1));
        p.setBrush(QColor(200, 170, 230));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(QColor(120, 50, 170));
        // drawPie takes angles in sixteenths of a degree: the slice starts at 90 degrees and spans
        // 120.
        p.drawPie(QRectF(1.5, 1.5, 13, 13), 90 * 16, 120 * 16);
        break;
    case store::PickerPicture::Other:
    // Folder is drawn here too, but the constructor replaces it with the style's closed-folder
    // icon.
    case store::PickerPicture::Folder:
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(QColor(230, 230, 230));
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        break;
    }
    return QIcon(pm);
}

// The wait pointer for as long as the lists are read and filled.
class WaitPointer {
public:
    // Sets the wait cursor on construction and restores it in the destructor, so every return from
    // build ends the wait.
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

QPushButton* plainButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);  // Enter belongs to the list and the search box, never to a button
    return b;
}

}  // namespace

SecurityPicker::SecurityPicker(app::AppState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_state(state), m_prompter(prompter) {
    setObjectName("frmSelezionaTitolo");
    setWindowTitle(kCaption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);

    layout->addWidget(
        new QLabel("Lista Alfabetica dei Titoli (digitare le iniziali per la ricerca, Enter per selezionare):", this));
    m_list = new QComboBox(this);
    m_list->setEditable(false);
    m_list->setFont(fixedPitchFont());
    m_listModel = new QStandardItemModel(m_list);
    m_list->setModel(m_listModel);
    // Thousands of entries: size the box by a fixed width rather than by measuring every entry.
    m_list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_list->setMinimumContentsLength(60);
    // Uniform item sizes let the popup skip measuring each of the many rows.
    auto* popup = new QListView(m_list);
    popup->setUniformItemSizes(true);
    m_list->setView(popup);
    // The filter catches Enter on the list so that it chooses the current entry.
    m_list->installEventFilter(this);
    layout->addWidget(m_list);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel("Testo libero da cercare:", this));
    m_search = new QLineEdit(this);
    searchRow->addWidget(m_search, 1);
    m_find = plainButton("&Cerca", this);
    m_findNext = plainButton("&Trova Successivo", this);
    searchRow->addWidget(m_find);
    searchRow->addWidget(m_findNext);
    layout->addLayout(searchRow);

    auto* treeLabel = new QLabel(
        "Seleziona con un Doppio Click il Titolo dal Portafoglio o dai Raggruppamenti (definiti dal campo Paniere):",
        this);
    treeLabel->setWordWrap(true);
    layout->addWidget(treeLabel);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setMinimumHeight(300);
    layout->addWidget(m_tree, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_select = plainButton("&Seleziona", this);
    m_select->setToolTip("Conferma la selezione del Titolo corrente ed esci");
    m_cancel = plainButton("&Annulla", this);
    m_cancel->setToolTip("Annullamento Operazione ed Uscita");
    buttons->addWidget(m_select);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // Each picture slot is filled by casting its index to the enum.
    for (std::size_t i = 0; i < m_pictures.size(); ++i) m_pictures[i] = drawnPicture(static_cast<store::PickerPicture>(i));
    m_pictures[pictureIndex(store::PickerPicture::Folder)] = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Swapped in by itemExpanded, and swapped back to the closed folder by itemCollapsed.
    m_openFolder = style()->standardIcon(QStyle::SP_DirOpenIcon);

    connect(m_find, &QPushButton::clicked, this, &SecurityPicker::onFind);
    // Enter in the search box searches from the top, as Cerca does.
    connect(m_search, &QLineEdit::returnPressed, this, &SecurityPicker::onFind);
    connect(m_findNext, &QPushButton::clicked, this, &SecurityPicker::onFindNext);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { chooseTreeNode(item); });
    // Single selection, so the front item is the only one. With nothing selected, the click does
    // nothing.
    connect(m_select, &QPushButton::clicked, this, [this] {
        const auto selected = m_tree->selectedItems();
        if (!selected.isEmpty()) chooseTreeNode(selected.front());
    });
    // Goes through the reject override, so a showing that is still active ends through finish(0).
    connect(m_cancel, &QPushButton::clicked, this, &SecurityPicker::reject);
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Only grouping nodes (rn 0) switch between the open and closed folder icons.
        if (item->data(0, kRnRole).toInt() == 0) item->setIcon(0, m_openFolder);
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item->data(0, kRnRole).toInt() == 0) item->setIcon(0, m_pictures[pictureIndex(store::PickerPicture::Folder)]);
    });

    resize(720, 560);
}

SecurityPicker::~SecurityPicker() = default;

// An empty effect removes the mode's target. hasContext records whether an owner was given, so
// runTarget can tell an owner that was destroyed from no owner at all.
void SecurityPicker::registerTarget(int mode, std::function<void(const PickedSecurity&)> effect, QObject* context) {
    if (!effect) {
        m_targets.erase(mode);
        return;
    }
    m_targets[mode] = Target{std::move(effect), QPointer<QObject>(context), context != nullptr};
}


// exec blocks until finish calls done. The return value is the chosen rn, or 0 on cancel or a void
// pick.
int SecurityPicker::pick(int mode, QWidget* parent, PortfolioAddition addition) {
    prepare(mode, addition);
    if (parent) {
        // winId forces the native window to exist, so that windowHandle() is non-null for
        // setTransientParent.
        winId();  // the native window, so that it can stay above the caller's
        if (QWindow* caller = parent->window()->windowHandle()) windowHandle()->setTransientParent(caller);
    }
    exec();
    return m_result;
}

// Returns at once; the result arrives through the picked signal.
void SecurityPicker::showFor(int mode, PortfolioAddition addition) {
    prepare(mode, addition);
    show();
    raise();
    activateWindow();
    m_tree->setFocus(Qt::OtherFocusReason);
}

// Resets the result and arms m_active, so that finish runs exactly once per showing.
void SecurityPicker::prepare(int mode, PortfolioAddition addition) {
    m_mode = mode;
    m_addition = addition;
    m_result = 0;
    m_active = true;
    setWindowTitle(mode == kPickDeleteGroup ? kDeleteGroupCaption : kCaption);
    if (!m_loaded) build();
}

void SecurityPicker::build() {
    WaitPointer wait;
    auto snap = store::loadPickerSnapshot(*m_state.dataDb, m_state.currentPortfolio.rn);
    if (!snap) {
        m_prompter.error(this, app::appTitle(), snap.error());
        // m_loaded stays false, so prepare calls build again.
        return;  // an empty picker now; the next showing tries again
    }

    m_entries = std::move(snap->list);
    // The search state is reset, since the old index may not match the new list.
    m_found = -1;
    m_search->clear();
    QList<QStandardItem*> items;
    items.reserve(static_cast<qsizetype>(m_entries.size()));
    for (const store::PickerEntry& e : m_entries) {
        auto* item = new QStandardItem(e.text);
        item->setData(e.rn, kRnRole);
        items.append(item);
    }
    m_listModel->clear();
    // One row per entry in a single column.
    if (!items.isEmpty()) m_listModel->appendColumn(items);
    // The first entry is selected, or none when the list is empty.
    m_list->setCurrentIndex(items.isEmpty() ? -1 : 0);

    m_tree->clear();
    QList<QTreeWidgetItem*> top;
    // makeItem recurses through each node's children, so the tree is as deep as the snapshot.
    for (const store::PickerNode& node : snap->tree) top.append(makeItem(node));
    m_tree->addTopLevelItems(top);

    // Set only after a successful read.
    m_loaded = true;
}

// Builds a node and, recursively, all its children before they are attached to it.
QTreeWidgetItem* SecurityPicker::makeItem(const store::PickerNode& node) const {
    auto* item = new QTreeWidgetItem(QStringList{node.text});
    item->setData(0, kRnRole, node.rn);
    item->setIcon(0, m_pictures[pictureIndex(node.picture)]);
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(node.children.size()));
    for (const store::PickerNode& child : node.children) children.append(makeItem(child));
    item->addChildren(children);
    return item;
}

// Drops both lists; the next prepare rebuilds them from the database.
void SecurityPicker::unload() {
    m_listModel->clear();
    m_entries.clear();
    m_found = -1;
    m_tree->clear();
    m_search->clear();
    m_loaded = false;
}

// Each showing starts with focus in the tree.
void SecurityPicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_tree->setFocus(Qt::OtherFocusReason);
}

bool SecurityPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter is swallowed even when rn is 0, so it never reaches the dialog's own Enter
            // handling. m_treePosition is set to 0 because this choice did not come from the tree,
            // so treeNeighbour then returns 0.
            const int rn = m_list->currentData(kRnRole).toInt();
            if (rn != 0) {
                m_treePosition = 0;
                finish(rn);
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Focus moves to the list, so a following Enter chooses the entry that was found.
void SecurityPicker::selectEntry(int index) {
    m_list->setCurrentIndex(index);
    m_list->setFocus(Qt::OtherFocusReason);
}

// Always searches from entry 0. With no match, m_found becomes 0 and the first entry is selected
// without moving focus.
void SecurityPicker::onFind() {
    if (m_entries.empty()) return;
    const int at = store::findPickerEntry(m_entries, m_search->text(), 0);
    m_found = at < 0 ? 0 : at;
    if (at < 0) {
        m_list->setCurrentIndex(0);
        return;
    }
    selectEntry(at);
}

// Searches after the last match. With no further match, m_found is kept and that entry is selected
// again. Before any search, m_found is -1, so the search starts at 0.
void SecurityPicker::onFindNext() {
    if (m_entries.empty()) return;
    const int at = store::findPickerEntry(m_entries, m_search->text(), m_found + 1);
    if (at >= 0) m_found = at;
    selectEntry(std::max(m_found, 0));
}

// m_treePosition is the 1-based pre-order index of the chosen node; 0 means unknown.
void SecurityPicker::chooseTreeNode(QTreeWidgetItem* item) {
    if (!item) return;
    const int rn = item->data(0, kRnRole).toInt();
    if (rn == 0) return;  // a grouping node chooses nothing
    const std::vector<QTreeWidgetItem*> nodes = treeNodes(m_tree);
    const auto at = std::find(nodes.begin(), nodes.end(), item);
    m_treePosition = at == nodes.end() ? 0 : static_cast<int>(at - nodes.begin()) + 1;
    finish(rn);
}

// Returns the rn of the leaf one step from the last tree choice, or 0. A forward step from a child
// of the trading-flag group adds flagOffset: from position 5 (index 4) with flagOffset 2, the
// target is index 7 and the position becomes 8. Out of range or a grouping node returns 0 and
// leaves the position as it was.
int SecurityPicker::treeNeighbour(int direction, int flagOffset) {
    if (m_treePosition <= 0 || direction == 0) return 0;
    if (!m_loaded) build();
    const std::vector<QTreeWidgetItem*> nodes = treeNodes(m_tree);
    const int current = m_treePosition - 1;
    int target = current + (direction < 0 ? -1 : 1);
    if (direction > 0 && current < static_cast<int>(nodes.size())) {
        const QTreeWidgetItem* parent = nodes[static_cast<std::size_t>(current)]->parent();
        if (parent && parent->text(0) == QLatin1String(kTradingFlagGroup)) target += flagOffset;
    }
    if (target < 0 || target >= static_cast<int>(nodes.size())) return 0;
    const int rn = nodes[static_cast<std::size_t>(target)]->data(0, kRnRole).toInt();
    if (rn == 0) return 0;
    m_treePosition = target + 1;
    return rn;
}

// Esc and Annulla go through finish while a showing is active, so the app state and the picked
// signal are updated.
void SecurityPicker::reject() {
    if (m_active) {
        finish(0);
    } else {
        QDialog::reject();
    }
}

void SecurityPicker::finish(int rn) {
    // Guards against a second call in the same showing, such as a double click followed by Enter.
    if (!m_active) return;
    m_active = false;

    bool unloadAfter = false;
    std::optional<PickedSecurity> chosen;
    if (rn != 0) {
        auto found = store::lookupPickedSecurity(*m_state.dataDb, rn);
        // When no security comes back, whether through an error or because it is absent, chosen
        // stays empty and the lists are marked stale.
        if (!found) m_prompter.error(this, app::appTitle(), found.error());
        else chosen = *found;
        // Deleted since the lists were built: the pick is void and the lists are stale.
        if (!chosen) unloadAfter = true;
    }

    if (chosen) {
        m_state.securityPicked(chosen->rn, store::describeSecurity(*chosen));
        // The effect reports whether the lists must be rebuilt.
        unloadAfter = runEffect(*chosen);
        m_result = chosen->rn;
    } else {
        // A cancelled or void pick clears the current security.
        m_state.securityChanged(0);
        m_result = 0;
    }

    // The mode returns to kPickPlain once the pick is done.
    m_mode = kPickPlain;
    // Ends the exec in pick, with Accepted only when a security was chosen.
    done(m_result != 0 ? QDialog::Accepted : QDialog::Rejected);
    // Marked stale rather than cleared: this may run inside the tree's own double-click handler,
    // and the next showing rebuilds the lists anyway.
    if (unloadAfter) m_loaded = false;
    // Emitted last, once m_result is final, for callers that used showFor.
    Q_EMIT picked(m_result);
}

// Only adding to the portfolio marks the lists stale. The other modes fall through to the target
// registered for the mode.
bool SecurityPicker::runEffect(const PickedSecurity& security) {
    switch (m_mode) {
    case kPickAddToPortfolio: return addToPortfolio(security);
    case kPickNewLevel: createLevel(security); return false;
    default: runTarget(security); return false;
    }
}

bool SecurityPicker::addToPortfolio(const PickedSecurity& security) {
    const std::int32_t portfolio = m_state.currentPortfolio.rn;
    // New rows are numbered after the existing ones: with rowCount 12, the first gets 13.
    const std::int32_t firstNp = m_addition.rowCount + 1;
    Result<void> added;
    if (m_addition.wholeGroup) {
        auto r = store::addGroupToPortfolio(*m_state.dataDb, portfolio, security.rn, firstNp);
        if (!r) added = r.error();
    } else {
        auto r = store::AddSecurityToPortfolio(*m_state.dataDb, portfolio, security.rn, firstNp);
        if (!r) added = r.error();
    }
    // The registered target runs only when the add reported no error.
    if (added) runTarget(security);
    else m_prompter.error(this, app::appTitle(), added.error());
    // Returns true even after a failure, so the lists are rebuilt regardless.
    return true;  // the portfolio node no longer matches the portfolio's list
}

// Asks three questions in turn. Cancelling any of them, or a failed create, creates nothing and
// runs no target.
void SecurityPicker::createLevel(const PickedSecurity& security) {
    const auto kind = m_prompter.input(this, kLevelCaption, "Digita il tipo di Segnale (<=, <, >=, >) :", "<=");
    if (!kind) return;
    const auto value = m_prompter.input(this, kLevelCaption,
                             "Digita il valore a cui deve intervenire il Segnale (usare il punto come separatore "
                             "decimale):",
                             "0");
    if (!value) return;
    // A value that does not read is refused here, before the note is asked: no level is created.
    const Result<float> price = store::levelValueFromText(*value);
    if (!price) {
        m_prompter.error(this, app::appTitle(), price.error());
        return;
    }
    const auto note = m_prompter.input(this, kLevelCaption, "Digita una annotazione al Segnale :", QString());
    if (!note) return;

    auto created = store::CreateLevel(*m_state.dataDb, security.rn, *kind, *price, *note);
    if (!created) {
        m_prompter.error(this, app::appTitle(), created.error());
        return;
    }
    runTarget(security);
}

void SecurityPicker::runTarget(const PickedSecurity& security) {
    // Looked up by m_mode, so the portfolio and level modes can have targets too.
    const auto it = m_targets.find(m_mode);
    if (it == m_targets.end()) return;
    // A target registered without a context stays until registerTarget removes it.
    if (it->second.hasContext && !it->second.context) {
        m_targets.erase(it);  // the window that registered it is gone
        return;
    }
    const auto effect = it->second.effect;  // a copy: the effect may register again
    effect(security);
}


}  // namespace kalviren::gui
