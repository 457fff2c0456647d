#pragma once
// Column widths of the grids: the width a window gives in twips, widened when the column's caption
// or the texts it shows would not fit, so that nothing is cut.

class QTableView;

namespace kalviren::gui {

void applyColumnWidth(QTableView* view, int column, int twips, double twipsPerPixel);

}  // namespace kalviren::gui
