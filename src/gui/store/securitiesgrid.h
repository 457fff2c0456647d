#pragma once
// "Griglia dell'Archivio Titoli ...": the securities archive as an archive grid (re-read, sort by a
// header click, record filter, delete a whole row with its dependent rows, edit the names, groups,
// kinds, comments and codes in place). When it closes, the securities window shows the row that
// was current in the grid.

#include "app/appstate.h"
#include "widgets/prompter.h"

#include <QWidget>

#include <functional>

namespace kalviren::gui {

class ArchiveGrid;

class SecuritiesGrid : public QWidget {
    Q_OBJECT
public:
    SecuritiesGrid(app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~SecuritiesGrid() override;

    ArchiveGrid* grid() const { return m_grid; }
    // Called with the grid's current security when the window closes.
    void setOnClose(std::function<void(std::int32_t rn)> onClose) { m_onClose = std::move(onClose); }
    // Called after a security is deleted, so that lists built from the archive are rebuilt.
    void setOnDeleted(std::function<void()> onDeleted) { m_onDeleted = std::move(onDeleted); }

private:
    ArchiveGrid* m_grid;
    std::function<void(std::int32_t)> m_onClose;
    std::function<void()> m_onDeleted;
};

}  // namespace kalviren::gui
