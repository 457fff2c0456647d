#pragma once
// "Modifica/Inserimento delle Operazioni del Portafoglio corrente ...": the active portfolio's
// operations in an archive grid (open lots only, or every operation with the check box), with the
// amount rules between Importo, N. Quote and Valore Quota, and the buttons "&Compra" and "&Vendi"
// that run the owner's buy and sell actions and then re-read. An amount that no operation can hold
// is refused with a message naming its column. Deleting a sale gives the security's lots back as
// the remaining operations leave them, and the grid reads its rows again.

#include "widgets/prompter.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace kalviren::app {
struct AppState;
}

namespace kalviren::gui {

class ArchiveGrid;

class OperationsGrid : public QWidget {
    Q_OBJECT
public:
    OperationsGrid(app::AppState& state, Prompter& prompter, QWidget* parent = nullptr);

    ArchiveGrid* grid() const { return m_grid; }
    QCheckBox* showAllBox() const { return m_showAll; }
    QPushButton* buyButton() const { return m_buy; }
    QPushButton* sellButton() const { return m_sell; }
    // What "&Compra" and "&Vendi" run before the grid is read again.
    void setBuyAction(std::function<void()> action) { m_buyAction = std::move(action); }
    void setSellAction(std::function<void()> action) { m_sellAction = std::move(action); }

    // Builds the grid again over the query of the check box's state.
    void rebuild();

private:
    app::AppState& m_state;
    Prompter& m_prompter;
    std::int32_t m_portfolio = 0;
    QVBoxLayout* m_layout = nullptr;
    ArchiveGrid* m_grid = nullptr;
    QCheckBox* m_showAll = nullptr;
    QPushButton* m_buy = nullptr;
    QPushButton* m_sell = nullptr;
    std::function<void()> m_buyAction;
    std::function<void()> m_sellAction;
};

}  // namespace kalviren::gui
