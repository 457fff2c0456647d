// The shared helpers: database values, delimited fields, number and date texts, file names and line
// ends of a text file.

#include "base/texthelpers.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>

#include <optional>
#include <string>
#include <vector>

namespace kalviren::base {
namespace {

using test::readAll;
using test::TempFolder;
using test::writeAll;

// ---- Values for the databases ------------------------------------------------------------------

TEST(DbText, TrimsAndStoresABlankForNothing) {
    // std::optional lets one list cover both the absent value (nullopt) and a present but null
    // QString.
    struct Case {
        std::optional<QString> in;
        QString out;
    };
    // Surrounding blanks and tabs are trimmed. Anything that ends up empty, including a null
    // QString and nullopt, is stored as a single space.
    const std::vector<Case> cases = {
        {QString("  Banca Uno \t"), "Banca Uno"},
        {QString("Eni"), "Eni"},
        {QString("   "), " "},
        {QString(""), " "},
        {QString(), " "},
        {std::nullopt, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in ? QStringLiteral("\"%1\"").arg(*c.in).toStdString() : std::string("nullopt"));
        EXPECT_EQ(DbText(c.in), c.out);
        // The QString overload is checked too and must give the same result as the optional one.
        if (c.in) {
            EXPECT_EQ(DbText(*c.in), c.out);
        }
    }
}

TEST(NullDefault, ReplacesOnlyTheNullByTheKindsDefault) {
    // Only std::monostate counts as null. Text then becomes a null QString, Number an int64 zero
    // and Date 1 January 1901.
    EXPECT_EQ(NullDefault(std::monostate{}, NullKind::Text), FieldValue(QString()));
    EXPECT_EQ(NullDefault(std::monostate{}, NullKind::Number), FieldValue(std::int64_t{0}));
    EXPECT_EQ(NullDefault(std::monostate{}, NullKind::Date), FieldValue(QDate(1901, 1, 1)));

    // A value is never replaced, whatever the kind asked for.
    const std::vector<FieldValue> values = {QString("x"), QString(), std::int64_t{7}, 2.5, QDate(2004, 1, 5)};
    for (const FieldValue& v : values) {
        for (NullKind k : {NullKind::Text, NullKind::Number, NullKind::Date}) EXPECT_EQ(NullDefault(v, k), v);
    }
}

// ---- Delimited lines ---------------------------------------------------------------------------

TEST(GetField, SplitsOnTheDelimiterAndDropsQuotes) {
    const QString line = R"("FIAT","Fiat S.p.A.",12.5)";
    struct Case {
        QString text;
        int n;
        QChar delimiter;
        QString out;
    };
    // Fields are numbered from 1, so 0 and any number past the last field give an empty text.
    // Quotes are removed wherever they stand and do not protect a delimiter, so in "a,b",c field 2
    // is b.
    const std::vector<Case> cases = {
        {line, 1, u',', "FIAT"},
        {line, 2, u',', "Fiat S.p.A."},
        {line, 3, u',', "12.5"},
        {line, 5, u',', ""},  // beyond the last field
        {line, 0, u',', ""},
        {"a;;c", 2, u';', ""},
        {"a;;c", 3, u';', "c"},
        {"a,b;c", 2, u';', "c"},  // only the delimiter asked for splits
        {R"("a,b",c)", 2, u',', "b"},  // a quote is dropped, it does not protect the comma
        {R"(x"y"z)", 1, u',', "xyz"},
        {"", 1, u',', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " #" + std::to_string(c.n));
        EXPECT_EQ(GetField(c.text, c.n, c.delimiter), c.out);
    }
}

TEST(GetField, KeepsTwentyOneFieldsAndDropsTheRest) {
    QStringList parts;
    // The pipe-joined line has 23 fields, named f1 to f23 so the text itself shows which field
    // came back.
    for (int i = 1; i <= 23; ++i) parts << QString("f%1").arg(i);
    const QString line = parts.join(u'|');
    EXPECT_EQ(GetField(line, 1, u'|'), "f1");
    EXPECT_EQ(GetField(line, 21, u'|'), "f21");
    // Only the first 21 fields can be read: fields 22 and 23 come back empty even though the line
    // has them.
    EXPECT_EQ(GetField(line, 22, u'|'), "");
    EXPECT_EQ(GetField(line, 23, u'|'), "");
}

// ---- Numbers -----------------------------------------------------------------------------------

TEST(NormalizeNumberText, TheRightmostSeparatorIsTheDecimalOne) {
    struct Case {
        QString in;
        QString out;
    };
    // Quotes, blanks, apostrophes, semicolons, percent signs and the lira L are removed. If both
    // separators appear, the rightmost becomes the decimal point and the other is dropped:
    // "1.234,56" gives "1234.56". With one kind only, every separator becomes a dot: "1,234,567"
    // gives "1.234.567".
    const std::vector<Case> cases = {
        {"1.234,56", "1234.56"},
        {"1,234.56", "1234.56"},
        // one kind of separator used for thousands only: the last one is read as the decimal one
        {"1.234.567", "1.234.567"},
        {"1,234,567", "1.234.567"},
        {"12,5", "12.5"},
        {"12.5", "12.5"},
        {"-0,75%", "-0.75"},
        {"3.5%", "3.5"},
        {" \"1 234\" ", "1234"},
        {"L. 1.500", ".1.500"},  // the lira sign goes, its dot stays: not a number, and we say so below
        {"L 1500;", "1500"},
        {"'12'", "12"},
        {"1500", "1500"},
        {"", ""},
        {"n.d.", "n.d."},  // other characters are kept as they are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(NormalizeNumberText(c.in), c.out);
    }
}

TEST(ParseNumberText, ReadsTheWholeNormalizedTextOrNothing) {
    struct Case {
        QString in;
        std::optional<double> out;
    };
    // The whole normalized text must read as one finite double. Two dots, a doubled sign, trailing
    // letters, inf, nan and an out-of-range 1e999 all give nullopt.
    const std::vector<Case> cases = {
        {"1.234,56", 1234.56},
        {"1,234.56", 1234.56},
        {"-2,5%", -2.5},
        {"+0.52%", 0.52},
        {"\"15\"", 15.0},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+-3", std::nullopt},
        {"12abc", std::nullopt},
        {"1.234.567", std::nullopt},
        {"L. 1.500", std::nullopt},
        {"n.d.", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(parseNumberText(c.in), c.out);
    }
}

TEST(ParseNumberText, DoesNotDependOnTheLocale) {
    const QLocale saved;
    // Italian uses the comma as its decimal separator. The results must not change when it is the
    // default, because the reader ignores the locale.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(parseNumberText(u"1.234,5"), 1234.5);
    EXPECT_EQ(parseNumberText(u"1234.5"), 1234.5);
    // EXPECT does not return on failure, so the saved default locale is always restored for the
    // tests that follow.
    QLocale::setDefault(saved);
}

// ---- Dates -------------------------------------------------------------------------------------

TEST(ParseDateText, ReadsBothFormsAndRefusesEverythingElse) {
    struct Case {
        QString in;
        std::optional<QDate> out;
    };
    // Month names of three letters in Italian or English, in any case, are read day first.
    // Two-digit numeric months with dashes are also day first, while slashes put the month first.
    // A two-digit year falls in 1930 to 2029. Anything else gives nullopt, never today's date.
    const std::vector<Case> cases = {
        {"5-JAN-04", QDate(2004, 1, 5)},
        {"05-GEN-2004", QDate(2004, 1, 5)},
        {"5-jan-04", QDate(2004, 1, 5)},
        {"31-Dic-1999", QDate(1999, 12, 31)},
        {"05-01-2004", QDate(2004, 1, 5)},
        {" 5 - MAG - 04 ", QDate(2004, 5, 5)},
        {"1/31/2004", QDate(2004, 1, 31)},  // month first
        {"12/1/04", QDate(2004, 12, 1)},
        {"2/29/2004", QDate(2004, 2, 29)},
        // two-digit years: 1930 to 2029
        {"1-JAN-29", QDate(2029, 1, 1)},
        {"1-JAN-30", QDate(1930, 1, 1)},
        {"1-JAN-00", QDate(2000, 1, 1)},
        {"1/1/99", QDate(1999, 1, 1)},
        // not a date: nothing, never today
        {"31/1/2004", std::nullopt},  // month 31
        {"2/30/2004", std::nullopt},
        {"2/29/2003", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"5-1-2004", std::nullopt},  // a one-character month is not a month
        {"5-XYZ-2004", std::nullopt},
        {"5-JANUARY-2004", std::nullopt},
        {"32-JAN-2004", std::nullopt},
        {"5-JAN", std::nullopt},
        {"1/2004", std::nullopt},
        {"5-JAN-204", std::nullopt},
        {"5-JAN-2004-x", std::nullopt},
        {"1/31/2004 10:30", std::nullopt},
        {"2004-01-05", std::nullopt},  // day first only
        {"a/b/c", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(ParseDateText(c.in), c.out);
    }
}

TEST(MonthNumber, TwoCharactersStayOtherwiseTheNameIsLookedUp) {
    struct Case {
        QString in;
        QString out;
    };
    // A two-character input is returned unchanged, even a non-number like "xy". Three-letter names
    // map to "01" to "12". Any other length gives an empty text.
    const std::vector<Case> cases = {
        {"03", "03"}, {"3", ""},     {"xy", "xy"},  {"GEN", "01"}, {"jan", "01"}, {"Feb", "02"},
        {"MAR", "03"}, {"APR", "04"}, {"MAG", "05"}, {"MAY", "05"}, {"GIU", "06"}, {"JUN", "06"},
        {"LUG", "07"}, {"JUL", "07"}, {"AGO", "08"}, {"AUG", "08"}, {"SET", "09"}, {"SEP", "09"},
        {"OTT", "10"}, {"OCT", "10"}, {"NOV", "11"}, {"DIC", "12"}, {"dec", "12"}, {"GENNAIO", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(MonthNumber(c.in), c.out);
    }
}

// ---- File names --------------------------------------------------------------------------------

TEST(FileNames, CleanAndLastPart) {
    // Slash and backslash become "-", "*" becomes "+" and "?" becomes "_". Dots, blanks and
    // brackets are kept.
    EXPECT_EQ(CleanFileName(u"A/B\\C*D?E.txt"), "A-B-C+D_E.txt");
    EXPECT_EQ(CleanFileName(u"Eni S.p.A. (MI)"), "Eni S.p.A. (MI)");

    struct Case {
        QString in;
        QString out;
    };
    // Both separators are honoured, whichever comes last, and a path ending in a separator gives
    // an empty name.
    const std::vector<Case> cases = {
        {"C:\\QRS\\All.csv", "All.csv"},
        {"/home/anna/Quote/F1.dat", "F1.dat"},
        {"Modelli\\sub/mio.mgr", "mio.mgr"},
        {"Modelli/sub\\mio.mgr", "mio.mgr"},
        {"Kalviren.ini", "Kalviren.ini"},
        {"C:\\QRS\\", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(FileNameOfPath(c.in), c.out);
    }
}

TEST(NormalizeLineEnds, EndsEveryLineWithCrLf) {
    struct Case {
        const char* name;
        QByteArray in;
        QByteArray out;
    };
    // A lone CR is removed rather than turned into a line end. A last line without LF gains CRLF.
    // Bytes outside ASCII pass through untouched.
    const std::vector<Case> cases = {
        {"LF", "a\nbb\n", "a\r\nbb\r\n"},
        {"CR LF", "a\r\nbb\r\n", "a\r\nbb\r\n"},
        {"mixed, last line without LF", "a\r\nb\nlast", "a\r\nb\r\nlast\r\n"},
        {"empty lines kept", "a\n\n\nb\n", "a\r\n\r\n\r\nb\r\n"},
        {"lone CR dropped", "a\rb\n", "ab\r\n"},
        {"other bytes untouched", "caf\xe9;1,5\n\xc3\xa8", "caf\xe9;1,5\r\n\xc3\xa8\r\n"},
        {"empty file", "", ""},
    };
    // One file is rewritten for every case, so each case starts from the bytes writeAll just put
    // there.
    TempFolder tmp;
    const QString path = tmp.file("quote.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path, c.in);
        ASSERT_TRUE(NormalizeLineEnds(path).ok());
        EXPECT_EQ(readAll(path), c.out);
        // The ".New" file is only a temporary: after a success it must no longer exist.
        EXPECT_FALSE(QFile::exists(path + ".New"));
    }
}

TEST(NormalizeLineEnds, AFailureLeavesTheFileAsItWas) {
    TempFolder tmp;
    // A missing file is an error whose message names the file, and the call must not create it.
    const Result<void> missing = NormalizeLineEnds(tmp.file("manca.txt"));
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("manca.txt"), std::string::npos);
    EXPECT_FALSE(QFile::exists(tmp.file("manca.txt")));

    // The ".New" name is taken by a folder: the new contents cannot be written.
    const QString path = tmp.file("dati.txt");
    writeAll(path, "a\nb");
    // A folder holding the ".New" name blocks the new contents from being written.
    ASSERT_TRUE(QDir().mkdir(path + ".New"));
    const Result<void> blocked = NormalizeLineEnds(path);
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error().where, path.toStdString());
    // The error's where field is the target path, and the original bytes stay unchanged, with the
    // lone LF still in place.
    EXPECT_EQ(readAll(path), "a\nb");
}

}  // namespace
}  // namespace kalviren::base
