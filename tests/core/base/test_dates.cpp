// Dates as the user types and reads them: the one day-first reader every box, grid, importer and
// command line uses, the hundred years of a two-digit year, and the date texts.

#include "base/dates.h"

#include <gtest/gtest.h>

#include <vector>

namespace kalviren::base {
namespace {

TEST(Dates, ADayFirstTextReadsAsTheDayItNamesOrNotAtAll) {
    struct Case {
        const char* text;
        QDate day;  // invalid: does not read
    };
    const std::vector<Case> cases = {
        // as the boxes show it, and as it is typed
        {"15/03/2024", QDate(2024, 3, 15)},
        {" 1/2/24 ", QDate(2024, 2, 1)},
        {"5-3-1999", QDate(1999, 3, 5)},
        {"1.12.29", QDate(2029, 12, 1)},
        {"1/12/30", QDate(1930, 12, 1)},
        {"31/12/00", QDate(2000, 12, 31)},
        {"29/02/2024", QDate(2024, 2, 29)},
        // days that do not exist, and texts that are no date: never a stand-in day
        {"32/01/2024", QDate()},
        {"29/02/2023", QDate()},
        {"15/13/2024", QDate()},
        {"0/01/2024", QDate()},
        {"15/03", QDate()},
        {"15/03/2024/1", QDate()},
        {"15/03/02024", QDate()},
        {"15/03/202", QDate()},
        {"15/03/0000", QDate()},
        {"1a/03/2024", QDate()},
        {"oggi", QDate()},
        {"", QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDate> read = readDayFirstDate(QString::fromUtf8(c.text));
        ASSERT_EQ(read.has_value(), c.day.isValid());
        if (read) {
            EXPECT_EQ(*read, c.day);
        }
    }
}

TEST(Dates, TwoDigitYearsAreTheHundredYearsFrom1930) {
    EXPECT_EQ(readYear(u"30"), 1930);
    EXPECT_EQ(readYear(u"99"), 1999);
    EXPECT_EQ(readYear(u"0"), 2000);
    EXPECT_EQ(readYear(u" 29 "), 2029);
    EXPECT_EQ(readYear(u"1930"), 1930);
    EXPECT_EQ(readYear(u"2030"), 2030);
    EXPECT_EQ(readYear(u"123"), std::nullopt);
    EXPECT_EQ(readYear(u"0000"), std::nullopt);
    EXPECT_EQ(readYear(u""), std::nullopt);
}

TEST(Dates, TheTextOfADayReadsBackAsTheSameDay) {
    EXPECT_EQ(dateText(QDate(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(shortDateText(QDate(2024, 3, 5)), "05/03/24");
    EXPECT_EQ(dayText(toDaySerial(QDate(1999, 12, 31))), "31/12/1999");
    EXPECT_EQ(dateText(QDate()), "");
    for (const QDate d : {QDate(1930, 1, 1), QDate(2029, 12, 31), QDate(1899, 12, 30), QDate(2150, 6, 15)}) {
        EXPECT_EQ(readDayFirstDate(dateText(d)), d);
        if (d.year() >= 1930 && d.year() <= 2029) {
            EXPECT_EQ(readDayFirstDate(shortDateText(d)), d);
        }
    }
}

}  // namespace
}  // namespace kalviren::base
