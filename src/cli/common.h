#pragma once
// What several kalviren-cli commands share: the program folder from --home, the security a command
// names by Nome (and Paniere when several share the name), the one line of a failure and CSV fields.

#include "base/result.h"
#include "store/database.h"

#include <QString>

#include <cstdint>
#include <string>

namespace kalviren::cli {

// The folder of --home with a trailing "/", or the default program folder when none was given.
QString programDirFrom(const QString& home);

// The key of the security named `name` (in `paniere` when given), or the Italian message to show:
// none with that name, none in that Paniere, or several (listing their Panieri).
Result<std::int32_t> findSecurity(store::Database& db, const QString& name, const QString& paniere);

// Writes "kalviren-cli: " and `text` as one line on stderr; returns the exit status 1.
int fail(const QString& text);

// A text as a CSV field: trimmed, and quoted (quotes doubled) when it holds a comma, a quote or a
// line break.
std::string csvField(const QString& text);

}  // namespace kalviren::cli
