/*
 * Runs a five-page import/export wizard as a child window of the main window. The pages sit in a
 * stacked widget; model() reads every page control into an AsciiModel and setModel() writes one
 * back, so loading and saving model files and each operation all go through that one value.
 * updateEnabled switches controls on and off for the chosen operation. The action button on page
 * five sends work to a MetaStock folder import, an ASCII file import or an ASCII export. Each of
 * these marks a batch job, shows a busy state, reports progress through the throttled status() and
 * ends with a message. registerWizardCommand keeps at most one wizard open at a time.
 */
#include "acquisition/wizardwindow.h"

#include "acquisition/asciiexport.h"
#include "acquisition/asciiimport.h"
#include "acquisition/metastockcommands.h"
#include "acquisition/metastockupdate.h"
#include "acquisition/metastockwindows.h"
#include "app/mainwindow.h"
#include "base/dates.h"
#include "store/exportsets.h"
#include "store/securitypicker.h"
#include "widgets/calendar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kalviren::gui {

namespace {

using acquisition::AsciiField;
using acquisition::AsciiModel;

// File-dialog filter used by both loadModel and saveModel; saveModel also passes "wie" as the
// default suffix.
constexpr char kModelFilter[] = "File Modello Wizard I/E (*.wie)";
// Appended by exportDate to the box name and its text.
constexpr char kInvalidDate[] = "Data non valida, digitare una Data valida !!!";
// The status bar shows a new text at most this often while a file is read or written: a text per
// line would make the import wait on the screen.
constexpr qint64 kStatusEveryMs = 150;

// The ASCII file filter with the chosen extension first, so that the dialog opens on it.
QString asciiFilter(int extension) {
    QStringList filters{"File PRN (*.prn *.PRN)", "File CSV (*.csv *.CSV)", "File TXT (*.txt *.TXT)", "Tutti i File (*)"};
    // Only an index from 1 to 3 is moved to the front. For example, 2 gives TXT, PRN, CSV, then
    // All Files; 0 or an out-of-range value keeps the original order.
    if (extension > 0 && extension < filters.size()) filters.move(extension, 0);
    return filters.join(";;");
}

// Used for the welcome text, which is long HTML that must wrap to the window width.
QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The widget is meant to be hosted through MainWindow::addChildWindow; the Cancel handler closes
// the QMdiSubWindow parent when there is one.
WizardWindow::WizardWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_main(main), m_state(state), m_prompter(prompter) {
    setWindowTitle(kWizardCaption);
    // Closing deletes the wizard, which clears the QPointer kept by registerWizardCommand, so the
    // next command builds a new wizard.
    setAttribute(Qt::WA_DeleteOnClose);
    // exportAsciiFile calls this chooser and treats an empty function or a record number of 0 or
    // less as no choice.
    m_chooseSecurity = [this] { return m_main.picker().pick(kPickPlain, this); };

    auto* layout = new QVBoxLayout(this);
    m_pageLabel = new QLabel(this);
    QFont bold = m_pageLabel->font();
    bold.setBold(true);
    m_pageLabel->setFont(bold);
    layout->addWidget(m_pageLabel);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    // Page 1: the welcome.
    auto* p1 = new QWidget(m_stack);
    auto* l1 = new QVBoxLayout(p1);
    l1->addWidget(wrapped(
        "<h3>Benvenuto nel Wizard di Import/Export dei Dati</h3>"
        "<p>Il Wizard importa nell'Archivio di Kalviren le quotazioni giornaliere da una cartella in formato "
        "Metastock o da file di testo (ASCII), ed esporta su file ASCII le quotazioni di un Titolo, di un "
        "Paniere o del Portafoglio attivo.</p>"
        "<p>Nelle schede seguenti si descrive il formato del file: l'ordine dei campi, il delimitatore e il "
        "formato della data. La descrizione può essere salvata in un Modello e ricaricata in seguito.</p>"
        "<p>Premere <b>Avanti</b> per continuare.</p>", p1));
    l1->addStretch();
    m_stack->addWidget(p1);

    // Page 2: model, operation, extension, delimiter.
    auto* p2 = new QWidget(m_stack);
    auto* l2 = new QVBoxLayout(p2);
    auto* load = new QPushButton("Carica un Modello", p2);
    auto* loadRow = new QHBoxLayout;
    loadRow->addWidget(load);
    loadRow->addStretch();
    l2->addLayout(loadRow);
    auto* opBox = new QGroupBox("Operazione da eseguire", p2);
    auto* opLayout = new QVBoxLayout(opBox);
    const std::array<const char*, 3> ops{"Importazione da File in formato Metastock",
                                         "Importazione da File in formato ASCII",
                                         "Esportazione su File in formato ASCII"};
    // The button IDs 0, 1 and 2 match the m_operation indexes and AsciiModel::operation, which
    // model() and runAction rely on.
    auto* opGroup = new QButtonGroup(this);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        m_operation[i] = new QRadioButton(ops[i], opBox);
        opGroup->addButton(m_operation[i], static_cast<int>(i));
        opLayout->addWidget(m_operation[i]);
    }
    l2->addWidget(opBox);
    auto* f2 = new QFormLayout;
    m_extension = new QComboBox(p2);
    m_extension->addItems(acquisition::asciiExtensions());
    m_delimiter = new QComboBox(p2);
    m_delimiter->addItems({",", ";"});
    f2->addRow("Estensione File da proporre:", m_extension);
    f2->addRow("Delimitatore dei campi:", m_delimiter);
    l2->addLayout(f2);
    l2->addStretch();
    m_stack->addWidget(p2);

