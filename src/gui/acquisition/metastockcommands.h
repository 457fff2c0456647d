#pragma once
// The main window's MetaStock commands: "opzioniMetastock" opens the options window,
// "aggiornaMetastock" runs the update from the MetaStock base inside the busy frame and ends by
// saying what it wrote and what it skipped. The main window runs the command-tip check before
// each. Also the ticker assignment of the securities window (Ticker1 from a MetaStock folder).

#include "acquisition/metastockupdate.h"
#include "acquisition/metastockwindows.h"
#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kalviren::gui {

class MainWindow;

class MetaStockCommands : public QObject {
    Q_OBJECT
public:
    // Registers "opzioniMetastock" and "aggiornaMetastock" on `window`, its parent.
    MetaStockCommands(MainWindow& window, app::AppState& state, Prompter& prompter);

    // The commands, as their menu entries run them once the tip check has let them through.
    // openOptions: true when the window was confirmed.
    bool openOptions();
    void UpdateFromMetaStock();

    // The tests run after an update (stop loss and take profit, trendlines, trading system),
    // called with the update's summary while the busy frame still shows.
    void setAfterImport(std::function<void(const acquisition::ImportSummary&)> hook) { m_afterImport = std::move(hook); }
    // Tests replace the options window.
    void setOptionsRunner(std::function<bool()> runner) { m_runOptions = std::move(runner); }

private:
    MainWindow& m_window;
    app::AppState& m_state;
    Prompter& m_prompter;
    std::function<bool()> m_runOptions;
    std::function<void(const acquisition::ImportSummary&)> m_afterImport;
};

// What the lead's main window calls: a MetaStockCommands child of `window`, with its commands
// registered.
MetaStockCommands& registerMetaStockCommands(MainWindow& window, app::AppState& state, Prompter& prompter);

// "Assegna Ticker" next to Ticker1 of the securities window (after its command tip "04.01.03.00"):
// choose a MetaStock folder (the prompter's folder window, opened on LastFolder), pick one of its
// securities in the selection window's assign mode, and
// return its symbol, trimmed. Nothing when the user cancels either window, or when the folder has
// no "Master" (a damaged one is shown as an error). LastFolder keeps the chosen folder.
std::optional<QString> assignMetaStockTicker(QWidget* parent, app::AppState& state, Prompter& prompter,
                                             const SecuritySelector& select = dialogSecuritySelector());

// The selection step of ImportMetaStockFolder for the imports that ask first (the wizard, the chart
// of a security of a MetaStock folder): the selection window over the folder's entries, answering
// the first 16 characters of each selected line.
acquisition::EntrySelector importSelector(QWidget* parent, SecuritySelector select = dialogSecuritySelector());

}  // namespace kalviren::gui
