// The colour values of the configuration file and the tables of style names and codes.

#include "app/config.h"
#include "app/styles.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace kalviren::app {
namespace {

// ---- Colours -----------------------------------------------------------------------------------

TEST(Colours, TextAndPackedValue) {
    // The text is three comma-separated numbers read as red, green and blue, in that order.
    EXPECT_EQ(ParseColour(u"192,128,64"), (Rgb{192, 128, 64}));
    // A fourth comma-separated part does not become a fourth channel: the expected blue value is
    // 34, not 3.
    EXPECT_EQ(ParseColour(u"1,2,3,4"), (Rgb{1, 2, 34}));  // the configuration file's rule
    // An empty text yields black rather than a failure.
    EXPECT_EQ(ParseColour(u""), (Rgb{0, 0, 0}));

    // red in the low byte: 0x403080 is blue 0x40, green 0x30, red 0x80
    EXPECT_EQ(ColourToRgb(0x403080u), (Rgb{0x80, 0x30, 0x40}));
    // 16777215 is 0xFFFFFF, so all three bytes are set and every channel is 255.
    EXPECT_EQ(ColourToRgb(16777215u), (Rgb{255, 255, 255}));
    EXPECT_EQ(ColourToRgb(0u), (Rgb{0, 0, 0}));
    // The low byte 0xFF gives red 255. The top byte is above bit 23, so it is dropped and blue
    // stays 0.
    EXPECT_EQ(ColourToRgb(0xFF0000FFu), (Rgb{255, 0, 0}));  // bits above 23 ignored
}

// ---- Style tables ------------------------------------------------------------------------------

TEST(StyleTables, NamesGiveTheirCodesAndEverythingElseTheDefault) {
    // A plain function pointer taking QStringView lets one case list cover all six name-to-code
    // lookups.
    struct Case {
        int (*code)(QStringView);
        const char* name;
        int out;
    };
    // Case does not matter ("grossa e sottile" and "SINGOLA" both match), but the whole name must
    // match: a trailing blank, a doubled blank or an unlisted name gives the default 0.
    const std::vector<Case> cases = {
        {BorderTypeCode, "SINGOLA", 1},
        {BorderTypeCode, "grossa e sottile", 4},
        {BorderTypeCode, "TRIPLA", 0},
        {LegendPositionCode, "BASSO A DESTRA", 7},
        {LegendPositionCode, "Personalizzata", 8},
        {LegendPositionCode, "ALTO ", 0},  // whole names only
        {TickExtensionCode, "ESTERNA", 3},
        {TickExtensionCode, "", 0},
        {LineEndCode, "appuntiti", 2},
        {LineEndCode, "TONDI", 0},
        {LineStyleCode, "CONTINUA", 1},
        {LineStyleCode, "TRATTO QUADRATINO QUADRATINO", 8},
        {LineStyleCode, "TRATTO", 0},
        {MarkerCode, "X", 2},
        {MarkerCode, "sfera tridimensionale", 14},
        {MarkerCode, "CERCHIO  PIENO", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The names are plain ASCII, so fromLatin1 builds the same text the lookup compares
        // against.
        EXPECT_EQ(c.code(QString::fromLatin1(c.name)), c.out);
    }
}

TEST(StyleTables, ReverseListsAreInCodeOrderAndReadBack) {
    // first is the code of the first entry, and size is the number of names expected in the list.
    struct Table {
        const char* what;
        std::span<const StyleName> names;
        int (*code)(QStringView);
        int first;
        std::size_t size;
    };
    // Only the line-style list starts at code 1; every other list starts at 0.
    const std::vector<Table> tables = {
        {"border", borderTypeNames(), BorderTypeCode, 0, 5},
        {"legend", legendPositionNames(), LegendPositionCode, 0, 9},
        {"ticks", tickExtensionNames(), TickExtensionCode, 0, 4},
        {"ends", lineEndNames(), LineEndCode, 0, 3},
        {"style", lineStyleNames(), LineStyleCode, 1, 8},
        {"marker", markerNames(), MarkerCode, 0, 15},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.what);
        // A wrong size aborts the whole test, not just this table, because ASSERT returns from the
        // test body.
        ASSERT_EQ(t.names.size(), t.size);
        for (std::size_t i = 0; i < t.names.size(); ++i) {
            EXPECT_EQ(t.names[i].code, t.first + static_cast<int>(i)) << t.names[i].name;
            // Each listed name, fed back into its lookup, must give the code it is listed with.
            EXPECT_EQ(t.code(QString::fromLatin1(t.names[i].name)), t.names[i].code) << t.names[i].name;
        }
    }
}

TEST(StyleTables, LineWidthByIndex) {
    // Index 2 is 30, skipping 20, so the table cannot be computed as ten times the index.
    const std::vector<int> expected = {0, 10, 30, 40, 50, 60, 70, 80, 90};  // index 2 is 30, not 20
    for (int i = 0; i < 9; ++i) EXPECT_EQ(LineWidthCode(i), expected[static_cast<std::size_t>(i)]) << i;
    // Indexes below 0 and above 8 fall outside the nine entries and give 0.
    EXPECT_EQ(LineWidthCode(-1), 0);
    EXPECT_EQ(LineWidthCode(9), 0);
    // The span returned by lineWidthCodes holds the same nine values in index order.
    EXPECT_EQ(std::vector<int>(lineWidthCodes().begin(), lineWidthCodes().end()), expected);
}

}  // namespace
}  // namespace kalviren::app
