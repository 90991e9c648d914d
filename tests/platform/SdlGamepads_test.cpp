// The left stick as pointer motion: nothing inside the dead zone, speed
// growing with the tilt, fractions carried over, direction kept.
#include "platform/SdlGamepads.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

void Tilt(SdlGamepads& pads, int x, int y) {
    auto axis = [&pads](Uint8 which, int v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = which;
        e.caxis.value = static_cast<Sint16>(v);
        EXPECT_TRUE(pads.HandleEvent(
            e, [](UINT, WPARAM, LPARAM) { ADD_FAILURE() << "no message for a stick"; }));
    };
    axis(SDL_CONTROLLER_AXIS_LEFTX, x);
    axis(SDL_CONTROLLER_AXIS_LEFTY, y);
}

// Pointer travel over one second in 10 ms steps, after the first tilt.
std::pair<int, int> Travel(SdlGamepads& pads, int x, int y) {
    Tilt(pads, x, y);
    int dx = 0, dy = 0, sx = 0, sy = 0;
    pads.StickMotion(1000, dx, dy);  // starts the clock
    for (std::uint32_t t = 1010; t <= 2000; t += 10) {
        pads.StickMotion(t, dx, dy);
        sx += dx, sy += dy;
    }
    Tilt(pads, 0, 0);
    pads.StickMotion(2010, dx, dy);
    return {sx, sy};
}

TEST(SdlGamepads, StickMovesThePointerByItsTilt) {
    SdlGamepads pads;
    EXPECT_EQ(Travel(pads, 5000, -7000), std::make_pair(0, 0));  // resting in the dead zone
    auto full = Travel(pads, 32767, 0);
    EXPECT_GE(full.first, 880);
    EXPECT_LE(full.first, 900);
    EXPECT_EQ(full.second, 0);
    auto half = Travel(pads, 0, -20384);  // about half way past the dead zone, upwards
    EXPECT_EQ(half.first, 0);
    EXPECT_LT(half.second, -150);
    EXPECT_GT(half.second, -300);  // the squared response: well under half speed
}

TEST(SdlGamepads, AGapInTheCallsDoesNotThrowThePointer) {
    SdlGamepads pads;
    Tilt(pads, 32767, 32767);
    int dx = 0, dy = 0;
    pads.StickMotion(0, dx, dy);
    pads.StickMotion(60000, dx, dy);  // a minute without a frame
    EXPECT_LE(dx, 90);
    EXPECT_LE(dy, 90);
    EXPECT_GT(dx, 0);
}

TEST(SdlGamepads, ButtonsMapToTheGamesButtons) {
    EXPECT_EQ(SdlGamepads::FromSdl(SDL_CONTROLLER_BUTTON_START), PadButton::kStart);
    EXPECT_EQ(SdlGamepads::FromSdl(SDL_CONTROLLER_BUTTON_DPAD_DOWN), PadButton::kDown);
    EXPECT_EQ(SdlGamepads::FromSdl(SDL_CONTROLLER_BUTTON_LEFTSTICK), PadButton::kCount);
}

}  // namespace
}  // namespace platform
