// The gamepad table turned into messages: a press is the input's "down", a
// release its "up", mouse buttons at the pointer, the menu command once.
#include "app/GamepadMap.h"

#include <gtest/gtest.h>

#include <set>

#include "core/MenuCommands.h"

using platform::PadButton;

namespace {

// A repeated button makes the insert fail, and a button without a binding leaves the set smaller
// than kCount. Both checks are needed: either one alone would pass a table that drops one button
// or lists another twice.
TEST(GamepadMap, EveryButtonIsBoundOnce) {
    std::set<int> seen;
    for (const PadBinding& b : PadBindings())
        EXPECT_TRUE(seen.insert(static_cast<int>(b.button)).second);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(PadButton::kCount));
}

TEST(GamepadMap, PressAndReleaseBecomeDownAndUp) {
    // The two coordinates differ, so a swap of x and y while packing lParam would be noticed.
    const POINT pointer{321, 123};
    struct Case {
        PadButton button;
        UINT down, up;
        WPARAM value;  // key code, or 0 for mouse buttons
    } cases[] = {
        {PadButton::kA, WM_LBUTTONDOWN, WM_LBUTTONUP, 0},
        {PadButton::kB, WM_RBUTTONDOWN, WM_RBUTTONUP, 0},
        {PadButton::kX, WM_MBUTTONDOWN, WM_MBUTTONUP, 0},
        {PadButton::kY, WM_KEYDOWN, WM_KEYUP, VK_PRIOR},
        {PadButton::kBack, WM_KEYDOWN, WM_KEYUP, VK_F8},
        {PadButton::kLeftShoulder, WM_KEYDOWN, WM_KEYUP, VK_F7},
        {PadButton::kRightShoulder, WM_KEYDOWN, WM_KEYUP, VK_CONTROL},
        {PadButton::kUp, WM_KEYDOWN, WM_KEYUP, VK_UP},
        {PadButton::kDown, WM_KEYDOWN, WM_KEYUP, VK_DOWN},
    };
    for (const Case& c : cases) {
        const auto press = PadMessages(c.button, true, pointer);
        const auto release = PadMessages(c.button, false, pointer);
        const char* name = platform::PadButtonName(c.button);
        // These are ASSERTs because the checks below index element 0, which an empty result would
        // not have.
        ASSERT_EQ(press.size(), 1u) << name;
        ASSERT_EQ(release.size(), 1u) << name;
        EXPECT_EQ(press[0].message, c.down) << name;
        EXPECT_EQ(release[0].message, c.up) << name;
        // A zero value marks the mouse rows. Key rows compare the virtual key in wParam, while
        // mouse rows compare the position in lParam, on the release as well as on the press.
        if (c.value) {
            EXPECT_EQ(press[0].wParam, c.value) << name;
            EXPECT_EQ(release[0].wParam, c.value) << name;
        } else {
            for (const MSG& m : {press[0], release[0]}) {
                EXPECT_EQ(GET_X_LPARAM(m.lParam), 321) << name;
                EXPECT_EQ(GET_Y_LPARAM(m.lParam), 123) << name;
            }
        }
    }
}

// Start stands apart from the table above because it has no "up" half: its release gives an empty
// list, so one push sends the menu command once. kCount is the number of buttons and not a button
// itself, and it must also give an empty list, even for a press.
TEST(GamepadMap, StartOpensTheSystemMenuOnPressOnly) {
    const auto press = PadMessages(PadButton::kStart, true, POINT{0, 0});
    ASSERT_EQ(press.size(), 1u);
    EXPECT_EQ(press[0].message, WM_COMMAND);
    EXPECT_EQ(press[0].wParam, static_cast<WPARAM>(kMenuSystem));
    EXPECT_TRUE(PadMessages(PadButton::kStart, false, POINT{0, 0}).empty());
    EXPECT_TRUE(PadMessages(PadButton::kCount, true, POINT{0, 0}).empty());
}

}  // namespace
