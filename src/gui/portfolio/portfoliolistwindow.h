#pragma once
// "Modifica della Lista dei Titoli del Portafoglio ...": the securities of the active portfolio in
// an archive grid, by NP. NP is edited in place; deleting a row removes the security from the
// portfolio (the security stays); "Aggiungi &Titolo/i" adds one security or its whole group through
// the security picker, which writes the rows and unloads itself.

#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QWidget>

#include <cstdint>

class QPushButton;

namespace kalviren::gui {

class ArchiveGrid;
class MainWindow;

class PortfolioListWindow : public QWidget {
    Q_OBJECT
public:
    // Works on the portfolio active when it is built.
    PortfolioListWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);

    std::int32_t portfolioRN() const { return m_portfolioRN; }
    ArchiveGrid* grid() const { return m_grid; }
    QPushButton* addButton() const { return m_add; }

    // "Aggiungi &Titolo/i": the question, then the picker shown in its add-to-portfolio mode.
    void onAdd();

private:
    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    std::int32_t m_portfolioRN;
    ArchiveGrid* m_grid = nullptr;
    QPushButton* m_add = nullptr;
};

}  // namespace kalviren::gui
