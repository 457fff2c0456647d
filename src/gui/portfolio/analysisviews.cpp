// Grid, dial and printing shared by the portfolio analysis windows.

#include "portfolio/analysisviews.h"

#include "app/mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kalviren::gui {

QColor positiveColour() { return QColor(0, 0, 255); }
QColor negativeColour() { return QColor(255, 0, 0); }
QColor totalsColour() { return QColor(255, 255, 192); }
QColor sumsColour() { return QColor(255, 255, 230); }

// Columns with a width of 0 or less are hidden but keep their index, so the column numbers callers
// pass still match the Column list.
AnalysisGrid::AnalysisGrid(const std::vector<Column>& columns, QWidget* parent) : QTableWidget(parent) {
    setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const auto& c : columns) headers << c.header;
    setHorizontalHeaderLabels(headers);
    verticalHeader()->setVisible(false);
    // Each row is the font's height plus 6 pixels; the composition window sizes its grid from this
    // value.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    const double tpp = twipsPerPixel();
    for (int i = 0; i < columnCount(); ++i) {
        const int twips = columns[static_cast<std::size_t>(i)].twips;
        if (twips <= 0) {
            setColumnHidden(i, true);
            continue;
        }
        // The width in twips, widened when the caption would not fit.
        const int pixels = static_cast<int>(std::lround(twips / tpp));
        const int caption = fontMetrics().horizontalAdvance(headers[i]) + 12;
        setColumnWidth(i, std::max(pixels, caption));
    }
    // With unclickable headers, clicking a caption does not select a whole column.
    horizontalHeader()->setSectionsClickable(false);
    keepColumnsInView();
    // Every change of selection copies the selection to the clipboard at once, with no copy
    // command needed.
    connect(this, &QTableWidget::itemSelectionChanged, this, &AnalysisGrid::copySelection);
}

void AnalysisGrid::setCell(int row, int column, const QString& text, Qt::Alignment align, const QColor& foreground,
                           const QColor& background) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align);
    if (foreground.isValid()) item->setForeground(foreground);
    if (background.isValid()) item->setBackground(background);
    setItem(row, column, item);
}

// Zero counts as not above 0, so an exact 0 is shown in the negative red.
void AnalysisGrid::setSignedCell(int row, int column, double value, const QString& text, const QColor& background) {
    setCell(row, column, text, Qt::AlignRight | Qt::AlignVCenter, value > 0 ? positiveColour() : negativeColour(),
            background);
}

void AnalysisGrid::widenToContents() {
    for (int c = 0; c < columnCount(); ++c) {
        if (isColumnHidden(c)) continue;
        // sizeHintForColumn measures the cells' contents, so calling this after the cells are
        // filled widens any column whose text would be cut.
        const int wanted = sizeHintForColumn(c);
        if (wanted > columnWidth(c)) setColumnWidth(c, wanted);
    }
    keepColumnsInView();
}

void AnalysisGrid::keepColumnsInView() {
    // The minimum width is both frame edges, the width of a vertical scroll bar and every visible
    // column, so no visible column has to scroll out of view horizontally.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c)) width += columnWidth(c);
    setMinimumWidth(width);
}

QString AnalysisGrid::selectionText() const {
    const auto ranges = selectedRanges();
    if (ranges.isEmpty()) return {};
    // Only the first selected range is copied; contiguous selection allows one range at a time.
    const auto& r = ranges.front();
    QString text;
    for (int row = r.topRow(); row <= r.bottomRow(); ++row) {
        if (row > r.topRow()) text += QLatin1Char('\n');
        for (int col = r.leftColumn(); col <= r.rightColumn(); ++col) {
            if (col > r.leftColumn()) text += QLatin1Char('\t');
            // A cell with no item adds nothing, leaving two adjacent separators in the text.
            if (const auto* it = item(row, col)) text += it->text();
        }
    }
    // Above kClipboardLimit characters the whole text is dropped, so copySelection then puts an
    // empty string on the clipboard.
    return text.size() > kClipboardLimit ? QString() : text;
}

void AnalysisGrid::copySelection() {
    // Clearing the selection leaves the clipboard as it was.
    if (selectedRanges().isEmpty()) return;
    QApplication::clipboard()->setText(selectionText());
}

DialView::DialView(QWidget* parent) : QWidget(parent) { setMinimumSize(120, 120); }

void DialView::setDial(const render::DialGauge& dial) {
    m_dial = dial;
    update();
}

void DialView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    render::paintDialGauge(painter, QRectF(rect()), m_dial);
}

bool printWindow(QWidget& window, QPrinter& printer) {
    // The window is grabbed before the painter starts, so the printed image is exactly what was on
    // screen.
    const QPixmap image = window.grab();
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRect page = painter.viewport();
    QSize size = image.size();
    // The image is scaled to fit the page with its proportions kept; for example, a 900x600 image
    // on a 4800x6800 page becomes 4800x3200, anchored at the page's top left.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    // With the window set to the image's rectangle, painter coordinates are image pixels, so the
    // pixmap is drawn at 0,0 at its natural size and fills the scaled viewport.
    painter.setWindow(image.rect());
    painter.drawPixmap(0, 0, image);
    // The result is whether the printer finished the page; a failed begin has already returned
    // false above.
    return painter.end();
}

}  // namespace kalviren::gui
