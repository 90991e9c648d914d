#include "script/ReadTextRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "support/FileTestHelpers.h"
#include "support/MemoryArchive.h"

namespace {

namespace fs = std::filesystem;


class ReadTextTrackerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetHeadless(true);
        m_Dir = ::testing::TempDir() + "readtext_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        fs::remove_all(m_Dir);
        fs::create_directories(m_Dir);
        // ch01: waits numbered 1, 2; the "<kw>" shares 2 with the one before it.
        m_Archive.Add("ch01.txt", "こんにちは<KW>\n<KW>\nアイ<kw>\n<KW >\n");
        m_Archive.Add("num.csv", "name,init,min,max\n<KW>,0,0,1\n");
        m_Archive.Add("ch02.txt", "<KW><KW><KW>");
    }
    std::string KidokuPath() const { return m_Dir + "sys/kidoku.dat"; }

    std::string m_Dir;
    MemoryArchive m_Archive;
};

std::int32_t Int32At(const std::vector<std::uint8_t>& b, size_t at) {
    std::int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST(ReadTextKeyWaitCount, CountsExactlyKWCommandsWholeCharacters) {
    struct Case {
        std::string text;
        int count;
    } cases[] = {
        {"<KW>", 1},
        {"<kw>", 0},
        {"<Kw>", 0},
        {"<KW >", 0},
        {"< KW>", 0},
        {"a<KW>b<KW>\n<KW>\n", 3},
        {"<KWX><KW>", 1},
        {"<KW", 0},                   // no closing '>'
        {"<a<KW>", 0},                // the name runs to the first '>': "a<KW"
        {"\x83\x41<KW>", 1},          // "ア": trail byte 'A'
        {"\x83\x5c<KW>\x95\x5c", 1},  // "ソ", "表": trail byte '\'
        {"<\x82\x4bW>", 0},           // lead byte with trail 'K' is not the letter K
        {"\x81<KW>", 0},              // a lead byte takes the '<' as its trail
        {"<KW>\x82", 1},              // lead byte at the very end
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadTextTracker::CountKeyWaits(
                      reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size()),
                  c.count)
            << platform::ToUtf8(c.text);
    }
}

TEST(ReadTextKeyWaitNumber, CountsKWStatementsUpToTheNextOne) {
    const std::vector<std::string> s = {
        "text",          // 0
        "<KW>",          // 1
        "<KW>",          // 2  two in a row
        "more",          // 3
        "<kw>",          // 4  not counted
        "after",         // 5
        "<KW >",         // 6  not counted
        "\x82\xa0<KW>",  // 7  begins with a lead byte
        "<KW>",          // 8
        "#",             // 9  end of scenario
    };
    // At a wait, k is the index of the statement after it.
    EXPECT_EQ(ReadTextTracker::KeyWaitNumber(s, 2), 2);  // first of the pair
    EXPECT_EQ(ReadTextTracker::KeyWaitNumber(s, 3), 2);  // second of the pair: same number
    EXPECT_EQ(ReadTextTracker::KeyWaitNumber(s, 5), 2);  // "<kw>" shares the one before
    EXPECT_EQ(ReadTextTracker::KeyWaitNumber(s, 7), 2);  // "<KW >" too
    EXPECT_EQ(ReadTextTracker::KeyWaitNumber(s, 8), 3);
    EXPECT_EQ(ReadTextTracker::KeyWaitNumber(s, 9), -1);   // "#" after the wait
    EXPECT_EQ(ReadTextTracker::KeyWaitNumber(s, 50), -1);  // past the end: clamped
    EXPECT_EQ(ReadTextTracker::KeyWaitNumber(s, -1), 0);
    EXPECT_EQ(ReadTextTracker::KeyWaitNumber(std::vector<std::string>{}, 0), 0);
}

