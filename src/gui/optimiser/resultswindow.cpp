/*
 * The results grid dialog reads the security once, in the constructor, to learn the kind of its
 * primary system (m_rsiRoc). Every later query, delete and prune is keyed on that kind and on
 * `rn`. The constructor builds an ArchiveGrid over the results query and wires the three buttons
 * and the double click to deleteAll, deleteWorst and applyCurrent. A failed read returns before
 * any grid exists and leaves m_loaded false, which each command checks first. applyCurrent is the
 * only path that writes to the security: it rereads the record, lets the optimiser core apply the
 * row, stores only the changed fields, then tells m_applied and accepts.
 */
#include "optimiser/resultswindow.h"

#include "optimiser/results.h"
#include "store/securityparams.h"
#include "widgets/archivegrid.h"
#include "widgets/confirm.h"

#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <set>

namespace kalviren::gui {

namespace {

constexpr char kDeleteAllQuestion[] = "Cancellare tutti i record dei Risultati di ogni Elaborazione ?";
constexpr char kDeleteWorstQuestion[] =
    "Cancellare tutti i record dei Risultati tranne i primi 10 di ogni Elaborazione ?";
constexpr char kApplyQuestion[] = "Vuoi sovrascrivere i Parametri correnti del Titolo con quelli di questa riga ?";
// The number of rows deleteWorst keeps per run. kDeleteWorstQuestion states the same 10 in its
// text, so the two must change together.
constexpr int kKeptPerRun = 10;

QPushButton* makeButton(const QString& text, const QString& tip, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setToolTip(tip);
    b->setObjectName(name);
    // With auto-default off, a button that merely has focus is not pressed by Enter, so Enter
    // cannot start a delete by accident.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

ResultsWindow::ResultsWindow(app::AppState& state, Prompter& prompter, std::int32_t rn, QWidget* parent)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_rn(rn) {
    setObjectName("frmGriglia");
    setWindowTitle(QString::fromUtf8("Griglia di tutte le Elaborazioni dell'Algoritmo Genetico ..."));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setSizeGripEnabled(true);
    resize(933, 633);  // 14000 x 9500 twips

    // On a failed read the constructor returns before the layout and grid exist. m_grid stays
    // null, so callers check isLoaded() before using grid().
    const auto security = store::readSecurityRecord(*m_state.dataDb, rn);
    if (!security) {
        m_prompter.error(parent, m_state.appTitle, security.error(), QStringLiteral("Error: "));
        return;
    }
    // This flag selects which kind's results the grid query shows and which rows deleteAll and
    // deleteWorst remove.
    m_rsiRoc = security->TipoTSPr;
    m_loaded = true;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_grid = new ArchiveGrid(state, prompter, optimiser::resultsGridQuery(rn, m_rsiRoc), this);
    layout->addWidget(m_grid);

    m_deleteAll = makeButton("Elimina Tutti", "Elimina tutti i Record", "eliminaTutti", this);
    m_deleteWorst = makeButton("&Elimina Peggiori", "Elimina i Record Peggiori lasciando i Migliori 10",
                               "eliminaPeggiori", this);
    m_select = makeButton("&Seleziona", "Scegli il Record Corrente per il TS corrente e Chiudi la Finestra",
                          "seleziona", this);
    m_grid->addButton(m_deleteAll);
    m_grid->addButton(m_deleteWorst);
    m_grid->addButton(m_select);
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { deleteAll(); });
    connect(m_deleteWorst, &QPushButton::clicked, this, [this] { deleteWorst(); });
    connect(m_select, &QPushButton::clicked, this, [this] { applyCurrent(); });
    connect(m_grid->view(), &QTableView::doubleClicked, this, [this] { applyCurrent(); });

    const store::GridQuery& query = m_grid->query();
    // Each deleted row is mapped back to a result row through the grid's own query, so the cell
    // positions used are those of the displayed columns. That result is then deleted by its rowid.
    m_grid->setDeleteHandler([this, &query](const std::vector<QVariant>& row) -> Result<void> {
        return optimiser::deleteResult(*m_state.dataDb, optimiser::resultRowFromGrid(query, row).rowid);
    });
    // Making the first row current means a double click or "&Seleziona" has a row to apply even
    // before the user clicks one.
    if (m_grid->model()->rowCount() > 0) m_grid->setCurrentRow(0);
}

bool ResultsWindow::deleteAll() {
    // The question defaults to No. Refusing it, or a dialog that never loaded, returns false
    // without touching the database.
    if (!m_loaded || !ConfirmNo(m_prompter, this, QString::fromUtf8(kDeleteAllQuestion))) return false;
    const auto gone = optimiser::deleteAllResults(*m_state.dataDb, m_rn, m_rsiRoc);
    if (!gone) m_prompter.error(this, m_state.appTitle, gone.error(), QStringLiteral("Errore: "));
    // The grid is re-read even after a failed delete, so it shows whatever the database holds now.
    m_grid->reload();
    // True only when the delete succeeded and removed at least one row; an already empty table
    // gives false.
    return gone && *gone > 0;
}

bool ResultsWindow::deleteWorst() {
    if (!m_loaded || !ConfirmNo(m_prompter, this, QString::fromUtf8(kDeleteWorstQuestion))) return false;
    // Keeps the kKeptPerRun best rows of each run and deletes the rest; the re-read and return
    // value work as in deleteAll.
    const auto gone = optimiser::pruneResults(*m_state.dataDb, m_rn, m_rsiRoc, kKeptPerRun);
    if (!gone) m_prompter.error(this, m_state.appTitle, gone.error(), QStringLiteral("Errore: "));
    m_grid->reload();
    return gone && *gone > 0;
}

bool ResultsWindow::applyCurrent() {
    // With an empty grid nothing happens and the dialog stays open. With rows but none current,
    // the first row is taken.
    if (!m_loaded || m_grid->model()->rowCount() == 0) return false;
    if (m_grid->currentRow() < 0) m_grid->setCurrentRow(0);
    const store::GridRow* cells = m_grid->currentValues();
    if (!cells) return false;
    // Answering No closes the dialog through reject, so the opener sees it as rejected and the
    // security is not touched.
    if (!ConfirmYes(m_prompter, this, QString::fromUtf8(kApplyQuestion))) {
        reject();
        return false;
    }
    const optimiser::ResultRow row = optimiser::resultRowFromGrid(m_grid->query(), *cells);
    // The record is read fresh instead of reusing the constructor's copy, so fields changed
    // elsewhere in the meantime survive and only the row's fields replace them.
    auto record = store::readSecurityRecord(*m_state.dataDb, m_rn);
    if (!record) {
        m_prompter.error(this, m_state.appTitle, record.error());
        return false;
    }
    // The row's values are applied to `record` in place, and the names of the fields that were set
    // come back. Only those names are written below.
    const auto fields = optimiser::applyResult(row, *record);
    if (!fields) {
        // A value that does not fit its parameter: the security keeps its parameters, the grid stays open.
        m_prompter.error(this, m_state.appTitle, fields.error(), {}, Prompter::Icon::Warning);
        return false;
    }
    // Turning the names into a set limits the write to the changed columns, with any duplicate
    // name written once.
    const auto written =
        store::writeSecurityFields(*m_state.dataDb, m_rn, *record, std::set<std::string>(fields->begin(), fields->end()));
    if (!written) {
        m_prompter.error(this, m_state.appTitle, written.error());
        return false;
    }
    // The handler receives the whole updated record and the changed names before accept closes the
    // dialog.
    if (m_applied) m_applied(*record, *fields);
    accept();
    return true;
}

}  // namespace kalviren::gui
