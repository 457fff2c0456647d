/*
 * Builds the main window: an MDI area for child windows, menus and a toolbar generated from the
 * app's command tables, five status panels and a thin progress bar. Commands are addressed by
 * string id. Each menu command is a QAction created disabled; setCommandHandler stores a handler
 * and enables the action, and runCommand calls the handler only after the action, handler and tip
 * checks pass. After construction, load restores the placement, may open the introduction and the
 * last portfolio, and starts the ten-second timer; closeEvent closes the children and saves the
 * placement in twips.
 */
#include "app/mainwindow.h"
#include "base/dates.h"

#include "app/aboutdialog.h"
#include "app/commandmap.h"
#include "app/introwindow.h"
#include "app/passworddialog.h"
#include "app/preferencesdialog.h"
#include "app/startup.h"
#include "acquisition/downloadcommands.h"
#include "acquisition/metastockcommands.h"
#include "acquisition/wizardwindow.h"
#include "analysis/chartcommands.h"
#include "desk/scannerwindow.h"
#include "desk/expertwindow.h"
#include "linecharts/linechartwindow.h"
#include "alarms/levelcommands.h"
#include "alarms/signalcommands.h"
#include "portfolio/analysiscommands.h"
#include "portfolio/operationcommands.h"
#include "portfolio/portfoliocommands.h"
#include "store/valuecommands.h"
#include "store/valueswindow.h"
#include "store/maintenancecommands.h"
#include "store/parameterswindow.h"
#include "store/securitiesgrid.h"
#include "store/securitieswindow.h"
#include "store/securitypicker.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace kalviren::gui {

namespace {

// The length is passed explicitly, so views from the command tables need no terminating null.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string key(const QString& id) { return id.toStdString(); }

// Commands missing from the table get the generic file icon.
QStyle::StandardPixmap toolbarPicture(std::string_view command) {
    static const std::map<std::string_view, QStyle::StandardPixmap> pictures = {
        {"uscita", QStyle::SP_DialogCloseButton},
        {"apriDatabase", QStyle::SP_DialogOpenButton},
        {"copiaDatabase", QStyle::SP_DialogSaveButton},
        {"datiStorici", QStyle::SP_ArrowDown},
        {"wizard", QStyle::SP_FileDialogDetailedView},
        {"aggiornaMetastock", QStyle::SP_DriveHDIcon},
        {"scaricaTitoli", QStyle::SP_BrowserReload},
        {"scaricaCiclico", QStyle::SP_MediaPlay},
        {"scaricaFondi", QStyle::SP_BrowserReload},
        {"apriPortafoglio", QStyle::SP_DirOpenIcon},
        {"archivioPortafogli", QStyle::SP_DirIcon},
        {"archivioTitoli", QStyle::SP_FileDialogListView},
        {"editValori", QStyle::SP_FileDialogContentsView},
        {"graficoAT", QStyle::SP_DesktopIcon},
        {"graficoMetastock", QStyle::SP_DriveCDIcon},
        {"multiplo", QStyle::SP_TitleBarNormalButton},
        {"scansione", QStyle::SP_FileDialogInfoView},
        {"sistemaEsperto", QStyle::SP_MessageBoxInformation},
        {"rendimentiPortafoglio", QStyle::SP_FileDialogDetailedView},
        {"grigliaSLTP", QStyle::SP_MessageBoxWarning},
        {"listaAllarmi", QStyle::SP_MessageBoxCritical},
        {"preferenze", QStyle::SP_FileDialogInfoView},
    };
    const auto it = pictures.find(command);
    return it == pictures.end() ? QStyle::SP_FileIcon : it->second;
}

}  // namespace

// Settings store positions in twips, 1440 to the inch. At 96 logical dpi one pixel is 15 twips; at
// 120 dpi it is 12. With no screen, or a non-positive dpi, 96 is assumed.
double twipsPerPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

