// The place choice over a real scene: characters waiting on their layers,
// the hovered place's character alone shown, the framed plate, choosing by
// the mouse and the keys, the JumpR stack full, a start with no place, and
// the choice brought back from a saved state.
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
#include "scene/Scene.h"
#include "screens/GameMain.h"
#include "screens/Select.h"
#include "script/ScenarioSystem.h"
#include "support/FakeScreenHost.h"
#include "support/MemoryArchive.h"

namespace {

// A page view that reports its page as complete at once, so the game screen has no typing out to
// wait for before it takes a click or goes on with the script.
class NoPage : public IPageView {
  public:
    void BeginPage(int, int, std::uint32_t, bool) override {}
    void StepReveal(std::uint32_t) override {}
    void RevealAll() override {}
    bool PageComplete() const override { return true; }
    void SetWindowShown(bool) override {}
};

// Gives the picture bytes as a std::string because MemoryArchive::Add is handed file contents in
// that form. The pixel callback ignores its coordinates, so the whole picture has one colour.
std::string Bmp(int w, int h, std::uint32_t argb) {
    const std::vector<std::uint8_t> f =
        gfxtest::MakeBmp(w, h, 24, false, [argb](int, int) { return argb; });
    return std::string(f.begin(), f.end());
}

// Character k: 200 x (300 + 50 k), one colour each; plates and the map plain.
constexpr std::uint32_t kCharColour[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
// The map, plate, frame and character colours all differ, so one pixel read from the scene tells
// which picture lies on top there.
constexpr std::uint32_t kMapColour = 0xFF404040u;
constexpr std::uint32_t kPlateColour = 0xFFC0C0C0u;
constexpr std::uint32_t kFrameColour = 0xFFFFFF00u;

// Joins the real scene, script, game screen and choice screen over in-memory files. A test starts
// a script with Begin, sends messages with Move, Key or ClickAt, and then reads three things: the
// variable n for the branch taken, the scenario state for the layers, and the scene surface for
// the drawn result.
class SelectPlaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetHeadless(true);
        platform::SetVirtualClock(true);
        m_System = std::make_unique<SystemData>();
        std::memset(m_System.get(), 0, sizeof(SystemData));
        // Declares n with 0 as its start and 0 to 100 as its range. Both this file and the script
        // source have to be in place before LoadVariables runs below.
        m_Scripts.Add("num.csv", Sjis("name,initial,min,max\nn,0,0,100\n"));
        // Sets n to 2 and returns. If the script then goes on after SltPlaceRun, which adds 10, n
        // ends at 12, a value no direct branch gives.
        m_Scripts.Add("side.txt", Sjis("[p1]\n<Mov n, 2>\n<Return>\n"));
        m_Scenario.SetScriptSource(&m_Scripts);
        for (int k = 0; k < 3; ++k) {
            // The characters go into the second archive while plates and map go into the first,
            // matching the two picture sources the scene is given below. The heights are 300, 350
            // and 400, so the tops in a 600 pixel scene must be 300, 250 and 200.
            m_Pictures2.Add("chara" + std::to_string(k) + ".bmp",
                            Bmp(200, 300 + 50 * k, kCharColour[k]));
            m_Pictures.Add("plate" + std::to_string(k) + ".bmp", Bmp(320, 109, kPlateColour));
        }
        m_Pictures.Add("map.bmp", Bmp(800, 600, kMapColour));
        // The parts picture: the frame at (0, 115), 326 x 115, yellow with a
        // pure green (keyed out) inside.
        const std::vector<std::uint8_t> parts =
            gfxtest::MakeBmp(326, 230, 24, false, [](int x, int y) -> std::uint32_t {
                // The half above the frame is black, so a frame cut from the wrong rows would fail
                // the yellow checks.
                if (y < 115) return 0xFF000000u;
                const int fy = y - 115;
                // A border 3 pixels wide leaves 323 - 3 = 320 by 112 - 3 = 109 pixels inside,
                // exactly the size of a plate. The green there has to be keyed out, or it would
                // cover the plate.
                return (x < 3 || x >= 323 || fy < 3 || fy >= 112) ? kFrameColour : 0xFF00FF00u;
            });
        m_Pictures.Add(Sjis(CSelect::kPlacePartsPicture), std::string(parts.begin(), parts.end()));
        ASSERT_TRUE(m_Scenario.LoadVariables());

        SceneServices scene;
        scene.pictures = &m_Pictures;
        scene.pictures2 = &m_Pictures2;
        m_Scene.Init(scene);
        m_Scene.RegisterCommands(m_Scenario.Commands());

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
        // Asks the game screen at the time of the call, so the choice keeps no copy of the panel
        // state that could go stale.
        links.panelOpen = [this] { return m_Game.PanelOpen(); };
        m_Select->SetLinks(links);
        m_Select->AttachScene(m_Scene);
        // The scene, the game screen and the choice screen add their statements to the same
        // command table. All three must have done so before Begin runs a script that uses
        // SltPlaceAdd or SltPlaceRun.
        m_Select->RegisterPlaceCommands(m_Scenario.Commands());
        m_Screens.Register(ScreenId::kGame, &m_Game);
        m_Screens.Register(ScreenId::kChoice, m_Select.get());
    }
    // Drops the tasks while the screens they work on still exist; the members are destroyed only
    // after this returns. The clock mode is set through a free function and outlives the fixture,
    // so it is put back here.
    void TearDown() override {
        m_Tasks.RemoveAll();
        platform::SetVirtualClock(false);
    }

