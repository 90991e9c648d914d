#include "screens/GameMain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ResourceSource.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/Window.h"
#include "save/SystemData.h"
#include "script/ScenarioSystem.h"
#include "core/MenuCommands.h"
#include "support/FakeScreenHost.h"
#include "support/MemoryArchive.h"

namespace {


// A message window that reveals a fixed number of characters, one per step.
class FakePage : public IPageView {
public:
    void BeginPage(int, int intervalMs, std::uint32_t, bool read) override {
        lastRead = read;
        shown = 0;
        begun++;
        if (intervalMs == 0) shown = length;
    }
    void StepReveal(std::uint32_t) override {
        if (shown < length) ++shown;
    }
    void RevealAll() override { shown = length; }
    bool PageComplete() const override { return shown >= length; }
    void SetWindowShown(bool s) override { windowShown = s; }
    int length = 5;
    int shown = 0;
    int begun = 0;
    bool windowShown = true;
    bool lastRead = false;
};

// The scene side, recording what the game main task asks of it.
class FakeStage : public IGameStage {
public:
    void NewGame() override {}
    void DrawFrame() override {}
    void Reset() override {}
    bool TaskStarted() override { return false; }
    void TaskEnded() override {}
    bool ScreenFade(int ms) override {
        fades.push_back(ms);
        return false;
    }
    void ButtonsChanged() override { ++changes; }
    void FastSkipEnded() override {}
    bool HasPreviousChoice() const override { return previousChoice; }
    bool Still() const override { return still; }
    std::vector<int> fades;
    bool still = true;
    int changes = 0;
    bool previousChoice = false;
};

class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetHeadless(true);
        platform::SetVirtualClock(true);
        m_System = std::make_unique<SystemData>();
        std::memset(m_System.get(), 0, sizeof(SystemData));
        m_System->m_TextSpeed = 3;
        m_System->m_SystemIcons = 1;
        m_Scripts.Add("num.csv", Sjis("name,initial,min,max\nn,0,0,100\n"));
        m_Scenario.SetScriptSource(&m_Scripts);
        ASSERT_TRUE(m_Scenario.LoadVariables());
        ScreenServices services;
        services.scenario = &m_Scenario;
        services.tasks = &m_Tasks;
        services.listeners = &m_Listeners;
        services.system = m_System.get();
        services.play = &m_Play;
        services.host = &m_Host;
        m_Game.Init(services, &m_Stage, &m_Page);
        m_Game.RegisterCommands(m_Scenario.Commands());
        ScenarioHooks hooks;
        CGameMain* game = &m_Game;
        hooks.clickWait = [game](ScenarioState& st) { game->OnClickWait(st); };
        m_Scenario.SetHooks(hooks);
    }
    void TearDown() override { platform::SetVirtualClock(false); }

    void Begin(const std::string& script) {
        m_Scripts.Add("main.txt", Sjis(script));
        ASSERT_TRUE(m_Game.StartNewGame("main.txt"));
        m_Game.Start();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            m_Tasks.RunFrame();
            platform::AdvanceFrame();
        }
    }
    void Send(UINT message, WPARAM w = 0, int x = 100, int y = 100) {
        m_Listeners.Dispatch(nullptr, message, w, MAKELPARAM(x, y));
    }
    int Next() const { return m_Scenario.State().nextStatement; }

    MemoryArchive m_Scripts;
    ScenarioSystem m_Scenario;
    CTaskManager m_Tasks;
    ListenerList m_Listeners;
    std::unique_ptr<SystemData> m_System;
    FakePage m_Page;
    FakeStage m_Stage;
    FakeScreenHost m_Host;
    PlayState m_Play;
    CGameMain m_Game;
    // The return item's texts as set, "title" or "menu".
    std::vector<std::string> ReturnText() const {
        std::vector<std::string> out;
        auto it = m_Host.menuText.find(kMenuTitle);
        if (it == m_Host.menuText.end()) return out;
        for (const std::string& t : it->second) out.push_back(t == "メニューに戻る(&T)" ? "menu" : "title");
        return out;
    }
};

// A long run without a wait is spread over frames of a bounded number of
// statements, so the frame rate holds; the run still gets to its wait.
TEST_F(GameMainTest, LongRunWithoutAWaitYieldsEveryFewThousandStatements) {
    std::string script;
    for (int i = 0; i < 30000; ++i) script += "<JumpClear>\n";
    Begin(script + "頁<KW>\n#\n");
    Frames(1);
    EXPECT_GT(Next(), 1000);
    EXPECT_LE(Next(), 8192) << "one frame ran too many statements";
    int frames = 1;
    while (!m_Game.PageWaiting() && frames < 40) {
        Frames(1);
        ++frames;
    }
    EXPECT_TRUE(m_Game.PageWaiting());
    EXPECT_GE(frames, 4);
}

