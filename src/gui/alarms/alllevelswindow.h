#pragma once
// "Impostazione di tutti i Segnali di Stop Loss e Take Profit ...": every level with its security as
// an archive grid (re-read, sort by a header click, record filter, edit a level's cells in place,
// delete a whole row to delete its level) and "Nuovo &Segnale", which picks a security and asks the
// new level's type, value and note. A child of the main window; it reads and writes through
// alarms/levels.h.

#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QWidget>

class QPushButton;

namespace kalviren::gui {

class ArchiveGrid;
class MainWindow;

class AllLevelsWindow : public QWidget {
    Q_OBJECT
public:
    AllLevelsWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~AllLevelsWindow() override;

    // "Nuovo &Segnale": the question (Yes by default), then the picker in its new-level mode, whose
    // three prompts create the level; the grid re-reads when one was added.
    void newLevel();

    ArchiveGrid* grid() const { return m_grid; }
    QPushButton* newLevelButton() const { return m_newLevel; }

private:
    MainWindow& m_main;
    Prompter& m_prompter;
    ArchiveGrid* m_grid;
    QPushButton* m_newLevel;
};

}  // namespace kalviren::gui
