#pragma once
// The folder window of the desktop: a list of the mounted volumes above a folder tree, with "&Ok"
// and "&Annulla". The dialog Prompter opens it for chooseFolder; its caption is the caller's
// ("Selezione della Cartella Principale Dati Metastock ..." for the MetaStock base).

#include <QDialog>
#include <QString>

class QComboBox;
class QFileSystemModel;
class QTreeView;

namespace kalviren::gui {

class FolderWindow : public QDialog {
    Q_OBJECT
public:
    // Opens on `start`, or on the process's current folder when `start` is empty or missing.
    FolderWindow(const QString& caption, const QString& start, QWidget* parent = nullptr);

    QString folder() const;  // the folder of the tree's current row; empty when none
    void setFolder(const QString& path);
    QComboBox* driveList() const { return m_drives; }
    QTreeView* folderTree() const { return m_tree; }

private:
    QComboBox* m_drives = nullptr;
    QTreeView* m_tree = nullptr;
    QFileSystemModel* m_model = nullptr;
};

}  // namespace kalviren::gui
