// The MetaStock trees shipped for the kalviren-cli test (tests/core/acquisition/data/cli_tree and
// the damaged folders under data/damaged) are exactly what our fixture writer makes; with
// KALVIREN_WRITE_FIXTURES=1 this test writes them anew.

#include "core/acquisition/metastockwriter.h"
#include "support/testsupport.h"

#include <QDir>

#include <cmath>

#include <gtest/gtest.h>

using namespace kalviren;

// Resolves cli_tree from the KALVIREN_TEST_DATA path and checks two fixture folders, the root and
// its Sotto subfolder, each holding one entry with file number 1. For each folder, MASTER must
// equal masterBytes of that entry and F1.DAT must equal priceBytes of it. When writing is on,
// writeMetaStockFolder rewrites the folder just before the comparison, so the same checks then
// hold the writer to the byte builders.
TEST(MetaStockFixtures, CliTreeIsTheWritersOutput) {
    const QString root = QStringLiteral(KALVIREN_TEST_DATA) + "/../core/acquisition/data/cli_tree";
    struct Folder {
        QString path;
        test::MsEntry entry;
    };
    const Folder folders[] = {
        {root, {1, "Radice", "RAD", 6, 'D', test::dailyBars(10)}},
        {root + "/Sotto", {1, "Figlio", "fig", 5, 'D', test::dailyBars(10, 20.0f)}},
    };
    const bool write = qEnvironmentVariableIntValue("KALVIREN_WRITE_FIXTURES") == 1;
    for (const Folder& f : folders) {
        if (write) test::writeMetaStockFolder(f.path, {f.entry});
        // Streaming the path into the expectation names the folder whose bytes differ.
        EXPECT_EQ(test::readAll(f.path + "/MASTER"), test::masterBytes({f.entry})) << f.path.toStdString();
        EXPECT_EQ(test::readAll(f.path + "/F1.DAT"), test::priceBytes(f.entry)) << f.path.toStdString();
    }
}

// Each damaged folder has its own list of entries, so every entry's price file is compared, not
// just F1.DAT.
TEST(MetaStockFixtures, DamagedFoldersAreTheWritersOutput) {
    const QString root = QStringLiteral(KALVIREN_TEST_DATA) + "/../core/acquisition/data/damaged";
    // prezzi: closes 2^-128 (2.9e-39), 1.7e38 and -5 at records 3, 5 and 7 of ten.
    std::vector<test::MsBar> prices = test::dailyBars(10, 40.0f);
    // 2^-128 lies below the smallest normal float, so this close is stored as a subnormal value.
    prices[2].close = std::ldexp(1.0f, -128);
    prices[4].close = 1.7e38f;
    prices[6].close = -5.0f;
    // date: 2, 4, 3, 5, 5 January: record 3 out of order, record 5 repeats record 4's day.
    const std::vector<test::MsBar> d = test::dailyBars(4, 60.0f, 1.0f);
    // Swapping d[1] and d[2] puts record 3 out of order; the fifth bar reuses d[3].date with small
    // constant fields, so its day repeats record 4.
    const std::vector<test::MsBar> dates = {d[0], d[2], d[1], d[3], {d[3].date, 1, 1, 1, 77, 1}};
    struct Folder {
        QString path;
        std::vector<test::MsEntry> entries;
    };
    const Folder folders[] = {
        {root + "/prezzi", {{1, "Prezzi", "PRZ", 7, 'D', prices}}},
        {root + "/date", {{1, "Date", "DTE", 6, 'D', dates}}},
        {root + "/nomi",
         {{1, "                ", "NOM1", 7, 'D', test::dailyBars(2)},
          {2, QString::fromLatin1("\x01\x02\x7f\xa0"), "NOM2", 7, 'D', test::dailyBars(2)}}},
        {root + "/lungo", {{1, "Lungo", "LNG", 7, 'D', test::dailyBars(40)}}},
    };
    const bool write = qEnvironmentVariableIntValue("KALVIREN_WRITE_FIXTURES") == 1;
    for (const Folder& f : folders) {
        if (write) test::writeMetaStockFolder(f.path, f.entries);
        EXPECT_EQ(test::readAll(f.path + "/MASTER"), test::masterBytes(f.entries)) << f.path.toStdString();
        for (const test::MsEntry& e : f.entries) {
            // The price file name follows the entry's file number: nomi, with entries 1 and 2, is
            // checked as F1.DAT and F2.DAT.
            const QString file = f.path + "/F" + QString::number(e.fileNumber) + ".DAT";
            EXPECT_EQ(test::readAll(file), test::priceBytes(e)) << file.toStdString();
        }
    }
}
