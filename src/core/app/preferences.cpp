/*
 * Moves the preferences between the stored records and the window's choice. readPreferences
 * re-reads the flags and derives the three booleans from the configuration keys. applyPreferences
 * writes the flags first and leaves the state unchanged when that write fails.
 */
#include "app/preferences.h"

namespace kalviren::app {

Result<PreferencesChoice> readPreferences(AppState& state) {
    auto settings = store::readSystemSettings(*state.systemDb);
    if (!settings) return settings.error();
    PreferencesChoice c;
    c.flags = settings->intro;
    c.lastDatabase = !state.config.startup.ultimoDatabase.trimmed().isEmpty();
    c.lastPortfolio = state.config.startup.apriUltimoPortafoglio != 0;
    c.regionalSwap = state.config.startup.scambiaImpostazioniInternazionali != 0;
    return c;
}

Result<void> applyPreferences(AppState& state, const PreferencesChoice& c) {
    if (auto saved = store::writeIntroFlags(*state.systemDb, c.flags); !saved) return saved;
    state.introFlags = c.flags;
    state.config.startup.ultimoDatabase = c.lastDatabase ? state.dataDbDisplayName() : QString();
    state.config.startup.apriUltimoPortafoglio = c.lastPortfolio ? 1 : 0;
    state.config.startup.scambiaImpostazioniInternazionali = c.regionalSwap ? 1 : 0;
    return {};
}

}  // namespace kalviren::app
