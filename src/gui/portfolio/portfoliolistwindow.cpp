/*
 * Shows the securities of one portfolio, fixed at construction, in an ArchiveGrid built on
 * portfolioListQuery, and routes the grid's deletes and edits to portfolio/portfolios.h. Only the
 * NP column can be edited. Each row is identified by the row number held in
 * kPortfolioListRowColumn. Adding goes through the main window's security picker in its
 * add-to-portfolio mode: onAdd asks whether to add one security or a whole group, and the picker's
 * callback for that mode reloads the grid.
 */
#include "portfolio/portfoliolistwindow.h"

#include "app/mainwindow.h"
#include "portfolio/portfolios.h"
#include "store/gridquery.h"
#include "store/securitypicker.h"
#include "widgets/archivegrid.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace kalviren::gui {

namespace {

constexpr int kNpColumn = 0;
constexpr int kRowRnColumn = portfolio::kPortfolioListRowColumn;

// The row column is read as a 64-bit integer and narrowed to 32 bits.
std::int32_t rowRN(const std::vector<QVariant>& row) {
    return static_cast<std::int32_t>(row.at(kRowRnColumn).toLongLong());
}

}  // namespace

PortfolioListWindow::PortfolioListWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_main(main), m_state(state), m_prompter(prompter), m_portfolioRN(state.currentPortfolio.rn) {
    setObjectName("frmListaTitoliPortafoglio");
    setWindowTitle("Modifica della Lista dei Titoli del Portafoglio ...");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_grid = new ArchiveGrid(state, prompter, portfolio::portfolioListQuery(m_portfolioRN), this);
    layout->addWidget(m_grid);
    resize(760, 420);

    m_add = new QPushButton("Aggiungi &Titolo/i", this);
    m_add->setObjectName("aggiungiTitoli");
    m_grid->addButton(m_add);
    connect(m_add, &QPushButton::clicked, this, &PortfolioListWindow::onAdd);

    // The handler captures the state, not the portfolio number; a delete acts on the row's own row
    // number.
    m_grid->setDeleteHandler([&state](const std::vector<QVariant>& row) -> Result<void> {
        return portfolio::removePortfolioSecurity(*state.dataDb, rowRN(row));
    });
    m_grid->setEditHandler(
        [&state](const std::vector<QVariant>& row, int column, const QVariant& value) -> Result<void> {
            // Any other column is refused with a message, so nothing is written for it.
            if (column != kNpColumn) return makeError("Questa colonna non si modifica.");
            bool ok = false;
            const qlonglong np = value.toLongLong(&ok);
            // Text that does not parse, or a value outside int32 such as 3000000000, is refused
            // before the store is touched.
            if (!ok || np < std::numeric_limits<std::int32_t>::min() || np > std::numeric_limits<std::int32_t>::max()) return makeError("Numero d'ordine non valido.");
            return portfolio::setPortfolioSecurityNp(*state.dataDb, rowRN(row), static_cast<std::int32_t>(np));
        });

    // Mode 19 writes the rows itself, then calls back here so that the list is read again.
    main.picker().registerTarget(kPickAddToPortfolio, [this](const PickedSecurity&) { m_grid->reload(); }, this);
}

void PortfolioListWindow::onAdd() {
    // The picker is shown only while this window's portfolio is still the active one; otherwise
    // the click does nothing.
    if (m_portfolioRN == 0 || m_portfolioRN != m_state.currentPortfolio.rn) return;
    // Yes means one security; No means the whole group.
    const bool single = m_prompter.question(this, app::appTitle(),
                                            "Aggiungere un singolo Titolo alla Lista del Portafoglio Corrente ?   "
                                            "Premere No per inserire un intero Paniere di Titoli ...",
                                            true);
    PortfolioAddition addition;
    addition.wholeGroup = !single;
    // The grid's current row count goes to the picker together with the mode.
    addition.rowCount = m_grid->model()->rowCount();
    m_main.picker().showFor(kPickAddToPortfolio, addition);
}

}  // namespace kalviren::gui