    // Starts the script and runs it up to its first wait, which for kThreePlaces is the open
    // choice. The window frame is marked as shown before Start, so that SltPlaceRun finds a shown
    // frame to hide and to remember in savedFrameShown.
    void Begin(const std::string& script) {
        m_Scripts.Add("main.txt", Sjis(script));
        ASSERT_TRUE(m_Game.StartNewGame("main.txt"));
        ScenarioState& st = m_Scenario.State();
        m_Scene.NewScenario(st);
        st.messageLayers[0].shown = 1;  // window 0's frame is on screen
        m_Game.Start();
        Frames(3);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            m_Tasks.RunFrame();
            platform::AdvanceFrame();
        }
    }
    // Hands the message straight to the listeners without a message queue. MAKELPARAM packs x into
    // the low word and y into the high word, as Windows does for mouse messages.
    void Send(UINT message, WPARAM w = 0, int x = 0, int y = 0) {
        m_Listeners.Dispatch(nullptr, message, w, MAKELPARAM(x, y));
    }
    void Move(int x, int y) {
        Send(WM_MOUSEMOVE, 0, x, y);
        Frames(1);
    }
    void Key(WPARAM key) {
        Send(WM_KEYDOWN, key);
        Send(WM_KEYUP, key);
        Frames(1);
    }
    // Sends the move first so that the pointer is already at the target when the button goes down.
    // The three frames let the choice close and the chosen branch run up to its page wait.
    void ClickAt(int x, int y) {
        Send(WM_MOUSEMOVE, 0, x, y);
        Send(WM_LBUTTONDOWN, 0, x, y);
        Send(WM_LBUTTONUP, 0, x, y);
        Frames(3);
    }
    int N() const { return m_Scenario.Variables().Get("n"); }
    // Reads the committed set; tests that care about the script's side read st.pending themselves.
    // The character of place k stands on layer k + 1, so place 0 is Layer(1).
    const LayerRecord& Layer(int n) const { return m_Scenario.State().committed.layers[n]; }
    // Drops the alpha byte, which is why the expected colours are masked with 0xFFFFFF as well.
    std::uint32_t SceneAt(int x, int y) const {
        return m_Scene.m_SceneSurface.GetPixel(x, y) & 0xFFFFFF;
    }
    // Half of the 320 by 109 plate, rounded down: plate 0 at (341, 73) has its centre at (501,
    // 127).
    static int PlateCentreX(int k) { return CSelect::PlateX(k) + 160; }
    static int PlateCentreY(int k) { return CSelect::PlateY(k) + 54; }

    MemoryArchive m_Scripts;
    MemoryArchive m_Pictures;
    MemoryArchive m_Pictures2;
    ScenarioSystem m_Scenario;
    CScene m_Scene;
    CTaskManager m_Tasks;
    ListenerList m_Listeners;
    std::unique_ptr<SystemData> m_System;
    NoPage m_Page;
    FakeScreenHost m_Host;
    PlayState m_Play;
    ScreenDirectory m_Screens;
    CGameMain m_Game;
    // Declared last and therefore destroyed first, before the objects that its services point to.
    std::unique_ptr<CSelect> m_Select;
};

// Three places; place 1 returns from side.txt to the statement after SltPlaceRun.
const char* const kThreePlaces =
    "<SltPlaceDel ALL>\n"
    "<SltPlaceAdd 0, chara0.bmp, plate0.bmp, p0>\n"
    "<SltPlaceAddR 1, chara1.bmp, plate1.bmp, p1, side.txt>\n"
    "<SltPlaceAdd 2, chara2.bmp, plate2.bmp, p2>\n"
    "<SltPlaceRun map.bmp>\n"
    "<Add n, 10>\n頁<KW>\n#\n"
    "[p0]\n<Mov n, 1>\n頁<KW>\n#\n"
    "[p2]\n<Mov n, 3>\n頁<KW>\n#\n";

