#pragma once
// What the portfolio analysis windows share: a read-only grid whose selected cells go to the
// clipboard as text (tabs between cells, line breaks between rows; nothing above 64000 characters),
// a widget that paints one dial through the render library's gauge painter, and the printing of a
// whole window onto one page.

#include "render/gauges.h"

#include <QString>
#include <QTableWidget>
#include <QWidget>

class QPrinter;

namespace kalviren::gui {

// Cell colours of the analysis grids.
QColor positiveColour();  // blue
QColor negativeColour();  // red
QColor totalsColour();    // the totals row's ground
QColor sumsColour();      // RGB(255,255,230), the composition's computed cells

class AnalysisGrid : public QTableWidget {
    Q_OBJECT
public:
    struct Column {
        QString header;
        int twips = 0;  // 0 or less: hidden
    };
    AnalysisGrid(const std::vector<Column>& columns, QWidget* parent = nullptr);

    // A cell's text, alignment and (when valid) foreground and background colours.
    void setCell(int row, int column, const QString& text, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter,
                 const QColor& foreground = {}, const QColor& background = {});
    // A number coloured blue above 0 and red otherwise.
    void setSignedCell(int row, int column, double value, const QString& text, const QColor& background = {});

    // Widens the columns whose texts would not fit their width; never narrows one.
    void widenToContents();

    // The selection as the clipboard gets it.
    QString selectionText() const;

private:
    void copySelection();
    void keepColumnsInView();  // the grid is at least as wide as its columns
};

// The clipboard text of a selection: empty above this many characters.
inline constexpr qsizetype kClipboardLimit = 64000;

class DialView : public QWidget {
    Q_OBJECT
public:
    explicit DialView(QWidget* parent = nullptr);
    void setDial(const render::DialGauge& dial);
    const render::DialGauge& dial() const { return m_dial; }
    QSize sizeHint() const override { return {180, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    render::DialGauge m_dial;
};

// Prints `window` as it is drawn on the screen, scaled to fit one page; false when the printer
// could not start.
bool printWindow(QWidget& window, QPrinter& printer);

}  // namespace kalviren::gui
