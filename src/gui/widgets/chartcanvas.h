#pragma once
// The drawing area of the analysis window: it keeps one image painted by paintChart and the layout
// that painting used, and shows that image. The mouse reads values off the kept layout and bars
// (the "Modalità Misurazione Cursore"); it never loads or computes anything. The window owns the
// ChartData the canvas paints from; the canvas only points at it, so a resize paints again from
// the same data.

#include "chart/chartdata.h"
#include "chart/chartlayout.h"
#include "chart/entities.h"
#include "render/chartpainter.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace kalviren::gui {

class ChartCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ChartCanvas(QWidget* parent = nullptr);

    // Paints `chartData` with `look` into the kept image at the area's size and keeps both, so that a
    // resize paints again. `chartData` must outlive the canvas (or the next render/clear).
    void render(const chart::ChartData& chartData, const render::ChartLook& look);
    // Drops the kept data: the area shows the look's background only.
    void clear(const render::ChartLook& look);

    // What the readout starts with: Nome + "  [" + Paniere + "]".
    void setTitle(const QString& title) { m_title = title; }
    const QString& title() const { return m_title; }

    const QImage& image() const { return m_image; }
    const chart::ChartLayout& layout() const { return m_layout; }
    // How many times the image was painted: each render, and each resize with data kept.
    int paintCount() const { return m_paintCount; }
    // The x of the cursor line while the left button is held.
    std::optional<int> cursorLine() const { return m_cursorX; }

    // While a drawing tool is armed, left clicks and mouse moves go to it (toolClicked, toolMoved)
    // and the left button shows no cursor line.
    void setToolActive(bool on) { m_toolActive = on; }
    bool isToolActive() const { return m_toolActive; }
    // The shape a tool draws so far, painted over the kept image until the next change or redraw.
    void setProvisional(std::vector<chart::EntityStroke> strokes);
    void clearProvisional();
    const std::vector<chart::EntityStroke>& provisional() const { return m_provisional; }
    // What the readout adds while a line tool waits for its next point.
    void setReadoutOptions(const chart::ReadoutOptions& options) { m_readoutOptions = options; }

Q_SIGNALS:
    // The window's caption for the pointer's place (the title alone outside the panes).
    void readout(const QString& caption);
    // A left click and a mouse move while a tool is armed, in the layout's coordinates (y upwards).
    void toolClicked(QPointF at);
    void toolMoved(QPointF at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void repaintImage();
    // The area point in the layout's coordinates (y upwards from the bottom edge).
    double layoutY(double widgetY) const { return height() - widgetY; }

    const chart::ChartData* m_data = nullptr;
    render::ChartLook m_look;
    QImage m_image;
    chart::ChartLayout m_layout;
    QString m_title;
    std::optional<int> m_cursorX;
    int m_paintCount = 0;
    bool m_toolActive = false;
    std::vector<chart::EntityStroke> m_provisional;
    chart::ReadoutOptions m_readoutOptions;
};

}  // namespace kalviren::gui
