#pragma once
// The expert grid as the window shows it: the rows of loadExpertGrid with their 41 cell texts, cell
// colours and pictures (value and verdict arrows, the chart button, the trading systems' marks),
// sorted by any column the way the grid sorts: numbers as numbers, dates as dates, other texts as
// text. The model owns its snapshot; the window reloads it whole.
//
// A portfolio without securities shows one empty row, as the grid always holds one data row.

#include "desk/expertgrid.h"

#include <QAbstractTableModel>
#include <QColor>

#include <array>
#include <span>
#include <vector>

namespace kalviren::gui {

// The grid's columns the window refers to by number.
inline constexpr int kExpertTitleColumn = 1;
inline constexpr int kExpertValueColumn = 4;
inline constexpr int kExpertChangeColumn = 5;
inline constexpr int kExpertChartColumn = 6;
inline constexpr int kExpertRnColumn = 12;
inline constexpr int kExpertFirstMarkColumn = 33;
inline constexpr int kExpertPrimaryColumn = 38;

// The colours of the grid's cells.
inline const QColor kExpertIdentityGround(255, 255, 230);
inline const QColor kExpertTradingGround(187, 255, 187);  // a security flagged for trading; the primary mark
inline const QColor kExpertAlertGround(255, 200, 200);    // an alert verdict; the preferred secondary mark
inline const QColor kExpertOtherMarkGround(200, 255, 255);
inline const QColor kExpertInk(0, 0, 128);

// Whether column `column` is one the grid shows (the others carry the numbers of the gauges).
bool expertColumnVisible(int column);
// Its width in twips (1 for a hidden column).
int expertColumnTwips(int column);

// The order of two cell texts in the grid's sort: both numbers ("1,234.500", "-0.50 %") compare as
// numbers, both dates ("dd/mm/yy") as dates, otherwise the texts without regard to case. < 0, 0, > 0.
int compareExpertCells(const QString& a, const QString& b);

class ExpertGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<desk::ExpertGridRow> rows);
    void clear();

    // The rows in the order shown (the notes export publishes them so).
    std::span<const desk::ExpertGridRow> rows() const { return m_rows; }
    const std::array<QString, desk::kExpertColumns>& cells(int row) const;
    // The security of a row; 0 for the empty row or a row outside the grid.
    std::int32_t securityAt(int row) const;
    int rowOfSecurity(std::int32_t rn) const;

    // Sorts every row by `column`, stable, ascending or descending.
    void sortBy(int column, bool ascending);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<desk::ExpertGridRow> m_rows;
    std::vector<std::array<QString, desk::kExpertColumns>> m_cells;
};

}  // namespace kalviren::gui
