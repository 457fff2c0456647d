/*
 * Serves one scan's rows to a Qt table view. cellText turns a row's fields and its six computed
 * cells into the text of each of the twelve columns, and data adds the chart and arrow pictures,
 * the alignment and the tooltip on top of that text. setRows swaps the whole row vector inside a
 * model reset. sort reorders the rows in place and moves the view's persistent indexes to the
 * rows' new places. CentredPictureDelegate paints the chart column's picture in the middle of its
 * cell.
 */
#include "desk/scangrid.h"

#include "base/dates.h"
#include "render/deskpictures.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kalviren::gui {

namespace {

constexpr int kFirstCell = 5;  // columns 5..10 hold the six computed cells

QString numberText(double value, int decimals) {
    // A tiny negative change would read "-0.00": a fall that the grid does not show.
    if (std::abs(value) * std::pow(10.0, decimals) < 0.5) value = 0;
    return QString::number(value, 'f', decimals);
}

}  // namespace

void ScanGridModel::setRows(std::vector<desk::ScanRow> rows) {
    // The reset brackets the swap so that attached views drop every index and selection into the
    // old rows before those rows are replaced.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

std::int32_t ScanGridModel::securityAt(int row) const {
    // A row outside the vector, such as -1 for no current row, gives 0, which callers take as no
    // security.
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<std::size_t>(row)].securityRN : 0;
}

int ScanGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ScanGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kScanColumns; }

QString ScanGridModel::cellText(const desk::ScanRow& row, int column) {
    switch (column) {
    case 0: return row.tipo;
    case 1: return row.paniere;
    case 2: return row.nome;
    case 3: return {};
    case 4: return base::shortDateText(base::fromDaySerial(row.day));
    case 5: return numberText(row.cells[0], 3);
    case 8: return numberText(row.cells[3], 0);
    case 6:
    case 7:
    case 9:
    // The remaining cells print two decimals and are read at column minus 5: column 9 reads
    // cells[4].
    case 10: return numberText(row.cells[static_cast<std::size_t>(column - kFirstCell)], 2);
    case 11: return QString::number(row.securityRN);
    default: return {};
    }
}

QVariant ScanGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size())) return {};
    const desk::ScanRow& row = m_rows[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: return cellText(row, column);
    case Qt::DecorationRole:
        if (column == kScanChartColumn) return render::deskPicture(render::DeskPicture::Chart);
        // Only the two price changes and the volume change carry an arrow; the indicator column 10
        // has none.
        if (column == 6 || column == 7 || column == 9) {
            // The arrow follows the number as shown: a change shown as 0.00 is level.
            const double shown = cellText(row, column).toDouble();
            return render::deskPicture(render::trendPicture(shown, false));
        }
        return {};
    case Qt::TextAlignmentRole:
        if (column == kScanChartColumn) return QVariant(static_cast<int>(Qt::AlignCenter));
        // Date and number columns, from 4 onwards, are right-aligned; the three text columns stay
        // on the left.
        if (column >= 4) return QVariant(static_cast<int>(Qt::AlignRight) | static_cast<int>(Qt::AlignVCenter));
        return QVariant(static_cast<int>(Qt::AlignLeft) | static_cast<int>(Qt::AlignVCenter));
    case Qt::ToolTipRole:
        if (column == kScanChartColumn) return QStringLiteral("Doppio Click per aprire il Grafico del Titolo");
        return {};
    default: return {};
    }
}

QVariant ScanGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kScanColumns) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(kScanColumnFormats[section]).trimmed();
    return {};
}

void ScanGridModel::sort(int column, Qt::SortOrder order) {
    // Out-of-range columns and the chart column are ignored, so the default case below only sees
    // columns 5 to 10, which read cells[0] to cells[5].
    if (column < 0 || column >= kScanColumns || column == kScanChartColumn) return;
    const auto less = [column](const desk::ScanRow& a, const desk::ScanRow& b) {
        switch (column) {
        case 0: return a.tipo.compare(b.tipo, Qt::CaseInsensitive) < 0;
        case 1: return a.paniere.compare(b.paniere, Qt::CaseInsensitive) < 0;
        case 2: return a.nome.compare(b.nome, Qt::CaseInsensitive) < 0;
        case 4: return a.day < b.day;
        case 11: return a.securityRN < b.securityRN;
        default: {
            const auto i = static_cast<std::size_t>(column - kFirstCell);
            return a.cells[i] < b.cells[i];
        }
        }
    };
    const bool ascending = order == Qt::AscendingOrder;
    // Row numbers are sorted rather than the rows themselves, so each row's old place and new
    // place are both known afterwards.
    std::vector<std::size_t> sorted(m_rows.size());
    std::iota(sorted.begin(), sorted.end(), std::size_t{0});
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
        // Descending swaps the arguments of the same strict comparison, so equal rows compare
        // false both ways and keep their order under the stable sort.
        return ascending ? less(m_rows[a], m_rows[b]) : less(m_rows[b], m_rows[a]);
    });
    std::vector<int> newRow(m_rows.size());
    std::vector<desk::ScanRow> rows;
    rows.reserve(m_rows.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // newRow maps an old row to its new row: a sorted order of 2, 0, 1 gives newRow[2] = 0,
        // newRow[0] = 1 and newRow[1] = 2.
        newRow[sorted[i]] = static_cast<int>(i);
        rows.push_back(std::move(m_rows[sorted[i]]));
    }
    // The persistent indexes are read after layoutAboutToBeChanged and moved before layoutChanged.
    // The row and column counts do not change, so index() accepts every new position.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The current row and the selection follow their securities.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    for (const QModelIndex& i : from) to << index(newRow[static_cast<std::size_t>(i.row())], i.column());
    m_rows = std::move(rows);
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CentredPictureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QImage picture = qvariant_cast<QImage>(index.data(Qt::DecorationRole));
    // With the icon and its flag cleared, the style draws only the background, selection and
    // focus, and no second picture.
    opt.icon = {};
    opt.features.setFlag(QStyleOptionViewItem::HasDecoration, false);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (picture.isNull()) return;
    // The picture is fitted into the cell less two pixels, keeping its aspect and never growing
    // past its own size: a 16×16 picture in an 80×20 cell scales to 18×18, then is bounded back to
    // 16×16.
    const QSize size = picture.size().scaled(option.rect.size() - QSize(2, 2), Qt::KeepAspectRatio).boundedTo(picture.size());
    QRect target(QPoint(0, 0), size);
    target.moveCenter(option.rect.center());
    painter->drawImage(target, picture);
}

}  // namespace kalviren::gui
