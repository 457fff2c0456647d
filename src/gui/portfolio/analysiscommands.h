#pragma once
// The analysis commands of the "A&nalisi" menu over portfolios and securities: the return analysis
// of the active portfolio (and from it the composition analysis), the operations export, the lot
// returns of one security and the performance of one security. The windows register themselves
// with the main window's print commands while they are open.

#include "widgets/prompter.h"

namespace kalviren::app {
struct AppState;
}

namespace kalviren::gui {

class MainWindow;

// Picker mode of the two single-security analyses.
inline constexpr int kPickAnalysis = 6;

void registerAnalysisCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

void runReturnsCommand(MainWindow& main, app::AppState& state, Prompter& prompter);
void runOperationsExportCommand(MainWindow& main, app::AppState& state, Prompter& prompter);
void runLotReturnsCommand(MainWindow& main, app::AppState& state, Prompter& prompter);
void runPerformanceCommand(MainWindow& main, app::AppState& state, Prompter& prompter);

}  // namespace kalviren::gui
