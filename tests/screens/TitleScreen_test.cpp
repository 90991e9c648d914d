/*
 * Checks the title screen, first its functions on flags and coordinates, then the running screen.
 * The ending flags give a level from 0 to 4, which decides the base picture and the menu items
 * that the hit test, the highlight and the cursor keys offer; the flags also choose the pictures
 * laid over the base. The fixture then drives CTitleScreen through logo, pause, movie and menu
 * with a virtual clock and messages sent to the listeners. Fades, sounds, the movie and game
 * starts end up in the host's log, whose order the tests compare.
 */
#include "screens/TitleScreen.h"

#include <gtest/gtest.h>

#include "support/FakeScreenHost.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/ListenerList.h"
#include "core/TaskManager.h"
#include "gfx/GfxTestUtil.h"
#include "platform/Clock.h"
#include "screens/ExtrasScreen.h"
#include "screens/TimedWaitTask.h"
#include "script/VariableStore.h"

namespace {

// The variables the title reads, all clear; value range 0-5 so that a value
// other than 1 can be tried.
VariableStore TitleVariables() {
    VariableStore vars;
    int i = 0;
    // The ids run on through the ending flags and the two variables after them, so none is used
    // twice.
    for (const char* name : kEndingFlagNames) vars.Define(i++, name, 0, 0, 5);
    vars.Define(i++, "g_SP_H001", 0, 0, 5);
    vars.Define(i++, "g_EV001", 0, 0, 5);
    return vars;
}

// Probes the middle of each of the six rows: item 0 covers x 0 to 135 and y 20 to 61, and the
// others follow every 42 rows. A hidden item does not answer with its own number and is left out.
std::vector<int> ShownItems(int level) {
    std::vector<int> shown;
    for (int k = 0; k < 6; ++k)
        if (TitleHitTest(68, 41 + 42 * k, level) == k) shown.push_back(k);
    return shown;
}

TEST(TitleTables, LevelMenuAndCharacterPicturesFollowTheEndingFlags) {
    struct Case {
        const char* what;
        std::vector<const char*> set;
        int level;
        std::vector<int> items;
        std::vector<TitleOverlay> overlays;
    };
    // Item 3, the extras, joins the menu at level 1 and item 5, the special scenario, at level 3;
    // the other four are there from the start.
    const std::vector<int> four{0, 1, 2, 4}, five{0, 1, 2, 3, 4}, six{0, 1, 2, 3, 4, 5};
    const std::vector<const char*> all(std::begin(kEndingFlagNames), std::end(kEndingFlagNames));
    std::vector<const char*> allAndSpecial = all;
    allAndSpecial.push_back("g_SP_H001");
    // Side endings alone give level 1, a main ending 2, all eleven 3, and the special scenario
    // together with a main ending 4. An overlay is destination x and y, width, height, source x
    // and y. Flags of one group share a picture: g_US_KOVA_END alone takes source (1176, 770), but
    // with g_US_BEXI_END the pair gives (1136, 1036) and (1352, 770). At level 4 the large
    // pictures, 518 high, are left out and the small ones stay.
    const Case cases[] = {
        {"no ending", {}, 0, four, {}},
        {"only a side ending", {"g_US_MUREL_END"}, 1, five, {{123, 276, 240, 210, 0, 1036}}},
        {"two side endings that pair up",
         {"g_US_BEXI_END", "g_US_KOVA_END"},
         1,
         five,
         {{0, 276, 176, 210, 1136, 1036}, {0, 276, 176, 210, 1352, 770}}},
        {"one main ending", {"g_H_RANO_END"}, 2, five, {{87, 0, 360, 518, 1128, 0}}},
        {"two of the right group",
         {"g_UF_END", "g_H_TEPA_END"},
         2,
         five,
         {{544, 0, 256, 518, 256, 0}}},
        {"middle group with Rano",
         {"g_CF_END", "g_H_RANO_END"},
         2,
         five,
         {{305, 0, 392, 518, 0, 518}, {87, 0, 360, 518, 768, 0}}},
        {"all eleven",
         all,
         3,
         six,
         {{544, 0, 256, 518, 512, 0},
          {305, 0, 392, 518, 784, 518},
          {87, 0, 360, 518, 768, 0},
          {123, 276, 240, 210, 240, 1036},
          {123, 276, 240, 210, 720, 1036},
          {0, 276, 176, 210, 1136, 1036},
          {0, 276, 176, 210, 1352, 770}}},
        {"special scenario with one main ending", {"g_SP_H001", "g_UD_END"}, 4, six, {}},
        {"special scenario keeps the small pictures",
         {"g_SP_H001", "g_UD_END", "g_US_DAVI_END"},
         4,
         six,
         {{123, 276, 240, 210, 480, 1036}}},
        {"special scenario with all eleven",
         allAndSpecial,
         4,
         six,
         {{123, 276, 240, 210, 240, 1036},
          {123, 276, 240, 210, 720, 1036},
          {0, 276, 176, 210, 1136, 1036},
          {0, 276, 176, 210, 1352, 770}}},
        {"special scenario without a main ending",
         {"g_SP_H001", "g_US_KOVA_END"},
         1,
         five,
         {{0, 276, 176, 210, 1176, 770}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh store for every case, so flags set by one do not leak into the next.
        VariableStore vars = TitleVariables();
        for (const char* name : c.set) vars.Set(name, 1);
        EXPECT_EQ(TitleEndingLevel(vars), c.level);
        EXPECT_EQ(ShownItems(c.level), c.items);
        EXPECT_EQ(TitleOverlays(vars), c.overlays);
    }
    EXPECT_STREQ(TitleBasePicture(0), "start_base_A.bmp");
    EXPECT_STREQ(TitleBasePicture(2), "start_base_B2.bmp");
    EXPECT_STREQ(TitleBasePicture(4), "start_base_D.bmp");

    // A flag counts only with the value 1.
    VariableStore vars = TitleVariables();
    vars.Set("g_UD_END", 2);
    vars.Set("g_US_MUREL_END", 2);
    EXPECT_EQ(TitleEndingLevel(vars), 0);
    EXPECT_TRUE(TitleOverlays(vars).empty());
}

TEST(TitleTables, HitTestEdgesAndTheNarrowerHighlight) {
    struct Case {
        int x, y, level, hit, lit;
    };
    // Item k covers y 20 + 42k to 61 + 42k, so item 1 starts at 62, item 3 at 146, and 272 is the
    // first row below item 5. The highlight leaves out a strip at the top: at (50, 146) item 3 is
    // hit but not lit, four rows lower it is both.
    const Case cases[] = {
        {0, 20, 0, 0, -1},                           // top-left corner: hit, but not lit
        {135, 61, 0, 0, 0},                          // bottom-right pixel of item 0
        {136, 30, 0, -1, -1},                        // right of the items
        {50, 19, 0, -1, -1},                         // above item 0
        {50, 62, 0, 1, -1},                          // first line of item 1: hit, not lit
        {50, 146, 0, -1, -1},                        // extras hidden at level 0
        {50, 146, 1, 3, -1},                         // its top line: hit, not lit
        {50, 150, 1, 3, 3},   {50, 240, 2, -1, -1},  // special scenario hidden below level 3
        {50, 240, 3, 5, 5},   {50, 272, 4, -1, -1},  // below the last item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") level " << c.level);
        EXPECT_EQ(TitleHitTest(c.x, c.y, c.level), c.hit);
        EXPECT_EQ(TitleHighlightAt(c.x, c.y, c.level), c.lit);
    }
}

TEST(TitleTables, CursorKeysSkipHiddenItemsAndWrap) {
    struct Case {
        int level, from, up, down;
    };
    // -1 means nothing is selected, and from there both keys go to item 0. At level 0 items 3 and
    // 5 are hidden, so down from 2 gives 4, up from 4 gives 2, and down from 4 wraps to 0.
    const Case cases[] = {
        {0, -1, 0, 0}, {0, 0, 4, 1}, {0, 1, 0, 2}, {0, 2, 1, 4}, {0, 4, 2, 0}, {1, 2, 1, 3},
        {1, 3, 2, 4},  {1, 4, 3, 0}, {1, 0, 4, 1}, {3, 0, 5, 1}, {3, 4, 3, 5}, {3, 5, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " from " << c.from);
        EXPECT_EQ(TitleCursorUp(c.from, c.level), c.up);
        EXPECT_EQ(TitleCursorDown(c.from, c.level), c.down);
    }
}

// The screen itself, over a task list, with pictures in memory and the
// transitions, movie and sounds recorded.
class TitleScreenTest : public ::testing::Test {
  protected:
    static constexpr std::uint32_t kBase = 0xFF102030;

    void SetUp() override {
        platform::SetVirtualClock(true);
        EXPECT_EQ(back_.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888),
                  0);
        // The base pictures share one flat colour, so a pixel tells base from parts. Which base
        // belongs to a level is left to the table test.
        for (const char* base : {"start_base_A.bmp", "start_base_B.bmp", "start_base_B2.bmp",
                                 "start_base_C.bmp", "start_base_D.bmp", "brand_BG.bmp"})
            pictures_.members[base] =
                gfxtest::MakeBmp(800, 600, 24, false, [](int, int) { return kBase; });
        // The size just holds the farthest overlays in the table above: 1352 + 176 = 1528 across
        // and 1036 + 210 = 1246 down.
        pictures_.members["TITLE_PARTS.BMP"] = gfxtest::MakeBmp(1528, 1246, 32, false, Part);
        vars_ = TitleVariables();

        services_.tasks = &tasks_;
        services_.listeners = &listeners_;
        services_.pictures = &pictures_;
        services_.backBuffer = &back_;
        services_.variables = &vars_;
        services_.host = &host_;
        // Fades, like the movie below, are over as soon as they begin; a waiter left unreleased
        // would hold the title in its current step.
        host_.crossFade = [](CDirectDrawSurface&, CDirectDrawSurface&, int, TaskLink* waiter) {
            waiter->SetReset(1);
        };
        host_.playMovie = [](const std::string&, TaskLink* waiter) {
            waiter->SetReset(1);
            return 1;
        };
        host_.random = 9;
        // When the title moves the pointer itself, a mouse move comes back for the new place, as
        // it would from Windows. A selection made by key therefore has to survive that message.
        host_.onCursor = [this](int x, int y) { Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); };
    }
    void TearDown() override { platform::SetVirtualClock(false); }

    // A parts picture whose every pixel tells where it came from.
    static std::uint32_t Part(int x, int y) {
        // Three bits are enough for the high part of x, since 1527 >> 8 is 5; the high part of y
        // starts at bit 3 and does not mix with it.
        return 0xFF000000u | static_cast<std::uint32_t>(x & 0xFF) << 16 |
               static_cast<std::uint32_t>(y & 0xFF) << 8 |
               static_cast<std::uint32_t>((x >> 8) | (y >> 8) << 3);
    }
    void Frame() {
        tasks_.RunFrame();
        platform::AdvanceFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Send(UINT message, WPARAM wParam, LPARAM lParam) {
        listeners_.Dispatch(nullptr, message, wParam, lParam);
    }
    void Click(int x, int y) {
        Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        Send(WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
        Send(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    std::uint32_t Pixel(const CDirectDrawSurface& s, int x, int y) const {
        return s.GetPixel(x, y) & 0xFFFFFF;
    }

    CTaskManager tasks_;
    ListenerList listeners_;
    CDirectDrawSurface back_;
    gfxtest::MemorySource pictures_;
    VariableStore vars_;
    CTimedWaitTask wait_{&tasks_, &listeners_};
    FakeScreenHost host_;
    ScreenServices services_;
    // Waiter of a fade a test keeps running on purpose, null when there is none.
    TaskLink* pendingFade_ = nullptr;
    // A reference, so clearing log_ empties the host's own log.
    std::vector<std::string>& log_ = host_.log;
    std::map<int, int>& menu_ = host_.menu;
};

TEST_F(TitleScreenTest, StartSequenceReachesTheMenuAndANewGameStarts) {
    CTitleScreen title(services_, &wait_);
    title.StartFromBeginning();
    EXPECT_EQ(title.State(), CTitleScreen::kLogo);
    EXPECT_EQ(menu_, (std::map<int, int>{{40088, 0}, {40102, 0}, {40103, 0}, {40121, 0}}));
    Frame();
    EXPECT_EQ(log_, (std::vector<std::string>{"fade 1000", "voice logo_se003.ogg"}));  // 9 % 7 + 1
    Frame();
    EXPECT_TRUE(wait_.IsRunning(tasks_));
    Frames(59);
    EXPECT_EQ(title.State(), CTitleScreen::kMovie);
    Frames(4);
    // g_EV001 is clear: no movie.
    EXPECT_EQ(title.State(), CTitleScreen::kIdle);
    EXPECT_EQ(log_, (std::vector<std::string>{"fade 1000", "voice logo_se003.ogg", "fade 1000",
                                              "voice title_se003.ogg", "bgm 00.ogg"}));
    // On the idle menu the last two entries are back on, while the first two stay off until the
    // game has started.
    EXPECT_EQ(menu_, (std::map<int, int>{{40088, 0}, {40102, 0}, {40103, 1}, {40121, 1}}));

    // The menu: the item under the pointer is lit from the parts picture.
    EXPECT_EQ(Pixel(back_, 300, 300), kBase & 0xFFFFFF);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(10, 70));
    Frames(2);
    EXPECT_EQ(title.Selected(), 1);
    // Row 70 is 8 rows into item 1, 20 + 42 + 8, and the parts hold the items at the same spacing
    // from row 518. The hovered forms start at column 1312, the held ones at 1176, one item width
    // of 136 to the left.
    EXPECT_EQ(Pixel(back_, 10, 70), Part(1312 + 10, 518 + 42 + 8) & 0xFFFFFF);
    EXPECT_EQ(Pixel(back_, 10, 30), kBase & 0xFFFFFF);
    Send(WM_LBUTTONDOWN, 0, MAKELPARAM(10, 70));
    Frames(2);
    EXPECT_EQ(Pixel(back_, 10, 70), Part(1176 + 10, 518 + 42 + 8) & 0xFFFFFF);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(300, 300));  // released off the menu: nothing chosen
    Send(WM_LBUTTONUP, 0, MAKELPARAM(300, 300));
    Frames(2);
    EXPECT_EQ(title.State(), CTitleScreen::kIdle);

    log_.clear();
    Click(20, 40);
    Frames(3);
    // The new game starts after the fade has been asked for, and the title's task is gone by the
    // end of it.
    EXPECT_EQ(log_, (std::vector<std::string>{"fade 500", "game main.txt"}));
    EXPECT_FALSE(title.IsRunning(tasks_));
    Send(WM_MOUSEMOVE, 0, 0);  // listener removals take effect after a dispatch
    EXPECT_FALSE(listeners_.IsRegistered(&title));
    EXPECT_EQ(menu_, (std::map<int, int>{{40088, 1}, {40102, 1}, {40103, 1}, {40121, 1}}));
}

TEST_F(TitleScreenTest, OpeningMovieAndItsSkips) {
    struct Case {
        const char* what;
        bool unlocked;
        int movieSkip;
        int clickFrame;  // -1: no click; 1: during the logo fade; 5: during the pause
        bool movie;
        bool pause;
    };
    // A click in the logo fade drops both the pause and the movie, while one in the pause has let
    // the pause be seen and drops the movie. A locked movie or the skip setting removes the movie
    // alone.
    const Case cases[] = {
        {"unlocked", true, 0, -1, true, true},
        {"locked", false, 0, -1, false, true},
        {"movie skip setting", true, 1, -1, false, true},
        {"click during the logo fade", true, 0, 1, false, false},
        {"click during the pause", true, 0, 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        // The store and the host are shared by the rounds, so the flag is written both ways and
        // the skip setting is set anew.
        vars_.Set("g_EV001", c.unlocked ? 1 : 0);
        host_.movieSkip = c.movieSkip;
        // Remembers whether the pause ran in at least one frame, since it is over by the time the
        // menu is reached.
        bool paused = false;
        // The logo fade lasts two frames here, so a click can land in it.
        host_.crossFade = [this](CDirectDrawSurface&, CDirectDrawSurface&, int, TaskLink* waiter) {
            pendingFade_ = waiter;
        };
        CTitleScreen title(services_, &wait_);
        title.StartFromBeginning();
        // The limit makes a sequence that gets stuck fail the state check below instead of looping
        // for ever.
        for (int f = 0; f < 200 && title.State() != CTitleScreen::kIdle; ++f) {
            if (f == c.clickFrame) Click(400, 300);
            Frame();
            paused = paused || wait_.IsRunning(tasks_);
            // A fade pending after frame 0 is released after frame 1, so a click at 1 still lands
            // in it, while one at 5 comes during the pause.
            if (pendingFade_ && f % 2 == 1) {
                pendingFade_->SetReset(1);
                // Forgotten once released, so an old waiter is not reset again in a later step.
                pendingFade_ = nullptr;
            }
        }
        EXPECT_EQ(title.State(), CTitleScreen::kIdle);
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "movie"), c.movie ? 1 : 0);
        EXPECT_EQ(paused, c.pause);
        title.StopTask();
        Frame();
        Send(WM_MOUSEMOVE, 0, 0);  // the listener goes before the title does
        // An ASSERT because the title is destroyed at the end of this round; if it were still in
        // the list, the next round would dispatch to an object that is gone.
        ASSERT_FALSE(listeners_.IsRegistered(&title));
    }
}

TEST_F(TitleScreenTest, CompositionKeyboardAndItemsWithoutScreens) {
    vars_.Set("g_US_MUREL_END", 1);
    CTitleScreen title(services_, &wait_);
    title.StartTitle();
    // Level and picture are ready when StartTitle returns, before a frame has run.
    EXPECT_EQ(title.Level(), 1);
    // The side ending's picture from (0, 1036) lies at (123, 276); the rest is the base.
    EXPECT_EQ(Pixel(title.TitlePicture(), 123, 276), Part(0, 1036) & 0xFFFFFF);
    // The last pixel of the overlay: 123 + 240 - 1 = 362 and 276 + 210 - 1 = 485, taken from (239,
    // 1036 + 209).
    EXPECT_EQ(Pixel(title.TitlePicture(), 362, 485), Part(239, 1245) & 0xFFFFFF);
    EXPECT_EQ(Pixel(title.TitlePicture(), 122, 276), kBase & 0xFFFFFF);
    EXPECT_EQ(Pixel(title.TitlePicture(), 600, 100), kBase & 0xFFFFFF);
    Frames(3);
    ASSERT_EQ(title.State(), CTitleScreen::kIdle);

    // Down from nothing selects item 0 and the pointer follows; at level 1 the
    // extras entry lies between the system item and quit.
    const struct {
        WPARAM key;
        int selected;
    } keys[] = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_DOWN, 2}, {VK_DOWN, 3},
                {VK_DOWN, 4}, {VK_DOWN, 0}, {VK_UP, 4}};
    for (const auto& k : keys) {
        // Keys act on release, and the selection changes within the dispatch, so no frame is
        // needed before looking at it.
        Send(WM_KEYUP, k.key, 0);
        EXPECT_EQ(title.Selected(), k.selected);
    }
    Frames(2);
    // The lit picture is drawn for a selection by key as well. The first 20 is the top of the
    // menu, the last the row inside item 4.
    EXPECT_EQ(Pixel(back_, 60, 20 + 42 * 4 + 20), Part(1312 + 60, 518 + 42 * 4 + 20) & 0xFFFFFF);

