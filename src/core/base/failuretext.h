#pragma once
// The one place where a failure of the database engine or of the system becomes the Italian
// sentence the user reads. Each function gives the cause in Italian and keeps the original text
// after it, between brackets, for whoever has to support the user:
//
//   engineFailureText(SQLITE_FULL, "database or disk is full")
//     -> "Il disco è pieno: non è stato possibile scrivere nell'archivio (database or disk is full)"
//   systemFailureText(EACCES)
//     -> "Permesso negato: il sistema non consente l'accesso al file o alla cartella (Permission denied)"
//
// Like result.h it depends on nothing else of ours, so that the store wrapper and everything above
// it can use it.

#include <QFileDevice>
#include <QString>

#include <string>
#include <string_view>

namespace kalviren {

// An SQLite result code (an extended code is read by its primary part) and the engine's own text.
std::string engineFailureText(int sqliteCode, std::string_view original);

// An errno value; `original` defaults to the system's own text for it.
std::string systemFailureText(int errnoValue, std::string_view original = {});

// A failed QFile/QSaveFile operation: its error() and errorString(). When the text is the system's
// text for a known errno (Qt passes those through), the errno's sentence is used: a full disk reads
// as a full disk whatever the operation was.
std::string fileFailureText(QFileDevice::FileError error, const QString& original);

}  // namespace kalviren
