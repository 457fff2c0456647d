#include "store/securitiesgrid.h"

#include "store/gridquery.h"
#include "store/schema.h"
#include "store/securities.h"
#include "store/securityparams.h"
#include "app/texthelpers.h"
#include "widgets/archivegrid.h"

#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

// The identity fields of a security with their widths in twips; RN is hidden and locked.
struct ColumnLayout {
    const char* field;
    int twips;
};
constexpr ColumnLayout kLayout[] = {
    {"RN", 300},        {"Nome", 3000},     {"Paniere", 1000},  {"Tipo", 2200},
    {"Commento", 2000}, {"Ticker1", 1500},  {"Ticker2", 1500},  {"Ticker3", 1500},
    {"Ticker4", 1500},  {"Ticker5", 1500},  {"Ticker6", 1500},
};

store::GridQuery securitiesQuery() {
    std::vector<store::GridColumn> columns;
    for (const ColumnLayout& c : kLayout) {
        store::GridColumn column = store::schemaColumn("Titoli", c.field);
        column.widthTwips = c.twips;
        column.hidden = column.locked = (std::string_view(c.field) == "RN");
        columns.push_back(column);
    }
    return store::makeGridQuery(
        "SELECT RN, Nome, Paniere, Tipo, Commento, Ticker1, Ticker2, Ticker3, Ticker4, Ticker5, Ticker6 "
        "FROM Titoli ORDER BY Tipo, Paniere, Nome",
        std::move(columns));
}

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
    m_grid = new ArchiveGrid(state, prompter, securitiesQuery(), this);
    layout->addWidget(m_grid);
    resize(900, 480);

    m_grid->setDeleteHandler([this, &state](const std::vector<QVariant>& row) -> Result<void> {
        const auto rn = static_cast<std::int32_t>(row.at(0).toLongLong());
        auto deleted = store::DeleteSecurityRows(*state.dataDb, rn);
        if (deleted && m_onDeleted) m_onDeleted();
        return deleted;
    });
    m_grid->setEditHandler(
        [&state](const std::vector<QVariant>& row, int column, const QVariant& value) -> Result<void> {
            const auto rn = static_cast<std::int32_t>(row.at(0).toLongLong());
            auto record = store::ReadSecurityRecord(*state.dataDb, rn);
            if (!record) return record.error();
            const QString field = QString::fromLatin1(kLayout[column].field);
            QString* target = textField(*record, field);
            if (!target) return makeError("Il campo " + field.toStdString() + " non si modifica dalla griglia.");
            *target = app::DbText(value.toString());
            return store::WriteSecurityFields(*state.dataDb, rn, *record, {field.toStdString()});
        });
}

SecuritiesGrid::~SecuritiesGrid() {
    if (m_onClose) {
        const QVariant rn = m_grid->currentValue("RN");
        m_onClose(rn.isValid() ? static_cast<std::int32_t>(rn.toLongLong()) : 0);
    }
}

}  // namespace kalviren::gui
