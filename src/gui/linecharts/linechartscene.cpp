/*
 * Builds one Qt Charts picture from a core line chart's data and the frame settings. fillLineChart
 * wipes the chart (removing all series and removing and deleting each old axis), then builds a
 * category X axis from the row labels and a value Y axis (fixed or automatic via valueSpan), adds
 * one series per data line plus the shown statistic lines, attaches every series to both axes and
 * styles the legend. placeCornerLegend reads the plot area, so it must follow fillLineChart once
 * the chart has its size; it only moves the legend for corner positions. renderLineChart runs both
 * in that order on an offscreen view and grabs the result.
 */
#include "linecharts/linechartscene.h"

#include "app/styles.h"

#include <QBrush>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kalviren::gui {

namespace {

using linechart::LineChartData;
using linechart::StatisticKind;

// Each channel is clamped before use, so an out-of-range value such as 300 becomes 255 and -5
// becomes 0.
QColor colourOf(app::Rgb c) {
    return QColor(std::clamp<int>(c.r, 0, 255), std::clamp<int>(c.g, 0, 255), std::clamp<int>(c.b, 0, 255));
}

// The dash styles of the configuration names, "CONTINUA" 1 to "TRATTO QUADRATINO QUADRATINO" 8.
QPen linePen(app::Rgb colour, int styleCode, int widthCode, int endCode) {
    QPen pen(colourOf(colour));
    pen.setWidth(penPixels(widthCode));
    // Code 1 and any code outside 2..8 fall to the default solid line.
    switch (styleCode) {
    case 2: pen.setStyle(Qt::DashLine); break;
    case 3: pen.setStyle(Qt::DotLine); break;
    case 4: pen.setStyle(Qt::DashDotLine); break;
    case 5: pen.setStyle(Qt::DashDotDotLine); break;
    case 6: pen.setDashPattern({2, 2}); break;              // small squares
    case 7: pen.setDashPattern({6, 3, 2, 3}); break;        // dash, square
    case 8: pen.setDashPattern({6, 3, 2, 3, 2, 3}); break;  // dash, square, square
    default: pen.setStyle(Qt::SolidLine); break;
    }
    // End code 0 or any unknown code gives square caps with bevel joins; the statistic lines
    // always pass 0.
    switch (endCode) {
    case 1: pen.setCapStyle(Qt::RoundCap); pen.setJoinStyle(Qt::RoundJoin); break;
    case 2: pen.setCapStyle(Qt::FlatCap); pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setCapStyle(Qt::SquareCap); pen.setJoinStyle(Qt::BevelJoin); break;
    }
    return pen;
}

// A border of a kind ("NESSUNA" none; the double and mixed kinds drawn as one line of the width).
QPen borderPen(app::Rgb colour, const QString& kind, int widthCode) {
    // Kind code 0 draws no border, code 1 the plain width, any other code twice it: width code 20
    // gives 2 pixels, doubled to 4.
    if (app::BorderTypeCode(kind) == 0) return QPen(Qt::NoPen);
    QPen pen(colourOf(colour));
    pen.setWidth(penPixels(widthCode) * (app::BorderTypeCode(kind) == 1 ? 1 : 2));
    return pen;
}

// A two-point straight series owned by the chart; the caller attaches the axes afterwards.
QLineSeries* addLine(QChart& chart, const QString& name, const QPen& pen, qreal x0, qreal y0, qreal x1, qreal y1) {
    auto* s = new QLineSeries(&chart);
    s->setName(name);
    s->setPen(pen);
    s->append(x0, y0);
    s->append(x1, y1);
    chart.addSeries(s);
    return s;
}

// The lowest and highest value drawn: the series and, when shown, the statistic lines.
std::pair<double, double> valueSpan(const LineChartData& data) {
    // The first finite value replaces both starting zeros through `any`; NaN and infinities are
    // skipped, and with no finite value at all the span is {0, 0}.
    double low = 0, high = 0;
    bool any = false;
    const auto take = [&](double v) {
        if (!std::isfinite(v)) return;
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    };
    for (const linechart::LineSeries& line : data.series)
        for (float v : line.values) take(v);
    // The regression adds its two end values and the deviation its upper and lower band values.
    if (const auto& st = data.statistics; st.values) {
        const auto shown = [&](StatisticKind k) { return st.shown[static_cast<std::size_t>(k)]; };
        // The regression is evaluated at the last label's index: with 5 labels, last is 4 and the
        // end value is intercept + 4 * slope; with no labels, last is 0.
        const double last = std::max<double>(static_cast<double>(data.labels.size()) - 1, 0);
        if (shown(StatisticKind::Regressione)) {
            take(st.values->intercept);
            take(st.values->intercept + st.values->slope * last);
        }
        if (shown(StatisticKind::Deviazione)) {
            take(st.values->mean + st.values->deviation);
            take(st.values->mean - st.values->deviation);
        }
    }
    return {low, high};
}

// Indexed by the StatisticKind value k in fillLineChart, so the order must follow that enum.
const char* const kStatisticNames[] = {"Media", "Regressione", "Massimo", "Minimo", "Deviazione Standard"};

}  // namespace

