// The message window: a page drawn into the window layers and onto a back
// buffer (chosen pixels), the reveal, the window commands, the name plate,
// the wait icon, the PAGE trace line and the glyph cache on a re-render.
#include "text/MessageWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/TaskManager.h"
#include "gfx/GfxTestUtil.h"
#include "platform/Encoding.h"
#include "platform/Font.h"
#include "platform/Trace.h"
#include "res/IconTable.h"
#include "save/SystemData.h"
#include "script/ParsedCommand.h"
#include "script/ScenarioHooks.h"
#include "text/MessageLayout.h"

namespace {

constexpr std::uint32_t kFrameGrey = 0x404040;

class MessageWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(tr.Init(), 1);
        sys = std::make_unique<SystemData>();
        std::memset(sys.get(), 0, sizeof(SystemData));
        std::strcpy(sys->m_FontFace, Sjis("ＭＳ ゴシック").c_str());
        sys->m_TextSpeed = 0;
        sys->m_WindowAlpha = 160;  // the default look: the frame picture as it is
        const std::string csv = "no,icon,picture\r\n0,heart,icon_heart.bmp\r\n";
        icons.Parse(reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size());
        src.members["icon_heart.bmp"] = gfxtest::MakeBmp(25, 25, 32, false, [](int, int) { return 0xFFFF0000u; });
        src.members["M_FRAME_A_BASE.BMP"] =
            gfxtest::MakeBmp(800, 161, 24, true, [](int, int) { return 0xFF000000u | kFrameGrey; });
        src.members["M_FRAME_B_BASE.BMP"] =
            gfxtest::MakeBmp(800, 600, 24, true, [](int, int) { return 0x80000000u | kFrameGrey; });
        // Wait icon frames: the red channel tells the frame number.
        src.members["WIN_PARTS.BMP"] = gfxtest::MakeBmp(
            920, 432, 32, false, [](int x, int) { return 0xFF000000u | static_cast<std::uint32_t>(x / 48) << 16; });
        st = std::make_unique<ScenarioState>();
        std::memset(st.get(), 0, sizeof(ScenarioState));
        CMessageWindow::Services s;
        s.renderer = &tr;
        s.system = sys.get();
        s.icons = &icons;
        s.pictures = &src;
        s.format = gfx::kFormat8888;
        mw.Init(s);
        mw.NewGame(*st);
    }
    int Exec(const std::string& statement, bool skipping = false) {
        ParsedCommand cmd;
        EXPECT_EQ(cmd.Parse(Sjis(statement)), 0) << statement;
        return mw.ExecCommand(*st, cmd, [](std::string_view v) { return std::atoi(std::string(v).c_str()); },
                              skipping);
    }
    void Append(const std::string& utf8, int w = 0) { mw.AppendText(*st, w, Sjis(utf8)); }
    void AddRuby(const std::string& rubyUtf8, int baseBytes) {
        RubySource& rs = st->windows[0].rubySources[st->windows[0].rubySourceCount++];
        rs.firstChar = st->windows[0].charCount;
        std::strcpy(rs.text, Sjis(rubyUtf8).c_str());
        rs.baseBytes = baseBytes;
    }
    // Pixels of a rectangle of s whose colour is exactly rgb.
    static int Count(const CDirectDrawSurface& s, int x0, int y0, int w, int h, std::uint32_t rgb) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += s.GetPixel(x, y) == rgb;
        return n;
    }
    static int CountAlpha(const CDirectDrawSurface& s, int x0, int y0, int w, int h) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += s.Alpha().At(x, y) != 0;
        return n;
    }

    CTextRenderer tr;
    std::unique_ptr<SystemData> sys;
    IconTable icons;
    gfxtest::MemorySource src;
    std::unique_ptr<ScenarioState> st;
    CMessageWindow mw;
};

