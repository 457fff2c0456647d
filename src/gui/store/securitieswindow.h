#pragma once
// "Archivio Titoli ...": one security at a time in the archive order (Tipo, Paniere, Nome), with
// its names, kind, group, comment and six codes, the dates of its first and last value, and the
// commands that create, save, delete and find securities, open the parameters window, the trading
// notes window, the ticker list and the security's Yahoo quote page. A child window of the main window; while it is open the
// database maintenance commands refuse to run.
//
// Editing follows the bound-record habit of the archive: the fields edited on a record are saved
// with "&Salva Dati" and also when the user leaves the record (moving, finding, the grid view,
// closing). Only the edited fields are written, so the parameters window open on the same security
// keeps its work. "&Nuovo" starts a new row in the window only: it reaches the archive on "&Salva
// Dati", or on leaving it once a name is typed; left without a name it is dropped.
//
// The grid view is opened through a hook set by its owner; it calls positionOn() or refresh()
// when it closes.

#include "analysis/tradingnotesdialog.h"
#include "app/appstate.h"
#include "app/documents.h"
#include "store/parameterswindow.h"
#include "store/securityparams.h"
#include "widgets/datawindow.h"
#include "widgets/prompter.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kalviren::gui {

class MainWindow;
class ParametersWindow;
class TickerDialog;

inline constexpr int kPickArchivePosition = 14;

class SecuritiesWindow : public QWidget {
    Q_OBJECT
public:
    using GridHook = std::function<void(SecuritiesWindow&)>;

    // `current` is the current-security record the parameters window fills; it outlives this window.
    SecuritiesWindow(MainWindow& main, app::AppState& state, store::SecurityParams& current, Prompter& prompter,
                     UrlOpener openUrl, QWidget* parent = nullptr);
    ~SecuritiesWindow() override;

    // "in &Griglia" runs the hook; the button is disabled while no hook is set.
    void setGridHook(GridHook hook);
    // How "Note sul Trading ..." runs the notes window (modally unless a test drives it).
    void setNotesRunner(TradingNotesRunner runner) { m_runNotes = std::move(runner); }

    // Reads the archive again and shows the security `rn` (or, when it is gone, the row now at the
    // same position). Edits made here are saved first.
    void positionOn(std::int32_t rn);
    void refresh();

    std::int32_t currentRN() const;  // 0 on a new row not yet saved, or with an empty archive
    bool isNewRow() const { return m_newRow; }
    int position() const { return m_index + 1; }  // 1-based; 0 with an empty archive
    int count() const { return static_cast<int>(m_list.size()); }

    QLineEdit* field(const QString& name) const;  // "Nome", "Commento", "Ticker1" ... "Ticker6"
    QComboBox* paniereBox() const { return m_paniere; }
    QComboBox* tipoBox() const { return m_tipo; }
    QLineEdit* firstDateBox() const { return m_firstDate; }
    QLineEdit* lastDateBox() const { return m_lastDate; }
    QLabel* counterLabel() const { return m_counter; }
    QToolButton* navigationButton(int which) const { return m_nav[which]; }  // 0 first, 1 previous, 2 next, 3 last
    QPushButton* button(const QString& objectName) const;
    TickerDialog* tickerDialog() const { return m_tickerDialog; }
    ParametersWindow* parametersWindow() const { return m_parameters; }

    // The texts of the lists.
    static const QStringList& groupList();
    static const QStringList& typeList();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reloadList();
    int indexOf(std::int32_t rn) const;
    void showRow(int index);  // shows the row at `index` (clamped); its edits already dealt with
    void showEmpty();
    void fillFields(const store::SecurityRecord& record);
    void showCounter();
    bool leaveRecord();            // saves the edits of the shown row; false when that failed
    bool saveRecord();             // "&Salva Dati" without the picker
    store::SecurityRecord typedRecord() const;
    void markEdited(const std::string& field);

    void onNew();
    void onSave();
    void onDelete();
    void onFind();
    void onGrid();
    void onYahoo();
    void onAssignTicker1();
    void onAssignTicker3();
    void onParameters();
    void onNotes();
    void moveBy(int which);
    void unloadPicker();

    MainWindow& m_main;
    app::AppState& m_state;
    store::SecurityParams& m_current;
    Prompter& m_prompter;
    UrlOpener m_openUrl;
    GridHook m_gridHook;
    TradingNotesRunner m_runNotes = modalTradingNotesRunner();
    DataWindowGuard m_guard;

    std::vector<store::SecurityListEntry> m_list;
    int m_index = -1;
    bool m_newRow = false;
    int m_indexBeforeNew = -1;
    bool m_filling = false;
    store::SecurityRecord m_record;  // the shown row as last read
    std::set<std::string> m_edited;

    std::map<std::string, QLineEdit*> m_fields;
    QComboBox* m_paniere = nullptr;
    QComboBox* m_tipo = nullptr;
    QLineEdit* m_firstDate = nullptr;
    QLineEdit* m_lastDate = nullptr;
    QLabel* m_counter = nullptr;
    QToolButton* m_nav[4]{};
    QPushButton* m_grid = nullptr;
    TickerDialog* m_tickerDialog = nullptr;
    QPointer<ParametersWindow> m_parameters;
};

// The archive commands of the main window and what they share for the whole run: the command
// "archivioTitoli" opens the archive window, or brings the open one forward. Owned by the main window.
class SecuritiesCommands : public QObject {
    Q_OBJECT
public:
    SecuritiesCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

    void openArchive();
    SecuritiesWindow* archiveWindow() const { return m_window; }

    // Applied to the open archive window and to every one opened later.
    void setGridHook(SecuritiesWindow::GridHook hook);
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }


private:
    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    UrlOpener m_openUrl;
    SecuritiesWindow::GridHook m_gridHook;
    QPointer<SecuritiesWindow> m_window;
};

// Sets the handler of "archivioTitoli" on the main window; the returned object belongs to it.
SecuritiesCommands& registerSecuritiesCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

}  // namespace kalviren::gui
