/*
 * Reads and writes the four trading-note fields of one Titoli row, and supplies the fixed entries
 * offered by the short-term and long-term advice lists. Writing first checks the length of all
 * four texts, and only then runs one UPDATE. A row that is not there is reported as an Error by
 * both the check after the update and the nullopt of the read.
 */
#include "store/tradingnotes.h"

#include "base/texthelpers.h"

#include <string>

namespace kalviren::store {

QStringList shortTermAdvice() {
    // Eighteen entries, in the order the list shows them. The final single blank stands for no
    // advice, the same text DbText stores for an emptied field.
    return {QStringLiteral("Fuori"),
            QStringLiteral("Fuori (Attenzione)"),
            QStringLiteral("Fuori (Neutri)"),
            QStringLiteral("Attenzione"),
            QStringLiteral("Attenzione (Fuori)"),
            QStringLiteral("Attenzione (Entrare)"),
            QStringLiteral("Attenzione (Mantenere)"),
            QStringLiteral("Attenzione (Neutri)"),
            QStringLiteral("Attenzione (Uscire)"),
            QStringLiteral("Entrare"),
            QStringLiteral("Entrare (Attenzione)"),
            QStringLiteral("Mantenere"),
            QStringLiteral("Mantenere (Attenzione)"),
            QStringLiteral("Accumulare"),
            QStringLiteral("Neutri"),
            QStringLiteral("Uscire"),
            QStringLiteral("Uscire (Attenzione)"),
            QStringLiteral(" ")};
}

QStringList longTermAdvice() {
    // Twelve entries; the long-term list leaves out the neutral and exit variants qualified by a
    // second word.
    return {QStringLiteral("Fuori"),
            QStringLiteral("Fuori (Attenzione)"),
            QStringLiteral("Attenzione"),
            QStringLiteral("Attenzione (Entrare)"),
            QStringLiteral("Entrare"),
            QStringLiteral("Mantenere"),
            QStringLiteral("Mantenere (Attenzione)"),
            QStringLiteral("Accumulare"),
            QStringLiteral("Neutri"),
            QStringLiteral("Attenzione (Uscire)"),
            QStringLiteral("Uscire"),
            QStringLiteral(" ")};
}

Result<std::optional<TradingNotes>> readTradingNotes(Database& db, std::int32_t rn) {
    return guarded("Titoli", [&]() -> std::optional<TradingNotes> {
        Statement st(db, "SELECT OperativitaBreve, NoteBreve, OperativitaLungo, NoteLungo FROM Titoli WHERE RN = ?1");
        st.bind(1, std::int64_t{rn});
        // A missing row gives nullopt, and the texts are returned as stored, without trimming.
        if (!st.step()) return std::nullopt;
        return TradingNotes{st.getText(0), st.getText(1), st.getText(2), st.getText(3)};
    });
}

Result<void> writeTradingNotes(Database& db, std::int32_t rn, const TradingNotes& notes) {
    const struct {
        const QString& text;
        const char* caption;
    } fields[] = {
        {notes.operativitaBreve, "Operatività a breve termine"},
        {notes.noteBreve, "Note a breve termine"},
        {notes.operativitaLungo, "Operatività a lungo termine"},
        {notes.noteLungo, "Note a lungo termine"},
    };
    // All four lengths are checked before any write, so a text of 1025 characters stops the save
    // with a message naming that field and giving "ne ha 1025". The size is taken before DbText
    // trims, so surrounding blanks count toward the limit.
    for (const auto& f : fields) {
        if (f.text.size() > kTradingNoteLength)
            return makeError("Il testo del campo \"" + std::string(f.caption) + "\" supera i " +
                                 std::to_string(kTradingNoteLength) + " caratteri ammessi (ne ha " +
                                 std::to_string(f.text.size()) + "): nulla è stato salvato.",
                             "Titoli RN " + std::to_string(rn));
    }
    return guarded("Titoli", [&]() -> Result<void> {
        Statement st(db, "UPDATE Titoli SET OperativitaBreve = ?1, NoteBreve = ?2, OperativitaLungo = ?3, "
                         "NoteLungo = ?4 WHERE RN = ?5");
        st.bindAll(base::DbText(notes.operativitaBreve), base::DbText(notes.noteBreve),
                   base::DbText(notes.operativitaLungo), base::DbText(notes.noteLungo), std::int64_t{rn});
        st.execute();
        // If the update changed no row, no security has that key, and this is reported as an Error
        // rather than as a silent success.
        if (db.changes() == 0) return makeError("Titolo non presente in archivio.", "Titoli RN " + std::to_string(rn));
        return {};
    });
}

}  // namespace kalviren::store
