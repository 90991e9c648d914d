/*
 * Checks the extras screen with its gallery, replay and music modes. The first tests cover its
 * layout functions: record numbers, the conditions for tracks and the hit areas. The rest open the
 * whole screen on small made-up tables and pictures, send window messages to its listeners and
 * step frames, then read back states, fades and menu entries. The seen flags in the system data
 * and the script variables decide what is unlocked. Fades end at once in the fake host, and the
 * waiter link is reset when the screen closes.
 */
#include "screens/ExtrasScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ListenerList.h"
#include "core/MenuCommands.h"
#include "core/TaskManager.h"
#include "gfx/GfxTestUtil.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/ScriptedInput.h"
#include "platform/Window.h"
#include "res/ExtrasTables.h"
#include "save/SystemData.h"
#include "script/VariableStore.h"
#include "sound/SoundChannels.h"
#include "support/FakeScreenHost.h"

namespace {

TEST(ExtrasLayout, RecordIndexes) {
    const struct {
        int character, page, slot, gallery;
    } cases[] = {
        {0, 0, 0, 0},  {0, 2, 15, 47}, {1, 0, 0, 48},   {1, 0, 15, 63},
        {2, 0, 0, 96}, {4, 0, 5, 165}, {5, 2, 15, 223}, {4, 1, 0, -1},
        {0, 3, 0, -1}, {0, 0, 16, -1}, {6, 0, 0, -1},   {-1, 0, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtrasGalleryIndex(c.character, c.page, c.slot), c.gallery)
            << c.character << " " << c.page << " " << c.slot;
    // Replay scenes have one page of 16 for each character, so 5 and 15 give 5 * 16 + 15 = 95.
    EXPECT_EQ(ExtrasReplayIndex(1, 0), 16);
    EXPECT_EQ(ExtrasReplayIndex(5, 15), 95);
    EXPECT_EQ(ExtrasReplayIndex(5, 16), -1);
}

TEST(ExtrasLayout, TracksOpenByTheEndingFlags) {
    VariableStore vars;
    const char* flags[] = {"g_UD_END",     "g_CF_END", "g_H_LUSEN_END", "g_UF_END",
                           "g_H_TEPA_END", "g_CD_END", "g_H_RANO_END"};
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(vars.Define(i, flags[i], 0, 0, 1));
    // Tracks 0 to 26 are open with all flags at 0; the last three need an ending.
    EXPECT_TRUE(ExtrasTrackUnlocked(0, vars));
    EXPECT_TRUE(ExtrasTrackUnlocked(26, vars));
    for (int t : {27, 28, 29}) EXPECT_FALSE(ExtrasTrackUnlocked(t, vars)) << t;
    const struct {
        const char* flag;
        int opens;
    } cases[] = {{"g_UD_END", 27}, {"g_CF_END", 27},     {"g_H_LUSEN_END", 27}, {"g_UF_END", 28},
                 {"g_CD_END", 28}, {"g_H_TEPA_END", 28}, {"g_H_RANO_END", 29}};
    // Each flag is set alone and cleared again, which shows that one ending is enough and that it
    // opens no other track. Track 27 has three such flags, 28 has three and 29 has one.
    for (const auto& c : cases) {
        ASSERT_TRUE(vars.Set(c.flag, 1));
        for (int t : {27, 28, 29})
            EXPECT_EQ(ExtrasTrackUnlocked(t, vars), t == c.opens) << c.flag << " " << t;
        ASSERT_TRUE(vars.Set(c.flag, 0));
    }
    EXPECT_FALSE(ExtrasTrackUnlocked(30, vars));
}

TEST(ExtrasLayout, HitTest) {
    // One bit for each of the 30 tracks. The music table below is built with bit 29 cleared, which
    // closes the last track.
    const std::uint32_t all = (1u << 30) - 1;
    const ButtonTable gallery = ExtrasButtons(kExtrasGallery, 3, all);
    const ButtonTable music = ExtrasButtons(kExtrasMusic, 1, all & ~(1u << 29));
    const struct {
        const ButtonTable* table;
        int x, y, item;
    } cases[] = {
        {&gallery, 20, 67, kExtrasItemSlot},
        {&gallery, 139, 156, kExtrasItemSlot},
        {&gallery, 140, 100, 0},  // between the slots
        {&gallery, 413, 358, kExtrasItemSlot + 15},
        {&gallery, 20, 458, 1},
        {&gallery, 84, 540, 1},
        {&gallery, 85, 500, 2},
        {&gallery, 443, 458, 6},
        {&gallery, 508, 500, 0},
        {&gallery, 32, 551, 7},
        {&gallery, 111, 600, 8},
        {&gallery, 112, 560, 9},
        {&gallery, 152, 560, 0},  // a fourth page button only with four pages
        {&gallery, 440, 560, 0},  // the current mode's button does nothing
        {&gallery, 320, 544, kExtrasItemMusic},
        {&gallery, 560, 544, kExtrasItemReplay},
        {&gallery, 799, 599, kExtrasItemBack},
        {&music, 40, 117, kExtrasItemTrack},
        {&music, 279, 153, kExtrasItemTrack},
        {&music, 280, 117, kExtrasItemTrack + 10},
        {&music, 520, 117 + 37 * 8, kExtrasItemTrack + 28},
        {&music, 520, 117 + 37 * 9, 0},  // track 30 is closed
        {&music, 50, 500, 0},            // no tabs in the music room
        {&music, 32, 560, 0},            // nor page buttons
        {&music, 440, 560, kExtrasItemGallery},
        {&music, 320, 560, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.table->At(c.x, c.y), c.item)
            << (c.table == &music ? "music " : "gallery ") << c.x << "," << c.y;
}

class ExtrasScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetVirtualClock(true);
        ASSERT_EQ(back_.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888),
                  0);
        std::memset(data_.get(), 0, sizeof(SystemData));
        // Gallery: records 0-63, record 48 (character 2, page 0, slot 0) is
        // "first, p1, x, p2"; 49 lists a picture never seen first; 50 is "x".
        std::string cg = "count=64\r\n";
        for (int i = 0; i < 64; ++i)
            cg += "cg" + std::to_string(i) + "=0,q" + std::to_string(i) + "\r\n";
        // These lines are put in front of the generated ones, which define the same three keys
        // again; the first definition of a key counts. The generated q pictures are not in the
        // archive, so the other slots stay locked.
        cg = "cg48=0,p1,x,p2\r\ncg49=0,p3,p1\r\ncg50=0,x\r\n" + cg;
        tables_.ParseGallery(cg);
        // The table text is Shift-JIS. The sign before the script name is read as the slot's
        // marker and is not part of the name.
        tables_.ParseReplay(Sjis("count=2\r\nmem0=○scene_a,g_MEM_A\r\nmem1=×scene_b,g_MEM_B\r\n"));
        std::string bgm = "count=30\r\n";
        for (int i = 0; i < 30; ++i)
            bgm += "bgm" + std::to_string(i) + "=t" + std::to_string(i) + "\r\n";
        tables_.ParseMusic(bgm);
        for (const char* p : {"p1.bmp", "p2.bmp", "p3.bmp", "x.bmp"})
            pictures_.members[p] =
                gfxtest::MakeBmp(8, 8, 24, false, [](int, int) { return 0xFF808080u; });
        // The numbers are indexes into m_SeenPictures. Entry 12, p3, is left out below and so
        // counts as never seen.
        entries_ = {{"p1.bmp", 10}, {"p2.bmp", 11}, {"p3.bmp", 12}, {"x.bmp", 13}};
        data_->m_SeenPictures[10] = data_->m_SeenPictures[11] = data_->m_SeenPictures[13] = 1;
        ASSERT_TRUE(vars_.Define(0, "g_MEM_A", 0, 0, 1));
        ASSERT_TRUE(vars_.Define(1, "g_MEM_B", 0, 0, 1));
        ASSERT_TRUE(vars_.Define(2, "g_H_RANO_END", 0, 0, 1));
        services_.tasks = &tasks_;
        services_.listeners = &listeners_;
        services_.pictures = &pictures_;
        services_.backBuffer = &back_;
        services_.system = data_.get();
        services_.variables = &vars_;
        services_.channels = &channels_;
        services_.host = &host_;
        // A fade ends at once on the picture it leads to.
        host_.crossFade = [this](CDirectDrawSurface&, CDirectDrawSurface& after, int ms,
                                 TaskLink* waiter) {
            back_.Blit(0, 0, 800, 600, after, 0, 0, 0);
            fades_.push_back(ms);
            // This reset tells the screen that the fade is over, so it can go on in a later frame.
            waiter->SetReset(1);
        };
        screen_ = std::make_unique<CExtrasScreen>(services_);
        CExtrasScreen::Links links;
        links.tables = &tables_;
        // Looks the name up at the time of the call, so a test may add pictures after SetUp.
        // Unknown names give -1.
        links.pictureEntry = [this](const char* name) {
            auto it = entries_.find(name);
            return it == entries_.end() ? -1 : it->second;
        };
        // Notes the script name and reports a successful start without running anything.
        links.startReplay = [this](const char* script) {
            replays_.push_back(script);
            return true;
        };
        screen_->SetLinks(links);
    }
    void TearDown() override {
        // The scripted input is a global pointer to a member of this fixture, so it must be taken
        // away before the fixture is destroyed.
        platform::SetScriptedInput(nullptr);
        platform::SetVirtualClock(false);
    }
    void Frame() {
        tasks_.RunFrame();
        platform::AdvanceFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Send(UINT message, int x, int y) {
        listeners_.Dispatch(nullptr, message, 0, MAKELPARAM(x, y));
    }
    // Sends move, press and release at the same point, then gives the screen time to react.
    void Click(int x, int y) {
        Send(WM_MOUSEMOVE, x, y);
        Send(WM_LBUTTONDOWN, x, y);
        Send(WM_LBUTTONUP, x, y);
        Frames(2);  // the action, then the end of its fade
    }
    // Must be called before the request that asks the question. The answers are used up in order,
    // one for each question.
    void Answer(const char* script) {
        std::string error;
        ASSERT_TRUE(input_.Parse(script, error)) << error;
        platform::SetScriptedInput(&input_);
    }
    // Tabs count from 0 here and are 65 pixels wide: tab 1 is clicked at x = 95, inside its 85 to
    // 149. The leading frames let the opening fade end first.
    void OpenOnCharacter(int tab) {
        ASSERT_TRUE(screen_->Open(kExtrasFromTitle, &waiter_));
        Frames(2);
        Click(20 + 65 * tab + 10, 500);
        ASSERT_EQ(screen_->Character(), tab);
    }

    CTaskManager tasks_;
    ListenerList listeners_;
    CDirectDrawSurface back_;
    gfxtest::MemorySource pictures_;
    std::unique_ptr<SystemData> data_ = std::make_unique<SystemData>();
    VariableStore vars_;
    CSoundChannels channels_{nullptr, nullptr};
    FakeScreenHost host_;
    ScreenServices services_;
    ExtrasTables tables_;
    std::map<std::string, int> entries_;
    std::vector<std::string> replays_;
    std::unique_ptr<CExtrasScreen> screen_;
    std::vector<int> fades_;
    TaskLink waiter_;
    platform::ScriptedInput input_;
};

TEST_F(ExtrasScreenTest, OpensOnTheGalleryFromTheTitle) {
    ASSERT_TRUE(screen_->Open(kExtrasFromTitle, &waiter_));
    EXPECT_TRUE(screen_->IsActive());
    // State 2 is the list and 3 the viewer. The list state is reached within Open, before any
    // frame has run.
    EXPECT_EQ(screen_->State(), 2);
    EXPECT_EQ(screen_->Mode(), kExtrasGallery);
    EXPECT_EQ(fades_, std::vector<int>{1000});
    // In the menu 1 means available. While the extras are open only the way back to the title is;
    // saving, loading and system settings are not.
    EXPECT_EQ(host_.menu[kMenuTitle], 1);
    for (int id : {kMenuSave, kMenuLoad, kMenuSystem}) EXPECT_EQ(host_.menu[id], 0) << id;
    EXPECT_FALSE(screen_->Open(kExtrasFromTitle, &waiter_)) << "already open";
}

// Character 2 page 0 holds records 48-63: the slot states come from those
// records, and viewing slot 0 shows record 48's "p1, x, p2" as p1 and p2 (the
// archive has no x).
TEST_F(ExtrasScreenTest, SlotsAndViewerAgreeOnTheRecords) {
    pictures_.members.erase("x.bmp");
    OpenOnCharacter(1);
    // 0 is a slot that can be viewed, 1 a locked one and 2 one with nothing to show. The first
    // picture of the record decides.
    EXPECT_EQ(screen_->SlotState(0), 0) << "record 48: p1 seen";
    EXPECT_EQ(screen_->SlotState(1), 1) << "record 49: p3 not seen";
    EXPECT_EQ(screen_->SlotState(2), 2) << "record 50: x";
    EXPECT_EQ(screen_->SlotState(3), 1) << "record 51: q51 not in the archive";

    Click(160, 80);  // slot 1 is locked
    EXPECT_EQ(screen_->State(), 2);
    Click(30, 80);
    ASSERT_EQ(screen_->State(), 3);
    EXPECT_EQ(screen_->ViewRecord(), 48);
    // ShownPicture is the position in the record's list, so skipping the missing x takes it from 0
    // straight to 2.
    EXPECT_EQ(screen_->ShownPicture(), 0);
    EXPECT_EQ(fades_.back(), 500);
    Click(400, 300);
    EXPECT_EQ(screen_->ShownPicture(), 2) << "x is passed over";
    Click(400, 300);
    EXPECT_EQ(screen_->State(), 2) << "no picture left: back to the list";
    EXPECT_EQ(fades_.back(), 1000);
    EXPECT_EQ(screen_->Character(), 1);

    // Record 49's second picture is seen, but the slot follows its first.
    Click(160, 80);
    EXPECT_EQ(screen_->State(), 2) << "a locked slot stays locked even with a later picture seen";

    // A right click ends the viewing at once.
    Click(30, 80);
    ASSERT_EQ(screen_->State(), 3);
    // The first picture is still showing here, so the right click leaves without passing through
    // the second.
    Send(WM_RBUTTONUP, 400, 300);
    Frames(2);
    EXPECT_EQ(screen_->State(), 2);
}

// A kind-1 picture: the window at (x, y) first, the scroll on the next click.
TEST_F(ExtrasScreenTest, WidePictureScrollsOnTheNextClick) {
    // The left half is blue and the right half red, so one pixel in the middle of the screen tells
    // which window is shown.
    pictures_.members["w.bmp"] = gfxtest::MakeBmp(1600, 600, 24, false, [](int x, int) {
        return x < 800 ? 0xFF000000u | 0x0000FFu : 0xFF000000u | 0xFF0000u;
    });
    entries_["w.bmp"] = 20;
    data_->m_SeenPictures[20] = 1;
    // Replaces the gallery of SetUp with a single record. The second line describes w: kind 1,
    // first window at (0, 0), second at (800, 0), 1000 ms for the scroll.
    tables_.ParseGallery("count=1\r\ncg0=0,w\r\nw=1,0,0,800,0,1000\r\n");
    ASSERT_TRUE(screen_->Open(kExtrasFromTitle, &waiter_));
    Frames(2);
    Click(30, 80);
    ASSERT_EQ(screen_->State(), 3);
    EXPECT_EQ(back_.GetPixel(400, 300) & 0xFFFFFF, 0x0000FFu) << "the left window";
    Click(400, 300);
    // 40 frames at about 30 a second are some 1300 ms, enough for the whole scroll.
    Frames(40);  // 1000 ms
    EXPECT_EQ(back_.GetPixel(400, 300) & 0xFFFFFF, 0xFF0000u) << "scrolled to the right window";
    // The scroll used up the second click; only the third one finds nothing left and returns to
    // the list.
    Click(400, 300);
    EXPECT_EQ(screen_->State(), 2);
}

TEST_F(ExtrasScreenTest, ReplaySlotsFollowTheirFlags) {
    ASSERT_TRUE(screen_->Open(kExtrasFromTitle, &waiter_));
    Frames(2);
    Click(570, 560);
    ASSERT_EQ(screen_->Mode(), kExtrasReplay);
    EXPECT_EQ(screen_->SlotState(0), 1);
    EXPECT_EQ(screen_->ReplayMarker(0), 2) << "○";
    EXPECT_EQ(screen_->ReplayMarker(1), 3) << "×";
    EXPECT_EQ(screen_->SlotState(2), 2) << "beyond the table";
    Click(30, 80);
    EXPECT_TRUE(replays_.empty()) << "a locked scene does not start";

    // The slot state follows the variable directly, without a rebuild of the page.
    ASSERT_TRUE(vars_.Set("g_MEM_A", 1));
    EXPECT_EQ(screen_->SlotState(0), 0);
    waiter_.Clear();
    Click(30, 80);
    // The script name is the table's name without its marker sign and with .txt added.
    EXPECT_EQ(replays_, std::vector<std::string>{"scene_a.txt"});
    EXPECT_FALSE(screen_->IsActive());
    EXPECT_TRUE(waiter_.IsReset()) << "the title hears of it";
    // During a replay saving and loading stay barred, but system settings and the way to the title
    // are available.
    EXPECT_EQ(host_.menu[kMenuSave], 0);
    EXPECT_EQ(host_.menu[kMenuLoad], 0);
    EXPECT_EQ(host_.menu[kMenuSystem], 1);
    EXPECT_EQ(host_.menu[kMenuTitle], 1);

    // Back from the replay: the same mode, character and page.
    ASSERT_TRUE(screen_->Open(kExtrasBack, &waiter_));
    EXPECT_EQ(screen_->Mode(), kExtrasReplay);
    EXPECT_EQ(screen_->Character(), 0);
}

TEST_F(ExtrasScreenTest, LastTrackOnlyWithItsEnding) {
    ASSERT_TRUE(screen_->Open(kExtrasFromTitle, &waiter_));
    Frames(2);
    Click(330, 560);
    ASSERT_EQ(screen_->Mode(), kExtrasMusic);
    EXPECT_FALSE(screen_->TrackOpen(29));
    // Track 30 has index 29: third column, tenth row, with 10 pixels added to be inside its area.
    const int x30 = 40 + 480 + 10, y30 = 117 + 37 * 9 + 10;
    Send(WM_MOUSEMOVE, x30, y30);
    Send(WM_LBUTTONDOWN, x30, y30);
    Send(WM_LBUTTONUP, x30, y30);
    Frame();
    EXPECT_EQ(screen_->Track(), -1) << "track 30 is not clickable";

    // Setting the flag does not touch the buttons already on the page. They are made when the page
    // is built, hence the click on another track before the second try.
    ASSERT_TRUE(vars_.Set("g_H_RANO_END", 1));
    Click(50, 120);  // track 1: the page is built again with track 30 open
    EXPECT_TRUE(screen_->TrackOpen(29));
    Send(WM_MOUSEMOVE, x30, y30);
    Send(WM_LBUTTONDOWN, x30, y30);
    Send(WM_LBUTTONUP, x30, y30);
    Frame();
    EXPECT_EQ(screen_->Track(), 29);
}

TEST_F(ExtrasScreenTest, BackClosesToTheTitle) {
    ASSERT_TRUE(screen_->Open(kExtrasFromTitle, &waiter_));
    Frames(2);
    // Cleared so that the check below proves that closing the screen reset it.
    waiter_.Clear();
    Click(700, 560);
    Frames(2);
    EXPECT_FALSE(screen_->IsActive());
    EXPECT_TRUE(waiter_.IsReset());
    EXPECT_EQ(fades_.back(), 500);
    // Back at the title its own entry is barred and loading and system settings are available;
    // there is no game to save.
    EXPECT_EQ(host_.menu[kMenuTitle], 0);
    EXPECT_EQ(host_.menu[kMenuSave], 0);
    EXPECT_EQ(host_.menu[kMenuLoad], 1);
    EXPECT_EQ(host_.menu[kMenuSystem], 1);
}

// The return-to-title request asks; a no keeps the screen, a yes closes it.
TEST_F(ExtrasScreenTest, ReturnToTitleRequest) {
    EXPECT_EQ(screen_->RequestReturnToTitle(), 0) << "not open";
    ASSERT_TRUE(screen_->Open(kExtrasFromTitle, &waiter_));
    Frames(2);
    // Two answers for two requests: the first is refused, the second accepted.
    Answer("0 answer cancel\n0 answer ok\n");
    // The result 1 means that the request was taken up, even if the answer is no; 0 is returned
    // when the screen is not open. Whether it closes shows only in the frames that follow.
    EXPECT_EQ(screen_->RequestReturnToTitle(), 1);
    Frames(3);
    EXPECT_TRUE(screen_->IsActive());
    waiter_.Clear();
    EXPECT_EQ(screen_->RequestReturnToTitle(), 1);
    Frames(3);
    EXPECT_FALSE(screen_->IsActive());
    EXPECT_TRUE(waiter_.IsReset());
}

}  // namespace
