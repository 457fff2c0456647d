#pragma once
// A small writer of MetaStock folders for the tests: a "Master" directory and its price files,
// built from plain values, so that every field layout and every kind of damage is made by the test
// itself. Our own code, written from the layout the reader documents.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kalviren::test {

// The MBF bytes of a float (normal floats; 0 gives four zero bytes).
inline std::array<std::uint8_t, 4> toMbf(float value) {
    if (value == 0.0f) return {0, 0, 0, 0};
    int e = 0;
    const double f = std::frexp(std::fabs(static_cast<double>(value)), &e);  // value = f * 2^e, f in [0.5, 1)
    const auto mantissa = static_cast<std::uint32_t>(std::ldexp(f * 2.0 - 1.0, 23));
    return {static_cast<std::uint8_t>(mantissa & 0xFF), static_cast<std::uint8_t>((mantissa >> 8) & 0xFF),
            static_cast<std::uint8_t>(((mantissa >> 16) & 0x7F) | (value < 0 ? 0x80 : 0)),
            static_cast<std::uint8_t>(e + 128)};
}

inline void appendMbf(QByteArray& out, float value) {
    const auto b = toMbf(value);
    out.append(reinterpret_cast<const char*>(b.data()), 4);
}

inline void appendLe16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// The date number of a day: YYMMDD before 2000, CYYMMDD after.
inline float dateNumber(int year, int month, int day) {
    const int c = (year - 1900) / 100;
    return static_cast<float>(c * 1000000 + (year % 100) * 10000 + month * 100 + day);
}

struct MsBar {
    float date;  // a date number
    float open, high, low, close, volume;
    float openInterest = 0;
};

struct MsEntry {
    int fileNumber;
    QString name;    // padded to 16
    QString symbol;  // padded to 14
    int fields = 7;
    char timeFrame = 'D';
    std::vector<MsBar> bars;
};

inline QByteArray padded(const QString& text, int size) { return text.toLatin1().leftJustified(size, ' ', true); }

inline QByteArray masterBytes(const std::vector<MsEntry>& entries, int announced = -1) {
    QByteArray out;
    appendLe16(out, announced < 0 ? static_cast<int>(entries.size()) : announced);
    int highest = 0;
    for (const MsEntry& e : entries) highest = std::max(highest, e.fileNumber);
    appendLe16(out, highest);
    out.append(QByteArray(49, '\0'));
    for (const MsEntry& e : entries) {
        QByteArray r;
        r.append(static_cast<char>(e.fileNumber));
        r.append("e\x02", 2);
        r.append(static_cast<char>(e.fields * 4));
        r.append(static_cast<char>(e.fields));
        r.append(QByteArray(2, '\0'));
        r.append(padded(e.name, 16));
        r.append('\0');
        r.append(' ');
        appendMbf(r, e.bars.empty() ? 0.0f : e.bars.front().date);
        appendMbf(r, e.bars.empty() ? 0.0f : e.bars.back().date);
        r.append(e.timeFrame);
        appendLe16(r, 0);
        r.append(padded(e.symbol, 14));
        r.append('\0');
        r.append(' ');
        r.append('\0');
        out.append(r);
    }
    return out;
}

inline QByteArray priceBytes(const MsEntry& e) {
    QByteArray out;
    appendLe16(out, 0);
    appendLe16(out, static_cast<int>(e.bars.size()) + 1);
    out.append(QByteArray(e.fields * 4 - 4, '\0'));
    for (const MsBar& b : e.bars) {
        appendMbf(out, b.date);
        if (e.fields != 5) appendMbf(out, b.open);
        appendMbf(out, b.high);
        appendMbf(out, b.low);
        appendMbf(out, b.close);
        appendMbf(out, b.volume);
        if (e.fields == 7) appendMbf(out, b.openInterest);
    }
    return out;
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// Writes "Master" (spelled `masterName`) and "F<n>.dat" of each entry into `folder`, made if missing.
inline void writeMetaStockFolder(const QString& folder, const std::vector<MsEntry>& entries,
                                 const QString& masterName = "MASTER") {
    QDir().mkpath(folder);
    writeBytes(QDir(folder).filePath(masterName), masterBytes(entries));
    for (const MsEntry& e : entries)
        writeBytes(QDir(folder).filePath("F" + QString::number(e.fileNumber) + ".DAT"), priceBytes(e));
}

// `count` daily bars from 2 January 2004 on, one per calendar day, with closes first + i * step.
inline std::vector<MsBar> dailyBars(int count, float first = 10.0f, float step = 0.25f) {
    std::vector<MsBar> bars;
    int y = 2004, m = 1, d = 2;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int i = 0; i < count; ++i) {
        const float c = first + static_cast<float>(i) * step;
        bars.push_back({dateNumber(y, m, d), c - 0.5f, c + 1.0f, c - 1.0f, c, 1000.0f + static_cast<float>(i)});
        const int dim = kDays[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0);
        if (++d > dim) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    return bars;
}

}  // namespace kalviren::test
