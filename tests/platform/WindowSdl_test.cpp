// The SDL window driven through SDL's event queue, on the display-less
// "dummy" video driver the test run selects.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Gamepad.h"
#include "platform/ScriptedInput.h"
#include "platform/Snapshot.h"
#include "platform/Window.h"

namespace platform {
namespace {

// Under VELUNAR_REQUIRE_DISPLAY=1 (the run under Xvfb) a window that cannot be
// made or gets no pointer is a failure instead of a skip.
bool DisplayRequired() {
    // Read afresh at each call and compared with "1" exactly, so "0", "yes" or an empty value all
    // count as not required.
    const char* v = std::getenv("VELUNAR_REQUIRE_DISPLAY");
    return v && std::string(v) == "1";
}

// Gives each test a live window with an empty queue. Tests put raw SDL events in at one end with
// the Push helpers and take the translated messages out at the other with Drain or DrainInput, so
// the translation in between is what gets checked.
class WindowSdlTest : public testing::Test {
  protected:
    void SetUp() override {
        // Does not overwrite, so a run that selects a real driver beforehand keeps it.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        m_Window = CreateSdlWindow();
        ASSERT_NE(m_Window, nullptr);
        WindowOptions options;
        options.titleUtf8 = "『ヴェルナール』";
        // The virtual call reaches the derived fixture's value because SetUp runs after
        // construction; from a constructor it would give 1 for each fixture.
        options.scale = Scale();
        if (!m_Window->Create(options)) {
            if (DisplayRequired()) FAIL() << "no window: " << SDL_GetError();
            GTEST_SKIP() << "no SDL video driver: " << SDL_GetError();
        }
        // The tests need the SDL window itself for event ids, sizes and the surface, so it is
        // looked up behind the interface.
        m_Sdl = FindSdlWindow();
        ASSERT_NE(m_Sdl, nullptr);
        // Creating a window can queue messages of its own. They are dropped here because many
        // tests compare exact message counts.
        Drain();
    }
    void TearDown() override {
        // The registered script is a plain pointer to a local object of the test body, so the
        // registration must not carry over into the next test.
        SetScriptedInput(nullptr);
        // Also runs after a skipped or failed SetUp, where the window object exists but Create
        // returned false.
        if (m_Window) m_Window->Destroy();
    }
    virtual int Scale() const { return 1; }

