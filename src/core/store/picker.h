#pragma once
// What the security picker shows and what it writes. loadPickerSnapshot reads, in one call, the
// alphabetical list and the tree of groups the window displays; the window owns the snapshot and
// rebuilds it only when it is unloaded. The row-adding operations behind the picker's modes (adding
// securities to the active portfolio, creating a stop-loss/take-profit level) live here too.
//
// Example: a stock "Eni" of group "Milano" is listed as
//   "Eni                            [Milano]"   (the name padded to 30 characters)
// and appears in the tree under "Titoli" > "Milano" as the leaf "Eni" carrying its RN.

#include "base/result.h"
#include "store/database.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kalviren::store {

// One entry of the alphabetical list: the text shown and the security it stands for.
struct PickerEntry {
    QString text;
    std::int32_t rn = 0;
};

// The picture of a tree node: folders for the grouping nodes, for a security its trading flag when
// set, otherwise its kind (Other for a Tipo that is none of the four).
enum class PickerPicture { Folder, Trading, Stock, Index, Currency, Fund, Other };

// A tree node; a security leaf carries its RN, every grouping node 0.
struct PickerNode {
    QString text;
    std::int32_t rn = 0;
    PickerPicture picture = PickerPicture::Folder;
    std::vector<PickerNode> children;
};

struct PickerSnapshot {
    std::vector<PickerEntry> list;  // by Nome, Paniere; rows without a Nome left out
    std::vector<PickerNode> tree;   // the six top nodes, in display order
};

// Reads the list and the tree; the portfolio node lists the securities of `portfolioRN` by NP
// (empty for 0). Texts are built here, null or empty fields read as " ".
Result<PickerSnapshot> loadPickerSnapshot(Database& db, std::int32_t portfolioRN);

// The list text of one security: trimmed Nome padded or cut to 30 characters, " [", Paniere, "]".
QString pickerEntryText(const QString& nome, const QString& paniere);

// The first entry from index `from` on whose text before its first "[" contains `text`, without
// regard to case; -1 when none does.
int findPickerEntry(const std::vector<PickerEntry>& entries, const QString& text, int from);

// A security as the picker returns it; texts as stored (a null field is a null QString).
struct PickedSecurity {
    std::int32_t rn = 0;
    QString nome;
    QString paniere;
    QString tipo;
};

// The security with key `rn`, or nullopt when no row has it.
Result<std::optional<PickedSecurity>> lookupPickedSecurity(Database& db, std::int32_t rn);
Result<bool> securityExists(Database& db, std::int32_t rn);

// Paniere + "    " + Nome + "    (" + Tipo + ")", a null or empty field read as " ".
QString describeSecurity(const PickedSecurity& security);
// The same for the security with key `rn`; an Error when it does not exist.
Result<QString> describeSecurity(Database& db, std::int32_t rn);

// Appends one TitoliPortafoglio row; returns its RN. An Error when portfolioRN is not positive.
Result<std::int32_t> AddSecurityToPortfolio(Database& db, std::int32_t portfolioRN, std::int32_t securityRN,
                                            std::int32_t np);

// Appends every security whose Paniere equals the chosen security's (any kind, without regard to
// case), in Nome order, with NP = firstNp, firstNp + 1, ...; all or nothing. Returns how many rows
// were added: 0 when the chosen security has no group (null or blank Paniere). An Error when the
// chosen security does not exist or portfolioRN is not positive. Securities already in the
// portfolio are added again, as for a single addition.
Result<int> addGroupToPortfolio(Database& db, std::int32_t portfolioRN, std::int32_t chosenSecurityRN,
                                std::int32_t firstNp);

// Appends an active, not yet hit SLeTP level; Tipo and Note are stored trimmed, an empty text as " ".
// Returns the new level's RN.
Result<std::int32_t> CreateLevel(Database& db, std::int32_t securityRN, const QString& tipo, float valore,
                                 const QString& note);

// The level value typed by the user: a number with "." as decimal separator, surrounding blanks
// ignored, from 0 to the largest Single. Anything else (letters, a comma, a negative price, a
// value too large) is an Error that says so: a level is never created at a value nobody typed.
Result<float> levelValueFromText(const QString& text);

}  // namespace kalviren::store
