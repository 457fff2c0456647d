// The drawing entities: lines solid or dashed, rectangle outlines, circles, texts, the dots that
// mark a first point and the triangles of a broken trend line.

#include "render/entitypainter.h"

#include "render/chartpainter.h"
#include "render/panes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

namespace kalviren::render {

void paintEntityStrokes(QPainter& painter, std::span<const chart::EntityStroke> strokes, double left, double base) {
    using Shape = chart::EntityStroke::Shape;
    const auto at = [left, base](QPointF p) { return QPointF(left + p.x(), base - p.y()); };
    painter.save();
    for (const chart::EntityStroke& s : strokes) {
        const QColor colour = toColor(s.colour);
        switch (s.shape) {
        case Shape::Line:
        case Shape::Rectangle:
        case Shape::Ellipse: {
            QPen pen(colour, s.width, s.dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            if (s.shape == Shape::Line) painter.drawLine(at(s.at[0]), at(s.at[1]));
            else if (s.shape == Shape::Rectangle) painter.drawRect(QRectF(at(s.at[0]), at(s.at[1])).normalized());
            else painter.drawEllipse(at(s.at[0]), s.radius, s.radius);
            break;
        }
        case Shape::Text: {
            painter.setPen(colour);
            const QFontMetricsF metrics(painter.font(), painter.device());
            painter.drawText(at(s.at[0]) + QPointF(0, metrics.ascent()), s.text);
            break;
        }
        case Shape::Dot: {
            const double half = s.width / 2.0;
            painter.fillRect(QRectF(at(s.at[0]) - QPointF(half, half), QSizeF(s.width, s.width)), colour);
            break;
        }
        case Shape::Triangle: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawPolygon(QPolygonF{at(s.at[0]), at(s.at[1]), at(s.at[2])});
            break;
        }
        }
    }
    painter.restore();
}

void paintEntities(const Sheet& sheet) {
    const chart::ChartData& data = sheet.data;
    if (data.entities().empty()) return;
    std::vector<chart::EntityStroke> strokes;
    for (const chart::Entity& e : data.entities()) {
        std::vector<chart::EntityStroke> one =
            chart::entityStrokes(e, sheet.layout(), data.bars().bars, data.inputs().switches);
        strokes.insert(strokes.end(), one.begin(), one.end());
    }
    paintEntityStrokes(sheet.painter, strokes, sheet.left, sheet.base);
}

}  // namespace kalviren::render
