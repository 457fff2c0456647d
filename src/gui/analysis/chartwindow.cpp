/*
 * The advanced analysis window: a top row of date boxes, period, chart type and indicator lists; a
 * left toolbar of commands; the drawing tools' bar; the chart canvas with an options panel laid
 * over it; and a bottom bar of saved models. The security shown is the one in
 * `m_state.securityParams`. openOn() and onActivated() reload it with loadSecurity() and then call
 * redraw(), which builds `chart::ChartInputs` from the widgets, refreshes `m_data` and paints it
 * with look(). Most commands first pass `tip(level, code)` through the main window's tipper and do
 * nothing when it refuses. `m_initialised` stays false while the constructor or applyModel() fills
 * the widgets, so their change handlers then ask no tip and draw nothing.
 */
#include "analysis/chartwindow.h"
#include "base/dates.h"

#include "alarms/securitylevelsdialog.h"
#include "analysis/chartcommands.h"
#include "analysis/chartsettingsdialog.h"
#include "analysis/drawingtools.h"
#include "analysis/registry.h"
#include "app/commandtip.h"
#include "app/mainwindow.h"
#include "base/texthelpers.h"
#include "chart/chartexport.h"
#include "chart/chartmodel.h"
#include "portfolio/portfolios.h"
#include "portfolio/portfoliocommands.h"
#include "render/chartfiles.h"
#include "store/picker.h"
#include "store/parameterswindow.h"
#include "store/securityparams.h"
#include "store/securitypicker.h"
#include "store/valuecommands.h"
#include "store/valueswindow.h"
#include "widgets/calendar.h"
#include "widgets/chartcanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kalviren::gui {

namespace {



// A date box's text as a day, as typed or as shown; an invalid date for anything else (the redraw
// then loads nothing and the chart area says why).
QDate boxDate(const QString& text) { return base::readDayFirstDate(text).value_or(QDate()); }

// One check box of the options panel: its caption, the `DisplaySwitches` member it sets, and the
// tip code and level asked when it is ticked. A null code makes onSwitchToggled() accept the tick
// without asking.
struct SwitchDef {
    const char* caption;
    bool chart::DisplaySwitches::*member;
    const char* code;  // nullptr: no command tip
    int level;
};

using S = chart::DisplaySwitches;
// The order here is the order of the boxes in the panel. buildOptionsPanel(), switches() and
// setSwitches() all walk this array or the `m_switches` built from it, so a new row only needs its
// `DisplaySwitches` member.
const SwitchDef kSwitches[] = {
    {"Griglia del Grafico", &S::griglia, "06.03.32.00", 2},
    {"Trendline e Entità Grafiche", &S::entita, "06.03.04.00", 3},
    {"Simboli di Perforazione Trendline", &S::perforazione, "06.03.05.00", 3},
    {"Ritracciamenti di Fibonacci", &S::fibRitracciamenti, nullptr, 3},
    {"Fan di Fibonacci", &S::fibFan, nullptr, 3},
    {"Fan di Fibonacci Incrociati", &S::fibFanIncrociati, nullptr, 3},
    {"Simboli delle Operazioni", &S::operazioni, "06.03.36.00", 3},
    {"Bollinger Bands", &S::bollinger, "06.03.25.00", 3},
    {"Parabolic SAR", &S::sar, nullptr, 3},
    {"Indicatore rappr. a Barre", &S::indicatoreBarre, "06.03.37.00", 3},
    {"SL/TP On", &S::slTpOn, "06.03.06.00", 3},
    {"SL/TP Off", &S::slTpOff, "06.03.34.00", 3},
    {"Linee SL/TP estese", &S::slTpEstese, "06.03.33.00", 3},
    {"TS Primario", &S::tsPrimario, "06.03.07.00", 3},
    {"TS Secondario", &S::tsSecondario, "06.03.08.00", 3},
    {"Equity Line del TS", &S::equityLine, "06.03.09.00", 3},
    {"Equity Line Long + Short", &S::equityLongShort, "06.03.35.00", 3},
    {"Allarmi scattati", &S::allarmi, nullptr, 3},
};

// Tips of the left toolbar (also the keys of toolButton()).
const QString kTipPrevious = "Vai al Titolo precedente del Raggruppamento, Portafoglio o Lista Scansionata";
const QString kTipNext = "Vai al Titolo successivo del Raggruppamento, Portafoglio o Lista Scansionata";
const QString kTipPick = "Seleziona un altro Titolo";
const QString kTipRegenerate = "Rigenera il Grafico";
const QString kTipStop = "Interrompi il comando avviato (Modalità Misurazione Cursore)";
// The two auto-redraw tips belong to a pair of buttons of which one is shown at a time:
// startAutoRedraw() and stopAutoRedraw() swap them.
const QString kTipAutoOn = "Attiva la Rigenerazione Automatica del Grafico";
const QString kTipAutoOff = "Disattiva la Rigenerazione Automatica del Grafico";
const QString kTipOptions = "Opzioni di visualizzazione del Grafico";
const QString kTipParameters = "Imposta i Parametri del Titolo";
const QString kTipLevels = "Edit Stop Loss e Take Profit";
const QString kTipValues = "Edit diretto dei Dati del Titolo";
// The trading pair works the same way; updateTradingButtons() picks the visible one from
// `FlagTrading`.
const QString kTipTradingOn = "Attiva la segnalazione per il Trading";
const QString kTipTradingOff = "Disattiva la segnalazione per il Trading";
const QString kTipViewMode = "Imposta la visualizzazione ottimizzata da Titoli a Fondi e viceversa";
const QString kTipBitmap = "Salva l'Immagine del Grafico su File Bitmap";
const QString kTipPrint = "Stampa il Grafico";
const QString kTipNotes = "Edit delle Note sul Trading";
const QString kTipAddToPortfolio = "Aggiungi il Titolo corrente al Portafoglio attivo";
const QString kTipQuotePage = "Apri la pagina del Titolo corrente su Yahoo Finanza Italia";
const QString kTipMetaStock = "Apri un Titolo da File Metastock";

// ---- Icons drawn here where the style has none that fits ------------------------------------------

constexpr int kIconSize = 24;

// Every drawn icon starts from this transparent square of the toolbar's icon size, so the button's
// own background shows around the drawing.
QPixmap blankPixmap() {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A short label on a rounded tile.
QIcon letterIcon(const QString& text, const QColor& tile) {
    QPixmap pixmap = blankPixmap();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(tile.darker(140));
    p.setBrush(tile);
    // The half-pixel offsets put the edges of the one-pixel pen on whole pixels under
    // antialiasing.
    p.drawRoundedRect(QRectF(1.5, 3.5, 21, 17), 3, 3);
    QFont font = p.font();
    font.setBold(true);
    // Labels of three characters or more ("T/F", "BMP", "CSV", "+P" stays at two) get the 8-pixel
    // font so that they fit the 21-pixel tile; "P", "SL", "N" and "MS" use 10 pixels.
    font.setPixelSize(text.size() > 2 ? 8 : 10);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1.5, 3.5, 21, 17), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

// A flag on its pole: green when the flag is set, grey and struck through when not.
QIcon flagIcon(bool on) {
    // The icon shows the state a button leads to: the "Disattiva" button gets the green flag and
    // the "Attiva" button the grey, struck-through one.
    QPixmap pixmap = blankPixmap();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 2));
    p.drawLine(QPointF(6, 3), QPointF(6, 21));
    QPainterPath cloth;
    cloth.moveTo(7, 4);
    cloth.cubicTo(11, 2, 14, 7, 20, 4);
    cloth.lineTo(20, 12);
    cloth.cubicTo(14, 15, 11, 10, 7, 12);
    cloth.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(30, 160, 60) : QColor(150, 150, 150));
    p.drawPath(cloth);
    if (!on) {
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawLine(QPointF(3, 20), QPointF(21, 4));
    }
    return QIcon(pixmap);
}

