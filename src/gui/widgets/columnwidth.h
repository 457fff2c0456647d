#pragma once
// The look and behaviour every grid of the program shares, and its column widths: the width a
// window gives in twips, widened when the column's caption or the texts it shows would not fit.

class QTableView;

namespace kalviren::gui {

void applyColumnWidth(QTableView* view, int column, int twips, double twipsPerPixel);

// Cell selection with whole rows from the grey row headers, editing on a key or a double click,
// compact rows, and a header that sorts on a click without selecting the column (the caller
// connects QHeaderView::sectionClicked).
void setUpGridView(QTableView* view);

}  // namespace kalviren::gui
