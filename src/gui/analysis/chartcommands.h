#pragma once
// The main window's command "graficoAT" ("Grafico ed Analisi Tecnica Avanzata di un Titolo ..."):
// the security picker, then the analysis window opened on the security. ChartCommands, a child of
// the main window, owns the single analysis window's lifetime as a child window; the alarm,
// scanner and expert windows open the chart through open().

#include "acquisition/metastockwindows.h"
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

    // "graficoMetastock" once its tip check has let it through: importMetaStock(), then open() on
    // the security it found or created.
    void openFromMetaStock();
    // The import behind both MetaStock chart commands: the folder window (opened on LastFolder,
    // which keeps the choice), then the folder's securities imported through the selection
    // window, matched on Ticker1 and created when missing, every value row written. Returns the
    // first security found or created; 0 when the user cancelled, chose nothing or the import
    // failed (a failure, or what was skipped, is said).
    std::int32_t importMetaStock(QWidget* parent);
    // Tests replace the selection window.
    void setSecuritySelector(SecuritySelector select) { m_select = std::move(select); }

private:
    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    QPointer<ChartWindow> m_window;
    SecuritySelector m_select;
};

// Creates the commands object (a child of `main`) and sets the handlers of "graficoAT" and
// "graficoMetastock".
ChartCommands& registerChartCommands(MainWindow& main, app::AppState& state, Prompter& prompter);

}  // namespace kalviren::gui
