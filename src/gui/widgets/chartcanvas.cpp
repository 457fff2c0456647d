/*
 * Keeps one off-screen image painted by render::paintChart, together with the layout that painting
 * returned. paintEvent only copies that image, then draws any provisional tool strokes and the
 * cursor line over it. render and clear set the data pointer and look, and repaintImage repaints
 * at the widget's size, also dropping the cursor line and provisional strokes. The mouse handlers
 * turn pointer positions into readout captions, tool signals or the cursor line, flipping y into
 * layout coordinates and working only from the kept layout and bars.
 */
#include "widgets/chartcanvas.h"

#include "render/entitypainter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace kalviren::gui {

ChartCanvas::ChartCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName("areaGrafico");
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    setToolTip(QString());
}

void ChartCanvas::render(const chart::ChartData& chartData, const render::ChartLook& look) {
    m_data = &chartData;
    m_look = look;
    repaintImage();
}

void ChartCanvas::clear(const render::ChartLook& look) {
    m_data = nullptr;
    m_look = look;
    repaintImage();
}

void ChartCanvas::repaintImage() {
    // Keeps the image at least 1 × 1, so a widget with no width or height still gets a non-null
    // image to paint into.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (m_data) {
        QPainter painter(&m_image);
        m_layout = render::paintChart(painter, QRect(QPoint(0, 0), size), *m_data, m_look);
    } else {
        // Without data the image is only the background: the look's override is used when set,
        // otherwise the colour set's background. The layout is reset so no stale geometry is left
        // behind.
        m_image.fill(render::toColor(m_look.background.value_or(m_look.colours.coloreSfondo)));
        m_layout = chart::ChartLayout{};
    }
    ++m_paintCount;
    // A new image makes the cursor line and the tool's strokes, placed against the old layout,
    // obsolete.
    m_cursorX.reset();
    m_provisional.clear();
    update();
}

void ChartCanvas::setProvisional(std::vector<chart::EntityStroke> strokes) {
    m_provisional = std::move(strokes);
    update();
}

void ChartCanvas::clearProvisional() {
    // Skips the repaint when nothing provisional is shown.
    if (m_provisional.empty()) return;
    m_provisional.clear();
    update();
}

void ChartCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
    if (!m_provisional.empty()) render::paintEntityStrokes(painter, m_provisional, 0, height());
    if (!m_cursorX) return;
    // The cursor line runs from the bottom of the volume pane to the top of the oscillator pane,
    // inverting what lies under it so that it shows on any background.
    const chart::ChartGeometry& g = m_layout.geometry;
    // Geometry rows count upwards from the bottom edge, so they are subtracted from height(). For
    // example, with height 500 and volumeBottom 20 the line ends at widget row 480.
    const int bottom = height() - g.volumeBottom();
    const int top = height() - (g.oscillatorBottom() + g.oscillatorHeight);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(*m_cursorX, bottom, *m_cursorX, top);
}

void ChartCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize to the size the image already has does not repaint, so paintCount only grows on
    // real size changes.
    if (event->size() == m_image.size()) return;
    repaintImage();
}

void ChartCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (!m_data || m_data->empty()) {
        Q_EMIT readout(m_title);
        return;
    }
    const auto& bars = m_data->bars().bars;
    // A tool first follows the pointer: it may add to what the readout says.
    if (m_toolActive) Q_EMIT toolMoved(QPointF(at.x(), layoutY(at.y())));
    Q_EMIT readout(chart::readoutCaption(m_title, m_layout, bars, at.x(), layoutY(at.y()), m_readoutOptions));
    if (m_toolActive) return;
    // Dragging with the left button moves the cursor line to the rounded pointer x.
    if (event->buttons() & Qt::LeftButton) {
        m_cursorX = static_cast<int>(std::lround(at.x()));
        update();
    }
}

void ChartCanvas::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    const bool hasData = m_data && !m_data->empty();
    if (event->button() == Qt::RightButton) {
        // A right click only sets the tooltip text for that point, empty without data. It never
        // touches the cursor line.
        setToolTip(hasData ? chart::readoutTip(m_layout, m_data->bars().bars, at.x(), layoutY(at.y())) : QString());
        return;
    }
    if (event->button() == Qt::LeftButton && hasData && !m_toolActive) {
        m_cursorX = static_cast<int>(std::lround(at.x()));
        update();
    }
}

void ChartCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // An armed tool takes its point on release rather than press, and the cursor line is left as
    // it is.
    if (event->button() == Qt::LeftButton && m_toolActive) {
        const QPointF at = event->position();
        Q_EMIT toolClicked(QPointF(at.x(), layoutY(at.y())));
        return;
    }
    if (event->button() == Qt::LeftButton && m_cursorX) {
        m_cursorX.reset();
        update();
    }
}

void ChartCanvas::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    Q_EMIT readout(m_title);  // the pointer is outside every pane
}

}  // namespace kalviren::gui
