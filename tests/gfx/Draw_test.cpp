#include "gfx/Draw.h"

#include <gtest/gtest.h>

#include "core/ErrorLog.h"
#include "gfx/DirectDrawManager.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace {

// A window that only records what it is asked to show.
class FakeWindow : public platform::IWindow {
public:
    bool Create(const platform::WindowOptions&) override { return true; }
    void Destroy() override {}
    HWND Handle() const override { return nullptr; }
    bool IsHeadless() const override { return true; }
    bool PeekMessage(MSG*) override { return false; }
    bool GetMessage(MSG*) override { return false; }
    void PostMessage(UINT, WPARAM, LPARAM) override {}
    void PostQuitMessage(int) override {}
    void Present(const std::uint32_t* pixels, int width, int height, int pitch) override {
        ++presents;
        frame.assign(pixels, pixels + static_cast<std::size_t>(pitch) * height);
        w = width, h = height;
    }
    void PresentChanged(const std::uint32_t* pixels, int width, int height, int pitch, int left,
                        int top, int right, int bottom) override {
        changed = RECT{left, top, right, bottom};
        Present(pixels, width, height, pitch);
    }
    bool SaveSnapshot(const std::string&) const override { return false; }
    void Show() override {}
    void Minimize() override {}
    void BringToFront() override {}
    void SetFullScreen(bool on) override { fullScreen = on, ++switches; }
    bool IsFullScreen() const override { return fullScreen; }
    int DesktopWidth() const override { return desktopWidth; }
    int DesktopHeight() const override { return 1080; }
    void SetCapture() override {}
    void ReleaseCapture() override {}
    void SetCursorPos(int, int) override {}
    void ShowCursor(bool) override {}
    void SetMenu(const std::vector<platform::MenuItem>&) override {}
    bool SetMenuItemEnabled(int, bool) override { return false; }
    bool SetMenuItemChecked(int, bool) override { return false; }
    bool SetMenuItemText(int, const std::string&) override { return false; }
    const platform::MenuItem* FindMenuItem(int) const override { return nullptr; }
    int MessageBox(const std::string&, const std::string&, UINT) override { return IDOK; }

    int presents = 0, switches = 0, w = 0, h = 0, desktopWidth = 1920;
    RECT changed{};
    bool fullScreen = false;
    std::vector<std::uint32_t> frame;
};

TEST(FramePacerTest, SleepsTheRestOfTheFrameAndForgivesLongOverruns) {
    FramePacer p;
    p.SetRate(30, 1000);
    EXPECT_EQ(p.m_Interval, 2184533u);
    EXPECT_EQ(p.Wait(1020), 13u);  // 33 - 20
    // schedule 1033; next period 33 (carry); a 50 ms frame: no sleep, 17 ms over.
    EXPECT_EQ(p.Wait(1033 + 50), 0u);
    // The next deadline is 33 - 17 = 16 or 17 ms away.
    const std::uint32_t next = p.Wait(1083);
    EXPECT_TRUE(next == 16 || next == 17) << next;
    // A 400 ms frame restarts the schedule from now.
    p.SetRate(30, 0);
    EXPECT_EQ(p.Wait(400), 0u);
    EXPECT_EQ(p.m_Schedule, 400u);
    FramePacer idle;
    idle.SetRate(0, 0);
    EXPECT_EQ(idle.Wait(5), 0u);
}

// Frames left out move the schedule as the waits for them would have: the
// frame after them starts where it would have started anyway.
TEST(FramePacerTest, SkippedFramesKeepTheSchedule) {
    for (std::uint32_t skip : {1u, 2u, 29u, 30u, 31u}) {
        FramePacer waited, skipped;
        waited.SetRate(30, 500);
        skipped.SetRate(30, 500);
        std::uint32_t now = 500;
        now += waited.Wait(now);  // one frame so the carry is not at its start
        skipped.Wait(500);
        for (std::uint32_t i = 0; i < skip; ++i) now += waited.Wait(now);
        EXPECT_EQ(skipped.Skip(skip), waited.m_Schedule) << skip;
        EXPECT_EQ(skipped.Wait(now), waited.Wait(now)) << skip;
    }
    FramePacer unpaced;
    unpaced.SetRate(0, 70);
    EXPECT_EQ(unpaced.Skip(5), 70u);
}

