// Each transition kind on a 64 x 48 screen: chosen pixels before, during
// and at the end, and the time at which it ends.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/TransitionTestRig.h"

using namespace transition_test;

namespace {

// RuleBlend's mix of one pixel: weight byte w (0 first, 255 second).
std::uint32_t RuleMix(std::uint32_t first, std::uint32_t second, int w) {
    const int m = w ? w + 1 : 0;
    std::uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const int f = (first >> sh) & 255, s = (second >> sh) & 255;
        out |= static_cast<std::uint32_t>((f * (256 - m) + s * m) >> 8) << sh;
    }
    return out;
}

// Pixels that tell their position: red = 2x, green = 4y.
std::uint32_t Coded(int x, int y) { return static_cast<std::uint32_t>(((2 * x) & 255) << 16 | ((4 * y) & 255) << 8); }

void FillCoded(CDirectDrawSurface& s) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, y, Coded(x, y));
}

// A grey bitmap file whose blue byte (the value read) is value(x, y).
template <class Fn>
std::vector<std::uint8_t> GreyBmp(int w, int h, Fn value) {
    return gfxtest::MakeBmp(w, h, 24, false, [&](int x, int y) {
        const std::uint32_t v = static_cast<std::uint32_t>(value(x, y)) & 255;
        return v << 16 | v << 8 | v;
    });
}

// ------------------------------------------------------------------ Cross2

TEST(TransitionCross2, BrightensTheAfterPictureAndEndsWhite) {
    Rig rig;
    ASSERT_EQ(rig.Start({"Cross2", "500"}), 1);
    rig.At(0);
    EXPECT_TRUE(AllPixels(rig.dest, kBefore));
    rig.At(40);
    EXPECT_EQ(rig.dest.GetPixel(5, 5), 0xFFE8C8u);  // +40 per channel, red saturates
}

// ------------------------------------------------------------------ Waip / Blind

TEST(TransitionWipe, WaipSweepsTopToBottomAsAComb) {
    Rig rig;
    ASSERT_EQ(rig.Start({"Waip", "y", "190"}), 1);  // S = (48 + 256) / 16 = 19, m = 10
    auto* wipe = static_cast<CTransitionWipe*>(rig.set.Find("Waip"));
    EXPECT_EQ(wipe->Steps(), 19);
    rig.At(5);
    EXPECT_TRUE(AllPixels(rig.dest, kBefore));
    rig.At(30);  // front band 3: band 0 has 4 lines, band 1 three, band 2 two
    const int x = 7;
    const std::pair<int, std::uint32_t> expect[] = {{0, kAfter},   {3, kAfter},   {4, kBefore}, {15, kBefore},
                                                    {16, kAfter},  {18, kAfter},  {19, kBefore}, {32, kAfter},
                                                    {33, kAfter},  {34, kBefore}, {47, kBefore}};
    for (const auto& [y, c] : expect) EXPECT_EQ(rig.dest.GetPixel(x, y), c) << "y " << y;
    // A jump over many steps still fills every band the front passed.
    rig.At(180);  // front 18: band 2 (y 32) has all 16 lines, band 0 too
    EXPECT_EQ(rig.dest.GetPixel(x, 15), kAfter);
    EXPECT_EQ(rig.dest.GetPixel(x, 47), kAfter);
    EXPECT_TRUE(wipe->IsActive());
    rig.At(190);
    EXPECT_FALSE(wipe->IsActive());
    EXPECT_TRUE(AllPixels(rig.dest, kAfter));
}

TEST(TransitionWipe, WaipXSweepsLeftToRight) {
    Rig rig;
    ASSERT_EQ(rig.Start({"Waip", "X", "200"}), 1);  // S = (64 + 256) / 16 = 20
    rig.At(30);
    EXPECT_EQ(rig.dest.GetPixel(3, 40), kAfter);
    EXPECT_EQ(rig.dest.GetPixel(4, 40), kBefore);
    EXPECT_EQ(rig.dest.GetPixel(18, 0), kAfter);
    EXPECT_EQ(rig.dest.GetPixel(19, 0), kBefore);
    EXPECT_EQ(rig.dest.GetPixel(63, 0), kBefore);
}

