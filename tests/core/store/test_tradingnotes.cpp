// The trading notes of a security: written through the database-text rule and read back, a text
// over 1,024 characters refused with nothing written, a missing security, and the advice lists.

#include "store/schema.h"
#include "store/securities.h"
#include "store/tradingnotes.h"

#include <gtest/gtest.h>

using namespace kalviren;
using namespace kalviren::store;

namespace {

// Each test gets a data schema with one security made by CreateSecurity; rn holds its key.
class TradingNotesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(createDataSchema(db).ok());
        rn = CreateSecurity(db, {"Eni", "TITOLO", "S&P/MIB", 0, {}, {}}).value();
    }
    Database db{":memory:", OpenMode::Create};
    std::int32_t rn = 0;
};

}  // namespace

TEST_F(TradingNotesTest, SavedAndReadBackThroughTheDatabaseTextRule) {
    // Fields in order: short-term advice, short note, long-term advice, long note.
    const TradingNotes typed{"  Entrare ", "Rottura di 12,40\nStop sotto 11,80", "", QString(1024, 'n')};
    ASSERT_TRUE(writeTradingNotes(db, rn, typed).ok());
    const auto read = readTradingNotes(db, rn).value();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->operativitaBreve, "Entrare");                            // trimmed
    EXPECT_EQ(read->noteBreve, "Rottura di 12,40\nStop sotto 11,80");       // line breaks kept
    EXPECT_EQ(read->operativitaLungo, " ");                                 // empty: one blank
    EXPECT_EQ(read->noteLungo, QString(1024, 'n'));                         // the limit itself fits
}

TEST_F(TradingNotesTest, TooLongATextIsRefusedAndNothingIsWritten) {
    // A first save puts "prima" in the short note, so a refused write can be checked for leaving
    // it untouched.
    ASSERT_TRUE(writeTradingNotes(db, rn, {"Fuori", "prima", "Fuori", "prima"}).ok());
    struct Case {
        const char* name;
        TradingNotes notes;
        const char* field;
    };
    // 1025 characters: one over the limit that the first test shows fits.
    const QString over(1025, 'x');
    const std::vector<Case> cases = {
        {"short note", {"Entrare", over, "Entrare", "ok"}, "Note a breve termine"},
        {"long advice", {"Entrare", "ok", over, "ok"}, "Operatività a lungo termine"},
    };
    for (const Case& c : cases) {
        const Result<void> written = writeTradingNotes(db, rn, c.notes);
        ASSERT_FALSE(written.ok()) << c.name;
        // The error names the field's label and the 1024 limit.
        EXPECT_NE(written.error().message.find(c.field), std::string::npos) << written.error().message;
        EXPECT_NE(written.error().message.find("1024"), std::string::npos) << written.error().message;
        // The short note is unchanged even when only another field was too long, so a refused save
        // writes no field at all.
        EXPECT_EQ(readTradingNotes(db, rn).value()->noteBreve, "prima") << c.name;
    }
}

TEST_F(TradingNotesTest, AMissingSecurityReadsNothingAndCannotBeWritten) {
    // rn + 1 has no row: the read succeeds with nothing, while the write fails.
    EXPECT_FALSE(readTradingNotes(db, rn + 1).value().has_value());
    EXPECT_FALSE(writeTradingNotes(db, rn + 1, {"Entrare", "", "", ""}).ok());
}

TEST(TradingNotesLists, TheAdviceListsEndWithTheBlankEntry) {
    // Eighteen short-term entries and twelve long-term ones, each list ending with the single
    // blank that an empty text is saved as.
    EXPECT_EQ(shortTermAdvice().size(), 18);
    EXPECT_EQ(longTermAdvice().size(), 12);
    EXPECT_EQ(shortTermAdvice().front(), "Fuori");
    EXPECT_EQ(shortTermAdvice().back(), " ");
    EXPECT_EQ(longTermAdvice().at(9), "Attenzione (Uscire)");
    EXPECT_EQ(longTermAdvice().back(), " ");
}