TEST_F(ReadTextTrackerTest, CreateWritesTheExactLayoutAndLoadReadsItBack) {
    ReadTextTracker t(m_Dir, "abcd");
    ASSERT_EQ(t.Load(m_Archive, m_Archive.Names()), 1);  // missing: created
    ASSERT_TRUE(platform::FileExists(KidokuPath()));

    std::vector<std::uint8_t> file;
    ASSERT_TRUE(platform::ReadWholeFile(KidokuPath(), file));
    const size_t n = 3, t_total = 2 + 0 + 3;
    ASSERT_EQ(file.size(), 4 + 36 * n + t_total + 100000);
    EXPECT_EQ(Int32At(file, 0), 3);
    // Names: 32 bytes each, every byte raised by key[i % 4] counted from the
    // first name byte, NUL padding included.
    const char* names[] = {"ch01.txt", "num.csv", "ch02.txt"};
    const char key[] = "abcd";
    for (size_t m = 0; m < n; ++m) {
        for (size_t b = 0; b < 32; ++b) {
            size_t i = m * 32 + b;
            std::uint8_t plain = b < std::strlen(names[m]) ? names[m][b] : 0;
            ASSERT_EQ(file[4 + i], static_cast<std::uint8_t>(plain + key[i % 4]))
                << "member " << m << " byte " << b;
        }
    }
    // Offsets are running totals; the ".csv" member counts nothing.
    EXPECT_EQ(Int32At(file, 4 + 32 * n + 0), 0);
    EXPECT_EQ(Int32At(file, 4 + 32 * n + 4), 2);
    EXPECT_EQ(Int32At(file, 4 + 32 * n + 8), 2);
    for (size_t i = 4 + 36 * n; i < file.size(); ++i) ASSERT_EQ(file[i], 0) << i;

    // Marks reach the file at their place and come back from it.
    t.SetFlag(0, 1, 1);
    t.SetFlag(2, 3, 1);
    ASSERT_EQ(t.Save(), 1);
    ASSERT_TRUE(platform::ReadWholeFile(KidokuPath(), file));
    EXPECT_EQ(file[4 + 36 * n + 0 + 1], 1);
    EXPECT_EQ(file[4 + 36 * n + 2 + 3], 1);
    EXPECT_EQ(file, t.FileBytes());

    ReadTextTracker again(m_Dir, "abcd");
    ASSERT_EQ(again.Load(m_Archive, m_Archive.Names()), 1);
    EXPECT_EQ(again.MemberCount(), 3);
    EXPECT_EQ(again.MemberName(1), "num.csv");
    EXPECT_EQ(again.GetFlag(0, 1), 1);
    EXPECT_EQ(again.GetFlag(0, 2), 0);
    EXPECT_EQ(again.GetFlag(2, 3), 1);
    EXPECT_EQ(again.FileBytes(), file);
    EXPECT_FALSE(platform::FileExists(KidokuPath() + ".bad"));

    // The block never grows: a bigger archive keeps the file as it is.
    m_Archive.Add("ch03.txt", "<KW><KW>");
    ReadTextTracker grown(m_Dir, "abcd");
    ASSERT_EQ(grown.Load(m_Archive, m_Archive.Names()), 1);
    EXPECT_EQ(grown.MemberCount(), 3);
    EXPECT_EQ(grown.FileBytes(), file);
}

TEST_F(ReadTextTrackerTest, LongNamesAreCutTo31BytesAndDefaultKeyIsUsed) {
    MemoryArchive arc;
    const std::string longName(40, 'x');
    arc.Add(longName, "<KW>");
    ReadTextTracker t(m_Dir);
    EXPECT_EQ(t.Key(), "kdk4");
    ASSERT_EQ(t.Create(arc, arc.Names()), 1);
    EXPECT_EQ(t.MemberName(0), std::string(31, 'x'));
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(platform::ReadWholeFile(KidokuPath(), file));
    EXPECT_EQ(file[4], static_cast<std::uint8_t>('x' + 'k'));
    EXPECT_EQ(file[4 + 31], static_cast<std::uint8_t>(0 + '4'));
}