TEST(TransitionWipe, BlindMixesBandsBehindTheFront) {
    Rig rig;
    ASSERT_EQ(rig.Start({"Blind", "", "190"}), 1);
    EXPECT_EQ(rig.set.Find("Blind")->KindName(), "Blind");
    rig.At(30);  // front 3: bands 0, 1, 2, 3 at j = 3, 2, 1, 0
    EXPECT_EQ(rig.dest.GetPixel(9, 0), Mix(kBefore, kAfter, 63));
    EXPECT_EQ(rig.dest.GetPixel(9, 15), Mix(kBefore, kAfter, 63));
    EXPECT_EQ(rig.dest.GetPixel(9, 16), Mix(kBefore, kAfter, 47));
    EXPECT_EQ(rig.dest.GetPixel(9, 40), Mix(kBefore, kAfter, 31));
}

// ------------------------------------------------------------------ Circle

int CountNonZero(const AlphaMap& m) {
    int n = 0;
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) n += m.At(x, y) != 0;
    return n;
}

TEST(TransitionCircle, InsideOpensADiscFromTheCentreAndEndsAfterDur) {
    Rig rig;
    ASSERT_EQ(rig.Start({"Circle", "inside", "1024"}), 1);
    rig.At(100);
    // Centre: radial 861 + 100 -> level (961 - 512) / 2 = 224; far corner still before.
    EXPECT_EQ(rig.tables.Radial(32, 24), 861);
    EXPECT_EQ(rig.dest.GetPixel(33, 25), RuleMix(kBefore, kAfter, 224));
    EXPECT_EQ(rig.dest.GetPixel(0, 0), kBefore);
}

TEST(TransitionCircle, WithoutInsideSweepsByDirectionForOneAndAHalfDur) {
    Rig rig;
    ASSERT_EQ(rig.Start({"Circle", "", "1024"}), 1);
    auto* circle = static_cast<CTransitionCircle*>(rig.set.Find("Circle"));
    rig.At(100);  // q = -412: only the few directions near 1023 have started
    EXPECT_EQ(rig.dest.GetPixel(0, 0), kBefore);
    EXPECT_LT(CountNonZero(circle->Mask()), kW * kH / 10);
    // The mask only ever grows, and the after picture is complete only at the end.
    long long last = -1;
    for (std::uint32_t t : {300u, 600u, 900u, 1200u, 1500u}) {
        rig.At(t);
        long long sum = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) sum += circle->Mask().At(x, y);
        EXPECT_GT(sum, last) << t;
        EXPECT_LT(sum, 255LL * kW * kH) << t;
        last = sum;
    }
}

// ------------------------------------------------------------------ Zoom / ZoomR

TEST(TransitionZoom, GrowsTheAfterPictureOverTheScreenCopy) {
    Rig rig;
    ASSERT_EQ(rig.Start({"Zoom", "512", "1024", "512"}), 1);  // 512 units, 1 ms each
    rig.At(0);  // half size: [16, 48) x [12, 36)
    EXPECT_EQ(rig.dest.GetPixel(32, 24), kAfter);
    EXPECT_EQ(rig.dest.GetPixel(17, 13), kAfter);
    EXPECT_EQ(rig.dest.GetPixel(14, 24), 0u);
    EXPECT_EQ(rig.dest.GetPixel(2, 2), 0u);
    rig.At(256);  // zoom 768: [8, 56) x [6, 42)
    EXPECT_EQ(rig.dest.GetPixel(10, 10), kAfter);
    EXPECT_EQ(rig.dest.GetPixel(5, 5), 0u);
}

TEST(TransitionZoom, ZoomRTurnsWithTheZoom) {
    constexpr std::uint32_t kLeft = 0xFF0000, kRight = 0x0000FF;
    for (bool rotate : {false, true}) {
        SCOPED_TRACE(rotate);
        Rig rig;
        rig.after.Fill(0, 0, 32, 48, 255, 0, 0);
        rig.after.Fill(32, 0, 32, 48, 0, 0, 255);
        ASSERT_EQ(rig.Start({rotate ? "ZoomR" : "Zoom", "1536", "2048", "512"}), 1);
        rig.At(0);  // zoom 1536: angle index 512 (half a turn) for ZoomR
        EXPECT_EQ(rig.dest.GetPixel(5, 24), rotate ? kRight : kLeft);
        EXPECT_EQ(rig.dest.GetPixel(60, 24), rotate ? kLeft : kRight);
        rig.At(512);  // end zoom 2048: angle 0 again
        EXPECT_EQ(rig.dest.GetPixel(5, 24), kLeft);
    }
}

