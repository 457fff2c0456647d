#pragma once
// kalviren-cli import-metastock: the update from a MetaStock base without windows, over the data
// database of the program folder. main.cpp dispatches to it.

#include <QStringList>

namespace kalviren::cli {

// args: the arguments after "import-metastock". Returns the exit status (0, or 1 with one line on
// stderr).
int runImportMetastock(const QStringList& args);

}  // namespace kalviren::cli
