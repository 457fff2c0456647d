/*
 * Builds the securities archive window around an ArchiveGrid on the securities query, with
 * handlers for deleting and editing rows. Both handlers take the security's RN from the row's
 * first value. An edit re-reads the stored record, changes one text field and writes back only
 * that field. On destruction the grid's current RN goes to the close callback.
 */
#include "store/securitiesgrid.h"

#include "store/gridquery.h"
#include "store/schema.h"
#include "store/securities.h"
#include "store/securityparams.h"
#include "base/texthelpers.h"
#include "widgets/archivegrid.h"

#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

// Maps a column name to the matching text member of the record, so Ticker3 maps to ticker(3). Any
// other column gives null, and the edit is then refused with a message.
QString* textField(store::SecurityRecord& r, const QString& field) {
    if (field == "Nome") return &r.nome;
    if (field == "Paniere") return &r.paniere;
    if (field == "Tipo") return &r.tipo;
    if (field == "Commento") return &r.commento;
    for (int n = 1; n <= 6; ++n)
        if (field == QStringLiteral("Ticker%1").arg(n)) return &r.ticker(n);
    return nullptr;
}

}  // namespace

SecuritiesGrid::SecuritiesGrid(app::AppState& state, Prompter& prompter, QWidget* parent) : QWidget(parent) {
    setObjectName("frmGrigliaTitoli");
    setWindowTitle("Griglia dell'Archivio Titoli ...");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_grid = new ArchiveGrid(state, prompter, store::securitiesGridQuery(), this);
    layout->addWidget(m_grid);
    resize(900, 480);

    m_grid->setDeleteHandler([this, &state](const std::vector<QVariant>& row) -> Result<void> {
        const auto rn = static_cast<std::int32_t>(row.at(0).toLongLong());
        auto deleted = store::DeleteSecurityRows(*state.dataDb, rn);
        // The deleted callback runs only when the deletion succeeded.
        if (deleted && m_onDeleted) m_onDeleted();
        return deleted;
    });
    m_grid->setEditHandler(
        [this, &state](const std::vector<QVariant>& row, int column, const QVariant& value) -> Result<void> {
            const auto rn = static_cast<std::int32_t>(row.at(0).toLongLong());
            auto record = store::readSecurityRecord(*state.dataDb, rn);
            if (!record) return record.error();
            // The edited column's index picks its field name from the grid query's column list.
            const QString field = m_grid->query().columns.at(static_cast<std::size_t>(column)).name;
            QString* target = textField(*record, field);
            if (!target) return makeError("Il campo " + field.toStdString() + " non si modifica dalla griglia.");
            *target = base::DbText(value.toString());
            // Writing only this field leaves the rest of the stored row as it was.
            return store::writeSecurityFields(*state.dataDb, rn, *record, {field.toStdString()});
        });
}

SecuritiesGrid::~SecuritiesGrid() {
    if (m_onClose) {
        const QVariant rn = m_grid->currentValue("RN");
        // With no current row the value is invalid, and 0 is passed instead.
        m_onClose(rn.isValid() ? static_cast<std::int32_t>(rn.toLongLong()) : 0);
    }
}

}  // namespace kalviren::gui
