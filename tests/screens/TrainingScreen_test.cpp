/*
 * Checks a screen that either offers training commands or shows the result of one. The first three
 * tests call the free rule functions directly: item to number, position to item, and variable
 * store to values. The fixture then runs the screen itself inside a task manager. Open puts it up,
 * Frame moves it one step and mouse messages reach it through the listener list. The outcome is
 * read back from SEL_PID, the back buffer, the recorded fades and the waiter link.
 */
#include "screens/TrainingScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ListenerList.h"
#include "core/TaskManager.h"
#include "gfx/PixelFormat.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "save/SystemData.h"
#include "script/VariableStore.h"
#include "support/FakeScreenHost.h"

namespace {

// Packs a position the way mouse messages carry it in LPARAM: y in the high word, x in the low 16
// bits. The mask keeps the sign bits of a negative x out of the y half.
LPARAM Point(int x, int y) { return static_cast<LPARAM>((y << 16) | (x & 0xFFFF)); }

TEST(TrainingRules, SelPidOfEachItem) {
    // Indexed by item. The command numbers have no 2, so items 1 and 2 give 0 and 1, while from 3
    // to 10 item and number agree. Item 11 is no choice, and the end button, item 12, gives 11.
    const int expected[13] = {-1, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, -1, 11};
    for (int item = 0; item <= 12; ++item) EXPECT_EQ(TrainingSelPid(item), expected[item]) << item;
    EXPECT_EQ(TrainingSelPid(13), -1);
}

TEST(TrainingRules, HitBandsAreOpenAndOnlyOfferedRowsCount) {
    int all[10];
    for (int& c : all) c = 1;
    struct Case {
        int x, y, item;
    };
    // Points are picked on both sides of the edges. Row 1 takes y 162 to 174 and x 475 to 563, so
    // 161, 175, 474 and 564 miss it. Gaps between rows, such as y 175 and 176, give 0. The end
    // button is larger: x 439 to 567, y 373 to 407.
    const Case cases[] = {
        {500, 168, 1},  {500, 161, 0}, {500, 162, 1}, {500, 174, 1}, {500, 175, 0}, {500, 176, 0},
        {500, 177, 2},  {500, 191, 2}, {500, 200, 0}, {500, 217, 3}, {500, 224, 0}, {500, 225, 4},
        {500, 250, 5},  {500, 265, 6}, {500, 280, 7}, {500, 296, 8}, {500, 313, 9}, {500, 330, 10},
        {500, 336, 0},  {474, 168, 0}, {475, 168, 1}, {563, 168, 1}, {564, 168, 0}, {439, 373, 12},
        {567, 407, 12}, {438, 390, 0}, {568, 390, 0}, {500, 372, 0}, {500, 408, 0}, {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrainingHitTest(c.x, c.y, all), c.item) << c.x << "," << c.y;

    int some[10] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 2};  // only row 3 (2 is not "offered")
    EXPECT_EQ(TrainingHitTest(500, 168, some), 0);
    EXPECT_EQ(TrainingHitTest(500, 217, some), 3);
    EXPECT_EQ(TrainingHitTest(500, 330, some), 0);
    // The end button is hit whatever the array says, so the player can leave when no row is
    // offered.
    EXPECT_EQ(TrainingHitTest(500, 390, some), 12);
}

// The variables of the training interludes, as the table defines them.
void DefineTrainingVariables(VariableStore& vars) {
    int i = 0;
    auto def = [&](const std::string& utf8, int value) {
        ASSERT_TRUE(vars.Define(i++, Sjis(utf8), value, -9999, 9999)) << utf8;
    };
    def("SEL_CID", 0);
    def("SEL_PID", -1);
    def("日付", 815);
    for (const char* set : {"A", "B", "C"}) {
        for (const char* n : {"00", "01", "03", "04", "05", "06", "07", "08", "09", "10"})
            def(std::string(set) + "_" + n + "_CMD", 0);
        for (const char* p : {"体力", "精神", "愛情", "肉欲", "忠誠", "技術"})
            def(std::string(set) + "_" + p, 0);
    }
    def("M_体力", 0);
    def("FM_体力", 0);
    for (const char* p : {"体力", "精神", "愛情", "肉欲", "忠誠", "技術"})
        def(std::string("FH_") + p, 0);
}

// The names are written in UTF-8 and looked up in Shift-JIS. A failure here returns from this
// helper, not from the calling test.
void SetVar(VariableStore& vars, const char* utf8, int value) {
    ASSERT_TRUE(vars.Set(Sjis(utf8), value)) << utf8;
}

TEST(TrainingRules, ValuesComeFromTheSetOfSelCid) {
    VariableStore vars;
    DefineTrainingVariables(vars);
    SetVar(vars, "M_体力", 40);
    SetVar(vars, "A_体力", 11);
    SetVar(vars, "B_体力", 21);
    SetVar(vars, "B_技術", 26);
    SetVar(vars, "B_03_CMD", 1);
    SetVar(vars, "B_10_CMD", 2);  // only 1 offers a command
    SetVar(vars, "A_00_CMD", 1);
    SetVar(vars, "FM_体力", 55);
    SetVar(vars, "FH_技術", 20);

    SetVar(vars, "SEL_CID", 1);
    TrainingValues v = ReadTrainingValues(vars, false);
    EXPECT_EQ(std::vector<int>(v.commands, v.commands + 10),
              (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>(v.current, v.current + 7),
              (std::vector<int>{40, 21, 0, 0, 0, 0, 26}));
    EXPECT_EQ(std::vector<int>(v.before, v.before + 7),
              std::vector<int>(v.current, v.current + 7));  // command mode: no change

    v = ReadTrainingValues(vars, true);
    // In result mode the old values come from FM_体力 for index 0 and the FH_ variables for 1 to 6;
    // those left unset read as 0.
    EXPECT_EQ(std::vector<int>(v.before, v.before + 7), (std::vector<int>{55, 0, 0, 0, 0, 0, 20}));

    SetVar(vars, "SEL_CID", 0);
    v = ReadTrainingValues(vars, false);
    EXPECT_EQ(v.commands[0], 1);
    EXPECT_EQ(v.current[1], 11);

    for (int cid : {3, -1}) {
        SetVar(vars, "SEL_CID", cid);
        v = ReadTrainingValues(vars, false);
        for (int c : v.commands) EXPECT_EQ(c, 0) << cid;
        EXPECT_EQ(v.current[0], 40);  // M_体力 does not depend on the set
        for (int i = 1; i < 7; ++i) EXPECT_EQ(v.current[i], 0) << cid;
    }
}

// Holds the surroundings of one screen. services_ points at the other members, and a test's screen
// is a local built on it, so the screen goes away before what it points to.
class TrainingScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Time now moves by AdvanceFrame in Frame, which lets the tests count frames exactly
        // however fast the machine is. TearDown switches this off for the tests that follow.
        platform::SetVirtualClock(true);
        ASSERT_EQ(back_.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888),
                  0);
        // This colour is 0x0A141E, the value looked for later wherever the underlying screen must
        // show.
        back_.Fill(0, 0, 800, 600, 10, 20, 30);
        std::memset(data_.get(), 0, sizeof(SystemData));
        data_->m_WindowColor[0] = 200;
        data_->m_WindowAlpha = 255;
        DefineTrainingVariables(vars_);
        services_.tasks = &tasks_;
        services_.listeners = &listeners_;
        services_.backBuffer = &back_;
        services_.system = data_.get();
        services_.variables = &vars_;
        services_.play = &play_;
        services_.host = &host_;
        // Stands in for the fade: it notes the length, copies the target picture over at once and
        // resets the waiter, so a 500 ms fade is finished within the same call.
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
    // Gives the number of the frame in which the screen went inactive, counted from 1, or -1 if it
    // is still up after n frames.
    int FramesToEnd(CTrainingScreen& screen, int n) {
        for (int i = 1; i <= n; ++i) {
            Frame();
            if (!screen.IsActive()) return i;
        }
        return -1;
    }
    // The move comes first because the choice is taken from the hovered item; a button release
    // with nothing hovered chooses nothing.
    void Click(int x, int y) {
        listeners_.Dispatch(nullptr, WM_MOUSEMOVE, 0, Point(x, y));
        listeners_.Dispatch(nullptr, WM_LBUTTONDOWN, 0, Point(x, y));
        listeners_.Dispatch(nullptr, WM_LBUTTONUP, 0, Point(x, y));
    }
    int Var(const char* utf8) const { return vars_.Get(Sjis(utf8)); }
    std::uint32_t Pixel(int x, int y) const { return back_.GetPixel(x, y) & 0xFFFFFF; }

