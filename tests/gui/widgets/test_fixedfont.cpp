// The fixed-pitch font of the lists whose columns line up: fixed whatever fonts the machine has.

#include "widgets/fixedfont.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace kalviren;

namespace {

// What the user sees: every character as wide as every other.
bool charactersLineUp(const QFont& font) {
    const QFontMetrics m(font);
    const int w = m.horizontalAdvance(QLatin1Char('W'));
    for (QChar c : QStringLiteral("il.1 [MW_")) {
        if (m.horizontalAdvance(c) != w) return false;
    }
    return true;
}

}  // namespace

TEST(FixedPitchFont, IsFixedWhateverTheDesktopOffers) {
    const QFont desktop = gui::fixedPitchFont();
    EXPECT_TRUE(QFontInfo(desktop).fixedPitch());
    EXPECT_TRUE(charactersLineUp(desktop));

    // Whatever family is asked for, and whatever it resolves to on this machine: a fixed-pitch font
    // is kept as it is, anything else is replaced by a fixed-pitch one of the same size.
    for (const char* family : {"Serif", "Sans", "Monospace", "Nessun Carattere Con Questo Nome"}) {
        SCOPED_TRACE(family);
        const QFont preferred(QString::fromLatin1(family), 13);
        const QFont chosen = gui::fixedPitchFont(preferred);
        EXPECT_TRUE(QFontInfo(chosen).fixedPitch());
        EXPECT_TRUE(charactersLineUp(chosen));
        EXPECT_EQ(chosen.pointSize(), 13);
        if (QFontInfo(preferred).fixedPitch()) {
            EXPECT_EQ(chosen, preferred);
        }
    }
}