TEST_F(MessageWindowTest, NewGameSetsUpLayersAndStyles) {
    EXPECT_EQ(st->styles[1].cellWidth, 22);
    EXPECT_EQ(st->styles[2].r, 255);
    EXPECT_EQ(std::string(st->styles[0].faceName), Sjis("ＭＳ ゴシック"));
    EXPECT_EQ(st->windows[0].speakerIndex, -1);
    const LayerRecord& frame = st->messageLayers[0];
    EXPECT_EQ(frame.shown, 0);
    EXPECT_EQ(frame.present, 1);
    EXPECT_EQ(frame.y, 439);
    EXPECT_EQ(st->messageLayers[3].shown, 1);
    EXPECT_EQ(st->messageLayers[4].shown, 0);
    EXPECT_EQ(st->messageLayers[3].x, 50);
    EXPECT_EQ(st->messageLayers[3].y, 493);
    EXPECT_EQ(st->messageLayers[6].priority, -1);
    EXPECT_EQ(st->messageLayers[7].y, 449);
    const int order[] = {0, 1, 2, 3, 4, 5, 7, 6};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(st->messageLayerOrder[k], order[k]);
    EXPECT_EQ(mw.LayerPicture(3).Width(), 800);
    EXPECT_EQ(mw.LayerPicture(0).Height(), 161);
    EXPECT_EQ(mw.LayerPicture(6).Alpha().At(0, 0), 128);
}

// A page with a speaker, ruby and an inline icon, drawn over a blue scene.
TEST_F(MessageWindowTest, DrawnWindowShowsTextRubyIconAndName) {
    EXPECT_EQ(Exec("<WinFrame ON>"), 1);
    std::strcpy(st->windows[0].speakerName, Sjis("ひより").c_str());
    mw.ShowSpeaker(*st, 0);
    AddRuby("かんじ", 4);
    Append("漢字の");
    Append("{heart}です。");
    mw.ShowPage(*st, 0, 0, 1000, false);
    EXPECT_TRUE(mw.PageComplete());

    CDirectDrawSurface back;
    ASSERT_EQ(back.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888), 0);
    back.Fill(0, 0, 800, 600, 0, 0, 255);
    mw.DrawLayers(*st, back);

    EXPECT_EQ(back.GetPixel(400, 300), 0x0000FFu);     // scene above the window
    EXPECT_EQ(back.GetPixel(790, 590), kFrameGrey);    // frame without text
    EXPECT_EQ(back.GetPixel(50 + 200, 493 + 40), kFrameGrey);
    // Text: "漢" at text (0, 9) on the layer at (50, 493), white on the frame.
    const int textWhite = Count(back, 50, 502, 22, 22, 0xFFFFFF);
    EXPECT_GT(textWhite, 30);
    EXPECT_LT(textWhite, 22 * 22);
    // Ruby in the gap above "漢字".
    EXPECT_GT(Count(back, 50, 493, 46, 9, 0xFFFFFF), 5);
    EXPECT_EQ(Count(back, 50 + 120, 493, 46, 9, 0xFFFFFF), 0);
    // The icon: fourth character, x = 3 * 23, stretched to 22 x 22 red.
    // (bilinear filtering of the stretch keeps it at least 0xF0 red)
    EXPECT_GE(back.GetPixel(50 + 69 + 10, 502 + 10) >> 16, 0xF0u);
    EXPECT_EQ(back.GetPixel(50 + 69 + 10, 502 + 10) & 0xFFFF, 0u);
    // Name on the plate at (50, 449) + (8, 6).
    EXPECT_EQ(st->messageLayers[7].shown, 1);
    EXPECT_GT(Count(back, 58, 455, 66, 22, 0xFFFFFF), 30);
    EXPECT_EQ(Count(back, 58 + 70, 455, 60, 22, 0xFFFFFF), 0);

    // The hide-frame setting: the scene shows where the frame was; the text stays.
    sys->m_HideFrame = 1;
    back.Fill(0, 0, 800, 600, 0, 0, 255);
    mw.DrawLayers(*st, back);
    EXPECT_EQ(back.GetPixel(790, 590), 0x0000FFu);
    EXPECT_GT(Count(back, 50, 502, 22, 22, 0xFFFFFF), 30);
}

TEST_F(MessageWindowTest, SpeakerAndReadColours) {
    sys->m_SpeakerColorOn = 1;
    sys->m_Speakers.m_Colors[1] = 0x0000FF;  // red
    st->windows[0].speakerIndex = 1;
    Append("■");
    EXPECT_EQ(st->windows[0].chars[0].r, 255);
    EXPECT_EQ(st->windows[0].chars[0].g, 0);
    CDirectDrawSurface& layer = mw.LayerPicture(3);
    mw.Render(layer, st->windows[0], 0, 0, true, false);
    EXPECT_EQ(layer.GetPixel(11, 20), 0xFF0000u);
    sys->m_ReadTextColorOn = 1;
    sys->m_ReadTextColor[0] = 0, sys->m_ReadTextColor[1] = 200, sys->m_ReadTextColor[2] = 0;
    mw.Render(layer, st->windows[0], 0, 0, true, true);
    EXPECT_EQ(layer.GetPixel(11, 20), 0x00C800u);
    mw.Render(layer, st->windows[0], 0, 0, false, true);  // choices shown
    EXPECT_EQ(layer.GetPixel(11, 20), 0xFF0000u);
}

