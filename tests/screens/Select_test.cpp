/*
 * Drives the list choice and the mask choice from script to result: a script in a memory archive
 * opens a choice, window messages pick an entry, and the variable n shows which branch ran. The
 * game screen and the choice screen share one task list, one listener list and one scenario state,
 * so the script can be seen to stand still while a choice is open. Begin starts a script without
 * running a frame; only Frames lets the screens act, so a test has to call it before it looks at
 * the choice. The row layout is tested apart, without the fixture.
 */
#include "screens/Select.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ListenerList.h"
#include "core/TaskManager.h"
#include "gfx/GfxTestUtil.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/Window.h"
#include "save/SystemData.h"
#include "screens/GameMain.h"
#include "script/ScenarioSystem.h"
#include "support/FakeScreenHost.h"
#include "support/MemoryArchive.h"

namespace {

// Takes typing out of these tests: a page counts as complete as soon as it begins, so frames are
// spent only on the script and the choice.
class NoPage : public IPageView {
  public:
    void BeginPage(int, int, std::uint32_t, bool) override {}
    void StepReveal(std::uint32_t) override {}
    void RevealAll() override {}
    bool PageComplete() const override { return true; }
    void SetWindowShown(bool) override {}
};

// The game screen and the choice screen over one task list, driven by frames
// and window messages as the application drives them.
class SelectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetHeadless(true);
        platform::SetVirtualClock(true);
        m_System = std::make_unique<SystemData>();
        std::memset(m_System.get(), 0, sizeof(SystemData));
        m_System->m_TextSpeed = 0;
        // Gives n its start value of 0 and its range of 0 to 100. The archive must hold this file
        // and be set as the script source before LoadVariables is called.
        m_Scripts.Add("num.csv", Sjis("name,initial,min,max\nn,0,0,100\n"));
        m_Scenario.SetScriptSource(&m_Scripts);
        // The mask: red on the left, blue on the right, a green band no entry uses at the top.
        const std::vector<std::uint8_t> mask =
            gfxtest::MakeBmp(800, 600, 24, false, [](int x, int y) -> std::uint32_t {
                if (y < 100) return 0xFF00FF00u;
                // Splits the picture at x = 400 into pure red and pure blue, the exact values that
                // SltMaskAdd names in the mask test.
                return x < 400 ? 0xFFFF0000u : 0xFF0000FFu;
            });
        m_Pictures.Add("mask.bmp", std::string(mask.begin(), mask.end()));
        ASSERT_TRUE(m_Scenario.LoadVariables());
        ScreenServices services;
        services.scenario = &m_Scenario;
        services.variables = &m_Scenario.Variables();
        services.tasks = &m_Tasks;
        services.listeners = &m_Listeners;
        services.system = m_System.get();
        services.play = &m_Play;
        services.host = &m_Host;
        services.screens = &m_Screens;
        services.pictures = &m_Pictures;
        m_Game.Init(services, nullptr, &m_Page);
        m_Game.RegisterCommands(m_Scenario.Commands());
        m_Select = std::make_unique<CSelect>(services);
        CSelect::Links links;
        // Lets the choice see an open menu panel, during which it must leave the pointer and the
        // keys alone.
        links.panelOpen = [this] { return m_Game.PanelOpen(); };
        links.changed = [this] { ++m_Changes; };
        m_Select->SetLinks(links);
        m_Screens.Register(ScreenId::kGame, &m_Game);
        m_Screens.Register(ScreenId::kChoice, m_Select.get());
    }
    // Removes the tasks while both screens are still alive, then turns off the clock mode, which
    // would otherwise carry over into other tests.
    void TearDown() override {
        m_Tasks.RemoveAll();
        platform::SetVirtualClock(false);
    }

    // Runs no frame, unlike a helper that waits for the choice. Several tests use this gap to
    // change the scenario state, such as jumpDepth, choices or masks, before the first statement
    // has run.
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
    void Send(UINT message, WPARAM w = 0, int x = 0, int y = 0) {
        m_Listeners.Dispatch(nullptr, message, w, MAKELPARAM(x, y));
    }
    void Key(WPARAM key) {
        Send(WM_KEYDOWN, key);
        Send(WM_KEYUP, key);
        Frames(1);
    }
    // The move comes first so that the row under the pointer is known when the button is released.
    // The three frames cover closing the choice and running the branch.
    void ClickAt(int x, int y) {
        Send(WM_MOUSEMOVE, 0, x, y);
        Send(WM_LBUTTONDOWN, 0, x, y);
        Send(WM_LBUTTONUP, 0, x, y);
        Frames(3);
    }
    int N() const { return m_Scenario.Variables().Get("n"); }

    MemoryArchive m_Scripts;
    MemoryArchive m_Pictures;
    ScenarioSystem m_Scenario;
    CTaskManager m_Tasks;
    ListenerList m_Listeners;
    std::unique_ptr<SystemData> m_System;
    NoPage m_Page;
    FakeScreenHost m_Host;
    PlayState m_Play;
    ScreenDirectory m_Screens;
    CGameMain m_Game;
    std::unique_ptr<CSelect> m_Select;
    int m_Changes = 0;
};