TEST_F(GameMainTest, ClickDuringRevealCompletesPageAndTheNextClickAdvances) {
    Begin("一頁目<KW>\n二頁目<KW>\n#\n");
    Frames(2);  // statements run up to the first wait; reveal under way
    ASSERT_TRUE(m_Game.PageWaiting());
    EXPECT_EQ(m_Game.RevealState(), 8);
    int waitAt = Next();
    Send(WM_LBUTTONUP);
    Frames(1);
    EXPECT_TRUE(m_Page.PageComplete());
    EXPECT_TRUE(m_Game.PageWaiting());
    EXPECT_EQ(Next(), waitAt);  // the click only completed the page
    Send(WM_LBUTTONUP);
    Frames(2);
    EXPECT_GT(Next(), waitAt);
    EXPECT_EQ(m_Page.begun, 2);
}

TEST_F(GameMainTest, SysLockBlocksClicksAndKeysUntilTheScriptLiftsIt) {
    Begin("<SysLock ON>\n頁<KW>\n#\n");
    Frames(10);
    ASSERT_EQ(m_Game.RevealState(), -1);
    int waitAt = Next();
    Send(WM_LBUTTONUP);
    Send(WM_KEYDOWN, VK_RETURN);
    Send(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(-WHEEL_DELTA)) << 16);
    Frames(3);
    EXPECT_EQ(Next(), waitAt);
    EXPECT_TRUE(m_Game.PageWaiting());
}

TEST_F(GameMainTest, WheelClickNeverPressesAnIconButAMouseClickDoes) {
    Begin("頁<KW>\n次<KW>\n三<KW>\n#\n");
    Frames(10);
    m_Scenario.State().systemIconsShown = 1;
    int waitAt = Next();
    // Pointer on the auto-mode icon.
    Send(WM_MOUSEMOVE, 0, 750, 540);
    Send(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(-WHEEL_DELTA)) << 16, 750, 540);
    Frames(2);
    EXPECT_FALSE(m_Game.AutoMode());
    EXPECT_GT(Next(), waitAt);  // the wheel click advanced the page instead

    Frames(2);
    Send(WM_LBUTTONUP, 0, 750, 540);
    Frames(3);
    EXPECT_TRUE(m_Game.AutoMode());
}

TEST_F(GameMainTest, HiddenWindowHoldsTheScriptAndAClickOnlyShowsItAgain) {
    Begin("頁<KW>\n#\n");
    Frames(10);
    int waitAt = Next();
    Send(WM_KEYDOWN, VK_SPACE);
    Frames(2);
    EXPECT_TRUE(m_Game.WindowHidden());
    EXPECT_FALSE(m_Page.windowShown);
    Send(WM_RBUTTONUP);
    Frames(2);
    EXPECT_FALSE(m_Game.WindowHidden());
    EXPECT_TRUE(m_Page.windowShown);
    EXPECT_FALSE(m_Game.PanelOpen());  // the right click did not open the panel
    EXPECT_EQ(Next(), waitAt);
}

TEST_F(GameMainTest, TimedWaitReleasesThePageWithoutAClick) {
    Begin("頁<TW 500>\n次<KW>\n#\n");
    Frames(3);
    ASSERT_TRUE(m_Game.PageWaiting());
    int waitAt = Next();
    Frames(10);  // 333 ms
    EXPECT_EQ(Next(), waitAt);
    Frames(10);  // past 500 ms
    EXPECT_GT(Next(), waitAt);
}

// A click neither ends a timed page early nor lets a statement run before the
// time; a bare TW waits for a click as KW does.
TEST_F(GameMainTest, TimedWaitsHoldTheirTimeAndABareOneWaitsForAClick) {
    Begin("頁<TW 500>\n次<TW>\n三<KW>\n#\n");
    Frames(3);
    ASSERT_TRUE(m_Game.PageWaiting());
    const int timedAt = Next();
    Frames(6);  // the page is complete
    Send(WM_LBUTTONUP);
    Frames(4);  // about 430 ms
    EXPECT_EQ(Next(), timedAt) << "a click does not end a timed page";
    Frames(6);  // past 500 ms
    ASSERT_GT(Next(), timedAt);
    Frames(30);  // a second
    const int bareAt = Next();
    EXPECT_TRUE(m_Game.PageWaiting()) << "a bare TW waits";
    Send(WM_LBUTTONUP);
    Frames(3);
    EXPECT_GT(Next(), bareAt);
}

