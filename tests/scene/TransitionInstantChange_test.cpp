// The flip-book transition: its table, its sequence and loops, its errors.
#include <gtest/gtest.h>

#include "platform/Encoding.h"
#include "res/ArchivesReady.h"
#include "scene/TransitionTestRig.h"

using namespace transition_test;

namespace {

// Checks the flip-book transition from the parsing of its table to its last frame. Three solid
// pictures, each lit in a different colour channel, let one comparison of the whole screen tell
// which picture is showing. The playback tests fill the table first, because Start takes the
// count, picture names and times from it, and then move the clock forward with At. Failed starts
// are judged by the text on stderr and by the state left in the rig.
constexpr std::uint32_t kP0 = 0xC00000, kP1 = 0x00C000, kP2 = 0x0000C0;

std::vector<std::uint8_t> Solid(std::uint32_t rgb) {
    return gfxtest::MakeBmp(kW, kH, 24, false, [rgb](int, int) { return rgb; });
}

struct InstantRig : Rig {
    InstantRig() {
        pictures.members["p0"] = Solid(kP0);
        pictures.members["p1"] = Solid(kP1);
        pictures.members["p2"] = Solid(kP2);
    }
    // Converts to Shift-JIS before parsing, so a key with Japanese characters only matches a
    // lookup that went through Sjis as well. Plain ASCII keys such as "door_0" are the same bytes
    // in both encodings.
    void Table(const std::string& utf8) { set.InstantTable().Parse(Sjis(utf8)); }
    CInstantChange* Task() { return static_cast<CInstantChange*>(set.Find("InstantChange")); }
};

const char* kTable =
    "// flip-books\r\n"
    "door_枚数 = 3\r\n"
    "door_0=p0,100\r\n"
    "door_1\t=p1, 50\r\n"
    "door_2=p2,0\r\n"
    "door_0=p2,999\r\n";  // a later entry of a key is ignored

TEST(TransitionInstantChange, TableKeepsTheFirstEntryAndDropsBlanks) {
    CInstantChangeTable t;
    t.Parse(Sjis(kTable));
    EXPECT_EQ(t.Get(Sjis("door_枚数")), "3");
    EXPECT_EQ(t.Get("door_0"), "p0,100");
    EXPECT_EQ(t.Get("door_1"), "p1,50");
    EXPECT_FALSE(t.Has("// flip-books"));
    // Six lines leave four keys: the comment line has no entry and the second door_0 is dropped.
    EXPECT_EQ(t.Size(), 4u);
}

TEST(TransitionInstantChange, LoadReadsTheMemberAndReportsAMissingOne) {
    SetArchivesReady(true);
    gfxtest::MemorySource script;
    TransitionSet set(kW, kH);
    testing::internal::CaptureStderr();
    EXPECT_EQ(set.LoadInstantChangeTable(script), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("InstantChange.csvのサイズ取得が出来ませんでした。"), std::string::npos) << err;
    const std::string text = Sjis(kTable);
    script.members["InstantChange.csv"].assign(text.begin(), text.end());
    EXPECT_EQ(set.LoadInstantChangeTable(script), 1);
    EXPECT_EQ(set.InstantTable().Get("door_2"), "p2,0");
    // The flag outlives this test, so it has to be put back. The checks above are EXPECTs, which
    // carry on after a failure; an ASSERT could return early and leave it set for later tests.
    SetArchivesReady(false);
}

TEST(TransitionInstantChange, ShowsTheSequenceLoopCountTimesAndStopsOnTheLastPicture) {
    InstantRig rig;
    rig.Table(kTable);
    ASSERT_EQ(rig.Start({"InstantChange", "door", "2"}), 1);
    EXPECT_EQ(rig.Task()->PictureCount(), 3);
    // Listed times only: (100 + 50 + 0) * 2 rounds. The real end is later, at 306, because each
    // picture gives way one millisecond after its time: 101 + 51 + 1 = 153 per round.
    EXPECT_EQ(rig.Task()->Duration(), 300u);
    // Picture 0 at once; every picture seen; the last one becomes the scene.
    EXPECT_TRUE(AllPixels(rig.dest, kP0));
    EXPECT_EQ(rig.seen, (std::vector<std::string>{"p0", "p1", "p2"}));
    EXPECT_EQ(rig.committed, (std::vector<std::string>{"p2"}));
    // {t, picture shown}: a picture stays for more than its time.
    const std::pair<std::uint32_t, std::uint32_t> steps[] = {
        {100, kP0}, {101, kP1}, {151, kP1}, {152, kP2}, {153, kP0},  // second round
        {253, kP0}, {254, kP1}, {305, kP2},
    };
    for (const auto& [t, pic] : steps) {
        rig.At(t);
        EXPECT_TRUE(AllPixels(rig.dest, pic)) << t;
        EXPECT_TRUE(rig.Task()->IsActive()) << t;
    }
    rig.At(306);
    EXPECT_FALSE(rig.Task()->IsActive());
    EXPECT_TRUE(AllPixels(rig.dest, kP2));
    EXPECT_EQ(rig.TakeReset(), 1);
    EXPECT_EQ(rig.Task()->PictureCount(), 0);  // pictures freed
}

TEST(TransitionInstantChange, LoopCountZeroAndDivisor) {
    struct Case {
        const char* loops;
        int divisor;
        std::uint32_t endsAt;  // one round ends at 153, two at 306
    };
    // The rounds played are loops / divisor in whole numbers, with at least one: 4/2 gives two,
    // while 1/2 gives 0 and still plays one, as does a loop count of 0.
    for (const Case& c : {Case{"0", 1, 153}, Case{"1", 1, 153}, Case{"4", 2, 306}, Case{"1", 2, 153}}) {
        SCOPED_TRACE(testing::Message() << c.loops << "/" << c.divisor);
        InstantRig rig;
        rig.Table(kTable);
        ASSERT_EQ(rig.Start({"InstantChange", "door", c.loops}, 1, c.divisor), 1);
        // These are the first milliseconds at which a picture changes or a round ends, so every
        // change gets its own frame.
        for (std::uint32_t t : {101u, 152u, 153u, 254u, 305u, 306u}) {
            if (t > c.endsAt) break;
            rig.At(t);
        }
        EXPECT_FALSE(rig.Task()->IsActive());
        EXPECT_TRUE(AllPixels(rig.dest, kP2));
    }
}

TEST(TransitionInstantChange, SkipEndsOnTheLastPicture) {
    InstantRig rig;
    rig.Table(kTable);
    ASSERT_EQ(rig.Start({"InstantChange", "door", "5"}), 1);
    rig.At(50);
    rig.Click();
    // At 60 the first picture would still have 40 ms of its time left, with five rounds to play,
    // so only the click can bring up p2.
    rig.At(60);
    EXPECT_FALSE(rig.Task()->IsActive());
    EXPECT_TRUE(AllPixels(rig.dest, kP2));
    EXPECT_EQ(rig.TakeReset(), 1);
}

TEST(TransitionInstantChange, DefinitionErrorsShowTheirMessageAndStartNothing) {
    struct Case {
        const char* table;
        const char* code;
    };
    // The code tells the kind of error, not the index: 00 is a bad count, 02 a missing entry, 01 a
    // listed picture that is not there. The last three cases all fail at index 1.
    const Case cases[] = {
        {"other_枚数=1\r\nother_0=p0,10\r\n", "0ｘ00"},           // no count key for "door"
        {"door_枚数=0\r\n", "0ｘ00"},                             // a count below 1
        {"door_枚数=3\r\ndoor_0=p0,10\r\ndoor_2=p2,10\r\n", "0ｘ02"},  // door_1 missing
        {"door_枚数=2\r\ndoor_0=p0,10\r\ndoor_1=nothing,10\r\n", "0ｘ01"},
        {"door_枚数=2000000000\r\ndoor_0=p0,10\r\n", "0ｘ02"},     // a huge count fails fast
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        InstantRig rig;
        // Set beforehand so that the 0 expected below proves the failed start cleared it.
        rig.running = 1;
        rig.Table(c.table);
        testing::internal::CaptureStderr();
        EXPECT_EQ(rig.Start({"InstantChange", "door", "1"}), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("InstantChange.csvの定義に誤りがあります。") + c.code), std::string::npos)
            << err;
        EXPECT_FALSE(rig.Task()->IsActive());
        EXPECT_FALSE(rig.InList(rig.Task()));
        EXPECT_TRUE(rig.committed.empty());
        EXPECT_EQ(rig.running, 0);
        EXPECT_EQ(rig.TakeReset(), 1);
        EXPECT_TRUE(AllPixels(rig.dest, 0));
    }
}

// A listed picture that is there but cannot be decoded is named as broken;
// the table is not blamed.
TEST(TransitionInstantChange, ABrokenPictureIsNamedNotTheTable) {
    InstantRig rig;
    // The member still exists, which separates this case from the absent picture "nothing" that
    // gives code 01 and blames the table.
    rig.pictures.members["p1"].resize(40);  // a BMP cut inside its header
    rig.running = 1;
    rig.Table(kTable);
    testing::internal::CaptureStderr();
    EXPECT_EQ(rig.Start({"InstantChange", "door", "1"}), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("p1の画像データが壊れています。"), std::string::npos) << err;
    EXPECT_EQ(err.find("InstantChange.csv"), std::string::npos) << err;
    EXPECT_FALSE(rig.Task()->IsActive());
    EXPECT_EQ(rig.running, 0);
}

}  // namespace
