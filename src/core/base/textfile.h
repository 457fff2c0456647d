#pragma once
// Text files from outside and files we rewrite whole. A file from outside is read as UTF-8 when it
// is valid UTF-8, else as Windows-1252; CR LF and LF line ends both read. A file we rewrite is
// written to a temporary file and renamed over the old one, so a failed write keeps the old contents.

#include "base/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kalviren::base {

QString decodeText(const QByteArray& bytes);     // UTF-8 if valid, else Windows-1252
QStringList splitLines(const QString& text);     // CR LF, LF and a lone CR end a line; no final empty line
Result<QStringList> readTextLines(const QString& path);
// A new file is created readable and writable by its owner only; an existing one keeps its permissions.
Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes);

// The path of `name` inside `dir` whatever the case of the file on disk; when no such file exists,
// dir + name as given (so that a new file is created with the spelling the program uses).
QString findFileNoCase(const QString& dir, const QString& name);

}  // namespace kalviren::base
