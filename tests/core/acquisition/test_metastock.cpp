// The MetaStock reader: MBF numbers and dates, the three field layouts, the directory file, the
// printable text and group helpers, files cut short or damaged, special files, files longer than
// their header says, prices out of range and dates repeated or out of order.

#include "acquisition/metastock.h"
#include "base/dates.h"
#include "core/acquisition/metastockwriter.h"
#include "support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <iterator>
#include <limits>

using namespace kalviren;
using namespace kalviren::acquisition;
using kalviren::test::TempFolder;

namespace {

float mbf(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    const std::array<std::uint8_t, 4> b{b0, b1, b2, b3};
    return MbfToFloat(b);
}

std::int64_t serial(int y, int m, int d) { return base::toDaySerial(QDate(y, m, d)); }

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
        const auto d = mbfDateToDate(c.number);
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

TEST(MetaStockReader, SpecialFilesAreNamedAndNeverOpened) {
    // A FIFO opened for reading waits for a writer for ever, and /dev/zero never ends: neither may
    // be opened. Each is refused by name, saying what it is; a missing file stays silent.
    TempFolder tmp;
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.file("F1.dat")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", tmp.file("F2.dat")));
    ASSERT_TRUE(QFile::link(tmp.file("manca"), tmp.file("F3.dat")));
    QDir().mkpath(tmp.file("F4.dat"));
    struct Case {
        const char* file;
        const char* kind;
    };
    const Case cases[] = {
        {"F1.dat", "una FIFO"},
        {"F2.dat", "un collegamento simbolico a un dispositivo"},
        {"F3.dat", "un collegamento simbolico a un file che non esiste"},
        {"F4.dat", "una cartella"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto r = ReadPriceFile(tmp.file(c.file), 7, "D");
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().message.find(std::string(c.file) + " non è un file regolare ma " + c.kind),
                  std::string::npos)
            << r.error().message;
        EXPECT_NE(r.error().where.find(c.file), std::string::npos);
    }

    // The same for "Master", found whatever its case; a regular "MASTER" beside a FIFO "master" is read.
    for (const char* name : {"master", "Master"}) {
        TempFolder folder;
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file(name)).constData(), 0600), 0);
        auto fifo = ReadMasterList(folder.path());
        ASSERT_FALSE(fifo.ok()) << name;
        EXPECT_NE(fifo.error().message.find("non è un file regolare ma una FIFO"), std::string::npos);
        test::writeBytes(folder.file("MASTER"), test::masterBytes({{1, "A", "A", 7, 'D', {}}}));
        auto regular = ReadMasterList(folder.path());
        ASSERT_TRUE(regular.ok()) << regular.error().message;
        EXPECT_EQ(regular->entries.size(), 1u);
    }
    TempFolder zero;
    ASSERT_TRUE(QFile::link("/dev/zero", zero.file("MASTER")));
    auto z = ReadMasterList(zero.path());
    ASSERT_FALSE(z.ok());
    EXPECT_NE(z.error().message.find("un collegamento simbolico a un dispositivo"), std::string::npos)
        << z.error().message;
}

TEST(MetaStockReader, ReadsOnlyWhatTheHeaderAnnounces) {
    // A price file whose header announces 40 records, stretched (sparse) to 3 GB, and a "Master"
    // announcing 2 entries stretched the same way: the records announced are read, nothing more.
    TempFolder tmp;
    constexpr qint64 kThreeGB = qint64{3} << 30;
    test::MsEntry e{1, "X", "X", 7, 'D', test::dailyBars(40)};
    test::writeBytes(tmp.file("F1.dat"), test::priceBytes(e));
    test::writeBytes(tmp.file("MASTER"), test::masterBytes({e, {2, "Y", "Y", 7, 'D', {}}}));
    for (const char* name : {"F1.dat", "MASTER"}) {
        QFile f(tmp.file(name));
        ASSERT_TRUE(f.resize(kThreeGB)) << name;
    }
    auto prices = ReadPriceFile(tmp.file("F1.dat"), 7, "D");
    ASSERT_TRUE(prices.ok()) << prices.error().message;
    EXPECT_EQ(prices->lastRecord, 41);
    ASSERT_EQ(prices->bars.size(), 40u);
    EXPECT_EQ(prices->bars.back().close, e.bars.back().close);
    EXPECT_FALSE(prices->damage);
    EXPECT_TRUE(prices->refused.empty());
    auto master = ReadMasterList(tmp.path());
    ASSERT_TRUE(master.ok()) << master.error().message;
    EXPECT_EQ(master->entries.size(), 2u);
    EXPECT_FALSE(master->damage);
}

