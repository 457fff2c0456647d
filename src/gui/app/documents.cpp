/*
 * Supplies the desktop opener for document addresses and keeps the PDF manual in step with the
 * HTML manual page. The PDF is printed from the page through a QTextDocument into a temporary
 * file, which then takes the PDF's place.
 */
#include "app/documents.h"

#include "base/textfile.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace kalviren::gui {

UrlOpener desktopUrlOpener() {
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool ensureManualPdf(const QString& programDir) {
    const QString page = programDir + "Documenti/manuale.htm";
    const QString pdf = programDir + "Documenti/" + kManualPdf;
    const QFileInfo pageInfo(page);
    // Without the page nothing can be rebuilt, so an existing PDF still counts as success.
    if (!pageInfo.isFile()) return QFileInfo(pdf).isFile();
    const QFileInfo pdfInfo(pdf);
    if (pdfInfo.isFile() && pdfInfo.lastModified() >= pageInfo.lastModified()) return true;

    QFile source(page);
    if (!source.open(QIODevice::ReadOnly)) return false;
    QTextDocument document;
    document.setHtml(base::decodeText(source.readAll()));

    const QString temp = pdf + ".nuovo";
    {
        // The scope makes the writer finish the last page and close the temporary file before the
        // rename below.
        QPdfWriter writer(temp);
        writer.setTitle("Manuale di Kalviren v9");
        writer.setCreator("Kalviren");
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        writer.setResolution(300);
        document.print(&writer);
    }
    QFile::remove(pdf);
    if (!QFile::rename(temp, pdf)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

}  // namespace kalviren::gui
