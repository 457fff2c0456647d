/*
 * Reads two plain-text lists. A page list has ";"-separated lines, each turned into a PageRecord
 * when its first field is a valid non-zero number. A ticker map has fixed-column lines: a name in
 * the first 30 characters and a code after them, looked up in file order.
 */
#include "app/pagelists.h"

#include "base/textfile.h"

#include <charconv>
#include <cmath>

namespace kalviren::app {

// Double quotes are removed before splitting. A ";" right after another ";" is kept as text, so
// "a;;b" gives "a" and ";b". Once the list holds 20 fields, the next separator ends the split and
// the rest of the line is dropped.
QStringList splitPageListLine(const QString& line) {
    constexpr int kMaxFields = 20;
    QString text = line;
    text.remove(QChar(u'"'));
    QStringList fields{QString()};
    QChar previous;
    for (const QChar c : text) {
        if (c == u';' && previous != u';') {
            if (fields.size() == kMaxFields) break;
            fields.append(QString());
        } else {
            fields.last().append(c);
        }
        previous = c;
    }
    return fields;
}

std::optional<PageRecord> parsePageListLine(const QString& line) {
    const QStringList f = splitPageListLine(line);
    const QByteArray first = f.value(0).trimmed().toLatin1();
    double number = 0;
    const char* begin = first.constData();
    const char* end = begin + first.size();
    // std::from_chars rejects a leading "+", so it is skipped here.
    if (begin != end && *begin == '+') ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, number);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    // nearbyint uses the current rounding mode, which is to the nearest value, halves to even,
    // unless changed. A number of 0, or one outside 16 bits, rejects the line.
    const double rounded = std::nearbyint(number);
    if (rounded == 0 || rounded < -32768 || rounded > 32767) return std::nullopt;
    PageRecord r;
    r.number = static_cast<std::int16_t>(rounded);
    // QStringList::value gives an empty string for a missing field, so short lines still produce a
    // record.
    r.description = f.value(1).trimmed();
    r.fileName = f.value(2).trimmed();
    r.address = f.value(3).trimmed();
    return r;
}

std::vector<PageRecord> parsePageList(const QStringList& lines) {
    std::vector<PageRecord> list;
    for (const QString& line : lines) {
        if (auto r = parsePageListLine(line)) list.push_back(std::move(*r));
    }
    return list;
}

std::vector<PageRecord> loadPageList(const QString& path) {
    auto lines = base::readTextLines(path);
    return lines ? parsePageList(*lines) : std::vector<PageRecord>{};
}

void TickerMap::appendLines(const QStringList& lines) {
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) continue;
        // The first 30 characters form the name, and the rest of the line is the code.
        m_entries.push_back({line.left(30).trimmed(), line.mid(30).trimmed()});
    }
}

void TickerMap::appendFile(const QString& path) {
    if (auto lines = base::readTextLines(path)) appendLines(*lines);
}

QString TickerMap::lookup(const QString& wanted) const {
    const auto limit = std::min<std::size_t>(m_entries.size(), kLastEntry);
    for (std::size_t i = 0; i < limit; ++i) {
        const TickerEntry& e = m_entries[i];
        // The scan covers at most kLastEntry entries. An entry with an empty name ends it, and an
        // empty code gives back the wanted text unchanged.
        if (e.name.isEmpty()) return wanted;  // the scan ends here without a match
        if (e.name == wanted) return e.code.isEmpty() ? wanted : e.code;
    }
    return wanted;
}

}  // namespace kalviren::app