// ------------------------------------------------------------------ Raster

TEST(TransitionRaster, ThreePhasesShiftRowsAndEndOnTheAfterPicture) {
    Rig rig;
    FillCoded(rig.before);
    ASSERT_EQ(rig.Start({"Raster", "300"}), 1);  // phases of 100 ms: m = 1, k = 2
    auto* raster = static_cast<CTransitionRaster*>(rig.set.Find("Raster"));
    EXPECT_EQ(raster->StepSize(), 2);
    // The table: T[s][j] = trunc(s sin(j * 2 pi / 256)).
    EXPECT_EQ(raster->Table(255, 64), 254);  // sin just below 1
    EXPECT_EQ(raster->Table(100, 192), -99);
    EXPECT_EQ(raster->Table(0, 77), 0);
    rig.At(0);
    for (int y : {0, 20, 47}) EXPECT_EQ(rig.dest.GetPixel(10, y), Coded(10, y));
    rig.At(50);  // strength 100, step count 50
    for (int y : {0, 13, 30, 47}) {
        const int v = raster->Table(100, (50 + y) & 255);
        for (int x : {0, 17, 63}) {
            const int sx = ((x - v) % kW + kW) % kW;
            EXPECT_EQ(rig.dest.GetPixel(x, y), Coded(sx, y)) << x << "," << y;
        }
    }
    rig.At(128);  // P reaches 255: phase 2 starts its own clock
    EXPECT_EQ(raster->Phase(), 1);
    rig.At(256);
    EXPECT_EQ(raster->Phase(), 2);
    rig.At(300);  // phase 3, strength 255 - 88
    EXPECT_EQ(rig.dest.GetPixel(0, 0), kAfter);  // the after picture is uniform: shifting keeps it
}

// ------------------------------------------------------------------ Whirl

TEST(TransitionWhirl, TwistsTheBeforePictureWhileTheAfterFadesIn) {
    Rig rig;
    FillCoded(rig.before);
    ASSERT_EQ(rig.Start({"Whirl", "1024"}), 1);  // b = t, alpha = b / 4
    rig.At(2);  // alpha 0: the twisted before picture; the centre block stays
    EXPECT_EQ(rig.dest.GetPixel(32, 24), Coded(32, 24));
    rig.At(400);
    EXPECT_EQ(rig.dest.GetPixel(32, 24), Mix(Coded(32, 24), kAfter, 100));
    // Away from the centre the picture has turned.
    int moved = 0;
    for (int y = 0; y < kH; y += 2)
        for (int x = 0; x < kW; x += 2) moved += rig.dest.GetPixel(x, y) != Mix(Coded(x, y), kAfter, 100);
    EXPECT_GT(moved, 100);
}

// ------------------------------------------------------------------ Water

TEST(TransitionWater, RippleTablesHoldTheirValues) {
    CRipple r(kW, kH);
    EXPECT_EQ(r.Wave(0), 127);
    EXPECT_EQ(r.Wave(256), 254);
    EXPECT_EQ(r.Wave(768), 0);
    EXPECT_EQ(r.Shift(255, 255), 127);
    EXPECT_EQ(r.Shift(0, 255), -128);
    EXPECT_EQ(r.Shift(128, 200), 0);
    EXPECT_EQ(r.Shift(0, 100), -50);  // 100 * -128 / 255 = -50.2, toward zero
    EXPECT_EQ(r.Ring(32, 24), 0);
    EXPECT_EQ(r.Ring(32 + 24, 24 + 18), 32 * 15);  // distance 30
    EXPECT_EQ(CRipple::PhaseAt(15), -1);
    EXPECT_EQ(CRipple::PhaseAt(1000), -100);
}

TEST(TransitionWater, RippleMovesTwoByTwoBlocksSideways) {
    Rig rig;
    FillCoded(rig.before);
    CRipple r(kW, kH);
    for (int phase : {0, -37}) {
        r.Draw(rig.dest, rig.before, 200, phase);
        for (int y = 0; y < kH; y += 2)
            for (int x = 0; x < kW; x += 2) {
                const int dx = r.Shift(r.Wave((r.Ring(x, y) + phase) & 1023), 200);
                const int xs = std::clamp(x + dx, 0, kW - 2);
                ASSERT_EQ(rig.dest.GetPixel(x, y), Coded(xs, y));
                ASSERT_EQ(rig.dest.GetPixel(x + 1, y + 1), Coded(xs + 1, y + 1));
            }
    }
}