// A small candlestick with an arrow under it: the whole series from end to end.
QIcon wholeSeriesIcon() {
    // Two end bars with a line between them and an arrowhead at each end.
    QPixmap pixmap = blankPixmap();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen pen(QColor(40, 70, 140), 1.6);
    p.setPen(pen);
    p.drawLine(QPointF(3, 5), QPointF(3, 19));
    p.drawLine(QPointF(21, 5), QPointF(21, 19));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
    p.setBrush(QColor(40, 70, 140));
    p.drawPolygon(QPolygonF({QPointF(5, 12), QPointF(9, 9), QPointF(9, 15)}));
    p.drawPolygon(QPolygonF({QPointF(19, 12), QPointF(15, 9), QPointF(15, 15)}));
    return QIcon(pixmap);
}

// Four colour swatches: the chart's colour settings.
QIcon paletteIcon() {
    QPixmap pixmap = blankPixmap();
    QPainter p(&pixmap);
    p.setPen(QColor(60, 60, 60));
    const QColor colours[] = {QColor(220, 50, 50), QColor(40, 160, 60), QColor(40, 90, 200), QColor(240, 190, 30)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colours[i]);
        // `i % 2` picks the column and `i / 2` the row: i = 3 gives the square at (13, 13), so the
        // four 8-pixel squares form a 2×2 grid with 2-pixel gaps.
        p.drawRect(QRect(3 + (i % 2) * 10, 3 + (i / 2) * 10, 8, 8));
    }
    return QIcon(pixmap);
}

// A printer with a sheet coming out of it.
QIcon printerIcon() {
    // Drawing order matters: the upper sheet is painted first and the body over it, then the lower
    // sheet over the body, so the paper appears to pass through the printer.
    QPixmap pixmap = blankPixmap();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7.5, 3.5, 9, 6));
    p.setBrush(QColor(120, 125, 135));
    p.drawRoundedRect(QRectF(3.5, 9.5, 17, 8), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7.5, 14.5, 9, 6));
    p.setPen(QPen(QColor(40, 70, 140), 1));
    p.drawLine(QPointF(9, 17), QPointF(15, 17));
    p.drawLine(QPointF(9, 19), QPointF(13, 19));
    return QIcon(pixmap);
}

}  // namespace

// ---- Building --------------------------------------------------------------------------------------

ChartWindow::ChartWindow(MainWindow& main, app::AppState& state, Prompter& prompter, QWidget* parent)
    : QWidget(parent),
      m_main(main),
      m_state(state),
      m_prompter(prompter),
      m_guard(state),
      m_runDialog([](QDialog& dialog) { dialog.exec(); }),
      m_runSettings([](ChartSettingsDialog& dialog) { dialog.exec(); }),
      m_openLevels([this](std::int32_t rn) {
          // editLevels() calls the dialog through this member and redraws only when the call's
          // result tests true.
          return openSecurityLevels(m_main.tipper(), m_state, m_prompter, rn, this);
      }),
      m_runNotes(modalTradingNotesRunner()) {
    // Start-up: nothing below asks a tip or draws until the window is initialised.
    m_state.chartWindowOpen = true;
    setObjectName("frmGrafico");
    setWindowTitle("Analisi Tecnica Avanzata del Titolo ...");

    // Three rows: the top bar across all columns; the command toolbar, the drawing bar and the
    // chart stage; then the model bar across all columns.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(4);

    // The drawing tools come first because buildTopRow() takes its zoom button from them and every
    // button built afterwards calls `m_drawing->cancel()`.
    m_drawing = new DrawingTools(*this, m_main, m_state, m_prompter);
    buildTopRow();
    buildToolBar();
    m_drawingBar = m_drawing->makeToolBar(this);

    // The drawing area with the options panel laid over its right side.
    auto* stage = new QWidget(this);
    auto* stageLayout = new QGridLayout(stage);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    m_canvas = new ChartCanvas(stage);
    // The drawing tools then work on this canvas.
    m_drawing->attach(m_canvas);
    stageLayout->addWidget(m_canvas, 0, 0);
    buildOptionsPanel();
    // The panel is built with the window as parent, then moved onto the stage and into the
    // canvas's own grid cell, aligned top-right, so that it lies over the chart instead of taking
    // room beside it.
    m_options->setParent(stage);
    stageLayout->addWidget(m_options, 0, 0, Qt::AlignRight | Qt::AlignTop);
    m_options->hide();

    buildBottomBar();

    // The two bars are found by object name because their build functions keep no pointer to them;
    // renaming "barraSuperiore" or "barraModelli" there would make these lookups return null.
    auto* top = findChild<QWidget*>("barraSuperiore");
    auto* bottom = findChild<QWidget*>("barraModelli");
    layout->addWidget(top, 0, 0, 1, 3);
    layout->addWidget(m_toolbar, 1, 0, Qt::AlignTop);
    layout->addWidget(m_drawingBar, 1, 1, Qt::AlignTop);
    layout->addWidget(stage, 1, 2);
    layout->addWidget(bottom, 2, 0, 1, 3);
    // Only the middle row and the stage column stretch, so a resize goes to the canvas.
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(2, 1);

    m_timer = new QTimer(this);
    m_timer->setObjectName("rigenerazioneAutomatica");
    // Each tick reloads the data, so values added to the archive in the meantime show;
    // startAutoRedraw() sets the interval.
    connect(m_timer, &QTimer::timeout, this, [this] { redraw(true); });

    // The canvas's readout replaces the window title, which loadSecurity() otherwise sets to
    // caption().
    connect(m_canvas, &ChartCanvas::readout, this, [this](const QString& text) { setWindowTitle(text); });
    // The MDI area signals for every sub window; only the one holding this widget leads to
    // onActivated().
    connect(m_main.childArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub && sub->widget() == this) onActivated();
    });

    // The securities set, the six months up to today (or to the security's last value, when the
    // archive stops before today), candles, the default switches.
    setViewMode(false);
    // Loaded before the end date is set, since rangeEnd() reads the `lastValueDate` that
    // loadSecurity() stores.
    loadSecurity();
    m_to->setText(base::dateText(chart::rangeEnd(QDate::currentDate(), m_state.securityParams.lastValueDate)));
    // When the index really changes, onPeriodChanged() runs with `m_initialised` still false and
    // asks no tip; the next two steps set the same state again for the case where the index was
    // already the default and no signal came.
    m_period->setCurrentIndex(chart::kDefaultPeriod);
    m_periodIndex = chart::kDefaultPeriod;
    setPeriodStart();
    setChartTypeQuietly(0);
    setSwitches(chart::DisplaySwitches{});
    m_defaultModel->setChecked(true);

    // The security's default model is applied while `m_initialised` is still false, so
    // applyModel() draws nothing: the constructor itself never draws the chart.
    fillModelList();
    selectDefaultModel(false);
    m_initialised = true;

    // The main window's "Stampa il Grafico dell'Analisi Tecnica Avanzata ..." prints this window
    // while it is open.
    m_main.setPrintableWindow(QStringLiteral("graficoAT"), [window = QPointer<ChartWindow>(this)](QPrinter& printer) {
        if (window) window->printWithDialog(printer);
    });
}

