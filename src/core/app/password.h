#pragma once
// The user password. It is kept in the system database as a salted PBKDF2-SHA256 hash, never in the
// clear; a value found in the clear (written by an older release) still opens the program once and
// is then rewritten as a hash by the caller. The comparisons keep the program's rules: the command
// line is compared trimmed with the stored value as it is, the password dialog compares both trimmed.

#include <QString>

namespace kalviren::app {

QString hashPassword(const QString& password);
bool isPasswordHash(const QString& stored);

// True when `candidate` is the password whose stored form (hash or legacy clear text) is `stored`.
bool passwordMatches(const QString& candidate, const QString& stored);

bool commandLineMatches(const QString& commandLine, const QString& stored);
bool dialogEntryMatches(const QString& entry, const QString& stored);

// The value stored for a password typed in the change dialog: trimmed, an empty text as one blank,
// then hashed.
QString storedFormOfNewPassword(const QString& typed);

// The initial user password of a new system database: KALVIREN_INITIAL_PASSWORD, else the per-user
// setting "Settings/PasswordIniziale", else "kalviren".
QString initialPassword();

}  // namespace kalviren::app
