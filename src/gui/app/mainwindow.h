#pragma once
// frmMain: the main window that holds every other window of the program as a child: progress bar,
// child area, five-panel status bar with date and clock, and the commands built so far.

#include "app/appstate.h"
#include "app/regional.h"
#include "widgets/prompter.h"

#include <QMainWindow>

class QLabel;
class QMdiArea;
class QProgressBar;
class QTimer;

namespace kalviren::gui {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(app::AppState& state, app::RegionalSwap& regional, Prompter& prompter, QWidget* parent = nullptr);

    // The load steps: placement from the per-user settings store, status panels, start time, and
    // the last portfolio when "Apri Ultimo Portafoglio" is on.
    void load();

    QLabel* statusPanel(int number) const;  // 1 to 5
    QProgressBar* progressBar() const { return m_progress; }
    QMdiArea* childArea() const { return m_mdi; }

    void openPasswordChange();
    void openPreferences();

    // The placement in twips as kept in the per-user settings store.
    static QRect placementFromSettings();
    void savePlacement() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void tick();

    app::AppState& m_state;
    app::RegionalSwap& m_regional;
    Prompter& m_prompter;
    QProgressBar* m_progress;
    QMdiArea* m_mdi;
    QLabel* m_panels[5]{};
    QTimer* m_timer;
};

// Twips per pixel of the primary screen (15 at 96 dots per inch).
double twipsPerPixel();

}  // namespace kalviren::gui