TEST_F(MessageWindowTest, RevealCharacterByCharacter) {
    sys->m_TextSpeed = 3;
    EXPECT_EQ(mw.RevealInterval(*st), 60);
    st->messageSpeedOverride = 1;
    st->messageSpeed = 1;
    EXPECT_EQ(mw.RevealInterval(*st), 20);
    st->messageSpeedOverride = 0;

    Append("■■■");
    CDirectDrawSurface& layer = mw.LayerPicture(3);
    mw.ShowPage(*st, 0, 0, 1000, false);
    EXPECT_FALSE(mw.PageComplete());
    EXPECT_EQ(CountAlpha(layer, 0, 0, 800, 600), 0);
    mw.StepReveal(1030);
    mw.StepReveal(1061);  // first character started
    EXPECT_EQ(mw.RevealedCount(), 0);
    mw.StepReveal(1062);  // ... and shown
    EXPECT_EQ(mw.RevealedCount(), 1);
    EXPECT_GT(CountAlpha(layer, 0, 9, 22, 22), 100);
    EXPECT_EQ(CountAlpha(layer, 25, 0, 100, 40), 0);
    mw.RevealUpTo(2);
    EXPECT_GT(CountAlpha(layer, 23, 9, 22, 22), 100);
    EXPECT_EQ(CountAlpha(layer, 48, 0, 60, 40), 0);
    mw.RevealAll();
    EXPECT_TRUE(mw.PageComplete());
    EXPECT_TRUE(gfxtest::SamePixels(layer, mw.RevealCanvas()));
    EXPECT_GT(CountAlpha(layer, 46, 9, 22, 22), 100);

    // More text: the earlier characters stay, the new ones reveal.
    Append("■");
    mw.ShowPage(*st, 0, 3, 2000, false);
    EXPECT_EQ(mw.RevealedCount(), 3);
    EXPECT_GT(CountAlpha(layer, 46, 9, 22, 22), 100);
    EXPECT_EQ(CountAlpha(layer, 69, 9, 22, 22), 0);
    for (std::uint32_t t = 2000; t < 2200 && !mw.PageComplete(); t += 33) mw.StepReveal(t);
    EXPECT_TRUE(mw.PageComplete());
    EXPECT_GT(CountAlpha(layer, 69, 9, 22, 22), 100);
    // Skipping shows the page at once.
    Append("■");
    mw.ShowPage(*st, 0, 4, 3000, true);
    EXPECT_TRUE(mw.PageComplete());
}

