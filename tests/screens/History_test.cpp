// The backlog: the ring of cleared pages, the scroll bar's geometry, and the
// screen over a task list (opening, scrolling by every control, voice
// replay on its own channels, closing).
#include "screens/History.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MenuCommands.h"
#include "core/TaskManager.h"
#include "platform/AudioDevice.h"
#include "platform/Encoding.h"
#include "platform/Window.h"
#include "save/ScenarioState.h"
#include "sound/SoundChannel.h"
#include "sound/SoundManager.h"
#include "sound/SoundTestData.h"
#include "support/FakeScreenHost.h"
#include "text/MessageLayout.h"

namespace {

// Tests the backlog from its storage up to its screen. Pages start as text laid into a window
// record of a zeroed ScenarioState with white 22 by 22 styles; BacklogRing::Capture copies such a
// record, and At reads the copies back with position 0 as the oldest. The scroll bar functions are
// checked on plain numbers, without a screen. The screen tests fill the ring of a CHistory first,
// since it refuses to open on an empty one, then feed it window messages and run a frame after
// each.
std::unique_ptr<ScenarioState> NewState() {
    auto st = std::make_unique<ScenarioState>();
    std::memset(st.get(), 0, sizeof(ScenarioState));
    for (WindowStyle& s : st->styles) {
        s.r = s.g = s.b = 255;
        s.cellWidth = s.cellHeight = 22;
    }
    return st;
}

// Window w's page becomes `text` (Shift-JIS), with these voices.
void SetPage(ScenarioState& st, int w, const std::string& sjis,
             std::vector<std::string> voices = {}) {
    WindowTextRecord& rec = st.windows[w];
    // Clears the text, voices and speaker of the page before, so a test that wants a speaker must
    // write the name after calling SetPage.
    std::memset(&rec, 0, sizeof(rec));
    rec.speakerIndex = -1;
    // The characters have to be in the record before LayoutPage can give them positions.
    text::AppendChars(rec, st.styles[w], sjis, nullptr, nullptr);
    text::LayoutPage(rec, st.styles[w], text::kLineGapWindow);
    // Names past the last voice field are dropped. At most 31 bytes are copied, so the zero left
    // by the memset still ends a longer name.
    for (std::size_t k = 0; k < voices.size() && k < kWindowVoices; ++k)
        std::strncpy(rec.voices[k], voices[k].c_str(), 31);
}

// A missing page becomes a text no page here has, so a wrong position fails the comparison and
// does not dereference null.
std::string TextOf(const BacklogPage* page) { return page ? text::PageText(page->text) : "<none>"; }

}  // namespace

// The ring has 100 slots but one is never reachable, which leaves 99 pages. After 150 captures the
// write index is 150 mod 100 = 50, and the oldest page is number 150 - 99 = 51, in slot 51.
// Position 98 wraps round to slot (51 + 98) mod 100 = 49, which holds p149.
TEST(BacklogRing, KeepsTheNewest99PagesInOrder) {
    auto st = NewState();
    BacklogRing ring;
    EXPECT_EQ(ring.At(0), nullptr);
    for (int i = 0; i < 150; ++i) {
        SetPage(*st, 0, "p" + std::to_string(i));
        ring.Capture(*st, 0);
    }
    ASSERT_EQ(ring.Count(), 99);
    EXPECT_EQ(ring.WriteIndex(), 50);
    for (int pos = 0; pos < 99; ++pos)
        EXPECT_EQ(TextOf(ring.At(pos)), "p" + std::to_string(51 + pos)) << pos;
    EXPECT_EQ(ring.At(99), nullptr);
    EXPECT_EQ(ring.At(-1), nullptr);
    // The newest is the slot before the write index; the oldest reachable one after it.
    EXPECT_EQ(ring.IndexOf(98), 49);
    EXPECT_EQ(ring.IndexOf(0), 51);
    ring.Clear();
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_EQ(ring.At(0), nullptr);
}

