// The rows of the system database read and written while the program runs: the two one-row
// settings tables and the command tips.

#include "store/schema.h"
#include "store/systemtables.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kalviren;
using namespace kalviren::store;

namespace {

// Each test gets a fresh in-memory system database, built with the form name "forma" and a single
// command tip.
class SystemTables : public ::testing::Test {
protected:
    void SetUp() override {
        // Id, title and message, in the order readCommandTip gives them back below.
        const std::vector<CommandTipText> tips = {{"04.01.00.00", "Titoli", "Il messaggio"}};
        ASSERT_TRUE(createSystemSchema(db, "forma", tips).ok());
    }
    Database db{":memory:", OpenMode::Create};
};

}  // namespace

TEST_F(SystemTables, SettingsWrittenReadBackFieldByField) {
    UpdateSettings u;
    u.minutiIntAgg = 15;
    u.importa = -1;
    u.creaTitoli = 2;
    u.testAllarmi = 3;
    u.cancellaTXT = 4;
    // A distinct value per slot, 10, 11 and so on, so that a shifted or swapped column would show.
    for (std::size_t i = 0; i < u.dwnldYahoo.size(); ++i) u.dwnldYahoo[i] = static_cast<std::int16_t>(10 + i);
    u.listaPagineT = "T";
    u.listaPagineF = "F";
    u.buy1 = "1,2,3,4,5,6,7,8";
    // sell1 is kept as text with its blanks, and sell1Value() reads 42 from it despite them.
    u.sell1 = " 42 ";
    ASSERT_TRUE(writeUpdateSettings(db, u).ok());
    ASSERT_TRUE(writeIntroFlags(db, {1, 2, 3, 4}).ok());
    // The options are positional: folder, window flag, import-all flag, period count as text,
    // split flag, create-new flag.
    ASSERT_TRUE(writeMetaStockOptions(db, {"/dati/ms", 5, -1, "30", 6, 7}).ok());
    ASSERT_TRUE(writeUserPassword(db, "nuova").ok());

    auto s = readSystemSettings(db);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->update.minutiIntAgg, 15);
    EXPECT_EQ(s->update.importa, -1);
    EXPECT_EQ(s->update.creaTitoli, 2);
    EXPECT_EQ(s->update.testAllarmi, 3);
    EXPECT_EQ(s->update.cancellaTXT, 4);
    EXPECT_EQ(s->update.dwnldYahoo, u.dwnldYahoo);
    EXPECT_EQ(s->update.listaPagineT, "T");
    EXPECT_EQ(s->update.listaPagineF, "F");
    EXPECT_EQ(s->update.buy1, u.buy1);
    EXPECT_EQ(s->update.sell1Value(), 42);
    EXPECT_EQ(s->userPassword, "nuova");
    EXPECT_EQ(s->intro.flagIntro, 1);
    EXPECT_EQ(s->intro.flagLivello1, 2);
    EXPECT_EQ(s->intro.flagLivello2, 3);
    EXPECT_EQ(s->intro.flagLivello3, 4);
    EXPECT_EQ(s->metaStock.dirMs, "/dati/ms");
    EXPECT_EQ(s->metaStock.flagWindowMS, 5);
    EXPECT_EQ(s->metaStock.flagImportAll, -1);
    EXPECT_EQ(s->metaStock.numPeriodiAgg, "30");
    EXPECT_EQ(s->metaStock.flagVerSplit, 6);
    EXPECT_EQ(s->metaStock.flagCreaNuovi, 7);
}

TEST_F(SystemTables, AnEmptySettingsTableIsAnErrorNamingIt) {
    // With the one settings row gone, the read fails, and where names the table.
    db.exec("DELETE FROM Preferenze");
    auto s = readSystemSettings(db);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().where, "Preferenze");
}

TEST_F(SystemTables, CommandTipRowsAndTheirFlag) {
    auto tip = readCommandTip(db, "04.01.00.00");
    ASSERT_TRUE(tip.ok());
    ASSERT_TRUE(tip->has_value());
    // The tip was created with its show flag set.
    EXPECT_TRUE((*tip)->show);
    EXPECT_EQ((*tip)->title, "Titoli");
    EXPECT_EQ((*tip)->message, "Il messaggio");

    ASSERT_TRUE(writeCommandTipFlag(db, "04.01.00.00", false).ok());
    EXPECT_FALSE((*readCommandTip(db, "04.01.00.00"))->show);
    // showAllCommandTips sets the flag again after it was cleared.
    ASSERT_TRUE(showAllCommandTips(db).ok());
    EXPECT_TRUE((*readCommandTip(db, "04.01.00.00"))->show);

    auto missing = readCommandTip(db, "99.99.99.99");
    ASSERT_TRUE(missing.ok());
    // An unknown id is a success holding no tip, not an error.
    EXPECT_FALSE(missing->has_value());
}