TEST_F(MessageWindowTest, WindowCommands) {
    EXPECT_EQ(Exec("<WinType novel>"), 1);
    EXPECT_EQ(st->novelWindow, 1);
    EXPECT_EQ(st->messageLayers[0].x, 0);
    EXPECT_EQ(st->messageLayers[0].y, 0);
    EXPECT_EQ(st->messageLayers[3].x, 128);
    EXPECT_EQ(st->messageLayers[3].y, 252);
    EXPECT_EQ(st->messageLayers[7].x, 128);
    EXPECT_EQ(st->messageLayers[7].y, 202);
    EXPECT_EQ(mw.LayerPicture(0).Height(), 600);
    EXPECT_EQ(std::string(st->messageLayers[0].picture), "M_FRAME_B_BASE.BMP");
    EXPECT_EQ(Exec("<WinType other>", true), 0);
    EXPECT_EQ(st->messageLayers[3].y, 493);
    EXPECT_EQ(st->messageLayers[7].y, 454);
    EXPECT_EQ(mw.LayerPicture(0).Height(), 161);

    Exec("<WinPos 10, 20>");
    EXPECT_EQ(st->messageLayers[0].x, 10);
    EXPECT_EQ(st->messageLayers[3].x, 60);
    EXPECT_EQ(st->messageLayers[3].y, 74);
    EXPECT_EQ(st->winPosGiven, 1);
    Exec("<WinPos Def, Def>");
    EXPECT_EQ(st->messageLayers[0].y, 439);
    EXPECT_EQ(st->messageLayers[3].y, 493);
    EXPECT_EQ(st->winPosGiven, 0);

    st->windowSettings[0].priority = 2;
    st->windowSettings[1].priority = 1;
    st->windowSettings[2].priority = 0;
    Exec("<WinSetPry 2, 1, 0>");
    EXPECT_EQ(st->messageLayers[0].priority, 21);
    EXPECT_EQ(st->messageLayers[3].priority, 20);
    const int order[] = {0, 3, 1, 4, 2, 5, 7, 6};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(st->messageLayerOrder[k], order[k]);

    Exec("<WinFrame ON>");
    EXPECT_EQ(st->messageLayers[0].shown, 1);
    Exec("<WinFrame OFF>");
    EXPECT_EQ(st->messageLayers[0].shown, 0);
    EXPECT_EQ(st->messageLayers[3].shown, 1);

    std::strcpy(st->windowSettings[0].picture, "icon_heart.bmp");
    Exec("<WinImage icon_heart.bmp>");
    EXPECT_EQ(mw.LayerPicture(0).Width(), 25);
    EXPECT_EQ(mw.LayerPicture(3).Width(), 25);
    EXPECT_EQ(mw.LayerPicture(3).GetPixel(3, 3), 0x808080u);
    EXPECT_EQ(mw.LayerPicture(3).Alpha().At(3, 3), 128);

    Exec("<WinCurrent 5>");
    EXPECT_EQ(st->currentWindow, 0);
    Exec("<WinCurrent 2>");
    EXPECT_EQ(st->currentWindow, 2);
    EXPECT_EQ(Exec("<BgSet x>"), -1);
}

TEST_F(MessageWindowTest, ClearAndSpeakerPlate) {
    Append("あいう");
    mw.ShowPage(*st, 0, 0, 0, false);
    CDirectDrawSurface& layer = mw.LayerPicture(3);
    EXPECT_GT(CountAlpha(layer, 0, 0, 100, 40), 50);
    // WinClear: the parse half empties the page (keeping the name), the exec half the layer.
    std::strcpy(st->windows[0].speakerName, Sjis("レン").c_str());
    st->windows[0].charCount = 0;
    Exec("<WinClear>");
    EXPECT_EQ(CountAlpha(layer, 0, 0, 800, 600), 0);
    EXPECT_EQ(st->messageLayers[7].shown, 1);
    st->windows[0].speakerName[0] = 0;
    mw.ShowSpeaker(*st, 0);
    EXPECT_EQ(st->messageLayers[7].shown, 0);
    EXPECT_EQ(CountAlpha(mw.LayerPicture(7), 0, 0, 200, 50), 0);
    // Out-of-range window indexes are refused.
    mw.AppendText(*st, 3, "x");
    mw.AppendText(*st, -1, "x");
    mw.ClearWindow(*st, 7);
}

TEST_F(MessageWindowTest, HookAppendsToTheGivenWindow) {
    ScenarioHooks hooks;
    mw.InstallHooks(hooks);
    ASSERT_TRUE(hooks.appendText);
    hooks.appendText(*st, 1, Sjis("あい"));
    EXPECT_EQ(st->windows[1].charCount, 2);
    EXPECT_EQ(st->windows[1].chars[1].x, 23);
    EXPECT_EQ(st->windows[0].charCount, 0);
}

TEST_F(MessageWindowTest, RebuildRendersWithoutReveal) {
    sys->m_TextSpeed = 3;
    Append("あいう");
    mw.ShowPage(*st, 0, 0, 0, false);  // a reveal in progress is dropped by a load
    mw.LayerPicture(6).Alpha().Fill(0);
    st->novelWindow = 1;
    mw.Rebuild(*st);
    EXPECT_TRUE(mw.PageComplete());
    EXPECT_GT(CountAlpha(mw.LayerPicture(3), 0, 0, 100, 40), 50);
    EXPECT_EQ(mw.LayerPicture(6).Alpha().At(5, 5), 128);
    EXPECT_EQ(mw.LayerPicture(0).Height(), 600);
}

