#pragma once
// The chart taken out of the program as a file: the image of the drawing area as a Windows bitmap
// or a PNG, and the one-page PDF of kalviren-cli chart --pdf. The window's kept image and the
// printout both come from the one chart painter (chartpainter.h).

#include "base/result.h"
#include "chart/chartdata.h"
#include "render/chartpainter.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace kalviren::render {

// Saves `image` into `path`: PNG when the name ends in ".png" (any case), a Windows bitmap
// otherwise. An Error naming the file when it cannot be written (no image, a missing folder, a
// read-only file); a file that was there is then left as the system left it.
Result<void> writeChartImage(const QImage& image, const QString& path);

// One A4 landscape page into the PDF file `path`: `heading` on top and the chart painted at
// `chartSize` below, scaled to the page (printChart). An Error naming the file when it cannot be
// written.
Result<void> writeChartPdf(const QString& path, QSize chartSize, const chart::ChartData& data, const ChartLook& look,
                           const QString& heading);

}  // namespace kalviren::render
