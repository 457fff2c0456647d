#include "app/mainwindow.h"

#include "app/passworddialog.h"
#include "app/preferencesdialog.h"
#include "app/startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace kalviren::gui {

double twipsPerPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

MainWindow::MainWindow(app::AppState& state, app::RegionalSwap& regional, Prompter& prompter, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_regional(regional), m_prompter(prompter) {
    setObjectName("frmMain");
    setWindowTitle(m_state.appTitle);

    // The thin progress bar runs across the top edge, above everything else.
    auto* progressHolder = new QToolBar(this);
    progressHolder->setObjectName("barraProgresso");
    progressHolder->setMovable(false);
    progressHolder->setFloatable(false);
    progressHolder->toggleViewAction()->setEnabled(false);
    progressHolder->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(progressHolder);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    progressHolder->addWidget(m_progress);
    addToolBar(Qt::TopToolBarArea, progressHolder);
    addToolBarBreak(Qt::TopToolBarArea);

    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_mdi);

    buildMenus();
    buildStatusBar();

    m_timer = new QTimer(this);
    m_timer->setInterval(10'000);
    connect(m_timer, &QTimer::timeout, this, &MainWindow::tick);
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    QAction* quit = file->addAction("&Uscita");
    quit->setShortcut(QKeySequence("Ctrl+X"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* tools = menuBar()->addMenu("&Utilità");
    QAction* password = tools->addAction("&Modifica la Password di Accesso ...");
    connect(password, &QAction::triggered, this, &MainWindow::openPasswordChange);
    QAction* preferences = tools->addAction("&Preferenze ...");
    preferences->setShortcut(QKeySequence("Ctrl+F1"));
    connect(preferences, &QAction::triggered, this, &MainWindow::openPreferences);
}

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
    m_panels[2]->setMinimumWidth(fontMetrics().horizontalAdvance("BLOC MAIUSC") + 12);
}

QLabel* MainWindow::statusPanel(int number) const {
    return number >= 1 && number <= 5 ? m_panels[number - 1] : nullptr;
}

QRect MainWindow::placementFromSettings() {
    auto settings = app::openUserSettings();
    settings->beginGroup("Settings");
    auto read = [&](const char* key, int fallback) {
        bool ok = false;
        const int v = settings->value(key).toString().toInt(&ok);
        return ok ? v : fallback;
    };
    return QRect(read("MainLeft", 1000), read("MainTop", 1000), read("MainWidth", 6500), read("MainHeight", 6500));
}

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

void MainWindow::load() {
    const double t = twipsPerPixel();
    const QRect twips = placementFromSettings();
    setGeometry(qRound(twips.x() / t), qRound(twips.y() / t), qRound(twips.width() / t), qRound(twips.height() / t));

    m_panels[0]->setText("Nessun Portafoglio Attivo.");
    m_panels[1]->setText(m_state.dataDbDisplayName());
    tick();
    m_progress->setValue(0);
    m_state.startTime = QDateTime::currentDateTime();

    if (m_state.config.startup.apriUltimoPortafoglio == 1 && m_state.dataDb) {
        if (auto found = app::findPortfolioByName(*m_state.dataDb, m_state.currentPortfolio.name)) {
            m_state.currentPortfolio = *found;
            m_panels[0]->setText("Portafoglio Attivo:   " + found->name + "   [" + found->manager + "]");
        }
    }
    m_timer->start();
}

void MainWindow::tick() {
    const QDateTime now = QDateTime::currentDateTime();
    m_panels[3]->setText(now.date().toString("dd/MM/yy"));
    m_panels[4]->setText(now.time().toString("hh:mm"));
}

void MainWindow::openPasswordChange() {
    PasswordChangeDialog dialog(*m_state.systemDb, m_prompter, this);
    dialog.exec();
}

void MainWindow::openPreferences() {
    PreferencesDialog dialog(m_state, m_regional, m_prompter, this);
    dialog.exec();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    savePlacement();
    m_timer->stop();
    event->accept();
}

}  // namespace kalviren::gui
