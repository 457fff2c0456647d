#pragma once
// The navigator row of the windows that move through the securities one record at a time: first,
// previous, the counter "Record: n di m", next, last.

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace kalviren::gui {

// Builds the row into `parent`; `buttons` receives first, previous, next, last and `counter` the
// label between them; `onMove` is called with 0 first, 1 previous, 2 next, 3 last.
QFrame* buildRecordNavigator(QWidget* parent, QToolButton* (&buttons)[4], QLabel*& counter,
                             std::function<void(int)> onMove);

}  // namespace kalviren::gui
