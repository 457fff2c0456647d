#pragma once
// The windows of the update from a MetaStock base: the options window (editing the MetaStock
// options of Preferenze) and the selection window over the entries of one "Master" (with its
// assign mode for the ticker assignment); the folder window is the prompter's chooseFolder. The
// work itself is in acquisition/metastockupdate.h; these windows only ask.

#include "acquisition/metastock.h"
#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace kalviren::gui {

// The caption of the folder window (the prompter's chooseFolder) that picks a MetaStock folder. A
// cancelled choice changes no folder.
inline constexpr char kMetaStockFolderCaption[] = "Selezione della Cartella Principale Dati Metastock ...";

// The selection window as the imports call it: the selected lines (printable name of 16
// characters, a tab, printable symbol), or nothing when the user cancels or chooses nothing.
using SecuritySelector = std::function<std::optional<QStringList>(
    QWidget* parent, const std::vector<acquisition::MasterEntry>& entries, bool assignMode)>;
SecuritySelector dialogSecuritySelector();

// "Opzioni per l'Aggiornamento dei Dati da una Base Dati Metastock ...". Reads the options from
// Preferenze when it opens; "&Ok" writes them there and into AppState (with MetaStockDir and
// LastFolder); "&Annulla" changes nothing. Counts as an open data window while it lives.
class MetaStockOptionsWindow : public QDialog {
    Q_OBJECT
public:
    MetaStockOptionsWindow(app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~MetaStockOptionsWindow() override;

    QCheckBox* showBeforeUpdate() const { return m_showBefore; }
    QLineEdit* folderBox() const { return m_folder; }
    QPushButton* browseButton() const { return m_browse; }
    QRadioButton* importAllChoice() const { return m_all; }
    QRadioButton* recentChoice() const { return m_recent; }
    QComboBox* daysList() const { return m_days; }
    QCheckBox* splitCheck() const { return m_split; }
    QCheckBox* createCheck() const { return m_create; }
    QGroupBox* recentFrame() const { return m_recentFrame; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Leaving the days list: a text that is not a whole number of at least 1 brings the message,
    // resets the list to "2" and gives it the focus again. True when the text was kept.
    bool checkDays();

private:
    void load();
    void save();
    void browse();
    void updateEnabled();

    app::AppState& m_state;
    Prompter& m_prompter;
    QCheckBox* m_showBefore = nullptr;
    QLineEdit* m_folder = nullptr;
    QPushButton* m_browse = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_recent = nullptr;
    QGroupBox* m_recentFrame = nullptr;
    QComboBox* m_days = nullptr;
    QCheckBox* m_split = nullptr;
    QCheckBox* m_create = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_checkingDays = false;
};

// "Selezione dei Titoli da importare dal formato Metastock ...": one line per entry, the printable
// name (16 characters), a tab and the printable symbol, sorted, with multiple selection. With the
// assign mode it picks one security for the ticker assignment.
class MetaStockSelectionWindow : public QDialog {
    Q_OBJECT
public:
    MetaStockSelectionWindow(const std::vector<acquisition::MasterEntry>& entries, bool assignMode,
                             QWidget* parent = nullptr);

    // The selected lines, in list order; empty when none.
    QStringList selectedLines() const;

    QListWidget* list() const { return m_list; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* selectAllButton() const { return m_selectAll; }
    QPushButton* deselectAllButton() const { return m_deselectAll; }
    QLabel* note() const { return m_note; }

private:
    QListWidget* m_list = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_deselectAll = nullptr;
    QLabel* m_note = nullptr;
};

}  // namespace kalviren::gui
