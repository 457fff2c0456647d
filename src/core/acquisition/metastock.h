#pragma once
// Reading MetaStock folders: the "Master" directory of up to 255 securities and the price file
// "F" + n + ".dat" of each, with the conversion of their Microsoft Binary Format (MBF) numbers and
// dates. Used by the MetaStock update, the import wizard and the chart commands. Pure reading: no
// database, no window. A damaged file is read up to its last whole record and the damage is
// returned with the file and record, never a read past the end. Only regular files are opened
// (a FIFO, a device or a link to one is refused by name without being opened), and only as many
// bytes as the header announces are read, whatever the file's length.
//
//   MBF bytes 00 00 00 81 -> 1.0; 00 00 80 81 -> -1.0; 00 00 28 84 -> 10.5
//   date number 990105 -> "05/01/1999"; 1040102 -> "02/01/2004"; 2000101 -> "01/01/2100"

#include "base/result.h"

#include <QDate>
#include <QString>
#include <QStringList>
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
std::optional<QDate> mbfDateToDate(float value);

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
// A folder that cannot be listed, a "Master" that is not a regular file (a FIFO, a device, a link
// to one), an unreadable file or one shorter than its header: an Error naming it.
Result<MasterList> ReadMasterList(const QString& folder);
struct FolderListing;
// The same over a folder already listed.
Result<MasterList> ReadMasterList(const FolderListing& listing);

struct DailyBar {
    std::int64_t date = 0;  // day serial (days from 30/12/1899)
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
    float volume = 0;
    float openInterest = 0;
};

// The values a price record may carry. A price (open, high, low, close) is 0, which the archive
// reads as "no price" (a change against a close of 0 is 0), or a number from kMinPrice to
// kMaxPrice; the volume is 0 or a positive number up to kMaxVolume. Anything else (a negative
// price, 2.9e-39 or 1.7e38 read from a damaged record, a negative volume) refuses the record:
// such closes would turn the next day's percentage change into an overflow.
inline constexpr float kMinPrice = 1e-6f;
inline constexpr float kMaxPrice = 1e9f;
inline constexpr float kMaxVolume = 1e15f;

struct PriceFile {
    int lastRecord = 0;            // the header's last record number (price records + 1); 0: not read
    std::vector<DailyBar> bars;    // the records taken, by date (file order when the file is in order)
    std::optional<Error> damage;   // where and why the reading stopped early
    // Records left out, `where` naming file and record: a value outside the limits above, or a
    // date that an earlier record of the file already has (the first record of a day is kept).
    std::vector<Error> refused;
    // Records dated before the record just above them: taken, and put in their place by date.
    std::vector<Error> reordered;
};

// Reads a price file of `fieldCount` fields. Not read (lastRecord 0, no error) when the time frame,
// trimmed and upper-cased, is not "D", when fieldCount is below 5, or when the file is missing.
// fieldCount above 7, a name that is not a regular file, an unreadable file or a header cut
// short: an Error. Reads the header and the records it announces, never more. A file shorter than
// its header says, or a record whose date names no day: the bars before it, and `damage`.
Result<PriceFile> ReadPriceFile(const QString& path, int fieldCount, const QString& timeFrame);

// A folder's entries, listed once, by what they are. Nothing is opened: the kinds come from the
// file system's description of each name (a link is described by what it names).
struct FolderListing {
    QString folder;
    QStringList files;    // regular files, or links to one
    QStringList folders;  // sub-folders, links to a folder left out
    QStringList linkedFolders;  // links to a folder: not followed, so that a loop ends
    // Names that are neither: a FIFO, a socket, a device, a link to nothing. Never opened.
    QStringList others;
};

// Lists `folder`. A folder that does not exist, is not a folder or cannot be read: an Error whose
// message begins with `label` and the folder ("La cartella /dati/Borsa non esiste").
Result<FolderListing> listFolder(const QString& folder, const QString& label = QStringLiteral("La cartella"));

// The path of `name` in a listing whatever its case on disk, a regular file preferred to any other
// kind of entry of that name; empty when the folder has none. The readers check what it is.
QString fileInFolder(const FolderListing& listing, const QString& name);

}  // namespace kalviren::acquisition
