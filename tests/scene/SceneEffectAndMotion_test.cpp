// What reaches the back buffer frame by frame around an Effect that starts no
// task, and a move of a layer on a scene with a view offset.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/DirectDrawManager.h"
#include "gfx/GfxTestUtil.h"
#include "platform/Encoding.h"
#include "save/SystemData.h"
#include "scene/Scene.h"
#include "scene/SceneTransitions.h"
#include "script/ScenarioSystem.h"

namespace {

constexpr std::uint32_t kBg = 0x204060;
constexpr std::uint32_t kBg2 = 0x600000;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kWindow = 0x00FF00;

// Effects the way the application's bridge runs them: the effect picture is
// copied to the back buffer first, then a task starts only when asked to
// animate a kind that has something to animate.
class CopyingEffects : public ISceneTransitions {
  public:
    explicit CopyingEffects(CDirectDrawSurface& back) : m_Back(back) {}
    bool Start(const TransitionRequest&) override { return false; }
    bool StartEffect(const TransitionRequest& r, bool animate) override {
        if (r.after) m_Back.Blit(0, 0, m_Back.Width(), m_Back.Height(), *r.after, 0, 0, 0);
        return animate && r.kind == "Shake";
    }

  private:
    CDirectDrawSurface& m_Back;
};

std::vector<std::uint8_t> Solid(int w, int h, std::uint32_t rgb) {
    return gfxtest::MakeBmp(w, h, 24, false, [rgb](int, int) { return rgb; });
}

class SceneEffectAndMotionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DirectDrawManager().SetFormat(gfx::kFormat8888);
        pict.members["bg.bmp"] = Solid(800, 600, kBg);
        pict.members["bg2.bmp"] = Solid(800, 600, kBg2);
        pict2.members["red.bmp"] = Solid(100, 100, kRed);
        system = std::make_unique<SystemData>();
        std::memset(system.get(), 0, sizeof(SystemData));
        system->m_ScreenEffects = 1;
        ASSERT_EQ(back.CreateInMemory(800, 600), 0);
        SceneServices services;
        services.pictures = &pict;
        services.pictures2 = &pict2;
        services.system = system.get();
        services.transitions = &effects;
        services.play = &play;
        // The message window: a green strip at the bottom of the screen.
        services.drawMessageLayers = [](CDirectDrawSurface& screen) {
            screen.Fill(0, 500, 800, 100, 0, 255, 0);
        };
        scene.Init(services);
        scene.RegisterCommands(scenario.Commands());
        scene.NewScenario(State());
        scene.SetMessageWindowActive(true);
    }
    ScenarioState& State() { return scenario.State(); }
    void Run(const std::string& utf8) { scenario.ParseCommandStatement(State(), Sjis(utf8)); }
    void Frame() { scene.DrawFrame(State(), back); }
    std::uint32_t Px(int x, int y) const { return back.GetPixel(x, y); }

    gfxtest::MemorySource pict, pict2;
    std::unique_ptr<SystemData> system;
    ScenarioSystem scenario;
    PlayState play;
    CScene scene;
    CDirectDrawSurface back;
    CopyingEffects effects{back};
};

TEST_F(SceneEffectAndMotionTest,
       AnEffectWithoutATaskShowsThePendingSceneForItsFrameThenTheGameScreen) {
    struct Case {
        const char* what;
        const char* effect;
        bool skipping;
        int setting;
    };
    const Case cases[] = {
        {"Blur with equal zooms", "<Effect Blur, on, 1024, 1024, 128, 500>", false, 1},
        {"an unknown kind", "<Effect Sparkle, 3>", false, 1},
        {"any effect while skipping", "<Effect Shake, Y, 1>", true, 1},
        {"screen effects off", "<Effect Shake, Y, 1>", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play.SetSkipping(false, false);
        system->m_ScreenEffects = 1;
        Run("<BgSet bg.bmp>");
        Run("<UpDate>");
        Frame();
        ASSERT_EQ(Px(10, 10), kBg);
        ASSERT_EQ(Px(10, 550), kWindow);
        // The scene changes without UpDate; the effect shows that pending scene.
        Run("<BgSet bg2.bmp>");
        play.SetSkipping(c.skipping, false);
        system->m_ScreenEffects = c.setting;
        Run(c.effect);
        Frame();  // the frame the Effect ran in
        EXPECT_EQ(Px(10, 10), kBg2) << "the pending scene is shown";
        EXPECT_EQ(Px(10, 550), kBg2) << "without the message window";
        Frame();  // then the game screen as before: the committed scene with the window
        EXPECT_EQ(Px(10, 10), kBg);
        EXPECT_EQ(Px(10, 550), kWindow);
        Frame();
        EXPECT_EQ(Px(10, 10), kBg);
    }
}

TEST_F(SceneEffectAndMotionTest, MovesKeepTheViewOffsetFromStartToEnd) {
    struct Case {
        const char* move;
        int layer;
        int viewX, viewY;
    };
    const Case cases[] = {
        {"<ChrMove 0, 4, 100, 100, 300, 100>", 1, 40, 30},
        {"<ChrMove 0, 4, 100, 100, 300, 100>", 1, -60, 0},
        {"<ChrMove 0, 4, 100, 100, 300, 100>", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move << " view " << c.viewX << ", " << c.viewY);
        Run("<BgSetColor 0, 0, 0>");
        Run("<ChrSet 0, red.bmp>");
        Run("<ChrSetXY 0, 100, 100>");
        Run("<BgSetXY " + std::to_string(c.viewX) + ", " + std::to_string(c.viewY) + ">");
        Run("<UpDate>");
        Frame();
        Frame();
        // The left edge of the red square, searched along its middle row.
        auto leftEdge = [&] {
            const int y = 150 - c.viewY;
            for (int x = 0; x < 800; ++x)
                if (Px(x, y) == kRed) return x;
            return -1;
        };
        ASSERT_EQ(leftEdge(), 100 - c.viewX);
        Run(c.move);
        std::vector<int> edges;
        for (int f = 0; f < 6; ++f) {
            Frame();
            edges.push_back(leftEdge());
        }
        // Steps 1-4 of 4 (50 pixels each), then the layer at rest on its target.
        const int o = c.viewX;
        EXPECT_EQ(edges, (std::vector<int>{150 - o, 200 - o, 250 - o, 300 - o, 300 - o, 300 - o}));
    }
}

}  // namespace
