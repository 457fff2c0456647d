// The operation commands of the "&Portafogli" menu and the chart's buy/sell tool.

#include "portfolio/operationcommands.h"

#include "app/appstate.h"
#include "app/mainwindow.h"
#include "portfolio/operationsgrid.h"
#include "portfolio/operationwindows.h"
#include "portfolio/portfoliocommands.h"
#include "store/picker.h"
#include "store/securityparams.h"
#include "store/securitypicker.h"

#include <QMdiSubWindow>

namespace kalviren::gui {

namespace {

// The active-portfolio gate: with none active the open window comes first; true when a portfolio
// is active afterwards.
bool gate(MainWindow& main, app::AppState& state) {
    // rn 0 marks no active portfolio; any other value passes without opening a window.
    if (state.currentPortfolio.rn != 0) return true;
    auto* commands = main.findChild<PortfolioCommands*>();
    // Without a PortfolioCommands child of the main window, the gate fails as if no portfolio had
    // been chosen.
    return commands && commands->requireActivePortfolio();
}

void runOperationWindow(MainWindow& main, app::AppState& state, Prompter& prompter, OperationKind kind) {
    if (!gate(main, state)) return;  // the user chose no portfolio: nothing to say
    // pick returns 0 when no security was chosen, and the command ends without a message.
    const int rn = main.picker().pick(kPickOperation, &main);
    if (rn == 0) return;
    auto params = store::LoadSecurityParams(*state.dataDb, rn);
    if (!params) return prompter.error(&main, app::appTitle(), params.error());
    // The loaded parameters replace those in the shared state before the window opens.
    state.securityParams = *params;
    auto security = store::lookupPickedSecurity(*state.dataDb, rn);
    if (!security) return prompter.error(&main, app::appTitle(), security.error());
    // The lookup worked but found no security: this ends silently, unlike a lookup error.
    if (!*security) return;

    OperationContext ctx;
    ctx.portfolioRN = state.currentPortfolio.rn;
    ctx.securityRN = rn;
    ctx.securityName = (*security)->nome;
    ctx.securityGroup = (*security)->paniere;
    const bool buy = kind == OperationKind::Buy;
    // A buy takes the entry (In) commissions and a sale the exit (Out) ones, converted to double
    // for the window.
    ctx.fixedCommission = static_cast<double>(buy ? params->TSCommissInFisse : params->TSCommissOutFisse);
    ctx.percentCommission = static_cast<double>(buy ? params->TSCommissInPerc : params->TSCommissOutPerc);
    ctx.date = QDate::currentDate();
    // Both start as the current date: date is the operation date the user may change, and today is
    // kept as the entry date.
    ctx.today = ctx.date;

    OperationWindow window(kind, *state.dataDb, ctx, prompter, &main.calendar(), &main);
    // isUsable is false when the window's constructor has already reported a failure or a security
    // with no units, so exec is skipped.
    if (!window.isUsable()) return;
    window.exec();
    // A buy that added the security to the portfolio list unloads a loaded picker, so its next use
    // does not rely on what it loaded before the addition.
    if (window.addedToPortfolioList() && main.picker().isLoaded()) main.picker().unload();
}

}  // namespace

void runBuyCommand(MainWindow& main, app::AppState& state, Prompter& prompter) {
    runOperationWindow(main, state, prompter, OperationKind::Buy);
}

void runSellCommand(MainWindow& main, app::AppState& state, Prompter& prompter) {
    runOperationWindow(main, state, prompter, OperationKind::Sell);
}

void runOperationsGridCommand(MainWindow& main, app::AppState& state, Prompter& prompter) {
    // Unlike buy and sell, a failed gate here shows the no-portfolio message.
    if (!gate(main, state))
        return prompter.message(&main, Prompter::Icon::Critical, app::appTitle(), portfolio::noPortfolioMessage());
    auto* grid = new OperationsGrid(state, prompter);
    // The actions capture main, state and prompter by reference, so all three must outlive the
    // grid window.
    grid->setBuyAction([&main, &state, &prompter] { runBuyCommand(main, state, prompter); });
    grid->setSellAction([&main, &state, &prompter] { runSellCommand(main, state, prompter); });
    // The grid is created without a parent; addChildWindow places it in the main window and
    // returns the sub-window that is shown.
    main.addChildWindow(grid)->show();
}

bool runCombinedOperation(MainWindow& main, app::AppState& state, Prompter& prompter, std::int32_t securityRN,
                          QDate date, double price) {
    if (!gate(main, state)) {
        prompter.message(&main, Prompter::Icon::Critical, app::appTitle(),
                         QStringLiteral("Non è stato aperto alcun Portafoglio quindi non è possibile creare "
                                        "Operazioni Buy/Sell.\nripetere l'operazione e selezionare un Portafoglio !!!"));
        return false;
    }
    auto security = store::lookupPickedSecurity(*state.dataDb, securityRN);
    if (!security) {
        prompter.error(&main, app::appTitle(), security.error());
        return false;
    }
    // No security for that RN: false, with no message.
    if (!*security) return false;
    OperationContext ctx;
    ctx.portfolioRN = state.currentPortfolio.rn;
    ctx.securityRN = securityRN;
    ctx.securityName = (*security)->nome;
    ctx.securityGroup = (*security)->paniere;
    // Date and price come from the clicked bar, while today stays the real date used as the entry
    // date.
    ctx.date = date;
    ctx.price = price;
    ctx.today = QDate::currentDate();
    OperationWindow window(OperationKind::Combined, *state.dataDb, ctx, prompter, &main.calendar(), &main);
    // Saved only when the window was accepted and reports a non-zero saved RN.
    const bool saved = window.exec() == QDialog::Accepted && window.savedOperation() != 0;
    // Done after every exec, also when it was cancelled, since a buy may have added the security
    // to the list only when it was saved.
    if (window.addedToPortfolioList() && main.picker().isLoaded()) main.picker().unload();
    return saved;
}

void registerOperationCommands(MainWindow& main, app::AppState& state, Prompter& prompter) {
    // Each handler captures main, state and prompter by reference, so they must outlive the
    // registered handlers.
    main.setCommandHandler(QStringLiteral("acquisto"), [&main, &state, &prompter] { runBuyCommand(main, state, prompter); });
    main.setCommandHandler(QStringLiteral("vendita"), [&main, &state, &prompter] { runSellCommand(main, state, prompter); });
    main.setCommandHandler(QStringLiteral("operazioni"),
                           [&main, &state, &prompter] { runOperationsGridCommand(main, state, prompter); });
}

}  // namespace kalviren::gui
