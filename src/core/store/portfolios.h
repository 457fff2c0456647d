#pragma once
// The look-up of a portfolio by its name (Portafogli) for the start-up, which activates the last
// portfolio by name before any portfolio window is open.

#include "base/result.h"
#include "store/database.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kalviren::store {

struct PortfolioName {
    std::int32_t rn = 0;
    QString nome;
    QString gestore;
};

// The portfolio named exactly `name` (case counts); of several of that name, the highest RN.
// nullopt when none has it.
Result<std::optional<PortfolioName>> findPortfolioNamed(Database& dataDb, const QString& name);

}  // namespace kalviren::store
