#pragma once
// What the long jobs and the busy frame write into: the main window's pointer, status panel 1 and
// progress bar. The main window implements it; tests may use a recording one.

#include <QString>

namespace kalviren::gui {

class StatusSurface {
public:
    virtual ~StatusSurface() = default;
    virtual void setStatusText(const QString& text) = 0;  // status panel 1
    virtual void setProgress(int percent) = 0;            // 0 to 100
    virtual void setBusyPointer(bool busy) = 0;           // arrow-and-hourglass while busy
};

}  // namespace kalviren::gui
