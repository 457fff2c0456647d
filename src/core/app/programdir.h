#pragma once
// The program folder: where it is, and its seeding on first use with the configuration file, the
// page lists and ticker maps, the default chart models, the page templates of the notes export, an
// empty data database, the system database and the work folders.
// Seeding only adds what is missing: it never replaces a file that is there, except the program's
// own documents in "Documenti/", which follow the program's version.

#include "base/result.h"

#include <QString>
#include <QStringList>

namespace kalviren::app {

// KALVIREN_HOME, else $XDG_DATA_HOME/Kalviren, else ~/.local/share/Kalviren; with a trailing "/".
QString defaultProgramDir();

// The work folders every program folder has, relative to it.
QStringList programSubfolders();

// Creates the folder and whatever of its contents is missing; lists what it created. A new
// database is built under a temporary name and renamed into place, so a failure leaves no
// half-made file behind. What it creates is its owner's only: folders 0700, files 0600 (the
// archive and the password's hash are in there); an existing folder or file is left as it is.
Result<QStringList> seedProgramDir(const QString& programDir);

}  // namespace kalviren::app
