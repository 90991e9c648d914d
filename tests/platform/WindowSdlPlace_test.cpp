// The window's place: a remembered position is used when it lies on a
// display, ignored otherwise, and still known after the window is gone.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Window.h"

namespace platform {
namespace {

// True only for the exact value "1"; an unset variable or any other text lets the tests skip when
// no window can be made.
bool DisplayRequired() {
    const char* v = std::getenv("VELUNAR_REQUIRE_DISPLAY");
    return v && std::string(v) == "1";
}

TEST(WindowSdlPlace, ARememberedPositionIsUsedOnlyOnADisplay) {
    // The final 0 keeps a driver the environment has already chosen; "dummy" is only the fallback.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    struct {
        int x, y;
        bool used;
    } cases[] = {{120, 90, true}, {30000, 30000, false}, {-5000, 40, false}};
    for (const auto& c : cases) {
        auto window = CreateSdlWindow();
        WindowOptions options;
        options.titleUtf8 = "place";
        options.hasPosition = true;
        options.x = c.x;
        options.y = c.y;
        if (!window->Create(options)) {
            if (DisplayRequired()) FAIL() << "no window: " << SDL_GetError();
            GTEST_SKIP() << "no SDL video driver: " << SDL_GetError();
        }
        int x = 0, y = 0;
        ASSERT_TRUE(window->Position(x, y));
        if (c.used) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        } else {
            // One coordinate may still match: for -5000, 40 a window at y 40 passes as long as x
            // differs.
            EXPECT_FALSE(x == c.x && y == c.y) << "an off-screen place was used";
        }
        // The comparison after Destroy uses what the window reported, since for an ignored
        // position that place is the driver's choice and not c.x, c.y.
        const int shownX = x, shownY = y;
        window->Destroy();
        // Values no case asks for, so a Position that returns true without writing its results is
        // noticed.
        x = y = -1;
        EXPECT_TRUE(window->Position(x, y)) << "the place is forgotten with the window";
        EXPECT_EQ(x, shownX);
        EXPECT_EQ(y, shownY);
    }
}

TEST(WindowSdlPlace, AFullScreenWindowLeavesNoPlaceBehind) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    auto window = CreateSdlWindow();
    WindowOptions options;
    options.titleUtf8 = "place";
    options.startFullScreen = true;
    if (!window->Create(options)) {
        if (DisplayRequired()) FAIL() << "no window: " << SDL_GetError();
        GTEST_SKIP() << "no SDL video driver: " << SDL_GetError();
    }
    window->Destroy();
    int x = 0, y = 0;
    // Asked after Destroy on purpose: the full-screen origin must not be handed out as a place to
    // remember.
    EXPECT_FALSE(window->Position(x, y));
}

}  // namespace
}  // namespace platform
