// The panel paints itself from ExpertGaugeValues: the price bar with its three labels on the left,
// then the four dials side by side, each under its name and verdict. Band colours are the panel's
// own: red at the ends of a scale, amber next to them, green in the normal stretch.

#include "desk/expertgauges.h"

#include "base/texthelpers.h"
#include "store/valueseries.h"

#include <QPainter>
#include <QPaintEvent>

#include <cmath>

namespace kalviren::gui {

namespace {

const QColor kEdgeBand(255, 120, 120);
const QColor kNearBand(255, 225, 140);
const QColor kNormalBand(165, 225, 165);
const QColor kOscillatorNeedle(200, 0, 0);
const QColor kAverageNeedle(0, 110, 0);
const QColor kInk(0, 0, 128);

double number(const QString& text) { return base::parseNumberText(text).value_or(0.0); }

double roundTo(double v, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

// A dial whose scale is the oscillator's range (hidden min and max columns) with the five bands
// from the ends of the scale to two thirds of it; ticks every twelfth of the scale.
render::DialGauge rangeDial(double min, double max, int decimals) {
    render::DialGauge d;
    d.min = roundTo(min, decimals);
    d.max = roundTo(max, decimals);
    d.labelDecimals = decimals;
    d.majorStep = roundTo((d.max - d.min) / 12.0, decimals);
    d.minorStep = d.majorStep / 2.0;
    d.bands = {{d.min, 0.75 * d.min, kEdgeBand},
               {0.75 * d.min, 2.0 * d.min / 3.0, kNearBand},
               {2.0 * d.min / 3.0, 2.0 * d.max / 3.0, kNormalBand},
               {0.75 * d.max, 2.0 * d.max / 3.0, kNearBand},
               {d.max, 0.75 * d.max, kEdgeBand}};
    return d;
}

// The RSI keeps one scale: 0 … 100, oversold to 20 and overbought from 80 as its verdict says.
render::DialGauge rsiDial() {
    render::DialGauge d;
    d.min = 0;
    d.max = 100;
    d.majorStep = 10;
    d.minorStep = 5;
    d.bands = {{0, 20, kEdgeBand}, {20, 50, kNearBand}, {50, 80, kNormalBand}, {80, 100, kEdgeBand}};
    return d;
}

QString priceText(double v, bool large) { return store::formatNumber(v, large ? 0 : 2, true); }

}  // namespace

ExpertGaugeValues expertGaugeValues(const std::array<QString, desk::kExpertColumns>& c) {
    ExpertGaugeValues g;
    g.dials = {rsiDial(), rangeDial(0, 0, 1), rangeDial(0, 0, 3), rangeDial(0, 0, 1)};
    if (number(c[12]) == 0) return g;
    g.filled = true;

    const double hi = number(c[30]), lo = number(c[31]), v = number(c[32]);
    g.bar = (v == lo || hi == lo) ? 0.0 : 255.0 * (v - lo) / (hi - lo);
    const bool large = hi >= 1000;
    g.maxText = priceText(hi, large);
    g.minText = priceText(lo, large);
    g.valueText = priceText(v, large);

    g.verdicts = {c[7], c[8], c[9], c[10]};
    g.dials[1] = rangeDial(number(c[18]), number(c[19]), 1);
    g.dials[2] = rangeDial(number(c[21]), number(c[22]), 3);
    g.dials[3] = rangeDial(number(c[24]), number(c[25]), 1);
    // Needle 0 the average, needle 1 the oscillator, drawn last so that it lies on top.
    const int last[4] = {16, 17, 20, 23}, average[4] = {26, 27, 28, 29};
    for (std::size_t i = 0; i < 4; ++i)
        g.dials[i].needles = {{number(c[static_cast<std::size_t>(average[i])]), kAverageNeedle},
                              {number(c[static_cast<std::size_t>(last[i])]), kOscillatorNeedle}};
    return g;
}

ExpertGauges::ExpertGauges(QWidget* parent) : QWidget(parent) {
    setObjectName("pannelloIndicatori");
    setToolTip("Indicatori Tecnici del Titolo o Indice");
    m_values = expertGaugeValues({});
}

void ExpertGauges::showRow(const std::array<QString, desk::kExpertColumns>& cells) {
    m_values = expertGaugeValues(cells);
    update();
}

QSize ExpertGauges::sizeHint() const { return {860, 200}; }
QSize ExpertGauges::minimumSizeHint() const { return {520, 150}; }

void ExpertGauges::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPanel(painter, rect());
}

void ExpertGauges::paintPanel(QPainter& painter, const QRect& area) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(area, QColor(236, 240, 248));
    painter.setPen(QPen(kInk, 1));
    painter.drawRect(area.adjusted(0, 0, -1, -1));

    QFont small = painter.font();
    small.setPixelSize(11);
    QFont big = small;
    big.setPixelSize(14);
    big.setBold(true);

    // The price bar and its labels.
    const int barBlock = 120;
    const QRect left(area.left() + 6, area.top() + 6, barBlock - 12, area.height() - 12);
    painter.setFont(small);
    painter.setPen(kInk);
    const int line = 15;
    painter.drawText(QRect(left.left(), left.top(), left.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("(Max) ") + m_values.maxText);
    painter.drawText(QRect(left.left(), left.bottom() - 2 * line, left.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("(Min) ") + m_values.minText);
    painter.drawText(QRect(left.left(), left.bottom() - line, left.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Val.: ") + m_values.valueText);
    render::BarGauge bar;
    bar.value = m_values.bar;
    const QRectF barArea(left.left() + 8, left.top() + line + 3, 26, left.height() - 3 * line - 6);
    render::paintBarGauge(painter, barArea, bar);

    // The four dials, each under its name and verdict.
    const int dialsLeft = area.left() + barBlock;
    const double width = (area.right() - dialsLeft) / 4.0;
    for (std::size_t i = 0; i < 4; ++i) {
        const double x = dialsLeft + width * static_cast<double>(i);
        const QRectF title(x + 4, area.top() + 4, width - 8, 20);
        painter.setPen(kInk);
        painter.setFont(small);
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, m_values.names[i]);
        painter.setFont(big);
        painter.drawText(title.adjusted(52, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_values.verdicts[i]);
        const QRectF dialArea(x + 4, title.bottom() + 2, width - 8, area.bottom() - title.bottom() - 6);
        render::paintDialGauge(painter, dialArea, m_values.dials[i]);
    }
    painter.restore();
}

}  // namespace kalviren::gui
