#pragma once
// kalviren-cli chart: the analysis chart of one security of the data database drawn into a PNG
// file, with the same painter as the chart window. main.cpp dispatches to it inside a
// QGuiApplication (fonts need one).

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after "chart". Returns the exit status (0, or 1 with one line on stderr).
int runChart(const QStringList& args);

}  // namespace kalviren::cli
