/*
 * Writes the chart out as files. writeChartImage saves an image that is already painted as PNG or
 * bitmap, chosen by the path's ending. writeChartPdf sets up an A4 landscape PDF at 300 dpi and
 * paints into it through printChart. Both turn any failure into an Error from cannotWrite, which
 * quotes the native path and the reason.
 */
#include "render/chartfiles.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace kalviren::render {

namespace {

Error cannotWrite(const QString& path, const QString& why) {
    return makeError(("Impossibile scrivere il file \"" + QDir::toNativeSeparators(path) + "\": " + why).toStdString(),
                     path.toStdString());
}

}  // namespace

Result<void> writeChartImage(const QImage& image, const QString& path) {
    if (image.isNull()) return cannotWrite(path, QStringLiteral("il grafico non è ancora disegnato."));
    // For example, "Grafico.PNG" gives PNG, while "grafico.bmp" or "grafico" gives a bitmap.
    const bool png = path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    QImageWriter writer(path, png ? QByteArrayLiteral("png") : QByteArrayLiteral("bmp"));
    // A bitmap has no alpha channel worth keeping: the chart is opaque.
    if (!writer.write(png ? image : image.convertToFormat(QImage::Format_RGB32)))
        return cannotWrite(path, writer.errorString());
    return {};
}

Result<void> writeChartPdf(const QString& path, QSize chartSize, const chart::ChartData& data, const ChartLook& look,
                           const QString& heading) {
    {
        // QPdfWriter says nothing of a file it cannot open: try it first.
        QFile probe(path);
        // Opening for writing truncates a file that is already there. The probe closes at the end
        // of the scope, before QPdfWriter opens the path.
        if (!probe.open(QIODevice::WriteOnly)) return cannotWrite(path, probe.errorString());
    }
    QPdfWriter pdf(path);
    pdf.setCreator(QStringLiteral("Kalviren"));
    pdf.setResolution(300);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                  QPageLayout::Millimeter));
    const Result<chart::ChartLayout> printed = printChart(pdf, chartSize, data, look, heading);
    // printChart's own message becomes the reason after the file name.
    if (!printed) return cannotWrite(path, QString::fromStdString(printed.error().message));
    return {};
}

}  // namespace kalviren::render
