// The MetaStock reader: MBF numbers and dates, the three field layouts, the directory file, the
// printable text and group helpers, and files cut short or damaged.

#include "acquisition/metastock.h"
#include "app/dates.h"
#include "core/acquisition/metastockwriter.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kalviren;
using namespace kalviren::acquisition;
using kalviren::test::TempFolder;

namespace {

float mbf(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    const std::array<std::uint8_t, 4> b{b0, b1, b2, b3};
    return MbfToFloat(b);
}

std::int64_t serial(int y, int m, int d) { return app::toDaySerial(QDate(y, m, d)); }

}  // namespace

TEST(MetaStockMbf, ByteCases) {
    struct Case {
        const char* name;
        std::array<std::uint8_t, 4> bytes;
        float expected;
    };
    const Case cases[] = {
        {"1.0: exponent 0x81 = 2^0, mantissa 0", {0x00, 0x00, 0x00, 0x81}, 1.0f},
        {"-1.0: sign bit 7 of b2", {0x00, 0x00, 0x80, 0x81}, -1.0f},
        {"10.5 = 1.3125 x 2^3: 0.3125 = 0x280000 / 2^23", {0x00, 0x00, 0x28, 0x84}, 10.5f},
        {"0.5 = 2^-1", {0x00, 0x00, 0x00, 0x80}, 0.5f},
        {"exponent 0 is zero whatever the mantissa", {0xFF, 0xFF, 0xFF, 0x00}, 0.0f},
        {"990105 = (1 + 465817 / 2^19) x 2^19: mantissa 465817 x 16 = 0x71B990", {0x90, 0xB9, 0x71, 0x94}, 990105.0f},
        {"largest: (2 - 2^-23) x 2^126", {0xFF, 0xFF, 0x7F, 0xFF}, std::ldexp(2.0f - std::ldexp(1.0f, -23), 126)},
    };
    for (const Case& c : cases) EXPECT_EQ(mbf(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]), c.expected) << c.name;
}

TEST(MetaStockMbf, SmallestExponentsGiveExactSubnormals) {
    // Exponent byte 1 is 2^-128, byte 2 is 2^-127, byte 3 is 2^-126 (the smallest normal float):
    // below 2^-126 the value must come out as the subnormal float, not as 0 or a wrapped exponent.
    EXPECT_EQ(mbf(0, 0, 0, 3), std::numeric_limits<float>::min());
    EXPECT_EQ(mbf(0, 0, 0, 2), std::numeric_limits<float>::min() / 2.0f);
    EXPECT_EQ(mbf(0, 0, 0, 1), std::numeric_limits<float>::min() / 4.0f);
    EXPECT_EQ(mbf(0, 0, 0x80, 1), -std::numeric_limits<float>::min() / 4.0f);
    // 1.5 x 2^-128 = 3 x 2^-129: exactly representable as a subnormal (multiple of 2^-149).
    EXPECT_EQ(mbf(0, 0, 0x40, 1), std::ldexp(3.0f, -129));
    EXPECT_TRUE(std::fpclassify(mbf(0, 0, 0, 1)) == FP_SUBNORMAL);
}

TEST(MetaStockMbf, WriterRoundTrip) {
    for (float v : {1.0f, -1.0f, 10.5f, 0.001f, 123456.78f, 2000101.0f, -3.25e-20f}) {
        const auto b = test::toMbf(v);
        EXPECT_EQ(MbfToFloat(b), v) << v;
    }
}

TEST(MetaStockDates, NumbersToText) {
    struct Case {
        float number;
        const char* text;
        QDate date;
    };
    const Case cases[] = {
        {990105.0f, "05/01/1999", QDate(1999, 1, 5)},
        {1040102.0f, "02/01/2004", QDate(2004, 1, 2)},
        {2000101.0f, "01/01/2100", QDate(2100, 1, 1)},
        {1991231.0f, "31/12/2099", QDate(2099, 12, 31)},
        {50105.0f, "50105", QDate()},        // five digits: no date
        {990231.0f, "31/02/1999", QDate()},  // names no day
        {990105.5f, "990105.5", QDate()},    // a fraction: no date
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MbfDateToText(c.number), QString(c.text)) << c.number;
        const auto d = MbfDateToDate(c.number);
        EXPECT_EQ(d.value_or(QDate()), c.date) << c.number;
    }
}

