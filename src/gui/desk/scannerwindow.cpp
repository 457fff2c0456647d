/*
 * Builds the scanner window and drives its scans. The reference date, the indicator and the parsed
 * filter list go to desk::runScan, whose progress callback pumps the event loop after each row and
 * returns false to stop once the window is gone or m_stopRequested is set. m_scanning keeps
 * clicks, timer ticks, header sorts and chart steps from acting while a scan runs. A QPointer to
 * the window guards everything done after runScan returns. step lets an open chart window walk the
 * grid rows; installNavigation hands it to the chart and releaseNavigation takes it back, while
 * registerScannerCommands keeps at most one window open.
 */
#include "desk/scannerwindow.h"

#include "analysis/chartcommands.h"
#include "analysis/chartwindow.h"
#include "analysis/registry.h"
#include "app/mainwindow.h"
#include "base/dates.h"
#include "base/texthelpers.h"
#include "desk/conditiondialog.h"
#include "desk/scanfilters.h"
#include "desk/scangrid.h"
#include "render/deskpictures.h"
#include "store/securitypicker.h"
#include "widgets/columnwidth.h"
#include "widgets/confirm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kalviren::gui {

namespace {

// Only the file's name, without its folder, goes into the model error messages.
QString modelName(const QString& path) { return base::FileNameOfPath(path); }

}  // namespace

ScannerWindow::ScannerWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_main(main), m_state(state), m_prompter(prompter), m_dataWindow(state) {
    setObjectName("f_scan");
    setWindowTitle(QString::fromUtf8(kScannerCaption));
    // The condition dialog runs modally unless setConditionRunner replaces this.
    m_runCondition = [](ConditionDialog& dialog) { dialog.exec(); };

    // buildControls and buildGrid add their parts through layout(), so this layout must exist
    // before they run; the controls end up above the count line, and the count line above the
    // grid.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    buildControls();
    buildGrid();

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &ScannerWindow::tick);

    // The window's loading: today, "RSI", the switch off, an empty list; the chart walks this grid.
    m_date->setText(base::dateText(QDate::currentDate()));
    m_indicator->setCurrentIndex(0);
    m_filters->setChecked(false);
    // This claims the chart's previous/next buttons for this grid; releaseNavigation in the
    // destructor hands them back.
    m_state.chartNavigationSource = kNavigateScanner;
    installNavigation();
    // A chart window opened later (from the menu, an alarm) walks this grid too while it is open.
    connect(m_main.childArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub && qobject_cast<ChartWindow*>(sub->widget())) installNavigation();
    });
    // Wide enough for every column of the grid (the child area may make it smaller).
    int columns = m_view->verticalHeader()->sizeHint().width() + 2 * m_view->frameWidth() +
                  m_view->verticalScrollBar()->sizeHint().width();
    // The loop counts columns 0 to 10 only, because the key column is hidden.
    for (int c = 0; c < kScanKeyColumn; ++c) columns += m_view->columnWidth(c);
    const QMargins margins = layout->contentsMargins();
    // The window starts at least 1040 pixels wide and 620 tall.
    resize(std::max(1040, columns + margins.left() + margins.right() + 8), 620);
}

ScannerWindow::~ScannerWindow() {
    // Any running scan is marked to stop first, as in closeEvent; the chart's previous/next role
    // then goes back through releaseNavigation.
    m_stopRequested = true;
    releaseNavigation();
}