// The build order matters. buildMenus creates the actions that the toolbar mirrors and that
// registerBuiltCommands looks up by id, and the data-window registrations then add their handlers
// to those actions. The timer is only created here; load starts it.
MainWindow::MainWindow(app::AppState& state, app::RegionalSwap& regional, Prompter& prompter, QWidget* parent)
    : QMainWindow(parent),
      m_state(state),
      m_regional(regional),
      m_prompter(prompter),
      m_tipper(state, prompter),
      m_busy(*this, state.currentPortfolio),
      m_openUrl(desktopUrlOpener()) {
    setObjectName("frmMain");
    setWindowTitle(m_state.appTitle);

    // The thin progress bar runs across the top edge, above the toolbar.
    auto* progressHolder = new QToolBar(this);
    progressHolder->setObjectName("barraProgresso");
    progressHolder->setMovable(false);
    progressHolder->setFloatable(false);
    progressHolder->toggleViewAction()->setVisible(false);
    m_progress = new QProgressBar(progressHolder);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    progressHolder->addWidget(m_progress);
    addToolBar(Qt::TopToolBarArea, progressHolder);
    // The break puts the main toolbar on its own row below the progress bar.
    addToolBarBreak(Qt::TopToolBarArea);

    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(QApplication::palette().brush(QPalette::Dark));
    // A child window larger than the area (a small screen) stays reachable.
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);

    buildMenus();
    buildToolBar();
    buildStatusBar();
    registerBuiltCommands();
    new MaintenanceCommands(m_state, m_prompter, *this);  // owned by the window
    registerDataWindows();

    m_timer = new QTimer(this);
    // Ten seconds between ticks; the time panel shows only hours and minutes.
    m_timer->setInterval(10'000);
    connect(m_timer, &QTimer::timeout, this, &MainWindow::tick);
    // Filtering the whole application lets key presses typed in any window reach eventFilter for
    // the Caps Lock panel.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    if (qApp) qApp->removeEventFilter(this);
}

void MainWindow::buildMenus() {
    // Entries flagged onlyWithTB are shown only when attivazioneTB is 1.
    const bool withTB = m_state.config.startup.attivazioneTB == 1;
    for (const app::MenuDef& menuDef : app::mainMenus()) {
        QMenu* menu = menuBar()->addMenu(qs(menuDef.caption));
        // SubmenuBegin pushes a new submenu and SubmenuEnd pops it, so each entry lands in the
        // innermost open menu.
        std::vector<QMenu*> stack{menu};
        for (const app::MenuItem& item : menuDef.items) {
            QMenu* current = stack.back();
            switch (item.kind) {
            case app::MenuItemKind::Separator: {
                QAction* s = current->addSeparator();
                if (item.onlyWithTB) s->setVisible(withTB);
                break;
            }
            case app::MenuItemKind::SubmenuBegin: stack.push_back(current->addMenu(qs(item.caption))); break;
            case app::MenuItemKind::SubmenuEnd: stack.pop_back(); break;
            // Only the menu and a separator are recorded here; fillWindowMenu rebuilds the window
            // entries after that separator each time the menu is about to open.
            case app::MenuItemKind::WindowList:
                m_windowMenu = current;
                m_windowListStart = current->addSeparator();
                connect(current, &QMenu::aboutToShow, this, &MainWindow::fillWindowMenu);
                break;
            case app::MenuItemKind::Command: {
                QAction* a = current->addAction(qs(item.caption));
                const QString id = qs(item.id);
                a->setObjectName(id);
                if (!item.shortcut.empty()) a->setShortcut(QKeySequence(qs(item.shortcut)));
                a->setCheckable(item.checkable);
                a->setEnabled(false);  // enabled when its window registers a handler
                if (item.onlyWithTB) a->setVisible(withTB);
                // A checkable action has already toggled its check mark when triggered fires, so
                // the handler sees the new state.
                connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
                m_actions[std::string(item.id)] = a;
                break;
            }
            }
        }
    }
}

