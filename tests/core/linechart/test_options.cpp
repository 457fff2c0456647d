// What the line-chart options read: integer boxes, scale bounds, the typed range, the fixed lists
// and the ".lst" files of the multiple chart.

#include "linechart/options.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace kalviren;
using namespace kalviren::linechart;

namespace {

// Typed text is trimmed, a comma reads as the decimal point and halves go to the even neighbour:
// 20.5 gives 20, 21.5 gives 22, 0.5 gives 0, -2.5 gives -2 and "1,5" gives 2. Only results in
// -32768..32767 are accepted, while exponents, a second point, trailing letters and blank text are
// refused.
TEST(OptionNumbers, IntegerBoxes) {
    struct Case {
        const char* text;
        std::optional<int> want;  // nullopt: refused, the setting keeps its value
    };
    const std::vector<Case> cases = {
        {"20", 20},      {"20.5", 20},        {"21.5", 22},    {"0.5", 0},       {"1.5", 2},  {"-2.5", -2},
        {"20.6", 21},    {" 7 ", 7},          {"1,5", 2},      {"32767", 32767}, {"-32768", -32768},
        {"32768", {}},   {"99999999999", {}}, {"abc", {}},     {"12abc", {}},    {"", {}},    {"  ", {}},
        {"1e3", {}},     {"2.5.1", {}},
    };
    for (const Case& c : cases) {
        // The second argument is the box's label, which every refusal message must quote along
        // with the trimmed text, as the else branch checks.
        const auto r = readOptionInteger(QString::fromLatin1(c.text), u"Numero Giorni Media Mobile 1");
        ASSERT_EQ(r.ok(), c.want.has_value()) << c.text;
        if (c.want) {
            EXPECT_EQ(*r, *c.want) << c.text;
        } else {
            EXPECT_NE(r.error().message.find("Numero Giorni Media Mobile 1"), std::string::npos) << r.error().message;
            EXPECT_NE(r.error().message.find(QString::fromLatin1(c.text).trimmed().toStdString()), std::string::npos);
        }
    }
}

// Unlike the integer boxes, the longest leading number is taken and the rest ignored: "12.5abc" is
// 12.5, "-3e2x" is -300, "1e" stops before the bare exponent and gives 1, and "4,5" stops at the
// comma and gives 4. 1e39 lies beyond the largest float, about 3.4e38, so it is refused.
TEST(OptionNumbers, ScaleBoundsReadTheLeadingNumber) {
    struct Case {
        const char* text;
        std::optional<float> want;
    };
    const std::vector<Case> cases = {
        {"12.5", 12.5f}, {"12.5abc", 12.5f}, {"  3", 3.0f}, {"-3e2x", -300.0f}, {"7.", 7.0f},
        {".5", 0.5f},    {"1e", 1.0f},       {"4,5", 4.0f}, {"+2", 2.0f},
        // Letters only are refused rather than read as 0; so is a number no float holds.
        {"abc", {}},     {"", {}},           {"-", {}},     {"1e39", {}},
    };
    for (const Case& c : cases) {
        const auto r = readScaleBound(QString::fromLatin1(c.text), u"Valore Massimo della Scala Y:");
        ASSERT_EQ(r.ok(), c.want.has_value()) << c.text;
        if (c.want) {
            EXPECT_FLOAT_EQ(*r, *c.want) << c.text;
        } else {
            EXPECT_NE(r.error().message.find("Valore Massimo della Scala Y:"), std::string::npos);
        }
    }
}

// Dates are day/month/year with surrounding spaces trimmed, "5/3/24" reads as 05/03/2024, and a
// range whose start and end are the same day is accepted.
TEST(OptionRange, TypedDatesAreParsedAndChecked) {
    const auto good = readRangeDates(u"01/02/2020", u" 31/01/2024 ");
    ASSERT_TRUE(good.ok()) << good.error().message;
    EXPECT_EQ(good->from, QDate(2020, 2, 1));
    EXPECT_EQ(good->to, QDate(2024, 1, 31));

    const auto sameDay = readRangeDates(u"5/3/24", u"05/03/2024");
    ASSERT_TRUE(sameDay.ok());

    struct Case {
        const char* from;
        const char* to;
        const char* inMessage;
    };
    // Each refusal's message is checked for a telling fragment: the word for a start after the
    // end, the offending text in quotes for an unreadable date, and the start's name for an empty
    // one.
    const std::vector<Case> refused = {
        {"01/02/2024", "31/01/2024", "successiva"},
        {"32/01/2024", "01/02/2024", "\"32/01/2024\""},
        {"01/01/2024", "domani", "\"domani\""},
        {"", "01/02/2024", "inizio"},
    };
    for (const Case& c : refused) {
        const auto r = readRangeDates(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        ASSERT_FALSE(r.ok()) << c.from << " " << c.to;
        EXPECT_NE(r.error().message.find(c.inMessage), std::string::npos) << r.error().message;
    }
    // An invalid QDate is refused by the range check itself, not only by the text reader.
    EXPECT_FALSE(checkRange(QDate(), QDate(2024, 1, 1)).ok());
}

// Stored names match entries without regard to case. A name a list lacks falls to a fixed entry of
// that list: "IN MEZZO" and the empty string go to index 8, PERSONALIZZATA, and the net change
// selects index 1, the total change, among the multiple chart's quantities.
TEST(OptionLists, StoredNamesSelectEntries) {
    struct Case {
        std::span<const char* const> list;
        const char* stored;
        int index;
        const char* entry;
    };
    const std::vector<Case> cases = {
        {studyQuantityEntries(), "valore", 0, "VALORE"},
        {studyQuantityEntries(), "Differenza % Netta", 2, "DIFFERENZA % NETTA"},
        {legendPositionEntries(), "alto a destra", 2, "ALTO A DESTRA"},
        {legendPositionEntries(), "IN MEZZO", 8, "PERSONALIZZATA"},
        {legendPositionEntries(), "", 8, "PERSONALIZZATA"},
        {missingEntries(), "lineari", 2, "LINEARI"},
        {multipleQuantityEntries(), "DIFFERENZA % NETTA", 1, "DIFFERENZA % TOTALE"},
        {lineStyleEntries(), "tratto punto", 3, "TRATTO PUNTO"},
        {borderKindEntries(), "ROTONDA", 4, "GROSSA E SOTTILE"},
    };
    for (const Case& c : cases) {
        const int i = listIndex(c.list, QString::fromLatin1(c.stored));
        EXPECT_EQ(i, c.index) << c.stored;
        EXPECT_EQ(listEntry(c.list, i), QString::fromLatin1(c.entry)) << c.stored;
    }
    // An index past the end still yields an entry rather than failing.
    EXPECT_EQ(listEntry(tickKindEntries(), 99), QStringLiteral("ESTERNA"));
    EXPECT_EQ(lineEndEntries().size(), 3u);
}

// Twelve rows of old contents, each with its own red value, so a test can tell rows that were
// overwritten from rows left alone.
std::array<app::MultipleChartSecurity, 12> filledRows() {
    std::array<app::MultipleChartSecurity, 12> rows;
    for (int i = 0; i < 12; ++i) {
        rows[static_cast<std::size_t>(i)] = {QStringLiteral("OLD%1").arg(i), QStringLiteral("Vecchio %1").arg(i),
                                             app::Rgb{std::int16_t(i), 2, 3}};
    }
    return rows;
}

TEST(SecurityLists, BlankAndSemicolonLessLinesAreSkipped) {
    // Four lines: MIB30;ENI, a blank line, a line without ";", MIB30;FIAT: rows M1 and M2 only.
    const auto listed = parseSecurityList({"MIB30;ENI", "   ", "SENZA PUNTO E VIRGOLA", "MIB30;FIAT"});
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], (ListedSecurity{"MIB30", "ENI"}));
    EXPECT_EQ(listed[1], (ListedSecurity{"MIB30", "FIAT"}));