void ScannerWindow::buildControls() {
    auto* top = new QHBoxLayout;
    top->setSpacing(10);

    // Left: the date, the indicator and the scan commands.
    auto* scanBox = new QGroupBox("Opzioni di Scansione:", this);
    auto* form = new QGridLayout(scanBox);
    form->setHorizontalSpacing(8);
    auto* dateLabel = new QLabel("Data di riferimento:", scanBox);
    m_date = new QLineEdit(scanBox);
    m_date->setObjectName("t_data");
    m_date->setMaxLength(10);
    m_date->setFixedWidth(m_date->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    m_date->setToolTip("Data di Riferimento per la Scansione (Doppio Click per Aprire il Calendario)");
    // The event filter turns a double click in the box into the calendar.
    m_date->installEventFilter(this);
    dateLabel->setBuddy(m_date);
    // The box is registered with the calendar under kCalendarScanner, the same key that
    // eventFilter passes to PickDate.
    m_main.calendar().registerTarget(kCalendarScanner, m_date);
    // Each time editing ends, by Enter or by the focus leaving, the text is put into its standard
    // form or refused with a message.
    connect(m_date, &QLineEdit::editingFinished, this, [this] { acceptDate(); });
    form->addWidget(dateLabel, 0, 0);
    form->addWidget(m_date, 0, 1, Qt::AlignLeft);

    auto* indicatorLabel = new QLabel("Indicatore:", scanBox);
    m_indicator = new QComboBox(scanBox);
    m_indicator->setObjectName("combo1");
    m_indicator->setToolTip("Impostazione dell'Indicatore con la sua Media Mobile Smoothing");
    for (const analysis::OscillatorDef& o : analysis::oscillators())
        m_indicator->addItem(QString::fromUtf8(o.text.data(), static_cast<qsizetype>(o.text.size())));
    indicatorLabel->setBuddy(m_indicator);
    form->addWidget(indicatorLabel, 1, 0);
    form->addWidget(m_indicator, 1, 1, Qt::AlignLeft);

    auto* commands = new QHBoxLayout;
    m_scan = new QPushButton("Esegui la &Scansione", scanBox);
    m_scan->setToolTip("Lancia la Scansione Avanzata dei Titoli con le opzioni correnti");
    m_scan->setAutoDefault(false);
    connect(m_scan, &QPushButton::clicked, this, [this] { scan(); });
    m_periodic = new QToolButton(scanBox);
    m_periodic->setObjectName("cmdCiclo");
    m_periodic->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_periodic->setToolTip("Lancia l'esecuzione ciclica della Scansione");
    m_periodic->setAccessibleName(m_periodic->toolTip());
    connect(m_periodic, &QToolButton::clicked, this, &ScannerWindow::startPeriodic);
    m_stop = new QToolButton(scanBox);
    m_stop->setObjectName("cmdStop");
    m_stop->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    m_stop->setToolTip("Ferma l'esecuzione ciclica della Scansione");
    m_stop->setAccessibleName(m_stop->toolTip());
    // The stop button stays hidden until startPeriodic runs; from then on the two tool buttons
    // swap places until stopPeriodic.
    m_stop->hide();
    connect(m_stop, &QToolButton::clicked, this, &ScannerWindow::stopPeriodic);
    // Both tool buttons are square and as tall as the scan button.
    const int buttonHeight = m_scan->sizeHint().height();
    m_periodic->setFixedSize(buttonHeight, buttonHeight);
    m_stop->setFixedSize(buttonHeight, buttonHeight);
    commands->addWidget(m_scan);
    commands->addWidget(m_periodic);
    commands->addWidget(m_stop);
    commands->addStretch(1);
    form->addLayout(commands, 2, 0, 1, 2);
    form->setRowStretch(3, 1);
    top->addWidget(scanBox);

    // Right: the filter switch, the list and its commands.
    auto* filterBox = new QGroupBox("Filtri:", this);
    auto* filters = new QGridLayout(filterBox);
    m_filters = new QCheckBox("Applica i Filtri correnti alla Scansione", filterBox);
    m_filters->setObjectName("ch_filtri");
    filters->addWidget(m_filters, 0, 0, 1, 2);
    filters->addWidget(new QLabel("Lista dei Filtri correnti:", filterBox), 1, 0, 1, 2);
    m_conditions = new QListWidget(filterBox);
    m_conditions->setObjectName("lista_filtri");
    m_conditions->setSelectionMode(QAbstractItemView::SingleSelection);
    m_conditions->setMinimumWidth(m_conditions->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30);
    // As tall as its column of buttons, whatever that is; never below four entries.
    m_conditions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    m_conditions->setMinimumHeight(m_conditions->fontMetrics().height() * 4 + 10);
    connect(m_conditions, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { removeAt(m_conditions->row(item)); });
    filters->addWidget(m_conditions, 2, 0);

    auto* listButtons = new QVBoxLayout;
    listButtons->setSpacing(3);
    // Makes one list button with its tooltip and slot, and stacks it in the column beside the
    // list.
    const auto button = [&](const char* caption, const char* tip, void (ScannerWindow::*action)()) {
        auto* b = new QPushButton(caption, filterBox);
        b->setToolTip(QString::fromUtf8(tip));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        listButtons->addWidget(b);
        return b;
    };
    m_add = button("Agg. Nuovo", "Aggiungi una nuova condizione su di una Colonna della Griglia Titoli",
                   &ScannerWindow::addCondition);
    m_remove = button("Elimina", "Elimina una condizione su di una Colonna della Griglia Titoli",
                      &ScannerWindow::removeSelected);
    m_clear = button("Svuota Lista", "Elimina tutte le condizioni sulle Colonne della Griglia Titoli",
                     &ScannerWindow::clearConditions);
    m_save = button("Salva Modello", "Salva le Impostazioni dei Filtri su di un File Modello", &ScannerWindow::saveModel);
    m_load = button("Carica Modello", "Carica le Impostazioni dei Filtri da un File Modello", &ScannerWindow::loadModel);
    listButtons->addStretch(1);
    filters->addLayout(listButtons, 2, 1);
    filters->setColumnStretch(0, 1);
    top->addWidget(filterBox, 1);

    static_cast<QVBoxLayout*>(layout())->addLayout(top);
}

void ScannerWindow::buildGrid() {
    auto* labels = new QHBoxLayout;
    m_count = new QLabel("Lista dei Titoli Selezionati:", this);
    m_count->setObjectName("lblConta");
    QFont bold = m_count->font();
    bold.setBold(true);
    m_count->setFont(bold);
    labels->addWidget(m_count, 0, Qt::AlignTop);
    auto* hint = new QLabel("(premere sulla Testata della Colonna per Ordinare la griglia in maniera crescente o decrescente)", this);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignRight | Qt::AlignTop);
    labels->addWidget(hint, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(labels);

    // Page 0 holds the grid and page 1 the scanning message; scan shows page 1 while it runs.
    m_stack = new QStackedWidget(this);
    m_model = new ScanGridModel(this);
    m_view = new QTableView(m_stack);
    m_view->setObjectName("grdDataGrid");
    m_view->setModel(m_model);
    setUpGridView(m_view);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setItemDelegateForColumn(kScanChartColumn, new CentredPictureDelegate(m_view));
    m_view->setIconSize(QSize(16, 16));
    // Each column as wide as its padded header.
    const QFontMetrics header(m_view->horizontalHeader()->font());
    for (int c = 0; c < kScanColumns; ++c)
        m_view->setColumnWidth(c, header.horizontalAdvance(QString::fromUtf8(kScanColumnFormats[c])) + 14);
    m_view->setColumnHidden(kScanKeyColumn, true);
    // Header clicks go to sortByColumn, which keeps its own ascending/descending alternation
    // instead of the view's built-in sorting.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &ScannerWindow::sortByColumn);
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // A chart opens only on a double click in the chart column.
        if (index.column() == kScanChartColumn) openChart(index.row());
    });
    m_stack->addWidget(m_view);
    auto* scanning = new QLabel(QString::fromUtf8(kScanningText), m_stack);
    scanning->setAlignment(Qt::AlignCenter);
    QFont big = scanning->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    scanning->setFont(big);
    m_stack->addWidget(scanning);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_stack, 1);
}

