// The operations grid of the active portfolio.

#include "portfolio/operationsgrid.h"

#include "app/appstate.h"
#include "portfolio/operations.h"
#include "widgets/archivegrid.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

// A failure of the archive while writing the grid's rows, as the frame shows it.
Error dataError(const Error& e) { return makeError(kDataErrorLead + e.message, e.where); }

std::int32_t cellRN(const store::GridQuery& query, const std::vector<QVariant>& row, QStringView column) {
    const int at = query.columnIndex(column);
    return at < 0 ? 0 : static_cast<std::int32_t>(row.at(static_cast<std::size_t>(at)).toLongLong());
}

double cellNumber(const store::GridQuery& query, const std::vector<QVariant>& row, QStringView column) {
    const int at = query.columnIndex(column);
    return at < 0 ? 0.0 : row.at(static_cast<std::size_t>(at)).toDouble();
}

}  // namespace

OperationsGrid::OperationsGrid(app::AppState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_state(state), m_prompter(prompter), m_portfolio(state.currentPortfolio.rn) {
    setObjectName("frmOperazioni");
    setWindowTitle(QStringLiteral("Modifica/Inserimento delle Operazioni del Portafoglio corrente ..."));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_showAll = new QCheckBox(QStringLiteral("Visualizza tutte le Operazioni del Portafoglio anche se concluse"), this);
    m_layout->addWidget(m_showAll);
    m_buy = new QPushButton(QStringLiteral("&Compra"));
    m_sell = new QPushButton(QStringLiteral("&Vendi"));
    connect(m_showAll, &QCheckBox::toggled, this, [this] { rebuild(); });
    connect(m_buy, &QPushButton::clicked, this, [this] {
        if (m_buyAction) m_buyAction();
        if (m_grid) m_grid->reload();
    });
    connect(m_sell, &QPushButton::clicked, this, [this] {
        if (m_sellAction) m_sellAction();
        if (m_grid) m_grid->reload();
    });
    rebuild();
    resize(1000, 480);
}

void OperationsGrid::rebuild() {
    if (m_grid) {
        // The buttons belong to this window, not to the grid being replaced.
        m_buy->setParent(this);
        m_sell->setParent(this);
        m_layout->removeWidget(m_grid);
        delete m_grid;
    }
    m_grid = new ArchiveGrid(m_state, m_prompter, portfolio::operationsGridQuery(m_portfolio, m_showAll->isChecked()),
                             this);
    m_layout->addWidget(m_grid);
    m_grid->addButton(m_buy);
    m_grid->addButton(m_sell);
    ArchiveGrid* grid = m_grid;

    grid->setDeleteHandler([this, grid](const std::vector<QVariant>& row) -> Result<void> {
        auto r = portfolio::deleteOperation(*m_state.dataDb, cellRN(grid->query(), row, u"RN"));
        if (!r) {
            // Said here, so that the frame adds nothing to it (an Error without a message).
            m_prompter.error(this, app::appTitle(), r.error(), kDataErrorLead);
            return makeError(std::string());
        }
        // Deleting a sale may have changed other rows (lots reopened or given their units back):
        // the frame reads them all again.
        return r;
    });
    grid->setEditHandler([this, grid](const std::vector<QVariant>& row, int column, const QVariant& value) -> Result<void> {
        const auto& query = grid->query();
        const auto rn = cellRN(query, row, u"RN");
        const QString field = query.columns.at(static_cast<std::size_t>(column)).name;
        std::optional<portfolio::GridAmountColumn> amount;
        if (field == QLatin1String("Importo")) amount = portfolio::GridAmountColumn::Importo;
        else if (field == QLatin1String("Quote")) amount = portfolio::GridAmountColumn::Quote;
        else if (field == QLatin1String("ValQuota")) amount = portfolio::GridAmountColumn::ValQuota;
        if (!amount) {
            auto r = portfolio::updateOperationField(*m_state.dataDb, rn, field, value);
            if (!r) return dataError(r.error());
            return r;
        }
        const portfolio::GridAmounts shown{cellNumber(query, row, u"Importo"), cellNumber(query, row, u"Quote"),
                                           cellNumber(query, row, u"ValQuota")};
        auto a = portfolio::editGridAmount(shown, *amount, value.toDouble());
        if (!a) return a.error();  // refused: nothing stored, the message names the column
        if (auto r = portfolio::updateOperationAmounts(*m_state.dataDb, rn, a->importo, a->quote, a->valQuota); !r)
            return dataError(r.error());
        // The linked cell changed too: read the rows again once the edit is over.
        QTimer::singleShot(0, grid, [grid] { grid->reload(); });
        return {};
    });
}

}  // namespace kalviren::gui
