#include "app/commandtips.h"

#include "app/commandmap.h"

namespace kalviren::app {

Result<TipLookup> lookupCommandTip(store::Database& db, const IntroFlags& flags, int level, const QString& code) {
    int enabled = 0;
    switch (level) {
    case 1: enabled = flags.flagLivello1; break;
    case 2: enabled = flags.flagLivello2; break;
    case 3: enabled = flags.flagLivello3; break;
    default: enabled = 0; break;
    }
    if (enabled == 0) return TipLookup{};
    return store::guarded("ToolTip", [&]() -> TipLookup {
        store::Statement st(db, "SELECT Flag, Descrizione, Messaggio FROM ToolTip WHERE IDComando = ?1");
        st.bind(1, code);
        if (!st.step()) return TipLookup{TipLookup::Action::NoTipMessage, {}, {}};
        if (!st.getBool(0)) return TipLookup{};
        return TipLookup{TipLookup::Action::ShowTip, st.getText(1), st.getText(2)};
    });
}

Result<void> setCommandTipFlag(store::Database& db, const QString& code, bool show) {
    return store::guarded("ToolTip", [&] {
        store::Statement st(db, "UPDATE ToolTip SET Flag = ?1 WHERE IDComando = ?2");
        st.bind(1, show).bind(2, code).execute();
    });
}

QString missingTipMessage() {
    return QStringLiteral("Suggerimenti non disponibili per il comando selezionato, consultare la Documentazione "
                          "Online per l'approfondimento o consultare il sito ") +
           QString::fromUtf8(kProductWebAddress.data(), static_cast<qsizetype>(kProductWebAddress.size())) +
           QStringLiteral(" per eventuali aggiornamenti al Software ...");
}

}  // namespace kalviren::app
