#pragma once
// Held by every window that shows or edits the data database, for as long as the window lives: the
// maintenance commands refuse to run while any such window is open.

#include "app/appstate.h"

namespace kalviren::gui {

class DataWindowGuard {
public:
    explicit DataWindowGuard(app::AppState& state) : m_state(state) { ++m_state.dataWindowsOpen; }
    ~DataWindowGuard() { --m_state.dataWindowsOpen; }
    DataWindowGuard(const DataWindowGuard&) = delete;
    DataWindowGuard& operator=(const DataWindowGuard&) = delete;

private:
    app::AppState& m_state;
};

}  // namespace kalviren::gui
