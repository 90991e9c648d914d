/*
 * Steps a LayerMotion from its start point to its target and checks the position after chosen
 * frames, the way it ends and the easing formula behind it. Start only stores the motion and
 * leaves the position at the start; each Step then moves both axes, which have their own easing.
 */
#include "scene/LayerMotion.h"

#include <gtest/gtest.h>

namespace {

// Position after `steps` of a motion from 0 to 100 over 10 frames.
int After(int easing, int steps) {
    LayerMotion m{};
    m.Start(10, 0, 0, 100, -100, easing, easing);
    for (int i = 0; i < steps; ++i) m.Step();
    return m.currentX;
}

TEST(LayerMotion, EasingsAtHalfTime) {
    struct Case {
        int easing;
        // Half of 10 frames gives 100 * 0.5 * 0.5 = 25 when accelerating and 100 * (1 - 0.25) = 75
        // when decelerating.
        int atHalf;
    } cases[] = {{kEaseLinear, 50}, {kEaseAccelerate, 25}, {kEaseDecelerate, 75}};
    for (const Case& c : cases) {
        EXPECT_EQ(After(c.easing, 5), c.atHalf) << "easing " << c.easing;
        EXPECT_EQ(After(c.easing, 0), 0);
        EXPECT_EQ(After(c.easing, 10), 100);
    }
    // The y axis goes the other way and is truncated toward zero.
    LayerMotion m{};
    m.Start(3, 0, 0, 0, -10, kEaseLinear, kEaseLinear);
    m.Step();
    EXPECT_EQ(m.currentY, -3);
}

TEST(LayerMotion, EndsExactlyOnTargetAndResets) {
    LayerMotion m{};
    m.Start(3, 10, 20, 11, 27, kEaseDecelerate, kEaseAccelerate);
    // Step returns true for the frames that move, including the one that lands on the target, and
    // false on the call after it.
    int frames = 0;
    while (m.Step()) ++frames;
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(m.currentX, 11);
    EXPECT_EQ(m.currentY, 27);
    EXPECT_EQ(m.active, 0);
    EXPECT_EQ(m.frames, 0);
    EXPECT_EQ(m.step, 0);
}

TEST(LayerMotion, ZeroOrNegativeFramesReachTheTargetAtTheFirstStep) {
    for (int frames : {0, -5}) {
        LayerMotion m{};
        m.Start(frames, 0, 0, 40, 50, kEaseAccelerate, kEaseLinear);
        EXPECT_EQ(m.currentX, 0);
        EXPECT_TRUE(m.Step());
        EXPECT_EQ(m.currentX, 40);
        EXPECT_EQ(m.currentY, 50);
        EXPECT_FALSE(m.Step());
    }
}

TEST(LayerMotion, EaseFormula) {
    // The last argument is the distance per frame, not the whole distance: 3 * 2.5 = 7.5.
    EXPECT_DOUBLE_EQ(Ease(kEaseLinear, 3, 10, 2.5), 7.5);
    EXPECT_DOUBLE_EQ(Ease(kEaseAccelerate, 5, 10, 10.0), 25.0);
    EXPECT_DOUBLE_EQ(Ease(kEaseDecelerate, 5, 10, 10.0), 75.0);
    EXPECT_DOUBLE_EQ(Ease(kEaseDecelerate, 5, 10, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(Ease(99, 4, 10, 1.0), 4.0) << "unknown easing is linear";
}

}  // namespace
