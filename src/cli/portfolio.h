#pragma once
// kalviren-cli portfolio: the return analysis of a portfolio's open lots at a day, printed as CSV
// (one row per security and the totals), and optionally the operations export into Export/Ascii.
// main.cpp dispatches to it.

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after "portfolio". Returns the exit status (0, or 1 with one line on stderr).
int runPortfolio(const QStringList& args);

}  // namespace kalviren::cli
