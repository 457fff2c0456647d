#pragma once
// kalviren-cli scan: the trading desk's scan of the archive on a date, as CSV on stdout. main.cpp
// dispatches to it.

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after "scan". Returns the exit status (0, or 1 with one line on stderr).
int runScan(const QStringList& args);

}  // namespace kalviren::cli