TEST(BacklogRing, CaptureForcesCellsColourAndTheBacklogLayout) {
    auto st = NewState();
    st->styles[1].cellWidth = 30;  // a WinFontSize page
    st->styles[1].cellHeight = 34;
    st->styles[1].r = 10;
    SetPage(*st, 1, Sjis("あい\nう"));
    // One character is coloured apart from the style, to show that Capture turns every character
    // white while style.r keeps its 10.
    st->windows[1].chars[0].r = 40;
    std::strcpy(st->windows[1].speakerName, Sjis("澪").c_str());
    BacklogRing ring;
    ring.Capture(*st, 1);
    const BacklogPage* p = ring.At(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->window, 1);
    EXPECT_EQ(p->style.cellWidth, 22);
    EXPECT_EQ(p->style.r, 10) << "the window's style is kept";
    ASSERT_EQ(p->text.charCount, 4);
    const CharEntry* c = p->text.chars;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c[i].height, 22);
        EXPECT_EQ(c[i].r + c[i].g + c[i].b, 3 * 255) << i;
    }
    EXPECT_EQ(c[0].width, 22);
    EXPECT_EQ(c[2].width, 0);  // "\n"
    // The second character stands just past a 22 pixel cell, though the page was first laid out
    // with cells 30 wide: positions are worked out again after the sizes are forced.
    EXPECT_EQ(c[1].x, 23);
    // The backlog's layout: line gap 7 (not the window's 9), then 12 up.
    auto laidOut = std::make_unique<WindowTextRecord>(st->windows[1]);
    WindowStyle cell22 = st->styles[1];
    cell22.cellWidth = cell22.cellHeight = 22;
    // The expected layout is built from the window's own record with the captured widths,
    // including the 0 of the line break, so that only the line gap and the shift of 12 are left to
    // compare.
    for (int i = 0; i < 4; ++i) laidOut->chars[i].width = c[i].width, laidOut->chars[i].height = 22;
    text::LayoutPage(*laidOut, cell22, text::kLineGapBacklog);
    EXPECT_EQ(c[0].y, laidOut->chars[0].y - 12);
    EXPECT_EQ(c[3].y, laidOut->chars[3].y - 12);
    // The same page with the window's gap must come out differently. c[3] is the character after
    // the line break, so the gap moves it.
    text::LayoutPage(*laidOut, cell22, text::kLineGapWindow);
    EXPECT_NE(c[3].y, laidOut->chars[3].y - 12);
    EXPECT_EQ(std::string(p->text.speakerName), Sjis("澪"));
}

TEST(BacklogRing, DamagedRecordsNeverReachPastTheirFields) {
    auto st = NewState();
    SetPage(*st, 0, "abc");
    WindowTextRecord& rec = st->windows[0];
    rec.charCount = 100000;  // more characters than a record holds
    rec.firstChar = -7;
    // With every byte filled, the copies can only end where Capture puts a zero itself: after 31
    // characters in the names and at glyph[2].
    std::memset(rec.voices, 'v', sizeof(rec.voices));  // no terminators anywhere
    std::memset(rec.speakerName, 'n', sizeof(rec.speakerName));
    std::memset(rec.chars[0].glyph, 'g', sizeof(rec.chars[0].glyph));
    BacklogRing ring;
    ring.Capture(*st, 0);
    ring.Capture(*st, 5);  // no such window: nothing kept
    ASSERT_EQ(ring.Count(), 1);
    const BacklogPage* p = ring.At(0);
    EXPECT_EQ(p->text.charCount, kWindowChars);
    for (const auto& v : p->text.voices) EXPECT_EQ(std::string(v), std::string(31, 'v'));
    EXPECT_EQ(std::string(p->text.speakerName), std::string(31, 'n'));
    EXPECT_EQ(p->text.chars[0].glyph[2], '\0');

    // firstChar past the count leaves an empty page; voices the script played
    // fill the names the window's record leaves empty.
    SetPage(*st, 0, "abc");
    // rec still refers to window 0, which SetPage refilled in place. Three characters counted from
    // 9 would give a negative number, and the page gets 0.
    rec.firstChar = 9;
    char played[kWindowVoices][32] = {};
    std::strcpy(played[2], "mio_001.ogg");
    ring.Capture(*st, 0, played);
    EXPECT_EQ(ring.At(1)->text.charCount, 0);
    EXPECT_STREQ(ring.At(1)->text.voices[2], "mio_001.ogg");
    EXPECT_STREQ(ring.At(1)->text.voices[0], "");
}