TEST_F(MessageWindowTest, WaitIconCyclesFifteenFrames) {
    CDirectDrawSurface back;
    ASSERT_EQ(back.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888), 0);
    for (int draw = 0; draw < 50; ++draw) {
        mw.DrawWaitIcon(back, nullptr);
        EXPECT_EQ(back.GetPixel(653 + 5, 550 + 5) >> 16, static_cast<std::uint32_t>((draw / 3) % 15)) << draw;
    }
    // The drawing task shows it only while the game waits on text with the frame on.
    CMesWinDraw task;
    bool waiting = false;
    PlayState play;
    CMesWinDraw::Conditions c;
    c.waitingForClick = [&] { return waiting; };
    c.play = &play;
    task.Setup(&mw, st.get(), &back, nullptr, c);
    back.Fill(0, 0, 800, 600, 0, 0, 9);
    st->waitIcon = 1;
    st->windowSettings[0].frameOn = 1;
    task.Draw();
    EXPECT_EQ(back.GetPixel(660, 560), 9u);
    waiting = true;
    play.SetSkipping(true, true);
    task.Draw();
    EXPECT_EQ(back.GetPixel(660, 560), 9u);
    play.SetSkipping(false, false);
    task.Draw();
    EXPECT_NE(back.GetPixel(660, 560), 9u);
    EXPECT_EQ(task.m_Name, "CMesWinDraw");
}

// Frames the loop left out count for the icon: drawing with a step lands on
// the same picture as drawing every frame, and the task says when the
// picture changes next.
TEST_F(MessageWindowTest, WaitIconCatchesUpOnFramesLeftOut) {
    CDirectDrawSurface back;
    ASSERT_EQ(back.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888), 0);
    CTaskManager tasks;
    CMesWinDraw task;
    PlayState play;
    CMesWinDraw::Conditions c;
    bool waiting = true;
    c.waitingForClick = [&] { return waiting; };
    c.play = &play;
    task.Setup(&mw, st.get(), &back, nullptr, c);
    st->waitIcon = 1;
    st->windowSettings[0].frameOn = 1;
    ASSERT_EQ(tasks.Insert(&task, kPriorityMessageWindow), 0);
    int frame = 0;  // frames since the icon first showed
    for (int round = 0; round < 40; ++round) {
        const std::uint32_t due = task.FramesUntilDue(0);
        ASSERT_GE(due, 1u);
        ASSERT_LE(due, 3u);
        tasks.SetFrameStep(due);
        frame += static_cast<int>(due);
        tasks.RunPass(0);
        // The picture of frame `frame` when every frame is drawn: (frame - 1) / 3.
        const std::uint32_t k = static_cast<std::uint32_t>(((frame - 1) / 3) % 15);
        EXPECT_EQ(back.GetPixel(653 + 5, 550 + 5) >> 16, k) << frame;
        // The frame after a change is always the start of a new picture.
        if (round > 0) {
            EXPECT_EQ((frame - 1) % 3, 0) << frame;
        }
    }
    // Without the icon nothing is due; a transition drawing the windows is.
    waiting = false;
    EXPECT_EQ(task.FramesUntilDue(0), CTask::kNoFrameDue);
    play.SetTransitionRunning(true);
    EXPECT_EQ(task.FramesUntilDue(0), 1u);
    tasks.Unlink(&task);
}

TEST_F(MessageWindowTest, PageTraceLine) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("velunar_page_trace_" + std::to_string(std::rand()))).string();
    ASSERT_TRUE(platform::OpenTrace(path));
    std::strcpy(st->windows[0].speakerName, Sjis("ひより").c_str());
    Append("あい");
    Append("\n");
    Append("う{heart}");
    mw.ShowPage(*st, 0, 0, 0, false);
    platform::CloseTrace();
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::remove(path.c_str());
    EXPECT_NE(ss.str().find("PAGE w0 ひより|あい\\nう{heart}\n"), std::string::npos) << ss.str();
}

// A page drawn twice: the second time every glyph comes from the cache.
TEST_F(MessageWindowTest, RerenderDoesNotCallFreeType) {
    sys->m_AntiAlias = 1;
    sys->m_Outline = 1;
    sys->m_Shadow = 1;
    AddRuby("ふりがな", 4);
    Append("再描画の試験です。漢字と仮名をまぜたページ");
    CDirectDrawSurface& layer = mw.LayerPicture(3);
    mw.Render(layer, st->windows[0], 0, 0, true, false);
    const std::uint64_t after = platform::FontService::Instance().RenderCount();
    mw.Render(layer, st->windows[0], 0, 0, true, false);
    EXPECT_EQ(platform::FontService::Instance().RenderCount(), after);
    EXPECT_GT(CountAlpha(layer, 0, 0, 600, 40), 500);
}