// Three rows, the middle one a heading; each branch sets n.
const char* const kThreeRows =
    "<SltAdd 0, a, 一つ目>\n<SltAdd 1, 見出し>\n<SltAdd 2, c, 三つ目>\n<SltRun>\n"
    "<Mov n, 9>\n#\n"
    "[a]\n<Mov n, 1>\n頁<KW>\n#\n"
    "[c]\n<Mov n, 3>\n頁<KW>\n#\n";

// Rows are 33 pixels apart. From two to five rows, each added row moves the first one up by half a
// step, rounded: 252, 236, 219, 203. A single row does not follow this and sits at 236, where the
// first of three would be.
TEST(SelectLayout, RowTopsForOneToFiveRows) {
    const std::vector<std::vector<int>> tops = {
        {236}, {252, 285}, {236, 269, 302}, {219, 252, 285, 318}, {203, 236, 269, 302, 335}};
    for (int n = 1; n <= 5; ++n)
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(CSelect::RowTop(n, k), tops[n - 1][k]) << n << " rows, row " << k;
    // A row count outside 1 to 5, or a row index not below the count, gives -1 instead of a
    // position.
    EXPECT_EQ(CSelect::RowTop(0, 0), -1);
    EXPECT_EQ(CSelect::RowTop(3, 3), -1);
    EXPECT_EQ(CSelect::RowTop(6, 0), -1);
}

TEST_F(SelectTest, OpensWithTheRowsAndTheGameWaits) {
    Begin(kThreeRows);
    Frames(3);
    ASSERT_TRUE(m_Select->IsOpen());
    EXPECT_EQ(m_Select->Rows(), 3);
    EXPECT_EQ(m_Scenario.State().choiceMode, kChoiceList);
    EXPECT_FALSE(m_Select->Selectable(1));  // the heading
    // Taken after the choice has opened, so an unchanged value five frames later means that the
    // script did not move at all.
    const int next = m_Scenario.State().nextStatement;
    Frames(5);
    EXPECT_EQ(m_Scenario.State().nextStatement, next);  // the script waits
    EXPECT_EQ(N(), 0);
}

TEST_F(SelectTest, DownPassesOverTheHeadingAndWrapsWithThePointerFollowing) {
    Begin(kThreeRows);
    Frames(3);
    ASSERT_TRUE(m_Select->IsOpen());
    Key(VK_DOWN);
    EXPECT_EQ(m_Select->Highlight(), 0);
    // The pointer is put at x 200, 20 pixels below the top of the row, which is inside the row, so
    // the next mouse hover agrees with the key.
    EXPECT_EQ(m_Host.pointer, std::make_pair(200, 236 + 20));
    Key(VK_DOWN);
    EXPECT_EQ(m_Select->Highlight(), 2);
    EXPECT_EQ(m_Host.pointer, std::make_pair(200, 302 + 20));
    Key(VK_DOWN);
    EXPECT_EQ(m_Select->Highlight(), 0);  // wrapped
    Key(VK_UP);
    EXPECT_EQ(m_Select->Highlight(), 2);  // wrapped back
    Key(VK_RETURN);                       // Enter on a highlighted row chooses it
    Frames(3);
    EXPECT_FALSE(m_Select->IsOpen());
    EXPECT_EQ(m_Select->LastChosen(), 2);
    EXPECT_EQ(N(), 3);
    EXPECT_EQ(m_Scenario.State().choiceMode, kChoiceNone);
}

// With nothing highlighted, Enter only highlights row 0 and the choice stays open. The second
// Enter chooses it, and branch a sets n to 1.
TEST_F(SelectTest, EnterWithoutHighlightPicksTheFirstRowFirst) {
    Begin(kThreeRows);
    Frames(3);
    Key(VK_RETURN);
    EXPECT_EQ(m_Select->Highlight(), 0);
    EXPECT_TRUE(m_Select->IsOpen());
    Key(VK_RETURN);
    Frames(3);
    EXPECT_EQ(N(), 1);
}

