/*
 * Checks the split of a date value into month, day, weekday and text, then the page that shows it
 * between two fades. The page runs as a task: Show starts it, frames are stepped on a virtual
 * clock, and the waiter link is reset when it has ended. The fake host finishes a fade at once and
 * notes its length, so the list of fades tells which ones were asked for.
 */
#include "screens/DateScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ListenerList.h"
#include "core/TaskManager.h"
#include "gfx/PixelFormat.h"
#include "platform/Clock.h"
#include "save/SystemData.h"
#include "support/FakeScreenHost.h"
#include "text/TextRenderer.h"

namespace {

TEST(DateText, MonthDayAndWeekdayFromTheDateValue) {
    struct Case {
        int value;
        int month, day, weekday;
        const char* text;
        const char* name;
    };
    // The value is month * 100 + day, so 815 is month 8, day 15. August 1 is weekday 0 (Sunday),
    // which makes August 31 (31 - 1) mod 7 = 2. Month and day are padded to two places with a
    // space.
    const Case cases[] = {
        {815, 8, 15, 0, " 8月15日", "日曜日"}, {902, 9, 2, 4, " 9月 2日", "木曜日"},
        {801, 8, 1, 0, " 8月 1日", "日曜日"},  {831, 8, 31, 2, " 8月31日", "火曜日"},
        {905, 9, 5, 0, " 9月 5日", "日曜日"},  {1224, 12, 24, 0, "12月24日", "日曜日"},
        {800, 8, 0, 6, " 8月 0日", "土曜日"},  // day 0: (0 - 1) mod 7 stays in the week
    };
    for (const Case& c : cases) {
        // Started at -1 so that an output left unset fails the check.
        int month = -1, day = -1, weekday = -1;
        DateFromValue(c.value, month, day, weekday);
        EXPECT_EQ(month, c.month) << c.value;
        EXPECT_EQ(day, c.day) << c.value;
        EXPECT_EQ(weekday, c.weekday) << c.value;
        EXPECT_EQ(DateText(month, day), c.text);
        EXPECT_STREQ(DateWeekdayName(weekday), c.name);
    }
    EXPECT_STREQ(DateWeekdayName(7), "");
    EXPECT_STREQ(DateWeekdayName(-1), "");
}

class DateScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The virtual clock is a global switch, so TearDown has to turn it off again for other
        // tests.
        platform::SetVirtualClock(true);
        ASSERT_EQ(back_.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888),
                  0);
        back_.Fill(0, 0, 800, 600, 10, 20, 30);
        std::memset(data_.get(), 0, sizeof(SystemData));
        services_.tasks = &tasks_;
        services_.listeners = &listeners_;
        services_.backBuffer = &back_;
        services_.system = data_.get();
        services_.play = &play_;
        services_.host = &host_;
        // Puts the target picture on the screen, notes the duration and resets the waiter in the
        // same call. The page waits for that reset before it goes on.
        host_.crossFade = [this](CDirectDrawSurface&, CDirectDrawSurface& after, int ms,
                                 TaskLink* waiter) {
            fades_.push_back(ms);
            back_.Blit(0, 0, 800, 600, after, 0, 0, 0);
            waiter->SetReset(1);
        };
        waiter_.Clear();
    }
    void TearDown() override { platform::SetVirtualClock(false); }
    void Frame() {
        tasks_.RunFrame();
        platform::AdvanceFrame();
    }
    // Frames until the page has ended (at most n).
    int FramesToEnd(CDateScreen& date, int n) {
        for (int i = 1; i <= n; ++i) {
            Frame();
            if (!date.IsActive()) return i;
        }
        return -1;
    }
    std::uint32_t Pixel(int x, int y) const { return back_.GetPixel(x, y) & 0xFFFFFF; }

    CTaskManager tasks_;
    ListenerList listeners_;
    CDirectDrawSurface back_;
    std::unique_ptr<SystemData> data_ = std::make_unique<SystemData>();
    PlayState play_;
    FakeScreenHost host_;
    ScreenServices services_;
    TaskLink waiter_;
    std::vector<int> fades_;
};

TEST_F(DateScreenTest, FadesToTheWhitePageWaitsASecondAndFadesBack) {
    CTextRenderer text;
    // The ink checks run only if the font could be set up; the timing and the fades are checked in
    // either case.
    const bool font = text.Init() == 1;
    CDateScreen date(services_, &text);
    ASSERT_TRUE(date.Show(8, 15, 0, true, &waiter_));
    EXPECT_TRUE(date.IsActive());
    Frame();  // 0 -> 1
    Frame();  // the page, faded in
    EXPECT_EQ(fades_, std::vector<int>{1000});
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFu);
    if (font) {
        // Black ink where " 8月" and the weekday name are drawn.
        int ink = 0;
        for (int y = 180; y < 228; ++y)
            for (int x = 264; x < 360; ++x)
                ink += (date.Page().GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? 0 : 1;
        EXPECT_GT(ink, 100);
        int left = 0;
        for (int y = 180; y < 228; ++y)
            for (int x = 240; x < 264; ++x)
                left += (date.Page().GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? 0 : 1;
        EXPECT_EQ(left, 0);  // the padding space of " 8" draws nothing
    }
    // About a second at 30 frames per second, then the fade back and the end.
    const int frames = FramesToEnd(date, 60);
    // One second is about 30 frames; the range leaves room for the steps around the pause.
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 34);
    EXPECT_EQ(fades_, (std::vector<int>{1000, 1000}));
    EXPECT_TRUE(waiter_.IsReset());
    EXPECT_EQ(Pixel(10, 10), 0x0A141Eu);  // the screen as it was
}

TEST_F(DateScreenTest, AClickEndsThePauseAndSkippingShowsNoFades) {
    CDateScreen date(services_, nullptr);
    // The fourth argument picks the page colour: true gave white above, false gives black. Without
    // a text renderer the page still runs.
    ASSERT_TRUE(date.Show(9, 2, 4, false, &waiter_));
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(date.State(), 3);
    EXPECT_EQ(Pixel(10, 10), 0u);  // black page
    // The button release cuts the pause short: 3 frames to the end instead of about 30.
    listeners_.Dispatch(nullptr, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(FramesToEnd(date, 10), 3);

    // Skipping: no fades, no pause.
    fades_.clear();
    // The first showing left the waiter reset; without clearing it the later check would pass by
    // itself.
    waiter_.Clear();
    play_.SetSkipping(true, false);
    ASSERT_TRUE(date.Show(9, 2, 4, false, &waiter_));
    EXPECT_LE(FramesToEnd(date, 10), 6);
    EXPECT_TRUE(fades_.empty());
    EXPECT_TRUE(waiter_.IsReset());

    // The no-transition setting does the same.
    play_.SetSkipping(false, false);
    // Skipping was switched off just before, so the missing fades here are due to this setting
    // alone.
    data_->m_NoScreenTransition = 1;
    ASSERT_TRUE(date.Show(8, 1, 0, true, &waiter_));
    EXPECT_LE(FramesToEnd(date, 10), 6);
    EXPECT_TRUE(fades_.empty());
}

}  // namespace