// The page is painted with the canvas's current size, so the printed chart keeps the screen's
// proportions. Without data the heading falls back to caption(); a failed print is reported and
// returns false.
bool ChartWindow::print(QPrinter& printer) {
    // The chart as drawn on the screen, painted again by the one chart painter onto the page.
    const QString heading = m_data.empty() ? caption() : chart::printHeading(m_data);
    const Result<chart::ChartLayout> printed = render::printChart(printer, m_canvas->size(), m_data, look(), heading);
    if (!printed) {
        m_prompter.error(this, m_state.appTitle, printed.error());
        return false;
    }
    return true;
}

// `chartWindowOpen`, set by the constructor, is cleared both here and in closeEvent().
ChartWindow::~ChartWindow() { m_state.chartWindowOpen = false; }

void ChartWindow::closeEvent(QCloseEvent* event) {
    // Stopped first, so that no timer tick redraws a closing window.
    m_timer->stop();
    m_state.chartWindowOpen = false;
    m_main.clearPrintableWindow(QStringLiteral("graficoAT"));
    QWidget::closeEvent(event);
}

void ChartWindow::buildTopRow() {
    auto* row = new QWidget(this);
    row->setObjectName("barraSuperiore");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(6);

    // Each date box gets the double-click filter (see eventFilter()) and is registered with the
    // calendar under its mode, through which the calendar later writes the chosen day.
    auto dateBox = [&](const char* name, int mode) {
        auto* box = new QLineEdit(row);
        box->setObjectName(name);
        box->setMaxLength(10);
        // Wide enough for one digit more than the ten characters the box accepts, plus 12 pixels
        // of margin.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
        box->setToolTip("Doppio click per scegliere la Data dal Calendario");
        box->installEventFilter(this);
        m_main.calendar().registerTarget(mode, box);
        // A typed date is checked when the user leaves the box or presses Enter; Enter then draws
        // the new range at once.
        connect(box, &QLineEdit::editingFinished, this, [this, box] { acceptDateBox(box); });
        connect(box, &QLineEdit::returnPressed, this, [this, box] {
            // Enter redraws only when the text reads as a date; redraw() parses the box again
            // through boxDate().
            if (m_initialised && base::readDayFirstDate(box->text())) redraw();
        });
        return box;
    };
    layout->addWidget(new QLabel("Dal:", row));
    m_from = dateBox("dal", kCalendarChartFrom);
    layout->addWidget(m_from);
    layout->addWidget(new QLabel("Al:", row));
    m_to = dateBox("al", kCalendarChartTo);
    layout->addWidget(m_to);

    m_period = new QComboBox(row);
    m_period->setObjectName("periodo");
    m_period->setToolTip("Impostazione dell'intervallo per il Grafico a ritroso dalla Data di Fine");
    // The list's order is the order of `chart::periods()`: its index is what `m_periodIndex` holds
    // and what periodStart(), shiftedEnd() and bitmapFileName() receive.
    for (const chart::PeriodDef& p : chart::periods()) m_period->addItem(p.text);
    m_period->setMaxVisibleItems(18);
    layout->addWidget(m_period);

    auto shiftButton = [&](const char* name, QStyle::StandardPixmap pixmap, const QIcon& drawn, const QString& tipText) {
        auto* b = new QToolButton(row);
        b->setObjectName(name);
        // A null drawn icon falls back to the style's icon; for "serieStorica" the drawn icon is
        // used, so its pixmap argument is never looked at.
        b->setIcon(drawn.isNull() ? style()->standardIcon(pixmap) : drawn);
        b->setIconSize(QSize(20, 20));
        b->setAutoRaise(true);
        b->setToolTip(tipText);
        layout->addWidget(b);
        return b;
    };
    m_shiftBack = shiftButton("indietro", QStyle::SP_MediaSeekBackward, QIcon(),
                              "Sposta la visualizzazione di mezzo grafico indietro");
    m_shiftForward = shiftButton("avanti", QStyle::SP_MediaSeekForward, QIcon(),
                                 "Sposta la visualizzazione di mezzo grafico avanti");
    m_wholeSeries = shiftButton("serieStorica", QStyle::SP_CustomBase, wholeSeriesIcon(),
                                "Visualizza sul grafico tutta la Serie Storica");
    // The zoom button is owned by the drawing tools and, unlike the shift buttons, is not preceded
    // by `cancel()` here.
    QToolButton* zoom = m_drawing->makeZoomButton(row);
    zoom->setObjectName("ingrandimento");
    zoom->setIconSize(QSize(20, 20));
    layout->addWidget(zoom);

    layout->addSpacing(12);
    layout->addWidget(new QLabel("Grafico:", row));
    m_chartType = new QComboBox(row);
    m_chartType->setObjectName("grafico");
    for (const chart::ChartTypeDef& t : chart::chartTypes()) m_chartType->addItem(t.text);
    layout->addWidget(m_chartType);

    layout->addSpacing(12);
    layout->addWidget(new QLabel("Indicatore:", row));
    m_indicator = new QComboBox(row);
    m_indicator->setObjectName("indicatore");
    // loadSecurity() finds the preferred indicator by this exact text, and redraw() passes the
    // list index as `indicatore`, so the list's order must match `oscillators()`.
    for (const analysis::OscillatorDef& o : analysis::oscillators())
        m_indicator->addItem(QString::fromUtf8(o.text.data(), static_cast<qsizetype>(o.text.size())));
    layout->addWidget(m_indicator);
    layout->addStretch(1);

    connect(m_period, &QComboBox::currentIndexChanged, this, &ChartWindow::onPeriodChanged);
    connect(m_chartType, &QComboBox::currentIndexChanged, this, &ChartWindow::onChartTypeChanged);
    // A new indicator redraws without any tip.
    connect(m_indicator, &QComboBox::currentIndexChanged, this, [this] {
        if (m_initialised) redraw();
    });
    // Like the toolbar commands, the shift buttons first drop the drawing tool in hand.
    connect(m_shiftBack, &QToolButton::clicked, this, [this] {
        m_drawing->cancel();
        shift(-1);
    });
    connect(m_shiftForward, &QToolButton::clicked, this, [this] {
        m_drawing->cancel();
        shift(1);
    });
    connect(m_wholeSeries, &QToolButton::clicked, this, [this] {
        m_drawing->cancel();
        wholeSeries();
    });
}

