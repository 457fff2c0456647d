#pragma once
// kalviren-cli optimise: a genetic run of one security's primary trading system, printing the
// report lines, the best member with its trade statistics in the optimisation window and on the
// values after it. main.cpp dispatches to it.

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after "optimise". Returns the exit status (0, or 1 with one line on stderr).
int runOptimise(const QStringList& args);

}  // namespace kalviren::cli
