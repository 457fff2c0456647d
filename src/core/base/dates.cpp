/*
 * Parses typed dates by cutting the text at separators, reading each part as a bounded run of
 * digits, and letting QDate refuse days that do not exist. The two writers format only valid
 * dates.
 */
#include "base/dates.h"

#include <QList>

namespace kalviren::base {

namespace {

// The value of a part made only of ASCII digits, between minLength and maxLength of them.
std::optional<int> digits(QStringView part, qsizetype minLength, qsizetype maxLength) {
    // No sign, blank or other character is allowed, so "+5" and " 5" are both refused here.
    if (part.size() < minLength || part.size() > maxLength) return std::nullopt;
    int n = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9') return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

}  // namespace

std::optional<int> readYear(QStringView part) {
    part = part.trimmed();
    // A part of three characters falls to the four-digit branch and is refused there.
    if (part.size() <= 2) {
        const std::optional<int> y = digits(part, 1, 2);
        if (!y) return std::nullopt;
        return *y < 30 ? 2000 + *y : 1900 + *y;
    }
    const std::optional<int> y = digits(part, 4, 4);
    if (!y || *y == 0) return std::nullopt;
    return y;
}

std::optional<QDate> readDayFirstDate(QStringView text) {
    text = text.trimmed();
    QList<QStringView> parts;
    qsizetype start = 0;
    // Running up to text.size() inclusive closes the last part. Separators may be mixed
    // ("15/3.24"), and two in a row leave an empty part that digits refuses.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'/' || text[i] == u'-' || text[i] == u'.') {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (parts.size() != 3) return std::nullopt;
    const std::optional<int> day = digits(parts[0].trimmed(), 1, 2);
    const std::optional<int> month = digits(parts[1].trimmed(), 1, 2);
    const std::optional<int> year = readYear(parts[2]);
    if (!day || !month || !year) return std::nullopt;
    // A QDate built from 31/04/2024 is invalid, and the next check turns it into nullopt.
    const QDate date(*year, *month, *day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

QString dateText(QDate d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

QString shortDateText(QDate d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yy")) : QString(); }

}  // namespace kalviren::base