TEST_F(ReadTextTrackerTest, RecordLookupIgnoresCaseButNotLength) {
    ReadTextTracker t(m_Dir);
    ASSERT_EQ(t.Create(m_Archive, m_Archive.Names()), 1);
    BoxRecorder boxes("readtext_boxes");
    EXPECT_EQ(t.RecordNumber("ch02.txt"), 2);
    EXPECT_EQ(t.RecordNumber("CH01.TXT"), 0);
    EXPECT_EQ(t.RecordNumber("Num.Csv"), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(t.RecordNumber("ch01.tx"), -1);
    EXPECT_EQ(t.RecordNumber("ch01.txtx"), -1);
    EXPECT_EQ(t.RecordNumber(""), -1);
    auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "ERROR | 既読ファイル名が検索できませんでした");
}

TEST_F(ReadTextTrackerTest, AtKeyWaitMarksOnFirstPassAndReadsOnSecond) {
    ReadTextTracker t(m_Dir);
    ASSERT_EQ(t.Create(m_Archive, m_Archive.Names()), 1);
    const std::vector<std::string> s = {"<KW>", "<KW>", "text", "<KW>", "tail"};
    // The pair shares number 2: reading the first marks the second.
    EXPECT_EQ(t.AtKeyWait("CH01.txt", s, 1), 0);
    EXPECT_EQ(t.PageRead(), 0);
    EXPECT_EQ(t.GetFlag(0, 2), 1);
    EXPECT_EQ(t.AtKeyWait("ch01.txt", s, 2), 1);
    EXPECT_EQ(t.PageRead(), 1);
    // A different script with the same numbers is independent.
    EXPECT_EQ(t.AtKeyWait("ch02.txt", s, 2), 0);
    EXPECT_EQ(t.AtKeyWait("ch02.txt", s, 4), 0);
    EXPECT_EQ(t.AtKeyWait("ch02.txt", s, 4), 1);

    // Marks survive a save and a fresh load.
    ASSERT_EQ(t.Save(), 1);
    ReadTextTracker next(m_Dir);
    ASSERT_EQ(next.Load(m_Archive, m_Archive.Names()), 1);
    EXPECT_EQ(next.AtKeyWait("ch01.txt", s, 1), 1);
    EXPECT_EQ(next.AtKeyWait("ch02.txt", s, 4), 1);
}

TEST_F(ReadTextTrackerTest, WaitsWithoutAFlagReadUnreadAndWriteNothing) {
    ReadTextTracker t(m_Dir);
    ASSERT_EQ(t.Create(m_Archive, m_Archive.Names()), 1);
    // ch01's last wait (number 2) lies in byte 0 of ch02's block.
    t.SetFlag(0, 2, 1);
    const std::vector<std::uint8_t> before = t.FileBytes();
    BoxRecorder boxes("readtext_boxes");

    // Script not in the record: message, unread, nothing written.
    EXPECT_EQ(t.AtKeyWait("missing.txt", {"<KW>", "x"}, 1), 0);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    // "#" right after the wait: number -1.
    EXPECT_EQ(t.AtKeyWait("ch02.txt", {"<KW>", "#"}, 1), 0);
    EXPECT_EQ(t.AtKeyWait("ch02.txt", {"<KW>", "#"}, 1), 0);
    // A wait before ch02's first counted one (number 0) must not pick up or
    // change ch01's last mark, which shares that byte.
    EXPECT_EQ(t.AtKeyWait("ch02.txt", {"<kw>", "x"}, 1), 0);
    EXPECT_EQ(t.AtKeyWait("ch02.txt", {"<kw>", "x"}, 1), 0);
    EXPECT_EQ(t.FileBytes(), before);

    // Pairs outside the block neither read nor write.
    t.SetFlag(5, 1, 1);
    t.SetFlag(-1, 1, 1);
    t.SetFlag(2, 1 << 30, 1);
    EXPECT_EQ(t.GetFlag(2, 1 << 30), 0);
    EXPECT_EQ(t.GetFlag(0, -1), 0);
    EXPECT_EQ(t.FileBytes(), before);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Every access without a block fails, but the player hears it once per run
// (each click wait would ask again).
TEST_F(ReadTextTrackerTest, WithoutABlockAccessesFailAndSaySoOnce) {
    ReadTextTracker t(m_Dir);
    BoxRecorder boxes("readtext_boxes");
    EXPECT_EQ(t.RecordNumber("ch01.txt"), 0);
    EXPECT_EQ(t.GetFlag(0, 1), 0);
    t.SetFlag(0, 1, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.AtKeyWait("ch01.txt", {"<KW>", "x"}, 1), 0);
    EXPECT_EQ(t.Save(), 0);
    auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "ERROR | 既読情報が設定されていません");
    EXPECT_FALSE(platform::FileExists(KidokuPath()));
}

