/*
 * Small text conversions shared by importers and database writers: blank texts and nulls replaced
 * by fixed defaults, fields cut from delimited lines, numbers read whatever their decimal mark,
 * dates read from dash and slash forms, file names made safe for disk, and a file's line ends
 * rewritten. The date readers rely on readYear and on makeDate, which lets QDate refuse impossible
 * days. The rewrite reports its failures through fileFailureText and systemFailureText.
 */
#include "base/texthelpers.h"

#include "base/dates.h"
#include "base/failuretext.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

namespace kalviren::base {

namespace {

// The value of a part made only of ASCII digits (blanks around it ignored), with at most
// `maxDigits` digits; nullopt otherwise.
std::optional<int> digitsValue(QStringView part, qsizetype maxDigits) {
    part = part.trimmed();
    if (part.isEmpty() || part.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

std::optional<QDate> makeDate(std::optional<int> year, std::optional<int> month, std::optional<int> day) {
    if (!year || !month || !day) return std::nullopt;
    const QDate d(*year, *month, *day);
    if (!d.isValid()) return std::nullopt;
    return d;
}

// The path goes through QFile::encodeName, so std::filesystem gets the same encoded name that
// QFile uses.
std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

}  // namespace

// ---- Values for the databases ------------------------------------------------------------------

QString DbText(const QString& text) {
    QString t = text.trimmed();
    // A blank text is stored as one space, never as an empty string: "  abc " gives "abc", and "
    // " gives " ".
    return t.isEmpty() ? QStringLiteral(" ") : t;
}

QString DbText(const std::optional<QString>& text) { return text ? DbText(*text) : QStringLiteral(" "); }

FieldValue NullDefault(const FieldValue& value, NullKind kind) {
    if (!std::holds_alternative<std::monostate>(value)) return value;
    switch (kind) {
    case NullKind::Text: return QString();
    case NullKind::Number: return std::int64_t{0};
    case NullKind::Date: return QDate(1901, 1, 1);
    }
    return value;
}

// ---- Delimited lines ---------------------------------------------------------------------------

QString GetField(QStringView text, int n, QChar delimiter) {
    QString out;
    // Fields count from 1. An n outside 1..kMaxStoredFields, or a line with fewer fields, gives an
    // empty text.
    if (n < 1 || n > kMaxStoredFields) return out;
    int field = 1;
    for (QChar c : text) {
        // Quotes are dropped wherever they are and do not protect delimiters:
        // GetField("a;\"b;c\"", 2, ';') gives "b".
        if (c == u'"') continue;
        if (c == delimiter) {
            if (++field > n) break;  // the fields after n do not change the answer
            continue;
        }
        if (field == n) out += c;
    }
    return out;
}

// ---- Numbers -----------------------------------------------------------------------------------

QString NormalizeNumberText(QStringView text) {
    // The last separator decides the decimal mark. In "1.234,56" it is the comma, so dots are
    // dropped and the comma becomes a point, giving "1234.56". In "1,234.56" the commas are
    // dropped, giving "1234.56". "1.234" stays 1.234.
    const qsizetype lastSeparator = std::max(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
    const bool commaDecimal = lastSeparator >= 0 && text[lastSeparator] == u',';
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"':
        case u'\'':
        case u'L':
        case u' ':
        case u';':
        // Quotes, apostrophes, the letter L, spaces, semicolons and percent signs are dropped
        // wherever they appear, so "12,5%" becomes "12.5".
        case u'%': break;
        case u'.':
            if (!commaDecimal) out += c;
            break;
        case u',':
            if (commaDecimal) out += u'.';
            break;
        default: out += c;
        }
    }
    return out;
}

std::optional<double> parseNumberText(QStringView text) {
    const std::string s = NormalizeNumberText(text).toStdString();
    const char* first = s.data();
    const char* const last = s.data() + s.size();
    // std::from_chars takes no leading plus, so one is skipped; a second sign after it, as in
    // "+-3", is refused.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '+' || *first == '-')) return std::nullopt;
    }
    if (first == last) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Trailing characters, range errors, and the infinities or NaN that from_chars reads from
    // "inf" or "nan" are all refused.
    if (ec != std::errc{} || end != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

// ---- Dates -------------------------------------------------------------------------------------

std::optional<QDate> ParseDateText(QStringView text) {
    // Our rule, on purpose: no stand-in day for a text that does not name one (see the header).
    const qsizetype dash = text.indexOf(u'-');
    // The dash form is day, month, year, with the month as two digits or as a three-letter Italian
    // or English name: "15-MAR-24" gives 15/03/2024, while "15-3-24" is refused.
    if (dash >= 0) {
        const qsizetype dash2 = text.indexOf(u'-', dash + 1);
        if (dash2 < 0) return std::nullopt;
        const QString month = MonthNumber(text.sliced(dash + 1, dash2 - dash - 1).trimmed());
        // A year-first text such as "2024-03-15" is refused because its first part has more than
        // two digits.
        return makeDate(readYear(text.sliced(dash2 + 1)), month.size() == 2 ? digitsValue(month, 2) : std::nullopt,
                        digitsValue(text.first(dash), 2));
    }
    const qsizetype slash = text.indexOf(u'/');
    if (slash >= 0) {
        const qsizetype slash2 = text.indexOf(u'/', slash + 1);
        if (slash2 < 0) return std::nullopt;
        // Month first: the parts are month, day, year.
        return makeDate(readYear(text.sliced(slash2 + 1)), digitsValue(text.first(slash), 2),
                        digitsValue(text.sliced(slash + 1, slash2 - slash - 1), 2));
    }
    return std::nullopt;
}

QString MonthNumber(QStringView token) {
    // Any two-character token is returned unchecked; the caller's digitsValue then refuses one
    // that is not digits.
    if (token.size() == 2) return token.toString();
    struct Month {
        const char* italian;
        const char* english;
        const char* number;
    };
    static constexpr Month kMonths[] = {
        {"GEN", "JAN", "01"}, {"FEB", "FEB", "02"}, {"MAR", "MAR", "03"}, {"APR", "APR", "04"},
        {"MAG", "MAY", "05"}, {"GIU", "JUN", "06"}, {"LUG", "JUL", "07"}, {"AGO", "AUG", "08"},
        {"SET", "SEP", "09"}, {"OTT", "OCT", "10"}, {"NOV", "NOV", "11"}, {"DIC", "DEC", "12"},
    };
    // Names compare in upper case, so "mar", "Mar" and "MAR" all give "03"; an unknown name gives
    // an empty text.
    const QString upper = token.toString().toUpper();
    for (const Month& m : kMonths) {
        if (upper == QLatin1String(m.italian) || upper == QLatin1String(m.english)) return QString::fromLatin1(m.number);
    }
    return {};
}

// ---- File names --------------------------------------------------------------------------------

QString CleanFileName(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out) {
        // For example, "A/B*C?" becomes "A-B+C_"; other characters pass unchanged.
        if (c == u'/' || c == u'\\') c = u'-';
        else if (c == u'*') c = u'+';
        else if (c == u'?') c = u'_';
    }
    return out;
}

QString FileNameOfPath(QStringView path) {
    // Both separators count, whichever comes last. With neither, cut is -1 and the whole text is
    // returned; a trailing separator gives an empty name.
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.sliced(cut + 1).toString();
}

Result<void> NormalizeLineEnds(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        return makeError("Impossibile leggere il file " + path.toStdString() + ": " +
                             fileFailureText(in.error(), in.errorString()),
                         path.toStdString());
    }
    const QByteArray bytes = in.readAll();
    in.close();

    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16);
    qsizetype lineLength = 0;
    for (char c : bytes) {
        // Every CR is dropped and every LF becomes CR LF, so "a\r\nb" and "a\nb" both give
        // "a\r\nb\r\n"; a lone CR is removed without ending the line.
        if (c == '\n') {
            out += "\r\n";
            lineLength = 0;
        } else if (c != '\r') {
            out += c;
            ++lineLength;
        }
    }
    // lineLength counts bytes since the last LF, so only an unterminated last line gets a line
    // end; an empty file stays empty.
    if (lineLength > 0) out += "\r\n";

    const QString newPath = path + ".New";
    const auto fail = [&](const std::string& what, const std::string& reason) -> Result<void> {
        // Every failure after this point removes the temporary file first.
        QFile::remove(newPath);
        return makeError(what + ": " + reason, path.toStdString());
    };
    {
        QFile next(newPath);
        const auto failed = [&] {
            return fail("Impossibile scrivere il file " + newPath.toStdString(),
                        fileFailureText(next.error(), next.errorString()));
        };
        if (!next.open(QIODevice::WriteOnly | QIODevice::Truncate)) return failed();
        if (next.write(out) != out.size() || !next.flush()) return failed();
        next.close();
        if (next.error() != QFileDevice::NoError) return failed();
    }
    // The temporary file takes the original's permissions before it replaces it.
    QFile::setPermissions(newPath, QFile::permissions(path));

    // A rename replaces the old file in one step: a reader sees either the old or the new contents.
    std::error_code ec;
    std::filesystem::rename(fsPath(newPath), fsPath(path), ec);
    if (ec) {
        return fail("Impossibile sostituire il file " + path.toStdString(), systemFailureText(ec.value(), ec.message()));
    }
    return {};
}

}  // namespace kalviren::base