TEST(MetaStockText, PrintableText) {
    EXPECT_EQ(PrintableText(QString::fromLatin1("AB\x01" "C\x7F\xE8" "D")), "AB C  D");
    EXPECT_EQ(PrintableText(u"Enel SpA"), "Enel SpA");
}

TEST(MetaStockText, GroupFromPath) {
    struct Case {
        const char* path;
        int levels;
        const char* group;
    };
    const Case cases[] = {
        {"C:\\Dati\\Borsa\\Mib", 1, "Mib"},
        {"C:\\Dati\\Borsa\\Mib", 2, "Borsa Mib"},
        {"/home/anna/metastock/Borsa/Mib", 1, "Mib"},
        {"/home/anna/metastock/Borsa/Mib", 2, "Borsa Mib"},
        {"/home/anna\\Borsa/Mib", 3, "anna Borsa Mib"},  // both separators in one path
        {"Mib", 1, "Mib"},
        {"C:\\Mib", 4, "C: Mib"},  // fewer separators than levels: all of it
    };
    for (const Case& c : cases) EXPECT_EQ(GroupFromPath(QString(c.path), c.levels), QString(c.group)) << c.path;
}

TEST(MetaStockReader, ThreeFieldLayouts) {
    TempFolder tmp;
    const test::MsBar b1{test::dateNumber(2004, 1, 2), 10.5f, 11.0f, 10.0f, 10.75f, 1500.0f, 7.0f};
    const test::MsBar b2{test::dateNumber(1999, 1, 5), 1.0f, 2.0f, 0.5f, 1.5f, 0.0f, 0.0f};
    for (int fields : {7, 6, 5}) {
        SCOPED_TRACE(fields);
        test::MsEntry e{fields, "TITOLO", "SYM", fields, 'D', {b2, b1}};
        const QString path = tmp.file("F" + QString::number(fields) + ".dat");
        test::writeBytes(path, test::priceBytes(e));
        auto r = ReadPriceFile(path, fields, " d ");
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(r->lastRecord, 3);
        EXPECT_FALSE(r->damage);
        ASSERT_EQ(r->bars.size(), 2u);
        const DailyBar& x = r->bars[1];
        EXPECT_EQ(r->bars[0].date, serial(1999, 1, 5));
        EXPECT_EQ(x.date, serial(2004, 1, 2));
        EXPECT_EQ(x.high, 11.0f);
        EXPECT_EQ(x.low, 10.0f);
        EXPECT_EQ(x.close, 10.75f);
        EXPECT_EQ(x.volume, 1500.0f);
        EXPECT_EQ(x.open, fields == 5 ? 10.75f : 10.5f);  // five fields: no open, it is the close
        EXPECT_EQ(x.openInterest, fields == 7 ? 7.0f : 0.0f);
    }
}

TEST(MetaStockReader, FilesNotRead) {
    TempFolder tmp;
    test::MsEntry e{1, "TITOLO", "SYM", 7, 'D', test::dailyBars(3)};
    test::writeBytes(tmp.file("F1.dat"), test::priceBytes(e));
    struct Case {
        const char* name;
        QString path;
        int fields;
        const char* timeFrame;
    };
    const Case cases[] = {
        {"weekly", tmp.file("F1.dat"), 7, "W"},
        {"fewer than five fields", tmp.file("F1.dat"), 4, "D"},
        {"missing file", tmp.file("F2.dat"), 7, "D"},
    };
    for (const Case& c : cases) {
        auto r = ReadPriceFile(c.path, c.fields, c.timeFrame);
        ASSERT_TRUE(r.ok()) << c.name;
        EXPECT_EQ(r->lastRecord, 0) << c.name;
        EXPECT_TRUE(r->bars.empty()) << c.name;
    }
}

