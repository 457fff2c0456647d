#pragma once
// kalviren-cli alarms: the alarm tests of the archive for a scheduled job, and the alarms they fired
// as CSV on stdout. main.cpp dispatches to it.

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after "alarms". Returns the exit status (0 whether or not alarms fired, or 1
// with one line on stderr).
int runAlarms(const QStringList& args);

}  // namespace kalviren::cli
