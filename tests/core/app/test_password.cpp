// The user password: hashes, the legacy clear form, and the two comparison rules.

#include "app/password.h"

#include <gtest/gtest.h>

using namespace kalviren::app;

// The same word hashed twice gives two different strings, neither of them containing the word, and
// both verify. The comparison is case sensitive. A string with the hash prefix but meaningless
// fields never matches.
TEST(Password, HashIsSaltedAndVerifies) {
    const QString a = hashPassword("segreto");
    const QString b = hashPassword("segreto");
    EXPECT_TRUE(isPasswordHash(a));
    EXPECT_NE(a, b) << "each hash has its own salt";
    EXPECT_FALSE(a.contains("segreto"));
    EXPECT_TRUE(passwordMatches("segreto", a));
    EXPECT_TRUE(passwordMatches("segreto", b));
    EXPECT_FALSE(passwordMatches("Segreto", a));
    EXPECT_FALSE(passwordMatches("", a));
    EXPECT_FALSE(passwordMatches("segreto", "pbkdf2-sha256$x$y$z")) << "a damaged hash opens nothing";
}

// Each case is checked with both rules. Both trim the blanks around the typed text, and both
// accept a stored clear value as well as a hash. They differ only on an empty entry: the command
// line refuses it, while the dialog accepts it against a stored single blank.
TEST(Password, ComparisonRules) {
    const QString hashed = hashPassword("abc");
    const QString blank = hashPassword(" ");  // an empty password is kept as one blank
    struct Case {
        const char* name;
        QString stored;
        QString typed;
        bool commandLine;
        bool dialog;
    };
    const std::vector<Case> cases = {
        {"exact", hashed, "abc", true, true},
        {"blanks around", hashed, "  abc ", true, true},
        {"wrong", hashed, "abd", false, false},
        {"empty command line, blank password: prompt, empty entry accepted", blank, "", false, true},
        {"legacy clear value", "abc", " abc", true, true},
        {"legacy clear blank", " ", "", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commandLineMatches(c.typed, c.stored), c.commandLine) << c.name;
        EXPECT_EQ(dialogEntryMatches(c.typed, c.stored), c.dialog) << c.name;
    }
}

// storedFormOfNewPassword trims the text and keeps an all-blank one as a single blank, so an empty
// dialog entry opens it.
TEST(Password, NewPasswordIsTrimmedAndEmptyBecomesBlank) {
    EXPECT_TRUE(passwordMatches("nuova", storedFormOfNewPassword("  nuova  ")));
    const QString empty = storedFormOfNewPassword("   ");
    EXPECT_TRUE(passwordMatches(" ", empty));
    EXPECT_TRUE(dialogEntryMatches("", empty));
}
