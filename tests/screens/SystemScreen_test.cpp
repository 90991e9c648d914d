/*
 * Checks the settings screen, from its coordinate functions up to whole sessions with mouse and
 * questions. The layout tests call the hit test and the transfer to and from SystemData directly.
 * The fixture runs a CSystemScreen over a task manager, a listener list and pictures in memory:
 * messages go in through the listeners, and frames then let the screen draw and act. Choices are
 * held by the screen while it is open and written to SystemData when back closes it, whereas full
 * screen is also reported at once through a link.
 */
#include "screens/SystemScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ListenerList.h"
#include "core/MenuCommands.h"
#include "core/TaskManager.h"
#include "gfx/GfxTestUtil.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/ScriptedInput.h"
#include "platform/Window.h"
#include "save/SystemData.h"
#include "script/VariableStore.h"
#include "sound/SoundChannels.h"
#include "support/FakeScreenHost.h"

namespace {

// The layout's bands at their edges, first match winning.
TEST(SystemMenuLayout, HitTestEdges) {
    struct Case {
        int x, y, item;
    };
    // Both ends of a band belong to it: back takes x 405 to 545 and y 567 to 586. Choice rows are
    // 20 pixels high with one dead row between them, so y 391 to 410 is one choice, 411 is nothing
    // and 412 to 431 is the next.
    const Case cases[] = {
        {405, 567, kSysBack},
        {404, 567, 0},
        {545, 586, kSysBack},
        {546, 570, 0},
        {547, 570, kSysTitle},
        {665, 570, kSysTitle},
        {666, 570, 0},
        {673, 570, kSysQuit},
        {799, 586, kSysQuit},
        {700, 587, 0},
        {700, 566, 0},
        {129, 391, kSysSkipUnreadOff},
        {128, 400, 0},
        {327, 410, kSysSkipUnreadOff},
        {328, 400, 0},
        {200, 411, 0},
        {200, 412, kSysSkipUnreadOn},
        {200, 431, kSysSkipUnreadOn},
        {200, 432, 0},
        {200, 477, kSysFullScreenOn},
        {200, 496, kSysFullScreenOn},
        {200, 497, 0},
        {200, 498, kSysFullScreenOff},
        {459, 91, kSysSceneSkipOn},
        {458, 100, 0},
        {657, 110, kSysSceneSkipOn},
        {658, 100, 0},
        {500, 111, 0},
        {500, 112, kSysSceneSkipOff},
        {500, 131, kSysSceneSkipOff},
        {200, 176, 0},
        {200, 177, kSysSpeedNormal},
        {200, 197, 0},
        {200, 198, kSysSpeedFast},
        {200, 219, kSysSpeedNone},
        {200, 238, kSysSpeedNone},
        {200, 239, 0},
        {200, 284, kSysEffectNormal},
        {200, 305, kSysEffectFast},
        {200, 326, kSysEffectNone},
        {200, 346, 0},
        {577, 193, kSysBgm},
        {576, 200, 0},
        {711, 212, kSysBgm},
        {712, 200, 0},
        {600, 219, 0},
        {600, 220, kSysSe},
        {600, 239, kSysSe},
        {600, 296, kSysVoice1},
        {600, 295, 0},
        {600, 296 + 27 * 7, kSysVoice1 + 7},
        {600, 315 + 27 * 7, kSysVoice1 + 7},
        {154, 111, kSysAutoWait},
        {288, 130, kSysAutoWait},
        {289, 120, 0},
        {153, 120, 0},
    };
    // The voice bars repeat every 27 rows, so the one with index 7 covers y 485 to 504.
    for (const Case& c : cases) EXPECT_EQ(SystemMenuHitTest(c.x, c.y), c.item) << c.x << "," << c.y;

    // The clickable band runs from x 577 to 711, wider than the track from 584 to 704, so the
    // result has to be limited: at 711 the plain formula would give (711 - 584) * 100 / 120 = 105.
    EXPECT_EQ(SystemMenuVolumeAt(584), 0);
    EXPECT_EQ(SystemMenuVolumeAt(585), 0);  // (585 - 584) * 100 / 120
    EXPECT_EQ(SystemMenuVolumeAt(644), 50);
    EXPECT_EQ(SystemMenuVolumeAt(704), 100);
    EXPECT_EQ(SystemMenuVolumeAt(711), 100);
    // The same scale with the track starting at 161: (221 - 161) * 100 / 120 = 50.
    EXPECT_EQ(SystemMenuAutoWaitAt(161), 0);
    EXPECT_EQ(SystemMenuAutoWaitAt(221), 50);
    EXPECT_EQ(SystemMenuAutoWaitAt(288), 100);
}

// Loading and storing: the text speed maps 0/3/1 to the three choices both
// ways, a speed set elsewhere keeps the shown choice, volumes are 100 - step,
// the auto wait is ten times the stored value.
TEST(SystemMenuLayout, SettingsTransfer) {
    auto data = std::make_unique<SystemData>();
    // Zeroed first, so fields not set below have a known value: voice[0] comes out as 100 - 0 =
    // 100.
    std::memset(data.get(), 0, sizeof(SystemData));
    data->m_TextSpeed = 1;
    data->m_BgmVolume = 30;
    data->m_SeVolume = 0;
    data->m_VoiceVolume[3] = 100;
    data->m_AutoWaitPage = 7;
    data->m_ScreenEffects = 2;
    data->m_FullScreen = 1;
    data->m_SkipUnread = 1;
    SystemMenuValues v;
    // The scene skip choice is not part of SystemData. It is handed in as an argument here, and
    // storing gives it back as the return value.
    LoadSystemMenuValues(*data, 1, v);
    EXPECT_EQ(v.textSpeed, 2);
    EXPECT_EQ(v.bgm, 70);
    EXPECT_EQ(v.se, 100);
    EXPECT_EQ(v.voice[3], 0);
    EXPECT_EQ(v.voice[0], 100);
    EXPECT_EQ(v.autoWait, 70);
    EXPECT_EQ(v.sceneSkip, 1);
    EXPECT_EQ(v.screenEffect, 2);
    EXPECT_EQ(v.fullScreen, 1);
    EXPECT_EQ(v.skipUnread, 1);

    // Speed 5 (from the option dialog): the previous choice stays shown.
    const int storedSpeed[3] = {0, 3, 1};
    // 5 is none of the three stored speeds, so loading leaves textSpeed alone. Storing then
    // overwrites the 5 with the value of the choice shown: previous choice 1 writes 3.
    for (int previous : {0, 1, 2}) {
        v.textSpeed = previous;
        data->m_TextSpeed = 5;
        LoadSystemMenuValues(*data, 0, v);
        EXPECT_EQ(v.textSpeed, previous);
        EXPECT_EQ(v.sceneSkip, 0);
        StoreSystemMenuValues(v, *data);
        EXPECT_EQ(data->m_TextSpeed, storedSpeed[previous]);
    }

    v.autoWait = 56;
    v.bgm = 100;
    v.voice[7] = 25;
    v.sceneSkip = 1;
    EXPECT_EQ(StoreSystemMenuValues(v, *data), 1);
    // The division drops the rest, 56 / 10 = 5, so a reload would show 50. One setting is written
    // to both waits, while loading takes the page wait: it gave 70 above with the voice wait still
    // 0.
    EXPECT_EQ(data->m_AutoWaitPage, 5);
    EXPECT_EQ(data->m_AutoWaitVoice, 5);
    EXPECT_EQ(data->m_BgmVolume, 0);
    EXPECT_EQ(data->m_VoiceVolume[7], 75);
    v.autoWait = 0;
    StoreSystemMenuValues(v, *data);
    EXPECT_EQ(data->m_AutoWaitPage, 0);
    EXPECT_EQ(data->m_AutoWaitVoice, 0);
}

// Gives each test a closed screen with its links recorded in plain members, so a test can check
// that a callback ran and how often.
class SystemScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetVirtualClock(true);
        ASSERT_EQ(back_.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888),
                  0);
        // A colour that is neither the base picture's nor black, so leftovers of the old back
        // buffer can be told from what the screen draws, also when its pictures are missing.
        back_.Fill(0, 0, 800, 600, 1, 2, 3);
        pictures_.members["sys_base.bmp"] =
            gfxtest::MakeBmp(800, 600, 24, false, [](int, int) { return kBase; });
        pictures_.members["sys_parts.bmp"] = gfxtest::MakeBmp(600, 276, 32, false, Part);
        std::memset(data_.get(), 0, sizeof(SystemData));
        data_->m_TextSpeed = 3;
        data_->m_AutoWaitPage = data_->m_AutoWaitVoice = 7;
        data_->m_ScreenEffects = 1;
        data_->m_BgmVolume = 40;
        // Scene skip is kept in this script variable. The name goes through Sjis here and again
        // where a test reads it, so both use the same bytes.
        vars_.Define(0, Sjis("g_シーンスキップ"), 0, 0, 1);
        services_.tasks = &tasks_;
        services_.listeners = &listeners_;
        services_.pictures = &pictures_;
        services_.backBuffer = &back_;
        services_.system = data_.get();
        services_.variables = &vars_;
        services_.channels = &channels_;
        services_.host = &host_;
        // A fade that is over at once: the length is noted and the waiter released inside the
        // call, so tests need no extra frames for it.
        host_.crossFade = [this](CDirectDrawSurface&, CDirectDrawSurface&, int ms,
                                 TaskLink* waiter) {
            fades_.push_back(ms);
            waiter->SetReset(1);
        };
        screen_ = std::make_unique<CSystemScreen>(services_);
        CSystemScreen::Links links;
        links.applyFullScreen = [this](int on) { fullScreen_.push_back(on); };
        links.endGame = [this] { ++endGame_; };
        links.quit = [this] { ++quit_; };
        links.fromExtras = [] { return false; };
        screen_->SetLinks(links);
    }
    // Scripted input and the virtual clock are set for the whole process, and the former points at
    // input_, a member that is destroyed after this. Both have to be undone here or they would
    // reach into the next test.
    void TearDown() override {
        platform::SetScriptedInput(nullptr);
        platform::SetVirtualClock(false);
    }

    static constexpr std::uint32_t kBase = 0xFF102030;
    // Every parts pixel encodes its own position, so a drawn pixel proves which source pixel it
    // came from. Red and green hold the low bytes of x and y, blue holds the high bits: (300, 260)
    // gives red 44, green 4 and blue 1 + 8 = 9.
    static std::uint32_t Part(int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>(x & 0xFF) << 16 |
               static_cast<std::uint32_t>(y & 0xFF) << 8 |
               static_cast<std::uint32_t>((x >> 8) | (y >> 8) << 3);
    }
    void Frame() {
        tasks_.RunFrame();
        platform::AdvanceFrame();
    }
    void Send(UINT message, int x, int y) {
        listeners_.Dispatch(nullptr, message, 0, MAKELPARAM(x, y));
    }
    // Moves first so the item is under the pointer, then presses and releases on the same spot, as
    // an item acts when both halves land on it.
    void Click(int x, int y) {
        Send(WM_MOUSEMOVE, x, y);
        Send(WM_LBUTTONDOWN, x, y);
        Send(WM_LBUTTONUP, x, y);
    }
    // The script's answers are used up in order, one for each question asked. A script that does
    // not parse ends this helper, not the calling test.
    void Answer(const char* script) {
        std::string error;
        ASSERT_TRUE(input_.Parse(script, error)) << error;
        platform::SetScriptedInput(&input_);
    }
    // Drops the top byte, so comparisons look at colour alone.
    std::uint32_t Pixel(int x, int y) const { return back_.GetPixel(x, y) & 0xFFFFFF; }

    CTaskManager tasks_;
    ListenerList listeners_;
    CDirectDrawSurface back_;
    gfxtest::MemorySource pictures_;
    std::unique_ptr<SystemData> data_ = std::make_unique<SystemData>();
    VariableStore vars_;
    // Even when built with null pointers, the channels keep the volume set on their buffers, which
    // the knob test reads back.
    CSoundChannels channels_{nullptr, nullptr};
    FakeScreenHost host_;
    ScreenServices services_;
    platform::ScriptedInput input_;
    // Declared after the task list, the listeners and the services it is built on, so it is
    // destroyed before them.
    std::unique_ptr<CSystemScreen> screen_;
    std::vector<int> fades_;
    std::vector<int> fullScreen_;
    int endGame_ = 0;
    int quit_ = 0;
};