// Must run after buildMenus. A button whose command has no action is never tied to one and stays
// enabled, although runCommand then returns false for it.
void MainWindow::buildToolBar() {
    m_toolbar = addToolBar("Barra degli Strumenti");
    m_toolbar->setObjectName("barraStrumenti");
    m_toolbar->setMovable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(20, 20));
    m_toolbar->toggleViewAction()->setVisible(false);
    for (const app::ToolbarButton& b : app::toolbarButtons()) {
        auto* button = new QToolButton(m_toolbar);
        const QString command = qs(b.command);
        button->setText(qs(b.caption));
        button->setToolTip(qs(b.tip));
        button->setObjectName("bt_" + command);
        button->setIcon(style()->standardIcon(toolbarPicture(b.command)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        if (QAction* a = action(command)) {
            button->setEnabled(a->isEnabled());
            connect(a, &QAction::changed, button, [button, a] { button->setEnabled(a->isEnabled()); });
        }
        connect(button, &QToolButton::clicked, this, [this, command] {
            // A toggle's button flips its command's check mark as the menu entry does; a cancelled
            // tip flips it back.
            if (QAction* a = action(command); a && a->isCheckable()) a->setChecked(!a->isChecked());
            runCommand(command);
        });
        // With a drop-down, MenuButtonPopup keeps the main part of the button running its own
        // command, while the arrow opens the list of other commands.
        if (!b.dropDown.empty()) {
            auto* drop = new QMenu(button);
            for (const app::ToolbarDropItem& d : b.dropDown) {
                QAction* da = drop->addAction(qs(d.caption));
                const QString target = qs(d.command);
                if (QAction* a = action(target)) {
                    da->setEnabled(a->isEnabled());
                    connect(a, &QAction::changed, da, [da, a] { da->setEnabled(a->isEnabled()); });
                }
                connect(da, &QAction::triggered, this, [this, target] { runCommand(target); });
            }
            button->setMenu(drop);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        m_toolbar->addWidget(button);
    }
}

// Panel 1 shows messages and takes the spare width. Panels 2 to 5 (data database, Caps Lock, date,
// time) are permanent widgets on the right.
void MainWindow::buildStatusBar() {
    const char* tips[5] = {"Barra di Stato", "Database Dati attivo", "Stato del Caps Lock", "Data", "Ora"};
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("pannello%1").arg(i + 1));
        label->setToolTip(tips[i]);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setContentsMargins(4, 0, 4, 0);
        m_panels[i] = label;
        if (i == 0)
            statusBar()->addWidget(label, 1);
        else
            statusBar()->addPermanentWidget(label);
    }
    // The width fits the longest text this panel shows, so the panel keeps its width when Caps
    // Lock turns off and the text empties.
    m_panels[2]->setMinimumWidth(fontMetrics().horizontalAdvance("BLOC MAIUSC") + 12);
    m_panels[2]->setAlignment(Qt::AlignCenter);
}

void MainWindow::registerBuiltCommands() {
    setCommandHandler("uscita", [this] { close(); });
    setCommandHandler("password", [this] { openPasswordChange(); });
    setCommandHandler("preferenze", [this] { openPreferences(); });
    setCommandHandler("stampante", [this] { printerSetup(); });
    // The print commands stay disabled until the windows they print exist.
    for (const app::PrintCommand& p : app::printCommands()) {
        const QString id = qs(p.id);
        // Writing the handler map directly bypasses setCommandHandler, which would enable the
        // action. announcePrintableWindow enables each print command once the window it prints
        // registers its own command.
        m_handlers[std::string(p.id)] = [this, id] { printCommand(id); };
    }
    setCommandHandler("pagineYahoo", [this] { m_openUrl(QUrl(qs(app::kQuotePagesAddress))); });
    setCommandHandler("cascata", [this] { m_mdi->cascadeSubWindows(); });
    setCommandHandler("orizzontale", [this] { tile(Qt::Horizontal); });
    setCommandHandler("verticale", [this] { tile(Qt::Vertical); });
    setCommandHandler("icone", [this] { arrangeIcons(); });
    setCommandHandler("documentazione", [this] { openDocument("index.htm"); });
    setCommandHandler("candele", [this] { openDocument("candlestick.htm"); });
    setCommandHandler("caricamentoDati", [this] { openDocument("dati.htm"); });
    setCommandHandler("manuale", [this] { openDocument(kManualPdf); });
    setCommandHandler("informazioni", [this] { openAbout(); });

    // The two view commands keep their check marks in step with what is shown.
    QAction* toolbarToggle = action("barraStrumenti");
    QAction* statusToggle = action("barraStato");
    // Both start checked because the toolbar and status bar start visible. Each handler then reads
    // the mark already flipped by the menu or toolbar click.
    toolbarToggle->setChecked(true);
    statusToggle->setChecked(true);
    setCommandHandler("barraStrumenti", [this, toolbarToggle] { m_toolbar->setVisible(toolbarToggle->isChecked()); });
    setCommandHandler("barraStato", [this, statusToggle] { statusBar()->setVisible(statusToggle->isChecked()); });
}