    // Probes ids upwards from 1 and takes the first live window, which is the right one as long as
    // a single window exists at a time. The upper bound only ends the search when there is none.
    static SDL_Window* FindSdlWindow() {
        for (Uint32 id = 1; id < 1000; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
        return nullptr;
    }

    // Every queued message, in order.
    std::vector<MSG> Drain() {
        std::vector<MSG> out;
        MSG msg;
        // PeekMessage leaves the message in the queue, so GetMessage has to follow or the loop
        // would never end. GetMessage's result is ignored: a quit message is collected like the
        // others.
        while (m_Window->PeekMessage(&msg)) {
            m_Window->GetMessage(&msg);
            out.push_back(msg);
        }
        return out;
    }
    // Queued messages without the ones a window produces by itself.
    std::vector<MSG> DrainInput() {
        // Paint and activation messages depend on the driver and its timing; leaving them out lets
        // tests compare counts exactly. Tests about those two messages use Drain.
        std::vector<MSG> out;
        for (const MSG& m : Drain())
            if (m.message != WM_PAINT && m.message != WM_ACTIVATEAPP) out.push_back(m);
        return out;
    }

    // Fills in keycode and modifiers only; scancode and window id stay zero, so the translation
    // under test has to work from the keycode.
    static void PushKey(bool down, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    // x and y are SDL window coordinates: they include the menu bar and the scale. A caller aiming
    // at client row 50 at scale 1 passes BarHeight() + 50.
    void PushButton(bool down, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(m_Sdl);
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void PushMotion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(m_Sdl);
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    // Carries the real window's id, as the mouse helpers do, so that the event is addressed to the
    // window under test.
    void PushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(m_Sdl);
        e.window.event = event;
        SDL_PushEvent(&e);
    }
    // What the window is taller than the scaled 600-row picture is the bar. At scale 1 a height of
    // 624 gives 24, at scale 2 a height of 1224 gives 24 as well. Zero without a menu, so call it
    // after SetMenu.
    int BarHeight() {
        int w = 0, h = 0;
        SDL_GetWindowSize(m_Sdl, &w, &h);
        return h - 600 * Scale();
    }
    static MenuItem Item(int id, const std::string& text, std::vector<MenuItem> children = {}) {
        MenuItem item;
        item.id = id;
        item.text = text;
        item.children = std::move(children);
        return item;
    }
    // Headings that open a submenu have id 0, while 40121 sits in the bar itself with an id and no
    // children. Lookups by id therefore have to cover both levels.
    static std::vector<MenuItem> GameMenu() {
        return {Item(0, "ﾌｧｲﾙ(&F)",
                     {Item(40102, "セーブ(&S)"), Item(40103, "ロード(&L)"),
                      Item(40088, "タイトル画面に戻る(&T)"), MenuItem{}, Item(40047, "終了(&X)")}),
                Item(40121, "システム(&S)"), Item(0, "ﾍﾙﾌﾟ(&H)", {Item(40046, "ﾊﾞｰｼﾞｮﾝ情報(&V)")})};
    }

    std::unique_ptr<IWindow> m_Window;
    SDL_Window* m_Sdl = nullptr;
};

// Runs its tests on a window of twice the size, to check the division back to client coordinates.
class WindowSdlScaledTest : public WindowSdlTest {
  protected:
    int Scale() const override { return 2; }
};

// Input ends a rest at once: an event waiting is taken and its message
// queued; a message already queued ends it too.
TEST_F(WindowSdlTest, WaitForMessageReturnsWithTheInput) {
    // Pushed before the wait, as nothing else would deliver input while the test is blocked in it.
    PushKey(true, SDLK_a);
    EXPECT_TRUE(m_Window->WaitForMessage(5000));
    bool key = false;
    // Searches the whole batch instead of the first entry, since only the presence of the key
    // press matters.
    for (const MSG& m : DrainInput()) key = key || m.message == WM_KEYDOWN;
    EXPECT_TRUE(key);
    // This message goes straight into the window's own queue and never passes through SDL, so
    // waiting on SDL events alone would miss it.
    m_Window->PostMessage(WM_COMMAND, 1, 0);
    EXPECT_TRUE(m_Window->WaitForMessage(5000));
    Drain();
}

// Only the changed part of a picture is drawn into the window surface, and a
// picture like the last one is not drawn at all.
TEST_F(WindowSdlTest, PresentChangedDrawsOnlyWhatChanged) {
    // The test reads and writes surface memory directly, which needs a surface that requires no
    // locking and has four bytes per pixel.
    SDL_Surface* surface = SDL_GetWindowSurface(m_Sdl);
    if (!surface || SDL_MUSTLOCK(surface) || surface->format->BytesPerPixel != 4)
        GTEST_SKIP() << "no plain window surface with this driver";
    // The pitch is in bytes, so a quarter of it is the row length in pixels. Returning a reference
    // lets the test plant a pixel as well as read one.
    auto at = [&](int x, int y) -> std::uint32_t& {
        return static_cast<std::uint32_t*>(
            surface->pixels)[static_cast<size_t>(y) * surface->pitch / 4 + x];
    };
    std::vector<std::uint32_t> picture(800 * 600, 0x102030);
    m_Window->Present(picture.data(), 800, 600, 800);
    Drain();
    ASSERT_EQ(at(10, 10) & 0xFFFFFF, 0x102030u)
        << "not the software renderer on the window surface";
    const std::uint32_t marker = 0x00ABCDEF;
    // Written behind the window's back: the picture still holds 0x102030 here, so the marker
    // survives exactly as long as nothing draws over this spot.
    at(10, 10) = marker;  // a pixel outside every change below
    // The rectangle claims the whole picture changed while its pixels equal the last ones shown.
    // The surviving marker proves that contents are compared and the rectangle is not simply
    // believed.
    m_Window->PresentChanged(picture.data(), 800, 600, 800, 0, 0, 800, 600);
    EXPECT_EQ(at(10, 10), marker) << "an unchanged picture is drawn again";
    for (int y = 50; y < 70; ++y)
        for (int x = 100; x < 140; ++x) picture[static_cast<size_t>(y) * 800 + x] = 0xC0FFEE;
    // Right and bottom are exclusive: with 100, 50, 140, 70 the last changed pixel is (139, 69),
    // and (140, 70) must keep the old colour.
    m_Window->PresentChanged(picture.data(), 800, 600, 800, 100, 50, 140, 70);
    EXPECT_EQ(at(110, 55) & 0xFFFFFF, 0xC0FFEEu);
    EXPECT_EQ(at(139, 69) & 0xFFFFFF, 0xC0FFEEu);
    EXPECT_EQ(at(140, 70) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(at(10, 10), marker) << "more than the changed part was drawn";
    // A repaint draws everything again.
    m_Window->Present(picture.data(), 800, 600, 800);
    EXPECT_EQ(at(10, 10) & 0xFFFFFF, 0x102030u);
}

TEST_F(WindowSdlTest, MenuBarAddsToTheWindowAndKeepsTheClientArea) {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_Sdl, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    m_Window->SetMenu(GameMenu());
    SDL_GetWindowSize(m_Sdl, &w, &h);
    EXPECT_EQ(w, 800);
    // Only a range is asked for, 611 to 659 rows in all, so the test doesn't depend on the exact
    // height of the bar.
    EXPECT_GT(h, 600 + 10);
    EXPECT_LT(h, 600 + 60);
    // An empty menu takes the bar away, and the window has to give back the rows it had added.
    m_Window->SetMenu({});
    SDL_GetWindowSize(m_Sdl, &w, &h);
    EXPECT_EQ(h, 600);
}

TEST_F(WindowSdlTest, MenuItemsChangeAndAreFoundById) {
    m_Window->SetMenu(GameMenu());
    // Changes one entry inside a submenu and, further down, one in the bar itself, so the search
    // by id has to descend.
    EXPECT_TRUE(m_Window->SetMenuItemText(40088, "ゲームに戻る(&T)"));
    EXPECT_TRUE(m_Window->SetMenuItemEnabled(40102, false));
    EXPECT_TRUE(m_Window->SetMenuItemChecked(40121, true));
    // An id that is in no menu is reported by the result and changes nothing the later checks look
    // at.
    EXPECT_FALSE(m_Window->SetMenuItemEnabled(12345, false));
    const MenuItem* item = m_Window->FindMenuItem(40088);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text, "ゲームに戻る(&T)");
    EXPECT_FALSE(m_Window->FindMenuItem(40102)->enabled);
    EXPECT_TRUE(m_Window->FindMenuItem(40121)->checked);
    // Drawing the changed menu (new glyphs make the font atlas grow) works.
    std::vector<std::uint32_t> frame(800 * 600, 0x00336699);
    m_Window->Present(frame.data(), 800, 600, 800);
    m_Window->Present(frame.data(), 800, 600, 800);
}

TEST_F(WindowSdlTest, KeysBecomeKeyMessagesAndAltEnterASystemKey) {
    PushKey(true, SDLK_F4);
    PushKey(false, SDLK_F4);
    PushKey(true, SDLK_RETURN, KMOD_LALT);
    // The release arrives without the Alt modifier and is still expected as WM_SYSKEYUP, so the
    // kind of message has to follow the matching press and not the modifiers of the moment.
    PushKey(false, SDLK_RETURN, KMOD_NONE);  // Alt let go first
    PushKey(true, SDLK_a);
    PushKey(false, SDLK_a);
    PushKey(true, SDLK_CAPSLOCK);  // no use to the game
    std::vector<MSG> msgs = DrainInput();
    const UINT expectMsg[] = {WM_KEYDOWN,  WM_KEYUP,   WM_SYSKEYDOWN,
                              WM_SYSKEYUP, WM_KEYDOWN, WM_KEYUP};
    // Letters arrive from SDL as lower-case keycodes and leave as upper-case virtual keys: SDLK_a
    // becomes 'A'.
    const WPARAM expectKey[] = {VK_F4, VK_F4, VK_RETURN, VK_RETURN, 'A', 'A'};
    // Seven events went in and six messages come out, Caps Lock being the one dropped.
    ASSERT_EQ(msgs.size(), 6u);
    for (size_t i = 0; i < msgs.size(); ++i) {
        EXPECT_EQ(msgs[i].message, expectMsg[i]) << i;
        EXPECT_EQ(msgs[i].wParam, expectKey[i]) << i;
        EXPECT_EQ(msgs[i].hwnd, m_Window->Handle());
    }
}

TEST_F(WindowSdlTest, ControllerButtonsBecomePadMessagesAndStrayDevicesAreIgnored) {
    // Uses controller id 0 without adding one first, so button events are translated even when no
    // such device was announced.
    auto push = [](Uint32 type, Uint8 button) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.which = 0;
        e.cbutton.button = button;
        e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    };
    // SDL gives this field two meanings: a device index for an added controller, an instance id
    // for a removed one. 4711 is meant to match neither, and the events must leave no message
    // behind.
    auto device = [](Uint32 type, Sint32 which) {
        SDL_Event e{};
        e.type = type;
        e.cdevice.which = which;
        SDL_PushEvent(&e);
    };
    device(SDL_CONTROLLERDEVICEADDED, 4711);    // no such device index
    device(SDL_CONTROLLERDEVICEREMOVED, 4711);  // no such controller open
    push(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A);
    push(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_GUIDE);  // no use to the game
    push(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A);
    push(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    std::vector<MSG> msgs = DrainInput();
    const WPARAM expectButton[] = {static_cast<WPARAM>(PadButton::kA),
                                   static_cast<WPARAM>(PadButton::kA),
                                   static_cast<WPARAM>(PadButton::kRightShoulder)};
    // lParam tells press from release, 1 or 0. Four button events give three messages because the
    // guide button is dropped.
    const LPARAM expectPressed[] = {1, 0, 1};
    ASSERT_EQ(msgs.size(), 3u);
    for (size_t i = 0; i < msgs.size(); ++i) {
        EXPECT_EQ(msgs[i].message, WM_PADBUTTON) << i;
        EXPECT_EQ(msgs[i].wParam, expectButton[i]) << i;
        EXPECT_EQ(msgs[i].lParam, expectPressed[i]) << i;
    }
}

TEST_F(WindowSdlTest, MouseEventsCarryClientCoordinatesBelowTheMenuBar) {
    m_Window->SetMenu(GameMenu());
    // Measured after SetMenu, because the window only grows by the bar's height then.
    const int bar = BarHeight();
    PushMotion(100, bar + 50);
    PushButton(true, SDL_BUTTON_LEFT, 100, bar + 50);
    PushButton(false, SDL_BUTTON_LEFT, 101, bar + 51);
    // The far corner of the client area: window row bar + 599 has to come out as 599, the last
    // valid row.
    PushButton(true, SDL_BUTTON_RIGHT, 799, bar + 599);
    PushButton(false, SDL_BUTTON_RIGHT, 799, bar + 599);
    // The first row below the bar belongs to the game and maps to client row 0.
    PushButton(true, SDL_BUTTON_MIDDLE, 0, bar);
    PushButton(false, SDL_BUTTON_MIDDLE, 0, bar);
    // Over the menu bar: the game sees nothing of it.
    PushMotion(10, bar / 2);
    PushButton(true, SDL_BUTTON_LEFT, 10, bar / 2);
    PushButton(false, SDL_BUTTON_LEFT, 10, bar / 2);
    std::vector<MSG> msgs = DrainInput();
    struct Expect {
        UINT message;
        int x, y;
    } expect[] = {
        {WM_MOUSEMOVE, 100, 50},    {WM_LBUTTONDOWN, 100, 50}, {WM_LBUTTONUP, 101, 51},
        {WM_RBUTTONDOWN, 799, 599}, {WM_RBUTTONUP, 799, 599},  {WM_MBUTTONDOWN, 0, 0},
        {WM_MBUTTONUP, 0, 0},
    };
    // The three events over the bar would show up here as extra entries, so the exact count is
    // what proves they were held back.
    ASSERT_EQ(msgs.size(), std::size(expect));
    for (size_t i = 0; i < msgs.size(); ++i) {
        EXPECT_EQ(msgs[i].message, expect[i].message) << i;
        EXPECT_EQ(GET_X_LPARAM(msgs[i].lParam), expect[i].x) << i;
        EXPECT_EQ(GET_Y_LPARAM(msgs[i].lParam), expect[i].y) << i;
    }
    EXPECT_EQ(msgs[1].wParam & MK_LBUTTON, MK_LBUTTON);  // the button is down with its press
    EXPECT_EQ(msgs[2].wParam & MK_LBUTTON, 0u);
}

TEST_F(WindowSdlTest, PointerMovesDoNotPileUpInTheQueue) {
    // The frame loop takes one message per frame: a sweep of the pointer must
    // leave one move with the latest position, not a backlog.
    for (int x = 0; x < 200; ++x) PushMotion(x, 300);
    PushButton(true, SDL_BUTTON_LEFT, 199, 300);
    for (int x = 199; x >= 150; --x) PushMotion(x, 310);
    PushButton(false, SDL_BUTTON_LEFT, 150, 310);
    // Repaints merge too: two exposures give a single WM_PAINT at the end.
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    // Drain and not DrainInput, which would remove the paint message this test counts.
    std::vector<MSG> msgs = Drain();
    ASSERT_EQ(msgs.size(), 5u);
    EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(GET_X_LPARAM(msgs[0].lParam), 199);
    EXPECT_EQ(msgs[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(msgs[2].message, WM_MOUSEMOVE);
    EXPECT_EQ(GET_X_LPARAM(msgs[2].lParam), 150);
    EXPECT_EQ(GET_Y_LPARAM(msgs[2].lParam), 310);
    EXPECT_EQ(msgs[3].message, WM_LBUTTONUP);
    EXPECT_EQ(msgs[4].message, WM_PAINT);
}

TEST_F(WindowSdlTest, WheelDeltaIsInTheHighWordPositiveAwayFromThePlayer) {
    // One step is 120, so 3 becomes 360 in a single message and -1 becomes -120.
    for (int steps : {1, -1, 3}) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = steps;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    }
    SDL_Event flipped{};
    flipped.type = SDL_MOUSEWHEEL;
    flipped.wheel.y = 1;
    // A flipped wheel reports the opposite sign, so its y of 1 has to end as -120.
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_PushEvent(&flipped);
    std::vector<MSG> msgs = DrainInput();
    ASSERT_EQ(msgs.size(), 4u);
    const int expect[] = {120, -120, 360, -120};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(msgs[i].message, WM_MOUSEWHEEL);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(msgs[i].wParam), expect[i]) << i;
    }
}

TEST_F(WindowSdlTest, WindowEventsBecomeCloseActivateAndPaint) {
    // Closing is passed on as a request only: the window stays and goes on translating the events
    // that follow.
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    std::vector<MSG> msgs = Drain();
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].message, WM_SYSCOMMAND);
    EXPECT_EQ(msgs[0].wParam, SC_CLOSE);
    // One message serves both directions, with wParam 0 for losing the focus and 1 for gaining it.
    EXPECT_EQ(msgs[1].message, WM_ACTIVATEAPP);
    EXPECT_EQ(msgs[1].wParam, 0u);
    EXPECT_EQ(msgs[2].message, WM_ACTIVATEAPP);
    EXPECT_EQ(msgs[2].wParam, 1u);
    EXPECT_EQ(msgs[3].message, WM_PAINT);
}

TEST_F(WindowSdlTest, QueueIsFirstInFirstOutAndEndsWithQuit) {
    m_Window->PostMessage(WM_USER, 1, 2);
    m_Window->PostMessage(WM_USER + 1, 3, 4);
    // The exit code travels in wParam, and the messages posted earlier must still be delivered
    // before it.
    m_Window->PostQuitMessage(7);
    MSG msg;
    ASSERT_TRUE(m_Window->PeekMessage(&msg));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(m_Window->PeekMessage(&msg));  // peeking does not remove
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_TRUE(m_Window->GetMessage(&msg));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_TRUE(m_Window->GetMessage(&msg));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    // False is the signal to leave the message loop, yet msg is filled in so the caller can read
    // the exit code.
    EXPECT_FALSE(m_Window->GetMessage(&msg));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(WindowSdlTest, SnapshotIsTheLastPresentedPicture) {
    // A picture with a pitch wider than its width.
    const int pitch = 808;
    std::vector<std::uint32_t> frame(static_cast<size_t>(pitch) * 600, 0xFFFFFFFF);
    // Position is coded into colour, so a shifted or swapped row shows. At x 300, y 2 the pixel is
    // 0x2C0240, since 300 & 0xFF is 0x2C.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            frame[y * pitch + x] = (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40;
    m_Window->Present(frame.data(), 800, 600, pitch);
    std::string path = testing::TempDir() + "velunar_sdl_snapshot.png";
    ASSERT_TRUE(m_Window->SaveSnapshot(path));
    std::uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPng(path, pixels, w, h));
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 600);
    // Mismatches are counted and checked once, as a failing expectation per pixel could print up
    // to 480000 lines. The mask drops the top byte, which is zero in the frame.
    int wrong = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if ((pixels[y * 800 + x] & 0xFFFFFF) != frame[y * pitch + x]) ++wrong;
    // ReadPng hands over the buffer, and it is released before the final check so that a mismatch
    // doesn't leak it.
    FreePng(pixels);
    std::remove(path.c_str());
    EXPECT_EQ(wrong, 0);
}