TEST(FramePacerTest, FractionsAreCarriedWithoutDrift) {
    FramePacer p;
    p.SetRate(30, 0);
    std::uint32_t now = 0;
    std::vector<std::uint32_t> periods;
    for (int i = 0; i < 3000; ++i) {
        const std::uint32_t before = p.m_Schedule;
        now += p.Wait(now);  // an instant frame: sleep the whole period
        periods.push_back(p.m_Schedule - before);
    }
    // Periods of 33 and 34 ms; frame k ends at floor(k * 2184533 / 65536) ms.
    EXPECT_EQ(periods[0], 33u);
    EXPECT_EQ(periods[3], 34u);
    std::uint64_t sum = 0;
    for (int k = 0; k < 3000; ++k) {
        ASSERT_TRUE(periods[k] == 33 || periods[k] == 34);
        sum += periods[k];
        ASSERT_EQ(sum, static_cast<std::uint64_t>(k + 1) * 2184533u / 65536u);
    }
    // Every 30 consecutive frames take one second, give or take the truncated
    // interval's millisecond.
    for (int k = 0; k + 30 <= 3000; k += 29) {
        std::uint32_t s = 0;
        for (int i = k; i < k + 30; ++i) s += periods[i];
        ASSERT_TRUE(s == 999 || s == 1000) << s;
    }
}

class DrawTest : public testing::TestWithParam<int> {
protected:
    void TearDown() override { DirectDrawManager().Init(nullptr, 0, gfx::kFormat8888); }
};

TEST_P(DrawTest, PresentsTheBackBufferAsRgb) {
    FakeWindow window;
    ListenerList listeners;
    CDraw draw;
    const int format = GetParam();
    ASSERT_EQ(draw.Init(&window, listeners, 32, 16, 0, 2048, format == 0, format == 0 ? gfx::kFormat8888 : format), 1);
    EXPECT_EQ(draw.m_Name, "CDraw::Flip");
    EXPECT_EQ(listeners.Count(), 3);  // the manager, the presentation listener, the back buffer
    EXPECT_TRUE(listeners.IsRegistered(static_cast<CDisplayMode*>(&draw)));
    CDirectDrawSurface& back = draw.BackBuffer();
    EXPECT_EQ(back.Format(), format);
    EXPECT_EQ(back.m_Presented, 1);
    EXPECT_EQ(draw.Pacer().m_Rate, 30);

    back.Fill(2, 3, 4, 5, 0xF8, 0x80, 0x18);
    draw.Present();
    ASSERT_EQ(window.presents, 1);
    ASSERT_EQ(window.w, 32);
    EXPECT_EQ(window.frame[3 * 32 + 2], back.GetPixel(2, 3));
    EXPECT_EQ(window.frame[3 * 32 + 2] & 0xF8F8F8u, 0xF88018u & 0xF8F8F8u);
    EXPECT_EQ(window.frame[0], 0u);
    EXPECT_FALSE(back.HasDirty());
    // In a window a frame that draws nothing presents nothing (DIB mode always presents).
    draw.Present();
    EXPECT_EQ(window.presents, format == 0 ? 2 : 1);
}

