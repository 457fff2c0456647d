#pragma once
// Dates as the databases store them: whole days counted from 30/12/1899 (day 0, the zero date),
// and date-times as the day plus the fraction of the day.

#include <QDate>
#include <QDateTime>

#include <cstdint>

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

}  // namespace kalviren::base
