/*
 * Serves the expert grid to a Qt view. setRows stores the rows together with each row's cell
 * texts, built once by desk::expertCells. data answers every role from those texts plus the row's
 * ExpertRow fields: trends, buy/sell marks, preferred flags and verdict alerts. An empty model
 * still reports one row whose cells return nothing, so the view keeps a blank line. sortBy
 * reorders rows and cells together with compareExpertCells, which tries numbers, then dates, then
 * case-insensitive text, and moves every persistent index to its row's new position.
 */
#include "desk/expertmodel.h"

#include "base/dates.h"
#include "base/texthelpers.h"
#include "render/deskpictures.h"

#include <QPixmap>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace kalviren::gui {

namespace {

using desk::kExpertColumns;
using desk::Mark;
using desk::Trend;

// Side in pixels of each picture requested from render::deskPicture.
constexpr int kPictureSize = 16;

// Visible columns and their widths in twips; every other column is hidden.
struct ColumnWidth {
    int column;
    int twips;
};
// expertColumnVisible and expertColumnTwips search this table; a column not listed is hidden and
// gets 1 twip.
constexpr ColumnWidth kWidths[] = {{1, 3985}, {3, 760},  {4, 1050}, {5, 630},  {6, 415},  {7, 1040},
                                   {8, 1040}, {9, 1010}, {10, 920}, {33, 350}, {34, 420}, {35, 480},
                                   {36, 310}, {37, 410}, {38, 460}};

bool isVerdictColumn(int column) { return column >= 7 && column <= 10; }
// An inclusive range whose last column is kExpertPrimaryColumn; data tests the primary column
// before this range in both the background and the picture roles.
bool isMarkColumn(int column) { return column >= kExpertFirstMarkColumn && column <= kExpertPrimaryColumn; }

// Example: "12,5 %" and "-3" pass the shape check, while "N/D" or ".5" do not and give nullopt, so
// the comparison moves on to dates and then text.
std::optional<double> cellNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Only digits, signs, separators, blanks and a trailing "%" may make a number here: the
    // number reader drops some letters it meets in imported files, which a grid cell never is.
    static const QRegularExpression shape(QStringLiteral("^[-+]?[0-9][0-9.,]*( ?%)?$"));
    if (!shape.match(t).hasMatch()) return std::nullopt;
    return base::parseNumberText(t);
}

std::optional<QDate> cellDate(const QString& text) {
    // The shape only admits day-first slashed dates such as "3/11/24"; the date itself comes from
    // base::readDayFirstDate.
    static const QRegularExpression shape(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{2,4}$"));
    const QString t = text.trimmed();
    if (!shape.match(t).hasMatch()) return std::nullopt;
    return base::readDayFirstDate(t);
}

render::DeskPicture trendPicture(Trend trend, bool verdict) {
    // Rising maps to +1, Falling to -1, and any other trend to 0.
    const double change = trend == Trend::Rising ? 1.0 : trend == Trend::Falling ? -1.0 : 0.0;
    return render::trendPicture(change, verdict);
}

QPixmap picture(render::DeskPicture kind) { return QPixmap::fromImage(render::deskPicture(kind, kPictureSize)); }

// Columns 7, 8 and 9 give rsi, roc and macd; any other column, which in data is column 10, gives
// pista.
const desk::ExpertRow::Oscillator& verdictOscillator(const desk::ExpertRow& row, int column) {
    switch (column) {
    case 7: return row.rsi;
    case 8: return row.roc;
    case 9: return row.macd;
    default: return row.pista;
    }
}

}  // namespace

bool expertColumnVisible(int column) {
    return std::any_of(std::begin(kWidths), std::end(kWidths), [column](const ColumnWidth& w) { return w.column == column; });
}

int expertColumnTwips(int column) {
    for (const ColumnWidth& w : kWidths)
        if (w.column == column) return w.twips;
    // A hidden column gets 1 twip rather than 0.
    return 1;
}

