/*
 * Describes an ASCII price file and reads and writes its settings. Three tables are indexed by
 * position: the field kinds follow the AsciiField order, the numeric layouts follow the first
 * sixteen asciiDateLayouts entries, and the month names follow month numbers. readLayoutDate finds
 * the day, month and year by their character positions, while layoutDateText writes a date by
 * walking the layout pattern token by token. asciiModelText and readAsciiModel use the same twenty
 * line positions, so a saved model reads back equal.
 */
#include "acquisition/asciiformat.h"

#include "base/dates.h"
#include "base/textfile.h"
#include "base/texthelpers.h"

#include <QDir>

namespace kalviren::acquisition {

namespace {

// text is the wording of a field list entry, which is also what a model file stores; token is what
// an export header writes.
struct FieldKind {
    const char16_t* text;
    const char* token;
};

// Indexed by static_cast<int>(AsciiField), so the entries must stay in enum order. Blank is the
// last entry, with text " " and an empty token.
constexpr FieldKind kFieldKinds[kAsciiFieldKinds] = {
    {u"Ticker", "<ticker>"},
    {u"Periodo (verrà ignorato)", "<per>"},
    {u"Data", "<date>"},
    {u"Ora (verrà ignorata)", "<time>"},
    {u"Apertura", "<open>"},
    {u"Massimo", "<high>"},
    {u"Minimo", "<low>"},
    {u"Chiusura", "<close>"},
    {u"Volume", "<vol>"},
    {u"Open/Interest (verrà ignorato)", "<o/i>"},
    {u"Descrizione Titolo", "<name>"},
    {u" ", ""},
};

// Where day, month and year stand in the text of a numeric layout (1-based positions, as a reader
// of the layout counts them); the year is two or four digits long.
struct Layout {
    // The full length of the text, in characters, that the layout expects.
    int length;
    int day;
    int month;
    int year;
    int yearLength;
};

// One entry for each numeric layout, in the order of asciiDateLayouts indexes 0 to 15. For
// example, index 3, "dd/mm/yyyy", is {10, 1, 4, 7, 4}: ten characters, day at 1, month at 4, and a
// four-digit year at 7. Index 16, the month-name layout, has no entry here.
constexpr Layout kLayouts[] = {
    {8, 4, 1, 7, 2},  {10, 4, 1, 7, 4}, {8, 1, 4, 7, 2},  {10, 1, 4, 7, 4}, {8, 7, 4, 1, 2},  {8, 4, 7, 1, 2},
    {10, 9, 6, 1, 4}, {10, 6, 9, 1, 4}, {6, 3, 1, 5, 2},  {8, 3, 1, 5, 4},  {6, 1, 3, 5, 2},  {8, 1, 3, 5, 4},
    {6, 5, 3, 1, 2},  {6, 3, 5, 1, 2},  {8, 7, 5, 1, 4},  {8, 5, 7, 1, 4},
};

// Used only when writing "Mmm"; reading the month-name layout goes through ParseDateText.
constexpr const char16_t* kMonthNames[12] = {u"Gen", u"Feb", u"Mar", u"Apr", u"Mag", u"Giu",
                                             u"Lug", u"Ago", u"Set", u"Ott", u"Nov", u"Dic"};

// Only "0" to "9": a digit of another script is no digit of a date.
bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Exactly two ASCII digits, otherwise nullopt; for example, "07" gives 7.
std::optional<int> twoDigits(QStringView s) {
    if (s.size() != 2 || !isDigit(s[0]) || !isDigit(s[1])) return std::nullopt;
    return (s[0].unicode() - u'0') * 10 + (s[1].unicode() - u'0');
}

}  // namespace

QString asciiFieldText(AsciiField kind) { return QString::fromUtf16(kFieldKinds[static_cast<int>(kind)].text); }

QString asciiFieldToken(AsciiField kind) { return QString::fromLatin1(kFieldKinds[static_cast<int>(kind)].token); }

const QStringList& asciiDateLayouts() {
    static const QStringList list{"mm/dd/yy", "mm/dd/yyyy", "dd/mm/yy", "dd/mm/yyyy", "yy/mm/dd", "yy/dd/mm",
                                  "yyyy/mm/dd", "yyyy/dd/mm", "mmddyy", "mmddyyyy", "ddmmyy", "ddmmyyyy",
                                  "yymmdd", "yyddmm", "yyyymmdd", "yyyyddmm", "dd-Mmm-yy"};
    return list;
}

std::optional<QDate> readLayoutDate(QStringView text, int layout) {
    // Valid indexes run from 0 to 16; anything outside that range yields no date rather than
    // indexing past the tables.
    if (layout < 0 || layout > kMonthNameLayout) return std::nullopt;
    const QStringView t = text.trimmed();
    if (layout == kMonthNameLayout) {
        // For example, "05-Gen-07" is nine characters long and is handed whole to ParseDateText.
        if (t.size() != 9) return std::nullopt;
        return base::ParseDateText(t);
    }
    const Layout& l = kLayouts[layout];
    // A text one short gets a "0" in front; a longer text is refused too: read by position it would
    // name another day.
    char16_t buf[10];
    // For "dd/mm/yy" (length 8), the text "5/01/07" has 7 characters, so pad is 1 and the buffer
    // holds "05/01/07". A text of 6 or 9 characters is refused.
    const qsizetype pad = t.size() == l.length - 1 ? 1 : 0;
    if (t.size() + pad != l.length) return std::nullopt;
    // Only matters when pad is 1; otherwise the copy below overwrites it with the text's first
    // character.
    buf[0] = u'0';
    for (qsizetype i = 0; i < t.size(); ++i) buf[i + pad] = t[i].unicode();
    const QStringView p(buf, l.length);
    const QString& pattern = asciiDateLayouts()[layout];
    // The pattern is as long as the layout for every numeric entry, so position i lines up with p.
    // Any non-digit passes as a separator, so "05-01-07" reads in "dd/mm/yy", but "05101107" does
    // not.
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (pattern[i] == u'/' && isDigit(p[i])) return std::nullopt;
    // Every position of a part holds a digit (readYear alone would take blanks around it).
    for (QChar c : p.mid(l.year - 1, l.yearLength))
        if (!isDigit(c)) return std::nullopt;
    // For "dd/mm/yyyy" and "05/01/2007", the day is read at "05", the month at "01" and the year
    // at "2007".
    const auto day = twoDigits(p.mid(l.day - 1, 2));
    const auto month = twoDigits(p.mid(l.month - 1, 2));
    const auto year = base::readYear(p.mid(l.year - 1, l.yearLength));
    if (!day || !month || !year) return std::nullopt;
    const QDate d(*year, *month, *day);
    // Bad calendar dates are refused here: for example, "31/02/07" builds an invalid QDate and
    // gives nullopt.
    if (!d.isValid()) return std::nullopt;
    return d;
}

// Walks the pattern left to right. "yyyy" is tested before "yy" so a four-digit year is not read
// as two two-digit ones. "Mmm" is tested before "mm" so that, at its "M", all three letters go to
// the month name; otherwise "M" would be copied and the "mm" after it would become digits.
QString layoutDateText(QDate date, int layout) {
    if (!date.isValid() || layout < 0 || layout > kMonthNameLayout) return {};
    const QString& pattern = asciiDateLayouts()[layout];
    // Keeps the last two digits, zero-padded: 2007 gives "07" and a day of 5 gives "05".
    const auto two = [](int n) { return QString::number(n % 100).rightJustified(2, u'0'); };
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        if (rest.startsWith(u"yyyy")) {
            // Zero-padded to four digits, so year 987 becomes "0987".
            out += QString::number(date.year()).rightJustified(4, u'0');
            i += 4;
        } else if (rest.startsWith(u"yy")) {
            out += two(date.year());
            i += 2;
        } else if (rest.startsWith(u"dd")) {
            out += two(date.day());
            i += 2;
        } else if (rest.startsWith(u"Mmm")) {
            out += QString::fromUtf16(kMonthNames[date.month() - 1]);
            i += 3;
        } else if (rest.startsWith(u"mm")) {
            out += two(date.month());
            i += 2;
        } else {
            // Any other pattern character, such as "/" or "-", is copied as it is.
            out += pattern[i];
            ++i;
        }
    }
    return out;
}