// Each plate lies 30 pixels to the right of and 122 pixels below the one before it. The last one
// ends at 439 + 109 = 548, still inside the 600 pixel height.
TEST(SelectPlaceLayout, PlatePositions) {
    const int xy[4][2] = {{341, 73}, {371, 195}, {401, 317}, {431, 439}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(CSelect::PlateX(k), xy[k][0]) << k;
        EXPECT_EQ(CSelect::PlateY(k), xy[k][1]) << k;
    }
}

TEST_F(SelectPlaceTest, OpensOverTheMapWithTheCharactersWaitingHidden) {
    Begin(kThreePlaces);
    const ScenarioState& st = m_Scenario.State();
    ASSERT_TRUE(m_Select->PlaceOpen());
    EXPECT_EQ(st.choiceMode, kChoicePlace);
    EXPECT_EQ(st.placeCount, 3);
    EXPECT_EQ(st.messageLayers[0].shown, 0);  // the frame is hidden
    EXPECT_EQ(st.savedFrameShown, 1);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(st.savedPlacePriorities[k], k);  // the new-game priorities
        EXPECT_EQ(Layer(k + 1).priority, -1);
        EXPECT_EQ(Layer(k + 1).x, 100);                   // centred on x 200
        EXPECT_EQ(Layer(k + 1).y, 600 - (300 + 50 * k));  // standing on the bottom edge
        // Priority -1 only hides the character; its picture stays loaded in a slot, ready for the
        // hover.
        EXPECT_NE(Layer(k + 1).slot, -1);
    }
    // The point (200, 590) lies inside all three characters, which span x 100 to 299 and reach the
    // bottom edge. Seeing the map colour there proves that none of them is drawn.
    EXPECT_EQ(SceneAt(200, 590), kMapColour & 0xFFFFFF);
    EXPECT_EQ(SceneAt(PlateCentreX(0), PlateCentreY(0)), kPlateColour & 0xFFFFFF);
    EXPECT_EQ(SceneAt(PlateCentreX(3), PlateCentreY(3)), kMapColour & 0xFFFFFF);  // place 3 unused
    Frames(5);
    EXPECT_EQ(N(), 0);  // the script waits
}

TEST_F(SelectPlaceTest, HoverShowsOnlyThatCharacterAndFramesItsPlate) {
    Begin(kThreePlaces);
    ASSERT_TRUE(m_Select->PlaceOpen());
    // Starting at 1 and ending at 0 makes the hover go both down and back up the plates, and from
    // the second round on an earlier character and frame must be taken away.
    for (int k : {1, 2, 0}) {
        SCOPED_TRACE(k);
        Move(PlateCentreX(k), PlateCentreY(k));
        EXPECT_EQ(m_Select->HoveredPlace(), k);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(Layer(j + 1).priority, j == k ? 100 : -1) << j;
        EXPECT_EQ(SceneAt(200, 590), kCharColour[k] & 0xFFFFFF);
        // The frame 3 pixels outside the plate; the plate itself stays whole.
        EXPECT_EQ(SceneAt(CSelect::PlateX(k) - 2, CSelect::PlateY(k) - 2), kFrameColour & 0xFFFFFF);
        EXPECT_EQ(SceneAt(PlateCentreX(k), PlateCentreY(k)), kPlateColour & 0xFFFFFF);
        // For k = 1 and 2 this is the plate hovered next, which must not be framed yet. For k = 0
        // it is plate 1, hovered first, whose frame must be gone again.
        const int other = (k + 1) % 3;
        EXPECT_EQ(SceneAt(CSelect::PlateX(other) - 2, CSelect::PlateY(other) - 2),
                  kMapColour & 0xFFFFFF);
    }
    Move(100, 20);  // off every plate: every character hidden
    EXPECT_EQ(m_Select->HoveredPlace(), -1);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(Layer(j + 1).priority, -1);
    EXPECT_EQ(SceneAt(200, 590), kMapColour & 0xFFFFFF);
    // An unused place's plate area hovers nothing.
    Move(CSelect::PlateX(3) + 300, CSelect::PlateY(3) + 50);
    EXPECT_EQ(m_Select->HoveredPlace(), -1);
}

