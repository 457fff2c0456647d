#pragma once
// The scanner's grid of securities: a table model over the rows of one scan (twelve columns, the
// twelfth, the security key, hidden by the view) with the chart button and the change arrows as
// pictures, and the grid's sort on any column: texts without regard to case, dates, numbers and
// keys by their values, not by their texts. The model owns its rows; each scan replaces them whole.

#include "desk/scan.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include <vector>

namespace kalviren::gui {

// The grid's format text: each column's header, padded to the width the column takes.
inline constexpr const char* kScanColumnFormats[] = {
    "Tipo       ",   "Paniere                   ",
    "Titolo                                                         ",
    "Graf.",         "Data       ",  "Valore         ", "Diff. %       ", "Diff. % 5gg.", "Volume        ",
    "Diff. % Vol.   ", "Indicatore   ", ""};
inline constexpr int kScanColumns = 12;
inline constexpr int kScanChartColumn = 3;
inline constexpr int kScanKeyColumn = 11;

class ScanGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<desk::ScanRow> rows);
    void clear() { setRows({}); }
    const std::vector<desk::ScanRow>& rows() const { return m_rows; }
    std::int32_t securityAt(int row) const;  // 0 outside the rows

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Stable: rows that compare equal keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The text a cell shows ("0.000" for Valore, "0.00" for the changes and the indicator, "0" for
    // the volume, dates "dd/mm/yy").
    static QString cellText(const desk::ScanRow& row, int column);

private:
    std::vector<desk::ScanRow> m_rows;
};

// Paints the chart button centred in its cell.
class CentredPictureDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace kalviren::gui