// A script missing from the record is told once per name and run, not at
// every click wait.
TEST_F(ReadTextTrackerTest, AMissingScriptIsToldOncePerName) {
    ReadTextTracker t(m_Dir);
    ASSERT_EQ(t.Create(m_Archive, m_Archive.Names()), 1);
    BoxRecorder boxes("readtext_boxes");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(t.AtKeyWait("missing.txt", {"<KW>", "x"}, 1), 0);
    EXPECT_EQ(t.AtKeyWait("other.txt", {"<KW>", "x"}, 1), 0);
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(ReadTextTrackerTest, UnreadableMemberIsNamedInTheCaptionAndCountsNothing) {
    MemoryArchive arc;
    arc.Add("a.txt", "<KW>");
    arc.AddUnreadable("\x83\x65\x83\x58\x83\x67.txt");  // "テスト.txt"
    arc.Add("b.txt", "<KW>");
    for (int i = 0; i < 20; ++i) arc.AddUnreadable("junk" + std::to_string(i));
    ReadTextTracker t(m_Dir);
    BoxRecorder boxes("readtext_boxes");
    ASSERT_EQ(t.Create(arc, arc.Names()), 1);
    // One box for the first unreadable member; the other 20 go to the log.
    auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "テスト.txt | 既読情報がありません");
    EXPECT_EQ(t.BlockOffset(1), 1);
    EXPECT_EQ(t.BlockOffset(2), 1);
}

