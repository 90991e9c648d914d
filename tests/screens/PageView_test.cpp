#include "screens/PageView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "gfx/GfxTestUtil.h"
#include "platform/Encoding.h"
#include "res/IconTable.h"
#include "save/SystemData.h"
#include "script/ScenarioSystem.h"
#include "text/TextRenderer.h"

namespace {

// The real message window under the page view: what the player sees of the
// reveal from one page to the next.
class PageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_Text.Init(), 1);
        m_System = std::make_unique<SystemData>();
        std::memset(m_System.get(), 0, sizeof(SystemData));
        std::strcpy(m_System->m_FontFace, Sjis("ＭＳ ゴシック").c_str());
        m_Pictures.members["M_FRAME_A_BASE.BMP"] =
            gfxtest::MakeBmp(800, 161, 24, true, [](int, int) { return 0xFF404040u; });
        CMessageWindow::Services s;
        s.renderer = &m_Text;
        s.system = m_System.get();
        s.icons = &m_Icons;
        s.pictures = &m_Pictures;
        s.format = gfx::kFormat8888;
        m_Window.Init(s);
        m_Window.NewGame(State());
    }
    ScenarioState& State() { return m_Scenario.State(); }
    void Clear() {
        ASSERT_EQ(m_Scenario.ParseCommandStatement(State(), Sjis("<WinClear>")), 1);
        m_Window.ClearWindow(State(), 0);
    }

    CTextRenderer m_Text;
    std::unique_ptr<SystemData> m_System;
    IconTable m_Icons;
    gfxtest::MemorySource m_Pictures;
    ScenarioSystem m_Scenario;
    CMessageWindow m_Window;
    PlayState m_Play;
    CPageView m_Page{m_Window, m_Scenario, m_Play, nullptr};
};

TEST_F(PageViewTest, EveryPageAfterAClearTypesOutFromItsFirstCharacter) {
    m_Window.AppendText(State(), 0, Sjis("一二三四五六"));
    m_Page.BeginPage(0, 20, 0, false);
    m_Page.RevealAll();
    ASSERT_TRUE(m_Page.PageComplete());
    Clear();
    // A longer page than the one before: nothing of it is on screen yet.
    m_Window.AppendText(State(), 0, Sjis("七八九十一二三四"));
    m_Page.BeginPage(0, 20, 1000, false);
    EXPECT_FALSE(m_Page.PageComplete());
    EXPECT_EQ(m_Window.RevealedCount(), 0);
    m_Page.RevealAll();
    // Text added to the same page after a click wait goes on from where it was.
    m_Window.AppendText(State(), 0, Sjis("五六"));
    m_Page.BeginPage(0, 20, 2000, false);
    EXPECT_EQ(m_Window.RevealedCount(), 8);
}

TEST_F(PageViewTest, SpeedZeroShowsTheWholePage) {
    m_Window.AppendText(State(), 0, Sjis("一二三四五六"));
    m_Page.BeginPage(0, 0, 0, false);
    EXPECT_TRUE(m_Page.PageComplete());
}

}  // namespace
