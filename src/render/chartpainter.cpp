#include "render/chartpainter.h"

#include "app/styles.h"
#include "chart/chartscene.h"
#include "render/panes.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace kalviren::render {

namespace {

// Nothing to draw: the area says why (a security without values in the range, dates that do not
// read), rather than staying blank.
void paintEmpty(QPainter& painter, const QRect& area, const chart::ChartData& data, const ChartLook& look,
                double pointScale) {
    const QString why = chart::emptyChartText(data);
    if (why.isEmpty() || area.isEmpty()) return;
    QFont font = painter.font();
    font.setPointSizeF(std::max(1, look.labelFontSize + 3) * pointScale);
    painter.setFont(font);
    painter.setPen(toColor(look.colours.coloreBordo));
    painter.drawText(area.adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, why);
}

}  // namespace

QColor toColor(app::Rgb rgb) {
    const auto clamp = [](std::int16_t v) { return std::clamp(static_cast<int>(v), 0, 255); };
    return QColor(clamp(rgb.r), clamp(rgb.g), clamp(rgb.b));
}

QPen stylePen(app::Rgb colour, const QString& style, qreal width) {
    QPen pen(toColor(colour), width);
    switch (app::LineStyleCode(style)) {
    case 2:  // "TRATTEGGIATA": the analysis chart draws it dotted
    case 3:  // "PUNTEGGIATA"
        pen.setStyle(Qt::DotLine);
        break;
    case 4:  // "TRATTO PUNTO"
        pen.setStyle(Qt::DashDotLine);
        break;
    case 5:  // "TRATTO PUNTO PUNTO"
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:  // "CONTINUA" and any name the analysis chart does not know
        pen.setStyle(Qt::SolidLine);
        break;
    }
    return pen;
}

chart::ChartLayout paintChart(QPainter& painter, const QRect& area, const chart::ChartData& data,
                              const ChartLook& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(area, toColor(look.background.value_or(look.colours.coloreSfondo)));
    // Sizes are chart pixels of a 96-dpi screen whatever the device, so that a printer's page,
    // scaled to the chart's size, gets the labels in proportion to the rest.
    const double pointScale = painter.device() && painter.device()->logicalDpiY() > 0
                                  ? 96.0 / painter.device()->logicalDpiY()
                                  : 1.0;
    QFont labelFont = painter.font();
    labelFont.setPointSizeF(std::max(1, look.labelFontSize) * pointScale);
    const QFontMetricsF metrics(labelFont, painter.device());
    const chart::ChartScene scene = chart::chartScene(
        data, area.width(), area.height(), [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    if (!scene.drawable) {
        paintEmpty(painter, area, data, look, pointScale);
        painter.restore();
        return scene.layout;
    }

    painter.setFont(labelFont);
    const Sheet sheet{painter,
                      scene,
                      data,
                      look.colours,
                      static_cast<double>(area.left()),
                      static_cast<double>(area.top()) + scene.layout.geometry.height,
                      metrics.height()};
    paintScaleColumns(sheet);
    paintLevelLines(sheet);
    paintVolumePane(sheet);
    paintPricePane(sheet);
    paintOscillatorPane(sheet);
    paintSignals(sheet);
    paintOperations(sheet);
    paintAlarmMarks(sheet);
    paintDateAxis(sheet);
    paintFrames(sheet);
    paintLegend(sheet);
    paintEntities(sheet);
    painter.restore();
    return scene.layout;
}

QImage renderChart(QSize size, const chart::ChartData& data, const ChartLook& look) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    QPainter painter(&image);
    paintChart(painter, QRect(QPoint(0, 0), size), data, look);
    painter.end();
    return image;
}

Result<chart::ChartLayout> printChart(QPaintDevice& page, QSize chartSize, const chart::ChartData& data,
                                      const ChartLook& look, const QString& heading) {
    const auto failed = [] {
        return makeError("Stampa non riuscita: la stampante non è pronta o il file di stampa non si può scrivere.");
    };
    QPainter painter;
    if (!painter.begin(&page)) return failed();
    const QSize size = chartSize.isEmpty() ? QSize(1000, 700) : chartSize;
    QRect sheet = painter.viewport();
    if (!heading.isEmpty()) {
        // The heading on one line across the top of the page, a tenth of an inch high.
        QFont font(QStringLiteral("Sans Serif"));
        font.setPixelSize(std::max(8, page.logicalDpiY() / 8));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const int line = QFontMetrics(font, &page).height();
        const QRect band(sheet.left(), sheet.top(), sheet.width(), line);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font, &page).elidedText(heading, Qt::ElideRight, sheet.width()));
        sheet.setTop(sheet.top() + line + line / 2);
    }
    // The chart keeps its screen proportions and is centred across the page.
    const QSize fitted = size.scaled(sheet.size(), Qt::KeepAspectRatio);
    const QPoint corner(sheet.left() + (sheet.width() - fitted.width()) / 2, sheet.top());
    painter.setViewport(QRect(corner, fitted));
    painter.setWindow(QRect(QPoint(0, 0), size));
    const chart::ChartLayout layout = paintChart(painter, QRect(QPoint(0, 0), size), data, look);
    if (!painter.end()) return failed();
    return layout;
}

// ---- Shared by the painters ----

// The 1-pixel pen takes the rasteriser's fast path; a wider pen goes through the general stroker
// at several times the cost.
void drawThick(QPainter& painter, const QColor& colour, const QPainterPath& path) {
    painter.setPen(QPen(colour, 1));
    painter.drawPath(path);
    painter.translate(0, 1);
    painter.drawPath(path);
    painter.translate(0, -1);
}

void drawHorizontal(const Sheet& sheet, double ly) {
    const double y = std::round(sheet.y(ly));
    sheet.painter.drawLine(QPointF(sheet.chartLeft(), y), QPointF(sheet.chartRight(), y));
}

}  // namespace kalviren::render
