#pragma once
// kalviren-cli note: the trading notes of a portfolio (a text file and two web pages) written into
// the program folder's Export/Txt and Export/Html. main.cpp dispatches to it.

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after "note". Returns the exit status (0, or 1 with one line on stderr).
int runNote(const QStringList& args);

}  // namespace kalviren::cli