// The window clears its canvases by the rectangles it drew: whatever an
// earlier page left (ruby, shadow, an icon, drawn at an offset) is gone when
// a shorter page is rendered, revealed or the window is cleared, and a layer
// that became a colour picture is cleared whole.
TEST_F(MessageWindowTest, LaterPagesLeaveNothingOfEarlierOnes) {
    sys->m_AntiAlias = 1;
    sys->m_Outline = 1;
    sys->m_Shadow = 1;
    CDirectDrawSurface& layer = mw.LayerPicture(3);
    auto pageA = [&] {
        std::memset(&st->windows[0], 0, sizeof(WindowTextRecord));
        st->windows[0].speakerIndex = -1;
        AddRuby("ふりがな", 4);
        Append("長いページです。{heart}と影とルビ、そして二行目の文字がここまで続きます\n三行目");
    };
    auto pageB = [&] {
        std::memset(&st->windows[0], 0, sizeof(WindowTextRecord));
        st->windows[0].speakerIndex = -1;
        Append("短い");
    };
    // What page B looks like on a canvas that is not the window's (cleared whole).
    auto freshB = [&](int w, int h) {
        auto s = std::make_unique<CDirectDrawSurface>();
        EXPECT_EQ(s->Create(w, h, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888), 0);
        s->Fill(0, 0, w, h, 9, 9, 9);
        s->Alpha().Fill(77);
        mw.Render(*s, st->windows[0], 0, 0, true, false);
        return s;
    };
    auto same = [](const CDirectDrawSurface& a, const CDirectDrawSurface& b) {
        if (!gfxtest::SamePixels(a, b)) return false;
        for (int y = 0; y < a.Height(); ++y)
            if (std::memcmp(a.Alpha().Row(y), b.Alpha().Row(y), static_cast<std::size_t>(a.Width())) != 0)
                return false;
        return true;
    };

    pageA();
    mw.Render(layer, st->windows[0], 30, 20, true, false);
    ASSERT_GT(CountAlpha(layer, 300, 20, 500, 120), 200);  // the far end of A's first two lines
    int red = 0;  // the icon (stretched, so nearly pure red)
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 800; ++x) {
            const std::uint32_t p = layer.GetPixel(x, y);
            red += (p >> 16) >= 0xF0 && (p & 0xFFFF) == 0;
        }
    ASSERT_GT(red, 50);
    pageB();
    mw.Render(layer, st->windows[0], 0, 0, true, false);
    EXPECT_TRUE(same(layer, *freshB(800, 600)));

    // A reveal over page A, and a second reveal over the first.
    sys->m_TextSpeed = 1;
    pageA();
    mw.Render(layer, st->windows[0], 30, 20, true, false);
    mw.ShowPage(*st, 0, 0, 1000, false);
    mw.RevealAll();
    pageB();
    mw.ShowPage(*st, 0, 0, 2000, false);
    mw.StepReveal(2030);
    mw.StepReveal(2060);
    EXPECT_EQ(CountAlpha(layer, 60, 0, 740, 600), 0);  // nothing of A while B reveals
    mw.RevealAll();
    const auto b = freshB(800, 600);
    EXPECT_TRUE(same(layer, *b));
    EXPECT_TRUE(same(mw.RevealCanvas(), *b));

    // Cleared: an empty page.
    pageA();
    mw.Render(layer, st->windows[0], 0, 0, true, false);
    std::memset(&st->windows[0], 0, sizeof(WindowTextRecord));
    st->windows[0].speakerIndex = -1;
    mw.ClearWindow(*st, 0);
    EXPECT_EQ(CountAlpha(layer, 0, 0, 800, 600), 0);
    EXPECT_EQ(Count(layer, 0, 0, 800, 600, 0u), 800 * 600);

    // A colour picture in place of the layer: page B leaves none of its grey.
    std::strcpy(st->windowSettings[0].picture, "M_FRAME_A_BASE.BMP");
    Exec("<WinImage M_FRAME_A_BASE.BMP>");
    ASSERT_EQ(layer.Height(), 161);
    ASSERT_EQ(layer.Alpha().At(700, 150), 128);
    pageB();
    mw.Render(layer, st->windows[0], 0, 0, true, false);
    EXPECT_TRUE(same(layer, *freshB(800, 161)));
}

}  // namespace
