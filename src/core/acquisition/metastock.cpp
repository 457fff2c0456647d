/*
 * Reads MetaStock folders from disk. listFolder sorts a folder's entries by kind once, and
 * fileInFolder finds "Master" and each "F" + n + ".dat" in that listing whatever its case.
 * ReadMasterList and ReadPriceFile read a header first, take the record count from its
 * little-endian bytes, and then read only the records it announces, stopping at the last whole
 * one. Numbers and dates are decoded from MBF. Damage and refused records come back as values
 * inside the result, not as a failed read. Names that are not regular files are described through
 * stat without being opened.
 */
#include "acquisition/metastock.h"

#include "base/dates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace kalviren::acquisition {

namespace {

// Low byte first: the bytes 0x05 0x01 give 0x0105, which is 261. Each byte goes through unsigned
// char first, so a byte above 127 is not sign-extended from a signed char.
std::uint16_t le16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8));
}

// The four bytes are copied into an array so that MbfToFloat gets a fixed-size span and p needs no
// alignment. The caller must have four readable bytes at p.
float mbfAt(const char* p) {
    std::array<std::uint8_t, 4> b{};
    std::memcpy(b.data(), p, 4);
    return MbfToFloat(b);
}

// Fixed-width fields are read as Latin-1, one character per byte. The length stays n, blank
// padding and zero bytes included.
QString latin1(const char* p, qsizetype n) { return QString::fromLatin1(p, n); }

// The native form of a path, with backslashes on Windows. Every message and `where` of this file
// uses it.
std::string nativePath(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// What a name that is not a regular file is, in words, found without opening it (a FIFO opened
// for reading would wait for a writer for ever).
QString kindOf(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // stat follows links. When it fails, lstat on the name itself tells whether the name is a link
    // whose target cannot be reached. ELOOP means a chain of links that leads back to itself; any
    // other error means a missing target.
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        struct stat link {};
        if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return error == ELOOP ? "un collegamento simbolico che rimanda a se stesso"
                                  : "un collegamento simbolico a un file che non esiste";
        return "un nome che non si può esaminare";
    }
    // stat succeeded, so st describes the target. The prefix only says that the name reached it
    // through a link.
    const QString linked = QFileInfo(path).isSymLink() ? "un collegamento simbolico a " : "";
    if (S_ISREG(st.st_mode)) return linked + "un file regolare";
    if (S_ISDIR(st.st_mode)) return linked + "una cartella";
    if (S_ISFIFO(st.st_mode)) return linked + "una FIFO (pipe con nome)";
    if (S_ISSOCK(st.st_mode)) return linked + "un socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return linked + "un dispositivo";
    return linked + "un file speciale";
}

// The Error for a name that is not a regular file. Its `where` is the native path and its message
// says what the name is instead.
Error notRegular(const QString& path) {
    const std::string where = nativePath(path);
    return makeError("Il file " + where + " non è un file regolare ma " + kindOf(path).toStdString() +
                         ": non è stato letto",
                     where);
}

std::string dayText(std::int64_t serial) { return base::dayText(serial).toStdString(); }

// Seven significant digits, about what a float holds, so a damaged 1.7e38 prints in exponent form
// rather than as a long digit string.
std::string numberText(float v) { return QString::number(static_cast<double>(v), 'g', 7).toStdString(); }

// A price is 0 (none) or within [kMinPrice, kMaxPrice]; NaN fails both comparisons.
bool priceOk(float v) { return v == 0.0f || (v >= kMinPrice && v <= kMaxPrice); }

// The first value of the bar outside the limits, described for the message; nullopt when all hold.
std::optional<std::string> valueOutOfRange(const DailyBar& b) {
    // Open, high, low and close are checked in that order, then the volume. Only the first value
    // out of range is reported.
    const std::pair<const char*, float> prices[] = {
        {"l'apertura", b.open}, {"il massimo", b.high}, {"il minimo", b.low}, {"la chiusura", b.close}};
    for (const auto& [label, value] : prices) {
        if (!priceOk(value))
            return std::string(label) + " " + numberText(value) +
                   " fuori dai limiti (ammessi 0 oppure da 0.000001 a 1000000000)";
    }
    // Written as a negation so that a NaN volume fails too, since every comparison with NaN is
    // false.
    if (!(b.volume >= 0.0f && b.volume <= kMaxVolume))
        return "il volume " + numberText(b.volume) + " fuori dai limiti (ammessi da 0 a 1000000000000000)";
    return std::nullopt;
}

}  // namespace