void MainWindow::registerDataWindows() {
    m_securities = &registerSecuritiesCommands(*this, m_state, m_prompter);
    m_securities->setUrlOpener(m_openUrl);
    // Each time the archive asks for its grid, a new SecuritiesGrid opens as a child window. The
    // QPointer lets the grid's close callback skip repositioning if the archive has been closed in
    // the meantime.
    m_securities->setGridHook([this](SecuritiesWindow& archive) {
        auto* grid = new SecuritiesGrid(m_state, m_prompter);
        QPointer<SecuritiesWindow> window(&archive);
        grid->setOnClose([window](std::int32_t rn) {
            if (window) window->positionOn(rn);
        });
        // After a deletion in the grid the picker is unloaded, but only if it has already been
        // created.
        grid->setOnDeleted([this] {
            if (m_picker) m_picker->unload();
        });
        addChildWindow(grid);
    });
    registerPortfolioCommands(*this, m_state, m_prompter);
    registerOperationCommands(*this, m_state, m_prompter);
    registerAnalysisCommands(*this, m_state, m_prompter);
    LevelCommands& levels = registerLevelCommands(*this, m_state, m_prompter);
    SignalCommands& alarmTests = registerSignalCommands(*this, m_state, m_prompter, levels);
    registerValueCommands(*this, m_state, m_prompter);
    MetaStockCommands& metaStock = registerMetaStockCommands(*this, m_state, m_prompter);
    // Every update ends with the alarm tests its settings ask for.
    metaStock.setAfterImport([&alarmTests](const acquisition::ImportSummary&) { alarmTests.afterUpdate(); });
    registerWizardCommand(*this, m_state, m_prompter, [&alarmTests] { alarmTests.afterUpdate(); });
    registerChartCommands(*this, m_state, m_prompter);
    registerScannerCommands(*this, m_state, m_prompter);
    registerExpertCommands(*this, m_state, m_prompter);
    registerLineChartCommands(*this, m_state, m_prompter);
    m_download = &registerDownloadCommands(*this, m_state, m_prompter);
    m_download->setAfterUpdate([tests = &alarmTests] { tests->afterUpdate(); });
}

// The securities commands keep their own copy of the opener, so a replacement must be passed on to
// them as well.
void MainWindow::setUrlOpener(UrlOpener opener) {
    m_openUrl = std::move(opener);
    if (m_securities) m_securities->setUrlOpener(m_openUrl);
}

// Created on first use and parented to this window, so every later caller gets the same picker.
SecurityPicker& MainWindow::picker() {
    if (!m_picker) m_picker = new SecurityPicker(m_state, m_prompter, this);
    return *m_picker;
}

QAction* MainWindow::action(const QString& id) const {
    const auto it = m_actions.find(key(id));
    return it == m_actions.end() ? nullptr : it->second;
}

// A command flagged onlyWithTB stays disabled while attivazioneTB is not 1. The id is then also
// matched against the window field of the print table, so registering a window's command enables
// the print commands for that window.
void MainWindow::setCommandHandler(const QString& id, std::function<void()> handler) {
    m_handlers[key(id)] = std::move(handler);
    if (QAction* a = action(id)) {
        const app::MenuItem* item = app::findCommand(key(id));
        const bool hidden = item && item->onlyWithTB && m_state.config.startup.attivazioneTB != 1;
        a->setEnabled(!hidden);
    }
    announcePrintableWindow(id);
}

void MainWindow::announcePrintableWindow(const QString& windowId) {
    for (const app::PrintCommand& p : app::printCommands()) {
        if (qs(p.window) != windowId) continue;
        if (QAction* a = action(qs(p.id))) a->setEnabled(true);
    }
}

