/*
 * Checks how the window's zoom and position are remembered between runs. The place is kept as
 * small key=value text that ParseWindowPlace reads and FormatWindowPlace writes; SaveWindowPlace
 * stores it in sys/window.ini, and ApplyWindowPlace merges it with the command line into the
 * options for a new window. The tests cover malformed text, the precedence of the command line,
 * and a headless window that must leave no file.
 */
#include "app/WindowPlace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Files.h"

namespace {

TEST(WindowPlace, ParsesWhatItWritesAndIgnoresWhatItCannotUse) {
    // The columns after the text are the expected result. Zoom and position are judged separately:
    // "scale=9" is dropped to 0 while the position beside it is kept, and an absurd x loses the
    // position but not the zoom. A position needs both coordinates, and without one x and y read
    // 0.
    struct {
        const char* text;
        int scale;
        bool hasPosition;
        int x, y;
    } cases[] = {
        {"scale=2\nx=120\ny=80\n", 2, true, 120, 80},
        {"scale=3\r\nx=-40\r\ny=0\r\n", 3, true, -40, 0},  // CR LF, left of the first display
        {"x=5\n", 0, false, 0, 0},                         // half a position is none
        {"scale=9\nx=1\ny=2\n", 0, true, 1, 2},            // zoom out of range
        {"scale=0\n", 0, false, 0, 0},
        {"scale=two\nx=1e3\ny=\n", 0, false, 0, 0},
        {"scale=2\nx=99999999\ny=1\n", 2, false, 0, 0},  // absurd coordinate
        {"garbage\n\n=\nscale\n", 0, false, 0, 0},
        {"", 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        const WindowPlace p = ParseWindowPlace(c.text);
        EXPECT_EQ(p.scale, c.scale) << c.text;
        EXPECT_EQ(p.hasPosition, c.hasPosition) << c.text;
        EXPECT_EQ(p.x, c.x) << c.text;
        EXPECT_EQ(p.y, c.y) << c.text;
        // What was understood must survive being written and read again. Rows that yielded nothing
        // are left out, as they have nothing to carry through.
        if (p.scale || p.hasPosition) {
            const WindowPlace again = ParseWindowPlace(FormatWindowPlace(p));
            EXPECT_EQ(again.scale, p.scale);
            EXPECT_EQ(again.hasPosition, p.hasPosition);
            EXPECT_EQ(again.x, p.x);
            EXPECT_EQ(again.y, p.y);
        }
    }
}

TEST(WindowPlace, TheCommandLineWinsOverWhatWasRemembered) {
    const std::string dir = ::testing::TempDir() + "window-place/";
    std::filesystem::remove_all(dir);
    const std::string file = WindowPlaceFile(dir);
    EXPECT_EQ(file, dir + "sys/window.ini");
    ASSERT_TRUE(SaveWindowPlace(file, ParseWindowPlace("scale=3\nx=10\ny=20\n")));

    // The remembered place is zoom 3 at 10,20. "--scale 1" replaces the zoom only, while
    // "--fullscreen" drops the position and keeps the zoom.
    struct {
        std::vector<const char*> args;
        int scale;
        bool hasPosition;
        bool smooth;
    } cases[] = {
        {{}, 3, true, false},
        {{"--scale", "1"}, 1, true, false},
        {{"--fullscreen", "--smooth"}, 3, false, true},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"velunar"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandLine options;
        std::string error;
        ASSERT_TRUE(
            options.Parse(static_cast<int>(argv.size()), const_cast<char**>(argv.data()), error))
            << error;
        platform::WindowOptions window;
        // The zoom is both returned and stored in the window options, and the two must agree.
        EXPECT_EQ(ApplyWindowPlace(window, options, file), c.scale);
        EXPECT_EQ(window.scale, c.scale);
        EXPECT_EQ(window.hasPosition, c.hasPosition);
        if (window.hasPosition) {
            EXPECT_EQ(window.x, 10);
            EXPECT_EQ(window.y, 20);
        }
        EXPECT_EQ(window.smooth, c.smooth);
    }

    // Nothing remembered: the command line's zoom (1 by default), centred.
    CommandLine plain;
    platform::WindowOptions window;
    EXPECT_EQ(ApplyWindowPlace(window, plain, dir + "missing.ini"), 1);
    EXPECT_FALSE(window.hasPosition);
    std::filesystem::remove_all(dir);
}

TEST(WindowPlace, AHeadlessRunRemembersNothing) {
    const std::string dir = ::testing::TempDir() + "window-place-headless/";
    // Clears what an earlier run may have left, so that a file found below can only come from this
    // call.
    std::filesystem::remove_all(dir);
    auto window = platform::CreateHeadlessWindow();
    RememberWindowPlace(window.get(), 2, WindowPlaceFile(dir));
    EXPECT_FALSE(std::filesystem::exists(WindowPlaceFile(dir)));
}

}  // namespace
