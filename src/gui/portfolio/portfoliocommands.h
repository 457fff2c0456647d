#pragma once
// The portfolio commands of the main window and the active portfolio as the windows see it:
// "apriPortafoglio" runs the open window, "archivioPortafogli" opens the archive. Every change of
// the active portfolio goes through here, so that the status bar (panel 1), the security picker,
// the archive window and the list window follow it. Owned by the main window.

#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

namespace kalviren::gui {

class MainWindow;
class OpenPortfolioDialog;
class PortfolioListWindow;
class PortfoliosWindow;

// Writes the active portfolio's status text into panel 1 of the main window.
void showPortfolioStatus(MainWindow& main, const app::AppState& state);

class PortfolioCommands : public QObject {
    Q_OBJECT
public:
    PortfolioCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

    // Makes the portfolio `rn` active (an error is shown when it does not exist), or none; then the
    // status bar, the picker (unloaded when loaded) and the open windows follow.
    bool activate(std::int32_t rn);
    void deactivate();
    // After the state changed elsewhere (a deletion): the same follow-up as activate.
    void activeChanged();

    // "apriPortafoglio": the open window; "&Apri" activates the chosen portfolio, "A&nnulla"
    // deactivates. True when a portfolio is active afterwards.
    bool openPortfolio();
    // The gate of the commands that work on the active portfolio: the open window first when none
    // is active; true when one is active afterwards.
    bool requireActivePortfolio();

    // "archivioPortafogli": opens the archive window, or brings the open one forward.
    void openArchive();
    // The securities list of the active portfolio (opened from the archive).
    void openList();

    PortfoliosWindow* archiveWindow() const;
    PortfolioListWindow* listWindow() const;

    // How the open window is run; the default shows it modally. Tests choose and press a button.
    void setDialogRunner(std::function<int(OpenPortfolioDialog&)> runner) { m_runDialog = std::move(runner); }

private:
    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    std::function<int(OpenPortfolioDialog&)> m_runDialog;
    QPointer<PortfoliosWindow> m_archive;
    QPointer<PortfolioListWindow> m_list;
    std::int32_t m_shownRN = 0;  // the active portfolio the open windows were last told about
};

// Sets the handlers of "apriPortafoglio" and "archivioPortafogli"; the returned object belongs to
// the main window (later commands find it with findChild<PortfolioCommands*>() for the gate).
PortfolioCommands& registerPortfolioCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

}  // namespace kalviren::gui