// ---- The reference date ---------------------------------------------------------------------------

std::optional<QDate> ScannerWindow::acceptDate() {
    // A date read day-first is rewritten in the standard text only when the text differs, and any
    // remembered refusal is forgotten.
    const QString text = m_date->text().trimmed();
    if (const auto day = base::readDayFirstDate(text)) {
        if (m_date->text() != base::dateText(*day)) m_date->setText(base::dateText(*day));
        m_refusedDate.clear();
        return day;
    }
    // The refused text is remembered so that scan, started by the button that took the focus, can
    // tell that this message was just shown.
    m_refusedDate = m_date->text();
    // The message box takes the focus from the box, which ends its editing once more: one message.
    if (m_sayingDate) return std::nullopt;
    m_sayingDate = true;
    m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle, QString::fromUtf8(kBadDateMessage));
    m_sayingDate = false;
    // The focus goes back to the box with its text selected, ready to be typed over.
    m_date->setFocus(Qt::OtherFocusReason);
    m_date->selectAll();
    return std::nullopt;
}

bool ScannerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_date && event->type() == QEvent::MouseButtonDblClick) {
        // Opens the calendar for this box and consumes the double click, so the box does not react
        // to it as well.
        m_main.calendar().PickDate(kCalendarScanner, QDate(), this);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The scan -------------------------------------------------------------------------------------

bool ScannerWindow::scan() {
    // Nothing starts while a scan is running or when m_state.dataDb is not set.
    if (m_scanning || !m_state.dataDb) return false;
    std::optional<QDate> date;
    // isNull tells "nothing refused" apart from an empty text that was refused.
    if (m_date->text() == m_refusedDate && !m_refusedDate.isNull()) {
        // Leaving the box for the button has just said why; the click adds nothing to it.
        m_refusedDate.clear();
        return false;
    }
    date = acceptDate();
    if (!date) {
        m_refusedDate.clear();  // said by this click: the next click says it again
        return false;
    }

    std::vector<desk::ScanCondition> conditions;
    for (const QString& text : this->conditions()) {
        // Entries that do not parse are left out of the scan without a message.
        if (auto parsed = desk::parseScanCondition(text)) conditions.push_back(std::move(*parsed));
    }
    // currentIndex is -1 for an empty list; the scan then uses indicator 0.
    const int indicator = std::max(0, m_indicator->currentIndex());
    const bool applyFilters = m_filters->isChecked();

    m_scanning = true;
    m_stopRequested = false;
    // The grid is emptied before the scan starts, so a stopped or failed scan leaves it empty.
    m_model->clear();
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);  // the scan's own order
    m_count->setText("Lista dei Titoli Selezionati:");
    m_stack->setCurrentIndex(1);
    // The busy pointer on the main window and the busy cursor here are both undone after the scan.
    m_main.setBusyPointer(true);
    setCursor(Qt::BusyCursor);

    // The window may close while the scan yields: from there on only locals and the main window,
    // which outlives its children, are touched until `self` says the window is still there.
    QPointer<ScannerWindow> self(this);
    MainWindow& main = m_main;
    store::Database& db = *m_state.dataDb;
    auto result = desk::runScan(db, *date, indicator, conditions, applyFilters,
                                [self, &main](std::size_t done, std::size_t total) {
                                    // Progress is in whole percent: 30 rows done out of 120 gives
                                    // 25, and a total of 0 divides by 1 instead of 0.
                                    main.setProgress(static_cast<int>(done * 100 / std::max<std::size_t>(total, 1)));
                                    QCoreApplication::processEvents();
                                    // Returning false asks runScan to stop: either the window was
                                    // destroyed during processEvents, or closeEvent or the
                                    // destructor set the stop flag.
                                    return self && !self->m_stopRequested;
                                });
    // The main window is reset first, because it outlives this window, and only then is the window
    // checked for survival.
    main.setProgress(0);
    main.setBusyPointer(false);
    if (!self) return false;

    // A new scan becomes possible only here, once the callback has stopped pumping events.
    m_scanning = false;
    unsetCursor();
    m_stack->setCurrentIndex(0);
    if (!result) {
        m_prompter.error(this, m_state.appTitle, result.error(), QString::fromUtf8(kDataErrorLead));
        if (m_timer->isActive()) stopPeriodic();  // one message, not one per tick
        return false;
    }
    // A stopped scan leaves the emptied grid and the plain count label, and shows no message.
    if (result->stopped) return false;
    const std::size_t rows = result->rows.size();
    m_model->setRows(std::move(result->rows));
    // The label shows the rows kept out of the scan's total of securities, for example "(12 di
    // 340)".
    showCounts(rows, result->securities);
    return true;
}

