#pragma once
// kalviren-cli download and history: the daily update of the quote pages and the historical
// download without windows, for scheduled jobs. A progress line per page on stderr, the summary on
// stdout. main.cpp dispatches to them.

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after the command. Each returns the exit status (0, or 1 with one line on
// stderr).
int runDownload(const QStringList& args);
int runHistory(const QStringList& args);

}  // namespace kalviren::cli
