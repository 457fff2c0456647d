// The chart's fixed lists: the nine chart types, the period list with its shifts, and the dates
// "Dal:" and "Al:" computed from them.

#include "chart/charttypes.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>
#include <QString>

#include <string>
#include <vector>

namespace kalviren::chart {
namespace {

// ---- Chart types -------------------------------------------------------------------------------

TEST(ChartTypes, NineTypesInListOrderWithTheirBarAndStyle) {
    struct Row {
        const char* text;
        BarUnit unit;
        BarStyle style;
    };
    const std::vector<Row> expected = {
        {"Candlestick", BarUnit::Day, BarStyle::Candles},
        {"Lineare", BarUnit::Day, BarStyle::Line},
        {"Barre", BarUnit::Day, BarStyle::Bars},
        {"Candlestick 1 Sett.", BarUnit::Week, BarStyle::Candles},
        {"Barre 1 Sett.", BarUnit::Week, BarStyle::Bars},
        {"Candlestick 1 Mese", BarUnit::Month, BarStyle::Candles},
        {"Barre 1 Mese", BarUnit::Month, BarStyle::Bars},
        {"Candlestick 1 Anno", BarUnit::Year, BarStyle::Candles},
        {"Barre 1 Anno", BarUnit::Year, BarStyle::Bars},
    };
    ASSERT_EQ(chartTypes().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        const ChartTypeDef& t = chartTypes()[i];
        EXPECT_EQ(t.index, static_cast<int>(i));
        EXPECT_EQ(t.text, QString::fromUtf8(expected[i].text));
        EXPECT_EQ(t.unit, expected[i].unit);
        EXPECT_EQ(t.style, expected[i].style);
        // The model files store the text; it must lead back to the same entry.
        EXPECT_EQ(chartTypeIndex(t.text), t.index);
        EXPECT_EQ(&chartType(t.index), &t);
    }
}

TEST(ChartTypes, LookupTrimsTheTextAndFallsBackOutsideTheList) {
    EXPECT_EQ(chartTypeIndex("  Barre 1 Mese \t"), 6);
    EXPECT_EQ(chartTypeIndex("lineare"), -1);  // the texts are matched as written
    EXPECT_EQ(chartTypeIndex(""), -1);
    EXPECT_EQ(chartTypeIndex("Candlestick 2 Sett."), -1);
    EXPECT_EQ(chartType(-1).index, 0);
    EXPECT_EQ(chartType(9).index, 0);
    EXPECT_EQ(chartType(8).text, "Barre 1 Anno");
}

// ---- Periods -----------------------------------------------------------------------------------

// The period in months read back from its text: "N Mese/Mesi" is N, "N Anno/Anni" is 12·N.
int monthsOfText(const QString& text) {
    const QRegularExpression re("^(\\d+) (Mese|Mesi|Anno|Anni)$");
    const auto m = re.match(text);
    if (!m.hasMatch()) return -1;
    const int n = m.captured(1).toInt();
    return m.captured(2).startsWith("Ann") ? 12 * n : n;
}

TEST(Periods, EighteenEntriesWithoutSevenOrNineYears) {
    const std::vector<QString> texts = {"1 Mese", "2 Mesi", "3 Mesi", "4 Mesi", "5 Mesi", "6 Mesi",
                                        "7 Mesi", "8 Mesi", "9 Mesi", "10 Mesi", "1 Anno", "2 Anni",
                                        "3 Anni", "4 Anni", "5 Anni", "6 Anni", "8 Anni", "10 Anni"};
    ASSERT_EQ(periods().size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(periods()[i].text, texts[i]);
        EXPECT_EQ(periodIndex(texts[i]), static_cast<int>(i));
    }
    EXPECT_EQ(periodIndex("7 Anni"), -1);
    EXPECT_EQ(periodIndex("9 Anni"), -1);
    EXPECT_EQ(periodIndex(" 1 Anno "), 10);
    EXPECT_EQ(periods()[kDefaultPeriod].text, "6 Mesi");
}

// Each entry's months follow its text, and its shift is half the period rounded down to a whole
// unit: two weeks for one month, whole months up to a year, whole years above it.
TEST(Periods, MonthsAndShiftsFollowTheText) {
    for (const PeriodDef& p : periods()) {
        SCOPED_TRACE(p.text.toStdString());
        EXPECT_EQ(p.months, monthsOfText(p.text));
        if (p.months == 1) {
            EXPECT_EQ(p.shiftWeeks, 2);
            EXPECT_EQ(p.shiftMonths, 0);
        } else if (p.months < 12) {
            EXPECT_EQ(p.shiftWeeks, 0);
            EXPECT_EQ(p.shiftMonths, p.months / 2);  // 3 Mesi: 1, 7 Mesi: 3
        } else if (p.months == 12) {
            EXPECT_EQ(p.shiftWeeks, 0);
            EXPECT_EQ(p.shiftMonths, 6);  // half a year is a whole number of months
        } else {
            const int years = p.months / 12;
            EXPECT_EQ(p.shiftWeeks, 0);
            EXPECT_EQ(p.shiftMonths, 12 * (years / 2));  // 3 Anni: 1 year, 10 Anni: 5 years
        }
    }
}

TEST(Periods, StartIsTheEndMinusThePeriod) {
    struct Case {
        const char* name;
        QDate end;
        const char* period;
        QDate start;
    };
    const std::vector<Case> cases = {
        {"three months", QDate(2024, 5, 15), "3 Mesi", QDate(2024, 2, 15)},
        {"month end into a leap February", QDate(2024, 3, 31), "1 Mese", QDate(2024, 2, 29)},
        {"month end into a common February", QDate(2023, 3, 31), "1 Mese", QDate(2023, 2, 28)},
        {"one year back from 29 February", QDate(2024, 2, 29), "1 Anno", QDate(2023, 2, 28)},
        {"ten years", QDate(2024, 5, 15), "10 Anni", QDate(2014, 5, 15)},
        {"eight years", QDate(2024, 1, 31), "8 Anni", QDate(2016, 1, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(periodStart(c.end, periodIndex(c.period)), c.start);
    }
    EXPECT_FALSE(periodStart(QDate(), 0).isValid());
    EXPECT_FALSE(periodStart(QDate(2024, 5, 15), -1).isValid());
    EXPECT_FALSE(periodStart(QDate(2024, 5, 15), 18).isValid());
}

TEST(Periods, ShiftMovesTheEndByHalfThePeriod) {
    struct Case {
        const char* name;
        QDate end;
        const char* period;
        int direction;
        QDate shifted;
    };
    const std::vector<Case> cases = {
        {"one month back: two weeks", QDate(2024, 5, 15), "1 Mese", -1, QDate(2024, 5, 1)},
        {"one month forward: two weeks", QDate(2024, 5, 15), "1 Mese", +1, QDate(2024, 5, 29)},
        {"three months: one month", QDate(2024, 5, 15), "3 Mesi", +1, QDate(2024, 6, 15)},
        {"two months from a month end", QDate(2024, 1, 31), "2 Mesi", +1, QDate(2024, 2, 29)},
        {"one year back from 29 February", QDate(2024, 2, 29), "1 Anno", -1, QDate(2023, 8, 29)},
        {"three years: one year", QDate(2024, 1, 31), "3 Anni", +1, QDate(2025, 1, 31)},
        {"ten years: five years", QDate(2024, 6, 30), "10 Anni", -1, QDate(2019, 6, 30)},
        {"not limited to today", QDate(2099, 12, 1), "6 Mesi", +1, QDate(2100, 3, 1)},
        {"no direction", QDate(2024, 5, 15), "6 Mesi", 0, QDate(2024, 5, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shiftedEnd(c.end, periodIndex(c.period), c.direction), c.shifted);
    }
    EXPECT_EQ(shiftedEnd(QDate(2024, 5, 15), 18, +1), QDate(2024, 5, 15));
    EXPECT_FALSE(shiftedEnd(QDate(), 0, +1).isValid());
}

// The window shifts "Al:" and then sets "Dal:" from it: both dates move by one month each time.
// The chart opens on today, or on the last value of an archive that stops before today.
TEST(Periods, TheRangeEndsAtTheLastValueWhenItIsOlderThanToday) {
    struct Case {
        const char* name;
        QDate today, last, end;
    };
    const QDate today(2024, 5, 20);
    const std::vector<Case> cases = {
        {"stale archive", today, QDate(2019, 3, 15), QDate(2019, 3, 15)},
        {"up to date", today, today, today},
        {"values after today", today, QDate(2024, 5, 31), today},
        {"no values", today, QDate(), today},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rangeEnd(c.today, c.last), c.end) << c.name;
    }
    // "6 Mesi" counted back from that end.
    EXPECT_EQ(periodStart(rangeEnd(today, QDate(2019, 3, 15)), kDefaultPeriod), QDate(2018, 9, 15));
}

TEST(Periods, ThreeMonthsShiftedForwardTwiceMovesBothDatesAMonthEachTime) {
    const int p = periodIndex("3 Mesi");
    QDate end(2024, 5, 15);
    EXPECT_EQ(periodStart(end, p), QDate(2024, 2, 15));
    end = shiftedEnd(end, p, +1);
    EXPECT_EQ(end, QDate(2024, 6, 15));
    EXPECT_EQ(periodStart(end, p), QDate(2024, 3, 15));
    end = shiftedEnd(end, p, +1);
    EXPECT_EQ(end, QDate(2024, 7, 15));
    EXPECT_EQ(periodStart(end, p), QDate(2024, 4, 15));
}

}  // namespace
}  // namespace kalviren::chart
