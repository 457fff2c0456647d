/*
 * A modal folder picker: a combo of the mounted, ready volumes sits above a tree that lists
 * folders only, and activating a volume moves the tree to its root through setFolder. The tree's
 * current row is the answer: folder() reads it after exec, Ok accepts and Annulla rejects. Once
 * the constructor returns, the window is already placed on a folder, so the tree never opens at an
 * arbitrary spot.
 */
#include "widgets/folderwindow.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

QPushButton* makeButton(const QString& caption, const QString& tip, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(tip);
    return b;
}

}  // namespace

FolderWindow::FolderWindow(const QString& caption, const QString& start, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_drives = new QComboBox(this);
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // Invalid or not-ready volumes are left out; each item shows the path with native
        // separators and keeps the root path as item data for the activated handler.
        if (v.isValid() && v.isReady()) m_drives->addItem(QDir::toNativeSeparators(v.rootPath()), v.rootPath());
    }
    layout->addWidget(m_drives);
    m_model = new QFileSystemModel(this);
    // NoDotAndDotDot keeps "." and ".." out of the tree, and Drives lets the drive roots appear as
    // top-level rows.
    m_model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    m_tree = new QTreeView(this);
    m_tree->setModel(m_model);
    // Every column after the name is hidden and, with the header hidden too, the tree reads as a
    // plain folder list.
    for (int c = 1; c < m_model->columnCount(); ++c) m_tree->hideColumn(c);
    m_tree->header()->hide();
    m_tree->setMinimumSize(360, 320);
    layout->addWidget(m_tree);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = makeButton("&Ok", "Conferma la Cartella corrente e Chiudi la Finestra", this);
    ok->setDefault(true);
    auto* cancel = makeButton("&Annulla", "Annulla l'Operazione e chiudi la Finestra", this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_drives, &QComboBox::activated, this, [this](int i) { setFolder(m_drives->itemData(i).toString()); });
    // An empty or missing start falls back to the process's current folder, so the first setFolder
    // gets a path that exists.
    setFolder(start.isEmpty() || !QDir(start).exists() ? QDir::currentPath() : start);
}

QString FolderWindow::folder() const {
    const QModelIndex i = m_tree->currentIndex();
    // Empty when no row is current, which chooseFolder treats as a cancel.
    return i.isValid() ? m_model->filePath(i) : QString();
}

void FolderWindow::setFolder(const QString& path) {
    // A path the model cannot map gives an invalid index, and then the current row and scroll
    // position stay as they were.
    const QModelIndex i = m_model->index(path);
    if (!i.isValid()) return;
    m_tree->setCurrentIndex(i);
    m_tree->scrollTo(i);
    m_tree->expand(i);
}

}  // namespace kalviren::gui