// Scans all eleven lists without stopping, so the later one wins. For example, with Data in lists
// 3 and 7 the result is 7; a kind no list selects gives 0.
int AsciiModel::columnOf(AsciiField kind) const {
    int column = 0;
    for (int i = 0; i < kAsciiFieldLists; ++i)
        if (fields[static_cast<std::size_t>(i)] == kind) column = i + 1;
    return column;
}

// A field after the first Blank is never exported, even when it is not Blank itself.
std::vector<AsciiField> AsciiModel::exportedFields() const {
    std::vector<AsciiField> out;
    for (AsciiField f : fields) {
        if (f == AsciiField::Blank) break;
        out.push_back(f);
    }
    return out;
}

// Unlike exportedFields, this covers all eleven lists, a Blank shown as " ", each followed by the
// delimiter, including the last.
QString AsciiModel::exampleLine() const {
    QString line;
    for (AsciiField f : fields) line += (f == AsciiField::Blank ? QStringLiteral(" ") : asciiFieldToken(f)) + delimiter;
    return line;
}

// Line order: 1 operation, 2 to 12 the field texts, 13 date layout, 14 "Ticker N", 15 to 17
// create, whole basket and alarm tests, 18 extension, 19 delimiter, 20 ticker from the file name.
// readAsciiModel reads the same positions.
QByteArray asciiModelText(const AsciiModel& m) {
    QStringList lines{QString::number(m.operation)};
    for (AsciiField f : m.fields) lines << asciiFieldText(f);
    lines << asciiDateLayouts()[m.dateLayout] << "Ticker " + QString::number(m.tickerField)
          << (m.create ? "1" : "0") << (m.exportWholeBasket ? "1" : "0") << (m.alarmTests ? "1" : "0")
          << asciiExtensions()[m.extension] << QString(m.delimiter) << (m.tickerFromFileName ? "1" : "0");
    return (lines.join("\r\n") + "\r\n").toUtf8();
}

