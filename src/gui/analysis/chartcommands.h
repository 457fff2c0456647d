#pragma once
// The main window's command "graficoAT" ("Grafico ed Analisi Tecnica Avanzata di un Titolo ..."):
// the security picker, then the analysis window opened on the security. ChartCommands, a child of
// the main window, owns the single analysis window's lifetime as a child window; the alarm,
// scanner and expert windows open the chart through open().

#include "analysis/chartwindow.h"
#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QObject>
#include <QPointer>

#include <cstdint>

namespace kalviren::gui {

class MainWindow;

class ChartCommands : public QObject {
    Q_OBJECT
public:
    ChartCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

    // "graficoAT" once its tip check has let it through: the picker, then open() on the choice.
    void pickAndOpen();
    // The opening sequence: makes `rn` current, shows the window (built on first use, brought to
    // the front afterwards) and draws the chart of `rn`.
    ChartWindow* open(std::int32_t rn);

    ChartWindow* window() const { return m_window; }

private:
    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    QPointer<ChartWindow> m_window;
};

// Creates the commands object (a child of `main`) and sets the handler of "graficoAT".
ChartCommands& registerChartCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

}  // namespace kalviren::gui