TEST(BacklogScrollBar, ThumbSizeSwitchesAt36PagesAndTracksThePosition) {
    struct Case {
        int count, position, height, top;
    };
    // Fewer than 6 pages have no thumb. From 6 to 35 it is 100 high and travels 378, from 36 on it
    // is 40 high and travels 438, so both end at 540. A step is the travel divided by count - 1 in
    // whole numbers: 378 / 5 = 75 for 6 pages. The last position is set to the end of the travel,
    // as 62 + 5 * 75 = 437 would stop short of 440.
    const Case cases[] = {
        {1, 0, 0, 0},
        {5, 4, 0, 0},
        {6, 0, 100, 62},
        {6, 5, 100, 440},
        {6, 2, 100, 62 + 2 * 75},
        {35, 0, 100, 62},
        {35, 33, 100, 62 + 33 * 11},
        {35, 34, 100, 440},
        {35, 10, 100, 62 + 10 * 11},
        {36, 0, 40, 62},
        {36, 35, 40, 500},
        {36, 34, 40, 62 + 34 * 12},
        {99, 97, 40, 62 + 97 * 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(backlog::ThumbHeight(c.count), c.height) << c.count;
        if (c.height) {
            EXPECT_EQ(backlog::ThumbTop(c.position, c.count), c.top)
                << c.count << " " << c.position;
        }
    }
    // Dragging: (y - 112) / (378 / n) or (y - 82) / (438 / n), clamped.
    EXPECT_EQ(backlog::DragPosition(112 + 75 * 3, 6), 3);
    // The pointer stands for the middle of the thumb: 112 is the top of the track, 62, plus half
    // of 100, and 82 is 62 plus half of 40. A y above that gives a negative position, which
    // becomes 0; 599 goes past the last page and is cut to 5.
    EXPECT_EQ(backlog::DragPosition(0, 6), 0);
    EXPECT_EQ(backlog::DragPosition(599, 6), 5);
    EXPECT_EQ(backlog::DragPosition(82 + 4 * 50, 99), 50);
    EXPECT_EQ(backlog::DragPosition(599, 99), 98);
}

TEST(BacklogScrollBar, ControlsUnderThePointer) {
    // 12 pages at position 5: thumb 100 high at 62 + 5 * 34 = 232.
    struct Case {
        int x, y, control;
    };
    // The limits are exclusive on most edges, so each case sits on or next to one. The bar takes x
    // from 751 to 772, and the rows 30, 62 and 540 between its parts belong to nothing. The thumb
    // answers from 233 to 331; its top row, 232, counts as the track below.
    const Case cases[] = {
        {751, 1, backlog::kUp5},          {772, 29, backlog::kUp5},
        {750, 10, backlog::kNone},        {773, 10, backlog::kNone},
        {760, 30, backlog::kNone},        {760, 31, backlog::kUp1},
        {760, 541, backlog::kDown1},      {760, 599, backlog::kDown5},
        {760, 63, backlog::kTrackAbove},  {760, 231, backlog::kTrackAbove},
        {760, 232, backlog::kTrackBelow}, {760, 233, backlog::kThumb},
        {760, 331, backlog::kThumb},      {760, 332, backlog::kTrackBelow},
        {760, 539, backlog::kTrackBelow}, {760, 540, backlog::kNone},
        {760, 62, backlog::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backlog::BarControlAt(c.x, c.y, 5, 12), c.control) << c.x << "," << c.y;
    EXPECT_EQ(backlog::BarControlAt(760, 300, 0, 5), backlog::kNone)
        << "no thumb and no track below 6 pages";
}

// The screen under test with its real sound manager, a back buffer to draw on and two voices in
// memory. Messages go straight to EventProc, not through m_Listeners.
class HistoryScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetHeadless(true);
        ASSERT_TRUE(platform::AudioOpenManual());
        ASSERT_EQ(m_Manager.Initialise(nullptr), 0);
        ASSERT_EQ(m_Back.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, 8888), 0);
        // A colour that is easy to recognise, 0x010203, stands for the game's picture: the tests
        // look for it to tell whether the backlog covers the screen or has given it back.
        m_Back.Fill(0, 0, 800, 600, 1, 2, 3);
        const auto tone = soundtest::PcmWave(soundtest::Sine(44100, 2, 44100), 2, 44100);
        m_Voices.Add("a.wav", tone);
        m_Voices.Add("b.wav", tone);
        ScreenServices sv;
        sv.tasks = &m_Tasks;
        sv.listeners = &m_Listeners;
        sv.backBuffer = &m_Back;
        sv.host = &m_Host;
        m_History = std::make_unique<CHistory>(sv);
        CHistory::Links links;
        links.sound = &m_Manager;
        links.voices = &m_Voices;
        links.cover = [this](bool on) { m_Covered.push_back(on); };
        // Reads the member when it is called, so a test can still change m_SavingAllowed after
        // SetUp.
        links.savingAllowed = [this] { return m_SavingAllowed; };
        m_History->SetLinks(std::move(links));
    }
    // Destroys the screen while the manager, task list, surface and voice source it was given
    // still exist.
    void TearDown() override { m_History.reset(); }

    // n pages "p0" .. "p<n-1>"; those in voiced get two voices.
    void Pages(int n, std::vector<int> voiced = {}) {
        auto st = NewState();
        for (int i = 0; i < n; ++i) {
            const bool v = std::find(voiced.begin(), voiced.end(), i) != voiced.end();
            // The middle voice is left empty on purpose: "b.wav" must then play on channel 2,
            // which shows that a voice keeps its field's number.
            SetPage(
                *st, 0, "p" + std::to_string(i),
                v ? std::vector<std::string>{"a.wav", "", "b.wav"} : std::vector<std::string>{});
            m_History->Ring().Capture(*st, 0);
        }
    }
    void Frame() { m_Tasks.RunFrame(); }
    void Send(UINT message, WPARAM w = 0, int x = 0, int y = 0) {
        // Packs the point as mouse messages carry it, y in the high word and x in the low one; the
        // mask keeps a negative x from overwriting y.
        m_History->EventProc(nullptr, message, w, static_cast<LPARAM>((y << 16) | (x & 0xFFFF)));
        Frame();
    }
    void Key(WPARAM key) { Send(WM_KEYUP, key); }
    void Click(int x, int y) {
        Send(WM_MOUSEMOVE, 0, x, y);
        Send(WM_LBUTTONDOWN, 0, x, y);
        Send(WM_LBUTTONUP, 0, x, y);
    }
    int Pos() const { return m_History->Position(); }

    CSoundManager m_Manager;
    CTaskManager m_Tasks;
    ListenerList m_Listeners;
    CDirectDrawSurface m_Back;
    MemorySource m_Voices;
    FakeScreenHost m_Host;
    std::unique_ptr<CHistory> m_History;
    std::vector<bool> m_Covered;
    bool m_SavingAllowed = true;
};