Result<AsciiModel> readAsciiModel(const QString& path, const AsciiModel& current) {
    auto read = base::readTextLines(path);
    if (!read) return read.error();
    const QStringList& lines = *read;
    const std::string file = QDir::toNativeSeparators(path).toStdString();
    if (lines.size() < 17)
        return makeError("Il Modello " + file + " ha " + std::to_string(lines.size()) +
                             " righe: ne servono almeno 17 (tipo di operazione, 11 campi, formato della data, "
                             "ticker di riferimento e tre opzioni)",
                         file);
    // line is 1-based. The message quotes the trimmed line, and the error's location is the file
    // with that line number.
    const auto bad = [&](int line, const QString& what) {
        return makeError("Il Modello " + file + ", riga " + std::to_string(line) + ": \"" +
                             lines[line - 1].trimmed().toStdString() + "\" non è " + what.toStdString(),
                         file + ", riga " + std::to_string(line));
    };
    // Returns the index of the first entry equal to the line once both are trimmed, or -1. Blank's
    // text " " trims to "", so an empty field line selects Blank.
    const auto pick = [&](int line, const QStringList& entries) -> int {
        const QString t = lines[line - 1].trimmed();
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (entries[i].trimmed() == t) return static_cast<int>(i);
        return -1;
    };
    const auto flag = [&](int line) -> std::optional<bool> {
        const QString t = lines[line - 1].trimmed();
        if (t == "1") return true;
        if (t == "0") return false;
        return std::nullopt;
    };

    AsciiModel m = current;
    const int operation = pick(1, {"0", "1", "2"});
    if (operation < 0) return bad(1, "un tipo di operazione (0, 1 o 2)");
    m.operation = operation;
    QStringList fieldTexts;
    // fieldTexts are built in enum order, so the index pick returns converts straight back to an
    // AsciiField.
    for (int k = 0; k < kAsciiFieldKinds; ++k) fieldTexts << asciiFieldText(static_cast<AsciiField>(k));
    for (int i = 0; i < kAsciiFieldLists; ++i) {
        const int k = pick(i + 2, fieldTexts);
        if (k < 0) return bad(i + 2, "un campo della lista \"Campo " + QString::number(i + 1) + ":\"");
        m.fields[static_cast<std::size_t>(i)] = static_cast<AsciiField>(k);
    }
    const int layout = pick(13, asciiDateLayouts());
    if (layout < 0) return bad(13, "un Formato Data");
    m.dateLayout = layout;
    // "Ticker 1" is index 0, stored as tickerField 1.
    const int ticker = pick(14, {"Ticker 1", "Ticker 2", "Ticker 3", "Ticker 4", "Ticker 5", "Ticker 6"});
    if (ticker < 0) return bad(14, "un Ticker di riferimento (da \"Ticker 1\" a \"Ticker 6\")");
    m.tickerField = ticker + 1;
    bool* flags[] = {&m.create, &m.exportWholeBasket, &m.alarmTests};
    for (int line = 15; line <= 17; ++line) {
        const auto on = flag(line);
        if (!on) return bad(line, "un'opzione (1 o 0)");
        *flags[line - 15] = *on;
    }
    if (lines.size() >= 18) {
        const int ext = pick(18, asciiExtensions());
        if (ext < 0) return bad(18, "un'Estensione File (*.PRN, *.CSV, *.TXT o *.*)");
        m.extension = ext;
    }
    if (lines.size() >= 19) {
        const int d = pick(19, {",", ";"});
        if (d < 0) return bad(19, "un Delimitatore dei campi (\",\" o \";\")");
        // Index 0 of the list is ",", and anything else is ";".
        m.delimiter = d == 0 ? u',' : u';';
    }
    if (lines.size() >= 20) {
        const auto on = flag(20);
        if (!on) return bad(20, "un'opzione (1 o 0)");
        m.tickerFromFileName = *on;
    }
    return m;
}

Result<void> writeAsciiModel(const QString& path, const AsciiModel& model) {
    // Passes the model text to base::writeFileAtomically for the path.
    return base::writeFileAtomically(path, asciiModelText(model));
}

}  // namespace kalviren::acquisition
