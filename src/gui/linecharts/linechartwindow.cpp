#include "linecharts/linechartwindow.h"

#include "app/mainwindow.h"
#include "linecharts/linechartoptions.h"
#include "linecharts/linechartscene.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGraphicsLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QVBoxLayout>

#include <algorithm>

namespace kalviren::gui {

namespace {

// Sizes given in twips, at the 15 twips of a pixel of a screen of 96 dots per inch.
constexpr int twips(int t) { return t / 15; }

int slot(LineChartKind kind) { return static_cast<int>(kind) - 1; }

QString firstCaption(LineChartKind kind) {
    switch (kind) {
    case LineChartKind::Study1: return QStringLiteral("Studio Grafico 1 ...");
    case LineChartKind::Study2: return QStringLiteral("Studio Grafico 2 ...");
    case LineChartKind::Multiple: break;
    }
    return QStringLiteral("Grafico Multiplo ...");
}

QString printEntry(LineChartKind kind) {
    switch (kind) {
    case LineChartKind::Study1: return QStringLiteral("Stampa Studio Grafico 1");
    case LineChartKind::Study2: return QStringLiteral("Stampa Studio Grafico 2");
    case LineChartKind::Multiple: break;
    }
    return QStringLiteral("Stampa Grafico Multiplo");
}

}  // namespace

QString lineChartId(LineChartKind kind) {
    switch (kind) {
    case LineChartKind::Study1: return QStringLiteral("studio1");
    case LineChartKind::Study2: return QStringLiteral("studio2");
    case LineChartKind::Multiple: break;
    }
    return QStringLiteral("multiplo");
}

LineChartWindow::LineChartWindow(MainWindow& main, app::AppState& state, Prompter& prompter, LineChartKind kind,
                                 QWidget* parent)
    : QWidget(parent), m_main(main), m_state(state), m_prompter(prompter), m_kind(kind) {
    setObjectName(lineChartId(kind));
    setWindowTitle(firstCaption(kind));
    setMinimumSize(twips(4000), twips(2800));
    resize(twips(9870), twips(6200));

    m_chart = new QChart;
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    // A corner legend follows the plot area when the window is resized.
    connect(m_chart, &QChart::plotAreaChanged, this, [this] {
        if (m_placing) return;
        m_placing = true;
        placeCornerLegend(*m_chart, m_data ? *m_data : m_empty, m_shownFrame);
        m_placing = false;
    });
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    m_menu = new QMenu(QStringLiteral("Comandi"), this);
    m_menu->addAction(QStringLiteral("Copia negli Appunti di Windows"), this, [this] { copyToClipboard(); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Impostazione &Stampante ..."), this,
                      [this] { m_main.runCommand(QStringLiteral("stampante")); });
    m_menu->addAction(printEntry(kind), this, [this] { print(m_main.printer()); });

    // While open, the main window's print command of this chart prints it.
    m_main.setPrintableWindow(lineChartId(kind), [window = QPointer<LineChartWindow>(this)](QPrinter& printer) {
        if (window) window->print(printer);
    });
}

LineChartWindow::~LineChartWindow() = default;

bool LineChartWindow::drawGraph() {
    const app::ConfigSettings& config = m_state.config;
    Result<linechart::LineChartData> built = [&]() -> Result<linechart::LineChartData> {
        BusyScope busy(m_main.busy(), m_kind == LineChartKind::Multiple
                                          ? QStringLiteral("Elaborazione del Grafico Multiplo ...")
                                          : QStringLiteral("Elaborazione dello Studio Grafico ..."));
        if (!m_state.dataDb) return makeError("Nessun Archivio aperto.");
        if (m_kind == LineChartKind::Multiple) {
            // Each drawing reads the archive afresh (an update or another database may have come
            // in between); printing and resizing redraw the kept lines and read nothing.
            m_multiple.forget();
            return m_multiple.build(*m_state.dataDb, config.multiple);
        }
        return linechart::buildStudyChart(*m_state.dataDb, config, static_cast<int>(m_kind));
    }();
    if (!built) {
        const QString message = QString::fromStdString(built.error().message);
        // A name the archive does not hold leaves no current security.
        if (message == QString::fromUtf8(linechart::kNotFoundMessage)) m_state.currentSecurityRN = 0;
        // The old lines stay, in the frame colours just set.
        redraw(config.linear);
        m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle, message);
        return false;
    }
    m_data = std::move(*built);
    m_state.currentSecurityRN = m_data->rn;
    if (m_kind != LineChartKind::Multiple) setWindowTitle(m_data->caption);
    redraw(config.linear);
    return true;
}

void LineChartWindow::redraw(const app::LinearChartFrame& frame) {
    // Nothing drawn yet: an empty chart in the frame's background.
    const linechart::LineChartData& data = m_data ? *m_data : m_empty;
    fillLineChart(*m_chart, data, frame);
    m_shownFrame = frame;
    // Laid out now, so that a corner legend finds the plot area and a grab shows the axes.
    if (QGraphicsLayout* layout = m_chart->layout()) layout->activate();
    placeCornerLegend(*m_chart, data, frame);
}

QImage LineChartWindow::paperPicture() {
    // Paper colours: white chart and legend, black axes and axis labels.
    app::LinearChartFrame paper = m_state.config.linear;
    paper.coloreStitoloGrafico = {255, 255, 255};
    paper.coloreStitoloLegenda = {255, 255, 255};
    paper.coloreAsseX = {0, 0, 0};
    paper.coloreAsseY = {0, 0, 0};
    redraw(paper);
    // The legend builds its entries from posted events: let them run (posted events only, no input).
    QCoreApplication::sendPostedEvents();
    if (QGraphicsLayout* layout = m_chart->layout()) layout->activate();
    placeCornerLegend(*m_chart, *(m_data ? &*m_data : &m_empty), paper);
    const QImage picture = m_view->grab().toImage();
    redraw(m_state.config.linear);
    return picture;
}

bool LineChartWindow::print(QPrinter& printer) {
    const QImage picture = paperPicture();
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle,
                           QStringLiteral("Stampa non riuscita: la stampante non è disponibile."));
        return false;
    }
    // The window's picture, scaled to the page and keeping its proportions.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QSize fitted = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, 0), fitted), picture);
    painter.end();
    return true;
}

