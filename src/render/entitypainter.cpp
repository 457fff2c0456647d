// The drawing entities: lines solid or dashed, rectangle outlines, circles, texts, the dots that
// mark a first point and the triangles of a broken trend line.

#include "render/entitypainter.h"

#include "render/chartpainter.h"
#include "render/panes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace kalviren::render {

namespace {

// Lines go out in batches of one pen: a run of strokes of one colour, width and dash is one
// drawLines call (the fans and retracements give many long dashed lines of one pen).
class LineBatch {
public:
    explicit LineBatch(QPainter& painter) : m_painter(painter) {}

    void add(QPointF a, QPointF b, const QColor& colour, int width, bool dashed) {
        if (colour != m_colour || width != m_width || dashed != m_dashed) {
            flush();
            m_colour = colour;
            m_width = width;
            m_dashed = dashed;
        }
        m_lines.append(QLineF(a, b));
    }
    void flush() {
        if (m_lines.isEmpty()) return;
        m_painter.setPen(QPen(m_colour, m_width, m_dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        m_painter.drawLines(m_lines.constData(), static_cast<int>(m_lines.size()));
        m_lines.clear();
    }

private:
    QPainter& m_painter;
    QColor m_colour;
    int m_width = 0;
    bool m_dashed = false;
    QVarLengthArray<QLineF, 64> m_lines;
};

}  // namespace

void paintEntityStrokes(QPainter& painter, std::span<const chart::EntityStroke> strokes, double left, double base) {
    using Shape = chart::EntityStroke::Shape;
    const auto at = [left, base](QPointF p) { return QPointF(left + p.x(), base - p.y()); };
    painter.save();
    painter.setBrush(Qt::NoBrush);

    // Three layers: the lines, batched by pen; then outlines and texts; then the marks (the dots
    // on first points and the break triangles), which stay visible over any line.
    LineBatch lines(painter);
    for (const chart::EntityStroke& s : strokes)
        if (s.shape == Shape::Line) lines.add(at(s.at[0]), at(s.at[1]), toColor(s.colour), s.width, s.dashed);
    lines.flush();

    const QFontMetricsF metrics(painter.font(), painter.device());
    for (const chart::EntityStroke& s : strokes) {
        const QColor colour = toColor(s.colour);
        switch (s.shape) {
        case Shape::Rectangle:
        case Shape::Ellipse:
            painter.setPen(QPen(colour, s.width, s.dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            if (s.shape == Shape::Rectangle) painter.drawRect(QRectF(at(s.at[0]), at(s.at[1])).normalized());
            else painter.drawEllipse(at(s.at[0]), s.radius, s.radius);
            break;
        case Shape::Text:
            painter.setPen(colour);
            painter.drawText(at(s.at[0]) + QPointF(0, metrics.ascent()), s.text);
            break;
        default: break;
        }
    }

    painter.setPen(Qt::NoPen);
    for (const chart::EntityStroke& s : strokes) {
        if (s.shape == Shape::Dot) {
            // Whole pixels: the raster engine fills an integer rectangle without any path work.
            const QPointF centre = at(s.at[0]);
            const int x = static_cast<int>(std::lround(centre.x() - s.width / 2.0));
            const int y = static_cast<int>(std::lround(centre.y() - s.width / 2.0));
            painter.fillRect(QRect(x, y, s.width, s.width), toColor(s.colour));
        } else if (s.shape == Shape::Triangle) {
            painter.setBrush(toColor(s.colour));
            painter.drawPolygon(QPolygonF{at(s.at[0]), at(s.at[1]), at(s.at[2])});
        }
    }
    painter.restore();
}

void paintEntities(const Sheet& sheet) {
    const chart::ChartData& data = sheet.data;
    if (data.entities().empty()) return;
    std::vector<chart::EntityStroke> strokes;
    strokes.reserve(data.entities().size() * 4);
    for (const chart::Entity& e : data.entities())
        chart::appendEntityStrokes(e, sheet.layout(), data.bars().bars, data.inputs().switches, strokes);
    paintEntityStrokes(sheet.painter, strokes, sheet.left, sheet.base);
}

}  // namespace kalviren::render