// Returns false without running anything when the id has no action, the action is disabled, or no
// handler is registered. Only commands whose menu entry has a tip code pass through the tipper,
// with that entry's tip level and code.
bool MainWindow::runCommand(const QString& id) {
    QAction* a = action(id);
    const auto handler = m_handlers.find(key(id));
    if (!a || !a->isEnabled() || handler == m_handlers.end()) return false;
    const app::MenuItem* item = app::findCommand(key(id));
    if (item && !item->tipCode.empty()) {
        if (!m_tipper.check(item->tipLevel, qs(item->tipCode), this)) {
            // A cancelled view command keeps its check mark as it was.
            if (a->isCheckable()) a->setChecked(!a->isChecked());
            return false;
        }
    }
    handler->second();
    return true;
}

// Stores the function that prints the given window, replacing any earlier one; print commands
// naming that window call it with the shared printer.
void MainWindow::setPrintableWindow(const QString& windowId, std::function<void(QPrinter&)> print) {
    m_printable[key(windowId)] = std::move(print);
}

void MainWindow::clearPrintableWindow(const QString& windowId) { m_printable.erase(key(windowId)); }

// Created on first use at high resolution. printerSetup and every print command share this one
// printer, so the chosen setup applies to later prints.
QPrinter& MainWindow::printer() {
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

// An id missing from the print table does nothing. When the entry's window has no print function
// registered, the entry's own message is shown instead of printing.
void MainWindow::printCommand(const QString& id) {
    for (const app::PrintCommand& p : app::printCommands()) {
        if (qs(p.id) != id) continue;
        const auto it = m_printable.find(std::string(p.window));
        if (it == m_printable.end()) {
            m_prompter.message(this, Prompter::Icon::Critical, m_state.appTitle, qs(p.message));
            return;
        }
        it->second(printer());
        return;
    }
}

void MainWindow::printerSetup() {
    // The choice stays with the program: the system's default printer is never changed.
    m_prompter.setUpPrinter(this, "Impostazione Stampante ...", printer());
}

// Closing the sub-window deletes it together with the widget it hosts. It is shown before
// keepInsideChildArea, which then pulls it back inside the area if needed.
QMdiSubWindow* MainWindow::addChildWindow(QWidget* widget) {
    QMdiSubWindow* sub = m_mdi->addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    keepInsideChildArea(sub);
    return sub;
}

QSize MainWindow::childAreaSize() const {
    // Before the first show the viewport has not been laid out yet; the area's own contents have.
    return m_mdi->isVisible() ? m_mdi->viewport()->size() : m_mdi->contentsRect().size();
}

// Maximised and minimised windows are left as they are, and so is every window while the area is
// still empty. The size shrinks to fit the area but never below the window's minimum, and then the
// position is clamped. For example, in an 800×600 area a 900×400 window at (50, 100) becomes
// 800×400 at (0, 100).
void MainWindow::keepInsideChildArea(QMdiSubWindow* sub) const {
    if (!sub || sub->isMaximized() || sub->isMinimized()) return;
    const QRect area(QPoint(0, 0), childAreaSize());
    if (area.isEmpty()) return;
    const QSize size = sub->size().boundedTo(area.size()).expandedTo(sub->minimumSize());
    // If the minimum size is wider than the area, max(0, …) keeps the clamp range valid and the
    // window sits at 0.
    const int x = std::clamp(sub->x(), 0, std::max(0, area.width() - size.width()));
    const int y = std::clamp(sub->y(), 0, std::max(0, area.height() - size.height()));
    sub->setGeometry(x, y, size.width(), size.height());
}

// The entries after the separator are the previous list; they are removed, and deleteLater defers
// their deletion to the event loop. Each sub-window then gets a numbered entry with a mnemonic,
// the active one checked, and the separator is hidden when there are no sub-windows.
void MainWindow::fillWindowMenu() {
    const auto actions = m_windowMenu->actions();
    bool after = false;
    for (QAction* a : actions) {
        if (after) {
            m_windowMenu->removeAction(a);
            a->deleteLater();
        }
        if (a == m_windowListStart) after = true;
    }
    const auto windows = m_mdi->subWindowList();
    m_windowListStart->setVisible(!windows.isEmpty());
    int n = 1;
    for (QMdiSubWindow* w : windows) {
        QAction* a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, w] { m_mdi->setActiveSubWindow(w); });
    }
}