TEST_F(SystemScreenTest, OpensModalWithFadeAndDrawsTheSettings) {
    ASSERT_TRUE(screen_->Open(kSystemMenuFade, nullptr));
    EXPECT_EQ(fades_, std::vector<int>{500});
    EXPECT_TRUE(screen_->IsActive());
    // While the screen is open the title entry stays on and the other three are switched off;
    // closing brings them back, as the test of the choices shows.
    EXPECT_EQ(host_.menu, (std::map<int, int>{
                              {kMenuTitle, 1}, {kMenuSave, 0}, {kMenuLoad, 0}, {kMenuSystem, 0}}));
    EXPECT_FALSE(screen_->Open(kSystemMenuFade, nullptr));  // already open
    Frame();
    EXPECT_EQ(screen_->State(), 1);
    // Base everywhere, the chosen text speed (normal, 3) from parts (0, 0),
    // the BGM knob (60) at 576 + 72 from (16, 252).
    EXPECT_EQ(Pixel(20, 20), kBase & 0xFFFFFF);
    EXPECT_EQ(Pixel(128 + 5, 176 + 3), Part(5, 3) & 0xFFFFFF);
    EXPECT_EQ(Pixel(128 + 5, 197 + 3), kBase & 0xFFFFFF);
    EXPECT_EQ(Pixel(648 + 4, 192 + 4), Part(16 + 4, 252 + 4) & 0xFFFFFF);
    // The hovered choice that is not chosen: 21 rows lower in parts.
    Send(WM_MOUSEMOVE, 200, 200);
    Frame();
    EXPECT_EQ(Pixel(128 + 5, 197 + 3), Part(200 + 5, 21 + 3) & 0xFFFFFF);
}