TEST_F(SelectTest, MouseHighlightsSelectableRowsOnlyAndClickChooses) {
    Begin(kThreeRows);
    Frames(3);
    struct Case {
        int x, y, highlight;
    };
    const Case cases[] = {
        {10, 236, 0},  {799, 266, 0}, {10, 267, -1},  {400, 280, -1},  // row 1 is a heading
        {400, 302, 2}, {400, 332, 2}, {400, 333, -1}, {400, 100, -1},
    };
    for (const Case& c : cases) {
        Send(WM_MOUSEMOVE, 0, c.x, c.y);
        Frames(1);
        EXPECT_EQ(m_Select->Highlight(), c.highlight) << c.x << "," << c.y;
    }
    ClickAt(400, 280);  // the heading: nothing
    EXPECT_TRUE(m_Select->IsOpen());
    ClickAt(400, 100);  // outside the rows: nothing
    EXPECT_TRUE(m_Select->IsOpen());
    ClickAt(400, 240);
    EXPECT_FALSE(m_Select->IsOpen());
    EXPECT_EQ(N(), 1);
}

TEST_F(SelectTest, NoHighlightWhileTheMenuPanelIsOpen) {
    Begin(kThreeRows);
    Frames(3);
    Send(WM_RBUTTONUP, 0, 400, 240);
    Frames(1);
    ASSERT_TRUE(m_Game.PanelOpen());
    // This point is inside row 0, which would be highlighted if the panel were closed.
    Send(WM_MOUSEMOVE, 0, 400, 240);
    Frames(1);
    EXPECT_EQ(m_Select->Highlight(), -1);
    Key(VK_DOWN);  // the keys walk the panel, not the rows
    EXPECT_EQ(m_Select->Highlight(), -1);
    EXPECT_TRUE(m_Select->IsOpen());
}

TEST_F(SelectTest, AReturnPointComesBackAfterTheSltRunAndAFileIsLoaded) {
    m_Scripts.Add("side.txt", Sjis("[far]\n<Mov n, 5>\n<Return>\n"));
    Begin("<SltAddR 0, far, side.txt, 向こうへ>\n<SltRun>\n<Add n, 10>\n頁<KW>\n#\n");
    Frames(3);
    Key(VK_DOWN);
    Key(VK_RETURN);
    Frames(5);
    EXPECT_EQ(N(), 15);  // 5 in side.txt, then 10 after the SltRun
    EXPECT_EQ(m_Scenario.State().jumpDepth, 0);
}

TEST_F(SelectTest, AFullJumpStackRefusesOnlyTheReturnPoint) {
    const std::string script =
        "<SltAdd 0, a, 普通>\n<SltAddR 1, a, 戻り付き>\n<SltRun>\n<Add n, "
        "10>\n頁<KW>\n#\n[a]\n<Add n, 1>\n頁<KW>\n#\n";
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        // Both rounds share one fixture, so the tasks of the first game must go before Begin
        // starts the second.
        m_Tasks.RemoveAll();
        Begin(script);
        // Set after Begin, since starting a new game sets up the state afresh, and before the
        // first frame, so the choice meets a full stack.
        m_Scenario.State().jumpDepth = kJumpStackMaxDepth;
        Frames(3);
        ASSERT_TRUE(m_Select->IsOpen());
        Send(WM_MOUSEMOVE, 0, 400, CSelect::RowTop(2, row) + 5);
        Frames(1);
        // The release alone chooses the row; the frame before it has already highlighted the row
        // under the pointer.
        Send(WM_LBUTTONUP, 0, 400, CSelect::RowTop(2, row) + 5);
        Frames(5);
        EXPECT_FALSE(m_Select->IsOpen());
        // The plain entry jumps; the return entry does not, and the script goes on after SltRun.
        EXPECT_EQ(N(), row == 0 ? 1 : 10);
        // The branches add to n rather than set it, so 10 in the second round also shows that the
        // new game put n back to 0; otherwise it would be 11.
        EXPECT_EQ(m_Scenario.State().jumpDepth, kJumpStackMaxDepth);
    }
}

TEST_F(SelectTest, NoRowsShowsNothingAndTheScriptGoesOn) {
    Begin("<SltDel all>\n<SltRun>\n<Mov n, 7>\n頁<KW>\n#\n");
    Frames(3);
    EXPECT_FALSE(m_Select->IsOpen());
    EXPECT_EQ(m_Scenario.State().choiceMode, kChoiceNone);
    EXPECT_EQ(N(), 7);
}

