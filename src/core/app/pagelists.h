#pragma once
// The page lists of the quote downloads ("DwnlpageT.cfg", "DwnlpageF.cfg") and the ticker map
// ("TickerYT.cfg" then "TickerYF.cfg"), read once at start-up into the application state.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace kalviren::app {

struct PageRecord {
    std::int16_t number = 0;  // never 0
    QString description;
    QString fileName;  // written under the temporary folder
    QString address;
};

// Splits one line: double quotes removed; a ";" ends a field only when the character before it is
// not also ";" (a ";" right after another one is text at the start of the next field); at most 20
// fields, the text beyond the twentieth is dropped.
QStringList splitPageListLine(const QString& line);

// A page record, or nothing for a line whose first field is 0 or not a number.
std::optional<PageRecord> parsePageListLine(const QString& line);
std::vector<PageRecord> parsePageList(const QStringList& lines);
std::vector<PageRecord> loadPageList(const QString& path);  // a missing file gives an empty list

struct TickerEntry {
    QString code;  // columns 1 to 30, trimmed
    QString name;  // column 31 to the end, trimmed
};

// In the shipped files the first column holds the security's name as the archive spells it and the
// second its quote code, so lookup(quote code) gives the name under which the quote is filed.
class TickerMap {
public:
    static constexpr int kLastEntry = 2499;

    void appendLines(const QStringList& lines);  // blank lines skipped
    void appendFile(const QString& path);        // a missing file adds nothing
    const std::vector<TickerEntry>& entries() const { return m_entries; }

    // Scans from the first entry while the entry's name is not empty and differs from `wanted`, up
    // to entry 2499. The code of the matching entry; `wanted` itself when the matching entry has an
    // empty code, and when the scan ends on an entry that is not a match (an entry without a name,
    // or the 2499th), never the code of an unrelated entry.
    QString lookup(const QString& wanted) const;

private:
    std::vector<TickerEntry> m_entries;
};

}  // namespace kalviren::app