TEST_F(ReadTextTrackerTest, DamagedFilesAreSetAsideAndRebuilt) {
    // A good file to damage.
    std::vector<std::uint8_t> good;
    {
        ReadTextTracker t(m_Dir);
        ASSERT_EQ(t.Create(m_Archive, m_Archive.Names()), 1);
        t.SetFlag(0, 1, 1);
        good = t.FileBytes();
    }
    const size_t n = 3;
    // Files of the same shape whose name tables hold garbage (terminated
    // and scrambled as ours are), or names of another archive.
    auto madeFrom = [&](std::vector<std::string> names) {
        MemoryArchive other;
        for (const auto& name : names) other.Add(name, "<KW>");
        ReadTextTracker t(m_Dir + "other/");
        EXPECT_EQ(t.Create(other, other.Names()), 1);
        return t.FileBytes();
    };
    auto withInt = [&](size_t at, std::int32_t v) {
        auto b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"three bytes", {3, 0, 0}},
        {"cut inside the names", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
        {"cut inside the spare bytes", std::vector<std::uint8_t>(good.begin(), good.end() - 10)},
        {"negative count", withInt(0, -1)},
        {"huge count", withInt(0, 0x7FFFFFFF)},
        {"count one too many", withInt(0, 4)},
        {"negative offset", withInt(4 + 32 * n + 4, -8)},
        {"offset past the area", withInt(4 + 32 * n + 8, 0x40000000)},
        {"offset eating the spare", withInt(4 + 32 * n + 8, 10)},
        {"control bytes in the names", madeFrom({"\x01\x02\x03", "ch01.txt", "\x7f"})},
        {"an empty name", madeFrom({"ch01.txt", "", "ch02.txt"})},
        {"a cut Shift-JIS character", madeFrom({"ch01.txt", "a\x83", "ch02.txt"})},
        {"names of another archive", madeFrom({"x1.txt", "x2.txt", "x3.txt"})},
        {"written with another key",
         [&] {
             auto b = good;
             for (size_t i = 4; i < 4 + 32 * n; ++i) b[i] = static_cast<std::uint8_t>(b[i] + 7);
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(KidokuPath() + ".bad");
        ASSERT_TRUE(platform::WriteFileAtomic(KidokuPath(), c.bytes.data(), c.bytes.size()));
        ReadTextTracker t(m_Dir);
        ASSERT_EQ(t.Load(m_Archive, m_Archive.Names()), 1);
        // Rebuilt: a fresh record without the old mark.
        EXPECT_EQ(t.MemberCount(), 3);
        EXPECT_EQ(t.GetFlag(0, 1), 0);
        std::vector<std::uint8_t> kept, now;
        ASSERT_TRUE(platform::ReadWholeFile(KidokuPath() + ".bad", kept));
        EXPECT_EQ(kept, c.bytes);
        ASSERT_TRUE(platform::ReadWholeFile(KidokuPath(), now));
        EXPECT_EQ(now, t.FileBytes());
        EXPECT_NE(std::string(ErrorLog().LastMessage()).find("kidoku.dat.bad"), std::string::npos)
            << ErrorLog().LastMessage();
    }
}

TEST_F(ReadTextTrackerTest, KeyComesFromTheSettingAndBadKeysFallBack) {
    ReadTextTracker t(m_Dir, "WXYZ");
    EXPECT_EQ(t.Key(), "WXYZ");
    t.SetKey("toolong");
    EXPECT_EQ(t.Key(), "kdk4");
    t.SetKey("");
    EXPECT_EQ(t.Key(), "kdk4");

    // A file written with one key is not readable with another: it is set
    // aside and rebuilt instead of failing every lookup.
    ReadTextTracker a(m_Dir, "AAAA");
    ASSERT_EQ(a.Create(m_Archive, m_Archive.Names()), 1);
    ReadTextTracker b(m_Dir, "BBBB");
    ASSERT_EQ(b.Load(m_Archive, m_Archive.Names()), 1);
    EXPECT_TRUE(platform::FileExists(KidokuPath() + ".bad"));
    EXPECT_EQ(b.RecordNumber("ch02.txt"), 2);
}

TEST_F(ReadTextTrackerTest, SaveFailureIsLoggedAndKeepsTheOldFile) {
    ReadTextTracker t(m_Dir);
    ASSERT_EQ(t.Create(m_Archive, m_Archive.Names()), 1);
    std::vector<std::uint8_t> before;
    ASSERT_TRUE(platform::ReadWholeFile(KidokuPath(), before));
    t.SetFlag(0, 1, 1);
    {
        UnwritableFolder blocker(m_Dir + "sys/", "kidoku.dat");
        BoxRecorder boxes("readtext_boxes");
        EXPECT_EQ(t.Save(), 0);
        EXPECT_NE(std::string(ErrorLog().LastMessage()).find("ReadTextTracker::Save"),
                  std::string::npos);
        EXPECT_TRUE(boxes.Boxes().empty());
        std::vector<std::uint8_t> after;
        ASSERT_TRUE(platform::ReadWholeFile(KidokuPath(), after));
        EXPECT_EQ(after, before);
    }
    EXPECT_EQ(t.Save(), 1);  // the folder is writable again
}

}  // namespace