TEST_F(SystemScreenTest, BgmKnobDraggedOffTheRightEndIsFullAndTheMusicFollows) {
    ASSERT_TRUE(screen_->Open(kSystemMenuShown, nullptr));
    EXPECT_TRUE(fades_.empty());
    Frame();
    Send(WM_MOUSEMOVE, 600, 200);
    Send(WM_LBUTTONDOWN, 600, 200);
    EXPECT_EQ(screen_->DragItem(), kSysBgm);
    EXPECT_EQ(screen_->Values().bgm, 13);  // (600 - 584) * 100 / 120
    // Volume 13 is step 100 - 13 = 87, and the buffer gets -70 for every step, here -6090. Full
    // volume is therefore 0.
    EXPECT_EQ(channels_.At(0)->Buffer().Volume(), -70 * 87);
    // The drag continues after the pointer leaves the band. Outside it the value holds while x is
    // within the track, and jumps to 0 or 100 past an end.
    Send(WM_MOUSEMOVE, 650, 260);  // off the band, above the track's end: unchanged
    EXPECT_EQ(screen_->Values().bgm, 13);
    Send(WM_MOUSEMOVE, 760, 300);  // off the band, right of the track
    EXPECT_EQ(screen_->Values().bgm, 100);
    EXPECT_EQ(channels_.At(0)->Buffer().Volume(), 0);
    EXPECT_EQ(channels_.At(1)->Buffer().Volume(), 0);
    Frame();
    EXPECT_EQ(Pixel(696 + 4, 192 + 4), Part(0 + 4, 252 + 4) & 0xFFFFFF);  // the held knob
    Send(WM_MOUSEMOVE, 500, 300);                                         // left of the track
    EXPECT_EQ(screen_->Values().bgm, 0);
    // Back to the right end before releasing, so that step 0 replaces the 40 set up by the
    // fixture.
    Send(WM_MOUSEMOVE, 760, 300);
    Send(WM_LBUTTONUP, 760, 300);
    EXPECT_EQ(screen_->DragItem(), 0);
    // Back stores it: step 0.
    Click(450, 570);
    Frame();
    Frame();
    EXPECT_FALSE(screen_->IsActive());
    EXPECT_EQ(data_->m_BgmVolume, 0);
}

