// The machinery every transition shares: start, step timing, skip, end,
// the waiter's release, the running flag, kinds that start nothing.
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "scene/TransitionTestRig.h"

using namespace transition_test;

namespace {

TEST(TransitionCross, StepTimingAndEndForDurations) {
    // {duration parameter, divisor, first t (ms) at which it has ended}
    struct Case {
        const char* dur;
        int divisor;
        std::uint32_t endsAt;
    };
    const Case cases[] = {
        {"500", 1, 255},   // m = 1, k = 1
        {"1000", 1, 765},  // m = 3: 3 ms per alpha step
        {"1000", 2, 255},  // halved to 500
        {"0", 1, 1},       // 0 counts as 1 ms: k = 256
        {"7", 1, 8},       // m = 1, k = 36: 36 * 8 = 288 >= 255
        {"-20", 1, 1},     // negative counts as 1 ms too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dur);
        Rig rig;
        ASSERT_EQ(rig.Start({"Cross", c.dur}, 1, c.divisor), 1);
        CTransition* task = rig.set.Find("Cross");
        EXPECT_EQ(rig.running, 1);
        EXPECT_TRUE(rig.InList(task));
        // Start draws nothing.
        EXPECT_TRUE(AllPixels(rig.dest, 0));
        rig.At(c.endsAt - 1);
        EXPECT_TRUE(task->IsActive());
        EXPECT_EQ(rig.waiter.m_Reset, 0);
        EXPECT_EQ(rig.running, 1);
        rig.At(c.endsAt);
        EXPECT_FALSE(task->IsActive());
        EXPECT_TRUE(AllPixels(rig.dest, kAfter));
        EXPECT_EQ(rig.TakeReset(), 1);
        EXPECT_EQ(rig.running, 0);
        EXPECT_FALSE(rig.InList(task));
        // Nothing more happens on later frames: the reset is raised exactly once.
        rig.At(c.endsAt + 100);
        EXPECT_EQ(rig.TakeReset(), 0);
    }
}

TEST(TransitionCross, ShowsBeforeThenMixesByAlpha) {
    Rig rig;
    ASSERT_EQ(rig.Start({"Cross", "1000"}), 1);
    rig.At(2);  // t / m = 0: the before picture
    EXPECT_TRUE(AllPixels(rig.dest, kBefore));
    rig.At(300);  // alpha 100
    EXPECT_EQ(rig.dest.GetPixel(10, 10), Mix(kBefore, kAfter, 100));
    EXPECT_EQ(rig.dest.GetPixel(63, 47), Mix(kBefore, kAfter, 100));
    rig.At(600);  // alpha 200
    EXPECT_EQ(rig.dest.GetPixel(0, 0), Mix(kBefore, kAfter, 200));
}

TEST(TransitionCross, RectangleLimitsTheFade) {
    Rig rig;
    TransitionParams p = TransitionParams::FromTexts({"Cross", "500"});
    p.rect = RECT{8, 8, 24, 16};
    ASSERT_EQ(rig.set.Start(p, &rig.dest, &rig.before, &rig.after, 1, &rig.waiter), 1);
    rig.At(100);
    EXPECT_EQ(rig.dest.GetPixel(8, 8), Mix(kBefore, kAfter, 100));
    EXPECT_EQ(rig.dest.GetPixel(23, 15), Mix(kBefore, kAfter, 100));
    EXPECT_EQ(rig.dest.GetPixel(24, 8), 0u);
    EXPECT_EQ(rig.dest.GetPixel(7, 8), 0u);
    rig.At(255);
    EXPECT_EQ(rig.dest.GetPixel(10, 10), kAfter);
    EXPECT_EQ(rig.dest.GetPixel(30, 30), 0u);
}

TEST(TransitionSkip, ClickOrEnterEndsOnTheNextFrameWithTheFinalPicture) {
    struct Case {
        UINT message;
        WPARAM key;
        int skippable;
        bool skips;
    };
    const Case cases[] = {
        {WM_LBUTTONUP, 0, 1, true},  {WM_RBUTTONUP, 0, 1, true}, {WM_KEYUP, VK_RETURN, 1, true},
        {WM_KEYDOWN, VK_RETURN, 1, false}, {WM_KEYUP, VK_SPACE, 1, false}, {WM_LBUTTONDOWN, 0, 1, false},
        {WM_LBUTTONUP, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message << " " << c.skippable);
        Rig rig;
        ASSERT_EQ(rig.Start({"Cross", "1000"}, c.skippable), 1);
        rig.At(100);
        rig.Key(c.message, c.key);
        // The request alone draws nothing and releases nobody.
        EXPECT_EQ(rig.waiter.m_Reset, 0);
        rig.At(133);
        EXPECT_EQ(!rig.set.Find("Cross")->IsActive(), c.skips);
        EXPECT_EQ(AllPixels(rig.dest, kAfter), c.skips);
        EXPECT_EQ(rig.TakeReset(), c.skips ? 1 : 0);
        EXPECT_EQ(rig.running, c.skips ? 0 : 1);
        rig.At(2000);
        EXPECT_EQ(rig.TakeReset(), c.skips ? 0 : 1);
    }
}

TEST(TransitionSkip, ClickAfterTheEndIsIgnored) {
    Rig rig;
    ASSERT_EQ(rig.Start({"Cross", "500"}), 1);
    rig.At(300);
    EXPECT_EQ(rig.TakeReset(), 1);
    rig.Click();
    rig.At(400);
    EXPECT_EQ(rig.TakeReset(), 0);
    // A fresh start is not ended by the stale click.
    rig.MarkStart();
    ASSERT_EQ(rig.Start({"Cross", "500"}), 1);
    rig.At(10);
    EXPECT_TRUE(rig.set.Find("Cross")->IsActive());
}

TEST(TransitionSet, NormalEmptyAndUnknownKindsShowTheSceneAtOnce) {
    for (const char* kind : {"Normal", "normal", "", "Sparkle"}) {
        SCOPED_TRACE(kind);
        Rig rig;
        rig.running = 1;
        EXPECT_EQ(rig.set.Find(kind), nullptr);
        EXPECT_EQ(rig.Start({kind, "500"}), 0);
        EXPECT_TRUE(AllPixels(rig.dest, kAfter));
        EXPECT_EQ(rig.running, 0);
        EXPECT_EQ(rig.TakeReset(), 1);
        rig.At(10);
        EXPECT_EQ(rig.TakeReset(), 0);
    }
}

TEST(TransitionSet, FindIsCaseInsensitiveAndWaipBlindShareATask) {
    TransitionSet set(32, 32);
    for (const char* k : {"Cross", "Cross2", "Waip", "Blind", "Circle", "Zoom", "ZoomR", "Raster", "Whirl", "AlphaC",
                          "Water", "NoiseC", "Scroll", "Scroll2", "ImageCross", "ImageCross2", "Pattern",
                          "InstantChange"})
        EXPECT_NE(set.Find(k), nullptr) << k;
    EXPECT_EQ(set.Find("CROSS"), set.Find("cross"));
    EXPECT_EQ(set.Find("Waip"), set.Find("blind"));
    EXPECT_NE(set.Find("Zoom"), set.Find("ZoomR"));
    EXPECT_NE(set.Find("Scroll"), set.Find("Scroll2"));
    EXPECT_EQ(set.Find("Cross"), &set.Cross());
}

TEST(TransitionSet, KindsWithNothingToAnimateReleaseTheWaiterAtOnce) {
    const std::vector<std::vector<std::string>> cases = {
        {"Zoom", "1024", "1024", "500"},
        {"ZoomR", "300", "300", "500"},
        {"AlphaC", "mask", "512", "512", "on", "500"},
        {"Pattern", "500", "pat", "0", "2", "2"},
        {"Pattern", "500", "pat", "-3", "2", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        Rig rig;
        rig.running = 1;
        TransitionParams p;
        for (const std::string& t : c) {
            p.text.push_back(t);
            p.value.push_back(std::atoi(t.c_str()));
        }
        CTransition* task = rig.set.Find(c[0]);
        EXPECT_EQ(rig.set.Start(p, &rig.dest, &rig.before, &rig.after, 1, &rig.waiter), 0);
        EXPECT_FALSE(task->IsActive());
        EXPECT_FALSE(rig.InList(task));
        EXPECT_FALSE(rig.listeners.IsRegistered(task));
        EXPECT_EQ(rig.running, 0);
        EXPECT_EQ(rig.TakeReset(), 1);
        rig.At(100);
        EXPECT_EQ(rig.TakeReset(), 0);
    }
}

TEST(TransitionTask, RestartInTheSamePassItEndedIsNotLost) {
    // A task that ends in pass 0 stays linked (killed) until the pass is
    // over; a waiter that starts it again in that same pass must keep it.
    Rig rig;
    ASSERT_EQ(rig.Start({"Cross", "500"}), 1);
    CTransition* cross = rig.set.Find("Cross");
    rig.now = rig.startTime + 300;
    rig.tasks.RunPass(0);  // the cross ends here
    EXPECT_FALSE(cross->IsActive());
    rig.MarkStart();
    ASSERT_EQ(rig.Start({"Cross", "500"}), 1);
    rig.tasks.RunPass(1);
    rig.tasks.EndFrame();
    EXPECT_TRUE(rig.InList(cross));
    rig.At(100);
    EXPECT_TRUE(cross->IsActive());
    rig.At(255);
    EXPECT_FALSE(cross->IsActive());
}

TEST(TransitionTask, StartWhileRunningEndsTheFirstRunAndReleasesItsWaiter) {
    Rig rig;
    TaskLink second;
    second.Clear();
    ASSERT_EQ(rig.Start({"Cross", "1000"}), 1);
    rig.At(100);
    TransitionParams p = TransitionParams::FromTexts({"Cross", "1000"});
    ASSERT_EQ(rig.set.Start(p, &rig.dest, &rig.before, &rig.after, 1, &second), 1);
    EXPECT_EQ(rig.TakeReset(), 1);
    EXPECT_EQ(second.m_Reset, 0);
    EXPECT_EQ(rig.running, 1);
}

TEST(TransitionTask, WithoutDestinationNothingStarts) {
    Rig rig;
    TransitionParams p = TransitionParams::FromTexts({"Cross", "500"});
    EXPECT_EQ(rig.set.Start(p, nullptr, &rig.before, &rig.after, 1, &rig.waiter), 0);
    EXPECT_EQ(rig.TakeReset(), 1);
    CDirectDrawSurface other;
    EXPECT_EQ(other.Create(kW, kH, 2048, gfx::kFormat565), 0);
    // Pictures of another format than the destination: not started either.
    EXPECT_EQ(rig.set.Start(p, &rig.dest, &other, &rig.after, 1, &rig.waiter), 0);
    EXPECT_EQ(rig.TakeReset(), 1);
}

TEST(TransitionTask, VirtualClockRunIsDeterministic) {
    // The default clock is the application clock; under the virtual clock a
    // 1000 ms cross-fade ends on the frame whose time first reaches 765 ms.
    platform::SetVirtualClock(true);
    Rig rig;
    rig.set.Env().clock = nullptr;
    ASSERT_EQ(rig.Start({"Cross", "1000"}), 1);
    int frames = 0;
    const std::uint32_t start = platform::NowMs();
    while (rig.set.Find("Cross")->IsActive() && frames < 100) {
        platform::AdvanceFrame();
        rig.tasks.RunFrame();
        ++frames;
    }
    const std::uint32_t elapsed = platform::NowMs() - start;
    platform::SetVirtualClock(false);
    EXPECT_GE(elapsed, 765u);
    EXPECT_LT(elapsed, 765u + 34u);
    EXPECT_EQ(frames, 23);  // 23 frames of 33.3 ms: the first at or past 765 ms
}

}  // namespace