void ScannerWindow::showCounts(std::size_t rows, std::int64_t total) {
    m_count->setText(QStringLiteral("Lista dei Titoli Selezionati (%1 di %2):").arg(rows).arg(total));
}

void ScannerWindow::tick() {
    // processEvents inside a scan lets the timer fire, so a tick that arrives during a scan does
    // nothing.
    if (m_scanning) return;
    // A date being typed is not a date yet: the tick waits for the box to hold one.
    if (!base::readDayFirstDate(m_date->text())) return;
    // Because of the check above, a timed tick never reaches scan with an invalid date and never
    // raises the bad-date message.
    scan();
}

void ScannerWindow::startPeriodic() {
    const QString title = QString::fromUtf8(kScanIntervalTitle);
    const QString current = QString::number(m_state.config.startup.intervalloAggiornamentoScansione);
    // Cancelling either question leaves the timer as it was.
    std::optional<QString> answer = m_prompter.input(this, title, QString::fromUtf8(kScanIntervalPrompt), current);
    if (!answer) return;
    std::optional<double> seconds = base::parseNumberText(answer->trimmed());
    // An answer that is not a number, or that lies outside 5 to 60, gets one more try with the
    // corrective prompt.
    if (!seconds || *seconds < 5 || *seconds > 60) {
        answer = m_prompter.input(this, title, QString::fromUtf8(kScanIntervalRetry), current);
        if (!answer) return;
        seconds = base::parseNumberText(answer->trimmed());
        if (!seconds) {
            // A number out of range is brought within it; a text that is no number starts nothing.
            m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle,
                               QStringLiteral("Inserimento non corretto !!!  \"%1\" non è un numero di secondi: la "
                                              "Scansione ciclica non è stata avviata.")
                                   .arg(answer->trimmed()));
            return;
        }
    }
    // The inner clamp keeps the value inside int range before rounding, and the outer clamp brings
    // it into 5 to 60: 3.4 becomes 5, 75 becomes 60 and 12.6 becomes 13.
    const int interval = std::clamp(static_cast<int>(std::lround(std::clamp(*seconds, 0.0, 1000.0))), 5, 60);
    // The value is stored in the configuration and offered as the default the next time.
    m_state.config.startup.intervalloAggiornamentoScansione = static_cast<std::int16_t>(interval);
    // start also restarts a timer that is already running, using the new interval.
    m_timer->start(interval * 1000);
    m_periodic->hide();
    m_stop->show();
}

