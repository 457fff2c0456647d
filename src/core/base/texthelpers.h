#pragma once
// Small text, number, date and file helpers shared by every window and importer: the values we
// store into text fields, the number and date texts that arrive from imported files and web pages,
// fields of delimited lines, file names and line ends of text files. Stateless; nothing of ours
// below it but Result.
//
// Number and date texts, as the importers meet them:
//   NormalizeNumberText("1.234,56") == "1234.56" == NormalizeNumberText("1,234.56")
//   parseNumberText("-2,5%") == -2.5
//   ParseDateText("5-JAN-04") == 5/1/2004, ParseDateText("1/31/2004") == 31/1/2004 (month first)

#include "base/result.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <variant>

namespace kalviren::base {

// ---- Values for the databases ------------------------------------------------------------------

// A text to store in a text field: trimmed; an empty text, or none at all, becomes a single blank.
QString DbText(const QString& text);
QString DbText(const std::optional<QString>& text);

// A field value as read from a row: std::monostate is the null.
using FieldValue = std::variant<std::monostate, QString, std::int64_t, double, QDate>;

enum class NullKind { Text = 0, Number = 1, Date = 2 };

// A null becomes "" (Text), the integer 0 (Number) or the date 01/01/1901 (Date); any other
// value comes back unchanged.
FieldValue NullDefault(const FieldValue& value, NullKind kind);

// ---- Delimited lines ---------------------------------------------------------------------------

inline constexpr int kMaxStoredFields = 21;

// Field n (from 1) of a delimited line, with every double quote dropped (also inside a field: a
// quote never protects a delimiter). Only fields 1 to 21 are kept: n outside 1..21, or beyond the
// last field, gives an empty text.
QString GetField(QStringView text, int n, QChar delimiter);

// ---- Numbers -----------------------------------------------------------------------------------

// A number text with "." as decimal separator, whatever the writer's habit: the rightmost "." or
// "," is the decimal separator; the other of the two, blanks, double quotes, "'", "L", ";" and "%"
// are dropped; every other character is kept as it is (so the result may still not be a number).
QString NormalizeNumberText(QStringView text);

// NormalizeNumberText, then the whole text read as a finite decimal number ("." separator, an
// optional leading "-" or "+", an exponent allowed). Anything else, or an empty text: nullopt.
std::optional<double> parseNumberText(QStringView text);

// ---- Dates -------------------------------------------------------------------------------------

// The day a date text names, in one of two forms:
//   day "-" month "-" year, the month as two digits or a three-letter Italian or English name
//     ("05-GEN-2004", "5-Jan-04", "05-01-2004");
//   month "/" day "/" year, month first ("1/31/2004").
// Day, month and year are digits (blanks around a part are ignored); a year of one or two digits
// is 1930-2029, a year of four digits is read as written.
// Our rule: a text that is not such a date gives nullopt, never a stand-in day, so that an importer
// can never file a row under a day the file does not name.
std::optional<QDate> ParseDateText(QStringView text);

// The two-digit month of a token: a token of exactly two characters comes back unchanged;
// otherwise "GEN"/"JAN" gives "01" ... "DIC"/"DEC" gives "12" (case ignored); anything else "".
QString MonthNumber(QStringView token);

// ---- File names --------------------------------------------------------------------------------

// A text made fit for a file name: "/" and "\" become "-", "*" becomes "+", "?" becomes "_".
QString CleanFileName(QStringView text);

// The characters after the last "\" or "/" of a path; the whole text when there is neither.
QString FileNameOfPath(QStringView path);

// Rewrites the text file at `path` so that every line ends with CR LF: a LF ends a line, a CR is
// dropped, a last line without its LF is kept. The new contents are written to path + ".New" and
// renamed over the file; on any failure the file is left as it was and no ".New" remains. The
// bytes are copied as they are, whatever the encoding. The caller shows the busy frame.
Result<void> NormalizeLineEnds(const QString& path);

}  // namespace kalviren::base