TEST_F(WindowSdlTest, MessageBoxTakesTheScriptedAnswerWithoutShowing) {
    ScriptedInput input;
    std::string error;
    // One answer is used up per box, in this order. "ok" turns into IDYES for a yes/no box, while
    // "cancel" on a box with a single button still gives IDOK.
    ASSERT_TRUE(input.Parse("0 answer cancel\n0 answer ok\n0 answer cancel\n", error)) << error;
    SetScriptedInput(&input);
    EXPECT_EQ(m_Window->MessageBox("ゲームを終了します、宜しいですか？", "『ヴェルナール』",
                                   MB_OKCANCEL | MB_ICONINFORMATION),
              IDCANCEL);
    EXPECT_EQ(m_Window->MessageBox("はい？", "q", MB_YESNO), IDYES);
    EXPECT_EQ(m_Window->MessageBox("エラー", "ERROR", MB_OK | MB_ICONERROR),
              IDOK);  // one button: OK
}

TEST_F(WindowSdlTest, MessageBoxAnswersEnterEscapeAndClose) {
    // Each case pairs a button set with one way to close the box. Escape and the close button mean
    // the negative choice where there is one and OK where there is not.
    struct Case {
        UINT flags;
        SDL_Keycode key;  // 0: the window's close button
        int answer;
    } cases[] = {
        {MB_OKCANCEL | MB_ICONWARNING, SDLK_RETURN, IDOK},
        {MB_OKCANCEL | MB_ICONQUESTION, SDLK_ESCAPE, IDCANCEL},
        {MB_OKCANCEL, 0, IDCANCEL},
        {MB_YESNO, SDLK_KP_ENTER, IDYES},
        {MB_YESNO, SDLK_ESCAPE, IDNO},
        {MB_OK | MB_ICONERROR, SDLK_ESCAPE, IDOK},
    };
    std::vector<std::uint32_t> frame(800 * 600, 0x00204080);
    m_Window->Present(frame.data(), 800, 600, 800);
    for (const Case& c : cases) {
        // The answer must be queued beforehand, because MessageBox returns only once it has one.
        if (c.key)
            PushKey(true, c.key);
        else
            PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
        EXPECT_EQ(m_Window->MessageBox("ロードしますか？\r\n二行目", "『ヴェルナール』", c.flags),
                  c.answer)
            << c.flags << " " << c.key;
        // The release comes after the box has closed. Its press was taken by the box, so the game
        // must not see a key-up without a key-down.
        if (c.key) PushKey(false, c.key);
        // Neither the answering key nor the close reaches the game.
        EXPECT_TRUE(DrainInput().empty());
    }
}