void LineChartWindow::copyToClipboard() { QApplication::clipboard()->setPixmap(m_view->grab()); }

void LineChartWindow::closeEvent(QCloseEvent* event) {
    m_main.clearPrintableWindow(lineChartId(m_kind));
    QWidget::closeEvent(event);
}

bool LineChartWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            m_menu->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        // The multiple chart goes back to its first size on a double click.
        if (event->type() == QEvent::MouseButtonDblClick && m_kind == LineChartKind::Multiple) {
            QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
            const QSize extra = frame->size() - size();
            frame->resize(QSize(twips(9870), twips(6200)) + extra);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

LineChartCommands::LineChartCommands(MainWindow& main, app::AppState& state, Prompter& prompter)
    : QObject(&main), m_main(main), m_state(state), m_prompter(prompter) {
    setObjectName(QStringLiteral("graficiLineari"));
}

LineChartWindow* LineChartCommands::window(LineChartKind kind) const { return m_windows[slot(kind)].data(); }

LineChartWindow* LineChartCommands::open(LineChartKind kind) {
    if (LineChartWindow* w = window(kind)) {
        w->drawGraph();
        return w;
    }
    auto* w = new LineChartWindow(m_main, m_state, m_prompter, kind);
    m_windows[slot(kind)] = w;
    QMdiSubWindow* sub = m_main.addChildWindow(w);
    sub->setWindowFlags(sub->windowFlags() & ~Qt::WindowMinimizeButtonHint);
    // The first size, 9870 by 6200 twips, within the child area.
    sub->resize(QSize(twips(9870), twips(6200)) + (sub->size() - w->size()).expandedTo(QSize(0, 0)));
    sub->show();
    m_main.keepInsideChildArea(sub);
    w->drawGraph();
    return w;
}

void LineChartCommands::redrawAfterOptions(int request) {
    constexpr LineChartKind order[] = {LineChartKind::Study1, LineChartKind::Study2, LineChartKind::Multiple};
    for (LineChartKind kind : order) {
        if (LineChartWindow* w = window(kind)) w->drawGraph();
        else if (request == static_cast<int>(kind) + 1) open(kind);
    }
}

void LineChartCommands::openOptions(int request) {
    LineChartOptionsDialog dialog(m_main, m_state, m_prompter, request, &m_main);
    const int result = m_runOptions ? m_runOptions(dialog) : dialog.exec();
    if (result == QDialog::Accepted) redrawAfterOptions(request);
}

LineChartCommands& registerLineChartCommands(MainWindow& main, app::AppState& state, Prompter& prompter) {
    auto* commands = new LineChartCommands(main, state, prompter);
    // Every chart opens through the options window; confirming it draws.
    main.setCommandHandler("opzioniLineari", [commands] { commands->openOptions(1); });
    main.setCommandHandler("studio1", [commands] { commands->openOptions(2); });
    main.setCommandHandler("studio2", [commands] { commands->openOptions(3); });
    main.setCommandHandler("multiplo", [commands] { commands->openOptions(4); });
    return *commands;
}

}  // namespace kalviren::gui
