/*
 * Wires the MetaStock commands into the main window and supplies two selection helpers.
 * MetaStockCommands is a QObject child of the main window that registers two command handlers; the
 * update refuses to start while a batch job runs, may first show the options window, unloads every
 * SecurityPicker, then runs the update with status and progress callbacks and reports its summary.
 * assignMetaStockTicker and importSelector use a SecuritySelector to pick entries from a MetaStock
 * folder's master list.
 */
#include "acquisition/metastockcommands.h"

#include "app/mainwindow.h"
#include "store/securitypicker.h"

#include <QCoreApplication>
#include <QDir>

namespace kalviren::gui {

namespace {

// Falls back to app::appTitle() when AppState has no title.
QString caption(const app::AppState& state) { return state.appTitle.isEmpty() ? app::appTitle() : state.appTitle; }

// The closing report of an update: the lines kalviren-cli prints, with at most 20 of each list.
QString reportText(const acquisition::ImportSummary& s) {
    return "Fine Aggiornamento con la Base Dati Metastock ...\n\n" + s.reportLines(20).join('\n');
}

}  // namespace

MetaStockCommands::MetaStockCommands(MainWindow& window, app::AppState& state, Prompter& prompter)
    : QObject(&window), m_window(window), m_state(state), m_prompter(prompter) {
    m_window.setCommandHandler("opzioniMetastock", [this] { openOptions(); });
    m_window.setCommandHandler("aggiornaMetastock", [this] { UpdateFromMetaStock(); });
}

bool MetaStockCommands::openOptions() {
    // A runner set by tests replaces the dialog entirely.
    if (m_runOptions) return m_runOptions();
    MetaStockOptionsWindow w(m_state, m_prompter, &m_window);
    return w.exec() == QDialog::Accepted;
}

void MetaStockCommands::UpdateFromMetaStock() {
    if (m_state.batchJobRunning) {
        m_prompter.message(&m_window, Prompter::Icon::Information, caption(m_state),
                           "Un'altra elaborazione è in corso: attenderne la fine prima di avviare l'aggiornamento ...");
        return;
    }
    // The options window opens only when flagWindowMS is set; cancelling it ends the command, and
    // so does an empty MetaStock folder afterwards, without a message.
    if (m_state.metaStockOptions.flagWindowMS != 0 && !openOptions()) return;
    if (m_state.metaStockDir.trimmed().isEmpty()) return;

    BusyScope busy(m_window.busy(), "Aggiornamento del DataBase di Kalviren con la Base Dati Metastock in corso ...");
    for (SecurityPicker* picker : m_window.findChildren<SecurityPicker*>()) picker->unload();

    acquisition::UpdateOptions options;
    options.root = QDir::fromNativeSeparators(m_state.metaStockDir.trimmed());
    options.folder = acquisition::folderOptionsFrom(m_state.metaStockOptions);
    options.afterImport = m_afterImport;

    // Steps accumulate as a fraction and reach the bar truncated: steps of 0.4 give 0, 0, 1.
    double percent = 0;
    auto progress = m_window.busy().progressCallback();
    acquisition::ImportCallbacks callbacks;
    callbacks.status = [this](const QString& text) {
        m_window.setStatusText(text);
        // User input is excluded so the status text repaints without clicks reaching the window
        // during the update.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    callbacks.progressStep = [&](double step) {
        percent += step;
        progress(static_cast<int>(percent));
    };
    auto done = acquisition::UpdateFromMetaStock(m_state, options, callbacks);
    // Set to 100 on failure too, before the error is shown.
    m_window.setProgress(100);
    if (!done) {
        m_prompter.error(&m_window, caption(m_state), done.error());
        return;
    }
    // Information only when the summary is complete and has no notes; otherwise a warning with the
    // same report.
    m_prompter.message(&m_window, done->complete() && done->notes.empty() ? Prompter::Icon::Information : Prompter::Icon::Warning,
                       caption(m_state), reportText(*done));
}

MetaStockCommands& registerMetaStockCommands(MainWindow& window, app::AppState& state, Prompter& prompter) {
    // Owned by `window` through the QObject parent, so the caller keeps just a reference.
    return *new MetaStockCommands(window, state, prompter);
}

std::optional<QString> assignMetaStockTicker(QWidget* parent, app::AppState& state, Prompter& prompter,
                                             const SecuritySelector& select) {
    auto folder = prompter.chooseFolder(parent, kMetaStockFolderCaption, state.lastFolder);
    if (!folder || folder->trimmed().isEmpty()) return std::nullopt;
    state.lastFolder = *folder;
    auto master = acquisition::ReadMasterList(*folder);
    if (!master) {
        prompter.error(parent, caption(state), master.error());
        return std::nullopt;
    }
    if (master->entries.empty()) return std::nullopt;
    auto lines = select(parent, master->entries, true);
    if (!lines || lines->isEmpty()) return std::nullopt;
    // The symbol is the second tab-separated field of the first selected line.
    const QString symbol = lines->first().section('\t', 1).trimmed();
    if (symbol.isEmpty()) return std::nullopt;
    return symbol;
}

acquisition::EntrySelector importSelector(QWidget* parent, SecuritySelector select) {
    return [parent, select = std::move(select)](
               const std::vector<acquisition::MasterEntry>& entries) -> std::optional<QStringList> {
        auto lines = select(parent, entries, false);
        if (!lines || lines->isEmpty()) return std::nullopt;
        QStringList names;
        // Only the first 16 characters of each selected line are returned as names.
        for (const QString& line : *lines) names << line.left(16);
        return names;
    };
}

}  // namespace kalviren::gui