    // Page 3: the fields.
    auto* p3 = new QWidget(m_stack);
    auto* l3 = new QVBoxLayout(p3);
    m_tickerFromName = new QCheckBox("Prendi il Ticker dal nome del file senza estensione", p3);
    l3->addWidget(m_tickerFromName);
    auto* grid = new QGridLayout;
    for (int i = 0; i < acquisition::kAsciiFieldLists; ++i) {
        auto* list = new QComboBox(p3);
        // Items are added in enum order, so a list's index equals its AsciiField value; model()
        // and setModel cast directly between the two.
        for (int k = 0; k < acquisition::kAsciiFieldKinds; ++k) list->addItem(acquisition::asciiFieldText(static_cast<AsciiField>(k)));
        m_fields[static_cast<std::size_t>(i)] = list;
        // Lists fill columns of six. For example, i = 7 gives row 1, with the label in column 2
        // and the list in column 3; columns 1 and 3 hold the lists and take the stretch.
        const int row = i % 6, col = (i / 6) * 2;
        grid->addWidget(new QLabel(QString("Campo %1:").arg(i + 1), p3), row, col);
        grid->addWidget(list, row, col + 1);
        // Connected after the items are added, so filling the list does not trigger updateExample.
        connect(list, &QComboBox::currentIndexChanged, this, [this] { updateExample(); });
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    l3->addLayout(grid);
    m_example = new QLabel(p3);
    m_example->setWordWrap(true);
    m_example->setTextFormat(Qt::PlainText);
    l3->addWidget(m_example);
    l3->addStretch();
    m_stack->addWidget(p3);

    // Page 4: date layout, ticker reference, the two checks.
    auto* p4 = new QWidget(m_stack);
    auto* l4 = new QVBoxLayout(p4);
    auto* f4 = new QFormLayout;
    m_dateLayout = new QComboBox(p4);
    m_dateLayout->addItems(acquisition::asciiDateLayouts());
    m_tickerRef = new QComboBox(p4);
    // Entries "Ticker 1" to "Ticker 6"; model() adds 1, so tickerField is 1-based, and
    // exportAsciiFile subtracts 1 to index tickers.
    for (int i = 1; i <= 6; ++i) m_tickerRef->addItem(QString("Ticker %1").arg(i));
    f4->addRow("Formato Data:", m_dateLayout);
    f4->addRow("Ticker di riferimento:", m_tickerRef);
    l4->addLayout(f4);
    m_create = new QCheckBox(
        "Durante l'importazione Crea tutti i Titoli incontrati che non sono presenti nell'Archivio di Kalviren", p4);
    m_wholeBasket = new QCheckBox("Esporta tutto il Paniere anzichè un singolo Titolo", p4);
    l4->addWidget(m_create);
    l4->addWidget(m_wholeBasket);
    l4->addStretch();
    m_stack->addWidget(p4);

    // Page 5: alarm tests, the action, the export range, the model save.
    auto* p5 = new QWidget(m_stack);
    auto* l5 = new QVBoxLayout(p5);
    m_alarmTests = new QCheckBox("Esegui anche i Test sugli Allarmi SL, TP e Trendline alla fine dell'Importazione", p5);
    l5->addWidget(m_alarmTests);
    m_action = new QPushButton(p5);
    auto* actionRow = new QHBoxLayout;
    actionRow->addWidget(m_action);
    actionRow->addStretch();
    l5->addLayout(actionRow);
    auto* range = new QHBoxLayout;
    // Both ends of the export range start at today's date in dateText form.
    const QString today = base::dateText(QDate::currentDate());
    m_from = new QLineEdit(today, p5);
    m_to = new QLineEdit(today, p5);
    for (QLineEdit* box : {m_from, m_to}) {
        box->setMaxLength(10);
        // Sized to fit a sample date plus a small margin; the event filter adds double-click
        // calendar picking.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance("00/00/00000") + 12);
        box->installEventFilter(this);
    }
    range->addWidget(new QLabel("Esporta Dati dal:", p5));
    range->addWidget(m_from);
    range->addWidget(new QLabel("al:", p5));
    range->addWidget(m_to);
    range->addStretch();
    l5->addLayout(range);
    auto* save = new QPushButton("Salva il Modello", p5);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(save);
    saveRow->addStretch();
    l5->addLayout(saveRow);
    l5->addStretch();
    m_stack->addWidget(p5);

    auto* buttons = new QHBoxLayout;
    m_help = new QPushButton("?", this);
    m_help->setToolTip("Visualizza la Documentazione in Linea");
    m_help->setFixedWidth(32);
    m_back = new QPushButton("< &Indietro", this);
    m_next = new QPushButton("&Avanti >", this);
    m_next->setDefault(true);
    m_cancel = new QPushButton("Ann&ulla", this);
    buttons->addWidget(m_help);
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // showPage clamps its argument, and the buttons are also disabled at the ends, so stepping
    // past page 1 or page 5 has no effect.
    connect(m_back, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    // The same button reads "&Fine" on page 5; in both cases it closes the hosting MDI subwindow
    // if there is one, otherwise this widget.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    connect(m_help, &QPushButton::clicked, this, [this] { m_main.runCommand("manuale"); });
    connect(load, &QPushButton::clicked, this, [this] { loadModel(); });
    connect(save, &QPushButton::clicked, this, [this] { saveModel(); });
    connect(m_action, &QPushButton::clicked, this, [this] { runAction(); });
    connect(opGroup, &QButtonGroup::idClicked, this, [this] { updateEnabled(); });
    connect(m_wholeBasket, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    connect(m_delimiter, &QComboBox::currentIndexChanged, this, [this] { updateExample(); });

    // Must come after every control exists, because setModel calls updateEnabled and
    // updateExample, which read all pages.
    setModel(AsciiModel{});
    setMinimumSize(620, 400);
    showPage(1);
}

// The AppState title when one is set, otherwise the application title.
QString WizardWindow::caption() const { return m_state.appTitle.isEmpty() ? app::appTitle() : m_state.appTitle; }

AsciiModel WizardWindow::model() const {
    AsciiModel m;
    // If no radio is checked, operation keeps the AsciiModel default.
    for (int i = 0; i < 3; ++i)
        if (m_operation[static_cast<std::size_t>(i)]->isChecked()) m.operation = i;
    for (std::size_t i = 0; i < m_fields.size(); ++i) m.fields[i] = static_cast<AsciiField>(m_fields[i]->currentIndex());
    m.dateLayout = m_dateLayout->currentIndex();
    m.tickerField = m_tickerRef->currentIndex() + 1;
    m.create = m_create->isChecked();
    m.exportWholeBasket = m_wholeBasket->isChecked();
    m.alarmTests = m_alarmTests->isChecked();
    m.extension = m_extension->currentIndex();
    // The delimiter list holds only "," and ";", so the first character is the whole delimiter.
    m.delimiter = m_delimiter->currentText().at(0);
    m.tickerFromFileName = m_tickerFromName->isChecked();
    return m;
}

void WizardWindow::setModel(const AsciiModel& m) {
    // Out-of-range operations from a model file are clamped. For example, 7 selects export (2), so
    // exactly one radio is always checked.
    m_operation[static_cast<std::size_t>(std::clamp(m.operation, 0, 2))]->setChecked(true);
    for (std::size_t i = 0; i < m_fields.size(); ++i) m_fields[i]->setCurrentIndex(static_cast<int>(m.fields[i]));
    m_dateLayout->setCurrentIndex(m.dateLayout);
    m_tickerRef->setCurrentIndex(m.tickerField - 1);
    m_create->setChecked(m.create);
    m_wholeBasket->setChecked(m.exportWholeBasket);
    m_alarmTests->setChecked(m.alarmTests);
    m_extension->setCurrentIndex(m.extension);
    // Only ';' selects the second entry; any other character shows ','.
    m_delimiter->setCurrentIndex(m.delimiter == u';' ? 1 : 0);
    m_tickerFromName->setChecked(m.tickerFromFileName);
    // Checking a radio in code does not emit idClicked, so enabling is refreshed here explicitly;
    // updateExample also covers the case where no field index changed.
    updateEnabled();
    updateExample();
}

void WizardWindow::showPage(int page) {
    // Keeps the page between 1 and 5; for example, 0 becomes 1 and 6 becomes 5. The stack index is
    // the page minus one.
    m_page = std::clamp(page, 1, 5);
    m_stack->setCurrentIndex(m_page - 1);
    m_pageLabel->setText(QString("scheda %1 di 5").arg(m_page));
    m_back->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < 5);
    m_cancel->setText(m_page == 5 ? "&Fine" : "Ann&ulla");
}

bool WizardWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Only the two export date boxes are handled, and only while enabled, which updateEnabled
    // allows for the export operation alone.
    if (box && (box == m_from || box == m_to) && event->type() == QEvent::MouseButtonDblClick && box->isEnabled()) {
        // The calendar opens on the date in the box, or on a null date when the text does not
        // parse.
        CalendarDialog calendar(base::readDayFirstDate(box->text().trimmed()).value_or(QDate()), this);
        calendar.exec();
        if (auto day = calendar.pickedDate()) box->setText(base::dateText(*day));
        // The double-click is consumed even when the calendar is cancelled, so the line edit never
        // runs its own double-click selection.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WizardWindow::updateEnabled() {
    // Operation 0 is the MetaStock folder import, 1 the ASCII import and 2 the ASCII export; field
    // and format controls apply only to 1 and 2.
    const int op = model().operation;
    const bool ascii = op != 0;
    for (QComboBox* list : m_fields) list->setEnabled(ascii);
    m_dateLayout->setEnabled(ascii);
    // Taking the ticker from the file name applies only to the ASCII import.
    m_tickerFromName->setEnabled(op == 1);
    m_extension->setEnabled(ascii);
    m_delimiter->setEnabled(ascii);
    m_wholeBasket->setEnabled(op == 2);
    // Creating securities and running the alarm tests apply only to imports.
    m_create->setEnabled(op != 2);
    m_alarmTests->setEnabled(op != 2);
    m_from->setEnabled(op == 2);
    m_to->setEnabled(op == 2);
    if (op == 0)
        m_action->setText("Scegli la Cartella ed Importa");
    else if (op == 1)
        m_action->setText("Scegli il file ed Importa");
    else
        m_action->setText(m_wholeBasket->isChecked() ? "Scegli un Titolo del Paniere da Esportare"
                                                     : "Scegli il Titolo da Esportare");
}

void WizardWindow::updateExample() {
    // Does nothing while the delimiter list has no current item; otherwise the sample line comes
    // from the full current model.
    if (m_delimiter->currentIndex() < 0) return;
    m_example->setText("Es.: " + model().exampleLine());
}

void WizardWindow::status(const QString& text, bool always) {
    // Unless always is set, a text arriving within 150 ms of the last one shown is dropped. For
    // example, calls at 0, 100 and 200 ms show the first and the third. The first call shows,
    // because the clock starts invalid.
    if (!always && m_statusClock.isValid() && m_statusClock.elapsed() < kStatusEveryMs) return;
    m_statusClock.restart();
    m_main.setStatusText(text);
    // Lets the status bar repaint during long synchronous work while keeping user input out, so
    // nothing in the window can be clicked mid-job.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WizardWindow::loadModel() {
    const QString folder = m_state.programDir + "Modelli/";
    auto path = m_prompter.openFile(this, "Carica le opzioni del Wizard di Import/Export da Modello ...", folder,
                                    kModelFilter);
    if (!path) return;
    // The current settings are passed along with the path; on failure the controls are left
    // unchanged.
    auto read = acquisition::readAsciiModel(*path, model());
    if (!read) {
        m_prompter.error(this, caption(), read.error());
        return;
    }
    setModel(*read);
    // The window title names the loaded model file.
    setWindowTitle("Wizard Import/Export [" + QFileInfo(*path).fileName() + "] ...");
}

void WizardWindow::saveModel() {
    const QString folder = m_state.programDir + "Modelli/";
    // Creates the model folder so the save dialog can open in it the first time.
    QDir().mkpath(folder);
    auto path = m_prompter.saveFile(this, "Salva le opzioni del Wizard di Import/Export su Modello ...", folder,
                                    kModelFilter, "wie");
    if (!path) return;
    auto written = acquisition::writeAsciiModel(*path, model());
    if (!written) {
        m_prompter.error(this, caption(), written.error());
        return;
    }
    setWindowTitle("Wizard Import/Export [" + QFileInfo(*path).fileName() + "] ...");
}

void WizardWindow::runAction() {
    // Without a data database nothing runs and no message is shown.
    if (!m_state.dataDb) return;
    // Only one batch job may run at a time; the user is told to wait rather than queued.
    if (m_state.batchJobRunning) {
        m_prompter.message(this, Prompter::Icon::Information, caption(),
                           "Un'altra elaborazione è in corso: attenderne la fine prima di avviarne un'altra ...");
        return;
    }
    switch (model().operation) {
        case 0: importMetaStock(); break;
        case 1: importAscii(); break;
        default: exportAsciiFile(); break;
    }
}

void WizardWindow::finishImport(const QString& report, bool complete) {
    // Alarm tests run only when the check is on and a callback was set by registerWizardCommand,
    // and always before the report is shown.
    if (m_alarmTests->isChecked() && m_afterImport) m_afterImport();
    status("Fine Elaborazione ...", true);
    // The icon shows whether the import completed: Information when complete, Warning otherwise.
    m_prompter.message(this, complete ? Prompter::Icon::Information : Prompter::Icon::Warning, caption(), report);
}

void WizardWindow::importMetaStock() {
    auto folder = m_prompter.chooseFolder(this, kMetaStockFolderCaption, m_state.lastFolder);
    // A cancelled or blank choice returns before anything is changed.
    if (!folder || folder->trimmed().isEmpty()) return;
    // The folder is remembered even if the import then fails.
    m_state.lastFolder = *folder;
    const AsciiModel m = model();
    acquisition::FolderImportOptions options;
    options.tickerField = m.tickerField;
    options.create = m.create;
    acquisition::ImportCallbacks callbacks;
    callbacks.status = [this](const QString& text) { status(text); };
    callbacks.select = importSelector(this);
    // Declared outside the block so that it outlives the job flag and the busy scope.
    Result<acquisition::ImportSummary> done = acquisition::ImportSummary{};
    {
        // The batch flag and busy state last only for this block, so they end before any message
        // box appears.
        app::BatchJobFlag job(m_state);
        BusyScope busy(m_main.busy(), "Importazione di una Cartella Metastock in corso ...");
        // Every SecurityPicker in the main window is unloaded before the import writes to the
        // database.
        for (SecurityPicker* picker : m_main.findChildren<SecurityPicker*>()) picker->unload();
        // The path is converted to '/' separators before it is passed to the importer.
        done = acquisition::ImportMetaStockFolder(*m_state.dataDb, QDir::fromNativeSeparators(*folder), options, callbacks);
    }
    status("Fine importazione Base Dati Metastock ...", true);
    if (!done) {
        m_prompter.error(this, caption(), done.error());
        return;
    }
    finishImport("Fine importazione Base Dati Metastock ...\n\n" + done->reportLines(20).join('\n'),
                 done->complete());
}

void WizardWindow::importAscii() {
    // Shown immediately, bypassing the throttle, while the file dialog is open.
    status("Caricamento Dati da File ASCII ...", true);
    const AsciiModel m = model();
    auto paths = m_prompter.openFiles(this, "Import Dati da File ASCII ...", m_state.lastFolder, asciiFilter(m.extension));
    if (!paths || paths->isEmpty()) {
        status("Fine Elaborazione ...", true);
        return;
    }
    // The next import opens in the folder of the first chosen file.
    m_state.lastFolder = QFileInfo(paths->first()).absolutePath();
    acquisition::AsciiImportSummary summary;
    {
        app::BatchJobFlag job(m_state);
        BusyScope busy(m_main.busy(), "Importazione da File ASCII in corso ...");
        for (SecurityPicker* picker : m_main.findChildren<SecurityPicker*>()) picker->unload();
        acquisition::AsciiCallbacks callbacks;
        callbacks.status = [this](const QString& text) { status(text); };
        // Files are imported one after another, and each result is added to one combined summary
        // for the final report.
        for (const QString& path : *paths) {
            status("Importazione da File ASCII in corso.  File: " + QFileInfo(path).fileName(), true);
            summary.add(acquisition::importAsciiFile(*m_state.dataDb, path, m, callbacks));
        }
    }
    finishImport("Fine Importazione da File ASCII ...\n\n" + summary.reportLines(20).join('\n'), summary.complete());
}

std::optional<QDate> WizardWindow::exportDate(QLineEdit* box, const QString& boxName) {
    // The text is read as a day-first date; on failure the message quotes the box label and its
    // text, then focus and a full selection return to that box so it can be retyped.
    auto date = base::readDayFirstDate(box->text().trimmed());
    if (!date) {
        m_prompter.message(this, Prompter::Icon::Critical, caption(),
                           QString("%1 \"%2\": %3").arg(boxName, box->text(), kInvalidDate));
        box->setFocus();
        box->selectAll();
    }
    return date;
}

void WizardWindow::exportAsciiFile() {
    const auto from = exportDate(m_from, "Esporta Dati dal:");
    if (!from) return;
    const auto to = exportDate(m_to, "al:");
    if (!to) return;
    // Checks run in order: both dates, then their order (for example, a start of 10/05 with an end
    // of 01/05 is refused), then the security choice.
    if (*from > *to) {
        m_prompter.message(this, Prompter::Icon::Critical, caption(),
                           "La data \"Esporta Dati dal:\" è successiva alla data \"al:\": correggere l'intervallo.");
        m_from->setFocus();
        return;
    }
    const int rn = m_chooseSecurity ? m_chooseSecurity() : 0;
    if (rn <= 0) return;
    const AsciiModel m = model();
    store::Database& db = *m_state.dataDb;
    auto chosen = store::exportSecurity(db, rn);
    // An empty result ends quietly; only a real error is reported.
    if (!chosen || chosen->empty()) {
        if (!chosen) m_prompter.error(this, caption(), chosen.error(), kDataErrorLead);
        return;
    }
    // Defaults to the chosen security alone; the basket branches below replace it.
    Result<std::vector<store::ExportSecurity>> set = *chosen;
    QString name;
    QString title;
    if (!m.exportWholeBasket) {
        // The file name uses the reference ticker. For example, tickerField 2 reads tickers[1],
        // and a blank ticker falls back to the security name.
        name = chosen->front().tickers[static_cast<std::size_t>(m.tickerField - 1)].trimmed();
        if (name.isEmpty()) name = chosen->front().nome.trimmed();
        title = "Esporta i Dati del Titolo su File ASCII ...";
    } else if (m_state.currentPortfolio.rn != 0) {
        set = store::exportPortfolio(db, m_state.currentPortfolio.rn);
        name = m_state.currentPortfolio.name.trimmed();
        title = "Esporta i Dati dei Titoli del Paniere su File ASCII ...";
    } else {
        // Without an active portfolio, the basket is the one named on the chosen security.
        name = chosen->front().paniere.trimmed();
        set = store::exportPaniere(db, name);
        title = "Esporta i Dati dei Titoli del Paniere su File ASCII ...";
    }
    if (!set) {
        m_prompter.error(this, caption(), set.error(), kDataErrorLead);
        return;
    }
    const QString folder = m_state.programDir + "Export/Ascii/";
    QDir().mkpath(folder);
    // Drops the first two characters of the extension entry, so an entry such as "*.csv" gives
    // "csv"; a resulting "*" gives no default suffix.
    const QString suffix = acquisition::asciiExtensions().at(m.extension).mid(2);
    auto path = m_prompter.saveFile(this, title, folder + acquisition::asciiExportFileName(name, m),
                                    asciiFilter(m.extension), suffix == "*" ? QString() : suffix.toLower());
    if (!path) return;
    // The export range is passed as day serials and includes both end dates as entered.
    store::DayRange days{base::toDaySerial(*from), base::toDaySerial(*to)};
    Result<acquisition::AsciiExportResult> written = acquisition::AsciiExportResult{};
    {
        app::BatchJobFlag job(m_state);
        BusyScope busy(m_main.busy(), "Esportazione Dati su File ASCII in corso ...");
        written = acquisition::exportAscii(db, *set, days, m, *path, [this](const QString& text) { status(text); });
    }
    status("Fine Esportazione Dati su File ASCII ...", true);
    if (!written) {
        m_prompter.error(this, caption(), written.error());
        return;
    }
    // The report gives the native path, the number of securities exported and the number of rows
    // written.
    m_prompter.message(this, Prompter::Icon::Information, caption(),
                       QString("Fine Esportazione Dati su File ASCII ...\n\nFile: %1\nTitoli esportati: %2\nRighe scritte: %3")
                           .arg(QDir::toNativeSeparators(*path))
                           .arg(written->securities)
                           .arg(written->rows));
}

void registerWizardCommand(MainWindow& main, app::AppState& state, Prompter& prompter, std::function<void()> afterImport) {
    // Shared with the handler so the pointer outlives each call; QPointer becomes null when the
    // wizard is deleted on close.
    auto open = std::make_shared<QPointer<WizardWindow>>();
    // main, state and prompter are captured by reference, so they must outlive the registered
    // handler.
    main.setCommandHandler("wizard", [&main, &state, &prompter, afterImport = std::move(afterImport), open] {
        // A second "wizard" command focuses and activates the existing window instead of opening
        // another.
        if (*open) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>((*open)->parentWidget())) sub->setFocus();
            (*open)->activateWindow();
            return;
        }
        auto* window = new WizardWindow(main, state, prompter);
        window->setAfterImport(afterImport);
        *open = window;
        // Ownership passes to the main window's child-window handling; afterImport was set first
        // so that it is in place before any import can run.
        main.addChildWindow(window);
    });
}

}  // namespace kalviren::gui