TEST_F(SelectPlaceTest, ClickChoosesAndGivesBackFrameAndPriorities) {
    Begin(kThreePlaces);
    ClickAt(100, 20);  // off the plates: nothing
    EXPECT_TRUE(m_Select->PlaceOpen());
    ClickAt(PlateCentreX(2), PlateCentreY(2));
    EXPECT_FALSE(m_Select->IsOpen());
    EXPECT_EQ(m_Select->LastChosen(), 2);
    // Only the branch at p2 sets 3; going on after SltPlaceRun would have given 10.
    EXPECT_EQ(N(), 3);
    const ScenarioState& st = m_Scenario.State();
    EXPECT_EQ(st.choiceMode, kChoiceNone);
    EXPECT_EQ(st.messageLayers[0].shown, 1);
    // Covers layers 1 to 4, although only three places are used, because the priorities of all
    // four are given back.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Both sets must agree. If only the committed one were restored, the next commit from
        // pending would bring the hidden priorities or the old pictures back.
        for (const LayerSet* set : {&st.pending, &st.committed}) {
            EXPECT_EQ(set->layers[k + 1].priority, k);
            EXPECT_EQ(set->layers[k + 1].slot, -1);  // emptied
        }
    }
    // The last picture shows the chosen plate framed over the map.
    EXPECT_EQ(SceneAt(CSelect::PlateX(2) - 2, CSelect::PlateY(2) - 2), kFrameColour & 0xFFFFFF);
}

TEST_F(SelectPlaceTest, KeysWalkThePlatesWithThePointerAndEnterChooses) {
    Begin(kThreePlaces);
    Key(VK_DOWN);
    EXPECT_EQ(m_Select->HoveredPlace(), 0);
    // The keys move the real pointer along with the hover. Otherwise the next frame would take the
    // hover from a pointer still resting elsewhere.
    EXPECT_EQ(m_Host.pointer, std::make_pair(PlateCentreX(0), PlateCentreY(0)));
    Key(VK_DOWN);
    EXPECT_EQ(m_Select->HoveredPlace(), 1);
    // Two presses from plate 1 go to plate 2 and then, as place 3 is unused, round to plate 0.
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(m_Select->HoveredPlace(), 0);  // wrapped
    Key(VK_UP);
    EXPECT_EQ(m_Select->HoveredPlace(), 2);  // wrapped back
    EXPECT_EQ(m_Host.pointer, std::make_pair(PlateCentreX(2), PlateCentreY(2)));
    Key(VK_RETURN);
    Frames(3);
    EXPECT_FALSE(m_Select->IsOpen());
    EXPECT_EQ(N(), 3);
}

// The first Enter only moves the hover to plate 0 and leaves the choice open; it takes a second
// Enter to choose it and set n to 1.
TEST_F(SelectPlaceTest, EnterWithNothingHoveredGoesToTheFirstPlate) {
    Begin(kThreePlaces);
    Key(VK_RETURN);
    EXPECT_EQ(m_Select->HoveredPlace(), 0);
    EXPECT_TRUE(m_Select->PlaceOpen());
    Key(VK_RETURN);
    Frames(3);
    EXPECT_EQ(N(), 1);
}

TEST_F(SelectPlaceTest, ReturnPointEntryComesBackAfterSltPlaceRun) {
    Begin(kThreePlaces);
    ClickAt(PlateCentreX(1), PlateCentreY(1));
    Frames(3);
    EXPECT_EQ(m_Select->LastChosen(), 1);
    EXPECT_EQ(N(), 12);  // side.txt set 2, then the statement after SltPlaceRun added 10
    // The return in side.txt has taken back the one entry that choosing the place had pushed.
    EXPECT_EQ(m_Scenario.State().jumpDepth, 0);
}

TEST_F(SelectPlaceTest, FullJumpRStackKeepsThePlaceChoiceOpen) {
    Begin(kThreePlaces);
    ScenarioState& st = m_Scenario.State();
    // Only the depth counter is raised, which is enough to make the stack count as full.
    st.jumpDepth = kJumpStackMaxDepth;
    ClickAt(PlateCentreX(1), PlateCentreY(1));
    // The click is refused as a whole: the choice stays open, the depth is unchanged and no branch
    // has run. A list choice behaves differently in the same case: it closes and the script goes
    // on after SltRun.
    EXPECT_TRUE(m_Select->PlaceOpen());
    EXPECT_EQ(st.jumpDepth, kJumpStackMaxDepth);
    EXPECT_EQ(N(), 0);
    // A place without a return point still works with the stack full.
    ClickAt(PlateCentreX(0), PlateCentreY(0));
    EXPECT_FALSE(m_Select->IsOpen());
    EXPECT_EQ(N(), 1);
}