TEST(TransitionWater, CrossFadesUnderTheRippleAndDrawsNothingAtFirst) {
    Rig rig;
    ASSERT_EQ(rig.Start({"Water", "512"}), 1);  // m = 2
    rig.At(1);
    EXPECT_TRUE(AllPixels(rig.dest, 0));  // P = 0: nothing drawn
    rig.At(256);  // P = 128; uniform pictures are unchanged by the ripple
    EXPECT_TRUE(AllPixels(rig.dest, Mix(kBefore, kAfter, 128)));
}

// ------------------------------------------------------------------ NoiseC

TEST(TransitionNoise, BeforeToNoiseToAfter) {
    Rig rig;
    ASSERT_EQ(rig.Start({"NoiseC", "512"}), 1);  // two phases of 256 ms
    rig.At(0);
    EXPECT_TRUE(AllPixels(rig.dest, kBefore));
    rig.At(200);
    // Grey noise mixed in: neighbours differ and the picture is no longer the before one.
    int differing = 0;
    for (int x = 0; x + 2 < kW; x += 2) differing += rig.dest.GetPixel(x, 5) != rig.dest.GetPixel(x + 2, 5);
    EXPECT_GT(differing, 10);
    rig.At(255);  // end of phase 1
}

// ------------------------------------------------------------------ Scroll / Scroll2

TEST(TransitionScroll, SlidesTheWindowAlongTheLine) {
    Rig rig;
    CDirectDrawSurface wide;
    EXPECT_EQ(wide.Create(128, 96, 2048, gfx::kFormat8888), 0);
    FillCoded(wide);
    TransitionParams p = TransitionParams::FromTexts({"Scroll", "0", "4", "64", "4", "64"});  // L = 64
    p.scroll = &wide;
    ASSERT_EQ(rig.set.Start(p, &rig.dest, &rig.before, &rig.after, 1, &rig.waiter), 1);
    rig.At(10);
    EXPECT_EQ(rig.dest.GetPixel(0, 0), Coded(10, 4));
    EXPECT_EQ(rig.dest.GetPixel(9, 3), Coded(19, 7));
    EXPECT_TRUE(rig.views.empty());
    rig.At(63);
    EXPECT_TRUE(rig.set.Find("Scroll")->IsActive());
    rig.At(64);
    EXPECT_FALSE(rig.set.Find("Scroll")->IsActive());
    EXPECT_EQ(rig.dest.GetPixel(0, 0), Coded(64, 4));
    ASSERT_EQ(rig.views.size(), 1u);
    EXPECT_EQ(rig.views[0], std::make_pair(64, 4));
}

TEST(TransitionScroll, DiagonalLineTakesFloorOfItsLengthInSteps) {
    Rig rig;
    CDirectDrawSurface wide;
    EXPECT_EQ(wide.Create(128, 96, 2048, gfx::kFormat8888), 0);
    FillCoded(wide);
    TransitionParams p = TransitionParams::FromTexts({"Scroll", "0", "0", "30", "41", "50"});  // L = floor(50.8)
    p.scroll = &wide;
    ASSERT_EQ(rig.set.Start(p, &rig.dest, &rig.before, &rig.after, 1, &rig.waiter), 1);
    rig.At(25);
    const std::uint32_t mid = rig.dest.GetPixel(0, 0);
    EXPECT_EQ(mid, Coded(static_cast<int>(std::floor(25 * 30 / std::sqrt(30.0 * 30 + 41 * 41))),
                         static_cast<int>(std::floor(25 * 41 / std::sqrt(30.0 * 30 + 41 * 41)))));
    rig.At(49);
    EXPECT_TRUE(rig.set.Find("Scroll")->IsActive());
    rig.At(50);
    EXPECT_EQ(rig.dest.GetPixel(0, 0), Coded(30, 41));
    EXPECT_EQ(rig.views.at(0), std::make_pair(30, 41));
}