// Only visible, non-minimised windows share the area. Sizes use integer division: three windows in
// an area 901 pixels high each get 300 pixels, at y = 0, 300 and 600, leaving one pixel free at
// the bottom.
void MainWindow::tile(Qt::Orientation orientation) {
    // Horizontal: one window above the other, each the whole width of the child area; vertical:
    // side by side, each the whole height.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (!w->isMinimized() && w->isVisible()) windows << w;
    if (windows.isEmpty()) return;
    const QRect area = m_mdi->viewport()->rect();
    const int count = static_cast<int>(windows.size());
    int offset = 0;
    for (QMdiSubWindow* w : windows) {
        w->showNormal();
        if (orientation == Qt::Horizontal) {
            w->setGeometry(0, offset, area.width(), area.height() / count);
            offset += area.height() / count;
        } else {
            w->setGeometry(offset, 0, area.width() / count, area.height());
            offset += area.width() / count;
        }
    }
}

// Rows grow upward from the bottom. A row wraps when the next icon would pass the right edge,
// unless the row is still empty. With a width of 500 pixels and icons 200 pixels wide, two icons
// fit in the bottom row and the third starts the row above.
void MainWindow::arrangeIcons() {
    // The minimised windows in a row along the bottom edge, from the left.
    const QRect area = m_mdi->viewport()->rect();
    int x = 0;
    int y = area.height();
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        if (!w->isMinimized()) continue;
        const QSize s = w->size();
        if (x + s.width() > area.width() && x > 0) {
            x = 0;
            y -= s.height();
        }
        w->move(x, y - s.height());
        x += s.width();
    }
}

// Panels are numbered from 1; numbers outside 1 to 5 give null.
QLabel* MainWindow::statusPanel(int number) const {
    return number >= 1 && number <= 5 ? m_panels[number - 1] : nullptr;
}

void MainWindow::setStatusText(const QString& text) {
    m_panels[0]->setText(text);
    // repaint paints at once, so the text appears even while a long task keeps the event loop from
    // running.
    m_panels[0]->repaint();
}

void MainWindow::setProgress(int percent) { m_progress->setValue(std::clamp(percent, 0, 100)); }

