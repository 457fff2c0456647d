#pragma once
// The strokes of the drawing entities, painted on the chart by paintChart and, while a tool waits
// for its next point, over the window's kept image by the drawing area. The core worked out every
// stroke in the scene's coordinates (y upwards from the area's bottom edge); this only draws them.

#include "chart/entities.h"

#include <span>

class QPainter;

namespace kalviren::render {

// Paints `strokes` with the area's left edge at `left` and its bottom row just above `base` (a
// scene y of 0 is the row at `base`). Texts take the painter's font.
void paintEntityStrokes(QPainter& painter, std::span<const chart::EntityStroke> strokes, double left, double base);

}  // namespace kalviren::render
