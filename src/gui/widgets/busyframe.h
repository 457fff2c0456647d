#pragma once
// The busy frame around every long job: the main window's pointer, status panel 1 and progress bar,
// written through a StatusSurface. Between jobs panel 1 names the current portfolio. The frame keeps
// references to the surface and the portfolio; both must outlive it.

#include "app/appstate.h"
#include "widgets/statussurface.h"

#include <QString>

#include <chrono>
#include <functional>

namespace kalviren::gui {

class BusyFrame {
public:
    BusyFrame(StatusSurface& surface, const app::CurrentPortfolio& portfolio);

    // Busy pointer, progress 0, `text` in panel 1.
    void BeginBusy(const QString& text);
    // Panel 1 back to the portfolio text, progress 100, normal pointer, progress 0.
    void EndBusy();
    // `text` in panel 1, then a pause (one second) during which the windows keep painting and timers
    // keep running; the user's clicks and keys wait until it ends.
    void ShowStatusPause(const QString& text);
    void setPauseLength(std::chrono::milliseconds pause) { m_pause = pause; }

    // What a long job calls with its progress in percent (clamped to 0..100). A changed value is
    // shown at once, with a repaint. Valid while the surface lives.
    std::function<void(int)> progressCallback();

    // "Portafoglio Attivo:   " + name + "   [" + manager + "]" when the manager text is not empty,
    // else "Nessun Portafoglio Attivo.".
    static QString portfolioText(const app::CurrentPortfolio& portfolio);

private:
    StatusSurface& m_surface;
    const app::CurrentPortfolio& m_portfolio;
    std::chrono::milliseconds m_pause{1000};
};

// BeginBusy on construction, EndBusy on destruction, also when the job leaves early.
class [[nodiscard]] BusyScope {
public:
    BusyScope(BusyFrame& frame, const QString& text) : m_frame(frame) { m_frame.BeginBusy(text); }
    ~BusyScope() { m_frame.EndBusy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyFrame& m_frame;
};

}  // namespace kalviren::gui
