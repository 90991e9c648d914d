// A small scenario played the way the game main task plays it: statements
// run until one stops the run, the scene draws one frame into a back buffer,
// a click wait holds for some frames. Chosen pixels of chosen frames are
// checked: a background and characters with alpha and tint, one of them moved.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/DirectDrawManager.h"
#include "gfx/GfxTestUtil.h"
#include "platform/Encoding.h"
#include "platform/Window.h"
#include "save/SystemData.h"
#include "scene/Scene.h"
#include "script/ScenarioSystem.h"
#include "script/TestScriptSource.h"

namespace {

constexpr const char* kScript =
    "// scene test game\r\n"
    "<BgSet bg.bmp>\r\n"
    "<ChrSetARGB 1, 128, 255, 0, 0>\r\n"
    "<ChrSet 1, blue.bmp>\r\n"
    "<ChrSetXY 1, 100, 100>\r\n"
    "<ChrSet 0, ghost.bmp>\r\n"
    "<ChrSetXY 0, 300, 200>\r\n"
    "<UpDate Normal>\r\n"
    "<KW>\r\n"
    "<ChrMove 1, 8, 100, 100, 500, 100>\r\n"
    "<KW>\r\n"
    "#\r\n";

TEST(SceneGame, BackgroundTintedAndTranslucentCharactersAndAMove) {
    platform::SetHeadless(true);
    DirectDrawManager().SetFormat(gfx::kFormat8888);
    gfxtest::MemorySource pict, pict2;
    pict.members["bg.bmp"] =
        gfxtest::MakeBmp(800, 600, 24, false, [](int, int) { return 0x204060u; });
    pict2.members["blue.bmp"] =
        gfxtest::MakeBmp(100, 100, 24, false, [](int, int) { return 0x0000FFu; });
    pict2.members["ghost.bmp"] =
        gfxtest::MakeBmp(100, 100, 32, false, [](int, int) { return 0x80FFFFFFu; });
    TestScriptSource scripts;
    scripts.members["scene.txt"] = Sjis(kScript);

    auto system = std::make_unique<SystemData>();
    std::memset(system.get(), 0, sizeof(SystemData));
    system->m_ScreenEffects = 1;

    ScenarioSystem sys;
    sys.SetScriptSource(&scripts);
    ScenarioHooks hooks;
    hooks.clickWait = [](ScenarioState&) {};
    hooks.clearBacklog = [] {};
    sys.SetHooks(hooks);
    CScene scene;
    SceneServices services;
    services.pictures = &pict;
    services.pictures2 = &pict2;
    services.system = system.get();
    scene.Init(services);
    scene.RegisterCommands(sys.Commands());

    ScenarioState& st = sys.State();
    sys.Reset(st);
    ASSERT_TRUE(sys.LoadScript(st, "scene.txt"));
    scene.NewScenario(st);

    CDirectDrawSurface back;
    ASSERT_EQ(back.CreateInMemory(800, 600), 0);
    std::map<int, std::vector<std::uint32_t>> shots;  // frame -> probes
    const int probes[][2] = {{10, 10}, {150, 150}, {350, 250}, {250, 150}, {550, 150}, {350, 150}};
    int waitFrames = 0, updateFrame = -1, moveFrame = -1;
    bool ended = false;
    for (int frame = 0; frame < 60 && !ended; ++frame) {
        if (waitFrames > 0) {
            --waitFrames;
        } else {
            for (int guard = 0; guard < 100; ++guard) {
                const int r = sys.ExecuteNext(st);
                const std::string name(sys.Command().Name());
                if (name == "UpDate") updateFrame = frame;
                if (name == "ChrMove") moveFrame = frame;
                if (r == kExecEnd) ended = true;
                if (r == kExecClickWait) waitFrames = 12;
                if (StopsRun(r)) break;
            }
        }
        scene.DrawFrame(st, back);
        for (const auto& p : probes) shots[frame].push_back(back.GetPixel(p[0], p[1]));
    }
    ASSERT_TRUE(ended);
    ASSERT_GT(updateFrame, 0);
    ASSERT_GT(moveFrame, updateFrame);

    // Before the update: the black scene of a new scenario.
    for (std::uint32_t px : shots[updateFrame - 1]) EXPECT_EQ(px, 0u);
    // After it: background; slot 1 tinted half-way to red; slot 0 white at alpha 128.
    const std::vector<std::uint32_t>& shown = shots[updateFrame];
    EXPECT_EQ(shown[0], 0x204060u);
    EXPECT_EQ(shown[1], 0x80007Fu);
    const std::uint32_t ghost = shown[2];
    for (int shift : {0, 8, 16}) {
        const int channel = static_cast<int>(ghost >> shift & 0xFF);
        const int under = static_cast<int>(0x204060u >> shift & 0xFF);
        EXPECT_GT(channel, under);
        EXPECT_LT(channel, 255);
    }
    // The move is stepped from the frame it starts on: frame moveFrame + k
    // shows step k + 1 of 8, linear from x 100 to x 500.
    const std::vector<std::uint32_t>& half = shots[moveFrame + 3];
    EXPECT_EQ(half[1], 0x204060u) << "left its start";
    EXPECT_EQ(half[3], 0x204060u);
    EXPECT_EQ(half[5], 0x80007Fu) << "x 300 to 399 at step 4";
    EXPECT_EQ(half[4], 0x204060u);
    const std::vector<std::uint32_t>& end = shots[moveFrame + 7];
    EXPECT_EQ(end[4], 0x80007Fu) << "on its target";
    EXPECT_EQ(end[5], 0x204060u);
    EXPECT_EQ(end[2], ghost) << "the other character stays";
    EXPECT_EQ(shots.rbegin()->second, end) << "nothing changes after the move";
}

}  // namespace