TEST_F(WindowSdlTest, KeyHeldBeforeTheBoxStillGetsItsRelease) {
    // The game has already received this press. If the box swallowed the release as well, the game
    // would think Ctrl is still held.
    PushKey(true, SDLK_LCTRL);
    ASSERT_EQ(DrainInput().size(), 1u);
    PushKey(false, SDLK_LCTRL);  // released while the box is up
    PushKey(true, SDLK_RETURN);
    EXPECT_EQ(m_Window->MessageBox("text", "caption", MB_OKCANCEL), IDOK);
    std::vector<MSG> msgs = DrainInput();
    // Just the Ctrl release remains; the Return that answered the box is not passed on.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].message, WM_KEYUP);
    EXPECT_EQ(msgs[0].wParam, VK_CONTROL);
}

TEST_F(WindowSdlTest, ClickOnATopLevelMenuItemSendsItsCommand) {
    // A single item puts its text at the left end of the bar, where x 20 hits it.
    m_Window->SetMenu({Item(40121, "システム(&S)")});
    const int bar = BarHeight();
    std::vector<std::uint32_t> frame(800 * 600, 0);
    SDL_WarpMouseInWindow(m_Sdl, 20, bar / 2);
    // The ImGui platform side only follows a pointer that is in the window.
    if (SDL_GetMouseFocus() != m_Sdl) {
        if (DisplayRequired()) FAIL() << "the window got no pointer focus";
        GTEST_SKIP() << "this video driver gives no pointer focus";
    }
    // The menu reacts per drawn frame, so hover, press and release each need a Present between
    // them. With all of them in one frame the click might not register.
    m_Window->Present(frame.data(), 800, 600, 800);  // the bar appears
    m_Window->Present(frame.data(), 800, 600, 800);  // hover
    PushButton(true, SDL_BUTTON_LEFT, 20, bar / 2);
    // Draining also takes the pushed SDL event, so it has to happen before the next Present can
    // see the button. The results are kept because the command may appear at any of these steps.
    std::vector<MSG> msgs = DrainInput();
    m_Window->Present(frame.data(), 800, 600, 800);  // pressed
    PushButton(false, SDL_BUTTON_LEFT, 20, bar / 2);
    for (const MSG& m : DrainInput()) msgs.push_back(m);
    m_Window->Present(frame.data(), 800, 600, 800);  // released: the item is chosen
    m_Window->Present(frame.data(), 800, 600, 800);
    for (const MSG& m : DrainInput()) msgs.push_back(m);
    std::vector<MSG> commands;
    for (const MSG& m : msgs) {
        EXPECT_NE(m.message, WM_LBUTTONDOWN);  // the click was the menu's
        EXPECT_NE(m.message, WM_LBUTTONUP);
        if (m.message == WM_COMMAND) commands.push_back(m);
    }
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 40121);
}

