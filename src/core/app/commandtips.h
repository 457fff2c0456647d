#pragma once
// The command tips: before a command runs, the tip of its code may be shown, by level (1
// introductory, 2 running the commands, 3 advanced) and by the row's own "still to be shown" flag.

#include "base/result.h"
#include "app/systemsettings.h"
#include "store/database.h"

#include <QString>

namespace kalviren::app {

struct TipLookup {
    enum class Action {
        Run,          // level off, or the row's flag cleared: run without showing anything
        NoTipMessage, // no row for the code: say so, then run
        ShowTip,      // show the tip window; its answer decides
    };
    Action action = Action::Run;
    QString title;
    QString message;
};

Result<TipLookup> lookupCommandTip(store::Database& systemDb, const IntroFlags& flags, int level,
                                   const QString& code);

// Stores whether the tip of `code` is still to be shown.
Result<void> setCommandTipFlag(store::Database& systemDb, const QString& code, bool show);

// The information shown for a command that has no tip row.
QString missingTipMessage();

}  // namespace kalviren::app