TEST(TransitionScroll, ZeroLengthEndsOnTheFirstFrame) {
    Rig rig;
    CDirectDrawSurface wide;
    EXPECT_EQ(wide.Create(128, 96, 2048, gfx::kFormat8888), 0);
    FillCoded(wide);
    TransitionParams p = TransitionParams::FromTexts({"Scroll", "10", "5", "10", "5", "500"});
    p.scroll = &wide;
    ASSERT_EQ(rig.set.Start(p, &rig.dest, &rig.before, &rig.after, 1, &rig.waiter), 1);
    rig.At(0);
    EXPECT_FALSE(rig.set.Find("Scroll")->IsActive());
    EXPECT_EQ(rig.dest.GetPixel(0, 0), Coded(10, 5));
    EXPECT_EQ(rig.views.at(0), std::make_pair(10, 5));
    EXPECT_EQ(rig.TakeReset(), 1);
}

TEST(TransitionScroll, Scroll2DrawsTheCharacterWithTheView) {
    Rig rig;
    CDirectDrawSurface wide;
    EXPECT_EQ(wide.Create(128, 96, 2048, gfx::kFormat8888), 0);
    FillCoded(wide);
    // An 8 x 8 character: blue with a transparent (pure green) left half.
    rig.pictures2.members["chr"] = gfxtest::MakeBmp(8, 8, 24, false, [](int x, int) {
        return x < 4 ? 0x00FF00u : 0x0000FFu;
    });
    TransitionParams p = TransitionParams::FromTexts({"Scroll2", "0", "0", "64", "0", "64", "chr", "20", "10"});
    p.scroll = &wide;
    ASSERT_EQ(rig.set.Start(p, &rig.dest, &rig.before, &rig.after, 1, &rig.waiter), 1);
    rig.At(10);
    EXPECT_EQ(rig.dest.GetPixel(25, 12), 0x0000FFu);
    EXPECT_EQ(rig.dest.GetPixel(21, 12), Coded(31, 12));  // key pixels show the view
    EXPECT_EQ(rig.dest.GetPixel(40, 12), Coded(50, 12));
    rig.At(64);
    EXPECT_EQ(rig.dest.GetPixel(25, 12), 0x0000FFu);
    EXPECT_EQ(rig.dest.GetPixel(40, 12), Coded(104, 12));
    // A missing character picture leaves the scroll itself running.
    TransitionParams q = TransitionParams::FromTexts({"Scroll2", "0", "0", "64", "0", "64", "none", "20", "10"});
    q.scroll = &wide;
    rig.MarkStart();
    ASSERT_EQ(rig.set.Start(q, &rig.dest, &rig.before, &rig.after, 1, &rig.waiter), 1);
    rig.At(10);
    EXPECT_EQ(rig.dest.GetPixel(25, 12), Coded(35, 12));
}

// ------------------------------------------------------------------ AlphaC

TEST(TransitionAlphaC, GrowingMaskRevealsTheAfterPicture) {
    Rig rig;
    rig.pictures.members["mask"] = GreyBmp(16, 16, [](int, int) { return 255; });
    ASSERT_EQ(rig.Start({"AlphaC", "mask", "512", "2048", "", "1536"}), 1);
    rig.At(0);  // scale 512: an 8 x 8 square at the centre
    EXPECT_EQ(rig.dest.GetPixel(32, 24), kAfter);
    EXPECT_EQ(rig.dest.GetPixel(28, 20), kAfter);
    EXPECT_EQ(rig.dest.GetPixel(26, 24), kBefore);
    EXPECT_EQ(rig.dest.GetPixel(0, 0), kBefore);
    rig.At(1024);  // scale 1536: 24 x 24
    EXPECT_EQ(rig.dest.GetPixel(21, 13), kAfter);
    EXPECT_EQ(rig.dest.GetPixel(18, 24), kBefore);
}

TEST(TransitionAlphaC, ShrinkingMaskExchangesBeforeAndAfter) {
    Rig rig;
    rig.pictures.members["mask"] = GreyBmp(16, 16, [](int, int) { return 255; });
    ASSERT_EQ(rig.Start({"AlphaC", "mask", "2048", "512", "on", "1536"}), 1);
    rig.At(0);  // 32 x 32 square (turned by 0 at t = 0): before inside, after outside
    EXPECT_EQ(rig.dest.GetPixel(32, 24), kBefore);
    EXPECT_EQ(rig.dest.GetPixel(2, 2), kAfter);
    rig.At(700);  // turned: the centre stays inside
    EXPECT_EQ(rig.dest.GetPixel(32, 24), kBefore);
    rig.At(1536);
    EXPECT_TRUE(AllPixels(rig.dest, kAfter));
}