void MainWindow::setBusyPointer(bool busy) {
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// The four values are twips, as savePlacement writes them. A missing or non-numeric value, or a
// width or height of zero or less, gives nullopt, and initialGeometry then uses its default
// placement.
std::optional<QRect> MainWindow::placementFromSettings() {
    auto settings = app::openUserSettings();
    settings->beginGroup("Settings");
    int values[4] = {};
    const char* keys[4] = {"MainLeft", "MainTop", "MainWidth", "MainHeight"};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = settings->value(keys[i]).toString().toInt(&ok);
        if (!ok) return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

// Without a stored placement the window takes 85% of the available area, centred: 1920×1040 at (0,
// 0) gives 1632×884 at (144, 78). A stored placement is shrunk to the available size and moved so
// that it lies wholly inside that area.
QRect MainWindow::initialGeometry(const std::optional<QRect>& storedPixels, const QRect& available) {
    if (!storedPixels) {
        const QSize size(available.width() * 85 / 100, available.height() * 85 / 100);
        return QRect(available.x() + (available.width() - size.width()) / 2,
                     available.y() + (available.height() - size.height()) / 2, size.width(), size.height());
    }
    const QSize size = storedPixels->size().boundedTo(available.size());
    const int x = std::clamp(storedPixels->x(), available.left(), available.left() + available.width() - size.width());
    const int y = std::clamp(storedPixels->y(), available.top(), available.top() + available.height() - size.height());
    return QRect(x, y, size.width(), size.height());
}

// A minimised window saves nothing, so the last stored placement is kept. Pixels become twips: at
// 96 dpi a width of 800 pixels is written as 12000.
void MainWindow::savePlacement() const {
    if (isMinimized()) return;
    const double t = twipsPerPixel();
    const QRect g = geometry();
    auto settings = app::openUserSettings();
    settings->beginGroup("Settings");
    settings->setValue("MainLeft", QString::number(qRound(g.x() * t)));
    settings->setValue("MainTop", QString::number(qRound(g.y() * t)));
    settings->setValue("MainWidth", QString::number(qRound(g.width() * t)));
    settings->setValue("MainHeight", QString::number(qRound(g.height() * t)));
}

// tick is called here to fill the date and time panels while the timer is still stopped. The
// introduction and the PDF manual open when the intro flag is set, and the last portfolio is
// reopened by name when the startup setting asks for it.
void MainWindow::load() {
    const double t = twipsPerPixel();
    std::optional<QRect> stored;
    if (const std::optional<QRect> twips = placementFromSettings()) {
        // Twips back to pixels: 12000 at 15 twips per pixel is 800.
        stored = QRect(qRound(twips->x() / t), qRound(twips->y() / t), qRound(twips->width() / t),
                       qRound(twips->height() / t));
    }
    // The screen the stored placement is on, else the primary one.
    const QScreen* screen = stored ? QGuiApplication::screenAt(stored->center()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    // When no screen exists at all, the stored placement is used unchecked; when there is also no
    // stored placement, the geometry is left alone.
    if (screen) {
        setGeometry(initialGeometry(stored, screen->availableGeometry()));
    } else if (stored) {
        setGeometry(*stored);
    }

    m_panels[0]->setText("Nessun Portafoglio Attivo.");
    m_panels[1]->setText(m_state.dataDbDisplayName());
    tick();
    m_progress->setValue(0);
    m_state.startTime = QDateTime::currentDateTime();

    if (m_state.introFlags.flagIntro != 0) {
        openIntroduction();
        if (ensureManualPdf(m_state.programDir))
            m_openUrl(QUrl::fromLocalFile(m_state.programDir + "Documenti/" + kManualPdf));
    }

    // If no data database is open, or no portfolio with the remembered name is found, panel 1
    // keeps its no-portfolio text.
    if (m_state.config.startup.apriUltimoPortafoglio == 1 && m_state.dataDb) {
        if (auto found = app::findPortfolioByName(*m_state.dataDb, m_state.currentPortfolio.name)) {
            m_state.portfolioActivated(found->rn, found->name, found->manager);
            m_panels[0]->setText("Portafoglio Attivo:   " + found->name + "   [" + found->manager + "]");
        }
    }
    m_timer->start();
}

void MainWindow::tick() {
    const QDateTime now = QDateTime::currentDateTime();
    m_panels[3]->setText(base::shortDateText(now.date()));
    m_panels[4]->setText(now.time().toString("hh:mm"));
    // The cyclic and the timed updates, once the window has loaded (the first tick comes from load).
    if (m_download && m_timer->isActive()) m_download->timerTick(m_download->now());
}

// Keeps the assumed Caps Lock state and shows BLOC MAIUSC in panel 3 only while it is on.
void MainWindow::setCapsLock(bool on) {
    m_capsLock = on;
    m_panels[2]->setText(on ? "BLOC MAIUSC" : QString());
}

// The Caps Lock key toggles the assumed state, and a letter with case then corrects it. An
// uppercase letter without Shift, or a lowercase one with Shift, means Caps Lock is on; so 'A'
// with Shift means it is off. Auto-repeats and letters without case are skipped. The event always
// goes on to its target.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Qt tells the state of Caps Lock nowhere: it is read from what the keys type.
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // A key that no widget takes travels up to its parents: read each key once.
        if (k == m_lastKey && k->timestamp() == m_lastKeyTime) return QMainWindow::eventFilter(watched, event);
        m_lastKey = k;
        m_lastKeyTime = k->timestamp();
        if (k->key() == Qt::Key_CapsLock) {
            setCapsLock(!m_capsLock);
        } else if (k->text().size() == 1 && k->text()[0].isLetter() && !k->isAutoRepeat()) {
            const QChar c = k->text()[0];
            if (c.isUpper() != c.isLower()) {
                const bool shift = k->modifiers().testFlag(Qt::ShiftModifier);
                setCapsLock(c.isUpper() != shift);
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::openPasswordChange() {
    PasswordChangeDialog dialog(*m_state.systemDb, m_prompter, this);
    dialog.exec();
}

// wire gives an empty function when the command is missing or disabled at the time the dialog
// opens, so that options button then has nothing to run. When m_runPreferences is set, it runs the
// dialog in place of exec.
void MainWindow::openPreferences() {
    PreferencesDialog dialog(m_state, m_regional, m_prompter, this);
    // Each options button runs its main-window command, tip check included, once that command's
    // window exists.
    const auto wire = [this](const QString& id) -> std::function<void()> {
        const QAction* a = action(id);
        if (!a || !a->isEnabled()) return {};
        return [this, id] { runCommand(id); };
    };
    dialog.setOptionCommands(wire("opzioniInternet"), wire("opzioniMetastock"));
    if (m_runPreferences)
        m_runPreferences(dialog);
    else
        dialog.exec();
}

// Only one introduction exists at a time: a second request activates the existing sub-window. A
// new one loses its maximise button and gets a fixed size.
void MainWindow::openIntroduction() {
    if (m_intro) {
        m_mdi->setActiveSubWindow(m_intro);
        return;
    }
    auto* intro = new IntroWindow(*this);
    m_intro = addChildWindow(intro);
    m_intro->setWindowFlags(m_intro->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    // A fixed size that fits the child area: the width its texts ask for, at most the area's, and
    // the height the wrapped texts then need.
    if (QLayout* l = layout(); l && !isVisible()) l->activate();  // the area's size before the first show
    const QSize area = childAreaSize();
    // The frame is what the sub-window adds around the intro widget, never negative.
    const QSize frame = (m_intro->sizeHint() - intro->sizeHint()).expandedTo(QSize(0, 0));  // border and title
    // The page's preferred width, cut to the area minus the frame, but never below the widget's
    // minimum. For example, a 700-pixel hint in a 640-pixel area with a 16-pixel frame gives 624.
    const int width = std::max(std::min(intro->sizeHint().width(), area.width() - frame.width()), intro->minimumWidth());
    // Wrapped labels need more height as the width shrinks, so the height is asked for at the
    // chosen width where the layout supports it.
    int height = intro->hasHeightForWidth() ? intro->heightForWidth(width) : intro->sizeHint().height();
    height = std::max(height, intro->minimumSizeHint().height());
    m_intro->setFixedSize(QSize(width, height) + frame);
    // Centred in the child area, and never beyond its top left corner.
    m_intro->move(std::max(0, (area.width() - m_intro->width()) / 2), std::max(0, (area.height() - m_intro->height()) / 2));
    keepInsideChildArea(m_intro);
}

void MainWindow::openAbout() {
    AboutDialog dialog(m_prompter, this);
    dialog.exec();
}

// The manual PDF is rebuilt first when needed, so a missing PDF can still be produced from the
// manual page. A missing file and an opener that refuses the address each get their own warning.
void MainWindow::openDocument(const QString& name) {
    const QString path = m_state.programDir + "Documenti/" + name;
    if (name == QLatin1String(kManualPdf)) ensureManualPdf(m_state.programDir);
    if (!QFileInfo(path).isFile()) {
        m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle,
                           "Il documento " + name + " non è presente nella cartella Documenti del programma (" +
                               m_state.programDir + "Documenti).");
        return;
    }
    if (!m_openUrl(QUrl::fromLocalFile(path))) {
        m_prompter.message(this, Prompter::Icon::Warning, m_state.appTitle,
                           "Impossibile aprire il documento " + path +
                               ": nessun programma del sistema è associato a questo tipo di file.");
    }
}

// The timer stops after the placement is saved, so no further tick drives the downloads once
// closing has begun; the close is always accepted.
void MainWindow::closeEvent(QCloseEvent* event) {
    // The child windows close first, so that each saves what the user left in it.
    m_mdi->closeAllSubWindows();
    savePlacement();
    m_timer->stop();
    event->accept();
}

}  // namespace kalviren::gui