    // Load, system and extras have no screen: the title stays as it is.
    for (int item : {1, 2, 3}) {
        // Aims 20 rows into the item, for item 1 at y 82.
        Click(20, 20 + 42 * item + 20);
        Frames(2);
        EXPECT_EQ(title.State(), CTitleScreen::kIdle);
        EXPECT_TRUE(title.IsRunning(tasks_));
    }
    // Requests from outside the menu end the same way when there is no screen to open.
    title.RequestLoad();
    title.RequestSystem();
    Frames(2);
    EXPECT_EQ(title.State(), CTitleScreen::kIdle);

    // Quit asks and the title stays; Enter then acts on the selection.
    log_.clear();
    Click(20, 20 + 42 * 4 + 20);
    Frames(2);
    EXPECT_EQ(log_, std::vector<std::string>{"quit?"});
    // Quit was item 4, so four steps up pass 3, 2 and 1 and stop at 0, the new game.
    Send(WM_KEYUP, VK_UP, 0);
    Send(WM_KEYUP, VK_UP, 0);
    Send(WM_KEYUP, VK_UP, 0);
    Send(WM_KEYUP, VK_UP, 0);
    EXPECT_EQ(title.Selected(), 0);
    Send(WM_KEYUP, VK_RETURN, 0);
    Frames(3);
    EXPECT_EQ(log_, (std::vector<std::string>{"quit?", "fade 500", "game main.txt"}));
}

