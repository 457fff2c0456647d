// The desk's pictures: every kind is drawn (something opaque in the square), kinds that stand side by
// side in a grid differ, and the arrow for a change follows its sign.

#include "render/deskpictures.h"

#include <gtest/gtest.h>

#include <vector>

namespace kalviren::render {
namespace {

// Counts every pixel with any nonzero alpha, so faint antialiased edges count as drawn too.
int opaquePixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

TEST(DeskPictures, EveryKindIsDrawnAndDistinct) {
    const std::vector<DeskPicture> kinds = {
        DeskPicture::ValueUp,        DeskPicture::ValueDown,     DeskPicture::ValueLevel,
        DeskPicture::VerdictUp,      DeskPicture::VerdictDown,   DeskPicture::VerdictLevel,
        DeskPicture::Chart,          DeskPicture::SecondaryBuyPreferred, DeskPicture::SecondarySellPreferred,
        DeskPicture::SecondaryBuy,   DeskPicture::SecondarySell, DeskPicture::PrimaryBuy,
        DeskPicture::PrimarySell};
    std::vector<QImage> drawn;
    for (DeskPicture kind : kinds) {
        // The size is asserted before the pixel checks, because opaque counts and comparisons mean
        // nothing on an image of the wrong size.
        const QImage image = deskPicture(kind, 16);
        ASSERT_EQ(image.size(), QSize(16, 16));
        // More than 10 of the 256 pixels must be opaque to count as drawn; the enum's number is
        // streamed so a failure names the kind.
        EXPECT_GT(opaquePixels(image), 10) << static_cast<int>(kind);
        // Each new image is compared with every earlier one, so all 13 kinds must differ pairwise
        // (78 comparisons).
        for (const QImage& other : drawn) EXPECT_NE(image, other) << static_cast<int>(kind);
        drawn.push_back(image);
    }
    // A second size shows the square follows the requested side rather than a fixed 16.
    EXPECT_EQ(deskPicture(DeskPicture::Chart, 24).size(), QSize(24, 24));
}

TEST(DeskPictures, TrendFollowsTheSign) {
    struct Case {
        double change;
        bool verdict;
        DeskPicture expected;
    };
    const std::vector<Case> cases = {
        {0.01, false, DeskPicture::ValueUp},    {-0.01, false, DeskPicture::ValueDown},
        {0.0, false, DeskPicture::ValueLevel},  {3.0, true, DeskPicture::VerdictUp},
        {-3.0, true, DeskPicture::VerdictDown}, {-0.0, true, DeskPicture::VerdictLevel},
    };
    // Both 0.0 and -0.0 must give Level, so negative zero is not a fall; a change as small as 0.01
    // already counts as a rise.
    for (const Case& c : cases) EXPECT_EQ(trendPicture(c.change, c.verdict), c.expected) << c.change;
}

}  // namespace
}  // namespace kalviren::render
