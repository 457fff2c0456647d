/*
 * Builds a framed horizontal row of four auto-raised tool buttons with the style's standard media
 * icons, with a centred counter label between the second and third. The new widgets are handed
 * back through the reference parameters, and each button's click calls onMove with its index, 0 to
 * 3.
 */
#include "widgets/recordnavigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace kalviren::gui {

QFrame* buildRecordNavigator(QWidget* parent, QToolButton* (&buttons)[4], QLabel*& counter,
                             std::function<void(int)> onMove) {
    auto* navigator = new QFrame(parent);
    navigator->setFrameShape(QFrame::StyledPanel);
    auto* nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(2, 2, 2, 2);
    const QStyle::StandardPixmap pictures[4] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,
                                                QStyle::SP_MediaSeekForward, QStyle::SP_MediaSkipForward};
    const char* tips[4] = {"Primo Titolo", "Titolo precedente", "Titolo successivo", "Ultimo Titolo"};
    const char* names[4] = {"primo", "precedente", "successivo", "ultimo"};
    counter = new QLabel(navigator);
    counter->setObjectName("contatore");
    counter->setAlignment(Qt::AlignCenter);
    for (int i = 0; i < 4; ++i) {
        buttons[i] = new QToolButton(navigator);
        buttons[i]->setObjectName(names[i]);
        buttons[i]->setIcon(navigator->style()->standardIcon(pictures[i]));
        buttons[i]->setToolTip(tips[i]);
        buttons[i]->setAutoRaise(true);
        // The lambda copies onMove and i, and the frame is the connection's context, so the
        // connection ends when the frame is destroyed.
        QObject::connect(buttons[i], &QToolButton::clicked, navigator, [onMove, i] { onMove(i); });
        // Added with stretch 1 just before the third button, so the label takes the spare width
        // and the buttons keep their size.
        if (i == 2) nav->addWidget(counter, 1);
        nav->addWidget(buttons[i]);
    }
    return navigator;
}

}  // namespace kalviren::gui