// An open choice stops skipping in both rounds. Only the stored option decides whether it starts
// again once a row has been chosen.
TEST_F(SelectTest, SkippingGoesOnAfterTheChoiceOnlyWithTheOption) {
    for (int keep : {1, 0}) {
        SCOPED_TRACE(keep);
        m_Tasks.RemoveAll();
        m_System->m_KeepSkipAfterChoice = keep;
        m_System->m_SkipUnread = 1;
        Begin(kThreeRows);
        Send(WM_KEYUP, VK_F8);  // skip on (not by holding Ctrl)
        Frames(3);
        ASSERT_TRUE(m_Select->IsOpen());
        EXPECT_FALSE(m_Game.Skipping());  // cancelled while the choice is open
        EXPECT_EQ(m_Host.frameRate, 30);
        Key(VK_DOWN);
        Key(VK_RETURN);
        Frames(2);
        EXPECT_EQ(m_Game.Skipping(), keep == 1);
        // A frame rate of 0 goes with skipping, and 30 with normal play.
        EXPECT_EQ(m_Host.frameRate, keep == 1 ? 0 : 30);
    }
}

TEST_F(SelectTest, AnUnterminatedRowTextStaysInsideItsField) {
    Begin("<SltRun>\n<Mov n, 9>\n#\n");
    ChoiceEntry& e = m_Scenario.State().choices[0];
    // The script adds no row itself, so this text alone makes entry 0 count as one. It fills the
    // field to its last byte, and reading it must stop at the field size, not at a terminator.
    std::memset(e.text, 'A', sizeof e.text);  // no terminator, as from a damaged save
    Frames(3);
    ASSERT_TRUE(m_Select->IsOpen());
    EXPECT_EQ(m_Select->Rows(), 1);
    EXPECT_TRUE(m_Select->Selectable(0));
}

TEST_F(SelectTest, TheGameEndingClosesTheChoice) {
    Begin(kThreeRows);
    Frames(3);
    ASSERT_TRUE(m_Select->IsOpen());
    // The choice is not closed directly. It has to notice on a later frame that choiceMode no
    // longer names it.
    m_Game.Stop();
    m_Scenario.State().choiceMode = kChoiceNone;  // as the end of a game leaves it
    Frames(2);
    EXPECT_FALSE(m_Select->IsOpen());
}

TEST_F(SelectTest, MaskChoiceGoesByTheExactColourUnderThePointer) {
    Begin(
        "<SltMaskSet mask.bmp>\n<SltMaskAdd 3, red, 255, 0, 0>\n<SltMaskAdd 5, blue, 0, 0, 255>\n"
        "<SltMaskRun>\n<Mov n, 9>\n#\n[red]\n<Mov n, 1>\n頁<KW>\n#\n[blue]\n<Mov n, "
        "2>\n頁<KW>\n#\n");
    Frames(3);
    ASSERT_TRUE(m_Select->IsOpen());
    EXPECT_EQ(m_Scenario.State().choiceMode, kChoiceMask);
    ClickAt(100, 50);  // green: no entry uses it
    EXPECT_TRUE(m_Select->IsOpen());
    EXPECT_EQ(N(), 0);
    Key(VK_DOWN);  // no rows to walk
    Key(VK_RETURN);
    EXPECT_TRUE(m_Select->IsOpen());
    ClickAt(600, 300);
    EXPECT_FALSE(m_Select->IsOpen());
    // This is the number given in SltMaskAdd, not the position among the entries: blue was added
    // second but carries number 5.
    EXPECT_EQ(m_Select->LastChosen(), 5);
    EXPECT_EQ(N(), 2);
    EXPECT_EQ(m_Scenario.State().choiceMode, kChoiceNone);
}

TEST_F(SelectTest, MaskDelAllLeavesNothingToChoose) {
    Begin("<SltMaskSet mask.bmp>\n<SltMaskDel all>\n<SltMaskRun>\n<Mov n, 7>\n頁<KW>\n#\n");
    // Fills the entries before the script runs, so that SltMaskDel has something to clear; entries
    // that were empty from the start would prove nothing.
    for (MaskEntry& e : m_Scenario.State().masks) {
        e.kind = 1;
        e.r = 255;
    }
    Frames(3);
    for (const MaskEntry& e : m_Scenario.State().masks) EXPECT_EQ(e.kind, 0);
    EXPECT_FALSE(m_Select->IsOpen());
    // With no entry left, SltMaskRun opens nothing and the script goes straight on to the
    // statement that sets 7.
    EXPECT_EQ(N(), 7);
}

}  // namespace
