#pragma once
// kalviren-cli values: the daily values of one security of the data database, as CSV on stdout.
// main.cpp dispatches to it.

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after "values". Returns the exit status (0, or 1 with one line on stderr).
int runValues(const QStringList& args);

}  // namespace kalviren::cli
