/*
 * Builds and runs the expert window over the active portfolio's grid: the constructor lays out the
 * top bar, the grid with its loading label, and the gauge panel, then wires the timer to a quiet
 * reload. reload reads the date box, sets m_reloading, shows the loading label in place of the
 * grid, loads the rows while yielding to the event loop after each security, then puts back the
 * previously shown security's row and runs any close that arrived meanwhile. Sorting, chart,
 * export and another portfolio each return early while m_reloading is set, and closeEvent defers
 * the close. ExpertCommands keeps the one window in a QPointer and brings it forward or builds it
 * and reloads it.
 */
#include "desk/expertwindow.h"

#include "analysis/chartcommands.h"
#include "app/mainwindow.h"
#include "base/dates.h"
#include "base/texthelpers.h"
#include "desk/expertgauges.h"
#include "desk/expertmodel.h"
#include "desk/notesexport.h"
#include "portfolio/portfoliocommands.h"
#include "store/securitypicker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kalviren::gui {

namespace {

// Height of a grid row in twips; buildGrid turns it into pixels and keeps at least 20.
constexpr int kRowTwips = 295;

// Divides by twipsPerPixel() and rounds, never going below 1 pixel; for example, were
// twipsPerPixel() 15, 295 twips would give 19.67 and so 20 pixels.
int pixels(int twips) { return std::max(1, static_cast<int>(std::lround(twips / twipsPerPixel()))); }

// The picture-only cells (the chart button and the marks): the cell's ground, then the picture
// centred in it.
class CentredPictureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The style paints the cell's ground and selection with the icon removed, so the pixmap is
    // drawn only once, by hand, at the cell's centre; a cell without a pixmap shows only its
    // ground.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QIcon icon = opt.icon;
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const QPixmap pixmap = qvariant_cast<QPixmap>(index.data(Qt::DecorationRole));
        if (pixmap.isNull()) return;
        // The logical size is used so a high-density pixmap centres as its displayed size; a 16x16
        // pixmap in a cell centred at (50, 10) is drawn at (43, 3), one pixel right and down of
        // exact centring.
        const QSize size = pixmap.deviceIndependentSize().toSize();
        const QRect r = option.rect;
        painter->drawPixmap(QPoint(r.center().x() - size.width() / 2 + 1, r.center().y() - size.height() / 2 + 1), pixmap);
    }
};

}  // namespace

// Clamps before rounding, with the default round-to-nearest mode: "3" gives 5, "4.6" gives 5,
// "12.6" gives 13, "90" gives 60, and a text that is not a number gives nothing.
std::optional<int> expertRefreshSeconds(const QString& answer) {
    const auto seconds = base::parseNumberText(answer);
    if (!seconds) return std::nullopt;
    return static_cast<int>(std::nearbyint(std::clamp(*seconds, 5.0, 60.0)));
}

