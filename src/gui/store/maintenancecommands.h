#pragma once
// The database maintenance commands of the "Archivio" menu: switching to another data database,
// copying the current one to a new file, compaction, emptying and the five mass deletions. One
// instance, a child of the main window, registers the nine handlers there; the main window runs the
// command-tip check before each. The work itself is done by store/maintenance.h; this class asks the
// questions, shows the busy frame and the messages, and swaps the open data database in AppState.

#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace kalviren::gui {

class MainWindow;

class MaintenanceCommands : public QObject {
    Q_OBJECT
public:
    // Registers "apriDatabase", "copiaDatabase", "compattaDatabase", "eliminaEntita", "eliminaGiorno",
    // "eliminaSerie", "eliminaTutteSerie", "eliminaPaniere" and "svuotaDatabase" on `window`, its parent.
    // The file dialogs of the open and copy commands are the prompter's.
    MaintenanceCommands(app::AppState& state, Prompter& prompter, MainWindow& window);

    // The commands, as their menu entries run them once the tip check has let them through.
    void OpenDataDb();
    void CopyDataDb();
    void CompactDataDb();
    void DeleteAllDrawings();
    void DeleteDayValues();
    void DeleteSecuritySeries();
    void DeleteAllSeries();
    void DeleteGroup();
    void EmptyDataDb();

private:
    bool refusedWhileDataWindowsOpen(const QString& text);
    bool dataDbMissing();
    // Opens `path`, upgrades it and, only when both succeed, makes it the data database.
    void switchTo(const QString& path, const QString& failure);
    std::function<void(int)> fileProgress();

    app::AppState& m_state;
    Prompter& m_prompter;
    MainWindow& m_window;
};

}  // namespace kalviren::gui
