#include "acquisition/metastock.h"

#include "app/dates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>

namespace kalviren::acquisition {

namespace {

std::uint16_t le16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      (static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8));
}

float mbfAt(const char* p) {
    std::array<std::uint8_t, 4> b{};
    std::memcpy(b.data(), p, 4);
    return MbfToFloat(b);
}

QString latin1(const char* p, qsizetype n) { return QString::fromLatin1(p, n); }

std::string nativePath(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

}  // namespace

float MbfToFloat(std::span<const std::uint8_t, 4> b) {
    if (b[3] == 0) return 0.0f;
    const std::uint32_t mantissa = (static_cast<std::uint32_t>(b[2] & 0x7F) << 16) |
                                   (static_cast<std::uint32_t>(b[1]) << 8) | b[0];
    // (1.mantissa) x 2^(exponent - 129), with the hidden bit made explicit: an exact double,
    // rounded once to float, so that the smallest exponents give the right subnormals.
    const double magnitude = std::ldexp(static_cast<double>(mantissa | 0x800000u), int{b[3]} - 129 - 23);
    const auto value = static_cast<float>(magnitude);
    return (b[2] & 0x80) ? -value : value;
}

QString MbfDateToText(float value) {
    QString digits = QString::number(static_cast<double>(value), 'g', 9);
    if (digits.size() == 6) return digits.mid(4, 2) + '/' + digits.mid(2, 2) + "/19" + digits.left(2);
    if (digits.size() == 7) {
        const QChar c = digits[0];
        const QString century = c == '1' ? "20" : c == '2' ? "21" : "19";
        return digits.mid(5, 2) + '/' + digits.mid(3, 2) + '/' + century + digits.mid(1, 2);
    }
    return digits;
}

std::optional<QDate> MbfDateToDate(float value) {
    if (!(value >= 100000.0f && value < 10000000.0f) || std::floor(value) != value) return std::nullopt;
    const auto n = static_cast<std::int32_t>(value);
    const int day = n % 100;
    const int month = (n / 100) % 100;
    const int yy = (n / 10000) % 100;
    const int c = n / 1000000;  // 0 for six digits
    const int century = c == 1 ? 2000 : c == 2 ? 2100 : 1900;
    const QDate d(century + yy, month, day);
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString PrintableText(QStringView text) {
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

QString findInFolder(const QString& folder, const QString& name) {
    QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    }
    return {};
}

Result<MasterList> ReadMasterList(const QString& folder) {
    MasterList list;
    const QString path = findInFolder(folder, "Master");
    if (path.isEmpty()) return list;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError("Impossibile leggere il file " + nativePath(path) + ": " + file.errorString().toStdString(),
                         nativePath(path));
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kMasterRecordSize)
        return makeError("Il file " + nativePath(path) + " e' danneggiato: manca l'intestazione di 53 byte",
                         nativePath(path));
    list.count = le16(bytes.constData());
    const qsizetype whole = bytes.size() / kMasterRecordSize - 1;
    const int n = static_cast<int>(std::min<qsizetype>(whole, list.count));
    list.entries.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const char* r = bytes.constData() + static_cast<qsizetype>(i + 1) * kMasterRecordSize;
        MasterEntry e;
        e.fileNumber = static_cast<unsigned char>(r[0]);
        e.fileType = latin1(r + 1, 2);
        e.fieldCount = static_cast<unsigned char>(r[4]);
        e.name = latin1(r + 7, 16);
        e.flag = latin1(r + 24, 1);
        e.firstDate = MbfDateToDate(mbfAt(r + 25));
        e.lastDate = MbfDateToDate(mbfAt(r + 29));
        e.timeFrame = latin1(r + 33, 1);
        e.intradayBase = le16(r + 34);
        e.symbol = latin1(r + 36, 14);
        e.flag2 = latin1(r + 51, 1);
        list.entries.push_back(std::move(e));
    }
    if (n < list.count) {
        list.damage = makeError("Il file " + nativePath(path) + " e' troncato al record " + std::to_string(n + 1) +
                                    ": l'intestazione ne annuncia " + std::to_string(list.count) +
                                    ", lette solo le prime " + std::to_string(n),
                                nativePath(path) + ", record " + std::to_string(n + 1));
    }
    return list;
}

Result<PriceFile> ReadPriceFile(const QString& path, int fieldCount, const QString& timeFrame) {
    PriceFile out;
    if (timeFrame.trimmed().toUpper() != "D" || fieldCount < 5) return out;
    if (!QFileInfo(path).isFile()) return out;
    const std::string where = nativePath(path);
    if (fieldCount > 7)
        return makeError("Il file " + where + " ha " + std::to_string(fieldCount) +
                             " campi per record: attesi 5, 6 o 7",
                         where);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError("Impossibile leggere il file " + where + ": " + file.errorString().toStdString(), where);
    const QByteArray bytes = file.readAll();
    const qsizetype recordSize = fieldCount * 4;
    if (bytes.size() < recordSize)
        return makeError("Il file " + where + " e' danneggiato: manca l'intestazione di " +
                             std::to_string(recordSize) + " byte",
                         where);
    out.lastRecord = le16(bytes.constData() + 2);
    const qsizetype announced = out.lastRecord > 0 ? out.lastRecord - 1 : 0;
    const qsizetype whole = bytes.size() / recordSize - 1;
    const qsizetype n = std::min(announced, whole);
    out.bars.reserve(static_cast<std::size_t>(n));
    const std::int64_t zero = app::zeroDate().toJulianDay();
    for (qsizetype i = 0; i < n; ++i) {
        const char* r = bytes.constData() + (i + 1) * recordSize;
        const float dateNumber = mbfAt(r);
        const std::optional<QDate> day = MbfDateToDate(dateNumber);
        if (!day) {
            out.damage = makeError("Il file " + where + " ha una data non valida al record " + std::to_string(i + 1) +
                                       " (" + MbfDateToText(dateNumber).toStdString() +
                                       "): attesa una data AAMMGG o CAAMMGG",
                                   where + ", record " + std::to_string(i + 1));
            return out;
        }
        DailyBar b;
        b.date = day->toJulianDay() - zero;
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
        out.bars.push_back(b);
    }
    if (n < announced) {
        out.damage = makeError("Il file " + where + " e' troncato al record " + std::to_string(n + 1) +
                                   ": l'intestazione ne annuncia " + std::to_string(announced) + ", letti solo " +
                                   std::to_string(n),
                               where + ", record " + std::to_string(n + 1));
    }
    return out;
}

}  // namespace kalviren::acquisition