// The vertical layout must exist before buildTop and buildGrid, which add to layout(); their order
// puts the top bar, the grid and then the gauges from top to bottom.
ExpertWindow::ExpertWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_main(main), m_state(state), m_prompter(prompter) {
    setObjectName("frmSistemaEsperto");
    setWindowTitle(QString::fromUtf8(kExpertTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    buildTop();
    buildGrid();
    m_gauges = new ExpertGauges(this);
    layout->addWidget(m_gauges);

    m_timer = new QTimer(this);
    m_timer->setObjectName("timerAggiornamento");
    // Timer ticks reload quietly, so a bad date or a failed load during periodic refresh shows no
    // dialog on each tick.
    connect(m_timer, &QTimer::timeout, this, [this] { reload(true); });

    m_date->setText(base::dateText(QDate::currentDate()));
    // The calendar fills this box when a date is picked in mode kCalendarExpertDate; closeEvent
    // removes the registration.
    m_main.calendar().registerTarget(kCalendarExpertDate, m_date);
    resize(1040, 660);

    // The main window's "Stampa la Finestra del Sistema Esperto ..." prints this window while it is open.
    m_main.setPrintableWindow(QStringLiteral("sistemaEsperto"), [window = QPointer<ExpertWindow>(this)](QPrinter& printer) {
        // The QPointer makes a print requested after the window is destroyed do nothing.
        if (window) window->print(printer);
    });
}

// The print entry and the calendar target are let go when the window closes (closeEvent): the
// main window may already be gone when its children are destroyed.
ExpertWindow::~ExpertWindow() = default;

// Captions sit in columns 0 and 2, bold navy values in column 1, the date box in column 3 and the
// two button rows in column 4, the only column that stretches.
void ExpertWindow::buildTop() {
    auto* top = new QWidget(this);
    top->setObjectName("barraSuperiore");
    auto* grid = new QGridLayout(top);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);

    QFont bold = font();
    bold.setBold(true);
    auto caption = [&](const char* text, int row, int column) {
        auto* label = new QLabel(QString::fromUtf8(text), top);
        grid->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
    };
    auto value = [&](const char* name, int row, int column) {
        auto* label = new QLabel(top);
        label->setObjectName(name);
        label->setFont(bold);
        label->setStyleSheet("color: #000080;");
        label->setMinimumWidth(220);
        grid->addWidget(label, row, column);
        return label;
    };
    caption("Gestore:", 0, 0);
    m_manager = value("gestore", 0, 1);
    caption("Portafoglio:", 1, 0);
    m_portfolio = value("portafoglio", 1, 1);
    caption("Data di rif.:", 0, 2);
    m_date = new QLineEdit(top);
    m_date->setObjectName("dataRiferimento");
    m_date->setToolTip("Data di Riferimento per l'Analisi (Doppio Click per Aprire il Calendario)");
    m_date->setMaxLength(10);
    // Wide enough for a ten-character date plus the frame's padding.
    m_date->setFixedWidth(m_date->fontMetrics().horizontalAdvance("00/00/00000") + 12);
    // eventFilter handles this box's double click (calendar) and loss of focus (date check).
    m_date->installEventFilter(this);
    grid->addWidget(m_date, 0, 3);

    auto button = [&](const char* text, const char* tip, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), top);
        b->setObjectName(name);
        b->setToolTip(QString::fromUtf8(tip));
        b->setAutoDefault(false);
        return b;
    };
    m_reloadButton = button("&Riaggiorna", "Riaggiorna l'Analisi con i Dati correnti", "riaggiorna");
    connect(m_reloadButton, &QPushButton::clicked, this, [this] { reload(); });
    m_periodicButton = button("Aggiorna ciclicamente", "Aggiorna ciclicamente l'Elaborazione", "aggiornamentoCiclico");
    m_periodicButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    connect(m_periodicButton, &QPushButton::clicked, this, &ExpertWindow::startPeriodicRefresh);
    m_stopButton = button("Ferma", "Ferma l'Aggiornamento ciclico dell'Elaborazione", "fermaAggiornamento");
    m_stopButton->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    // The stop and periodic buttons swap visibility: only one of them is shown, depending on
    // whether the timer runs.
    m_stopButton->hide();
    connect(m_stopButton, &QPushButton::clicked, this, &ExpertWindow::stopPeriodicRefresh);
    m_otherButton = button("Apri un altro &Portafoglio", "Scelta di un altro Portafoglio da Analizzare", "altroPortafoglio");
    connect(m_otherButton, &QPushButton::clicked, this, &ExpertWindow::openAnotherPortfolio);
    m_exportButton = button("&Esporta Note", "Esporta le Annotazioni per il Trading su TXT e HTML", "esportaNote");
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportNotes(); });

    auto* row1 = new QHBoxLayout;
    row1->addWidget(m_reloadButton);
    row1->addWidget(m_periodicButton);
    row1->addWidget(m_stopButton);
    row1->addStretch(1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(m_otherButton);
    row2->addWidget(m_exportButton);
    row2->addStretch(1);
    grid->addLayout(row1, 0, 4);
    grid->addLayout(row2, 1, 4);
    grid->setColumnStretch(4, 1);
    // layout() is the QVBoxLayout made in the constructor, so this must run after it.
    static_cast<QVBoxLayout*>(layout())->addWidget(top);
}

