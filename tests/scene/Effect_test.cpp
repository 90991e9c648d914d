// Screen effects on a 64 x 48 screen: the Effect statement's compose and
// copy, each kind's frames, its end and the redraw request.
#include <gtest/gtest.h>

#include "scene/Effect.h"
#include "scene/EffectKinds.h"
#include "scene/TransitionTestRig.h"

using namespace transition_test;

namespace {

// Rows and columns that tell their position.
std::uint32_t Coded(int x, int y) { return static_cast<std::uint32_t>(((3 * x) & 255) << 16 | ((5 * y) & 255) << 8 | 7); }

// Rig supplies the surfaces, the clock and the transition set that the effects draw with. On top
// of it, this counts compose calls and effectEnded calls. The tests read redraws as the number of
// redraw requests, which must stay 0 while frames run and become 1 at the end.
struct EffectRig : Rig {
    EffectSet effects{set};
    CDirectDrawSurface& source = before;  // stands for the composed pending scene
    int composed = 0;
    int redraws = 0;

    EffectRig() {
        set.Env().effectEnded = [this] { ++redraws; };
        // On 64 x 48 pixels the largest values are 3 * 63 = 189 and 5 * 47 = 235, so nothing wraps
        // at 256 and no two positions share a colour. A shift by a single pixel is therefore
        // noticed.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) source.SetPixel(x, y, Coded(x, y));
    }
    // The first text is the kind, the rest are its parameters. The divisor is set after parsing
    // because it is not one of the texts. A result of 1 means an effect was started, 0 that the
    // scene was only shown. The compose callback just counts, since source already holds the
    // finished picture.
    int Run(std::initializer_list<std::string> params, bool animate = true, int divisor = 1) {
        TransitionParams p = TransitionParams::FromTexts(params);
        p.divisor = divisor;
        return effects.Run(p, &dest, &source, [this] { ++composed; }, animate, &waiter);
    }
    bool ShowsSource() const {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (dest.GetPixel(x, y) != Coded(x, y)) return false;
        return true;
    }
};

TEST(EffectSet, ComposesAndShowsThePendingSceneEvenWithoutAnimation) {
    for (const char* kind : {"Water", "Shake", "Sparkle"}) {
        SCOPED_TRACE(kind);
        EffectRig rig;
        // Without animation the result is 0, yet the scene must still be composed once and copied,
        // or the old picture would stay on the screen.
        EXPECT_EQ(rig.Run({kind, "100", "500"}, /*animate=*/false), 0);
        EXPECT_EQ(rig.composed, 1);
        EXPECT_TRUE(rig.ShowsSource());
        EXPECT_FALSE(rig.effects.AnyActive());
        EXPECT_EQ(rig.TakeReset(), 1);
    }
    EffectRig rig;
    EXPECT_EQ(rig.Run({"Sparkle", "1"}), 0);  // unknown kind: only the copy
    EXPECT_TRUE(rig.ShowsSource());
    EXPECT_EQ(rig.TakeReset(), 1);
    // Kinds are looked up without regard to case: both spellings must lead to the same object.
    EXPECT_EQ(rig.effects.Find("SHAKE"), rig.effects.Find("shake"));
}

TEST(EffectShake, VerticalOneCycleLasts765MsAndAlternates) {
    EffectRig rig;
    ASSERT_EQ(rig.Run({"Shake", "y", "1"}), 1);
    // One cycle is 17 steps of 45 ms, 17 * 45 = 765. At t = 100 the step is 100 / 45 = 2, an even
    // one with offset -15; at 140 it is 3, with +15. The last step, from 720 on, has offset 0, so
    // the picture is back in place before the end.
    EXPECT_EQ(rig.effects.Find("Shake")->Duration(), 765u);
    // {t, vertical offset}: even steps up, odd steps down.
    const std::pair<std::uint32_t, int> steps[] = {{0, -20}, {45, 20}, {100, -15}, {140, 15}, {400, -4},
                                                   {700, 1}, {720, 0}, {764, 0}};
    // Row 24 is probed because it stays on the screen at both extremes: 24 - 20 = 4 and 24 + 20 =
    // 44, with 47 as the last row.
    for (const auto& [t, off] : steps) {
        SCOPED_TRACE(t);
        rig.At(t);
        // Source row 24 lands on row 24 + off; the strip left behind is black.
        EXPECT_EQ(rig.dest.GetPixel(10, 24 + off), Coded(10, 24));
        EXPECT_EQ(rig.dest.GetPixel(0, 24 + off), Coded(0, 24));
        if (off < 0) {
            EXPECT_EQ(rig.dest.GetPixel(10, kH - 1), 0u);
        }
        if (off > 0) {
            EXPECT_EQ(rig.dest.GetPixel(10, 0), 0u);
        }
        EXPECT_EQ(rig.redraws, 0);
    }
    rig.At(765);
    EXPECT_FALSE(rig.effects.Find("Shake")->IsActive());
    EXPECT_EQ(rig.redraws, 1);
    EXPECT_EQ(rig.TakeReset(), 1);
    EXPECT_EQ(rig.running, 0);
}

TEST(EffectShake, HorizontalCyclesAndDivisor) {
    struct Case {
        const char* cycles;
        int divisor;
        std::uint32_t duration;
    };
    // The cycle count is divided by the divisor and is at least 1: 4 / 2 = 2 cycles give 1530 ms,
    // while 0 cycles, or 1 with divisor 2, still last 765 ms.
    for (const Case& c : {Case{"0", 1, 765}, Case{"3", 1, 2295}, Case{"4", 2, 1530}, Case{"1", 2, 765}}) {
        EffectRig rig;
        ASSERT_EQ(rig.Run({"Shake", "X", c.cycles}, true, c.divisor), 1);
        EXPECT_EQ(rig.effects.Find("Shake")->Duration(), c.duration);
        if (c.duration > 765) {
            rig.At(45 * 17 + 2);  // step 0 of the second cycle: 20 to the left
            EXPECT_EQ(rig.dest.GetPixel(10, 5), Coded(30, 5));
            EXPECT_EQ(rig.dest.GetPixel(kW - 1, 5), 0u);
        }
        rig.At(c.duration - 1);
        EXPECT_TRUE(rig.effects.Find("Shake")->IsActive());
        rig.At(c.duration);
        EXPECT_FALSE(rig.effects.Find("Shake")->IsActive());
    }
}

TEST(EffectShake, CombinedModeMovesBothWays) {
    EffectRig rig;
    ASSERT_EQ(rig.Run({"Shake", "", "1"}), 1);
    rig.At(0);  // up by 20 and 20 to the left or right
    // The horizontal direction of the first step is not fixed, so either is accepted. Row 4 shows
    // source row 24 in both cases; moved left, column 10 shows source column 30, and moved right,
    // column 30 shows source column 10.
    const bool left = rig.dest.GetPixel(10, 4) == Coded(30, 24);
    const bool right = rig.dest.GetPixel(30, 4) == Coded(10, 24);
    EXPECT_TRUE(left || right);
}

TEST(EffectRotate, TurnsOnceAndEndsUnrotated) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        EffectRig rig;
        ASSERT_EQ(rig.Run({"Rotate", reverse ? "watchr" : "", "1024"}), 1);  // one step per ms
        auto* rotate = static_cast<CEffectRotate*>(rig.effects.Find("Rotate"));
        // A full turn has 1024 angle steps, so a quarter turn backwards is 1024 - 256 = 768.
        EXPECT_EQ(rotate->AngleAt(256), reverse ? 768 : 256);
        rig.At(256);
        // What a quarter turn of the source over the screen copy gives.
        CDirectDrawSurface want;
        EXPECT_EQ(want.Create(kW, kH, 2048, gfx::kFormat8888), 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) want.SetPixel(x, y, Coded(x, y));
        // The copy has to be in want first: a 64 x 48 picture turned by a quarter covers only 48
        // columns, and the strips at the left and right keep what was there before. Zoom 1024 is
        // the original size.
        want.RotateZoom(0, 0, 32, 24, rig.source, reverse ? 768 : 256, 1024.0f);
        EXPECT_TRUE(gfxtest::SamePixels(rig.dest, want));
        EXPECT_FALSE(rig.ShowsSource());
        rig.At(1022);
        EXPECT_TRUE(rotate->IsActive());
        rig.At(1023);
        EXPECT_FALSE(rotate->IsActive());
        EXPECT_TRUE(rig.ShowsSource());
        EXPECT_EQ(rig.redraws, 1);
    }
}

