#pragma once
// The user preferences: the four help flags kept in the system database and three start-up options
// of the configuration file.

#include "app/appstate.h"
#include "base/result.h"

namespace kalviren::app {

struct PreferencesChoice {
    IntroFlags flags;
    bool lastDatabase = false;   // reopen the last data database instead of the default one
    bool lastPortfolio = false;  // reopen the last portfolio
    bool regionalSwap = false;
};

// The choice as the window shows it on opening: the flags re-read from the system database.
Result<PreferencesChoice> readPreferences(AppState& state);

// Stores the flags into the system database and the state, and sets the three configuration keys
// ("Ultimo Database" becomes the open data database relative to the program folder, or empty). The
// configuration file itself is written at shutdown.
Result<void> applyPreferences(AppState& state, const PreferencesChoice& choice);

}  // namespace kalviren::app