TEST_F(SelectPlaceTest, NoPlaceInUseShowsNothingAndTheScriptGoesOn) {
    Begin(
        "<SltPlaceAdd 1, chara1.bmp, plate1.bmp, p1>\n<SltPlaceDel 1>\n<ChrSetPry 4, 3, 2, 1, 0>\n"
        "<SltPlaceRun map.bmp>\n<Mov n, 5>\n頁<KW>\n#\n[p1]\n<Mov n, 1>\n#\n");
    const ScenarioState& st = m_Scenario.State();
    EXPECT_FALSE(m_Select->IsOpen());
    EXPECT_EQ(N(), 5);
    EXPECT_EQ(st.choiceMode, kChoiceNone);
    EXPECT_EQ(st.messageLayers[0].shown, 1);  // the frame back
    // ChrSetPry has given layers 1 to 4 the priorities 5, 4, 3 and 2 in place of the new-game 0 to
    // 3. Finding them here shows that the script's own values come back, not the defaults.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(st.pending.layers[k + 1].priority, 5 - k) << k;
    EXPECT_EQ(st.pending.layers[2].slot, -1);  // SltPlaceDel emptied the layer
}

TEST_F(SelectPlaceTest, SltPlaceDelClearsOneOrAll) {
    Begin(
        "<SltPlaceAdd 0, chara0.bmp, plate0.bmp, p0>\n<SltPlaceAdd 2, chara2.bmp, plate2.bmp, p2>\n"
        "<SltPlaceDel 0>\n<Mov n, 1>\n頁<KW>\n<SltPlaceDel all>\n<Mov n, 2>\n頁<KW>\n#\n");
    const ScenarioState& st = m_Scenario.State();
    // The script stands at its first page wait, after the deletion of place 0 and before the
    // deletion of the rest.
    EXPECT_EQ(N(), 1);
    EXPECT_EQ(st.places[0].inUse, 0);
    EXPECT_EQ(st.places[2].inUse, 1);
    EXPECT_EQ(st.placeCount, 1);
    EXPECT_EQ(st.pending.layers[1].slot, -1);
    EXPECT_NE(st.pending.layers[3].slot, -1);
    // No choice is open, so this click ends the page wait and lets the second SltPlaceDel run.
    ClickAt(10, 10);
    Frames(3);
    EXPECT_EQ(N(), 2);
    EXPECT_EQ(st.placeCount, 0);
    EXPECT_EQ(st.places[2].inUse, 0);
    EXPECT_EQ(st.pending.layers[3].slot, -1);
}

TEST_F(SelectPlaceTest, SavedStateBringsTheChoiceBackWithItsHoveredPlace) {
    Begin(kThreePlaces);
    Move(PlateCentreX(1), PlateCentreY(1));
    ScenarioState& st = m_Scenario.State();
    // Puts the scene's picture slot records into the state before it is copied, so that Rebuild
    // finds them when the copy is put back.
    m_Scene.m_PictureSlots.StoreRecords(st.pictureSlots);
    auto saved = std::make_unique<ScenarioState>(st);
    // Moves the game on past the choice, so that the state put back below really differs from the
    // live one. It also empties the layers that Rebuild must fill again.
    ClickAt(PlateCentreX(0), PlateCentreY(0));
    ASSERT_EQ(N(), 1);

    struct Case {
        const char* name;
        int hovered;   // as read back
        int expected;  // hovered once open again
    };
    // A hovered place out of range or not in use is dropped.
    const Case cases[] = {{"as saved", 1, 1}, {"out of range", 7, -1}, {"unused place", 3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigns into the scenario's own state object, so the screens see the old state through
        // the same reference. From the second case on, this happens while the choice of the case
        // before is still open.
        st = *saved;
        st.hoveredPlace = c.hovered;
        // The scene has to be rebuilt before the game continues, because the choice opens at once
        // and works on the restored layers.
        m_Scene.Rebuild(st);
        m_Game.ContinueAfterLoad();  // opens the choice again at once
        ASSERT_TRUE(m_Select->PlaceOpen());
        EXPECT_EQ(st.choiceMode, kChoicePlace);
        EXPECT_EQ(m_Select->HoveredPlace(), c.expected);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(Layer(j + 1).priority, j == c.expected ? 100 : -1) << j;
    }
    Frames(2);  // from here the pointer decides what is hovered
    EXPECT_EQ(m_Scenario.State().nextStatement, saved->nextStatement);  // the script waits
    ClickAt(PlateCentreX(2), PlateCentreY(2));
    Frames(3);
    EXPECT_EQ(N(), 3);
    // The frame comes back although it was hidden when the state was saved, since savedFrameShown
    // and the saved priorities travel with the state.
    EXPECT_EQ(st.messageLayers[0].shown, 1);
    EXPECT_EQ(st.committed.layers[1].priority, 0);
}

}  // namespace
