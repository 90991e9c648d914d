// Pattern with tile and frame counts far beyond what the screen can show.
#include <gtest/gtest.h>

#include <vector>

#include "scene/TransitionMask.h"
#include "scene/TransitionTestRig.h"

namespace {

using namespace transition_test;

// Grey pattern picture: frame f (4 pixels wide) holds 60 f + x + y.
std::vector<std::uint8_t> PatternPicture() {
    return gfxtest::MakeBmp(16, 4, 24, false, [](int x, int y) {
        const std::uint32_t v = static_cast<std::uint32_t>(60 * (x / 4) + x % 4 + y);
        return v << 16 | v << 8 | v;
    });
}

TEST(TransitionPattern, HugeTileCountsShowWhatOnePixelTilesShow) {
    // Reference: one tile per pixel of the 64 x 48 screen.
    Rig reference;
    reference.pictures.members["pat"] = PatternPicture();
    ASSERT_EQ(reference.Start({"Pattern", "400", "pat", "4", "64", "48"}), 1);
    reference.MarkStart();
    reference.At(150);

    struct Case {
        const char* across;
        const char* down;
    };
    for (const Case& c :
         {Case{"2000000000", "2000000000"}, Case{"64", "2147483647"}, Case{"99999999", "48"}}) {
        SCOPED_TRACE(testing::Message() << c.across << " x " << c.down);
        Rig rig;
        rig.pictures.members["pat"] = PatternPicture();
        ASSERT_EQ(rig.Start({"Pattern", "400", "pat", "4", c.across, c.down}), 1);
        rig.MarkStart();
        auto* pattern = static_cast<CTransitionPattern*>(rig.set.Find("Pattern"));
        EXPECT_EQ(pattern->TilesAcross(), kW);
        EXPECT_EQ(pattern->TilesDown(), kH);
        rig.At(150);
        bool same = true;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                same = same && rig.dest.GetPixel(x, y) == reference.dest.GetPixel(x, y);
        EXPECT_TRUE(same);
        rig.At(400);
        EXPECT_FALSE(pattern->IsActive());
        EXPECT_TRUE(AllPixels(rig.dest, kAfter));
    }
}

TEST(TransitionPattern, AHugeFrameCountStillEndsOnTime) {
    Rig rig;
    rig.pictures.members["pat"] = PatternPicture();
    ASSERT_EQ(rig.Start({"Pattern", "400", "pat", "2000000000", "4", "4"}), 1);
    rig.MarkStart();
    auto* pattern = static_cast<CTransitionPattern*>(rig.set.Find("Pattern"));
    rig.At(0);
    EXPECT_TRUE(AllPixels(rig.dest, kBefore));
    rig.At(399);
    EXPECT_TRUE(pattern->IsActive());
    rig.At(400);
    EXPECT_FALSE(pattern->IsActive());
    EXPECT_TRUE(AllPixels(rig.dest, kAfter));
}

}  // namespace
