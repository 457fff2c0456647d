#pragma once
// kalviren-cli import-ascii and export-ascii: the ASCII import and export of the import/export
// wizard without windows, described by a ".wie" model, over the data database of the program
// folder. main.cpp dispatches to them.

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after the command. Return the exit status (0, or 1 with one line on stderr).
int runImportAscii(const QStringList& args);
int runExportAscii(const QStringList& args);

}  // namespace kalviren::cli