// Returns -1, 0 or 1. "10" against "9" gives 1 because both read as numbers, where text order
// would give -1; a number against text falls through to the date test and then to text.
int compareExpertCells(const QString& a, const QString& b) {
    const auto na = cellNumber(a), nb = cellNumber(b);
    if (na && nb) return *na < *nb ? -1 : *na > *nb ? 1 : 0;
    const auto da = cellDate(a), db = cellDate(b);
    if (da && db) return *da < *db ? -1 : *da > *db ? 1 : 0;
    return QString::compare(a.trimmed(), b.trimmed(), Qt::CaseInsensitive);
}

void ExpertGridModel::setRows(std::vector<desk::ExpertGridRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    m_cells.clear();
    m_cells.reserve(m_rows.size());
    // m_rows and m_cells are kept the same length and order; sortBy and data rely on it.
    for (const desk::ExpertGridRow& r : m_rows) m_cells.push_back(desk::expertCells(r));
    endResetModel();
}

void ExpertGridModel::clear() { setRows({}); }

const std::array<QString, kExpertColumns>& ExpertGridModel::cells(int row) const {
    // An out-of-range row, including the blank row of an empty model, gets a static all-empty
    // array.
    static const std::array<QString, kExpertColumns> empty{};
    if (row < 0 || row >= static_cast<int>(m_cells.size())) return empty;
    return m_cells[static_cast<std::size_t>(row)];
}

std::int32_t ExpertGridModel::securityAt(int row) const {
    // Out-of-range rows, including the blank row, give 0.
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return 0;
    return m_rows[static_cast<std::size_t>(row)].securityRN;
}

int ExpertGridModel::rowOfSecurity(std::int32_t rn) const {
    // The first row with that number wins; -1 when none has it.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].securityRN == rn) return static_cast<int>(i);
    return -1;
}

void ExpertGridModel::sortBy(int column, bool ascending) {
    // An out-of-range column or fewer than two rows leaves the model untouched and emits nothing.
    if (column < 0 || column >= kExpertColumns || m_rows.size() < 2) return;
    std::vector<std::size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto c = static_cast<std::size_t>(column);
    // stable_sort keeps rows with equal cells in their previous order, so a second sort keeps ties
    // ordered by the first; descending tests cmp > 0, which keeps ties stable too.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const int cmp = compareExpertCells(m_cells[x][c], m_cells[y][c]);
        return ascending ? cmp < 0 : cmp > 0;
    });
    // Emitted before the data moves, as Qt requires, and paired with layoutChanged below.
    Q_EMIT layoutAboutToBeChanged();
    std::vector<desk::ExpertGridRow> rows;
    std::vector<std::array<QString, kExpertColumns>> cells;
    rows.reserve(order.size());
    cells.reserve(order.size());
    for (std::size_t i : order) {
        rows.push_back(std::move(m_rows[i]));
        cells.push_back(std::move(m_cells[i]));
    }
    m_rows = std::move(rows);
    m_cells = std::move(cells);
    // Every persistent index (the view's current cell, its selection) follows its row.
    std::vector<int> newRowOf(order.size());
    // order[i] is the old row now at position i; this inverts it. Example: order {2, 0, 1} gives
    // newRowOf {1, 2, 0}, so an index on old row 0 moves to row 1.
    for (std::size_t i = 0; i < order.size(); ++i) newRowOf[order[i]] = static_cast<int>(i);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.push_back(old.row() < static_cast<int>(newRowOf.size())
                            ? index(newRowOf[static_cast<std::size_t>(old.row())], old.column())
                            : old);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

int ExpertGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // At least one row, so an empty portfolio shows a blank line for which data returns nothing.
    return std::max(1, static_cast<int>(m_rows.size()));
}

int ExpertGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kExpertColumns; }

