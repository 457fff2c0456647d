#pragma once
// The settings of the system database: the records of its two one-row tables TradingSystems (the
// options of the internet updates and the user password) and Preferenze (help levels and the
// MetaStock update options), read and written by store/systemtables.h, and the command tips shipped
// with the program for a new one.

#include "store/schema.h"
#include "store/systemtables.h"

#include <QString>

#include <vector>

namespace kalviren::app {

// The records of the two tables, as the store reads and writes them.
using store::IntroFlags;
using store::MetaStockOptions;
using store::SystemSettings;
using store::UpdateSettings;

// The tip texts shipped with the program, one per command code, for a new system database.
std::vector<store::CommandTipText> builtInCommandTips();

}  // namespace kalviren::app
