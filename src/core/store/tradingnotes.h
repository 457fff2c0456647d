#pragma once
// The trading notes of a security in Titoli: the operating advice and the note for the short and
// the long term, as the notes window edits them and the expert system's export publishes them.
// The window reads them when it opens and writes them back when it closes.

#include "base/result.h"
#include "store/database.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kalviren::store {

// The most characters an advice or a note holds.
inline constexpr int kTradingNoteLength = 1024;

struct TradingNotes {
    QString operativitaBreve;  // OperativitaBreve
    QString noteBreve;         // NoteBreve
    QString operativitaLungo;  // OperativitaLungo
    QString noteLungo;         // NoteLungo
    bool operator==(const TradingNotes&) const = default;
};

// The entries the "Operatività:" lists offer ("Fuori", ..., " "): short term and long term.
QStringList shortTermAdvice();
QStringList longTermAdvice();

// The notes of security `rn` as stored (a stored single blank reads as a blank); nothing when no
// security has that key.
Result<std::optional<TradingNotes>> readTradingNotes(Database& db, std::int32_t rn);

// Writes the four texts into row `rn`, each through DbText (trimmed, empty as one blank), in one
// statement. An Error, and nothing written, when a text is longer than kTradingNoteLength (the
// message names the field) or when no security has key `rn`.
Result<void> writeTradingNotes(Database& db, std::int32_t rn, const TradingNotes& notes);

}  // namespace kalviren::store