QVariant ExpertGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int row = index.row(), column = index.column();
    if (row >= static_cast<int>(m_rows.size())) return {};  // the empty row of an empty portfolio
    const desk::ExpertGridRow& r = m_rows[static_cast<std::size_t>(row)];
    const desk::ExpertRow& e = r.row;
    const QString& text = m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // Columns 1 through the chart column take the identity ink and ground.
    const bool identity = column >= 1 && column <= kExpertChartColumn;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // These columns show pictures from DecorationRole; their text still drives the tooltip and
        // sorting.
        if (isMarkColumn(column) || column == kExpertChartColumn) return {};  // shown as pictures
        return text;
    case Qt::ToolTipRole:
        if (isMarkColumn(column) && !text.isEmpty())
            return text == QLatin1String("A") ? QStringLiteral("Segnale di Acquisto") : QStringLiteral("Segnale di Vendita");
        if (column == kExpertChartColumn) return QStringLiteral("Doppio Click per aprire il Grafico con l'Analisi");
        return {};
    case Qt::TextAlignmentRole:
        if (column == kExpertValueColumn || column == kExpertChangeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (column == 3 || column == kExpertChartColumn || isMarkColumn(column))
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (identity || isVerdictColumn(column)) return kExpertInk;
        return {};
    case Qt::BackgroundRole:
        // Tested first: rows with flagTrading get the trading ground in the title column.
        if (column == kExpertTitleColumn) return r.flagTrading ? kExpertTradingGround : kExpertIdentityGround;
        if (identity) return kExpertIdentityGround;
        if (isVerdictColumn(column)) {
            // Without values a verdict cell stays white; otherwise it turns to the alert ground
            // when its oscillator's verdict is an alert.
            if (!e.hasValues) return QColor(Qt::white);
            return verdictOscillator(e, column).verdict.alert ? kExpertAlertGround : QColor(Qt::white);
        }
        // The primary column lies inside the mark range, so it is tested first and always takes
        // the trading ground.
        if (column == kExpertPrimaryColumn) return kExpertTradingGround;
        if (isMarkColumn(column)) {
            const auto i = static_cast<std::size_t>(column - kExpertFirstMarkColumn);
            return e.preferred[i] ? kExpertAlertGround : kExpertOtherMarkGround;
        }
        return {};
    case Qt::DecorationRole:
        // The chart picture is shown even for a row without values; every picture below needs
        // them.
        if (column == kExpertChartColumn) return picture(render::DeskPicture::Chart);
        if (!e.hasValues) return {};
        if (column == kExpertValueColumn) return picture(trendPicture(e.closeTrend, false));
        if (isVerdictColumn(column)) return picture(trendPicture(verdictOscillator(e, column).trend, true));
        if (column == kExpertPrimaryColumn) {
            if (e.primary == Mark::Buy) return picture(render::DeskPicture::PrimaryBuy);
            if (e.primary == Mark::Sell) return picture(render::DeskPicture::PrimarySell);
            return {};
        }
        if (isMarkColumn(column)) {
            const auto i = static_cast<std::size_t>(column - kExpertFirstMarkColumn);
            const bool preferred = e.preferred[i];
            // A preferred mark takes the highlighted picture; a mark that is neither Buy nor Sell
            // shows nothing.
            if (e.secondary[i] == Mark::Buy)
                return picture(preferred ? render::DeskPicture::SecondaryBuyPreferred : render::DeskPicture::SecondaryBuy);
            if (e.secondary[i] == Mark::Sell)
                return picture(preferred ? render::DeskPicture::SecondarySellPreferred : render::DeskPicture::SecondarySell);
        }
        return {};
    default: return {};
    }
}

QVariant ExpertGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kExpertColumns) return {};
    // Headers come from desk::expertHeaders by section; vertical headers and other roles give
    // nothing.
    if (role == Qt::DisplayRole) return desk::expertHeaders()[static_cast<std::size_t>(section)];
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

}  // namespace kalviren::gui