void ChartWindow::buildToolBar() {
    m_toolbar = new QFrame(this);
    m_toolbar->setObjectName("barraComandi");
    static_cast<QFrame*>(m_toolbar)->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(m_toolbar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);

    // Each button is kept in `m_tools` under its tip text, so two buttons with the same tip would
    // leave only the later one reachable through toolButton(). The button is returned so that
    // paired buttons can be kept and hidden.
    auto add = [&](const QString& tipText, const QIcon& icon, std::function<void()> command) {
        auto* b = new QToolButton(m_toolbar);
        b->setIcon(icon);
        b->setIconSize(QSize(kIconSize, kIconSize));
        b->setAutoRaise(true);
        b->setToolTip(tipText);
        layout->addWidget(b);
        m_tools[tipText] = b;
        // Every command of this toolbar first puts down the drawing tool in hand.
        connect(b, &QToolButton::clicked, this, [this, command = std::move(command)] {
            m_drawing->cancel();
            command();
        });
        return b;
    };
    auto separator = [&] {
        auto* line = new QFrame(m_toolbar);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        layout->addWidget(line);
    };
    QStyle* s = style();
    add(kTipPrevious, s->standardIcon(QStyle::SP_ArrowUp), [this] { navigate(-1); });
    add(kTipNext, s->standardIcon(QStyle::SP_ArrowDown), [this] { navigate(1); });
    add(kTipPick, s->standardIcon(QStyle::SP_FileDialogContentsView), [this] { pickSecurity(); });
    separator();
    add(kTipRegenerate, s->standardIcon(QStyle::SP_BrowserReload), [this] { regenerate(); });
    add(kTipStop, s->standardIcon(QStyle::SP_BrowserStop), [this] { stopTool(); });
    m_autoOn = add(kTipAutoOn, s->standardIcon(QStyle::SP_MediaPlay), [this] { startAutoRedraw(); });
    m_autoOff = add(kTipAutoOff, s->standardIcon(QStyle::SP_MediaPause), [this] { stopAutoRedraw(); });
    // Auto-redraw starts off, so only the "Attiva" button shows.
    m_autoOff->hide();
    add(kTipOptions, s->standardIcon(QStyle::SP_FileDialogDetailedView), [this] { showOptions(); });
    separator();
    add(kTipParameters, letterIcon("P", QColor(60, 110, 180)), [this] { editParameters(); });
    add(kTipLevels, letterIcon("SL", QColor(200, 70, 40)), [this] { editLevels(); });
    add(kTipValues, s->standardIcon(QStyle::SP_FileDialogListView), [this] { editValues(); });
    m_tradingOn = add(kTipTradingOn, flagIcon(false), [this] { setTradingFlag(true); });
    m_tradingOff = add(kTipTradingOff, flagIcon(true), [this] { setTradingFlag(false); });
    // Hidden here; loadSecurity() sets the right one of the pair for the security.
    m_tradingOff->hide();
    add(kTipViewMode, letterIcon("T/F", QColor(110, 110, 120)), [this] { toggleViewMode(); });
    separator();
    add(kTipBitmap, letterIcon("BMP", QColor(70, 130, 90)), [this] { exportImage(); });
    add(kTipPrint, printerIcon(), [this] { printCommand(); });
    add(kTipNotes, letterIcon("N", QColor(190, 140, 30)), [this] { editNotes(); });
    add(kTipAddToPortfolio, letterIcon("+P", QColor(60, 110, 180)), [this] { addToPortfolio(); });
    add(kTipQuotePage, s->standardIcon(QStyle::SP_DirLinkIcon), [this] { openQuotePage(); });
    // Reaches the MetaStock import through ChartCommands (see openFromMetaStock()).
    add(kTipMetaStock, letterIcon("MS", QColor(120, 80, 160)), [this] { openFromMetaStock(); });
    layout->addStretch(1);
}

void ChartWindow::buildOptionsPanel() {
    m_options = new QFrame(this);
    m_options->setObjectName("pannelloOpzioni");
    m_options->setFrameShape(QFrame::StyledPanel);
    m_options->setFrameShadow(QFrame::Raised);
    // The panel paints its own background, so the chart under it does not show through.
    m_options->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(m_options);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(3);
    auto* title = new QLabel("Opzioni di visualizzazione:", m_options);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    for (const SwitchDef& def : kSwitches) {
        auto* box = new QCheckBox(QString::fromUtf8(def.caption), m_options);
        layout->addWidget(box);
        // `m_switches` follows `kSwitches` one to one and is what switches(), setSwitches(),
        // switchBox() and onSwitchToggled() search.
        m_switches.push_back({box, def.member, def.code, def.level});
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) { onSwitchToggled(box, on); });
    }
    auto* buttons = new QHBoxLayout;
    m_preview = new QPushButton("Anteprima", m_options);
    m_closeOptions = new QPushButton("Chiudi", m_options);
    buttons->addWidget(m_preview);
    buttons->addWidget(m_closeOptions);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // The ticks only take effect at a redraw: "Anteprima" draws them while the panel stays open,
    // and closeOptions() draws them again.
    connect(m_preview, &QPushButton::clicked, this, [this] { redraw(); });
    connect(m_closeOptions, &QPushButton::clicked, this, &ChartWindow::closeOptions);
}

void ChartWindow::buildBottomBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("barraModelli");
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(6);
    layout->addWidget(new QLabel("Modello:", bar));
    m_models = new QComboBox(bar);
    m_models->setObjectName("modello");
    m_models->setToolTip("Scelta del Modello da applicare al Grafico");
    m_models->setMinimumWidth(220);
    layout->addWidget(m_models);

    auto button = [&](const char* name, const QIcon& icon, const QString& tipText) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setIcon(icon);
        b->setIconSize(QSize(20, 20));
        b->setAutoRaise(true);
        b->setToolTip(tipText);
        layout->addWidget(b);
        return b;
    };
    m_saveModel = button("salvaModello", style()->standardIcon(QStyle::SP_DialogSaveButton),
                         "Salva le impostazioni correnti del Grafico in un Modello");
    m_assignModel = button("assegnaModello", style()->standardIcon(QStyle::SP_DialogApplyButton),
                           "Assegna il Modello corrente al Titolo come predefinito");
    layout->addSpacing(12);
    m_defaultModel = new QCheckBox("Visualizza il Modello Predefinito", bar);
    m_defaultModel->setObjectName("modelloPredefinito");
    m_defaultModel->setToolTip("Utilizza il Modello Predefinito del Titolo anziché i Parametri correnti del Grafico");
    layout->addWidget(m_defaultModel);
    layout->addSpacing(12);
    m_settings = button("impostazioni", paletteIcon(), "Modifica le Impostazioni del Grafico");
    layout->addSpacing(12);
    // Outside the toolbar: a drawing tool in hand stays armed.
    m_csv = button("esportaCSV", letterIcon("CSV", QColor(40, 120, 150)),
                   "Lancia l'esportazione del Grafico corrente su File CSV");
    layout->addStretch(1);

    // Picking a model applies it; a blank entry applies nothing (see applyModel()).
    connect(m_models, &QComboBox::currentIndexChanged, this, &ChartWindow::applyModel);
    connect(m_saveModel, &QToolButton::clicked, this, &ChartWindow::saveModel);
    connect(m_assignModel, &QToolButton::clicked, this, &ChartWindow::assignDefaultModel);
    connect(m_settings, &QToolButton::clicked, this, &ChartWindow::editSettings);
    connect(m_csv, &QToolButton::clicked, this, &ChartWindow::exportCsv);
}

// ---- State -----------------------------------------------------------------------------------------

bool ChartWindow::tip(int level, const char* code) { return m_main.tipper().check(level, QString::fromLatin1(code), this); }

// Starts from the default switches and overwrites each member listed in `kSwitches`; a member with
// no box keeps its default.
chart::DisplaySwitches ChartWindow::switches() const {
    chart::DisplaySwitches s;
    for (const SwitchBox& b : m_switches) s.*b.member = b.box->isChecked();
    return s;
}

// For callers outside the window: the ticks are set without tips and the chart is drawn with them.
void ChartWindow::showSwitches(const chart::DisplaySwitches& s) {
    setSwitches(s);
    redraw();
}

// The override holds until the next setViewMode(), which clears it, or until a model brings its
// own background.
void ChartWindow::setBackgroundSwatch(app::Rgb colour) {
    m_background = colour;
    redraw();
}

void ChartWindow::setSwitches(const chart::DisplaySwitches& s) {
    for (const SwitchBox& b : m_switches) {
        // Blocked, so that setting a tick asks no tip in onSwitchToggled().
        const QSignalBlocker quiet(b.box);
        b.box->setChecked(s.*b.member);
    }
}