TEST(EffectWater, RipplesWithALimitedStrengthUntilTheTimeIsOver) {
    EffectRig rig;
    ASSERT_EQ(rig.Run({"Water", "300", "200"}), 1);
    // The requested strength of 300 is limited to 255, and the expected frame below is drawn with
    // that limit.
    EXPECT_EQ(static_cast<CEffectWater*>(rig.effects.Find("Water"))->Strength(), 255);
    rig.At(100);
    CDirectDrawSurface want;
    EXPECT_EQ(want.Create(kW, kH, 2048, gfx::kFormat8888), 0);
    rig.set.Ripple().Draw(want, rig.source, 255, CRipple::PhaseAt(100));
    EXPECT_TRUE(gfxtest::SamePixels(rig.dest, want));
    rig.At(200);
    // Water still runs at exactly its 200 ms and ends one millisecond later, whereas Shake and
    // Blur are already over when the time equals their duration.
    EXPECT_TRUE(rig.effects.Find("Water")->IsActive());
    rig.At(201);
    EXPECT_FALSE(rig.effects.Find("Water")->IsActive());
    EXPECT_EQ(rig.redraws, 1);
}

TEST(EffectBlur, EqualZoomsStartNothingAndTheSceneStaysShown) {
    EffectRig rig;
    // Set beforehand, so that the clearing of the flag by an effect that starts nothing can be
    // seen. As nothing ran, no end is reported and redraws stays 0.
    rig.running = 1;
    EXPECT_EQ(rig.Run({"Blur", "on", "1024", "1024", "128", "500"}), 0);
    EXPECT_EQ(rig.composed, 1);
    EXPECT_TRUE(rig.ShowsSource());
    EXPECT_EQ(rig.TakeReset(), 1);
    EXPECT_EQ(rig.running, 0);
    EXPECT_EQ(rig.redraws, 0);
}