// Nothing is due while a complete page waits for a click with the screen
// still; anything pending, moving or acting on its own wants the next frame.
TEST_F(GameMainTest, FramesUntilDueWhileAPageWaits) {
    Begin("頁<KW>\n#\n");
    Frames(1);
    EXPECT_EQ(m_Game.FramesUntilDue(platform::NowMs()), 1u) << "the page is being revealed";
    Frames(10);
    ASSERT_TRUE(m_Game.PageWaiting());
    ASSERT_EQ(m_Game.RevealState(), -1);
    const std::uint32_t now = platform::NowMs();
    EXPECT_EQ(m_Game.FramesUntilDue(now), CTask::kNoFrameDue);
    struct Case {
        const char* what;
        std::function<void()> set, undo;
    };
    const Case cases[] = {
        {"the screen moves", [&] { m_Stage.still = false; }, [&] { m_Stage.still = true; }},
        {"auto mode", [&] { m_System->m_AutoMode = 1; }, [&] { m_System->m_AutoMode = 0; }},
        {"skipping", [&] { m_Play.SetSkipping(true, false); },
         [&] { m_Play.SetSkipping(false, false); }},
        {"a click to act on", [&] { Send(WM_LBUTTONUP); }, [&] { Frames(1); }},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(m_Game.FramesUntilDue(platform::NowMs()), 1u) << c.what;
        c.undo();
    }
    EXPECT_GT(Next(), 0);
}

// A timed page is due on the frame its time runs out (or the one before,
// never after): frames left out before it never hold the page too long.
TEST_F(GameMainTest, TimedPageIsDueOnTheFrameItsTimeRunsOut) {
    Begin("頁<TW 500>\n次<KW>\n#\n");
    Frames(8);
    ASSERT_TRUE(m_Game.PageWaiting());
    ASSERT_EQ(m_Game.RevealState(), -1);
    const int waitAt = Next();
    const std::uint32_t due = m_Game.FramesUntilDue(platform::NowMs());
    ASSERT_GT(due, 1u);
    ASSERT_LT(due, 20u);
    Frames(static_cast<int>(due) - 1);
    EXPECT_EQ(Next(), waitAt);
    Frames(1);
    if (Next() == waitAt) {
        EXPECT_EQ(m_Game.FramesUntilDue(platform::NowMs()), 1u) << "early by one frame at most";
        Frames(1);
    }
    EXPECT_GT(Next(), waitAt);
}

TEST_F(GameMainTest, SpeedZeroShowsThePageAtOnceAndTheReadFlagReachesThePage) {
    m_System->m_TextSpeed = 0;
    Begin("一頁目<KW>\n#\n");
    Frames(2);
    ASSERT_TRUE(m_Game.PageWaiting());
    EXPECT_TRUE(m_Page.PageComplete()) << "no reveal at speed 0";
    EXPECT_FALSE(m_Page.lastRead) << "no read-text record: the page counts as unread";
}

TEST_F(GameMainTest, SystemIconSetsTheShownFlag) {
    Begin("<SystemIcon ON>\n頁<KW>\n<SystemIcon OFF>\n次<KW>\n#\n");
    Frames(10);  // the page is complete
    EXPECT_EQ(m_Scenario.State().systemIconsShown, 1);
    Send(WM_LBUTTONUP);
    Frames(10);
    EXPECT_EQ(m_Scenario.State().systemIconsShown, 0);
}

TEST_F(GameMainTest, HitAreasOfIconsAndPanel) {
    struct {
        int x, y, icon;
    } icons[] = {{600, 460, CGameMain::kCmdVoiceReplay}, {650, 448, CGameMain::kCmdQuickSave},
                 {750, 480, CGameMain::kCmdQuickLoad},   {750, 500, CGameMain::kCmdHideWindow},
                 {750, 530, CGameMain::kCmdAuto},        {750, 580, CGameMain::kCmdSkip},
                 {528, 460, 0},                          {750, 522, 0},
                 {100, 100, 0}};
    for (const auto& c : icons) EXPECT_EQ(m_Game.IconAt(c.x, c.y), c.icon) << c.x << "," << c.y;
    struct {
        int x, y, button;
    } panel[] = {{700, 40, CGameMain::kCmdSave},  {700, 100, CGameMain::kCmdLoad},
                 {700, 300, CGameMain::kCmdClosePanel}, {774, 400, CGameMain::kCmdQuit},
                 {679, 40, 0},                    {700, 20, 0}};
    for (const auto& c : panel) EXPECT_EQ(m_Game.PanelButtonAt(c.x, c.y), c.button) << c.x << "," << c.y;
}

