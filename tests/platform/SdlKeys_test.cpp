/*
 * Checks how SDL key events become Windows key messages: first the plain mapping from key codes to
 * virtual keys, then KeyTranslator, which remembers the keys that are down. That memory decides
 * what a release becomes: it follows the kind of its press, and without a delivered press it is
 * dropped. Each test therefore uses a fresh translator and depends on the order of its calls.
 */
#include "platform/SdlKeys.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SdlKeysTest, GameKeysMapToVirtualKeys) {
    struct Case {
        SDL_Keycode key;
        WPARAM vk;
    } cases[] = {
        {SDLK_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, VK_RETURN},
        {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_SPACE, VK_SPACE},
        {SDLK_UP, VK_UP},
        {SDLK_DOWN, VK_DOWN},
        {SDLK_LEFT, VK_LEFT},
        {SDLK_RIGHT, VK_RIGHT},
        {SDLK_PAGEUP, VK_PRIOR},
        {SDLK_PAGEDOWN, VK_NEXT},
        {SDLK_LCTRL, VK_CONTROL},
        {SDLK_RCTRL, VK_CONTROL},
        {SDLK_F1, VK_F1},
        {SDLK_F4, VK_F4},
        {SDLK_F12, VK_F12},
        {SDLK_a, 'A'},
        {SDLK_z, 'Z'},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_LALT, VK_MENU},
        {SDLK_F13, 0},
        {SDLK_CAPSLOCK, 0},
        {SDLK_KP_5, 0},
    };
    // 0 means the key has no counterpart here, as for F13, Caps Lock and keypad 5. Left and right
    // Ctrl share one virtual key, as do both Enter keys.
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.key), c.vk) << "key " << c.key;
}

TEST(SdlKeysTest, PlainKeysGiveKeyDownAndKeyUp) {
    KeyTranslator keys;
    KeyMessage m;
    // The arguments are: pressed or released, the SDL key, whether Alt is held, whether the game
    // has the keyboard, and the message to fill in. A false result means there is nothing to send.
    ASSERT_TRUE(keys.Translate(true, SDLK_F4, false, true, m));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(m.vk, VK_F4);
    ASSERT_TRUE(keys.Translate(true, SDLK_F4, false, true, m));  // auto-repeat
    EXPECT_EQ(m.message, WM_KEYDOWN);
    ASSERT_TRUE(keys.Translate(false, SDLK_F4, false, true, m));
    EXPECT_EQ(m.message, WM_KEYUP);
    EXPECT_EQ(m.vk, VK_F4);
    EXPECT_FALSE(keys.Translate(false, SDLK_F4, false, true, m));  // no second release
    EXPECT_FALSE(keys.Translate(true, SDLK_CAPSLOCK, false, true, m));
}

TEST(SdlKeysTest, AltEnterIsASystemKeyEvenWhenAltIsReleasedFirst) {
    KeyTranslator keys;
    KeyMessage m;
    ASSERT_TRUE(keys.Translate(true, SDLK_LALT, true, true, m));
    EXPECT_EQ(m.message, WM_SYSKEYDOWN);
    EXPECT_EQ(m.vk, VK_MENU);
    ASSERT_TRUE(keys.Translate(true, SDLK_RETURN, true, true, m));
    EXPECT_EQ(m.message, WM_SYSKEYDOWN);
    EXPECT_EQ(m.vk, VK_RETURN);
    // Alt no longer counts as held in its own release, yet the message is a system one because the
    // press was.
    ASSERT_TRUE(keys.Translate(false, SDLK_LALT, false, true, m));
    EXPECT_EQ(m.message, WM_SYSKEYUP);
    // Alt is up now, but this Return began as Alt+Enter: never a plain Return.
    ASSERT_TRUE(keys.Translate(false, SDLK_RETURN, false, true, m));
    EXPECT_EQ(m.message, WM_SYSKEYUP);
    EXPECT_EQ(m.vk, VK_RETURN);

    // The next Return without Alt is plain again.
    ASSERT_TRUE(keys.Translate(true, SDLK_RETURN, false, true, m));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    // The reverse case: the press was plain, so the release stays plain although Alt is now held.
    ASSERT_TRUE(keys.Translate(false, SDLK_RETURN, true, true, m));  // Alt pressed meanwhile
    EXPECT_EQ(m.message, WM_KEYUP);
}

TEST(SdlKeysTest, ReleaseOfAPressTheGameDidNotSeeIsDropped) {
    KeyTranslator keys;
    KeyMessage m;
    // Pressed while a menu or a message box had the keyboard.
    EXPECT_FALSE(keys.Translate(true, SDLK_RETURN, false, false, m));
    // The game has the keyboard again, but it never got the press, so a lone release must not
    // reach it.
    EXPECT_FALSE(keys.Translate(false, SDLK_RETURN, false, true, m));
    // Pressed for the game, then the box took over: the release still comes.
    ASSERT_TRUE(keys.Translate(true, SDLK_LCTRL, false, true, m));
    EXPECT_TRUE(keys.IsDown(VK_CONTROL));
    // Delivered even though the game has lost the keyboard; otherwise Ctrl would stay down for it.
    ASSERT_TRUE(keys.Translate(false, SDLK_LCTRL, false, false, m));
    EXPECT_EQ(m.message, WM_KEYUP);
    EXPECT_FALSE(keys.IsDown(VK_CONTROL));
}

}  // namespace
}  // namespace platform