// A refused Open must leave no trace: no task added, no call to cover and no menu item touched.
TEST_F(HistoryScreenTest, AnEmptyRingDoesNotOpen) {
    EXPECT_FALSE(m_History->Open(0, nullptr));
    EXPECT_FALSE(m_Tasks.Contains(m_History.get()));
    EXPECT_TRUE(m_Covered.empty());
    EXPECT_TRUE(m_Host.menu.empty());
}

TEST_F(HistoryScreenTest, OpensOnTheNewestPageAndClosesRestoringEverything) {
    Pages(3);
    // Set before Open and still false at the close, when the answer decides whether save and load
    // are enabled again; the title and system items come back regardless.
    m_SavingAllowed = false;
    ASSERT_TRUE(m_History->Open(0, nullptr));
    EXPECT_FALSE(m_History->Open(0, nullptr)) << "already open";
    EXPECT_TRUE(m_History->IsActive());
    EXPECT_EQ(Pos(), 2);
    EXPECT_EQ(m_Covered, std::vector<bool>{true});
    for (int id : {kMenuTitle, kMenuSave, kMenuLoad, kMenuSystem})
        EXPECT_EQ(m_Host.menu[id], 0) << id;
    Frame();
    // The mask drops the top byte of the 32-bit pixel, leaving only the colour to compare.
    EXPECT_NE(m_Back.GetPixel(5, 5) & 0xFFFFFF, 0x010203u)
        << "the backlog is drawn over the screen";
    Send(WM_RBUTTONUP, 0, 300, 300);
    EXPECT_FALSE(m_History->IsOpen());
    EXPECT_EQ(m_Covered, (std::vector<bool>{true, false}));
    for (int y = 0; y < 600; y += 37)
        for (int x = 0; x < 800; x += 41)
            ASSERT_EQ(m_Back.GetPixel(x, y) & 0xFFFFFF, 0x010203u) << x << "," << y;
    EXPECT_EQ(m_Host.menu[kMenuTitle], 1);
    EXPECT_EQ(m_Host.menu[kMenuSystem], 1);
    EXPECT_EQ(m_Host.menu[kMenuSave], 0) << "saving not allowed";
    EXPECT_EQ(m_Host.menu[kMenuLoad], 0);
}