TEST_F(WindowSdlScaledTest, ScaledPointerMapsBackToClientCoordinates) {
    m_Window->SetMenu(GameMenu());
    const int bar = BarHeight();
    int w = 0, h = 0;
    SDL_GetWindowSize(m_Sdl, &w, &h);
    EXPECT_EQ(w, 1600);
    EXPECT_EQ(h, 1200 + bar);
    // The bar comes off first, then the scale: (201, bar + 101) becomes (201 / 2, 101 / 2) = (100,
    // 50). At the far corner 1599 and 1199 become 799 and 599, still inside the client area.
    PushButton(true, SDL_BUTTON_LEFT, 201, bar + 101);
    PushButton(false, SDL_BUTTON_LEFT, 1599, bar + 1199);
    std::vector<MSG> msgs = DrainInput();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(GET_X_LPARAM(msgs[0].lParam), 100);
    EXPECT_EQ(GET_Y_LPARAM(msgs[0].lParam), 50);
    EXPECT_EQ(GET_X_LPARAM(msgs[1].lParam), 799);
    EXPECT_EQ(GET_Y_LPARAM(msgs[1].lParam), 599);

    // Moving the pointer queues the move at once, in client coordinates.
    m_Window->SetCursorPos(400, 300);
    msgs = DrainInput();
    // More messages may follow the move, so only the first is looked at.
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(GET_X_LPARAM(msgs[0].lParam), 400);
    EXPECT_EQ(GET_Y_LPARAM(msgs[0].lParam), 300);
    // The real pointer went to the matching window position.
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    // Divided back instead of compared with 800 and bar + 600, which allows for either pixel of a
    // doubled one.
    EXPECT_EQ(mx / 2, 400);
    EXPECT_EQ((my - bar) / 2, 300);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(WindowSdlCreateTest, MenuSetBeforeCreateIsPartOfTheWindow) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    auto window = CreateSdlWindow();
    MenuItem item;
    item.id = 40121;
    item.text = "システム(&S)";
    // There is no window yet, so the menu has to be kept until Create, which then adds the bar to
    // the initial size.
    window->SetMenu({item});
    WindowOptions options;
    if (!window->Create(options)) {
        if (DisplayRequired()) FAIL() << "no window: " << SDL_GetError();
        GTEST_SKIP() << "no SDL video driver";
    }
    SDL_Window* sdl = nullptr;
    for (Uint32 id = 1; id < 1000 && !sdl; ++id) sdl = SDL_GetWindowFromID(id);
    ASSERT_NE(sdl, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_GT(h, 600);
    // Taking the menu away after Create must return exactly the rows Create added for it.
    window->SetMenu({});
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(h, 600);
    window->Destroy();
}

TEST(WindowSdlCreateTest, NoVideoDriverMeansCreateFails) {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // Copied, because the pointer from getenv may no longer hold the old value after the setenv
    // below.
    std::string saved = old ? old : "";
    // Overwrites, unlike in the other tests: a driver already selected would otherwise let Create
    // succeed.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    auto window = CreateSdlWindow();
    WindowOptions options;
    EXPECT_FALSE(window->Create(options));
    EXPECT_EQ(window->Handle(), nullptr);
    // Without a window, messages still queue.
    window->PostMessage(WM_USER, 0, 0);
    MSG msg;
    EXPECT_TRUE(window->PeekMessage(&msg));
    window->Destroy();
    // The environment belongs to the whole process. A variable that was unset is removed and not
    // set to "", since the other tests' setenv with 0 would leave an existing empty value in
    // place.
    if (old)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace platform