TEST_P(DrawTest, FullScreenPresentsEveryFrameAndDeactivationSavesThePicture) {
    FakeWindow window;
    ListenerList listeners;
    CDraw draw;
    const int format = GetParam();
    ASSERT_EQ(draw.Init(&window, listeners, 8, 8, 1, 2048, format == 0, format == 0 ? gfx::kFormat8888 : format), 1);
    EXPECT_TRUE(window.fullScreen);
    EXPECT_EQ(draw.IsFullScreen(), 1);
    draw.Present();
    draw.Present();
    EXPECT_EQ(window.presents, 2);
    draw.BackBuffer().Fill(0, 0, 8, 8, 255, 255, 255);
    listeners.Dispatch(nullptr, WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(window.fullScreen);
    EXPECT_EQ(draw.SavedImage().Row(7)[7 * 3], 255);
    // After a display change the saved picture comes back into the back buffer.
    draw.BackBuffer().Fill(0, 0, 8, 8, 0, 0, 0);
    listeners.Dispatch(nullptr, WM_DISPLAYCHANGE, 0, 0);
    EXPECT_EQ(draw.BackBuffer().GetPixel(4, 4), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Formats, DrawTest,
                         testing::Values(gfx::kFormat8888, gfx::kFormat888, gfx::kFormat565, gfx::kFormat555, 0),
                         [](const testing::TestParamInfo<int>& i) {
                             return i.param == 0 ? std::string("Dib") : "F" + std::to_string(i.param);
                         });

// The window learns which part of the picture changed; after others showed
// pictures in it (a movie) it gets the whole picture again.
TEST(DrawTest2, TheWindowIsToldWhatChanged) {
    FakeWindow window;
    ListenerList listeners;
    CDraw draw;
    ASSERT_EQ(draw.Init(&window, listeners, 16, 8, 0, 2048, 0), 1);
    draw.BackBuffer().ClearDirty();
    draw.BackBuffer().Fill(3, 2, 4, 5, 10, 20, 30);
    draw.Present();
    EXPECT_EQ(window.presents, 1);
    EXPECT_EQ(window.changed.left, 3);
    EXPECT_EQ(window.changed.top, 2);
    EXPECT_EQ(window.changed.right, 7);
    EXPECT_EQ(window.changed.bottom, 7);
    EXPECT_EQ(window.frame[4 * 16 + 5], 0x0A141Eu);
    draw.Present();  // nothing drawn: nothing handed over
    EXPECT_EQ(window.presents, 1);
    draw.SetPresentationSuspended(1);
    draw.SetPresentationSuspended(0);
    draw.BackBuffer().Fill(0, 0, 1, 1, 1, 1, 1);
    draw.Present();
    EXPECT_EQ(window.presents, 2);
    EXPECT_EQ(window.changed.left, 0);
    EXPECT_EQ(window.changed.top, 0);
    EXPECT_EQ(window.changed.right, 16);
    EXPECT_EQ(window.changed.bottom, 8);
}

TEST(DrawTest2, NarrowDesktopKeepsFullScreenAndPaintRepaints) {
    FakeWindow window;
    window.desktopWidth = 800;
    ListenerList listeners;
    CDraw draw;
    ASSERT_EQ(draw.Init(&window, listeners, 800, 600, 0, 2048, 0), 1);
    EXPECT_EQ(draw.SetFullScreen(0), 0);
    EXPECT_TRUE(window.fullScreen);
    EXPECT_EQ(CDraw::Instance(), &draw);
    platform::SetVirtualClock(true);
    listeners.Dispatch(nullptr, WM_PAINT, 0, 0);  // the back buffer repaints through Flip
    platform::SetVirtualClock(false);
    EXPECT_EQ(draw.PresentCount(), 1);
    draw.SetPresentationSuspended(1);
    struct Hook : PresentHook {
        int calls = 0;
        void Call() override { ++calls; }
    } hook;
    draw.SetPresentHook(&hook);
    platform::SetVirtualClock(true);
    draw.Flip();
    platform::SetVirtualClock(false);
    EXPECT_EQ(hook.calls, 1);
    EXPECT_EQ(draw.PresentCount(), 1);
}

}  // namespace
