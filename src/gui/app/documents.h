#pragma once
// The program's documents in "Documenti/": opened with the desktop's default program. The PDF
// manual is made from the manual's page the first time it is asked for.

#include <QString>
#include <QUrl>

#include <functional>

namespace kalviren::gui {

// Opens an address with the desktop's default program; true when it was handed over.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener desktopUrlOpener();

inline constexpr char kManualPdf[] = "KalvirenV9.pdf";

// Writes "Documenti/KalvirenV9.pdf" from "Documenti/manuale.htm" when it is missing or older than
// the page; false when the page is missing or the file cannot be written.
bool ensureManualPdf(const QString& programDir);

}  // namespace kalviren::gui
