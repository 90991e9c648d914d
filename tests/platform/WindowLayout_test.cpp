#include "platform/WindowLayout.h"

#include "platform/Window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct FitCase {
    int areaX, areaY, areaW, areaH;
    PictureRect expected;
};

TEST(WindowLayoutTest, PictureKeepsAspectAndIsCentred) {
    const FitCase cases[] = {
        {0, 0, 800, 600, {0, 0, 800, 600}},        // exact window
        {0, 22, 1600, 1200, {0, 22, 1600, 1200}},  // --scale 2 below a menu bar
        {0, 0, 1920, 1080, {240, 0, 1440, 1080}},  // wide desktop: bars left and right
        {0, 0, 1280, 1024, {0, 32, 1280, 960}},    // 5:4 desktop: bars top and bottom
        {0, 0, 2560, 1440, {320, 0, 1920, 1440}},
        {0, 0, 1366, 768, {171, 0, 1024, 768}},    // odd leftover split
        {0, 0, 3440, 1440, {760, 0, 1920, 1440}},  // ultra-wide
        {0, 0, 640, 480, {0, 0, 640, 480}},        // smaller than the game
        {0, 0, 801, 600, {0, 0, 800, 600}},
    };
    for (const FitCase& c : cases) {
        PictureRect r = FitPicture(c.areaX, c.areaY, c.areaW, c.areaH, 800, 600);
        SCOPED_TRACE(testing::Message() << c.areaW << "x" << c.areaH);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }
}

TEST(WindowLayoutTest, EmptyAreaGivesEmptyPictureAndMappingStaysInRange) {
    PictureRect r = FitPicture(0, 0, 0, 600, 800, 600);
    EXPECT_EQ(r.w, 0);
    EXPECT_EQ(r.h, 0);
    POINT p = WindowToClient(500, 500, r, 800, 600);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST(WindowLayoutTest, PointerMapsToClientCoordinatesAndClamps) {
    // 1920 x 1080 desktop: picture 1440 x 1080 at x = 240, factor 1.8.
    PictureRect r = FitPicture(0, 0, 1920, 1080, 800, 600);
    struct Case {
        int wx, wy, cx, cy;
    } cases[] = {
        {240, 0, 0, 0},                          // top-left pixel of the picture
        {1679, 1079, 799, 599},                  // bottom-right pixel
        {960, 540, 400, 300},                    // centre
        {0, 500, 0, 277},                        // left bar clamps to x = 0
        {1919, 500, 799, 277},                   // right bar clamps to the last column
        {-50, -50, 0, 0},                        // outside the window while captured
        {5000, 5000, 799, 599}, {241, 1, 0, 0},  // still inside the first client pixel
        {242, 2, 1, 1},
    };
    for (const Case& c : cases) {
        POINT p = WindowToClient(c.wx, c.wy, r, 800, 600);
        EXPECT_EQ(p.x, c.cx) << c.wx << "," << c.wy;
        EXPECT_EQ(p.y, c.cy) << c.wx << "," << c.wy;
    }
    // A window at --scale 2 with a 22-pixel menu bar above the picture.
    PictureRect w = FitPicture(0, 22, 1600, 1200, 800, 600);
    POINT p = WindowToClient(3, 22 + 5, w, 800, 600);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    p = WindowToClient(100, 10, w, 800, 600);  // over the bar: clamped to the top row
    EXPECT_EQ(p.y, 0);
}

TEST(WindowLayoutTest, ClientToWindowRoundTripsForEveryPixel) {
    const int sizes[][2] = {{800, 600},   {1600, 1222}, {1920, 1080},
                            {1280, 1024}, {1366, 768},  {2560, 1440}};
    for (const auto& s : sizes) {
        PictureRect r =
            FitPicture(0, s[1] == 1222 ? 22 : 0, s[0], s[1] == 1222 ? 1200 : s[1], 800, 600);
        for (int x = 0; x < 800; ++x) {
            POINT w = ClientToWindow(x, 0, r, 800, 600);
            ASSERT_EQ(WindowToClient(w.x, w.y, r, 800, 600).x, x) << s[0] << "x" << s[1];
        }
        for (int y = 0; y < 600; ++y) {
            POINT w = ClientToWindow(0, y, r, 800, 600);
            ASSERT_EQ(WindowToClient(w.x, w.y, r, 800, 600).y, y) << s[0] << "x" << s[1];
        }
        // Out-of-range client positions land on the picture's edge.
        POINT far = ClientToWindow(5000, -3, r, 800, 600);
        EXPECT_EQ(WindowToClient(far.x, far.y, r, 800, 600).x, 799);
        EXPECT_EQ(WindowToClient(far.x, far.y, r, 800, 600).y, 0);
    }
}

TEST(WindowLayoutTest, FullScreenMenuRevealsAtTopEdgeAndHidesInPicture) {
    const int bar = 22;
    MenuSlide slide;
    EXPECT_FALSE(slide.Shown());
    EXPECT_EQ(slide.BarTop(bar), -bar);
    EXPECT_FALSE(slide.OnPointer(300, bar, false));  // in the picture: stays hidden
    EXPECT_FALSE(slide.OnPointer(10, bar, false));   // below the strip: stays hidden
    EXPECT_TRUE(slide.OnPointer(0, bar, false));     // touches the top edge
    EXPECT_TRUE(slide.Shown());
    EXPECT_FALSE(slide.OnPointer(10, bar, false));  // moving over the bar keeps it
    EXPECT_TRUE(slide.Shown());

    // It slides in over kSlideMs.
    slide.Advance(MenuSlide::kSlideMs / 2);
    EXPECT_GT(slide.BarTop(bar), -bar);
    EXPECT_LT(slide.BarTop(bar), 0);
    slide.Advance(MenuSlide::kSlideMs);
    EXPECT_EQ(slide.BarTop(bar), 0);

    // An open popup reaching into the picture keeps the bar.
    EXPECT_FALSE(slide.OnPointer(200, bar, true));
    EXPECT_TRUE(slide.Shown());
    EXPECT_TRUE(slide.OnPointer(200, bar, false));
    EXPECT_FALSE(slide.Shown());
    EXPECT_TRUE(slide.Visible());  // still sliding out
    slide.Advance(MenuSlide::kSlideMs);
    EXPECT_FALSE(slide.Visible());
    EXPECT_EQ(slide.BarTop(bar), -bar);

    slide.OnPointer(0, bar, false);
    slide.Advance(MenuSlide::kSlideMs);
    slide.Hide();
    EXPECT_FALSE(slide.Visible());
    EXPECT_FALSE(slide.Shown());
}

TEST(WindowLayoutTest, MnemonicMarkerIsNotDrawn) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ﾌｧｲﾙ(&F)", "ﾌｧｲﾙ(F)"}, {"セーブ(&S)", "セーブ(S)"},
        {"&Exit", "Exit"},       {"A&&B", "A&B"},
        {"end&", "end"},         {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StripMnemonic(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace platform