// The grid and the loading label share one stacked area in StackAll mode, so reload swaps which is
// visible without the gauges or the heading moving.
void ExpertWindow::buildGrid() {
    m_gridFrame = new QWidget(this);
    auto* frame = new QVBoxLayout(m_gridFrame);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(2);
    auto* heading = new QHBoxLayout;
    auto* listLabel = new QLabel("Lista Titoli del Portafoglio:", m_gridFrame);
    QFont bold = listLabel->font();
    bold.setBold(true);
    listLabel->setFont(bold);
    heading->addWidget(listLabel);
    heading->addStretch(1);
    auto* hint = new QLabel(
        "Premere sulla Testata della Colonna per Ordinare la griglia in maniera crescente o decrescente.", m_gridFrame);
    hint->setStyleSheet("color: #000080;");
    heading->addWidget(hint);
    frame->addLayout(heading);

    auto* area = new QWidget(m_gridFrame);
    auto* stack = new QStackedLayout(area);
    stack->setStackingMode(QStackedLayout::StackAll);
    m_model = new ExpertGridModel(this);
    m_grid = new QTableView(area);
    m_grid->setObjectName("grdDataGrid");
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setWordWrap(false);
    m_grid->setIconSize(QSize(16, 16));
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(std::max(pixels(kRowTwips), 20));
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setMinimumSectionSize(4);
    // Hidden columns stay in the model because the gauges read their cells through cells(row);
    // visible ones get their planned width, at least 22 pixels.
    for (int c = 0; c < desk::kExpertColumns; ++c) {
        m_grid->setColumnHidden(c, !expertColumnVisible(c));
        if (expertColumnVisible(c)) m_grid->setColumnWidth(c, std::max(pixels(expertColumnTwips(c)), 22));
    }
    // One delegate, parented to the grid, serves the chart column and every mark column from 33 to
    // 38.
    auto* pictures = new CentredPictureDelegate(m_grid);
    m_grid->setItemDelegateForColumn(kExpertChartColumn, pictures);
    for (int c = kExpertFirstMarkColumn; c <= kExpertPrimaryColumn; ++c) m_grid->setItemDelegateForColumn(c, pictures);
    // Header clicks go to sortByHeader, which sorts through the model's own comparison rather than
    // the view's sorting.
    connect(header, &QHeaderView::sectionClicked, this, &ExpertWindow::sortByHeader);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showCurrentRow(); });
    // Only a double click in the chart column opens a chart; other columns ignore it.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() == kExpertChartColumn) openChart(index.row());
    });

    m_loading = new QLabel("Caricamento griglia in corso ...", area);
    m_loading->setObjectName("caricamento");
    m_loading->setAlignment(Qt::AlignCenter);
    QFont large = m_loading->font();
    large.setPointSize(large.pointSize() + 4);
    large.setBold(true);
    m_loading->setFont(large);
    m_loading->setStyleSheet("color: #000080;");
    m_loading->hide();
    stack->addWidget(m_grid);
    stack->addWidget(m_loading);
    frame->addWidget(area, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_gridFrame, 1);
}

