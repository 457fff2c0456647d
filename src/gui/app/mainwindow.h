#pragma once
// frmMain: the multiple-document main window that holds every other window of the program: the thin
// progress bar across the top, the toolbar, the child area and the five-panel status bar with the
// caps-lock indicator, date and clock. Menus and toolbar are built from the command map; every
// command passes the command-tip check first; a command whose window is not built yet is shown
// disabled.

#include "app/appstate.h"
#include "app/commandtip.h"
#include "app/documents.h"
#include "app/regional.h"
#include "widgets/busyframe.h"
#include "widgets/calendar.h"
#include "widgets/prompter.h"
#include "widgets/statussurface.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QProgressBar;
class QTimer;
class QToolBar;

namespace kalviren::gui {

class DownloadCommands;
class PreferencesDialog;
class SecuritiesCommands;
class SecurityPicker;

class MainWindow : public QMainWindow, public StatusSurface {
    Q_OBJECT
public:
    MainWindow(app::AppState& state, app::RegionalSwap& regional, Prompter& prompter, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The load steps: placement from the per-user settings store, status panels, start time, the
    // last portfolio when "Apri Ultimo Portafoglio" is on, the introduction window when asked for.
    void load();

    // Runs a command as its menu entry does: the tip check, then its action. False when the
    // command is unknown, disabled, or the tip window cancelled it.
    bool runCommand(const QString& id);
    QAction* action(const QString& id) const;
    // Gives a command its action and enables it (later windows register theirs here).
    void setCommandHandler(const QString& id, std::function<void()> handler);

    // A print command is enabled once the window it prints is part of the program: when that
    // window's own command gets its handler, or when a window without a menu command of its own
    // (the composition analysis) announces itself here.
    void announcePrintableWindow(const QString& windowId);
    // Printable child windows announce themselves while open; the print commands use them.
    void setPrintableWindow(const QString& windowId, std::function<void(QPrinter&)> print);
    void clearPrintableWindow(const QString& windowId);
    QPrinter& printer();

    QMdiSubWindow* addChildWindow(QWidget* widget);

    QLabel* statusPanel(int number) const;  // 1 to 5
    QProgressBar* progressBar() const { return m_progress; }
    QMdiArea* childArea() const { return m_mdi; }
    QToolBar* toolBar() const { return m_toolbar; }
    CommandTipper& tipper() { return m_tipper; }
    // The busy frame of the long jobs, the calendar and the security picker, shared by every window.
    BusyFrame& busy() { return m_busy; }
    // The daily download commands and the updates the timer starts.
    DownloadCommands& downloads() { return *m_download; }
    CalendarService& calendar() { return m_calendar; }
    SecurityPicker& picker();
    void setUrlOpener(UrlOpener opener);
    // How web pages are opened (the desktop's browser; tests put their own).
    const UrlOpener& urlOpener() const { return m_openUrl; }

    // StatusSurface
    void setStatusText(const QString& text) override;
    void setProgress(int percent) override;
    void setBusyPointer(bool busy) override;

    void openPasswordChange();
    void openPreferences();
    // Tests drive the modal preferences window instead of waiting on it.
    void setPreferencesRunner(std::function<void(PreferencesDialog&)> runner) { m_runPreferences = std::move(runner); }
    void openIntroduction();
    void openAbout();
    // Opens a file of "Documenti/" with the desktop's default program, or says it is missing.
    void openDocument(const QString& name);

    // Window arrangements of the "Fin&estre" menu.
    void tile(Qt::Orientation orientation);
    void arrangeIcons();

    // The placement in twips as kept in the per-user settings store; nothing when none was saved
    // (a first start) or a value does not read.
    static std::optional<QRect> placementFromSettings();
    void savePlacement() const;
    // Where the main window goes within `available` (the screen's area without its panels): the
    // stored placement in pixels, shrunk and moved as little as needed to lie inside it; on a first
    // start (nothing stored) 85% of it each way, centred.
    static QRect initialGeometry(const std::optional<QRect>& storedPixels, const QRect& available);
    // Moves a child window, and shrinks it as far as it allows, so that it lies inside the child area.
    void keepInsideChildArea(QMdiSubWindow* sub) const;
    QSize childAreaSize() const;

    void setCapsLock(bool on);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void registerBuiltCommands();
    void registerDataWindows();
    void fillWindowMenu();
    void printCommand(const QString& id);
    void printerSetup();
    void tick();

    app::AppState& m_state;
    app::RegionalSwap& m_regional;
    Prompter& m_prompter;
    CommandTipper m_tipper;
    BusyFrame m_busy;
    CalendarService m_calendar;
    SecurityPicker* m_picker = nullptr;  // built on first use, then kept hidden
    SecuritiesCommands* m_securities = nullptr;
    DownloadCommands* m_download = nullptr;
    UrlOpener m_openUrl;
    QProgressBar* m_progress = nullptr;
    QToolBar* m_toolbar = nullptr;
    QMdiArea* m_mdi = nullptr;
    QMenu* m_windowMenu = nullptr;
    QAction* m_windowListStart = nullptr;
    QLabel* m_panels[5]{};
    QTimer* m_timer = nullptr;
    std::map<std::string, QAction*> m_actions;
    std::map<std::string, std::function<void()>> m_handlers;
    std::map<std::string, std::function<void(QPrinter&)>> m_printable;
    std::unique_ptr<QPrinter> m_printer;
    QPointer<QMdiSubWindow> m_intro;
    std::function<void(PreferencesDialog&)> m_runPreferences;
    bool m_capsLock = false;
    const QEvent* m_lastKey = nullptr;
    quint64 m_lastKeyTime = 0;
};

// Twips per pixel of the primary screen (15 at 96 dots per inch).
double twipsPerPixel();

}  // namespace kalviren::gui
