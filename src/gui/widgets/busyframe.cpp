#include "widgets/busyframe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace kalviren::gui {

BusyFrame::BusyFrame(StatusSurface& surface, const app::CurrentPortfolio& portfolio)
    : m_surface(surface), m_portfolio(portfolio) {}

QString BusyFrame::portfolioText(const app::CurrentPortfolio& portfolio) {
    if (portfolio.manager.isEmpty()) return QStringLiteral("Nessun Portafoglio Attivo.");
    return "Portafoglio Attivo:   " + portfolio.name + "   [" + portfolio.manager + "]";
}

void BusyFrame::BeginBusy(const QString& text) {
    m_surface.setBusyPointer(true);
    m_surface.setProgress(0);
    m_surface.setStatusText(text);
}

void BusyFrame::EndBusy() {
    m_surface.setStatusText(portfolioText(m_portfolio));
    m_surface.setProgress(100);
    m_surface.setBusyPointer(false);
    m_surface.setProgress(0);
}

void BusyFrame::ShowStatusPause(const QString& text) {
    m_surface.setStatusText(text);
    // A local event loop instead of a busy wait: painting and timers go on. User input is held back,
    // so that no command can start in the middle of the job that asked for the pause.
    QEventLoop loop;
    QTimer::singleShot(m_pause, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

std::function<void(int)> BusyFrame::progressCallback() {
    auto last = std::make_shared<int>(-1);
    return [surface = &m_surface, last](int percent) {
        percent = std::clamp(percent, 0, 100);
        if (percent == *last) return;
        *last = percent;
        surface->setProgress(percent);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

}  // namespace kalviren::gui
