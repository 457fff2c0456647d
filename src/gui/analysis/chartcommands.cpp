/*
 * Opens the technical-analysis chart, either for a security picked from the archive or for the
 * first one imported from a MetaStock folder. One ChartWindow is kept and reused. The first open
 * adds it as a child window filling the child area, and later opens restore and activate its
 * sub-window. The import path checks the database and the batch state, asks for a folder and reads
 * its master list. It then unloads the picker so its tree is read again, and runs the import under
 * a busy frame.
 */
#include "analysis/chartcommands.h"

#include "acquisition/metastockcommands.h"
#include "acquisition/metastockupdate.h"
#include "analysis/chartwindow.h"
#include "app/mainwindow.h"
#include "store/securitypicker.h"

#include <QCoreApplication>
#include <QDir>

#include <QMdiArea>
#include <QMdiSubWindow>

namespace kalviren::gui {

ChartCommands::ChartCommands(MainWindow& main, app::AppState& state, Prompter& prompter)
    : QObject(&main), m_main(main), m_state(state), m_prompter(prompter), m_select(dialogSecuritySelector()) {}

void ChartCommands::pickAndOpen() {
    const int rn = m_main.picker().pick(kPickPlain, &m_main);
    // 0 means the pick was cancelled.
    if (rn == 0) return;
    open(rn);
}

ChartWindow* ChartCommands::open(std::int32_t rn) {
    // The security change is announced before the chart loads it.
    m_state.securityChanged(rn);
    if (!m_window) {
        m_window = new ChartWindow(m_main, m_state, m_prompter);
        m_window->openShown(rn, [this] {
            QMdiSubWindow* sub = m_main.addChildWindow(m_window);
            // The window where the user spends most of the time takes the whole child area.
            const QSize area = m_main.childArea()->viewport()->size();
            // The chart fills the child area only when that area is wider than 400 and taller than
            // 300 pixels; otherwise the sub-window keeps its default geometry.
            if (area.width() > 400 && area.height() > 300) sub->setGeometry(QRect(QPoint(0, 0), area));
        });
    } else {
        m_window->openShown(rn, [this] {
            // The chart is reached through its QMdiSubWindow parent, and a minimized one is
            // restored before activation.
            if (auto* sub = qobject_cast<QMdiSubWindow*>(m_window->parentWidget())) {
                if (sub->isMinimized()) sub->showNormal();
                m_main.childArea()->setActiveSubWindow(sub);
            }
        });
    }
    return m_window;
}

void ChartCommands::openFromMetaStock() {
    const std::int32_t rn = importMetaStock(&m_main);
    if (rn != 0) open(rn);
}

std::int32_t ChartCommands::importMetaStock(QWidget* parent) {
    if (!m_state.dataDb) return 0;
    // Messages use the state's title when it is set, otherwise the application title.
    const QString caption = m_state.appTitle.isEmpty() ? app::appTitle() : m_state.appTitle;
    if (m_state.batchJobRunning) {
        m_prompter.message(parent, Prompter::Icon::Information, caption,
                           "Un'altra elaborazione è in corso: attenderne la fine prima di aprire un Titolo da File "
                           "Metastock ...");
        return 0;
    }
    const std::optional<QString> chosen = m_prompter.chooseFolder(parent, kMetaStockFolderCaption, m_state.lastFolder);
    if (!chosen || chosen->trimmed().isEmpty()) return 0;
    m_state.lastFolder = *chosen;
    // The trailing slashes are then removed, but a lone '/' is kept: '/data/ms//' becomes
    // '/data/ms'.
    QString folder = QDir::fromNativeSeparators(chosen->trimmed());
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    // A folder without securities is said before the selection window would open empty.
    const auto master = acquisition::ReadMasterList(folder);
    if (!master) {
        m_prompter.error(parent, caption, master.error());
        return 0;
    }
    if (master->entries.empty()) {
        m_prompter.message(parent, Prompter::Icon::Information, caption,
                           "Nella cartella " + QDir::toNativeSeparators(folder) +
                               " non ci sono Titoli Metastock (manca il file Master o è vuoto).");
        return 0;
    }

    // The archive may gain securities: the picker's tree is read again when next shown.
    if (m_main.picker().isLoaded()) m_main.picker().unload();
    acquisition::FolderImportOptions options;
    options.levelCount = 1;
    options.tickerField = 1;
    options.create = true;
    options.recentOnly = false;
    acquisition::ImportCallbacks callbacks;
    callbacks.select = importSelector(parent, m_select);
    callbacks.status = [this](const QString& text) {
        m_main.setStatusText(text);
        // Events other than user input are processed, so each status line is painted during the
        // import while the user still cannot act.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // The busy frame lives only inside the lambda, so it is gone before any error or warning is
    // shown.
    Result<acquisition::ImportSummary> done = [&] {
        BusyScope busy(m_main.busy(), "Importazione del Titolo dalla Base Dati Metastock in corso ...");
        return acquisition::ImportMetaStockFolder(*m_state.dataDb, folder, options, callbacks);
    }();
    if (!done) {
        m_prompter.error(parent, caption, done.error());
        return 0;
    }
    // What was skipped is said; the chart still opens on what was imported.
    if (!done->complete())
        m_prompter.message(parent, Prompter::Icon::Warning, caption,
                           "Importazione dalla Base Dati Metastock incompleta ...\n\n" + done->reportLines(20).join('\n'));
    // Every failure path above returns 0, and openFromMetaStock opens the chart only for a
    // non-zero number.
    return done->firstImportedRN;
}

ChartCommands& registerChartCommands(MainWindow& main, app::AppState& state, Prompter& prompter) {
    auto* commands = new ChartCommands(main, state, prompter);
    // Each handler calls the commands object, which main owns as its QObject parent.
    main.setCommandHandler("graficoAT", [commands] { commands->pickAndOpen(); });
    main.setCommandHandler("graficoMetastock", [commands] { commands->openFromMetaStock(); });
    return *commands;
}

}  // namespace kalviren::gui
