#include "analysis/chartcommands.h"

#include "analysis/chartwindow.h"
#include "app/mainwindow.h"
#include "store/securitypicker.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace kalviren::gui {

ChartCommands::ChartCommands(MainWindow& main, app::AppState& state, Prompter& prompter)
    : QObject(&main), m_main(main), m_state(state), m_prompter(prompter) {}

void ChartCommands::pickAndOpen() {
    const int rn = m_main.picker().pick(kPickPlain, &m_main);
    if (rn == 0) return;
    open(rn);
}

ChartWindow* ChartCommands::open(std::int32_t rn) {
    m_state.securityChanged(rn);
    if (!m_window) {
        m_window = new ChartWindow(m_main, m_state, m_prompter);
        m_window->openShown(rn, [this] {
            QMdiSubWindow* sub = m_main.addChildWindow(m_window);
            // The window where the user spends most of the time takes the whole child area.
            const QSize area = m_main.childArea()->viewport()->size();
            if (area.width() > 400 && area.height() > 300) sub->setGeometry(QRect(QPoint(0, 0), area));
        });
    } else {
        m_window->openShown(rn, [this] {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(m_window->parentWidget())) {
                if (sub->isMinimized()) sub->showNormal();
                m_main.childArea()->setActiveSubWindow(sub);
            }
        });
    }
    return m_window;
}

ChartCommands& registerChartCommands(MainWindow& main, app::AppState& state, Prompter& prompter) {
    auto* commands = new ChartCommands(main, state, prompter);
    main.setCommandHandler("graficoAT", [commands] { commands->pickAndOpen(); });
    return *commands;
}

}  // namespace kalviren::gui
