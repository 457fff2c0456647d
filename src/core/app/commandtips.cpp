/*
 * Decides, from a command's tip level and code, whether to show its tip, show a no-tip message or
 * do nothing. The decision depends on the intro flags and on the tip row read from the database.
 * Also stores a command's show flag and builds the no-tip message.
 */
#include "app/commandtips.h"

#include "app/commandmap.h"
#include "store/systemtables.h"

namespace kalviren::app {

Result<TipLookup> lookupCommandTip(store::Database& db, const IntroFlags& flags, int level, const QString& code) {
    int enabled = 0;
    // Levels 1 to 3 pick the matching intro flag. Level 0 and any other value count as disabled,
    // so commands without tips stop here.
    switch (level) {
    case 1: enabled = flags.flagLivello1; break;
    case 2: enabled = flags.flagLivello2; break;
    case 3: enabled = flags.flagLivello3; break;
    default: enabled = 0; break;
    }
    if (enabled == 0) return TipLookup{};
    auto row = store::readCommandTip(db, code);
    if (!row) return row.error();
    // A missing row asks for the no-tip message, while a row whose show flag is cleared yields the
    // empty result, as a disabled level does.
    if (!*row) return TipLookup{TipLookup::Action::NoTipMessage, {}, {}};
    if (!(*row)->show) return TipLookup{};
    return TipLookup{TipLookup::Action::ShowTip, (*row)->title, (*row)->message};
}

Result<void> setCommandTipFlag(store::Database& db, const QString& code, bool show) {
    return store::writeCommandTipFlag(db, code, show);
}

QString missingTipMessage() {
    return QStringLiteral("Suggerimenti non disponibili per il comando selezionato, consultare la Documentazione "
                          "Online per l'approfondimento o consultare il sito ") +
           QString::fromUtf8(kProductWebAddress.data(), static_cast<qsizetype>(kProductWebAddress.size())) +
           QStringLiteral(" per eventuali aggiornamenti al Software ...");
}

}  // namespace kalviren::app