TEST_F(HistoryScreenTest, EveryControlScrollsAndClampsAtBothEnds) {
    Pages(40);
    ASSERT_TRUE(m_History->Open(0, nullptr));
    Frame();
    struct Step {
        const char* what;
        std::function<void()> act;
        int expect;
    };
    // The steps build on each other: each one starts at the position the one before left. With 40
    // pages the last position is 39; the keys, wheel and small buttons move by 1, while Page Up,
    // the outer buttons and the track move by 5.
    const std::vector<Step> steps = {
        {"Down at the newest", [&] { Key(VK_DOWN); }, 39},
        {"F at the newest", [&] { Key('F'); }, 39},
        {"Page Down at the newest", [&] { Key(VK_NEXT); }, 39},
        {"wheel toward", [&] { Send(WM_MOUSEWHEEL, static_cast<WPARAM>(-120) << 16); }, 39},
        {"Page Up", [&] { Key(VK_PRIOR); }, 34},
        {"Up", [&] { Key(VK_UP); }, 33},
        {"B", [&] { Key('B'); }, 32},
        {"wheel away", [&] { Send(WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16); }, 31},
        {"up-1 button", [&] { Click(760, 45); }, 30},
        {"up-5 button", [&] { Click(760, 15); }, 25},
        {"down-1 button", [&] { Click(760, 555); }, 26},
        {"down-5 button", [&] { Click(760, 585); }, 31},
        // 40 pages: thumb 40 high at 62 + 31 * (438 / 39) = 403.
        {"track above", [&] { Click(760, 300); }, 26},
        {"track below", [&] { Click(760, 530); }, 31},
        {"down-5 past the end", [&] { Click(760, 585), Click(760, 585); }, 39},
        {"Page Up x8 past the start",
         [&] {
             // Seven presses go from 39 to 4, and the eighth would reach -1 but stops at 0.
             for (int i = 0; i < 8; ++i) Key(VK_PRIOR);
         },
         0},
        {"up-1 at the oldest", [&] { Click(760, 45); }, 0},
        {"wheel away at the oldest", [&] { Send(WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16); },
         0},
        {"track below from the oldest", [&] { Click(760, 400); }, 5},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(Pos(), s.expect) << s.what;
    }
    // The thumb dragged (top at 62 + 5 * 11 = 117): past the bottom, then above the top.
    Send(WM_LBUTTONDOWN, 0, 760, 130);
    // The step for 40 pages is 438 / 39 = 11, so 220 below y 82 is position 20. The thumb was
    // gripped 13 below its top, which makes no difference to the result.
    Send(WM_MOUSEMOVE, 0, 760, 82 + 11 * 20);
    EXPECT_EQ(Pos(), 20);
    Send(WM_MOUSEMOVE, 0, 760, 599);
    EXPECT_EQ(Pos(), 39);
    Send(WM_MOUSEMOVE, 0, 760, 3);
    EXPECT_EQ(Pos(), 0);
    Send(WM_LBUTTONUP, 0, 760, 3);
    // If the drag were still on, this move would give (300 - 82) / 11 = 19.
    Send(WM_MOUSEMOVE, 0, 760, 300);
    EXPECT_EQ(Pos(), 0) << "the drag ended with the button";
}