render::ChartLook ChartWindow::look() const {
    render::ChartLook look;
    // The colours are the configuration's set for the current mode; `m_background`, when it holds
    // a value, takes the place of that set's background.
    look.colours = m_funds ? m_state.config.analysis.fondi : m_state.config.analysis.titoli;
    look.background = m_background;
    look.labelFontSize = 7;
    return look;
}

// The first box whose caption matches exactly, or null.
QCheckBox* ChartWindow::switchBox(const QString& caption) const {
    for (const SwitchBox& b : m_switches)
        if (b.box->text() == caption) return b.box;
    return nullptr;
}

QToolButton* ChartWindow::toolButton(const QString& tipText) const {
    const auto it = m_tools.find(tipText);
    return it == m_tools.end() ? nullptr : it->second;
}

QString ChartWindow::caption() const {
    const store::SecurityParams& p = m_state.securityParams;
    if (p.rn == 0) return QStringLiteral("Analisi Tecnica Avanzata del Titolo ...");
    // For a security named "ABC" in group "XYZ" the title is "ABC  [XYZ]", with two spaces before
    // the bracket.
    return QString(p.name).append("  [").append(p.group).append("]");
}

// Steps 2-4 of the opening sequence: the parameters of the current security, the caption, the
// preferred oscillator. False (nothing changed) when the security cannot be read.
bool ChartWindow::loadSecurity() {
    // Without a database or a current security nothing is read and the shown security stays as it
    // was.
    if (!m_state.dataDb || m_state.currentSecurityRN == 0) return false;
    Result<store::SecurityParams> params = store::LoadSecurityParams(*m_state.dataDb, m_state.currentSecurityRN);
    if (!params) return false;
    // The loaded record's `cumulativeEquity` is replaced by the previous value, so that choice
    // carries over from one security to the next.
    const bool cumulative = m_state.securityParams.cumulativeEquity;
    m_state.securityParams = std::move(*params);
    m_state.securityParams.cumulativeEquity = cumulative;

    setWindowTitle(caption());
    m_canvas->setTitle(caption());
    int indicator = m_indicator->findText(QString::fromStdString(m_state.securityParams.PreferenzaTS), Qt::MatchExactly);
    // A preferred indicator missing from the list, or empty, selects the first entry.
    if (indicator < 0) indicator = 0;
    {
        // Blocked, so that loading a security does not set off a redraw of its own.
        const QSignalBlocker quiet(m_indicator);
        m_indicator->setCurrentIndex(indicator);
    }
    updateTradingButtons();
    return true;
}

void ChartWindow::updateTradingButtons() {
    const bool on = m_state.securityParams.FlagTrading;
    m_tradingOn->setVisible(!on);
    m_tradingOff->setVisible(on);
}

// The start date is derived from the end date shown and the period; the end date always stays as
// typed or shifted.
void ChartWindow::setPeriodStart() { m_from->setText(base::dateText(chart::periodStart(boxDate(m_to->text()), m_periodIndex))); }

void ChartWindow::setViewMode(bool funds) {
    m_funds = funds;
    // Switching the set also drops a background taken from a model or a swatch, so the set's own
    // background colour shows.
    m_background.reset();  // the swatch takes the set's background
}

void ChartWindow::setChartTypeQuietly(int index) {
    const QSignalBlocker quiet(m_chartType);
    m_chartType->setCurrentIndex(index);
    // redraw() reads `m_chartTypeIndex`, not the list, and the tip refusal in onChartTypeChanged()
    // restores the list from it.
    m_chartTypeIndex = index;
}

// ---- Drawing ---------------------------------------------------------------------------------------

void ChartWindow::redraw(bool reload) {
    // `redraw(true)` invalidates the data first; callers pass it whenever the archive may have
    // changed since the last read.
    if (reload) m_data.invalidate();
    m_canvas->setTitle(caption());
    // Without a database only the background is painted.
    if (!m_state.dataDb) {
        m_canvas->clear(look());
        return;
    }
    chart::ChartInputs inputs;
    inputs.security = m_state.securityParams;
    inputs.start = boxDate(m_from->text());
    inputs.end = boxDate(m_to->text());
    inputs.chartType = m_chartTypeIndex;
    // An empty list has index -1, which would otherwise reach the chart as an indicator.
    inputs.indicatore = std::max(0, m_indicator->currentIndex());
    inputs.switches = switches();
    inputs.portfolioRN = m_state.currentPortfolio.rn;
    inputs.appTitle = m_state.appTitle;
    ++m_refreshCount;
    // A failing read leaves the data empty: the area shows its background, without a message.
    (void)m_data.refresh(*m_state.dataDb, inputs);
    m_canvas->render(m_data, look());
    // The drawing tools are told after each paint, since the canvas has just been drawn again.
    m_drawing->pointsCleared();
}

// ---- Opening and activation ------------------------------------------------------------------------

void ChartWindow::openOn(std::int32_t rn) {
    // The security is made current before it is loaded; when loading fails the change of current
    // security stays, but the window keeps its old parameters and does not draw.
    m_state.securityChanged(rn);
    if (!loadSecurity()) return;
    // With "Visualizza il Modello Predefinito" ticked the security's default model is applied;
    // when it has none, the model already selected stays selected instead of falling back to the
    // blank entry.
    if (m_defaultModel->isChecked()) selectDefaultModel(true);
    redraw(true);  // the archive may have changed since the chart last read it
}

void ChartWindow::openShown(std::int32_t rn, const std::function<void()>& show) {
    // The flag makes onActivated() ignore the activation that showing the window may cause, so the
    // security is loaded and drawn once, by openOn().
    m_opening = true;
    show();
    m_opening = false;
    openOn(rn);
}

void ChartWindow::onActivated() {
    // Nothing is reloaded before the constructor ends, during openShown(), or while
    // `introFlags.flagLivello3` is nonzero.
    if (!m_initialised || m_opening || m_state.introFlags.flagLivello3 != 0) return;
    if (!loadSecurity()) return;
    redraw(true);  // the archive may have changed while another window was in front
}

// ---- The top row -----------------------------------------------------------------------------------