void ScannerWindow::stopPeriodic() {
    // These lines undo the button swap made by startPeriodic.
    m_timer->stop();
    m_stop->hide();
    m_periodic->show();
}

// ---- The filter list ------------------------------------------------------------------------------

QStringList ScannerWindow::conditions() const {
    QStringList list;
    // The texts come back in list order; scan parses them and saveModel writes them.
    for (int i = 0; i < m_conditions->count(); ++i) list << m_conditions->item(i)->text();
    return list;
}

void ScannerWindow::addCondition() {
    ConditionDialog dialog(m_prompter, m_state.appTitle, this);
    m_runCondition(dialog);
    // Nothing is added when the dialog ends without a condition.
    if (dialog.condition()) m_conditions->addItem(*dialog.condition());
}

void ScannerWindow::removeSelected() {
    const int entry = m_conditions->currentRow();
    // A current row without a selection does not count, so the button needs an entry that is
    // visibly selected.
    if (entry < 0 || !m_conditions->item(entry)->isSelected()) return;
    removeAt(entry);
}

bool ScannerWindow::removeAt(int entry) {
    // An out-of-range row, such as -1, does nothing and returns false.
    if (entry < 0 || entry >= m_conditions->count()) return false;
    const QString text = m_conditions->item(entry)->text();
    // The entry is removed only when the question is answered yes.
    if (!ConfirmNo(m_prompter, this, QStringLiteral("Rimuovere  ") + text + QStringLiteral("  dalla lista dei Filtri?")))
        return false;
    // takeItem hands the item over to the caller, hence the delete.
    delete m_conditions->takeItem(entry);
    return true;
}

// Empties the list at once, without asking.
void ScannerWindow::clearConditions() { m_conditions->clear(); }

void ScannerWindow::saveModel() {
    // The dialog starts in the program's Modelli folder and uses "mfs" as the default suffix.
    const std::optional<QString> path =
        m_prompter.saveFile(this, QString::fromUtf8(kScanSaveCaption), m_state.programDir + QStringLiteral("Modelli"),
                            QString::fromUtf8(kScanModelFilter), QStringLiteral("mfs"));
    if (!path) return;
    // The list texts are written in list order; a failure is reported with the file's name and the
    // error.
    if (const auto written = desk::writeScanModel(*path, conditions()); !written) {
        m_prompter.error(this, m_state.appTitle, written.error(),
                         QStringLiteral("Il Modello \"%1\" non è stato salvato: ").arg(modelName(*path)));
    }
}

void ScannerWindow::loadModel() {
    const std::optional<QString> path =
        m_prompter.openFile(this, QString::fromUtf8(kScanLoadCaption), m_state.programDir + QStringLiteral("Modelli"),
                            QString::fromUtf8(kScanModelFilter));
    if (!path) return;
    const auto entries = desk::readScanModel(*path);
    if (!entries) {
        // The list stays as it was: a model is taken whole or not at all.
        m_prompter.error(this, m_state.appTitle, entries.error(),
                         QStringLiteral("Il Modello \"%1\" non è stato caricato: ").arg(modelName(*path)));
        return;
    }
    // Only a model that was read in full replaces the list, entry by entry in file order.
    m_conditions->clear();
    for (const QString& entry : *entries) m_conditions->addItem(entry);
}