TEST(MetaStockReader, DamagedPriceFiles) {
    TempFolder tmp;
    test::MsEntry e{1, "TITOLO", "SYM", 6, 'D', test::dailyBars(10)};
    const QByteArray whole = test::priceBytes(e);

    // Cut inside record 8: records 1 to 7 are whole and read; the reading stops there.
    test::writeBytes(tmp.file("F1.dat"), whole.left(24 * 8 + 10));
    auto cut = ReadPriceFile(tmp.file("F1.dat"), 6, "D");
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut->lastRecord, 11);
    EXPECT_EQ(cut->bars.size(), 7u);
    ASSERT_TRUE(cut->damage);
    EXPECT_NE(cut->damage->message.find("troncato al record 8"), std::string::npos) << cut->damage->message;
    EXPECT_NE(cut->damage->where.find("F1.dat"), std::string::npos);

    // A date that names no day at record 4: records 1 to 3 only.
    QByteArray badDate = whole;
    const auto bad = test::toMbf(990231.0f);
    badDate.replace(24 * 4, 4, reinterpret_cast<const char*>(bad.data()), 4);
    test::writeBytes(tmp.file("F2.dat"), badDate);
    auto dated = ReadPriceFile(tmp.file("F2.dat"), 6, "D");
    ASSERT_TRUE(dated.ok());
    EXPECT_EQ(dated->bars.size(), 3u);
    ASSERT_TRUE(dated->damage);
    EXPECT_NE(dated->damage->message.find("record 4"), std::string::npos) << dated->damage->message;

    // A header cut short, and a field count the format does not have: errors, nothing read.
    test::writeBytes(tmp.file("F3.dat"), whole.left(5));
    EXPECT_FALSE(ReadPriceFile(tmp.file("F3.dat"), 6, "D").ok());
    EXPECT_FALSE(ReadPriceFile(tmp.file("F1.dat"), 9, "D").ok());

    // A header announcing 65535 records over a file of two: two bars, no read past the end.
    QByteArray huge = test::priceBytes({1, "X", "X", 5, 'D', test::dailyBars(2)});
    huge[2] = '\xFF';
    huge[3] = '\xFF';
    test::writeBytes(tmp.file("F4.dat"), huge);
    auto big = ReadPriceFile(tmp.file("F4.dat"), 5, "D");
    ASSERT_TRUE(big.ok());
    EXPECT_EQ(big->bars.size(), 2u);
    EXPECT_TRUE(big->damage);
}

TEST(MetaStockReader, MasterList) {
    TempFolder tmp;
    std::vector<test::MsEntry> entries = {
        {3, QString::fromLatin1("Enel\x01SpA"), "ENEL", 7, 'D', test::dailyBars(4)},
        {12, "Eni", "eni.mi", 5, 'W', test::dailyBars(2)},
    };
    test::writeMetaStockFolder(tmp.path() + "ms", entries, "master");  // lower-case name on disk
    auto r = ReadMasterList(tmp.path() + "ms");
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->count, 2);
    ASSERT_EQ(r->entries.size(), 2u);
    const MasterEntry& a = r->entries[0];
    EXPECT_EQ(a.fileNumber, 3);
    EXPECT_EQ(a.fieldCount, 7);
    EXPECT_EQ(a.name, QString::fromLatin1("Enel\x01SpA").leftJustified(16));
    EXPECT_EQ(PrintableText(a.name).trimmed(), "Enel SpA");
    EXPECT_EQ(a.symbol, QString("ENEL").leftJustified(14));
    EXPECT_EQ(a.timeFrame, "D");
    EXPECT_EQ(a.firstDate.value_or(QDate()), QDate(2004, 1, 2));
    EXPECT_EQ(a.lastDate.value_or(QDate()), QDate(2004, 1, 5));
    EXPECT_EQ(r->entries[1].fileNumber, 12);
    EXPECT_EQ(r->entries[1].timeFrame, "W");
    EXPECT_FALSE(r->damage);

    // No Master at all: count 0, no error.
    auto none = ReadMasterList(tmp.path());
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->count, 0);
}

TEST(MetaStockReader, MasterCountLargerThanTheFile) {
    TempFolder tmp;
    std::vector<test::MsEntry> entries = {{1, "A", "A", 7, 'D', {}}, {2, "B", "B", 7, 'D', {}}};
    QByteArray bytes = test::masterBytes(entries, 200);
    bytes.append("partial record");  // less than one record more
    test::writeBytes(tmp.file("Master"), bytes);
    auto r = ReadMasterList(tmp.path());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->count, 200);
    EXPECT_EQ(r->entries.size(), 2u);
    ASSERT_TRUE(r->damage);
    EXPECT_NE(r->damage->message.find("troncato al record 3"), std::string::npos) << r->damage->message;

    test::writeBytes(tmp.file("Master"), bytes.left(20));  // not even a header
    EXPECT_FALSE(ReadMasterList(tmp.path()).ok());
}