bool ChartWindow::eventFilter(QObject* watched, QEvent* event) {
    // The double-click is consumed (true is returned) so that the line edit does not also handle
    // it; the calendar opens on the box's current date, or on an invalid one when the text does
    // not read.
    if (event->type() == QEvent::MouseButtonDblClick && (watched == m_from || watched == m_to)) {
        const bool from = watched == m_from;
        // The calendar writes the chosen day into the box; the chart then shows the new range.
        if (m_main.calendar().PickDate(from ? kCalendarChartFrom : kCalendarChartTo,
                                       boxDate(from ? m_from->text() : m_to->text()), this) &&
            m_initialised)
            redraw();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true when the box reads as a date. A date written in another form, for example
// "5/3/2024", is rewritten in the form dateText() gives. An unreadable text is reported, and the
// box gets the focus back with its text selected so that it can be typed over.
bool ChartWindow::acceptDateBox(QLineEdit* box) {
    // An empty box reads nothing: the chart area says the dates are missing.
    if (box->text().trimmed().isEmpty()) return false;
    const std::optional<QDate> day = base::readDayFirstDate(box->text());
    if (day) {
        // Shown as the boxes show every date, so that what is read is what is seen.
        if (box->text() != base::dateText(*day)) box->setText(base::dateText(*day));
        return true;
    }
    const QString caption = box == m_from ? QStringLiteral("Dal:") : QStringLiteral("Al:");
    m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle,
                       QStringLiteral("La data \"") + box->text().trimmed() + QStringLiteral("\" della casella \"") +
                           caption +
                           QStringLiteral("\" non è valida: scrivere la data come gg/mm/aaaa (es. 15/03/2024)."));
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    return false;
}

void ChartWindow::onPeriodChanged(int index) {
    // -1 comes only from a cleared list.
    if (index < 0) return;
    if (m_initialised && !tip(2, "06.03.01.00")) {
        // A refused tip puts the previous period back with the signal blocked, so this handler is
        // not entered again.
        const QSignalBlocker quiet(m_period);
        m_period->setCurrentIndex(m_periodIndex);
        return;
    }
    m_periodIndex = index;
    setPeriodStart();
    if (m_initialised) redraw();
}

void ChartWindow::onChartTypeChanged(int index) {
    if (index < 0) return;
    // A refused tip restores the previous type the same way, through setChartTypeQuietly().
    if (m_initialised && !tip(2, "06.03.02.00")) {
        setChartTypeQuietly(m_chartTypeIndex);
        return;
    }
    m_chartTypeIndex = index;
    if (m_initialised) redraw();
}

// `direction` is -1 or +1; the end date moves by `shiftedEnd()` for the current period and the
// start follows it. An end date that does not read leaves everything as it is.
void ChartWindow::shift(int direction) {
    if (!tip(2, "06.03.24.00")) return;
    const QDate end = boxDate(m_to->text());
    if (!end.isValid()) return;
    m_to->setText(base::dateText(chart::shiftedEnd(end, m_periodIndex, direction)));
    setPeriodStart();
    redraw();
}

void ChartWindow::wholeSeries() {
    if (!tip(2, "06.03.29.00")) return;
    if (!m_state.dataDb) return;
    // Read afresh: values may have been added since the parameters were loaded.
    const Result<store::SecurityValueDates> dates = store::readValueDates(*m_state.dataDb, m_state.securityParams.rn);
    if (!dates) return;
    // The dates are also stored in the parameters, which rangeEnd() and later commands read.
    m_state.securityParams.firstValueDate = dates->first;
    m_state.securityParams.lastValueDate = dates->last;
    m_from->setText(base::dateText(dates->first));
    m_to->setText(base::dateText(dates->last));
    redraw();
}

// ---- The options panel -----------------------------------------------------------------------------

void ChartWindow::showOptions() {
    m_options->show();
    // Raised so that the panel stays above the canvas sharing its cell.
    m_options->raise();
    redraw();
}

void ChartWindow::closeOptions() {
    m_options->hide();
    redraw();
}

void ChartWindow::onSwitchToggled(QCheckBox* box, bool on) {
    if (!m_initialised) return;
    const auto it = std::find_if(m_switches.begin(), m_switches.end(), [box](const SwitchBox& b) { return b.box == box; });
    // Boxes with no code, and any box not found, keep their tick without a tip; the function never
    // draws.
    if (it == m_switches.end() || !it->code) return;
    // The switch takes effect at the next redraw; a cancelled tip puts the tick back.
    if (!tip(it->level, it->code)) {
        const QSignalBlocker quiet(box);
        box->setChecked(!on);
    }
}

// ---- The left toolbar ------------------------------------------------------------------------------

void ChartWindow::regenerate() {
    // Regenerating reloads the data; stopTool() below asks the same tip but only repaints without
    // reloading.
    if (!tip(3, "06.03.14.00")) return;
    redraw(true);
}

void ChartWindow::stopTool() {
    if (!tip(3, "06.03.14.00")) return;
    redraw();
}

void ChartWindow::startAutoRedraw() {
    if (!tip(3, "06.03.15.00")) return;
    // A first answer outside 1..60 seconds, or not a number (read as 0), brings one more request.
    // The second answer is clamped instead of checked: "90" gives 60, "0.4" rounds to 0 and gives
    // 1, "abc" gives 1.
    const QString title = QString::fromUtf8(kAutoRedrawTitle);
    const QString prefill = QString::number(m_state.config.startup.intervalloAggiornamentoGrafico);
    std::optional<QString> answer = m_prompter.input(this, title, QString::fromUtf8(kAutoRedrawPrompt), prefill);
    if (!answer) return;
    double seconds = base::parseNumberText(*answer).value_or(0);
    if (seconds < 1 || seconds > 60) {
        answer = m_prompter.input(this, title, QString::fromUtf8(kAutoRedrawRetry), prefill);
        if (!answer) return;
        seconds = base::parseNumberText(*answer).value_or(0);
    }
    // The inner clamp keeps the double within the int range before the cast; the outer one gives
    // the 1..60 seconds.
    const int interval = std::clamp(static_cast<int>(std::nearbyint(std::clamp(seconds, -1e6, 1e6))), 1, 60);
    // Kept in the configuration so that the next request proposes the same interval.
    m_state.config.startup.intervalloAggiornamentoGrafico = static_cast<std::int16_t>(interval);
    // start() restarts a timer that is already running, with the new interval.
    m_timer->start(interval * 1000);
    m_autoOn->hide();
    m_autoOff->show();
}

void ChartWindow::stopAutoRedraw() {
    if (!tip(3, "06.03.15.00")) return;
    m_timer->stop();
    m_autoOff->hide();
    m_autoOn->show();
}

void ChartWindow::pickSecurity() {
    if (!tip(3, "06.03.10.00")) return;
    // Nothing opens when the picker returns 0 or leaves no current security.
    if (m_main.picker().pick(kPickPlain, this) == 0 || m_state.currentSecurityRN == 0) return;
    openOn(m_state.currentSecurityRN);
}

void ChartWindow::editParameters() {
    if (!tip(2, "04.01.01.00")) return;
    if (m_state.securityParams.rn == 0) return;
    // The security is made current before the parameters window reads the shared state.
    m_state.securityChanged(m_state.securityParams.rn);
    ParametersWindow dialog(
        m_state, m_state.securityParams, m_prompter, m_main.tipper(),
        [this] {
            // When the dialog calls this, a loaded picker is unloaded.
            if (m_main.picker().isLoaded()) m_main.picker().unload();
        },
        this);
    // A window that could not load its record shows nothing and the chart is left as it was.
    if (!dialog.isLoaded()) return;
    dialog.setCalendar(&m_main.calendar());
    // The optimiser's "graph": its parameters, applied to the security, are saved with the
    // parameters window's record (the chart's own) and the chart is drawn again with them.
    dialog.setChartRedraw([this, &dialog] {
        dialog.save();
        redraw(true);
    });
    m_runDialog(dialog);
    // Afterwards the trading buttons follow the flag the window may have changed, and the chart is
    // reloaded with the new parameters.
    updateTradingButtons();
    redraw(true);
}

void ChartWindow::editLevels() {
    if (m_state.securityParams.rn == 0) return;
    // Nothing is redrawn when the levels call's result tests false.
    if (!m_openLevels(m_state.securityParams.rn)) return;
    redraw(true);
}

void ChartWindow::editValues() {
    if (!tip(1, "04.02.00.00")) return;
    const std::int32_t rn = m_state.securityParams.rn;
    if (rn == 0) return;
    // Without a `ValueCommands` child of the main window the command does nothing.
    auto* commands = m_main.findChild<ValueCommands*>();
    if (!commands) return;
    m_state.securityChanged(rn);
    commands->openEditor();
    // An editor already open moves to this security.
    if (ValuesWindow* editor = commands->editor(); editor && editor->currentRN() != rn) editor->positionOn(rn);
}

void ChartWindow::setTradingFlag(bool on) {
    if (!tip(3, "06.03.13.00")) return;
    const std::int32_t rn = m_state.securityParams.rn;
    if (rn == 0 || !m_state.dataDb) return;
    store::SecurityRecord edited;
    edited.FlagTrading = on;
    // Only the `FlagTrading` field of the record is written; on failure neither the window's state
    // nor the picker changes.
    if (!store::writeSecurityFields(*m_state.dataDb, rn, edited, {"FlagTrading"})) return;
    m_state.securityParams.FlagTrading = on;
    updateTradingButtons();
    // The picker's trading group no longer matches the archive.
    if (m_main.picker().isLoaded()) m_main.picker().unload();
    // Turning the flag off leaves -1 for the next navigation through the picker's tree, which
    // passes it to treeNeighbour() and then resets it to 0.
    m_tradingOffset = on ? 0 : -1;
}

void ChartWindow::toggleViewMode() {
    if (!tip(3, "06.03.12.00")) return;
    setViewMode(!m_funds);
    // With the mode changed, the model list drops to the blank entry without applying anything.
    setChartTypeQuietly(m_funds ? 1 : 0);  // "Lineare" for funds, "Candlestick" for securities
    {
        const QSignalBlocker quiet(m_models);
        m_models->setCurrentIndex(0);
    }
    redraw();
}

void ChartWindow::setNavigationStep(int source, NavigationStep step) {
    // An empty step removes the source's entry, so navigate() then finds nothing for it.
    if (step) m_steps[source] = std::move(step);
    else m_steps.erase(source);
}

// The neighbour in the active portfolio's list, with no wrap-around. With rows A, B, C and B
// shown, +1 gives C; with C shown, +1 gives 0; a security missing from the portfolio also gives 0.
std::int32_t ChartWindow::portfolioNeighbour(int direction) const {
    if (m_state.currentPortfolio.rn == 0 || !m_state.dataDb) return 0;
    const auto rows = portfolio::loadPortfolioSecurities(*m_state.dataDb, m_state.currentPortfolio.rn);
    if (!rows) return 0;
    const std::int32_t current = m_state.securityParams.rn;
    const auto at = std::find_if(rows->begin(), rows->end(),
                                 [current](const portfolio::TitoloPortafoglio& r) { return r.rnTitolo == current; });
    if (at == rows->end()) return 0;
    const auto index = (at - rows->begin()) + direction;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(rows->size())) return 0;
    return (*rows)[static_cast<std::size_t>(index)].rnTitolo;
}