TEST(TransitionAlphaC, MissingMaskPictureStillRunsItsTime) {
    Rig rig;
    ASSERT_EQ(rig.Start({"AlphaC", "absent", "512", "2048", "", "1536"}), 1);
    rig.At(700);
    EXPECT_TRUE(AllPixels(rig.dest, kBefore));
}

// ------------------------------------------------------------------ ImageCross

TEST(TransitionImageCross, BrightRulePixelsLeadThenAllRiseTo255) {
    EXPECT_EQ(CTransitionImageCross::Weight(128, 252), 128 * 252 / 255);
    EXPECT_EQ(CTransitionImageCross::Weight(384, 0), 128);
    EXPECT_EQ(CTransitionImageCross::Weight(384, 252), 252 + 128 - 128 * 252 / 255);
    EXPECT_EQ(CTransitionImageCross::Weight(511, 0), 255);
    EXPECT_EQ(CTransitionImageCross::Weight(511, 255), 255);
    Rig rig;
    rig.pictures.members["rule"] = GreyBmp(kW, kH, [](int x, int) { return x * 4; });
    ASSERT_EQ(rig.Start({"ImageCross", "512", "rule"}), 1);  // m = 1, k = 1
    rig.At(0);
    EXPECT_TRUE(AllPixels(rig.dest, kBefore));
    rig.At(128);
    EXPECT_EQ(rig.dest.GetPixel(0, 7), kBefore);
    EXPECT_EQ(rig.dest.GetPixel(63, 7), RuleMix(kBefore, kAfter, CTransitionImageCross::Weight(128, 252)));
    rig.At(384);
    EXPECT_EQ(rig.dest.GetPixel(0, 7), RuleMix(kBefore, kAfter, 128));
    EXPECT_EQ(rig.dest.GetPixel(30, 7),
              RuleMix(kBefore, kAfter, CTransitionImageCross::Weight(384, 120)));
}

TEST(TransitionImageCross2, RulePictureSlidesFromEachSide) {
    struct Case {
        const char* dir;
        std::uint32_t t;
        int x, y;
        int weight;  // -1: before; 256: after; else the rule weight
    };
    const Case cases[] = {
        // left: picture at x = 8P - 64, the passed area on its left
        {"", 40, 10, 5, 128},   {"", 40, 40, 5, -1},      {"", 120, 10, 5, 256}, {"", 120, 40, 5, 128},
        // right: picture at x = 64 - 8P
        {"right", 40, 10, 5, -1}, {"right", 40, 40, 5, 128}, {"right", 120, 10, 5, 128}, {"right", 120, 40, 5, 256},
        // top: y = 8P - 48 (S = 18, m = 13)
        {"top", 39, 5, 2, 128},  {"top", 39, 5, 30, -1},
        // bottom: y = 48 - 8P
        {"bottom", 39, 5, 2, -1}, {"bottom", 39, 5, 30, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dir << " t " << c.t << " (" << c.x << "," << c.y << ")");
        Rig rig;
        rig.pictures.members["rule"] = GreyBmp(kW, kH, [](int, int) { return 128; });
        const bool vertical = std::string(c.dir) == "top" || std::string(c.dir) == "bottom";
        ASSERT_EQ(rig.Start({"ImageCross2", vertical ? "234" : "240", "rule", c.dir}), 1);
        rig.At(c.t);
        const std::uint32_t want =
            c.weight < 0 ? kBefore : c.weight > 255 ? kAfter : RuleMix(kBefore, kAfter, c.weight);
        EXPECT_EQ(rig.dest.GetPixel(c.x, c.y), want);
    }
    Rig rig;
    rig.pictures.members["rule"] = GreyBmp(kW, kH, [](int, int) { return 128; });
    ASSERT_EQ(rig.Start({"ImageCross2", "240", "rule", "left"}), 1);
    EXPECT_EQ(static_cast<CTransitionImageCross2*>(rig.set.Find("ImageCross2"))->Steps(), 24);
    rig.At(239);
    EXPECT_TRUE(rig.set.Find("ImageCross2")->IsActive());
    rig.At(240);
    EXPECT_TRUE(AllPixels(rig.dest, kAfter));
}

// ------------------------------------------------------------------ Pattern