TEST_F(SystemScreenTest, ReleaseOnBackAfterPressingTitleDoesNothing) {
    ASSERT_TRUE(screen_->Open(kSystemMenuShown, nullptr));
    Frame();
    // Press and release fall on different items, so neither acts: no question comes up and the
    // screen stays in state 1.
    Send(WM_LBUTTONDOWN, 600, 570);  // title
    Send(WM_MOUSEMOVE, 450, 570);
    Send(WM_LBUTTONUP, 450, 570);  // back
    Frame();
    Frame();
    EXPECT_EQ(screen_->State(), 1);
    EXPECT_TRUE(screen_->IsActive());
    EXPECT_EQ(endGame_, 0);
}

TEST_F(SystemScreenTest, ChoicesStoreOnBackAndFullScreenSwitchesAtOnce) {
    TaskLink waiter;
    // Cleared beforehand, so the reset flag checked at the end must come from the closing screen.
    waiter.Clear();
    ASSERT_TRUE(screen_->Open(kSystemMenuShown, &waiter));
    Frame();
    Click(200, 220);  // text speed: none (0)
    Click(200, 330);  // screen effects: none
    Click(200, 420);  // skip unread: on
    Click(500, 120);  // scene skip: off
    Click(500, 100);  // scene skip: on
    Click(200, 480);  // full screen: on
    EXPECT_EQ(fullScreen_, std::vector<int>{1});
    // (200 - 161) * 100 / 120 = 32, stored further down as 3.
    Click(200, 120);                   // auto wait at x 200: 32
    EXPECT_EQ(data_->m_TextSpeed, 3);  // nothing stored yet
    // A right button release means back wherever the pointer is; (10, 10) lies on no item.
    Send(WM_RBUTTONUP, 10, 10);        // back
    Frame();
    Frame();
    EXPECT_FALSE(screen_->IsActive());
    EXPECT_TRUE(waiter.IsReset());
    EXPECT_EQ(data_->m_TextSpeed, 0);
    EXPECT_EQ(data_->m_ScreenEffects, 0);
    EXPECT_EQ(data_->m_SkipUnread, 1);
    EXPECT_EQ(data_->m_FullScreen, 1);
    EXPECT_EQ(data_->m_AutoWaitPage, 3);
    EXPECT_EQ(vars_.Get(Sjis("g_シーンスキップ")), 1);
    EXPECT_EQ(host_.menu[kMenuLoad], 1);
    EXPECT_EQ(host_.menu[kMenuSystem], 1);
}

