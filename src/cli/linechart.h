#pragma once
// kalviren-cli linechart: study chart 1 or 2 of one security, or the multiple chart of a ".lst"
// list, drawn into a PNG file with the same chart as the line-chart windows and the styles of the
// configuration. main.cpp dispatches to it inside a QApplication (the chart is a widget scene).

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after "linechart". Returns the exit status (0, or 1 with one line on stderr).
int runLineChart(const QStringList& args);

}  // namespace kalviren::cli