    CTaskManager tasks_;
    ListenerList listeners_;
    CDirectDrawSurface back_;
    std::unique_ptr<SystemData> data_ = std::make_unique<SystemData>();
    VariableStore vars_;
    PlayState play_;
    FakeScreenHost host_;
    ScreenServices services_;
    TaskLink waiter_;
    std::vector<int> fades_;
};

TEST_F(TrainingScreenTest, ACommandRowOfTheSetWritesItsNumber) {
    SetVar(vars_, "SEL_CID", 1);
    SetVar(vars_, "B_03_CMD", 1);
    CTrainingScreen screen(services_, nullptr);
    ASSERT_TRUE(screen.Open(kTrainingModeCommand, &waiter_));
    EXPECT_FALSE(screen.Open(kTrainingModeCommand, &waiter_));  // already up
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(screen.State(), 4);
    EXPECT_EQ(fades_, std::vector<int>{500});
    // The page: the window colour behind the parameter column, the screen elsewhere.
    EXPECT_EQ(Pixel(140, 300), 0xC80000u);
    EXPECT_EQ(Pixel(300, 500), 0x0A141Eu);
    EXPECT_EQ(screen.NumberText(1), "  0");

    listeners_.Dispatch(nullptr, WM_MOUSEMOVE, 0, Point(500, 217));
    EXPECT_EQ(screen.Hovered(), 3);
    listeners_.Dispatch(nullptr, WM_MOUSEMOVE, 0, Point(500, 168));  // row 1 is not offered
    EXPECT_EQ(screen.Hovered(), 0);
    listeners_.Dispatch(nullptr, WM_LBUTTONUP, 0, Point(500, 168));
    Frame();
    EXPECT_EQ(screen.State(), 4);  // nothing hovered: no choice
    Click(500, 217);
    // If this move still counted, the hover would be on the end button and SEL_PID would become 11
    // rather than 3.
    listeners_.Dispatch(nullptr, WM_MOUSEMOVE, 0, Point(500, 390));  // after the choice: ignored
    EXPECT_EQ(FramesToEnd(screen, 10), 2);
    EXPECT_EQ(Var("SEL_PID"), 3);
    EXPECT_EQ(fades_, (std::vector<int>{500, 500}));
    EXPECT_TRUE(waiter_.IsReset());
    EXPECT_EQ(Pixel(140, 300), 0x0A141Eu);  // the screen as it was
}

