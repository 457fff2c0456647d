#pragma once
// "Griglia di tutte le Elaborazioni dell'Algoritmo Genetico ...": the stored optimiser results of one
// security and the kind of its primary system, newest run first and best fitness first within a
// run, as an archive grid (re-read, filter, sort, delete rows) with "Elimina Tutti",
// "&Elimina Peggiori" (each run keeps its ten best rows) and "&Seleziona" / a double click, which
// writes the row's parameters into the security and hands them to whoever opened the grid.

#include "app/appstate.h"
#include "store/parametertable.h"
#include "widgets/prompter.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPushButton;

namespace kalviren::gui {

class ArchiveGrid;

// The parameters a window wrote into the security (the whole parameter set, and the names of the
// fields that changed), for the windows open on it to show.
using ParametersApplied = std::function<void(const store::SecurityParameters& params, const std::vector<std::string>& fields)>;

class ResultsWindow : public QDialog {
    Q_OBJECT
public:
    // Reads security `rn` for the kind of its primary system; a failure is shown and isLoaded() is false.
    ResultsWindow(app::AppState& state, Prompter& prompter, std::int32_t rn, QWidget* parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    // Told after a row's parameters were stored into the security.
    void setAppliedHandler(ParametersApplied handler) { m_applied = std::move(handler); }

    // "Elimina Tutti", "&Elimina Peggiori": the question (No by default), then the delete and a re-read.
    // False when nothing was deleted.
    bool deleteAll();
    bool deleteWorst();
    // "&Seleziona": the question (Yes by default); on Yes the current row's parameters, rounded, go
    // into the security. The window closes either way; with no row nothing happens.
    bool applyCurrent();

    ArchiveGrid* grid() const { return m_grid; }
    QPushButton* deleteAllButton() const { return m_deleteAll; }
    QPushButton* deleteWorstButton() const { return m_deleteWorst; }
    QPushButton* selectButton() const { return m_select; }
    bool rsiRoc() const { return m_rsiRoc; }

private:
    app::AppState& m_state;
    Prompter& m_prompter;
    std::int32_t m_rn;
    bool m_rsiRoc = true;
    bool m_loaded = false;
    ParametersApplied m_applied;

    ArchiveGrid* m_grid = nullptr;
    QPushButton* m_deleteAll = nullptr;
    QPushButton* m_deleteWorst = nullptr;
    QPushButton* m_select = nullptr;
};

}  // namespace kalviren::gui
