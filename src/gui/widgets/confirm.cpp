/*
 * Both questions go through the given Prompter with the shared caption and differ only in which
 * button Enter picks.
 */
#include "widgets/confirm.h"

namespace kalviren::gui {

bool ConfirmYes(Prompter& prompter, QWidget* parent, const QString& text) {
    return prompter.question(parent, QString::fromUtf8(kConfirmCaption), text, true);
}

bool ConfirmNo(Prompter& prompter, QWidget* parent, const QString& text) {
    return prompter.question(parent, QString::fromUtf8(kConfirmCaption), text, false);
}

}  // namespace kalviren::gui
