#pragma once
// Where a grid model sends the Error of an edit it refuses. A model knows no Prompter: the window
// that owns it sets the sink, which shows the Error through the Prompter with the window's lead.

#include "base/result.h"

#include <functional>
#include <utility>

namespace kalviren::gui {

class EditErrorSink {
public:
    using Show = std::function<void(const Error&)>;

    void set(Show show) { m_show = std::move(show); }
    // Hands `error` on, when a sink is set, and answers false: what a refused setData returns.
    bool refuse(const Error& error) const {
        if (m_show) m_show(error);
        return false;
    }

private:
    Show m_show;
};

}  // namespace kalviren::gui