TEST_F(TrainingScreenTest, WithNoCommandOnlyTheEndButtonChooses) {
    CTrainingScreen screen(services_, nullptr);
    ASSERT_TRUE(screen.Open(kTrainingModeCommand, &waiter_));
    for (int i = 0; i < 3; ++i) Frame();
    for (int y : {168, 184, 217, 230, 250, 265, 280, 296, 313, 330}) Click(500, y);
    Frame();
    EXPECT_EQ(screen.State(), 4);
    EXPECT_EQ(Var("SEL_PID"), -1);
    Click(500, 390);
    EXPECT_EQ(FramesToEnd(screen, 10), 2);
    EXPECT_EQ(Var("SEL_PID"), 11);
}

TEST_F(TrainingScreenTest, ResultBlinksTheChangeAndClosesAfterFourTicks) {
    SetVar(vars_, "M_体力", 40);
    SetVar(vars_, "FM_体力", 55);
    // The change shown is current minus before, 40 - 55 = -15. SEL_PID starts at 7 so that a stray
    // write would be seen.
    SetVar(vars_, "SEL_PID", 7);
    CTrainingScreen screen(services_, nullptr);
    ASSERT_TRUE(screen.Open(kTrainingModeResult, &waiter_));
    Frame();  // compose
    Frame();  // fade in
    EXPECT_EQ(screen.State(), 3);
    listeners_.Dispatch(nullptr, WM_MOUSEMOVE, 0, Point(500, 390));  // over the end button
    std::vector<std::string> shown;
    int frames = 0;
    while (screen.IsActive() && frames < 100) {
        // Sampled before the frame runs and stored only when it differs, so the list holds the
        // blink phases and not one entry per frame.
        const std::string t = screen.NumberText(0);
        if (shown.empty() || shown.back() != t) shown.push_back(t);
        Frame();
        ++frames;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"", "-15", "", "-15", ""}));
    // Four ticks of a little over 300 ms (10 frames each), then the fade back.
    EXPECT_GE(frames, 40);
    EXPECT_LE(frames, 43);
    EXPECT_EQ(Var("SEL_PID"), 7);  // the result display chooses nothing
    EXPECT_TRUE(waiter_.IsReset());

    // A click ends it sooner.
    waiter_.Clear();
    ASSERT_TRUE(screen.Open(kTrainingModeResult, &waiter_));
    Frame();
    Frame();
    Frame();
    listeners_.Dispatch(nullptr, WM_LBUTTONUP, 0, Point(10, 10));
    EXPECT_EQ(FramesToEnd(screen, 10), 3);
}

TEST_F(TrainingScreenTest, TheNoTransitionSettingMakesEverythingInstant) {
    data_->m_NoScreenTransition = 1;
    SetVar(vars_, "A_01_CMD", 1);
    CTrainingScreen screen(services_, nullptr);
    ASSERT_TRUE(screen.Open(kTrainingModeResult, &waiter_));
    EXPECT_EQ(FramesToEnd(screen, 10), 5);  // compose, page, one display frame, back, close
    EXPECT_TRUE(fades_.empty());

    ASSERT_TRUE(screen.Open(kTrainingModeCommand, &waiter_));
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(screen.State(), 4);  // the choice still waits for the player
    // Item 2 is command 01 of set A, since SEL_CID is still 0, and so SEL_PID becomes 1.
    Click(500, 184);
    EXPECT_EQ(FramesToEnd(screen, 10), 2);
    EXPECT_EQ(Var("SEL_PID"), 1);
    EXPECT_TRUE(fades_.empty());
}

}  // namespace