TEST(TransitionPattern, RepeatsTheCurrentFrameOverTheTiles) {
    Rig rig;
    // Four 16 x 12 frames side by side; frame f, column c of the tile: 50 f + 3 c.
    rig.pictures.members["pat"] = GreyBmp(64, 12, [](int x, int y) { return 50 * (x / 16) + 3 * (x % 16) + y; });
    ASSERT_EQ(rig.Start({"Pattern", "400", "pat", "4", "4", "4"}), 1);  // m = 100
    auto* pattern = static_cast<CTransitionPattern*>(rig.set.Find("Pattern"));
    rig.At(0);  // the first step shows the before picture
    EXPECT_TRUE(AllPixels(rig.dest, kBefore));
    rig.At(99);
    EXPECT_TRUE(AllPixels(rig.dest, kBefore));
    rig.At(150);  // frame 1, in every tile
    EXPECT_EQ(pattern->Mask().At(16 * 2 + 3, 12 * 3 + 5), 50 + 9 + 5);
    EXPECT_EQ(rig.dest.GetPixel(16 * 2 + 3, 12 * 3 + 5), RuleMix(kBefore, kAfter, 64));
    rig.At(300);  // the last frame is on screen for a whole step
    EXPECT_TRUE(pattern->IsActive());
    EXPECT_EQ(pattern->Mask().At(16 + 5, 7), 150 + 15 + 7);
    EXPECT_EQ(rig.dest.GetPixel(16 + 5, 7), RuleMix(kBefore, kAfter, 172));
    rig.At(399);
    EXPECT_TRUE(pattern->IsActive());
    EXPECT_EQ(rig.dest.GetPixel(16 + 5, 7), RuleMix(kBefore, kAfter, 172));
    rig.At(400);  // after the last frame
    EXPECT_FALSE(pattern->IsActive());
    EXPECT_TRUE(AllPixels(rig.dest, kAfter));
}

TEST(TransitionPattern, MissingPatternAndBadTileCountsStillRun) {
    Rig rig;
    ASSERT_EQ(rig.Start({"Pattern", "400", "absent", "4", "0", "-2"}), 1);
    rig.At(150);
    EXPECT_TRUE(AllPixels(rig.dest, kBefore));
    rig.At(400);
    EXPECT_TRUE(AllPixels(rig.dest, kAfter));
}

// ------------------------------------------------------------------ when each kind ends

// Each kind is still running one millisecond before its end and shows its
// final picture, with the waiter released, at the end. `steps` are the frames
// run on the way (the kinds in phases start each phase's clock on the frame
// that ends the one before).
TEST(TransitionKinds, EachEndsExactlyAtItsTime) {
    struct Case {
        std::vector<std::string> params;
        std::vector<std::uint32_t> steps;
        std::uint32_t endsAt;
        std::uint32_t final = kAfter;
    };
    const std::vector<Case> cases = {
        {{"Cross2", "500"}, {0, 40}, 255, 0xFFFFFF},
        {{"Waip", "X", "200"}, {30}, 200},
        {{"Waip", "y", "190"}, {5, 30, 180}, 190},
        {{"Blind", "", "190"}, {30}, 190},
        {{"Circle", "inside", "1024"}, {100}, 1023},
        {{"Circle", "", "1024"},
         {100, 300, 600, 900, 1200, 1500},
         1535},  // one and a half times dur
        {{"Zoom", "512", "1024", "512"}, {0, 256}, 512},
        {{"Raster", "300"}, {0, 50, 128, 256, 300}, 384},
        {{"Whirl", "1024"}, {2, 400}, 1020},
        {{"Water", "512"}, {1, 256}, 510},
        {{"NoiseC", "512"}, {0, 200, 255}, 510},
        {{"AlphaC", "mask", "512", "2048", "", "1536"}, {0, 1024}, 1536},
        {{"AlphaC", "mask", "2048", "512", "on", "1536"}, {0, 700}, 1536},
        {{"AlphaC", "absent", "512", "2048", "", "1536"}, {700}, 1536},
        {{"ImageCross", "512", "rule"}, {0, 128, 384}, 511},
        {{"Pattern", "400", "pat", "4", "4", "4"}, {0, 150, 300}, 400},  // the last frame stays a step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.params[0] << " " << c.params[1] << " ends at " << c.endsAt);
        Rig rig;
        FillCoded(rig.before);
        rig.pictures.members["mask"] = GreyBmp(16, 16, [](int, int) { return 255; });
        rig.pictures.members["rule"] = GreyBmp(kW, kH, [](int x, int) { return x * 4; });
        rig.pictures.members["pat"] =
            GreyBmp(64, 12, [](int x, int y) { return 50 * (x / 16) + 3 * (x % 16) + y; });
        TransitionParams p;
        for (const std::string& t : c.params) {
            p.text.push_back(t);
            p.value.push_back(std::atoi(t.c_str()));
        }
        ASSERT_EQ(rig.set.Start(p, &rig.dest, &rig.before, &rig.after, 1, &rig.waiter), 1);
        CTransition* task = rig.set.Find(c.params[0]);
        for (std::uint32_t t : c.steps) rig.At(t);
        rig.At(c.endsAt - 1);
        EXPECT_TRUE(task->IsActive());
        EXPECT_EQ(rig.TakeReset(), 0);
        rig.At(c.endsAt);
        EXPECT_FALSE(task->IsActive());
        EXPECT_TRUE(AllPixels(rig.dest, c.final));
        EXPECT_EQ(rig.TakeReset(), 1);
    }
}

