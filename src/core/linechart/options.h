#pragma once
// What the line-chart options read from the user: the numbers typed into the boxes, the typed date
// range, the fixed lists of names and how a stored name selects an entry, and the ".lst" files of
// the multiple chart's twelve securities. The options window and kalviren-cli call these; they keep
// no state and show nothing (a refused text comes back as an Error with an Italian message).
//
//   readOptionInteger("21.5", "Periodo") == 22      readScaleBound("12.5abc", "Massimo") == 12.5f
//   listIndex(legendPositionEntries(), "ignota") == 8, the last entry, "PERSONALIZZATA"

#include "app/config.h"
#include "base/result.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kalviren::linechart {

// ---- Numbers -------------------------------------------------------------------------------------

// An integer box: a decimal number ("." or "," before the decimals, blanks around it ignored)
// rounded to the nearest integer, halves to the even one ("20.5" 20, "21.5" 22), that fits 16 bits.
// Anything else (letters, "12abc", an empty box, 40000) is refused with a message naming `label`;
// the caller keeps the setting it had.
Result<std::int16_t> readOptionInteger(QStringView text, QStringView label);

// A scale bound: the number the text begins with ("." before the decimals, blanks before it
// ignored), read up to the first character that cannot continue it ("12.5abc" 12.5, "-3e2x" -300).
// A text that does not begin with a number, or a number beyond a float, is refused with a message
// naming `label`: a box of letters never becomes 0.
Result<float> readScaleBound(QStringView text, QStringView label);

// ---- Date range -----------------------------------------------------------------------------------

struct DateRange {
    QDate from;
    QDate to;
};

// Both ends valid and the start not after the end; otherwise the Italian message that says which.
Result<DateRange> checkRange(QDate from, QDate to);
// Two typed dates ("dd/mm/yyyy", the forms of readDayFirstDate), then checkRange. A text that is not
// a date is refused with a message that quotes it; never a stand-in day.
Result<DateRange> readRangeDates(QStringView fromText, QStringView toText);

// ---- Fixed lists ----------------------------------------------------------------------------------

// Entries in the order the options window lists them, upper case.
std::span<const char* const> borderKindEntries();      // "NESSUNA" ... "GROSSA E SOTTILE"
std::span<const char* const> legendPositionEntries();  // "ALTO" ... "PERSONALIZZATA"
std::span<const char* const> tickKindEntries();        // "NESSUNA", "CENTRATA", "INTERNA", "ESTERNA"
std::span<const char* const> lineEndEntries();         // "SQUADRATI", "ARROTONDATI", "APPUNTITI"
std::span<const char* const> lineStyleEntries();       // "CONTINUA" ... "TRATTO QUADRATINO QUADRATINO"
std::span<const char* const> studyQuantityEntries();   // "VALORE", "DIFFERENZA % TOTALE", "DIFFERENZA % NETTA"
std::span<const char* const> multipleQuantityEntries();  // "VALORE", "DIFFERENZA % TOTALE"
std::span<const char* const> missingEntries();         // "NULLI", "INTERPOLATI", "LINEARI"

// The entry equal to the stored name in upper case ("valore" selects "VALORE"); a name that matches
// no entry selects the last one. An empty list gives -1.
int listIndex(std::span<const char* const> entries, QStringView stored);
// The entry at `index`, or the last entry when index is out of the list.
QString listEntry(std::span<const char* const> entries, int index);

// ---- Lists of securities (".lst") -----------------------------------------------------------------

struct ListedSecurity {
    QString gestore;
    QString nome;

    bool operator==(const ListedSecurity&) const = default;
};

// The rows a list file fills: lines blank after trimming and lines without ";" are skipped; each
// other line is a row, the text before its first ";" the manager and the rest of the line the
// name; at most twelve rows, later lines ignored.
std::vector<ListedSecurity> parseSecurityList(const QStringList& lines);
Result<std::vector<ListedSecurity>> readSecurityList(const QString& path);

// Rows M1, M2, ... take the listed managers and names in order; the rows after them and every
// colour keep what they had.
void applySecurityList(std::span<const ListedSecurity> listed, std::array<app::MultipleChartSecurity, 12>& rows);

// The twelve lines "manager;name" of rows M1 to M12 (an empty row is ";" alone), each ended by
// CR LF; colours are not written.
QByteArray securityListText(const std::array<app::MultipleChartSecurity, 12>& rows);
// The same written over `path` whole (a failed write keeps the old file).
Result<void> writeSecurityList(const QString& path, const std::array<app::MultipleChartSecurity, 12>& rows);

}  // namespace kalviren::linechart