void ChartWindow::navigate(int direction) {
    if (!tip(3, "06.03.11.00")) return;
    std::int32_t target = 0;
    const int source = m_state.chartNavigationSource;
    SecurityPicker& picker = m_main.picker();
    // The sources are tried in order: the picker's tree when it has a position, then the active
    // portfolio, then a step registered for the navigation source.
    if (picker.treePosition() != 0) {
        // Chosen in the picker's tree: its neighbours there come first.
        target = picker.treeNeighbour(direction, m_tradingOffset);
        m_tradingOffset = 0;
    } else if (source == kNavigatePortfolio) {
        target = portfolioNeighbour(direction);
    } else if (const auto step = m_steps.find(source); step != m_steps.end()) {
        target = step->second(direction);
    }
    // A missing neighbour, or one that is the security already shown, leaves the chart as it is.
    if (target == 0 || target == m_state.securityParams.rn) return;
    openOn(target);
}

// ---- Export, printing, notes and the other file commands ------------------------------------------

void ChartWindow::exportCsv() {
    if (!tip(2, "06.03.41.00")) return;
    if (m_state.securityParams.rn == 0) {
        m_prompter.message(this, Prompter::Icon::Information, m_state.appTitle,
                           "Nessun Titolo nel Grafico: non ci sono dati da esportare.");
        return;
    }
    // The proposed file name is built from today's date and the display code, in the program's
    // Export/Ascii folder.
    const QString name = chart::csvFileName(QDate::currentDate(), m_state.securityParams.displayCode);
    const auto path = m_prompter.saveFile(this, "Salva i Dati del Grafico su File CSV ...",
                                          m_state.programDir + "Export/Ascii/" + name,
                                          "File ASCII CSV (*.csv);;Tutti i File (*)", "csv");
    if (!path) return;
    // The series of the last redraw, as they are painted: nothing is computed again.
    m_main.setBusyPointer(true);
    // The CSV is written from `m_data` as the last redraw left it.
    const Result<void> written = chart::writeChartCsv(*path, m_data);
    m_main.setBusyPointer(false);
    if (!written) m_prompter.error(this, m_state.appTitle, written.error(), "Esportazione non riuscita: ");
}

void ChartWindow::exportImage() {
    if (!tip(3, "06.03.17.00")) return;
    // With no image on the canvas the command ends without a message.
    if (m_canvas->image().isNull()) return;
    const QString name = chart::bitmapFileName(m_state.securityParams.displayCode, m_periodIndex);
    const auto path = m_prompter.saveFile(this, "Salva l'Immagine del Grafico su file BMP ...",
                                          m_state.programDir + "Export/Bitmap/" + name,
                                          "File Bitmap (*.bmp);;File PNG (*.png);;Tutti i File (*)", "bmp");
    if (!path) return;
    m_main.setBusyPointer(true);
    // The path chosen, whether .bmp or .png, goes to writeChartImage() as it is.
    const Result<void> written = render::writeChartImage(m_canvas->image(), *path);
    m_main.setBusyPointer(false);
    if (!written) m_prompter.error(this, m_state.appTitle, written.error(), "Salvataggio non riuscito: ");
}

bool ChartWindow::printWithDialog(QPrinter& printer) {
    // The chart is wider than tall: its first print proposes a landscape page, which the dialog
    // can still turn.
    if (!m_landscapeProposed) {
        // Done once per window: since the printer is the main window's shared one, an orientation
        // the user later picks in the dialog is kept for the next prints.
        printer.setPageOrientation(QPageLayout::Landscape);
        m_landscapeProposed = true;
    }
    if (!m_prompter.printDialog(this, "Stampa il Grafico", printer)) return false;
    return print(printer);
}

void ChartWindow::printCommand() {
    if (!tip(3, "06.03.16.00")) return;
    printWithDialog(m_main.printer());
}

void ChartWindow::editNotes() {
    if (!tip(2, "04.01.02.00")) return;
    const std::int32_t rn = m_state.securityParams.rn;
    if (rn == 0 || !m_state.dataDb) return;
    // The notes dialog is built on this security's record and run through `m_runNotes`.
    TradingNotesDialog dialog(*m_state.dataDb, rn, m_prompter, m_state.appTitle, this);
    m_runNotes(dialog);
}