TEST_F(HistoryScreenTest, VoiceButtonsReplayThePageOnTheBacklogChannels) {
    Pages(4, {1});
    ASSERT_TRUE(m_History->Open(0, nullptr));
    // The screen opens at position 3, and five pages back is cut to 0. Slot k then shows page k,
    // so only slot 1 has voices.
    Key(VK_PRIOR);  // position 0: pages 0-3 in slots 0-3
    ASSERT_EQ(Pos(), 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m_History->SlotHasVoices(k), k == 1) << k;
    // Slot 0 has no button: a click where it would be does nothing.
    Click(87 + 31 + 5, 25 + 45 + 5);
    EXPECT_EQ(m_History->PlayingPosition(), -1);
    EXPECT_FALSE(m_History->VoiceChannel(0)->IsPlaying());
    // Slots are 108 apart, so this is the same spot as the click before, one slot down.
    Click(87 + 31 + 5, 25 + 108 + 45 + 5);
    EXPECT_EQ(m_History->PlayingPosition(), 1);
    EXPECT_TRUE(m_History->VoiceChannel(0)->IsPlaying());
    EXPECT_EQ(m_History->VoiceChannel(0)->FileName(), "a.wav");
    EXPECT_FALSE(m_History->VoiceChannel(1)->IsPlaying());
    EXPECT_TRUE(m_History->VoiceChannel(2)->IsPlaying());
    EXPECT_EQ(m_History->VoiceChannel(2)->FileName(), "b.wav");
    Send(WM_RBUTTONUP, 0, 300, 300);
    EXPECT_FALSE(m_History->IsOpen());
    for (int k = 0; k < kWindowVoices; ++k)
        EXPECT_FALSE(m_History->VoiceChannel(k)->IsPlaying()) << k;
}

TEST_F(HistoryScreenTest, MutedVoicesAreNotReplayed) {
    // Both pages have voices, so whichever one is in the first slot, only the mute can keep the
    // click from playing something.
    Pages(2, {0, 1});
    m_Host.sound.voiceMute = 1;
    ASSERT_TRUE(m_History->Open(0, nullptr));
    Click(87 + 31 + 5, 25 + 45 + 5);
    EXPECT_EQ(m_History->PlayingPosition(), -1);
    EXPECT_FALSE(m_History->VoiceChannel(0)->IsPlaying());
}

TEST_F(HistoryScreenTest, ClipboardTextHoldsThePagesOnScreen) {
    auto st = NewState();
    SetPage(*st, 0, Sjis("一行目"));
    m_History->Ring().Capture(*st, 0);
    SetPage(*st, 0, Sjis("「二」"));
    std::strcpy(st->windows[0].speakerName, Sjis("ひより").c_str());
    m_History->Ring().Capture(*st, 0);
    ASSERT_TRUE(m_History->Open(0, nullptr));
    // The newest page is alone on screen at first, so the older one is not in the text until the
    // list is scrolled up. A speaker gets a line of its own in brackets, a page without one starts
    // with its text, and a blank line parts the pages.
    EXPECT_EQ(m_History->ClipboardText(), "【ひより】\n「二」");
    Key(VK_UP);
    EXPECT_EQ(m_History->ClipboardText(), "一行目\n\n【ひより】\n「二」");
}
