#pragma once
// The two confirmation questions of the program: a Yes/No box captioned "Sei Sicuro ???" through
// the Prompter. Destructive commands ask ConfirmNo, so that Enter keeps the data.

#include "widgets/prompter.h"

#include <QString>

class QWidget;

namespace kalviren::gui {

inline constexpr char kConfirmCaption[] = "Sei Sicuro ???";

// True when the user answers Yes. ConfirmYes has Yes as the default button, ConfirmNo has No.
bool ConfirmYes(Prompter& prompter, QWidget* parent, const QString& text);
bool ConfirmNo(Prompter& prompter, QWidget* parent, const QString& text);

}  // namespace kalviren::gui