TEST_F(SystemScreenTest, QuestionsOfTitleAndQuit) {
    Answer("0 answer cancel\n0 answer ok\n0 answer ok\n");
    ASSERT_TRUE(screen_->Open(kSystemMenuShown, nullptr));
    Frame();
    Click(700, 570);  // quit, cancelled
    Frame();
    Frame();
    EXPECT_EQ(screen_->State(), 1);
    EXPECT_EQ(quit_, 0);
    Click(700, 570);  // quit, yes
    Frame();
    Frame();
    EXPECT_EQ(quit_, 1);
    EXPECT_FALSE(screen_->IsActive());

    // Title with yes: no game runs, so only the screen closes.
    ASSERT_TRUE(screen_->Open(kSystemMenuShown, nullptr));
    Frame();
    Click(600, 570);
    Frame();
    Frame();
    EXPECT_FALSE(screen_->IsActive());
    EXPECT_EQ(endGame_, 0);
}

TEST_F(SystemScreenTest, ReturnToTitleRequestAsksOnceAndEndsTheGame) {
    struct Game : IScreen {
        bool IsActive() const override { return true; }
    } game;
    ScreenDirectory screens;
    screens.Register(ScreenId::kGame, &game);
    services_.screens = &screens;
    // The screen from SetUp was built before services_ had a directory, so a new one is made. It
    // starts without links, and the one this test needs is set again.
    screen_ = std::make_unique<CSystemScreen>(services_);
    CSystemScreen::Links links;
    links.endGame = [this] { ++endGame_; };
    screen_->SetLinks(links);
    // The result tells whether the request was taken: 0 while the screen is closed, 1 while it is
    // open.
    EXPECT_EQ(screen_->RequestReturnToTitle(), 0);  // not open
    Answer("0 answer cancel\n0 answer ok\n");
    ASSERT_TRUE(screen_->Open(kSystemMenuShown, nullptr));
    Frame();
    EXPECT_EQ(screen_->RequestReturnToTitle(), 1);
    // This frame asks and gets the cancel. Had one request asked twice, it would have used up the
    // ok as well and ended the game here.
    Frame();
    EXPECT_TRUE(screen_->IsActive());
    EXPECT_EQ(screen_->RequestReturnToTitle(), 1);
    Frame();
    EXPECT_FALSE(screen_->IsActive());
    EXPECT_EQ(endGame_, 1);
}

TEST_F(SystemScreenTest, MissingPicturesLeaveTheScreenBlank) {
    pictures_.members.clear();
    ASSERT_TRUE(screen_->Open(kSystemMenuShown, nullptr));
    Frame();
    EXPECT_EQ(Pixel(128 + 5, 176 + 3), 0u);
    EXPECT_EQ(Pixel(400, 300), 0u);
}

}  // namespace