TEST_F(GameMainTest, PanelFollowsTheKeysAndPassesOverTheMissingChoice) {
    Begin("頁<KW>\n#\n");
    Frames(10);
    Send(WM_RBUTTONUP, 0, 100, 100);
    Frames(1);
    ASSERT_TRUE(m_Game.PanelOpen());
    // The first Enter picks the first button and puts the pointer on it.
    Send(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(m_Game.ButtonLook().hover, CGameMain::kCmdSave);
    EXPECT_EQ(m_Host.pointer, std::make_pair(727, 32 + 23));
    // Down past the system button skips "back to the last choice" without one...
    Send(WM_KEYDOWN, VK_DOWN);  // load
    Send(WM_KEYDOWN, VK_DOWN);  // backlog
    Send(WM_KEYDOWN, VK_DOWN);  // system
    Send(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(m_Game.ButtonLook().hover, CGameMain::kCmdClosePanel);
    // ...and stops on it when there is one; Up from the first wraps to quit.
    m_Stage.previousChoice = true;
    Send(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(m_Game.ButtonLook().hover, CGameMain::kCmdBackToChoice);
    for (int i = 0; i < 4; ++i) Send(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(m_Game.ButtonLook().hover, CGameMain::kCmdSave);
    Send(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(m_Game.ButtonLook().hover, CGameMain::kCmdQuit);
    EXPECT_EQ(m_Host.pointer, std::make_pair(727, 361 + 23));
    // Enter on a selected button presses it: "close the panel".
    for (int i = 0; i < 2; ++i) Send(WM_KEYDOWN, VK_UP);
    ASSERT_EQ(m_Game.ButtonLook().hover, CGameMain::kCmdClosePanel);
    Send(WM_KEYDOWN, VK_RETURN);
    Frames(2);
    EXPECT_FALSE(m_Game.PanelOpen());
}

TEST_F(GameMainTest, HoverHeldAndModesChangeTheButtonsLook) {
    Begin("頁<KW>\n次<KW>\n#\n");
    Frames(10);
    m_Scenario.State().systemIconsShown = 1;
    int before = m_Stage.changes;
    Send(WM_MOUSEMOVE, 0, 750, 500);
    EXPECT_EQ(m_Game.ButtonLook().hover, CGameMain::kCmdHideWindow);
    Send(WM_MOUSEMOVE, 0, 751, 501);  // same icon: nothing to redraw
    Send(WM_LBUTTONDOWN, 0, 751, 501);
    EXPECT_TRUE(m_Game.ButtonLook().held);
    EXPECT_EQ(m_Stage.changes, before + 2);
    Send(WM_LBUTTONUP, 0, 751, 501);
    EXPECT_FALSE(m_Game.ButtonLook().held);
    Frames(2);
    Send(WM_KEYUP, VK_F7);
    Frames(2);
    EXPECT_TRUE(m_Game.ButtonLook().autoMode);
    EXPECT_GT(m_Stage.changes, before + 3);
}

TEST_F(GameMainTest, ReplayChangesTheReturnItemAndRefusesSaving) {
    m_Scripts.Add("scene.txt", Sjis("頁<KW>\n#\n"));
    ASSERT_TRUE(m_Game.StartNewGame("scene.txt", true));
    m_Game.Start();
    EXPECT_EQ(ReturnText(), std::vector<std::string>{"menu"});
    EXPECT_TRUE(m_Game.ButtonLook().replay);
    Frames(10);
    Send(WM_LBUTTONUP);
    Frames(10);  // "#" ends the replay
    EXPECT_FALSE(m_Game.IsRunning());
    EXPECT_FALSE(m_Game.Replay());
    EXPECT_EQ(ReturnText(), (std::vector<std::string>{"menu", "title"}));
    EXPECT_EQ(m_Host.ended, std::vector<int>{CGameMain::kEndedReplay}) << "back to the extras";

    Begin("頁<KW>\n#\n");
    EXPECT_EQ(ReturnText().back(), "title");
    EXPECT_FALSE(m_Game.ButtonLook().replay);
}

TEST_F(GameMainTest, WindowChangesAndHidingFadeTheScreenUnlessSkipping) {
    Begin("<WinFrame ON>\n頁<KW>\n<WinFrame OFF>\n次<KW>\n#\n");
    Frames(3);
    EXPECT_EQ(m_Stage.fades, std::vector<int>{100}) << "WinFrame is shown with a short fade";
    Send(WM_KEYDOWN, VK_SPACE);  // hide
    Frames(2);
    Send(WM_LBUTTONUP);  // shows it again, used up
    Frames(2);
    EXPECT_EQ(m_Stage.fades, (std::vector<int>{100, 100, 100}));
    const int waitAt = Next();
    Send(WM_KEYDOWN, VK_CONTROL);  // skip: the next WinFrame is not faded
    Frames(6);
    EXPECT_GT(Next(), waitAt) << "skipping ran past WinFrame OFF";
    EXPECT_EQ(m_Stage.fades.size(), 3u);
}

}  // namespace
