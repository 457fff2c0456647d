#pragma once
// The description of an ASCII price file that the import/export wizard and kalviren-cli share: the
// eleven field lists, the seventeen date layouts, the delimiter, the ticker reference, and the
// ".wie" model file that keeps them. Pure functions and one plain record; the reader, the writer
// and the export (asciiimport.h, asciiexport.h) take the record.
//
// Date layouts are read by character position, never through a date-format library, so "mm" is
// always a month:
//   readLayoutDate("5/01/07", "dd/mm/yy")    == 05/01/2007   (a text one short gets a "0" in front)
//   readLayoutDate("5/1/07", "dd/mm/yy")     == nullopt      (shorter still: no date)
//   readLayoutDate("20070105", "yyyymmdd")   == 05/01/2007
//   layoutDateText(05/01/2007, "dd-Mmm-yy")  == "05-Gen-07"

#include "base/result.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace kalviren::acquisition {

// The kinds a field list offers, in list order; Blank (" ") ends the exported fields.
enum class AsciiField {
    Ticker = 0, Periodo, Data, Ora, Apertura, Massimo, Minimo, Chiusura, Volume, OpenInterest, Descrizione, Blank
};
inline constexpr int kAsciiFieldKinds = 12;
inline constexpr int kAsciiFieldLists = 11;

QString asciiFieldText(AsciiField kind);   // the list text: "Ticker", "Periodo (verrà ignorato)", ..., " "
QString asciiFieldToken(AsciiField kind);  // "<ticker>", "<per>", ..., "" for Blank

// The seventeen layouts in list order: "mm/dd/yy", "mm/dd/yyyy", ..., "yyyyddmm", "dd-Mmm-yy".
const QStringList& asciiDateLayouts();
inline constexpr int kMonthNameLayout = 16;  // "dd-Mmm-yy"

// The day a date text names in layout `layout` (index into asciiDateLayouts). The trimmed text must
// be as long as the layout, or one shorter (a "0" is put in front); day and month are two digits,
// the year two digits (1930-2029) or four; where the layout has a separator the text must not have a
// digit. "dd-Mmm-yy" takes a text of exactly nine characters read by ParseDateText. Anything else,
// a day that does not exist included, is nullopt: the caller skips the line.
std::optional<QDate> readLayoutDate(QStringView text, int layout);

// `date` written in the layout: "dd", "mm", "yy", "yyyy" as digits, "Mmm" as the Italian
// three-letter month name ("Gen" ... "Dic").
QString layoutDateText(QDate date, int layout);

inline const QStringList& asciiExtensions() {
    static const QStringList list{"*.PRN", "*.CSV", "*.TXT", "*.*"};
    return list;
}

// What the wizard's pages hold; every field is a line of the model file.
struct AsciiModel {
    int operation = 0;  // 0 MetaStock import, 1 ASCII import, 2 ASCII export
    std::array<AsciiField, kAsciiFieldLists> fields{
        AsciiField::Ticker,  AsciiField::Periodo, AsciiField::Data,   AsciiField::Ora,
        AsciiField::Apertura, AsciiField::Massimo, AsciiField::Minimo, AsciiField::Chiusura,
        AsciiField::Volume,  AsciiField::OpenInterest, AsciiField::Descrizione};
    int dateLayout = 0;         // index into asciiDateLayouts
    int tickerField = 1;        // 1 to 6: Ticker1..Ticker6
    bool create = true;         // create the securities the archive lacks
    bool exportWholeBasket = true;
    bool alarmTests = true;
    int extension = 0;          // index into asciiExtensions
    QChar delimiter = u',';     // ',' or ';'
    bool tickerFromFileName = false;

    bool operator==(const AsciiModel&) const = default;

    // The field list (1 to 11) that selects `kind`, the later one when two do; 0 when none does.
    int columnOf(AsciiField kind) const;
    // The fields up to the first Blank: those an export writes, in order.
    std::vector<AsciiField> exportedFields() const;
    // The example line of the field page: each field's token followed by the delimiter, a blank
    // field a blank ("<ticker>,<per>,<date>, ,").
    QString exampleLine() const;
};

// The model file's twenty lines, CR LF after each.
QByteArray asciiModelText(const AsciiModel& model);

// Reads a ".wie" model over `current`: lines 1 to 17 are needed; lines 18 to 20 (extension,
// delimiter, ticker from the file name), when missing, keep what `current` has. A line matches a
// list entry when the trimmed texts are equal; a flag is "1" or "0". A line that matches nothing is
// an Error naming the file and the line, and nothing of the model is taken.
Result<AsciiModel> readAsciiModel(const QString& path, const AsciiModel& current = {});

// Writes the model through a temporary file renamed over the old one.
Result<void> writeAsciiModel(const QString& path, const AsciiModel& model);

}  // namespace kalviren::acquisition