// Integer division, at least 1: codes 0 to 19 give 1 pixel, 25 gives 2, 90 gives 9.
int penPixels(int widthCode) { return std::max(1, widthCode / 10); }

void fillLineChart(QChart& chart, const LineChartData& data, const app::LinearChartFrame& frame) {
    // Everything from a previous call is removed first, so repeated calls never pile up series or
    // axes.
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    chart.setTitle(QString());
    chart.layout()->setContentsMargins(0, 0, 0, 0);
    chart.setBackgroundRoundness(0);
    chart.setBackgroundBrush(colourOf(frame.coloreStitoloGrafico));
    chart.setBackgroundPen(borderPen(frame.coloreBordoGrafico, frame.tipoLineaBordoGrafico,
                                     app::LineWidthCode(frame.spessoreLineaBordoGrafico)));

    // lastRow is the index of the last row, 0 when there are no labels; every horizontal line
    // spans 0..lastRow.
    const qreal rows = static_cast<qreal>(data.labels.size());
    const qreal lastRow = std::max<qreal>(rows - 1, 0);

    auto* x = new QCategoryAxis(&chart);
    x->setLabelsPosition(frame.giustificazioneEtichettaAsseX ? QCategoryAxis::AxisLabelsPositionOnValue
                                                             : QCategoryAxis::AxisLabelsPositionCenter);
    const app::LinearChartAxes& ax = data.axes;
    int every = ax.valoriPerEtichettaAsseX;
    // With no configured spacing, about ten labels: 25 rows give ceil(2.5) = 3, labels at rows 0,
    // 3, ..., 24; an empty chart gives 1.
    if (every <= 0) every = std::max(1, static_cast<int>(std::ceil(rows / 10)));
    // A label names the row it starts at: on its tick, or centred over the rows up to the next label.
    const bool onTick = frame.giustificazioneEtichettaAsseX;
    for (qsizetype r = 0; r < static_cast<qsizetype>(data.labels.size()); r += every) {
        // Centred mode closes each category at the next label's row, capped at lastRow: with 25
        // rows every 3, row 24 gets end 24, not past its start, so the loop stops there.
        const qreal end = onTick ? static_cast<qreal>(r) : std::min<qreal>(static_cast<qreal>(r + every), lastRow);
        if (!onTick && end <= static_cast<qreal>(r)) break;  // no room left for a category after the last row
        x->append(data.labels[static_cast<std::size_t>(r)], end);
    }
    // The range is at least 0..1 so a chart of zero or one row still has a non-empty X span.
    x->setRange(0, std::max<qreal>(lastRow, 1));
    x->setStartValue(0);
    auto* y = new QValueAxis(&chart);
    y->setLabelFormat(QStringLiteral("%.2f"));
    // The fixed scale applies only when automatic scaling is off and the minimum is below the
    // maximum; otherwise the automatic range is used.
    if (!ax.scalaAsseYAutomatica && ax.valoreMinimoScalaAsseY < ax.valoreMassimoScalaAsseY) {
        y->setRange(ax.valoreMinimoScalaAsseY, ax.valoreMassimoScalaAsseY);
    } else {
        // The automatic scale spans every series and statistic line, with a twentieth of air.
        auto [low, high] = valueSpan(data);
        // Five percent margin each side: values 10..30 give air 1 and a range 9..31; flat or empty
        // data gets air 1.
        const double air = high > low ? (high - low) / 20 : 1;
        y->setRange(low - air, high + air);
    }
    // N main divisions need N+1 ticks, capped at 50; minor ticks are capped at 20.
    if (ax.numeroDivisioniPrincipaliAsseY > 0) y->setTickCount(std::min<int>(ax.numeroDivisioniPrincipaliAsseY + 1, 50));
    if (ax.numeroDivisioniSecondarieAsseY > 0) y->setMinorTickCount(std::min<int>(ax.numeroDivisioniSecondarieAsseY, 20));

    // Axis lines and labels in the axis colour, the labels in a small Arial; the grid as configured.
    QFont xFont(QStringLiteral("Arial"));
    xFont.setPointSizeF(7.6);
    QFont yFont(QStringLiteral("Arial"));
    yFont.setPointSizeF(7.8);
    QPen xLine(colourOf(frame.coloreAsseX), penPixels(app::LineWidthCode(frame.spessoreLineaAsseX)));
    QPen yLine(colourOf(frame.coloreAsseY), penPixels(app::LineWidthCode(frame.spessoreLineaAsseY)));
    x->setLinePen(xLine);
    x->setLabelsBrush(colourOf(frame.coloreAsseX));
    x->setLabelsFont(xFont);
    x->setLabelsAngle(-90);
    x->setGridLineVisible(frame.grigliaVerticale);
    x->setGridLinePen(QPen(colourOf(frame.coloreLineePrincipaliGrigliaX)));
    y->setLinePen(yLine);
    y->setLabelsBrush(colourOf(frame.coloreAsseY));
    y->setLabelsFont(yFont);
    y->setGridLineVisible(frame.grigliaOrizzontale);
    // Minor grid lines follow the same horizontal-grid switch as the main ones.
    y->setMinorGridLineVisible(frame.grigliaOrizzontale);
    y->setGridLinePen(QPen(colourOf(frame.coloreLineePrincipaliGrigliaY)));
    y->setMinorGridLinePen(QPen(colourOf(frame.coloreLineeSecondarieGrigliaY)));
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);

    // Every series is collected so all can be attached to both axes after the statistic lines are
    // added too.
    std::vector<QLineSeries*> added;
    for (const linechart::LineSeries& line : data.series) {
        auto* s = new QLineSeries(&chart);
        s->setName(line.legend);
        // Values are plotted at x = row index, the same scale the category axis uses.
        s->setPen(linePen(line.colour, line.style, line.width, line.ends));
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(line.values.size()));
        for (std::size_t r = 0; r < line.values.size(); ++r)
            points.append(QPointF(static_cast<qreal>(r), static_cast<qreal>(line.values[r])));
        s->replace(points);
        chart.addSeries(s);
        added.push_back(s);
    }

    // The statistic lines of the security line, across every plotted row; the deviation as two lines
    // at the mean plus and minus one standard deviation, one legend entry for both.
    const linechart::StatisticLines& st = data.statistics;
    std::vector<QLineSeries*> hiddenFromLegend;
    if (st.values) {
        const linechart::Statistics& v = *st.values;
        for (int k = 0; k < linechart::kStatisticKinds; ++k) {
            if (!st.shown[static_cast<std::size_t>(k)]) continue;
            // All statistic lines share one colour and width; only the dash style is per kind.
            const QPen pen = linePen(st.colour, st.style[static_cast<std::size_t>(k)], st.width, 0);
            const QString name = QString::fromLatin1(kStatisticNames[k]);
            switch (static_cast<StatisticKind>(k)) {
            case StatisticKind::Media: added.push_back(addLine(chart, name, pen, 0, v.mean, lastRow, v.mean)); break;
            case StatisticKind::Regressione:
                added.push_back(addLine(chart, name, pen, 0, v.intercept, lastRow, v.intercept + v.slope * lastRow));
                break;
            case StatisticKind::Massimo: added.push_back(addLine(chart, name, pen, 0, v.maximum, lastRow, v.maximum)); break;
            case StatisticKind::Minimo: added.push_back(addLine(chart, name, pen, 0, v.minimum, lastRow, v.minimum)); break;
            case StatisticKind::Deviazione: {
                const double up = v.mean + v.deviation, down = v.mean - v.deviation;
                added.push_back(addLine(chart, name, pen, 0, up, lastRow, up));
                added.push_back(addLine(chart, name, pen, 0, down, lastRow, down));
                // Only the lower deviation line is hidden from the legend, leaving one entry for
                // the pair.
                hiddenFromLegend.push_back(added.back());
                break;
            }
            }
        }
    }
    for (QLineSeries* s : added) {
        s->attachAxis(x);
        s->attachAxis(y);
    }

    QLegend* legend = chart.legend();
    legend->setVisible(ax.legenda);
    // Markers exist only once their series are in the chart, so hiding comes after all series were
    // added.
    for (QLineSeries* s : hiddenFromLegend)
        for (QLegendMarker* m : legend->markers(s)) m->setVisible(false);
    legend->setBackgroundVisible(true);
    legend->setBrush(colourOf(frame.coloreStitoloLegenda));
    legend->setPen(borderPen(frame.coloreBordoLegenda, frame.tipoLineaBordoLegenda,
                             app::LineWidthCode(frame.spessoreLineaBordoLegenda)));
    // The legend text takes the legend border colour.
    legend->setLabelColor(colourOf(frame.coloreBordoLegenda));
    // Re-docking undoes a detach left by placeCornerLegend on an earlier call, so switching from a
    // corner to a docked position works.
    legend->attachToChart();
    // Codes 3 and 4 dock left and right, 5 to 7 bottom, any other top; the corner codes are moved
    // afterwards by placeCornerLegend.
    switch (app::LegendPositionCode(frame.posizioneLegenda)) {
    case 3: legend->setAlignment(Qt::AlignLeft); break;
    case 4: legend->setAlignment(Qt::AlignRight); break;
    case 5: case 6: case 7: legend->setAlignment(Qt::AlignBottom); break;
    default: legend->setAlignment(Qt::AlignTop); break;
    }
}

