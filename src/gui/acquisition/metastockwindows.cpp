/*
 * Builds the two MetaStock dialogs. On construction the options dialog loads the MetaStock options
 * from the system database into AppState and into its controls. It checks the days box each time
 * the box is left and again on Ok, then writes the options to the database and AppState before
 * accepting. The selection dialog lists the master entries as sorted fixed-width lines and returns
 * the selected ones. dialogSecuritySelector wraps the selection dialog as a modal call that yields
 * nothing on cancel or on an empty selection.
 */
#include "acquisition/metastockwindows.h"

#include "app/systemsettings.h"
#include "widgets/fixedfont.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace kalviren::gui {

namespace {

// Shown by checkDays when the days text does not round to a whole number of at least 1.
const char kDaysMessage[] = "E' necessario digitare un numero intero di periodi maggiore di 1, reinserire ...";

// The button is parented to the given widget, so Qt's parent ownership deletes it with the window.
QPushButton* makeButton(const QString& caption, const QString& tip, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(tip);
    return b;
}

}  // namespace

// ---- Options window --------------------------------------------------------------------------------

MetaStockOptionsWindow::MetaStockOptionsWindow(app::AppState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_state(state),
      m_prompter(prompter) {
    // The window flags above leave only the title hint, so the title bar has no other window
    // buttons and the dialog is closed through its own buttons.
    setWindowTitle("Opzioni per l'Aggiornamento dei Dati da una Base Dati Metastock ...");
    setModal(true);
    // Paired with the decrement in the destructor, so the AppState count of open data windows
    // includes this dialog for its whole lifetime.
    ++m_state.dataWindowsOpen;

    auto* layout = new QVBoxLayout(this);
    m_showBefore = new QCheckBox(
        "Visualizza questa finestra di Impostazione prima di ogni Aggiornamento Dati da Metastock", this);
    layout->addWidget(m_showBefore);

    layout->addWidget(new QLabel("Cartella Principale della Base Dati Metastock:", this));
    auto* folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(this);
    m_folder->setMaxLength(255);
    m_browse = makeButton("&Sfoglia", "Sfoglia le Risorse del Computer per selezionare un'altra Cartella", this);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    layout->addLayout(folderRow);

    m_all = new QRadioButton("Importa tutti i Dati di tutti i Titoli", this);
    layout->addWidget(m_all);
    layout->addWidget(new QLabel("Selezionando questa opzione l'importazione sarà molto più lenta !!!", this));
    m_recent = new QRadioButton(
        "Importa solo i Dati più Recenti (Aggiornamento per allineare Kalviren alla Base Dati Metastock)", this);
    layout->addWidget(m_recent);

    auto* frame = new QGroupBox("Opzioni Aggiornamento Dati Recenti:", this);
    m_recentFrame = frame;
    auto* frameLayout = new QVBoxLayout(frame);
    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(new QLabel("Aggiorna solo i Dati delle ultime", frame));
    m_days = new QComboBox(frame);
    m_days->setEditable(true);
    m_days->addItems({"2", "3", "5", "10", "20", "50", "100", "200", "500"});
    daysRow->addWidget(m_days);
    daysRow->addWidget(new QLabel("Giornate", frame));
    daysRow->addStretch(1);
    frameLayout->addLayout(daysRow);
    m_split = new QCheckBox("Verifica eventuali Split effettuati sui Titoli da aggiornare anche su Kalviren", frame);
    frameLayout->addWidget(m_split);
    auto* splitNote = new QLabel(
        "Selezionando questa opzione, verrà importata l'intera Serie Storica del Titolo se nella Base Dati "
        "Metastock verrà riscontrata l'esecuzione di una nuova operazione di Split.",
        frame);
    splitNote->setWordWrap(true);
    frameLayout->addWidget(splitNote);
    layout->addWidget(frame);

    m_create = new QCheckBox(
        "Durante l'importazione Crea tutti i Titoli incontrati che non sono presenti nell'Archivio di Kalviren", this);
    layout->addWidget(m_create);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = makeButton("&Ok", "Salva le Opzioni per l'Aggiornamento e Chiudi la Finestra", this);
    m_cancel = makeButton("&Annulla", "Annulla l'Operazione e chiudi la Finestra", this);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // A fixed size constraint sizes the dialog to its layout and stops the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Both radio buttons are connected because toggling either one changes which choice is
    // checked; updateEnabled reads only m_recent.
    connect(m_all, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    connect(m_recent, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    // editingFinished fires on Enter or when the box loses focus, so a bad value is caught as soon
    // as the user leaves the box.
    connect(m_days->lineEdit(), &QLineEdit::editingFinished, this, [this] { checkDays(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { browse(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // load must run after every control exists, because it fills all of them and then calls
    // updateEnabled.
    load();
}

// Undoes the increment made in the constructor.
MetaStockOptionsWindow::~MetaStockOptionsWindow() { --m_state.dataWindowsOpen; }

void MetaStockOptionsWindow::load() {
    // The options are read again from Preferenze each time the window opens.
    if (m_state.systemDb) {
        auto settings = store::readSystemSettings(*m_state.systemDb);
        // If reading fails, the options already held in AppState are kept and shown.
        if (settings) m_state.metaStockOptions = settings->metaStock;
    }
    const app::MetaStockOptions& o = m_state.metaStockOptions;
    m_showBefore->setChecked(o.flagWindowMS != 0);
    // A folder already chosen in this session (metaStockDir) takes precedence over the stored
    // dirMs.
    m_folder->setText(m_state.metaStockDir.isEmpty() ? o.dirMs : m_state.metaStockDir);
    (o.flagImportAll != 0 ? m_all : m_recent)->setChecked(true);
    // An empty or blank stored value falls back to "2", the first entry in the list.
    m_days->setEditText(o.numPeriodiAgg.trimmed().isEmpty() ? QString("2") : o.numPeriodiAgg.trimmed());
    m_split->setChecked(o.flagVerSplit != 0);
    m_create->setChecked(o.flagCreaNuovi != 0);
    updateEnabled();
}

// The recent-data options (days and split check) are editable only while "recent" is chosen.
void MetaStockOptionsWindow::updateEnabled() { m_recentFrame->setEnabled(m_recent->isChecked()); }

bool MetaStockOptionsWindow::checkDays() {
    // Showing the message box takes focus from the days box, which emits editingFinished again;
    // this flag makes that nested call return at once instead of showing a second message.
    if (m_checkingDays) return true;
    bool ok = false;
    const double n = m_days->currentText().trimmed().toDouble(&ok);
    // Decimals are accepted when they round to at least 1. For example, "1.4" rounds to 1 and
    // passes, "0.4" rounds to 0 and fails, and "abc" or "inf" fail the parse or finiteness test.
    if (ok && std::isfinite(n) && std::lround(n) >= 1) return true;
    m_checkingDays = true;
    m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle.isEmpty() ? app::appTitle() : m_state.appTitle,
                       kDaysMessage);
    m_days->setEditText("2");
    m_days->setFocus();
    m_checkingDays = false;
    return false;
}

// Only the text box changes here; AppState is not touched until save.
void MetaStockOptionsWindow::browse() {
    // The folder window starts at the text box's folder; a cancelled choice leaves the text box as
    // it was, and LastFolder follows the text box only on "&Ok".
    if (auto chosen = m_prompter.chooseFolder(this, kMetaStockFolderCaption, m_folder->text()))
        m_folder->setText(QDir::toNativeSeparators(*chosen));
}

void MetaStockOptionsWindow::save() {
    // Ok re-checks the days box, because the user may press Ok without ever leaving it.
    if (!checkDays()) return;
    // Starts from the current options so that fields this dialog does not edit are kept unchanged.
    app::MetaStockOptions o = m_state.metaStockOptions;
    o.dirMs = m_folder->text();
    o.flagWindowMS = m_showBefore->isChecked() ? 1 : 0;
    o.flagVerSplit = m_split->isChecked() ? 1 : 0;
    o.flagCreaNuovi = m_create->isChecked() ? 1 : 0;
    // "Import all" is stored as -1; load treats any non-zero value as checked.
    o.flagImportAll = m_all->isChecked() ? -1 : 0;
    // Stores the rounded whole number, so for example "2.6" is saved as "3".
    o.numPeriodiAgg = QString::number(std::lround(m_days->currentText().trimmed().toDouble()));
    if (m_state.systemDb) {
        auto saved = store::writeMetaStockOptions(*m_state.systemDb, o);
        if (!saved) {
            // On a write failure the dialog stays open and AppState keeps its previous values.
            m_prompter.error(this, app::appTitle(), saved.error());
            return;
        }
    }
    // Without a system database the options are kept only in AppState for this session.
    m_state.metaStockOptions = o;
    m_state.metaStockDir = o.dirMs;
    m_state.lastFolder = o.dirMs;
    accept();
}

// ---- Selection window ------------------------------------------------------------------------------

MetaStockSelectionWindow::MetaStockSelectionWindow(const std::vector<acquisition::MasterEntry>& entries,
                                                   bool assignMode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::Tool) {
    // One class serves both uses; assign mode changes the title, the selection mode and the import
    // caption, and disables the multi-select helpers.
    setWindowTitle(assignMode ? "Selezione Titolo per l'assegnazione del Ticker ..."
                              : "Selezione dei Titoli da importare dal formato Metastock ...");
    auto* layout = new QHBoxLayout(this);
    auto* frame = new QGroupBox("Descrizione e Ticker dei Titoli della Cartella:", this);
    auto* frameLayout = new QVBoxLayout(frame);
    m_list = new QListWidget(frame);
    // A fixed-pitch font keeps the 16-character padded names aligned, so the symbols after the tab
    // line up in one column.
    m_list->setFont(fixedPitchFont());
    // Assign mode allows one row; otherwise Shift and Ctrl extend the selection.
    m_list->setSelectionMode(assignMode ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    for (const acquisition::MasterEntry& e : entries)
        m_list->addItem(acquisition::PrintableText(e.name).leftJustified(16, ' ', true) + '\t' +
                        acquisition::PrintableText(e.symbol));
    // Sorting by the whole line orders rows by the padded name first.
    m_list->sortItems();
    m_list->setMinimumSize(320, 260);
    frameLayout->addWidget(m_list);
    layout->addWidget(frame, 1);

    auto* side = new QVBoxLayout;
    m_note = new QLabel(
        "Per l'Importazione di diversi Titoli in un colpo solo è possibile effettuare la selezione multipla "
        "utilizzando i tasti SHIFT o CTRL sulla lista.",
        this);
    m_note->setWordWrap(true);
    side->addWidget(m_note);
    m_selectAll = makeButton("&Seleziona Tutti", "Seleziona tutti i Titoli della Lista", this);
    m_deselectAll = makeButton("&Deseleziona Tutti", "Deseleziona tutti i Titoli della Lista", this);
    side->addWidget(m_selectAll);
    side->addWidget(m_deselectAll);
    side->addStretch(1);
    m_import = makeButton(assignMode ? "Seleziona" : "&Importa", "Importa i Titoli selezionati e chiudi la Finestra", this);
    m_import->setDefault(true);
    auto* cancel = makeButton("&Annulla", "Annulla l'Operazione e chiudi la Finestra", this);
    side->addWidget(m_import);
    side->addWidget(cancel);
    layout->addLayout(side);
    if (assignMode) {
        m_note->setEnabled(false);
        m_selectAll->setEnabled(false);
        m_deselectAll->setEnabled(false);
    }
    connect(m_selectAll, &QPushButton::clicked, m_list, &QListWidget::selectAll);
    connect(m_deselectAll, &QPushButton::clicked, m_list, &QListWidget::clearSelection);
    connect(m_import, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Walks the rows in display (sorted) order rather than the order in which they were clicked, so
// the result does not depend on how the selection was made.
QStringList MetaStockSelectionWindow::selectedLines() const {
    QStringList lines;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->isSelected()) lines << m_list->item(i)->text();
    }
    return lines;
}

// Returned as a SecuritySelector so that callers depend only on the function type, not on this
// dialog.
SecuritySelector dialogSecuritySelector() {
    return [](QWidget* parent, const std::vector<acquisition::MasterEntry>& entries,
              bool assignMode) -> std::optional<QStringList> {
        MetaStockSelectionWindow w(entries, assignMode, parent);
        if (w.exec() != QDialog::Accepted) return std::nullopt;
        QStringList lines = w.selectedLines();
        // An accepted dialog with nothing selected is reported like a cancel, so callers cannot
        // tell the two apart.
        if (lines.isEmpty()) return std::nullopt;
        return lines;
    };
}

}  // namespace kalviren::gui
