#pragma once
// kalviren-cli expert: the expert grid of a portfolio at a date, as CSV on stdout. main.cpp
// dispatches to it.

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after "expert". Returns the exit status (0, or 1 with one line on stderr).
int runExpert(const QStringList& args);

}  // namespace kalviren::cli