void placeCornerLegend(QChart& chart, const LineChartData& data, const app::LinearChartFrame& frame) {
    // Corner and custom legend positions: the legend floats in its corner of the plot area.
    const int position = app::LegendPositionCode(frame.posizioneLegenda);
    // Nothing happens when the legend is hidden or docked; the legend then stays as fillLineChart
    // left it.
    if (data.axes.legenda && (position == 0 || position == 2 || position == 5 || position == 7 || position == 8)) {
        QLegend* legend = chart.legend();
        legend->detachFromChart();
        legend->setAlignment(Qt::AlignLeft);  // one entry a line
        // Sized for its entries: one line of text each, the widest text plus the marker.
        const QFontMetricsF metrics(legend->font());
        int entries = 0;
        qreal widest = 0;
        for (QLegendMarker* m : legend->markers()) {
            // Hidden markers, such as the second deviation line, take no room.
            if (!m->isVisible()) continue;
            ++entries;
            widest = std::max(widest, metrics.horizontalAdvance(m->label()));
        }
        const QRectF plot = chart.plotArea();
        // Text plus 56 pixels for the marker and padding, at most 60% of the plot; each entry gets
        // its text height plus 14, plus 16 overall, at most 80%: three entries at height 12 give
        // 94.
        const qreal w = std::min(widest + 56, plot.width() * 0.6);
        const qreal h = std::min(entries * (metrics.height() + 14) + 16, plot.height() * 0.8);
        // Codes 0 and 8 sit top-left, 2 top-right, 5 bottom-left, 7 bottom-right, each inset 8
        // pixels.
        const bool left = position == 0 || position == 5 || position == 8;
        const bool top = position == 0 || position == 2 || position == 8;
        legend->setGeometry(QRectF(left ? plot.left() + 8 : plot.right() - w - 8, top ? plot.top() + 8 : plot.bottom() - h - 8,
                                   w, h));
        legend->update();
    }
}

QImage renderLineChart(const LineChartData& data, const app::LinearChartFrame& frame, QSize size) {
    auto* chart = new QChart;
    // The chart dies with the view when this function returns; only the grabbed image leaves.
    QChartView view(chart);  // owns the chart
    view.setRenderHint(QPainter::Antialiasing);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(size);
    fillLineChart(*chart, data, frame);
    // The chart gets its size before placeCornerLegend reads the plot area.
    chart->resize(size);
    placeCornerLegend(*chart, data, frame);
    // Pending events run before the grab so the picture is complete.
    QCoreApplication::processEvents();
    return view.grab().toImage();
}

}  // namespace kalviren::gui