float MbfToFloat(std::span<const std::uint8_t, 4> b) {
    // An exponent byte of 0 means zero whatever the other three bytes hold, the sign bit included.
    if (b[3] == 0) return 0.0f;
    // The mantissa is 23 bits. Bit 7 of b2 is the sign, so it is masked out here and applied at
    // the end.
    const std::uint32_t mantissa = (static_cast<std::uint32_t>(b[2] & 0x7F) << 16) |
                                   (static_cast<std::uint32_t>(b[1]) << 8) | b[0];
    // (1.mantissa) x 2^(exponent - 129), with the hidden bit made explicit: an exact double,
    // rounded once to float, so that the smallest exponents give the right subnormals.
    const double magnitude = std::ldexp(static_cast<double>(mantissa | 0x800000u), int{b[3]} - 129 - 23);
    // Worked example for 00 00 28 84: the mantissa 0x280000 with the hidden bit becomes 0xA80000 =
    // 11010048. The exponent 0x84 = 132 gives 11010048 × 2^(132−129−23) = 11010048 / 1048576 =
    // 10.5.
    const auto value = static_cast<float>(magnitude);
    return (b[2] & 0x80) ? -value : value;
}

QString MbfDateToText(float value) {
    // Nine significant digits print any whole number of up to seven digits without an exponent, so
    // the text length tells the form apart.
    QString digits = QString::number(static_cast<double>(value), 'g', 9);
    // Six digits: 990105 gives "05/01/1999", with the day from characters 4 and 5, the month from
    // 2 and 3, and the year from 0 and 1.
    if (digits.size() == 6) return digits.mid(4, 2) + '/' + digits.mid(2, 2) + "/19" + digits.left(2);
    if (digits.size() == 7) {
        const QChar c = digits[0];
        // A seven-digit text begins with 1 to 9. The digits 1 and 2 choose "20" and "21", and
        // every other leading digit gives "19". Example: 1040102 gives "02/01/2004".
        const QString century = c == '1' ? "20" : c == '2' ? "21" : "19";
        return digits.mid(5, 2) + '/' + digits.mid(3, 2) + '/' + century + digits.mid(1, 2);
    }
    return digits;
}

std::optional<QDate> mbfDateToDate(float value) {
    // The range is written as a negation so that NaN fails. Five digits or fewer, eight or more,
    // and any fraction all name no day.
    if (!(value >= 100000.0f && value < 10000000.0f) || std::floor(value) != value) return std::nullopt;
    const auto n = static_cast<std::int32_t>(value);
    const int day = n % 100;
    const int month = (n / 100) % 100;
    const int yy = (n / 10000) % 100;
    const int c = n / 1000000;  // 0 for six digits
    // Example: 1040102 gives day 2, month 1, yy 4 and c 1, so 2004-01-02. For six digits c is 0
    // and the century is 1900.
    const int century = c == 1 ? 2000 : c == 2 ? 2100 : 1900;
    const QDate d(century + yy, month, day);
    // QDate rejects what the digits cannot name, such as month 0 or 13, or 31 February.
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString PrintableText(QStringView text) {
    // The output keeps the input's length, so fixed-width names keep their positions. Zero-byte
    // padding becomes blanks that a later trimmed() removes.
    QString out(text.size(), ' ');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 32 && u <= 126) out[i] = text[i];
    }
    return out;
}

QString GroupFromPath(QStringView path, int levels) {
    qsizetype start = 0;
    int met = 0;
    // The scan runs from the end and counts separators. Start lands just after the `levels`-th
    // one. Example: "/dati/Borsa/Mib" with levels 2 keeps "Borsa/Mib", which becomes "Borsa Mib".
    // A trailing separator counts as one, so "/dati/" with levels 1 gives an empty text. A levels
    // of 0 or less stops at the last separator, as 1 does.
    for (qsizetype i = path.size(); i-- > 0;) {
        if (path[i] == '/' || path[i] == '\\') {
            if (++met >= levels) {
                start = i + 1;
                break;
            }
        }
    }
    QString out = path.mid(start).toString();
    out.replace('/', ' ').replace('\\', ' ');
    return out;
}

Result<FolderListing> listFolder(const QString& folder, const QString& label) {
    const QFileInfo info(folder);
    const std::string where = nativePath(folder);
    const std::string subject = label.toStdString() + " " + where;
    // exists() follows links. A dangling link therefore passes this test and is described by
    // kindOf below instead of being called missing.
    if (!info.exists() && !info.isSymLink()) return makeError(subject + " non esiste", where);
    if (!info.isDir()) return makeError(subject + " non è una cartella ma " + kindOf(folder).toStdString(), where);
    // Reading permission lets the names be listed. Execute permission lets each entry be examined
    // for its kind.
    if (!info.isReadable() || !info.isExecutable())
        return makeError(subject + " non si può leggere: mancano i permessi di lettura", where);
    FolderListing out;
    out.folder = folder;
    // Hidden and system entries are included, so a FIFO or a device named like a MetaStock file
    // lands in `others` rather than being missed. Entries come sorted by name.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        // isDir and isFile follow links. A link to a regular file counts as a file, and a dangling
        // link falls to `others`.
        if (e.isDir()) (e.isSymLink() ? out.linkedFolders : out.folders).append(e.fileName());
        else if (e.isFile()) out.files.append(e.fileName());
        else out.others.append(e.fileName());
    }
    return out;
}

