// Page lists and the ticker map of the quote downloads.

#include "app/pagelists.h"

#include <gtest/gtest.h>

using namespace kalviren::app;

// The cases pin how splitPageListLine treats quotes and runs of semicolons. A doubled ";" is no
// separator: it puts one ";" at the start of the next field, so "3;;Desc" gives "3" and ";Desc",
// and a tripled one gives ";;Desc". An empty line still gives one empty field.
TEST(PageList, SplittingRules) {
    struct Case {
        const char* name;
        QString line;
        QStringList fields;
    };
    const std::vector<Case> cases = {
        {"four plain fields", "3;Titoli del Midex;midex.htm;http://a/b", {"3", "Titoli del Midex", "midex.htm", "http://a/b"}},
        {"quotes removed", "\"3\";\"Desc\";f;a", {"3", "Desc", "f", "a"}},
        {";; puts a ; at the start of the next field", "3;;Desc;f;a", {"3", ";Desc", "f", "a"}},
        {";;; puts two", "3;;;Desc", {"3", ";;Desc"}},
        {"empty line", "", {""}},
        {"trailing ; opens an empty field", "1;a;", {"1", "a", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitPageListLine(c.line), c.fields) << c.name;

    // Twenty-five fields, "1;2;…;25;", are built so the cap shows. Only the first twenty come
    // back, and the last of them is "20".
    QString many;
    for (int i = 1; i <= 25; ++i) many += QString::number(i) + ";";
    const QStringList twenty = splitPageListLine(many);
    ASSERT_EQ(twenty.size(), 20);
    EXPECT_EQ(twenty.last(), "20") << "text beyond the twentieth field is dropped";
}

// The header numbered 0, the line whose first field is not a number and the empty line give no
// record. Fields are trimmed of the blanks around them, and the ";;" rule of the splitter carries
// into the description of record 7.
TEST(PageList, RecordsFromLines) {
    const QStringList lines = {
        "0;Elenco delle pagine: numero;descrizione;file;indirizzo",
        "3 ; Titoli del Midex ;  midex.htm ; http://x/q?s=%5EMID ",
        "abc;non un numero;f;a",
        "",
        "7;;Descrizione con punto e virgola;f7.htm;http://y",
    };
    const auto list = parsePageList(lines);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].number, 3);
    EXPECT_EQ(list[0].description, "Titoli del Midex");
    EXPECT_EQ(list[0].fileName, "midex.htm");
    EXPECT_EQ(list[0].address, "http://x/q?s=%5EMID");
    EXPECT_EQ(list[1].number, 7);
    EXPECT_EQ(list[1].description, ";Descrizione con punto e virgola");
}

// Each line holds the code in its first 30 columns and the name after them. The blank line is
// dropped, while the line with no code and the line with no name still become entries.
TEST(TickerMap, LookupRules) {
    TickerMap map;
    map.appendLines({
        QStringLiteral("ENI").leftJustified(30) + "ENI.MI",
        "   ",                                            // blank: skipped
        QString(30, ' ') + "ORFANO",                      // no first column
        QStringLiteral("SOLO PRIMA COLONNA"),             // no second column: the scan ends here
        QStringLiteral("FIAT").leftJustified(30) + "F.MI",
    });
    // Four of the five lines become entries: only the blank one is dropped.
    ASSERT_EQ(map.entries().size(), 4u);
    EXPECT_EQ(map.entries()[0].code, "ENI");
    EXPECT_EQ(map.entries()[0].name, "ENI.MI");

    struct Case {
        const char* wanted;
        const char* expected;
    };
    const Case cases[] = {
        {"ENI.MI", "ENI"},
        {"eni.mi", "eni.mi"},  // the comparison is exact
        {"ORFANO", "ORFANO"},  // a match without a code gives the wanted text itself
        {"SCONOSCIUTO", "SCONOSCIUTO"},
        {"F.MI", "F.MI"},  // behind the entry without a second column
    };
    // lookup compares the wanted text with the name column and returns the code. When nothing
    // matches, or the match has an empty code, it returns the wanted text unchanged.
    for (const Case& c : cases) EXPECT_EQ(map.lookup(c.wanted), c.expected) << c.wanted;
}

// There are 2600 entries, with names C1…C2600 and codes N1…N2600. C2499 is still found but C2500
// is not, so the scan covers only the first 2499 entries.
TEST(TickerMap, ScanStopsAtEntry2499) {
    TickerMap big;
    QStringList many;
    for (int i = 1; i <= 2600; ++i) many << QStringLiteral("N%1").arg(i).leftJustified(30) + QStringLiteral("C%1").arg(i);
    big.appendLines(many);
    EXPECT_EQ(big.lookup("C2499"), "N2499");
    EXPECT_EQ(big.lookup("C2500"), "C2500") << "entries past 2499 are not searched";
    EXPECT_EQ(big.lookup("ALTRO"), "ALTRO") << "never the code of an unrelated entry";
}