    auto rows = filledRows();
    applySecurityList(listed, rows);
    EXPECT_EQ(rows[0].nome, "ENI");
    EXPECT_EQ(rows[1].gestore, "MIB30");
    EXPECT_EQ(rows[1].nome, "FIAT");
    EXPECT_EQ(rows[2].nome, "Vecchio 2");  // rows after the listed ones keep their contents
    EXPECT_EQ(rows[0].colore, (app::Rgb{0, 2, 3}));  // colours are not in the file

    // Only the first ";" splits; a line of ";" alone is an empty row; lines after twelve are ignored.
    QStringList many = {"A;B;C", ";"};
    for (int i = 0; i < 15; ++i) many << QStringLiteral("G;N%1").arg(i);
    // Slots 0 and 1 go to the first two lines, so only N0 to N9 fit in the remaining ten and N10
    // to N14 are dropped.
    const auto twelve = parseSecurityList(many);
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(twelve[0], (ListedSecurity{"A", "B;C"}));
    EXPECT_EQ(twelve[1], (ListedSecurity{"", ""}));
    EXPECT_EQ(twelve[11].nome, "N9");
}

// Each of the twelve rows is written as gestore;nome ended by CRLF, the last one included, so the
// file holds exactly twelve CRLFs. An emptied row still takes its line as a bare ";" and reads
// back empty.
TEST(SecurityLists, SavedFileReadsBack) {
    test::TempFolder dir;
    auto rows = filledRows();
    rows[3].gestore.clear();
    rows[3].nome.clear();
    const QString path = dir.file("lista.lst");
    ASSERT_TRUE(writeSecurityList(path, rows).ok());

    const QByteArray bytes = test::readAll(path);
    EXPECT_TRUE(bytes.startsWith("OLD0;Vecchio 0\r\nOLD1;Vecchio 1\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n;\r\n"));  // the empty row M4
    EXPECT_EQ(bytes.count("\r\n"), 12);

    const auto back = readSecurityList(path);
    ASSERT_TRUE(back.ok());
    std::array<app::MultipleChartSecurity, 12> read;
    applySecurityList(*back, read);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(read[i].gestore, rows[i].gestore) << i;
        EXPECT_EQ(read[i].nome, rows[i].nome) << i;
    }
    // A file that does not exist is an error, not an empty list.
    EXPECT_FALSE(readSecurityList(dir.file("manca.lst")).ok());
}

}  // namespace