TEST(MetaStockReader, RecordsOutsideThePriceLimitsAreRefused) {
    // Prices are 0 or from 1e-6 to 1e9, the volume from 0 to 1e15. Each row is one record of a
    // seven-field file dated one day after the previous; `refused` says whether it is left out.
    struct Case {
        const char* name;
        float open, high, low, close, volume;
        bool refused;
        const char* said;  // part of the message when refused
    };
    const Case cases[] = {
        {"an ordinary record", 10, 11, 9, 10.5f, 1000, false, ""},
        {"zeros: no open, high, low, close or volume", 0, 0, 0, 0, 0, false, ""},
        {"the limits themselves", 1e-6f, 1e9f, 1e-6f, 1e9f, 1e15f, false, ""},
        // 2^-128 = 2.9e-39, the smallest MBF number (exponent byte 1): a subnormal float.
        {"close 2.9e-39 (a subnormal from a damaged record)", 10, 11, 9, std::ldexp(1.0f, -128), 1000, true,
         "la chiusura 2.938736e-39"},
        {"close 1.7e38", 10, 11, 9, 1.7e38f, 1000, true, "la chiusura 1.7e+38"},
        {"close -5", 10, 11, 9, -5, 1000, true, "la chiusura -5 fuori dai limiti"},
        {"close just above 1e9", 10, 11, 9, 1.5e9f, 1000, true, "la chiusura"},
        {"close below 1e-6", 10, 11, 9, 5e-7f, 1000, true, "la chiusura"},
        {"negative open", -1, 11, 9, 10, 1000, true, "l'apertura -1"},
        {"high 2e9", 10, 2e9f, 9, 10, 1000, true, "il massimo"},
        {"low -0.5", 10, 11, -0.5f, 10, 1000, true, "il minimo -0.5"},
        {"negative volume", 10, 11, 9, 10, -3, true, "il volume -3"},
        {"volume 1e16", 10, 11, 9, 10, 1e16f, true, "il volume"},
    };
    std::vector<test::MsBar> bars = test::dailyBars(static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        bars[i] = {bars[i].date, c.open, c.high, c.low, c.close, c.volume};
    }
    TempFolder tmp;
    test::writeBytes(tmp.file("F1.dat"), test::priceBytes({1, "X", "X", 7, 'D', bars}));
    auto r = ReadPriceFile(tmp.file("F1.dat"), 7, "D");
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_FALSE(r->damage);
    std::size_t refusedSeen = 0;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string record = "record " + std::to_string(i + 1);
        if (!c.refused) {
            ASSERT_LT(taken, r->bars.size());
            EXPECT_EQ(r->bars[taken].close, c.close);
            ++taken;
            continue;
        }
        ASSERT_LT(refusedSeen, r->refused.size());
        const Error& e = r->refused[refusedSeen++];
        EXPECT_NE(e.where.find("F1.dat, " + record), std::string::npos) << e.where;
        EXPECT_EQ(e.message.find(c.said), 0u) << e.message;
        EXPECT_NE(e.message.find("record scartato"), std::string::npos) << e.message;
    }
    EXPECT_EQ(refusedSeen, r->refused.size());
    EXPECT_EQ(taken, r->bars.size());
}

TEST(MetaStockReader, RepeatedAndOutOfOrderDates) {
    // Records dated 2, 3, 3, 5, 4, 6 January 2004: the second 3 January is refused (the first
    // record of a day is kept), 4 January comes after 5 January in the file and is put in its place.
    std::vector<test::MsBar> bars = test::dailyBars(5, 10.0f, 1.0f);  // 2..6 January, closes 10..14
    const std::vector<test::MsBar> file = {bars[0], bars[1], {bars[1].date, 1, 1, 1, 99, 1}, bars[3], bars[2], bars[4]};
    TempFolder tmp;
    test::writeBytes(tmp.file("F1.dat"), test::priceBytes({1, "X", "X", 6, 'D', file}));
    auto r = ReadPriceFile(tmp.file("F1.dat"), 6, "D");
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_EQ(r->bars.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r->bars[i].date, serial(2004, 1, 2 + static_cast<int>(i))) << i;
        EXPECT_EQ(r->bars[i].close, 10.0f + static_cast<float>(i)) << i;  // 99 is not among them
    }
    ASSERT_EQ(r->refused.size(), 1u);
    EXPECT_NE(r->refused[0].where.find("record 3"), std::string::npos);
    EXPECT_NE(r->refused[0].message.find("la data 03/01/2004 è già usata al record 2: tenuto il primo"), std::string::npos)
        << r->refused[0].message;
    ASSERT_EQ(r->reordered.size(), 1u);
    EXPECT_NE(r->reordered[0].where.find("record 5"), std::string::npos);
    EXPECT_NE(r->reordered[0].message.find("la data 04/01/2004 è precedente a quella del record 4 (05/01/2004)"),
              std::string::npos)
        << r->reordered[0].message;
}
