/*
 * Sets a grid column's width from a size in twips, widened so the header caption with room for its
 * sort arrow and the text of up to the first 50 rows fit, and gives a grid the shared selection,
 * editing, row-height and header behaviour. The two functions share no state; applyColumnWidth
 * reads the view's model, so with no model set the twips width alone decides.
 */
#include "widgets/columnwidth.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace kalviren::gui {

void applyColumnWidth(QTableView* view, int column, int twips, double twipsPerPixel) {
    // Twips over twips-per-pixel, rounded: 1440 twips at 15 twips per pixel gives 96 pixels; a
    // ratio of zero or below gives 0, leaving the caption and cell texts to decide the width.
    int width = twipsPerPixel > 0 ? static_cast<int>(std::lround(twips / twipsPerPixel)) : 0;
    const QAbstractItemModel* model = view->model();
    if (model) {
        // Room for the caption and its sort arrow, and for the texts of the first rows.
        const QString caption = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        width = std::max(width, view->horizontalHeader()->fontMetrics().horizontalAdvance(caption) + 28);
        // Only the first 50 rows are measured, so a long table costs no more to size; a wider text
        // further down is cut off.
        const int rows = std::min(model->rowCount(), 50);
        for (int row = 0; row < rows; ++row) {
            const QString text = model->data(model->index(row, column), Qt::DisplayRole).toString();
            width = std::max(width, view->fontMetrics().horizontalAdvance(text) + 12);
        }
    }
    view->setColumnWidth(column, width);
}

void setUpGridView(QTableView* view) {
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    view->setWordWrap(false);
    view->verticalHeader()->setFixedWidth(18);
    // Rows are the font's height plus 6 pixels, so they follow the font size instead of a fixed
    // height.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    QHeaderView* header = view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Column -1 shows no column as sorted until the first click.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Cutting the header's press and enter connections to the view keeps a header click or drag
    // from selecting the column, so the click is left for sorting.
    QObject::disconnect(header, &QHeaderView::sectionPressed, view, nullptr);
    QObject::disconnect(header, &QHeaderView::sectionEntered, view, nullptr);
}

}  // namespace kalviren::gui
