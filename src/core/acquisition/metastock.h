#pragma once
// Reading MetaStock folders: the "Master" directory of up to 255 securities and the price file
// "F" + n + ".dat" of each, with the conversion of their Microsoft Binary Format (MBF) numbers and
// dates. Used by the MetaStock update, the import wizard and the chart commands. Pure reading: no
// database, no window. A damaged file is read up to its last whole record and the damage is
// returned with the file and record, never a read past the end.
//
//   MBF bytes 00 00 00 81 -> 1.0; 00 00 80 81 -> -1.0; 00 00 28 84 -> 10.5
//   date number 990105 -> "05/01/1999"; 1040102 -> "02/01/2004"; 2000101 -> "01/01/2100"

#include "app/result.h"

#include <QDate>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kalviren::acquisition {

inline constexpr int kMasterRecordSize = 53;

// The four bytes of an MBF single in file order: b3 is the exponent (0: the value is 0), bit 7
// of b2 the sign, b2 (sign cleared), b1, b0 the mantissa. Exact, subnormal results included.
float MbfToFloat(std::span<const std::uint8_t, 4> bytes);

// The date number written as decimal text: YYMMDD -> "DD/MM/19YY", CYYMMDD -> "DD/MM/" + "19",
// "20" or "21" (C = 0, 1, 2) + "YY"; any other length comes back as the number's text.
QString MbfDateToText(float value);
// The day the number names; nullopt when it names none (a wrong length, a fraction, 31 February).
std::optional<QDate> MbfDateToDate(float value);

// Every character outside the codes 32 to 126 becomes a blank.
QString PrintableText(QStringView text);

// The last `levels` folder names of `path`, in path order, separated by single blanks; "/" and
// "\" both separate. A path with fewer separators gives all of it, blanks for the separators.
QString GroupFromPath(QStringView path, int levels);

struct MasterEntry {
    int fileNumber = 0;     // prices in "F" + fileNumber + ".dat"
    QString fileType;       // two characters
    int fieldCount = 0;     // 5, 6 or 7 for the daily files we read
    QString name;           // 16 characters, blank-padded, as in the file
    QString flag;
    std::optional<QDate> firstDate;
    std::optional<QDate> lastDate;
    QString timeFrame;      // "D" daily
    int intradayBase = 0;
    QString symbol;         // 14 characters, blank-padded
    QString flag2;
};

struct MasterList {
    int count = 0;  // the header's record count; 0 when the folder has no "Master"
    std::vector<MasterEntry> entries;  // the whole records, at most `count`
    std::optional<Error> damage;       // set when the file ends before `count` records
};

// Reads "Master" of `folder` (the name found whatever its case). No such file: count 0, no error.
// An unreadable file or one shorter than its header: an Error.
Result<MasterList> ReadMasterList(const QString& folder);

struct DailyBar {
    std::int64_t date = 0;  // day serial (days from 30/12/1899)
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
    float volume = 0;
    float openInterest = 0;
};

struct PriceFile {
    int lastRecord = 0;            // the header's last record number (price records + 1); 0: not read
    std::vector<DailyBar> bars;    // the whole, readable records, oldest first
    std::optional<Error> damage;   // where and why the reading stopped early
};

// Reads a price file of `fieldCount` fields. Not read (lastRecord 0, no error) when the time frame,
// trimmed and upper-cased, is not "D", when fieldCount is below 5, or when the file is missing.
// fieldCount above 7, an unreadable file or a header cut short: an Error. A file shorter than
// its header says, or a record whose date names no day: the bars before it, and `damage`.
Result<PriceFile> ReadPriceFile(const QString& path, int fieldCount, const QString& timeFrame);

// The file of `name` in `folder` whatever its case on disk; empty when there is none.
QString findInFolder(const QString& folder, const QString& name);

}  // namespace kalviren::acquisition
