/*
 * Keeps the main window's portfolio windows in step with the active portfolio held in AppState.
 * activate and deactivate change the state through portfolio/portfolios.h and then run
 * activeChanged, which rewrites status panel 1, unloads a loaded picker, moves the archive window
 * to the new portfolio and closes a list window that shows another one. openPortfolio runs the
 * open dialog through the replaceable runner, then either activates the chosen portfolio or
 * deactivates. The archive and list windows are held in QPointer fields, so a destroyed window
 * reads as null and the next command builds a new one.
 */
#include "portfolio/portfoliocommands.h"

#include "app/mainwindow.h"
#include "portfolio/openportfoliodialog.h"
#include "portfolio/portfoliolistwindow.h"
#include "portfolio/portfolios.h"
#include "portfolio/portfolioswindow.h"
#include "store/securitypicker.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kalviren::gui {

namespace {

// Child windows sit inside a QMdiSubWindow; a window with any other parent is left as it is.
void bringForward(MainWindow& main, QWidget* window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (sub->isMinimized()) sub->showNormal();
        main.childArea()->setActiveSubWindow(sub);
    }
}

// Closing the sub-window removes the whole frame from the MDI area; a widget without such a frame
// is closed directly.
void closeChild(QWidget* window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) sub->close();
    else window->close();
}

}  // namespace

void showPortfolioStatus(MainWindow& main, const app::AppState& state) {
    if (QLabel* panel = main.statusPanel(1)) panel->setText(portfolio::portfolioStatusText(state.currentPortfolio));
}

// The default runner shows the dialog modally; m_shownRN starts at the portfolio active at
// construction.
PortfolioCommands::PortfolioCommands(MainWindow& main, app::AppState& state, Prompter& prompter)
    : QObject(&main), m_main(main), m_state(state), m_prompter(prompter),
      m_runDialog([](OpenPortfolioDialog& dialog) { return dialog.exec(); }),
      m_shownRN(state.currentPortfolio.rn) {
    setObjectName("portfolioCommands");
}

PortfoliosWindow* PortfolioCommands::archiveWindow() const { return m_archive; }
PortfolioListWindow* PortfolioCommands::listWindow() const { return m_list; }

bool PortfolioCommands::activate(std::int32_t rn) {
    auto done = portfolio::activatePortfolio(m_state, rn);
    // On failure the error is shown and activeChanged is skipped, so the status bar, picker and
    // windows are not touched.
    if (!done) {
        m_prompter.error(&m_main, app::appTitle(), done.error());
        return false;
    }
    activeChanged();
    return true;
}

void PortfolioCommands::deactivate() {
    portfolio::deactivatePortfolio(m_state);
    activeChanged();
}

void PortfolioCommands::activeChanged() {
    showPortfolioStatus(m_main, m_state);
    SecurityPicker& picker = m_main.picker();
    // A loaded picker is unloaded on every change of the active portfolio, including a change to
    // none.
    if (picker.isLoaded()) picker.unload();
    const std::int32_t rn = m_state.currentPortfolio.rn;
    // With no active portfolio (rn 0) the archive keeps the record it shows.
    if (m_archive && rn != 0) m_archive->positionOn(rn);
    // The list window shows one portfolio's securities: another active portfolio closes it.
    if (m_list && m_list->portfolioRN() != rn) closeChild(m_list);
    m_shownRN = rn;
}

bool PortfolioCommands::openPortfolio() {
    if (!m_state.dataDb) return false;
    auto portfolios = portfolio::loadPortfolios(*m_state.dataDb);
    if (!portfolios) {
        m_prompter.error(&m_main, app::appTitle(), portfolios.error());
        // When the archive cannot be read, the active portfolio stays as it was and the result
        // reports whether one is active.
        return m_state.currentPortfolio.rn != 0;
    }
    OpenPortfolioDialog dialog(*portfolios, m_state.currentPortfolio.rn, &m_main);
    // Any other outcome, including Accepted with rn 0, deactivates the current portfolio.
    if (m_runDialog(dialog) == QDialog::Accepted && dialog.chosenRN() != 0) activate(dialog.chosenRN());
    else deactivate();
    return m_state.currentPortfolio.rn != 0;
}

bool PortfolioCommands::requireActivePortfolio() {
    if (m_state.currentPortfolio.rn != 0) return true;
    return openPortfolio();
}

void PortfolioCommands::openArchive() {
    if (m_archive) {
        bringForward(m_main, m_archive);
        return;
    }
    // The archive gets this object so that its buttons change the active portfolio through here.
    auto* window = new PortfoliosWindow(m_main, m_state, m_prompter, *this);
    m_archive = window;
    m_main.addChildWindow(window);
}

void PortfolioCommands::openList() {
    // With no active portfolio there is nothing to list, so the call is ignored.
    if (m_state.currentPortfolio.rn == 0) return;
    if (m_list) {
        bringForward(m_main, m_list);
        return;
    }
    auto* window = new PortfolioListWindow(m_main, m_state, m_prompter);
    m_list = window;
    m_main.addChildWindow(window);
}

PortfolioCommands& registerPortfolioCommands(MainWindow& main, app::AppState& state, Prompter& prompter) {
    // The constructor parents the object to the main window, so it lives as long as the main
    // window and the handlers may capture the raw pointer.
    auto* commands = new PortfolioCommands(main, state, prompter);
    main.setCommandHandler("apriPortafoglio", [commands] { commands->openPortfolio(); });
    main.setCommandHandler("archivioPortafogli", [commands] { commands->openArchive(); });
    return *commands;
}

}  // namespace kalviren::gui