TEST(EffectBlur, MixesEachZoomedFrameWithTheTrail) {
    EffectRig rig;
    ASSERT_EQ(rig.Run({"Blur", "", "1024", "2048", "128", "1024"}), 1);
    rig.At(0);  // zoom 1024 mixed with the source itself
    EXPECT_TRUE(rig.ShowsSource());
    rig.At(512);
    // zoomed = source at 1536 over the previous result; shown = mix(zoomed, previous, 128)
    CDirectDrawSurface zoomed, want;
    EXPECT_EQ(zoomed.Create(kW, kH, 2048, gfx::kFormat8888), 0);
    EXPECT_EQ(want.Create(kW, kH, 2048, gfx::kFormat8888), 0);
    // The zoom at 512 of 1024 ms is 1024 + 1024 / 2 = 1536. The frame at 0 left the plain source
    // as the previous result, so source can stand for the trail both under the zoomed picture and
    // in the mix.
    zoomed.Blit(0, 0, kW, kH, rig.source, 0, 0, 0);
    zoomed.RotateZoom(0, 0, 32, 24, rig.source, 0, 1536.0f);
    want.CrossFade(zoomed, 0, 0, kW, kH, rig.source, 0, 0, 128);
    EXPECT_TRUE(gfxtest::SamePixels(rig.dest, want));
    rig.At(1023);
    EXPECT_TRUE(rig.effects.Find("Blur")->IsActive());
    rig.At(1024);
    EXPECT_FALSE(rig.effects.Find("Blur")->IsActive());
    EXPECT_EQ(rig.redraws, 1);
}

TEST(EffectBlur2, SmearsAlongTheDirectionUntilATenthOfTheSize) {
    EffectRig rig;
    ASSERT_EQ(rig.Run({"Blur2", "", "128", "10"}), 1);  // 100 ms over 48 steps: m = 2
    auto* blur = static_cast<CEffectBlur2*>(rig.effects.Find("Blur2"));
    EXPECT_EQ(blur->Duration(), 100u);
    // The smear ends at a tenth of the height, 48 / 10 = 4 rows. With 2 ms for each row that is
    // reached at 8 ms: 7 / 2 = 3 is still below it, so the effect ends long before its 100 ms
    // duration.
    EXPECT_EQ(blur->EndOffset(), 4);
    rig.At(2);  // e = 1: each row mixed with the one above it
    EXPECT_EQ(rig.dest.GetPixel(10, 20), Mix(Coded(10, 20), Coded(10, 19), 128));
    EXPECT_EQ(rig.dest.GetPixel(10, 0), Coded(10, 0));
    rig.At(7);
    EXPECT_TRUE(blur->IsActive());
    rig.At(8);
    EXPECT_FALSE(blur->IsActive());
    EXPECT_EQ(rig.redraws, 1);
}

TEST(EffectBlur2, HorizontalUsesTheWidth) {
    EffectRig rig;
    ASSERT_EQ(rig.Run({"Blur2", "X", "64", "10"}), 1);
    auto* blur = static_cast<CEffectBlur2*>(rig.effects.Find("Blur2"));
    // Along x the size is the width, 64 / 10 = 6, and the third parameter, here 64, is the weight
    // of the mix.
    EXPECT_EQ(blur->EndOffset(), 6);
    rig.At(1);  // m = 100 / 64 = 1: e = 1
    EXPECT_EQ(rig.dest.GetPixel(20, 10), Mix(Coded(20, 10), Coded(19, 10), 64));
}

TEST(EffectSkip, ClickEndsTheEffectAndAsksForTheRedraw) {
    EffectRig rig;
    ASSERT_EQ(rig.Run({"Water", "100", "5000"}), 1);
    rig.At(100);
    // The key arrives between two frames and is acted on at the next one, at 133 ms of 5000. The
    // skipped effect goes through the same end as a finished one: one redraw request, the reset
    // and a cleared running flag.
    rig.Key(WM_KEYUP, VK_RETURN);
    rig.At(133);
    EXPECT_FALSE(rig.effects.Find("Water")->IsActive());
    EXPECT_EQ(rig.redraws, 1);
    EXPECT_EQ(rig.TakeReset(), 1);
    EXPECT_EQ(rig.running, 0);
}

}  // namespace
