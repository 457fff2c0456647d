#pragma once
// The fixed-pitch font of the lists whose columns must line up: the security picker's alphabetical
// list, the ticker and MetaStock selection lists. The desktop's fixed font is used when it really is
// fixed pitch; otherwise (a machine whose "monospace" resolves to a proportional font, or that has
// no fixed-pitch font at all) the DejaVu Sans Mono the program carries, at the same size.

#include <QFont>

namespace kalviren::gui {

QFont fixedPitchFont();

// The same choice starting from `preferred` instead of the desktop's fixed font.
QFont fixedPitchFont(const QFont& preferred);

}  // namespace kalviren::gui
