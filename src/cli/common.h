#pragma once
// What several kalviren-cli commands share: the program folder from --home, and the security a
// command names by Nome (and Paniere when several share the name).

#include "base/result.h"
#include "store/database.h"

#include <QString>

#include <cstdint>

namespace kalviren::cli {

// The folder of --home with a trailing "/", or the default program folder when none was given.
QString programDirFrom(const QString& home);

// The key of the security named `name` (in `paniere` when given), or the Italian message to show:
// none with that name, none in that Paniere, or several (listing their Panieri).
Result<std::int32_t> findSecurity(store::Database& db, const QString& name, const QString& paniere);

}  // namespace kalviren::cli
