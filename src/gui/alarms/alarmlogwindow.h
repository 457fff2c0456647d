#pragma once
// "Consultazione di tutti gli Allarmi scattati ...": the log of fired alarms, newest first, as an
// archive grid (re-read, filter, sort, edit an alarm's cells, delete a row) with "Elimina Tutti".
// Double-clicking a row opens the analysis chart on its security with this list as the chart's
// previous/next source; closing the list gives the portfolio back that role.

#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QWidget>

#include <cstdint>

class QPushButton;

namespace kalviren::gui {

class ArchiveGrid;
class MainWindow;

class AlarmLogWindow : public QWidget {
    Q_OBJECT
public:
    AlarmLogWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~AlarmLogWindow() override;

    // "Elimina Tutti": the tip check, the question (No by default), then every alarm goes.
    void deleteAll();
    // The chart on the current row's security, walking this list; false when there is none.
    bool openChart();

    ArchiveGrid* grid() const { return m_grid; }
    QPushButton* deleteAllButton() const { return m_deleteAll; }

private:
    std::int32_t currentSecurity() const;
    void releaseChart();

    MainWindow& m_main;
    app::AppState& m_state;
    Prompter& m_prompter;
    ArchiveGrid* m_grid = nullptr;
    QPushButton* m_deleteAll = nullptr;
};

}  // namespace kalviren::gui
