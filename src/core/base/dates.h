#pragma once
// Dates as the databases store them: whole days counted from 30/12/1899 (day 0, the zero date),
// and date-times as the day plus the fraction of the day; and dates as the user types and reads
// them, day first. Every box, grid, importer and command line of the program reads a typed date
// with readDayFirstDate and writes one with dateText, so they all take and show the same forms:
//   readDayFirstDate("15/3/24") == 15/03/2024, readDayFirstDate("01-02-1999") == 01/02/1999,
//   readDayFirstDate("32/01/2024") == nullopt;  dateText(15/03/2024) == "15/03/2024".

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace kalviren::base {

inline QDate zeroDate() { return QDate(1899, 12, 30); }

inline std::int64_t toDaySerial(QDate d) {
    return d.isValid() ? d.toJulianDay() - zeroDate().toJulianDay() : 0;
}

inline QDate fromDaySerial(std::int64_t serial) { return QDate::fromJulianDay(zeroDate().toJulianDay() + serial); }

inline double toDateTimeSerial(const QDateTime& dt) {
    const auto day = static_cast<double>(toDaySerial(dt.date()));
    return day + static_cast<double>(dt.time().msecsSinceStartOfDay()) / 86'400'000.0;
}

// The same day and month `years` earlier; 29 February becomes 28 February in a common year.
inline QDate yearsBefore(QDate d, int years) {
    const int y = d.year() - years;
    const int day = std::min(d.day(), QDate(y, d.month(), 1).daysInMonth());
    return QDate(y, d.month(), day);
}

// The year of a typed or imported date part of digits only (blanks around it ignored): one or two
// digits are the hundred years 1930-2029 ("29" is 2029, "30" is 1930); four digits are the year as
// written (0 refused); nullopt for anything else.
std::optional<int> readYear(QStringView part);

// A date typed day first: day, month and year separated by "/", "-" or "."; one or two digits for
// the day and the month, a year as readYear reads it; blanks around the text ignored. nullopt for
// anything else, a day that does not exist included: never a stand-in day.
std::optional<QDate> readDayFirstDate(QStringView text);

// "dd/mm/yyyy" and "dd/mm/yy"; empty for an invalid date.
QString dateText(QDate d);
QString shortDateText(QDate d);
// dateText of a day serial.
inline QString dayText(std::int64_t serial) { return dateText(fromDaySerial(serial)); }

}  // namespace kalviren::base