// ---- The grid -------------------------------------------------------------------------------------

void ScannerWindow::sortByColumn(int column) {
    // Sorting is ignored during a scan, for out-of-range columns and for the chart column, whose
    // cells hold nothing to order by; the flag does not flip then.
    if (m_scanning) return;
    if (column < 0 || column >= kScanColumns || column == kScanChartColumn) return;
    // One flag serves every column: after an ascending sort on any column, the next click sorts
    // descending, whether on the same column or another.
    const Qt::SortOrder order = m_nextAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_model->sort(column, order);
    m_view->horizontalHeader()->setSortIndicator(column, order);
    m_nextAscending = !m_nextAscending;
}

int ScannerWindow::currentRow() const {
    const QModelIndex current = m_view->currentIndex();
    // The result is -1 when the view has no current index.
    return current.isValid() ? current.row() : -1;
}

bool ScannerWindow::openChart(int row) {
    const std::int32_t rn = m_model->securityAt(row);
    // 0 means the row lies outside the grid.
    if (rn == 0) return false;
    // ChartCommands is looked up among the main window's children; without it no chart opens.
    auto* charts = m_main.findChild<ChartCommands*>();
    if (!charts) return false;
    // The row becomes current first, so the chart's next and previous steps start from it.
    m_view->setCurrentIndex(m_model->index(row, kScanChartColumn));
    // The chart walks this grid, not the picker's tree.
    m_main.picker().resetTreePosition();
    m_state.chartNavigationSource = kNavigateScanner;
    if (!charts->open(rn)) return false;
    // Navigation is installed after open, so that the chart window open brings up can be found.
    installNavigation();
    return true;
}

std::int32_t ScannerWindow::step(int direction) {
    if (m_scanning) return 0;
    // With no current row, currentRow is -1, so a step of +1 lands on row 0; from row 4, a step of
    // -1 lands on row 3.
    const int row = currentRow() + direction;
    // Past either end nothing moves, and 0 tells the chart there is no security.
    if (row < 0 || row >= m_model->rowCount()) return 0;
    m_view->setCurrentIndex(m_model->index(row, kScanChartColumn));
    return m_model->securityAt(row);
}

void ScannerWindow::installNavigation() {
    if (auto* chart = m_main.findChild<ChartWindow*>()) {
        m_chart = chart;
        // The step function holds a QPointer, so once this window is gone the chart gets 0 instead
        // of a call on a destroyed window.
        chart->setNavigationStep(kNavigateScanner, [self = QPointer<ScannerWindow>(this)](int direction) -> std::int32_t {
            return self ? self->step(direction) : 0;
        });
    }
}

void ScannerWindow::releaseNavigation() {
    // The source goes back to the portfolio only while it still belongs to the scanner, so another
    // source that claimed it later keeps it.
    if (m_state.chartNavigationSource == kNavigateScanner) m_state.chartNavigationSource = kNavigatePortfolio;
    // Not looked up again: while the main window is being taken down its children may be half gone.
    if (m_chart) m_chart->setNavigationStep(kNavigateScanner, {});
}

void ScannerWindow::closeEvent(QCloseEvent* event) {
    // A running scan stops at its next row; the timer with the window.
    m_stopRequested = true;
    m_timer->stop();
    QWidget::closeEvent(event);
}

void registerScannerCommands(MainWindow& main, app::AppState& state, Prompter& prompter) {
    auto open = std::make_shared<QPointer<ScannerWindow>>();
    // open is shared by every run of the handler; its QPointer becomes null when the window is
    // destroyed, so the next command makes a new window.
    main.setCommandHandler("scansione", [&main, &state, &prompter, open] {
        if (!state.dataDb) return;
        if (ScannerWindow* window = *open) {
            // An open window is restored if minimized and made the active child window, instead of
            // a second window being opened.
            if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
                if (sub->isMinimized()) sub->showNormal();
                main.childArea()->setActiveSubWindow(sub);
            }
            return;
        }
        auto* window = new ScannerWindow(main, state, prompter);
        *open = window;
        main.addChildWindow(window);
        // A new window scans at once, on the date its constructor put in the box.
        window->scan();
    });
}

}  // namespace kalviren::gui
