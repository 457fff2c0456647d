#pragma once
// kalviren-cli indicators: the indicator engine and both trading systems over a CSV file of bars,
// every series as the analysis chart computes it, one CSV line per bar on stdout. main.cpp
// dispatches to it; it reads nothing but the file it is given.

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after "indicators". Returns the exit status (0, or 1 with one line on stderr).
int runIndicators(const QStringList& args);

}  // namespace kalviren::cli