QString fileInFolder(const FolderListing& listing, const QString& name) {
    const QDir dir(listing.folder);
    // An exact-case regular file wins outright. Otherwise every list is searched without case,
    // regular files first. The path returned may still name a FIFO or a folder, which the readers
    // refuse through notRegular.
    if (listing.files.contains(name)) return dir.filePath(name);
    for (const QStringList* list : {&listing.files, &listing.others, &listing.folders, &listing.linkedFolders}) {
        for (const QString& f : *list)
            if (f.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    }
    return QString();
}

Result<MasterList> ReadMasterList(const QString& folder) {
    auto listing = listFolder(folder);
    if (!listing) return listing.error();
    return ReadMasterList(*listing);
}

Result<MasterList> ReadMasterList(const FolderListing& listing) {
    MasterList list;
    const QString path = fileInFolder(listing, "Master");
    if (path.isEmpty()) return list;
    // isFile follows links, so a link to a regular file is read.
    if (!QFileInfo(path).isFile()) return notRegular(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError("Impossibile leggere il file " + nativePath(path) + ": " + file.errorString().toStdString(),
                         nativePath(path));
    // The header, then the records it announces and no more: a long file is not read to its end.
    const QByteArray header = file.read(kMasterRecordSize);
    if (header.size() < kMasterRecordSize)
        return makeError("Il file " + nativePath(path) + " è danneggiato: manca l'intestazione di 53 byte",
                         nativePath(path));
    list.count = le16(header.constData());
    // The count is 16 bits, so at most 65535 × 53 bytes are requested, whatever the file's length.
    const QByteArray bytes = file.read(static_cast<qint64>(list.count) * kMasterRecordSize);
    const qsizetype whole = bytes.size() / kMasterRecordSize;
    // Only whole records are taken. Example: a count of 10 with 300 bytes after the header gives 5
    // records (265 bytes), and the damage names record 6.
    const int n = static_cast<int>(std::min<qsizetype>(whole, list.count));
    list.entries.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const char* r = bytes.constData() + static_cast<qsizetype>(i) * kMasterRecordSize;
        MasterEntry e;
        // Field offsets within the 53-byte record. Bytes not named here are not read. A date that
        // names no day becomes nullopt without any damage being recorded.
        e.fileNumber = static_cast<unsigned char>(r[0]);
        e.fileType = latin1(r + 1, 2);
        e.fieldCount = static_cast<unsigned char>(r[4]);
        e.name = latin1(r + 7, 16);
        e.flag = latin1(r + 24, 1);
        e.firstDate = mbfDateToDate(mbfAt(r + 25));
        e.lastDate = mbfDateToDate(mbfAt(r + 29));
        e.timeFrame = latin1(r + 33, 1);
        e.intradayBase = le16(r + 34);
        e.symbol = latin1(r + 36, 14);
        e.flag2 = latin1(r + 51, 1);
        list.entries.push_back(std::move(e));
    }
    // The entries read are kept. The truncation is reported inside the list, so the result itself
    // still succeeds.
    if (n < list.count) {
        list.damage = makeError("Il file " + nativePath(path) + " è troncato al record " + std::to_string(n + 1) +
                                    ": l'intestazione ne annuncia " + std::to_string(list.count) +
                                    ", lette solo le prime " + std::to_string(n),
                                nativePath(path) + ", record " + std::to_string(n + 1));
    }
    return list;
}

Result<PriceFile> ReadPriceFile(const QString& path, int fieldCount, const QString& timeFrame) {
    PriceFile out;
    // A non-daily time frame or fewer than five fields gives an empty file with lastRecord 0,
    // which the importer takes as nothing to write.
    if (timeFrame.trimmed().toUpper() != "D" || fieldCount < 5) return out;
    const QFileInfo info(path);
    // A dangling link is not missing: it goes on to the regular-file test and is refused with its
    // kind.
    if (!info.exists() && !info.isSymLink()) return out;  // missing: nothing to read, silently
    if (!info.isFile()) return notRegular(path);
    const std::string where = nativePath(path);
    if (fieldCount > 7)
        return makeError("Il file " + where + " ha " + std::to_string(fieldCount) +
                             " campi per record: attesi 5, 6 o 7",
                         where);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError("Impossibile leggere il file " + where + ": " + file.errorString().toStdString(), where);
    // Four bytes per field, so 20, 24 or 28 bytes per record. The header takes one record's
    // length.
    const qsizetype recordSize = fieldCount * 4;
    const QByteArray header = file.read(recordSize);
    if (header.size() < recordSize)
        return makeError("Il file " + where + " è danneggiato: manca l'intestazione di " +
                             std::to_string(recordSize) + " byte",
                         where);
    // Bytes 2 and 3 of the header give the last record number, counting the header as record 1. A
    // value of 100 announces 99 price records, and 0 or 1 announces none.
    out.lastRecord = le16(header.constData() + 2);
    const qsizetype announced = out.lastRecord > 0 ? out.lastRecord - 1 : 0;
    // Only the records the header announces are read, however long the file is.
    const QByteArray bytes = file.read(announced * recordSize);
    const qsizetype n = std::min(announced, bytes.size() / recordSize);
    out.bars.reserve(static_cast<std::size_t>(n));
    const std::int64_t zero = base::zeroDate().toJulianDay();
    // previousDay starts below every serial, so the first record taken is never counted as
    // reordered.
    std::unordered_map<std::int64_t, qsizetype> firstRecordOfDay;  // day serial -> record number
    std::int64_t previousDay = std::numeric_limits<std::int64_t>::min();
    qsizetype previousRecord = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Records are numbered from 1 over the price records alone, for the messages.
        const qsizetype record = i + 1;
        const std::string at = where + ", record " + std::to_string(record);
        const char* r = bytes.constData() + i * recordSize;
        const float dateNumber = mbfAt(r);
        const std::optional<QDate> day = mbfDateToDate(dateNumber);
        // A date that names no day stops the reading. The records after it are not taken, and the
        // bars before it are kept.
        if (!day) {
            out.damage = makeError("Il file " + where + " ha una data non valida al record " + std::to_string(record) +
                                       " (" + MbfDateToText(dateNumber).toStdString() +
                                       "): attesa una data AAMMGG o CAAMMGG",
                                   at);
            break;
        }
        DailyBar b;
        b.date = day->toJulianDay() - zero;
        // Five fields carry no open, so the open repeats the close. Six fields leave openInterest
        // at 0.
        if (fieldCount == 5) {
            b.high = mbfAt(r + 4);
            b.low = mbfAt(r + 8);
            b.close = mbfAt(r + 12);
            b.volume = mbfAt(r + 16);
            b.open = b.close;
        } else {
            b.open = mbfAt(r + 4);
            b.high = mbfAt(r + 8);
            b.low = mbfAt(r + 12);
            b.close = mbfAt(r + 16);
            b.volume = mbfAt(r + 20);
            if (fieldCount == 7) b.openInterest = mbfAt(r + 24);
        }
        // A refused record is not entered in firstRecordOfDay, so a later valid record of the same
        // day can still be taken.
        if (auto bad = valueOutOfRange(b)) {
            out.refused.push_back(makeError(*bad + ": record scartato", at));
            continue;
        }
        const auto [first, isNew] = firstRecordOfDay.try_emplace(b.date, record);
        if (!isNew) {
            out.refused.push_back(makeError("la data " + dayText(b.date) + " è già usata al record " +
                                                std::to_string(first->second) + ": tenuto il primo, record scartato",
                                            at));
            continue;
        }
        // The date is compared with the last record taken, not with the refused ones. Example:
        // days 10, 12, 11 note record 3 against record 2, keep all three, and sort them to 10, 11,
        // 12.
        if (b.date < previousDay) {
            out.reordered.push_back(makeError("la data " + dayText(b.date) + " è precedente a quella del record " +
                                                  std::to_string(previousRecord) + " (" + dayText(previousDay) +
                                                  "): record importato al suo giorno",
                                              at));
        }
        previousDay = b.date;
        previousRecord = record;
        out.bars.push_back(b);
    }
    if (!out.reordered.empty())
        std::stable_sort(out.bars.begin(), out.bars.end(),
                         [](const DailyBar& a, const DailyBar& b) { return a.date < b.date; });
    // Only a truncation is added here. A stop on a bad date already set `damage`, even though n is
    // also short then.
    if (!out.damage && n < announced) {
        out.damage = makeError("Il file " + where + " è troncato al record " + std::to_string(n + 1) +
                                   ": l'intestazione ne annuncia " + std::to_string(announced) + ", letti solo " +
                                   std::to_string(n),
                               where + ", record " + std::to_string(n + 1));
    }
    return out;
}

}  // namespace kalviren::acquisition