// m_reloading blocks re-entry from timer ticks, buttons and header clicks while the event loop
// runs inside the load.
bool ExpertWindow::reload(bool quiet) {
    if (m_reloading) return false;
    const auto date = base::readDayFirstDate(m_date->text());
    if (!date) {
        // A quiet reload with a bad date fails without a message, so the timer never raises
        // dialogs.
        if (!quiet) checkReferenceDate();  // the message, and the focus back in the box
        return false;
    }
    m_reloading = true;
    // The load runs the event loop and the window may be destroyed inside it; the QPointer detects
    // that and the local reference keeps the main window reachable afterwards.
    const QPointer<ExpertWindow> self(this);
    MainWindow& main = m_main;
    // The current row's security is kept so the same security can be reselected after the rows
    // change; with no current row the model answers 0.
    const std::int32_t shownSecurity = m_model->securityAt(m_grid->currentIndex().row());
    m_main.setBusyPointer(true);
    m_grid->hide();
    m_loading->show();
    // The portfolio is copied at load time, so later changes to the active portfolio don't rename
    // the export until the next reload.
    m_gridPortfolio = m_state.currentPortfolio;
    m_manager->setText(m_gridPortfolio.manager.trimmed());
    m_portfolio->setText(m_gridPortfolio.name.trimmed());
    m_model->clear();

    auto rows = desk::loadExpertGrid(*m_state.dataDb, m_gridPortfolio.rn, *date, [this, self](int, int) {
        // Between securities the user interface has its turn: a tick, a click or a close
        // arriving now finds the busy flag set.
        QCoreApplication::processEvents();
        // The test hook runs only while the window still exists.
        if (self && m_stepHook) m_stepHook();
    });
    if (!self) {
        // Only the busy pointer is restored; the window's own members are gone.
        main.setBusyPointer(false);
        return false;
    }
    // On failure the model stays cleared; a quiet reload keeps the error to itself and returns
    // false.
    if (rows) m_model->setRows(std::move(*rows));
    else if (!quiet) m_prompter.error(this, m_state.appTitle, rows.error(), QString::fromUtf8(kDataErrorLead));

    fitColumns();
    m_loading->hide();
    m_grid->show();
    m_main.setBusyPointer(false);
    // The flag is cleared before the selection is restored and before the pending close, since
    // closeEvent would otherwise ignore that close again.
    m_reloading = false;
    const int again = m_model->rowOfSecurity(shownSecurity);
    // A security no longer present, or no row before, leads to the first row with focus in the
    // grid.
    if (again >= 0) m_grid->setCurrentIndex(m_model->index(again, kExpertTitleColumn));
    else selectFirstRow();
    showCurrentRow();
    if (m_closePending) {
        m_closePending = false;
        // Queued with a zero delay so the close runs after reload has returned to its caller, not
        // inside it.
        QTimer::singleShot(0, this, &ExpertWindow::closeWindow);
    }
    return static_cast<bool>(rows);
}

// Measures each visible column's contents, then takes the larger of that and the planned width:
// planned 22 and contents 60 give 60; the title column ignores its planned width, so contents of
// 120 give 160 and contents of 300 give 300.
void ExpertWindow::fitColumns() {
    // The grid's own widths, widened where this screen's font needs more room for the texts.
    for (int c = 0; c < desk::kExpertColumns; ++c) {
        if (!expertColumnVisible(c)) continue;
        const int planned = std::max(pixels(expertColumnTwips(c)), 22);
        m_grid->resizeColumnToContents(c);
        const int needed = m_grid->columnWidth(c);
        // The title column, the widest, takes what its texts need (at least 160 pixels), so that the
        // marks stay in view beside it.
        const int width = c == kExpertTitleColumn ? std::max(160, needed) : std::max(planned, needed);
        m_grid->setColumnWidth(c, width);
    }
}

void ExpertWindow::selectFirstRow() {
    m_grid->setCurrentIndex(m_model->index(0, kExpertTitleColumn));
    m_grid->setFocus(Qt::OtherFocusReason);
}

// With no current index -1 is passed, and the gauges show whatever the model gives for it.
void ExpertWindow::showCurrentRow() {
    const QModelIndex current = m_grid->currentIndex();
    m_gauges->showRow(m_model->cells(current.isValid() ? current.row() : -1));
}

// One direction flag serves every column: ascending on col 4, then a click on col 12 sorts
// descending.
void ExpertWindow::sortByHeader(int column) {
    if (m_reloading) return;
    const std::int32_t shown = m_model->securityAt(m_grid->currentIndex().row());
    const bool ascending = m_nextAscending;
    m_nextAscending = !m_nextAscending;
    m_model->sortBy(column, ascending);
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    fitColumns();  // the header's arrow needs its room
    const int row = m_model->rowOfSecurity(shown);
    // The previously current security keeps the selection at its new position.
    if (row >= 0) m_grid->setCurrentIndex(m_model->index(row, kExpertTitleColumn));
    showCurrentRow();
}

