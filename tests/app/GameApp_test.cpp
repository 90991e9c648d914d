#include "app/GameApp.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/Window.h"
#include "support/DemoGameFolder.h"

namespace {

// The application object in this process, its frames driven one by one: the
// demo's first page, a click that reads on, and F2 handed round the screens
// back to the title.
class GameAppFrames : public DemoGameFolder {
protected:
    void SetUp() override {
        DemoGameFolder::SetUp();
        if (IsSkipped()) return;
        platform::SetHeadless(true);
        platform::SetVirtualClock(true);
        CommandLine options;
        options.headless = true;
        options.virtualClock = true;
        options.hasSeed = true;
        options.seed = 1;
        options.gameDir = (m_Root / "game").string();
        options.startScript = "main.txt";
        m_App = std::make_unique<CGameApp>();
        m_App->SetOptions(options);
        ASSERT_TRUE(m_App->ReadInstallPaths());
        ASSERT_TRUE(m_App->Open(800, 600, 2048, 0));
        ASSERT_TRUE(m_App->BeginPlay());
    }
    void TearDown() override {
        if (m_App) {
            m_App->EndPlay();
            m_App->Window().Destroy();
            m_App.reset();
        }
        DemoGameFolder::TearDown();
    }
    // Frames until the condition holds (at most `limit`); true when it did.
    template <class F>
    bool FramesUntil(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (!m_App->RunOneFrame()) return false;
        }
        return done();
    }
    void Post(UINT message, WPARAM w, int x = 400, int y = 300) {
        m_App->Window().Platform()->PostMessage(message, w, MAKELPARAM(x, y));
    }

    std::unique_ptr<CGameApp> m_App;
};

TEST_F(GameAppFrames, AGameIsPlayedAndF2GoesBackToTheTitle) {
    CGameMain& game = m_App->GameMain();
    IScreen* gameScreen = m_App->Screens().Get(ScreenId::kGame);
    ASSERT_EQ(gameScreen, &game);
    ASSERT_TRUE(FramesUntil([&] { return game.PageWaiting() && game.RevealState() == -1; }, 600));
    EXPECT_TRUE(gameScreen->IsActive());
    const int waitAt = m_App->Scenario().State().nextStatement;
    const std::uint32_t frame = m_App->Frame();

    Post(WM_LBUTTONUP, 0);
    ASSERT_TRUE(FramesUntil([&] { return m_App->Scenario().State().nextStatement > waitAt; }, 60));
    EXPECT_LT(m_App->Frame(), frame + 10) << "a click reads on within a few frames";

    // F2: the game screen asks (headless boxes answer OK) and ends on its
    // next frame; the title comes back to its menu.
    Post(WM_KEYUP, VK_F2);
    ASSERT_TRUE(FramesUntil([&] { return !game.IsRunning(); }, 30));
    IScreen* title = m_App->Screens().Get(ScreenId::kTitle);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(FramesUntil([&] { return title->IsActive(); }, 30));
}

}  // namespace
