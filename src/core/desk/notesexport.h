#pragma once
// The trading notes of a portfolio's securities, published in the order of the expert grid: a text
// file for reading or mailing and two web pages, one to view on this computer (its chart links open
// the pictures of the folder "Analisi" beside it) and one for a web site (its chart links lead to the
// site's page of trading signals). The expert window and kalviren-cli call it; the caller owns the rows.
//
// With the portfolio "Alfa" on 13/12/2026 the export writes, in the program folder,
//   Export/Txt/Alfa_20261213.txt, Export/Html/Alfa_20261213.htm, Export/Html/Alfa_20261213_N.htm
// replacing files of the same day. Each page is the group template of every run of one Tipo
// ("Template/THtml1.txt" FONDO, THtml2 INDICE, THtml3 TITOLO, THtml5 VALUTA), the rows of that run,
// and the end template THtml4 (a group template's lines up to the one opening the body, the page's
// head, go into a page once); one table row per security, with the last trading-system marks of
// the grid (RSI, ROC, MACD, cyclic track and the primary system: the stochastic is not published).
//
// Everything is read and composed first, then the three files are written each to a temporary file
// renamed over the old one: a failure leaves no half-written page.

#include "base/result.h"
#include "desk/expertgrid.h"
#include "desk/verdicts.h"
#include "store/database.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kalviren::desk {

// The link of the site page's chart cells when the caller names no other.
inline constexpr char kDefaultSiteAddress[] = "segnali.htm";

// One published row: the security and the marks the grid shows for it.
struct NotesRow {
    std::int32_t securityRN = 0;
    std::array<Mark, 4> secondary{};  // RSI, ROC, MACD, cyclic track
    Mark primary = Mark::None;
};

// The rows of the grid as the caller shows them, in that order.
std::vector<NotesRow> notesRows(std::span<const ExpertGridRow> grid);

struct NotesExportFiles {
    QString textFile, localPage, sitePage;  // absolute paths
    int rows = 0;                           // the securities published (a row whose security is gone is skipped)
};

// Writes the three files of `portfolioName` for the day `today`. The name goes into the file names
// through CleanFileName; a name that is blank or that begins with "." (as ".." and "../x" do) is
// refused. `siteAddress` is the site page's link (kDefaultSiteAddress when blank).
// Errors, with nothing written: a missing "Export/Txt" or "Export/Html" folder, a missing template
// that the rows need (the end template always, a group template when a security of its Tipo is
// published), a database failure; and a file that cannot be written (the files written before it
// stay, each whole).
Result<NotesExportFiles> exportTradingNotes(store::Database& db, const QString& programFolder,
                                            const QString& portfolioName, QDate today, std::span<const NotesRow> rows,
                                            const QString& siteAddress = QString::fromLatin1(kDefaultSiteAddress));

// A text as it may stand in a page's text or attribute value: "&", "<", ">", '"' and "'" as
// character references.
QString htmlEscaped(const QString& text);

// A ticker as it may stand in the local page's javascript link: only the ASCII letters and digits,
// ".", "_" and "-" are kept.
QString linkSafeTicker(const QString& ticker);

}  // namespace kalviren::desk