void ChartWindow::addToPortfolio() {
    if (!tip(2, "06.03.42.00")) return;
    const std::int32_t rn = m_state.securityParams.rn;
    if (rn == 0 || !m_state.dataDb) {
        m_prompter.message(this, Prompter::Icon::Information, m_state.appTitle,
                           "Nessun Titolo nel Grafico da aggiungere al Portafoglio.");
        return;
    }
    if (m_state.currentPortfolio.rn == 0) {
        // With no active portfolio the portfolio command is offered first; the check below then
        // tells whether the user opened one.
        if (auto* portfolios = m_main.findChild<PortfolioCommands*>()) portfolios->openPortfolio();
    }
    if (m_state.currentPortfolio.rn == 0) {
        m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle,
                           "Nessun Portafoglio attivo !!! Prima è necessario aprire un Portafoglio.");
        return;
    }
    const Result<std::int32_t> added = store::AddSecurityToPortfolio(*m_state.dataDb, m_state.currentPortfolio.rn, rn, 1);
    if (!added) {
        m_prompter.error(this, m_state.appTitle, added.error(), QString::fromUtf8(kDataErrorLead));
        return;
    }
    // The picker's portfolio group no longer matches the archive.
    if (m_main.picker().isLoaded()) m_main.picker().unload();
    m_prompter.message(this, Prompter::Icon::Information, m_state.appTitle,
                       "L'inserimento del Titolo corrente nel Portafoglio attivo è avvenuto con successo.");
}

void ChartWindow::openQuotePage() {
    if (m_state.securityParams.rn == 0 || !m_state.dataDb) return;
    // Read afresh: the code may have been changed in the archive since the chart opened.
    const Result<store::SecurityRecord> record = store::readSecurityRecord(*m_state.dataDb, m_state.securityParams.rn);
    if (!record) {
        m_prompter.error(this, m_state.appTitle, record.error(), QString::fromUtf8(kDataErrorLead));
        return;
    }
    // The code comes from the Ticker 3 field, trimmed; an empty field is reported and nothing
    // opens.
    const QString code = record->ticker3.trimmed();
    if (code.isEmpty()) {
        m_prompter.message(this, Prompter::Icon::Information, m_state.appTitle,
                           "Il Titolo corrente non ha un codice nel campo Ticker 3 (Yahoo Finanza Italia).");
        return;
    }
    const QUrl url = store::yahooQuotePageUrl(code);
    // Only a web address goes to the desktop's handler.
    const bool web = url.isValid() && (url.scheme() == "https" || url.scheme() == "http");
    const UrlOpener& openUrl = m_main.urlOpener();
    if (!web || !openUrl || !openUrl(url))
        m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle,
                           "Impossibile aprire la pagina " + url.toString() + " .");
}

void ChartWindow::openFromMetaStock() {
    if (!tip(3, "06.03.00.01")) return;
    auto* commands = m_main.findChild<ChartCommands*>();
    if (!commands) return;
    // 0 means the import was cancelled, chose nothing or failed; ChartCommands has already said
    // why.
    const std::int32_t rn = commands->importMetaStock(this);
    if (rn != 0) openOn(rn);
}

// ---- Models ----------------------------------------------------------------------------------------

void ChartWindow::fillModelList() {
    // Blocked, so that refilling the list applies no model.
    const QSignalBlocker quiet(m_models);
    m_models->clear();
    // The blank first entry means "no model": applyModel() trims it to nothing and returns.
    m_models->addItem(QStringLiteral(" "));
    m_models->addItems(chart::listChartModels(m_state.programDir));
    m_models->setCurrentIndex(0);
}

// The entry of the security's default model: applied when found; otherwise the blank entry, or the
// current one when `keepWhenNone`.
void ChartWindow::selectDefaultModel(bool keepWhenNone) {
    QStringList entries;
    for (int i = 0; i < m_models->count(); ++i) entries << m_models->itemText(i);
    // The index of the security's `chartModel` among the entries, or a negative value when it is
    // not listed.
    const int entry = chart::defaultModelEntry(entries, m_state.securityParams.chartModel);
    if (entry < 0) {
        if (!keepWhenNone) {
            const QSignalBlocker quiet(m_models);
            m_models->setCurrentIndex(0);
        }
        return;
    }
    // The default model applies each time the chart opens on the security, even when its entry is
    // already the selected one.
    {
        const QSignalBlocker quiet(m_models);
        m_models->setCurrentIndex(entry);
    }
    // Called directly because the selection above was made with the signal blocked.
    applyModel(entry);
}

void ChartWindow::applyModel(int entry) {
    if (entry < 0 || entry >= m_models->count()) return;
    const QString name = m_models->itemText(entry).trimmed();
    if (name.isEmpty()) return;
    const Result<QString> path = chart::chartModelPath(m_state.programDir, name);
    // A name that gives no path and a file that cannot be read end in the same message.
    const Result<chart::ChartModel> model = path ? chart::readChartModel(*path) : Result<chart::ChartModel>(path.error());
    if (!model) {
        m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle, QString::fromUtf8(kMissingModelMessage));
        return;
    }
    // The lists take their values without tips and without drawing.
    const bool wasInitialised = m_initialised;
    // Cleared so that the handlers reached below neither ask tips nor draw; the previous value is
    // restored afterwards.
    m_initialised = false;
    if (const int period = chart::periodIndex(model->period); period >= 0) {
        {
            const QSignalBlocker quiet(m_period);
            m_period->setCurrentIndex(period);
        }
        m_periodIndex = period;
        setPeriodStart();
    }
    if (const int type = chart::chartTypeIndex(model->chartType); type >= 0) setChartTypeQuietly(type);
    // `viewMode` 1 selects securities and 0 funds; any other value keeps the current mode. This
    // must come before the background, since setViewMode() clears `m_background`.
    if (model->viewMode == 1) setViewMode(false);
    else if (model->viewMode == 0) setViewMode(true);
    setSwitches(model->switches);
    if (model->background) m_background = *model->background;
    m_initialised = wasInitialised;
    if (m_initialised) redraw();
}

void ChartWindow::saveModel() {
    if (!tip(3, "06.03.26.00")) return;
    const QString folder = QString(m_state.programDir).append(chart::kModelsFolder).append('/');
    const auto chosen = m_prompter.saveFile(this, "Salva le opzioni del Grafico su di un Modello ...", folder,
                                            "File Modello Grafico (*.mgr)", "mgr");
    if (!chosen) return;
    const QString path = *chosen;
    chart::ChartModel model;
    model.period = m_period->currentText();
    model.chartType = m_chartType->currentText();
    // The same 1/0 coding that applyModel() reads.
    model.viewMode = m_funds ? 0 : 1;
    // A background is always written, even when it is only the current set's own.
    model.background = m_background.value_or(look().colours.coloreSfondo);
    model.switches = switches();
    // A path outside the models folder, or a failed write, is said and writes nothing (an earlier
    // file stays as it was); the list is read again all the same.
    if (auto saved = chart::saveChartModel(m_state.programDir, path, model); !saved)
        m_prompter.error(this, m_state.appTitle, saved.error());
    fillModelList();
}

void ChartWindow::assignDefaultModel() {
    if (!tip(3, "06.03.30.00")) return;
    const std::int32_t rn = m_state.securityParams.rn;
    if (rn != 0 && m_state.dataDb) {
        // The text of the selected entry is written; on success the parameters keep the stored
        // value, and the chart is drawn again whether or not the write succeeded.
        if (auto written = store::writeDefaultChartModel(*m_state.dataDb, rn, m_models->currentText()))
            m_state.securityParams.chartModel = *written;
    }
    redraw();
}

void ChartWindow::editSettings() {
    if (!tip(1, "06.03.31.00")) return;
    {
        // The dialog edits `config.analysis` in place and is destroyed at the end of this block,
        // before the chart is drawn again.
        ChartSettingsDialog dialog(m_state.config.analysis, m_prompter, this);
        m_runSettings(dialog);
    }
    // The mode does not change: this only clears the background override, so that the set's
    // background, possibly just edited, shows.
    setViewMode(m_funds);  // every colour again from the set, the background swatch too
    redraw();
}

}  // namespace kalviren::gui