// The prompt is prefilled with the stored interval; an answer that is not a number or lies outside
// 5 to 60 gets one more question, whose answer is only clamped: "100" then "90" runs every 60
// seconds, "abc" then "7" every 7, and cancelling either question starts nothing.
void ExpertWindow::startPeriodicRefresh() {
    if (m_reloading) return;
    const QString title = QString::fromUtf8(kExpertIntervalTitle);
    const QString prefill = QString::number(m_state.config.startup.intervalloAggiornamentoVuvez);
    std::optional<QString> answer = m_prompter.input(this, title, QString::fromUtf8(kExpertIntervalPrompt), prefill);
    if (!answer) return;
    const auto first = base::parseNumberText(*answer);
    if (!first || *first < 5 || *first > 60) {
        answer = m_prompter.input(this, title, QString::fromUtf8(kExpertIntervalRetry), prefill);
        if (!answer) return;
    }
    const std::optional<int> seconds = expertRefreshSeconds(*answer);
    if (!seconds) {
        // Letters twice: nothing starts and the stored interval stays as it was.
        m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle, QString::fromUtf8(kExpertIntervalRefused));
        return;
    }
    // The stored value always lies between 5 and 60, so it fits the 16-bit field.
    m_state.config.startup.intervalloAggiornamentoVuvez = static_cast<std::int16_t>(*seconds);
    // The first refresh comes after one interval; starting an already running timer restarts it
    // with the new interval.
    m_timer->start(*seconds * 1000);
    m_periodicButton->hide();
    m_stopButton->show();
}

void ExpertWindow::stopPeriodicRefresh() {
    m_timer->stop();
    m_stopButton->hide();
    m_periodicButton->show();
}

// openPortfolio may run its own window and event loop, during which this window could be
// destroyed; a surviving window reloads for whatever portfolio is then active, even after a
// cancelled choice.
void ExpertWindow::openAnotherPortfolio() {
    if (m_reloading) return;
    auto* portfolios = m_main.findChild<PortfolioCommands*>();
    if (!portfolios) return;
    const QPointer<ExpertWindow> self(this);
    portfolios->openPortfolio();
    if (self) reload();
}

bool ExpertWindow::exportNotes(QDate today) {
    if (m_reloading) return false;
    // The tip step can refuse the export, which then writes nothing.
    if (!m_main.tipper().check(3, QStringLiteral("06.01.01.00"), this)) return false;
    m_main.setBusyPointer(true);
    // The files are named after the portfolio the grid shows, even when another one was made
    // active since the last reload.
    const std::vector<desk::NotesRow> rows = desk::notesRows(m_model->rows());
    const auto written =
        desk::exportTradingNotes(*m_state.dataDb, m_state.programDir, m_gridPortfolio.name, today, rows);
    m_main.setBusyPointer(false);
    if (!written) {
        m_prompter.error(this, m_state.appTitle, written.error(), QStringLiteral("Esportazione delle Note non riuscita: "));
        return false;
    }
    m_prompter.message(this, Prompter::Icon::Information, m_state.appTitle,
                       QStringLiteral("Esportazione delle Note completata (%1 Titoli):\n%2\n%3\n%4")
                           .arg(written->rows)
                           .arg(QDir::toNativeSeparators(written->textFile), QDir::toNativeSeparators(written->localPage),
                                QDir::toNativeSeparators(written->sitePage)));
    return true;
}

// The chart cell is selected and the gauges refreshed before the security is checked, so a double
// click on the empty row still moves the selection; that row's security 0 opens nothing.
bool ExpertWindow::openChart(int row) {
    if (m_reloading) return false;
    m_grid->setCurrentIndex(m_model->index(row, kExpertChartColumn));
    showCurrentRow();
    const std::int32_t rn = m_model->securityAt(row);
    if (rn == 0) return false;
    auto* charts = m_main.findChild<ChartCommands*>();
    if (!charts) return false;
    // The chart's previous/next then walk the navigation source, not the picker's tree.
    m_main.picker().resetTreePosition();
    return charts->open(rn) != nullptr;
}

// A printer that cannot be opened is reported and nothing is drawn.
bool ExpertWindow::print(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle,
                           "Stampa non riuscita: la stampante non è disponibile.");
        return false;
    }
    // The window as it stands on the screen, scaled to fit the page and keeping its proportions.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect from(QPoint(0, 0), size());
    // The smaller ratio keeps proportions: a 1040x660 window on a 4800x6800 page scales by
    // min(4.615, 10.30) = 4.615, filling the width and 3046 pixels of height; std::max guards a
    // zero-sized window.
    const double scale = std::min(page.width() / double(std::max(1, from.width())),
                                  page.height() / double(std::max(1, from.height())));
    painter.scale(scale, scale);
    render(&painter, QPoint(), QRegion(from), QWidget::DrawChildren);
    painter.end();
    return true;
}