// ------------------------------------------------------------------ every kind, every format

TEST(TransitionKinds, EveryKindRunsInEveryFormatAndEndsOnTheAfterPicture) {
    const std::vector<std::vector<std::string>> kinds = {
        {"Cross", "300"},         {"Waip", "x", "300"},        {"Blind", "", "300"},
        {"Circle", "Inside", "300"}, {"Circle", "", "300"},    {"Zoom", "100", "1024", "300"},
        {"ZoomR", "2048", "1024", "300"}, {"Raster", "300"},   {"Whirl", "300"},
        {"AlphaC", "rule", "100", "3000", "on", "300"},        {"Water", "300"},
        {"NoiseC", "300"},        {"ImageCross", "300", "rule"}, {"ImageCross2", "300", "rule", "bottom"},
        {"Pattern", "300", "rule", "3", "2", "2"},
    };
    for (int format : gfxtest::kAllFormats) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(testing::Message() << k[0] << " format " << format);
            Rig rig(format);
            rig.pictures.members["rule"] = GreyBmp(kW, kH, [](int x, int y) { return x * 3 + y; });
            TransitionParams p;
            for (const std::string& t : k) {
                p.text.push_back(t);
                p.value.push_back(std::atoi(t.c_str()));
            }
            ASSERT_EQ(rig.set.Start(p, &rig.dest, &rig.before, &rig.after, 1, &rig.waiter), 1);
            CTransition* task = rig.set.Find(k[0]);
            std::uint32_t t = 0;
            while (task->IsActive() && t < 2000) rig.At(t += 33);
            EXPECT_FALSE(task->IsActive());
            EXPECT_LE(t, 600u);  // NoiseC and ImageCross run 255 and 511 ms at least
            const std::uint32_t want = rig.after.GetPixel(0, 0);
            EXPECT_TRUE(AllPixels(rig.dest, want));
            EXPECT_EQ(rig.TakeReset(), 1);
            EXPECT_EQ(rig.running, 0);
        }
    }
}

}  // namespace

namespace {

TEST(TransitionKinds, OddScreenSizesKeepBlocksInside) {
    // 2 x 2 block kinds on an odd-sized screen: the last column and row are
    // drawn from inside the pictures.
    constexpr int w = 63, h = 47;
    for (const char* kind : {"Whirl", "Water"}) {
        SCOPED_TRACE(kind);
        CTaskManager tasks;
        TransitionSet set(w, h);
        std::uint32_t now = 0;
        set.Env().tasks = &tasks;
        set.Env().clock = [&now] { return now; };
        CDirectDrawSurface dest, before, after;
        for (CDirectDrawSurface* s : {&dest, &before, &after}) EXPECT_EQ(s->Create(w, h, 2048, gfx::kFormat888), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) before.SetPixel(x, y, Coded(x, y));
        Rig::Fill(after, kAfter);
        TaskLink waiter;
        waiter.Clear();
        ASSERT_EQ(set.Start(TransitionParams::FromTexts({kind, "600"}), &dest, &before, &after, 1, &waiter), 1);
        for (now = 100; now <= 700 && set.Find(kind)->IsActive(); now += 50) {
            tasks.RunFrame();
            // Every pixel comes from the pictures (no stray values past the edges).
            EXPECT_NE(dest.GetPixel(w - 1, h - 1), 0u) << now;
        }
        EXPECT_FALSE(set.Find(kind)->IsActive());
        EXPECT_TRUE(AllPixels(dest, kAfter));
    }
}

}  // namespace
