#pragma once
// The "&Portafogli" commands that record and list operations: "acquisto" (buy window), "vendita"
// (sell window) and "operazioni" (the operations grid), each behind the active-portfolio gate, and
// the combined buy/sell window the analysis chart opens at a clicked bar and price.

#include "widgets/prompter.h"

#include <QDate>

#include <cstdint>

namespace kalviren::app {
struct AppState;
}

namespace kalviren::gui {

class MainWindow;

// Picker mode of the operation commands.
inline constexpr int kPickOperation = 22;

// Registers the three commands with the main window.
void registerOperationCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

// Each command first passes the active-portfolio gate: without an active portfolio the open window
// comes first, and the command goes on with the portfolio chosen there.

// Picks a security (mode 22), loads its parameters and runs the buy or sell window on it. When no
// portfolio is chosen in the open window it ends without a word.
void runBuyCommand(MainWindow& main, app::AppState& state, Prompter& prompter);
void runSellCommand(MainWindow& main, app::AppState& state, Prompter& prompter);
// Opens the operations grid as a child window; when no portfolio is chosen, shows the access message.
void runOperationsGridCommand(MainWindow& main, app::AppState& state, Prompter& prompter);

// The chart's buy/sell tool: the combined window for `securityRN` at `date` and `price`; when no
// portfolio is chosen in the open window it shows why and ends. True when an operation was saved.
bool runCombinedOperation(MainWindow& main, app::AppState& state, Prompter& prompter, std::int32_t securityRN,
                          QDate date, double price);

}  // namespace kalviren::gui