// A valid date is rewritten in the canonical text of dateText; an invalid one shows the message,
// puts the focus back and selects the text.
bool ExpertWindow::checkReferenceDate() {
    const auto date = base::readDayFirstDate(m_date->text());
    if (date) {
        m_date->setText(base::dateText(*date));
        return true;
    }
    if (m_checkingDate) return false;
    // The message box takes the focus from the date box; while this flag is set eventFilter
    // ignores that focus-out, so the check does not recurse or repeat.
    m_checkingDate = true;
    m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle, QString::fromUtf8(kExpertBadDate));
    m_date->setFocus(Qt::OtherFocusReason);
    m_date->selectAll();
    m_checkingDate = false;
    return false;
}

bool ExpertWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_date) {
        // A double click opens the calendar for this box's mode and is consumed, so the line edit
        // never sees it.
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_main.calendar().PickDate(kCalendarExpertDate, QDate(), this);
            return true;
        }
        if (event->type() == QEvent::FocusOut && !m_checkingDate) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A menu or another program taking the focus is not leaving the box.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !m_dateCheckQueued) {
                // The check is queued rather than run inside the focus event, and only one check
                // is pending at a time however many focus-outs arrive.
                m_dateCheckQueued = true;
                QTimer::singleShot(0, this, [this] {
                    m_dateCheckQueued = false;
                    // Back in the box by then (the focus only passed through): nothing to check yet.
                    if (!m_date->hasFocus()) checkReferenceDate();
                });
            }
        }
    }
    // Every other event, and these ones once handled, go on to the base filter.
    return QWidget::eventFilter(watched, event);
}

void ExpertWindow::closeEvent(QCloseEvent* event) {
    // A close during reload is ignored and left to reload, which closes the window once the load
    // has ended.
    if (m_reloading) {
        // The reload is still reading: the window closes as soon as it ends.
        m_closePending = true;
        event->ignore();
        return;
    }
    // The timer stops first, so no tick reloads a window that is closing.
    m_timer->stop();
    m_main.clearPrintableWindow(QStringLiteral("sistemaEsperto"));
    m_main.calendar().removeTarget(kCalendarExpertDate);
    QWidget::closeEvent(event);
}

// Inside a subwindow the subwindow itself is closed, so its frame goes with the widget; otherwise
// the widget closes itself.
void ExpertWindow::closeWindow() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

ExpertCommands::ExpertCommands(MainWindow& main, app::AppState& state, Prompter& prompter)
    : QObject(&main), m_main(main), m_state(state), m_prompter(prompter) {
    // The object name matches the command key that registerExpertCommands uses.
    setObjectName("sistemaEsperto");
}

ExpertWindow* ExpertCommands::open() {
    // requireActivePortfolio may ask for a portfolio first; with none active afterwards, no window
    // opens.
    if (auto* portfolios = m_main.findChild<PortfolioCommands*>(); !portfolios || !portfolios->requireActivePortfolio())
        return nullptr;
    if (m_window) {
        // An existing window is restored and activated but not reloaded.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(m_window->parentWidget())) {
            if (sub->isMinimized()) sub->showNormal();
            m_main.childArea()->setActiveSubWindow(sub);
        }
        return m_window;
    }
    m_window = new ExpertWindow(m_main, m_state, m_prompter);
    QMdiSubWindow* sub = m_main.addChildWindow(m_window);
    // Coming back to the window puts the keyboard in the grid.
    connect(m_main.childArea(), &QMdiArea::subWindowActivated, m_window, [grid = m_window->grid(), sub](QMdiSubWindow* active) {
        if (active == sub) grid->setFocus(Qt::ActiveWindowFocusReason);
    });
    // The first reload is not quiet, so a bad date or a data error is shown at once.
    m_window->reload();
    return m_window;
}

// The commands object is a child of main and lives as long as it; the handler calls open() each
// time the command runs.
ExpertCommands& registerExpertCommands(MainWindow& main, app::AppState& state, Prompter& prompter) {
    auto* commands = new ExpertCommands(main, state, prompter);
    main.setCommandHandler("sistemaEsperto", [commands] { commands->open(); });
    return *commands;
}

}  // namespace kalviren::gui
