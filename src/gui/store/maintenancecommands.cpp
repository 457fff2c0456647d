/*
 * Runs the data database maintenance commands of the main window. The handlers check their
 * preconditions (no data window open where that matters, a data database open), ask for
 * confirmation, then call the store function inside a BusyScope after unloading the security
 * picker, and show a failed Result as a warning once the busy frame has gone. Deleting all series
 * and emptying both end in a compaction, which closes the data database, compacts the file by
 * path, then reopens and upgrades it. Opening and copying both end in switchTo, which replaces the
 * data database in AppState only when opening and upgrading both succeed.
 */
#include "store/maintenancecommands.h"

#include "app/mainwindow.h"
#include "app/startup.h"
#include "store/maintenance.h"
#include "store/schema.h"
#include "store/securitypicker.h"
#include "widgets/busyframe.h"
#include "widgets/confirm.h"

#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

#include <optional>

namespace kalviren::gui {

namespace {

// Calling mode of the calendar for the day whose values are deleted.
constexpr int kCalendarDayToDelete = 3;

// The refusal text of the deletions that need every data window closed; the compaction has its own
// text below.
const QString kCloseWindows = QStringLiteral("Chiudere tutte le Finestre prima di effettuare operazioni sul DataBase ...");
const QString kCloseWindowsToCompact = QStringLiteral("Chiudere tutte le Finestre prima di Compattare ...");
// Written to status panel 1 after a successful switch to another data database.
const QString kNoPortfolio = QStringLiteral("Nessun Portafoglio Attivo.");
// Shared by the open dialog and the save dialog of the copy.
const QString kFilter = QStringLiteral("File Database Dati di Kalviren (*.db)");

// Caption of the warning and error boxes here; the refusal for open windows uses the application
// title instead.
QString caption() { return QString::fromUtf8(app::kDatabaseWarningCaption); }

}  // namespace

// The object is a child of the main window, so it lives as long as the window that stores the
// handlers capturing `this`.
MaintenanceCommands::MaintenanceCommands(app::AppState& state, Prompter& prompter, MainWindow& window)
    : QObject(&window), m_state(state), m_prompter(prompter), m_window(window) {
    setObjectName("comandiManutenzione");
    window.setCommandHandler("apriDatabase", [this] { OpenDataDb(); });
    window.setCommandHandler("copiaDatabase", [this] { CopyDataDb(); });
    window.setCommandHandler("compattaDatabase", [this] { CompactDataDb(); });
    window.setCommandHandler("eliminaEntita", [this] { DeleteAllDrawings(); });
    window.setCommandHandler("eliminaGiorno", [this] { DeleteDayValues(); });
    window.setCommandHandler("eliminaSerie", [this] { DeleteSecuritySeries(); });
    window.setCommandHandler("eliminaTutteSerie", [this] { DeleteAllSeries(); });
    window.setCommandHandler("eliminaPaniere", [this] { DeleteGroup(); });
    window.setCommandHandler("svuotaDatabase", [this] { EmptyDataDb(); });
}

// Returns true after a critical message with `text` when AppState reports a child window open; the
// caller then stops without asking anything.
bool MaintenanceCommands::refusedWhileDataWindowsOpen(const QString& text) {
    if (!m_state.ChildWindowOpen()) return false;
    m_prompter.message(&m_window, Prompter::Icon::Critical, m_state.appTitle, text);
    return true;
}

// After a compaction whose reopening failed no data database is open: only "Apri" can help then.
bool MaintenanceCommands::dataDbMissing() {
    if (m_state.dataDb) return false;
    m_prompter.message(&m_window, Prompter::Icon::Warning, caption(),
                       "Nessun Database Dati aperto. Aprire un Database Dati di Kalviren con il comando \"Apri un "
                       "Database Dati di Kalviren\" ...");
    return true;
}

// The file operations run inside one engine call on this thread, with the data database closed or
// busy: no events may run meanwhile, so the progress bar is repainted on its own.
std::function<void(int)> MaintenanceCommands::fileProgress() {
    return [this](int percent) {
        m_window.setProgress(percent);
        // repaint paints at once; an update would wait for the event loop, which does not run
        // during the engine call.
        m_window.progressBar()->repaint();
    };
}

void MaintenanceCommands::DeleteAllDrawings() {
    if (dataDbMissing()) return;
    if (!ConfirmNo(m_prompter, &m_window,
                   "Verranno eliminate tutte le Entità Grafiche dei Titoli.  Continuare ?"))
        return;
    // Declared outside the block so that BusyScope ends, and the busy frame goes, before any error
    // box is shown.
    Result<int> deleted = 0;
    {
        BusyScope busy(m_window.busy(), "Eliminazione delle Entità Grafiche dal DataBase di Kalviren in corso ...");
        // The picker is unloaded before the data database is touched, as every command of this
        // class does.
        m_window.picker().unload();
        deleted = store::DeleteAllDrawings(*m_state.dataDb);
    }
    // The count of deleted rows is not shown; only a failure is reported.
    if (!deleted) m_prompter.error(&m_window, caption(), deleted.error(), {}, Prompter::Icon::Warning);
}

// Unlike the deletion of drawings or of one series, this one is refused while a data window is
// open.
void MaintenanceCommands::DeleteDayValues() {
    if (refusedWhileDataWindowsOpen(kCloseWindows) || dataDbMissing()) return;
    if (!ConfirmNo(m_prompter, &m_window,
                   "Verranno eliminati tutti i valori di un determinato Giorno dalle Serie Storiche dei Titoli.  "
                   "Continuare ?"))
        return;
    // An empty result means the calendar was cancelled, and nothing is deleted.
    const std::optional<QDate> day =
        m_window.calendar().PickDate(kCalendarDayToDelete, QDate::currentDate(), &m_window);
    if (!day) return;
    Result<int> deleted = 0;
    {
        BusyScope busy(m_window.busy(), "Eliminazione Valori dal DataBase di Kalviren in corso ...");
        m_window.picker().unload();
        deleted = store::DeleteDayValues(*m_state.dataDb, *day);
    }
    if (!deleted) m_prompter.error(&m_window, caption(), deleted.error(), {}, Prompter::Icon::Warning);
}

void MaintenanceCommands::DeleteSecuritySeries() {
    if (dataDbMissing()) return;
    if (!ConfirmNo(m_prompter, &m_window,
                   "Verrà eliminata tutta la Serie Storica del Titolo selezionato.  Continuare ?"))
        return;
    // The confirmation comes before the choice; 0 from the picker means the choice was cancelled.
    const int rn = m_window.picker().pick(kPickPlain, &m_window);
    if (rn == 0) return;
    Result<int> deleted = 0;
    {
        BusyScope busy(m_window.busy(), "Eliminazione Serie Storica e Grafici del Titolo in corso ...");
        m_window.picker().unload();
        deleted = store::DeleteSecuritySeries(*m_state.dataDb, rn);
    }
    if (!deleted) m_prompter.error(&m_window, caption(), deleted.error(), {}, Prompter::Icon::Warning);
}

void MaintenanceCommands::DeleteAllSeries() {
    if (refusedWhileDataWindowsOpen(kCloseWindows) || dataDbMissing()) return;
    if (!ConfirmNo(m_prompter, &m_window, "Verranno eliminate tutte le Serie Storiche dei Titoli.  Continuare ?"))
        return;
    Result<int> deleted = 0;
    {
        BusyScope busy(m_window.busy(), "Eliminazione Serie Storiche dal DataBase di Kalviren in corso ...");
        m_window.picker().unload();
        deleted = store::DeleteAllSeries(*m_state.dataDb);
    }
    if (!deleted) {
        m_prompter.error(&m_window, caption(), deleted.error(), {}, Prompter::Icon::Warning);
        return;
    }
    // CompactDataDb repeats its own checks, which pass here unless a window opened since the check
    // above.
    CompactDataDb();
}

void MaintenanceCommands::DeleteGroup() {
    if (dataDbMissing()) return;
    if (!ConfirmNo(m_prompter, &m_window,
                   "Verranno eliminati tutti i Titoli con i relativi Dati, Entità Grafiche, Parametri ed "
                   "Impostazioni, Continuare ?"))
        return;
    const int chosen = m_window.picker().pick(kPickDeleteGroup, &m_window);
    if (chosen == 0) return;
    // Here the picker is unloaded before the busy frame appears, not inside it.
    m_window.picker().unload();
    Result<int> deleted = 0;
    {
        BusyScope busy(m_window.busy(), "Eliminazione Titoli dal DataBase di Kalviren in corso ...");
        const auto progress = m_window.busy().progressCallback();
        deleted = store::DeleteGroup(*m_state.dataDb, chosen, [&](const QString& nome, int index, int total) {
            m_window.setStatusText("Eliminazione in corso.  Titolo: " + nome);
            // The bar shows the share done before the current security: with total 4, index 1
            // gives 0 and index 4 gives 75; a total of 0 gives 0 rather than dividing by zero.
            progress(total > 0 ? (index - 1) * 100 / total : 0);
        });
    }
    if (!deleted) {
        m_prompter.error(&m_window, caption(), deleted.error(), {}, Prompter::Icon::Warning);
        return;
    }
    // The chosen security went with its group.
    m_state.securityChanged(0);
}

void MaintenanceCommands::EmptyDataDb() {
    if (refusedWhileDataWindowsOpen(kCloseWindows) || dataDbMissing()) return;
    if (!ConfirmNo(m_prompter, &m_window,
                   "Verranno eliminati tutti i Portafogli ed i Titoli con i relativi Dati, Entità Grafiche, "
                   "Parametri, Impostazioni e Ticker per l'aggiornamento, Continuare ?"))
        return;
    Result<void> emptied;
    {
        BusyScope busy(m_window.busy(), "Svuotamento del DataBase di Kalviren in corso ...");
        m_window.picker().unload();
        emptied = store::EmptyDataDb(*m_state.dataDb);
        // AppState is told only when the store call succeeded, still inside the busy scope.
        if (emptied) {
            m_state.dataDatabaseEmptied();  // nothing they named is left
        }
    }
    if (!emptied) {
        m_prompter.error(&m_window, caption(), emptied.error(), {}, Prompter::Icon::Warning);
        return;
    }
    // The emptied file is compacted at once, under the same checks as the menu command.
    CompactDataDb();
}

void MaintenanceCommands::CompactDataDb() {
    if (refusedWhileDataWindowsOpen(kCloseWindowsToCompact) || dataDbMissing()) return;
    Result<void> compacted;
    std::optional<Error> reopenFailure;
    std::optional<Error> upgradeFailure;
    {
        BusyScope busy(m_window.busy(), "Compattazione del DataBase di Kalviren in corso ...");
        m_window.picker().unload();
        // The path is copied out of AppState before the database is closed, since the compaction
        // works on the file by path with no connection open.
        const QString path = m_state.dataDbPath;
        m_state.dataDb.reset();
        compacted = store::CompactDataDb(path, fileProgress());
        // Reopened whether or not the compaction succeeded: a failed one left the file as it was.
        auto reopened = app::openDataDatabase(path);
        if (reopened) {
            m_state.dataDb = std::move(*reopened);
            // An upgrade failure is kept and shown later; the reopened database stays in use.
            if (auto up = store::UpgradeDataSchema(*m_state.dataDb); !up) upgradeFailure = up.error();
        } else {
            reopenFailure = reopened.error();
        }
    }
    // With the reopen failed, dataDb stays empty and dataDbMissing refuses every later command but
    // Open; the compaction and upgrade errors are not shown then.
    if (reopenFailure) {
        m_prompter.message(&m_window, Prompter::Icon::Warning, caption(),
                           "Compattazione del Database non eseguibile. Uscire e poi rientrare nel Programma, "
                           "dopodiché rilanciare la Compattazione ...  ");
        return;
    }
    // A compaction error and an upgrade error can both be shown, one after the other.
    if (!compacted) m_prompter.error(&m_window, caption(), compacted.error(), {}, Prompter::Icon::Warning);
    if (upgradeFailure) m_prompter.error(&m_window, caption(), *upgradeFailure, {}, Prompter::Icon::Warning);
}

void MaintenanceCommands::OpenDataDb() {
    // Returns silently while a data window is open, without the message the other commands show.
    if (m_state.ChildWindowOpen()) return;
    if (!ConfirmNo(m_prompter, &m_window,
                   "Vuoi aprire ed utilizzare un altro Database Dati di Kalviren ?\nATTENZIONE: è possibile "
                   "collegare solo Files di Database uguali a " +
                       QString::fromLatin1(app::kDataDbFileName) + " (in formato SQLite) !!!"))
        return;
    const auto chosen =
        m_prompter.openFile(&m_window, "Carica un Database Dati di Kalviren ...", m_state.programDir, kFilter);
    if (!chosen) return;
    const QString path = *chosen;
    // The system database may not be opened as the data database.
    if (store::isSameFile(path, m_state.systemDbPath)) {
        m_prompter.message(&m_window, Prompter::Icon::Warning, caption(),
                           "Apertura del Database non autorizzata. Non è possibile aprire il Database di Sistema "
                           "come Database Dati !!!");
        return;
    }
    switchTo(path, "Apertura del Database non eseguibile.");
}

void MaintenanceCommands::CopyDataDb() {
    if (m_state.ChildWindowOpen()) return;
    if (dataDbMissing()) return;
    if (!ConfirmNo(m_prompter, &m_window,
                   "Vuoi salvare il Database Dati corrente di Kalviren " +
                       store::ultimoDatabaseValue(m_state.programDir, m_state.dataDbPath) +
                       " su di un nuovo file Database ?"))
        return;
    const auto chosen =
        m_prompter.saveFile(&m_window, "Copia il Database Dati corrente su file ...", m_state.programDir, kFilter, "db");
    if (!chosen) return;
    const QString target = *chosen;
    Result<void> copied;
    {
        BusyScope busy(m_window.busy(), "Copia del DataBase di Kalviren in corso ...");
        m_window.picker().unload();
        // On success the copy, not the original, becomes the data database through switchTo below.
        copied = store::CopyDataDb(*m_state.dataDb, target, m_state.systemDbPath, fileProgress());
    }
    if (!copied) {
        m_prompter.error(&m_window, caption(), copied.error(), {}, Prompter::Icon::Warning);
        return;
    }
    switchTo(target, "Apertura del Database copiato non eseguibile.");
}

void MaintenanceCommands::switchTo(const QString& path, const QString& failure) {
    std::optional<Error> problem;
    // A plain busy pointer rather than BusyScope; the problem is kept so that the pointer is
    // restored before any message.
    m_window.setBusyPointer(true);
    m_window.picker().unload();
    auto opened = app::openDataDatabase(path);
    if (!opened) {
        problem = opened.error();
    } else if (auto up = store::UpgradeDataSchema(**opened); !up) {
        problem = up.error();
    } else {
        m_state.dataDatabaseSwitched(std::move(*opened), path);
        // Panel 2 shows the new database and panel 1 the absence of an active portfolio.
        m_window.statusPanel(2)->setText(store::ultimoDatabaseValue(m_state.programDir, m_state.dataDbPath));
        m_window.statusPanel(1)->setText(kNoPortfolio);
    }
    m_window.setBusyPointer(false);
    if (problem) {
        // The message says which database remains in use: the old one, or none after a failed
        // reopen by an earlier compaction.
        const QString current =
            m_state.dataDb
                ? "Resta in uso il Database Dati " + store::ultimoDatabaseValue(m_state.programDir, m_state.dataDbPath) + "."
                : QStringLiteral("Nessun Database Dati aperto.");
        m_prompter.message(&m_window, Prompter::Icon::Warning, caption(),
                           errorText(*problem, failure + "\n") + "\n" + current);
    }
}

}  // namespace kalviren::gui