TEST_F(TitleScreenTest, MissingPicturesLeaveABlankTitleAndAFailedGameBringsItBack) {
    pictures_.members.clear();
    host_.startGameResult = false;
    CTitleScreen title(services_, &wait_);
    title.StartTitle();
    // The title picture is created even when nothing could be loaded for it, and it is black.
    ASSERT_TRUE(title.TitlePicture().HasPixels());
    EXPECT_EQ(Pixel(title.TitlePicture(), 400, 300), 0u);
    Frames(3);
    ASSERT_EQ(title.State(), CTitleScreen::kIdle);
    Click(20, 40);
    // Time for the fade out, the failed start and the fade in again.
    Frames(6);
    // The game did not start: the title fades in again and takes input.
    auto game = std::find(log_.begin(), log_.end(), "game main.txt");
    // Both checks are ASSERTs and in this order, since game + 1 may be formed only if the entry
    // was found, and read only if another follows it.
    ASSERT_NE(game, log_.end());
    ASSERT_NE(game + 1, log_.end());
    EXPECT_EQ(*(game + 1), "fade 1000");
    EXPECT_EQ(title.State(), CTitleScreen::kIdle);
    EXPECT_TRUE(title.IsRunning(tasks_));
}

}  // namespace

// The extras open from item 3 (from the title) and again behind a finished
// scene replay (back); a replay started from the extras finishes the title.
TEST_F(TitleScreenTest, ExtrasFromTheMenuAndBackFromAReplay) {
    // One fake serves for both screens. Open notes the mode and keeps the caller's waiter, so the
    // test can close the extras by resetting it; IsActive answers whatever the test has set.
    struct Fake : IScreen {
        bool Open(int mode, TaskLink* w) override {
            modes.push_back(mode);
            waiter = w;
            return true;
        }
        bool IsActive() const override { return active; }
        std::vector<int> modes;
        TaskLink* waiter = nullptr;
        bool active = false;
    } extras, game;
    ScreenDirectory screens;
    screens.Register(ScreenId::kExtras, &extras);
    screens.Register(ScreenId::kGame, &game);
    // Set before the title is built, so the directory is there from its construction on.
    services_.screens = &screens;
    // A main ending gives level 2, without which item 3 would be hidden and the click below would
    // hit nothing.
    ASSERT_TRUE(vars_.Set("g_UF_END", 1));
    CTitleScreen title(services_, &wait_);
    title.StartTitle();
    Frames(3);
    ASSERT_EQ(title.State(), CTitleScreen::kIdle);
    // Item 3 covers y 146 to 187.
    Click(40, 160);  // item 3
    Frames(2);
    ASSERT_EQ(extras.modes, std::vector<int>{kExtrasFromTitle});
    // Closed with the back button: the menu comes back.
    extras.waiter->SetReset(1);
    Frames(2);
    EXPECT_EQ(title.State(), CTitleScreen::kIdle);

    // A replay started from the extras: the title finishes.
    Click(40, 160);
    Frames(2);
    // When the extras release the title, the game screen decides what follows: inactive brought
    // the menu back above, active means a replay has taken over and the title ends.
    game.active = true;
    extras.waiter->SetReset(1);
    Frames(2);
    EXPECT_FALSE(title.IsRunning(tasks_));

    // The replay ends: the title waits behind the extras, opened as before.
    game.active = false;
    // The same object is started again after finishing. This time it opens the extras itself, with
    // kExtrasBack, and stays out of the idle state until they close.
    title.StartBehindExtras();
    Frames(2);
    EXPECT_EQ(extras.modes, (std::vector<int>{kExtrasFromTitle, kExtrasFromTitle, kExtrasBack}));
    EXPECT_TRUE(title.IsRunning(tasks_));
    EXPECT_NE(title.State(), CTitleScreen::kIdle);
    extras.waiter->SetReset(1);
    Frames(2);
    EXPECT_EQ(title.State(), CTitleScreen::kIdle);
}
