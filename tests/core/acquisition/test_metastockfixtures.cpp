// The MetaStock tree shipped for the kalviren-cli test (tests/core/acquisition/data/cli_tree) is
// exactly what our fixture writer makes; with KALVIREN_WRITE_FIXTURES=1 this test writes it anew.

#include "core/acquisition/metastockwriter.h"
#include "support/testsupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace kalviren;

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
        EXPECT_EQ(test::readAll(f.path + "/MASTER"), test::masterBytes({f.entry})) << f.path.toStdString();
        EXPECT_EQ(test::readAll(f.path + "/F1.DAT"), test::priceBytes(f.entry)) << f.path.toStdString();
    }
}
