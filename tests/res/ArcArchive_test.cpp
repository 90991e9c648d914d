/*
 * Builds archives byte by byte, opens them from disk or memory and compares what comes out with
 * what went in. HandArchive lays out header, scrambled index and data without using the writer, so
 * reader and writer cannot hide a shared mistake; only the writer tests join the two. Most checks
 * go through ReadMember, which turns a missing or unreadable member into a marker text. The
 * remaining tests cover name folding, the cache, reads after the file has gone, and damaged input
 * that must be refused while its neighbours stay readable.
 */
#include "res/ArcArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/ErrorLog.h"
#include "platform/Files.h"
#include "platform/Window.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An archive built here by hand, independently of ArcWriter and the encoder:
// compressed members use a plain literal-only LZSS stream (0xFF flag before
// every eight bytes), which any decoder of the format must accept.
// The overrides replace the index fields to make damaged archives.
struct HandMember {
    // 0xFFFFFFFF means "no override, use the real value". The three numbers are positional, stored
    // size, offset, then unpacked size, so a damaged size needs the two before it spelled out.
    HandMember(std::string n, Bytes d, std::uint32_t stored = 0xFFFFFFFF,
               std::uint32_t offset = 0xFFFFFFFF, std::uint32_t size = 0xFFFFFFFF)
        : name(std::move(n)),
          data(std::move(d)),
          storedOverride(stored),
          offsetOverride(offset),
          sizeOverride(size) {}
    std::string name;
    Bytes data;
    std::uint32_t storedOverride;
    std::uint32_t offsetOverride;
    std::uint32_t sizeOverride;
    Bytes rawStream;  // compressed: this stream instead of the literal-only one
};

// Little-endian, into bytes that must already exist: 0x10000000 is written as 00 00 00 10.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Ten bytes become twelve: a flag and eight literals, then a flag and the last two. The last flag
// still announces eight, so a decoder has to stop at the size in the index. Empty data gives an
// empty stream.
Bytes LiteralStream(const Bytes& data) {
    Bytes s;
    for (std::size_t i = 0; i < data.size(); i += 8) {
        s.push_back(0xFF);
        for (std::size_t k = i; k < i + 8 && k < data.size(); ++k) s.push_back(data[k]);
    }
    return s;
}

// The file is an 8-byte header with the member count and the compression flag, then 44 bytes per
// member, then the data. An entry holds the name at 0, the unpacked size at 32, the stored size at
// 36 and the offset at 40, counted from the start of the file.
Bytes HandArchive(const std::vector<HandMember>& members, bool compressed,
                  const std::string& key = kDefaultArcKey) {
    const std::size_t n = members.size();
    // Zero-filled, so names shorter than their field end in zero bytes without further work.
    Bytes file(8 + 44 * n, 0);
    Put32(file, 0, static_cast<std::uint32_t>(n));
    Put32(file, 4, compressed ? 1 : 0);
    for (std::size_t i = 0; i < n; ++i) {
        const HandMember& m = members[i];
        // A hand-written stream counts only in a compressed archive; a stored one takes the plain
        // data, so the same member can serve both kinds.
        Bytes stored = !compressed           ? m.data
                       : m.rawStream.empty() ? LiteralStream(m.data)
                                             : m.rawStream;
        std::size_t at = 8 + 44 * i;
        // A name of exactly 32 bytes fills the field and leaves no terminator.
        std::memcpy(&file[at], m.name.data(), std::min<std::size_t>(m.name.size(), 32));
        Put32(file, at + 32,
              m.sizeOverride != 0xFFFFFFFF ? m.sizeOverride
                                           : static_cast<std::uint32_t>(m.data.size()));
        Put32(file, at + 36,
              m.storedOverride != 0xFFFFFFFF ? m.storedOverride
                                             : static_cast<std::uint32_t>(stored.size()));
        // The offset is the file's length so far, so it has to be taken before this member's data
        // is appended.
        Put32(file, at + 40,
              m.offsetOverride != 0xFFFFFFFF ? m.offsetOverride
                                             : static_cast<std::uint32_t>(file.size()));
        file.insert(file.end(), stored.begin(), stored.end());
    }
    // Only the index is scrambled, after its fields are complete; header and data stay plain. The
    // key restarts from the beginning of the index and not of the file, so its first byte applies
    // to file[8].
    for (std::size_t i = 0; i < 44 * n && !key.empty(); ++i)
        file[8 + i] = static_cast<std::uint8_t>(file[8 + i] - key[i % key.size()]);
    return file;
}

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The markers tell a name that isn't found from one whose data can't be read. The 0xCD filling
// makes bytes that Read did not write differ from the expected data.
Bytes ReadMember(ArcArchive& arc, const char* name) {
    std::uint32_t size = 0;
    if (!arc.GetSize(name, size)) return B("<absent>");
    Bytes out(size, 0xCD);
    if (!arc.Read(name, out.data())) return B("<failed>");
    return out;
}

class ArcArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Headless mode lets the tests read the error text from stderr.
        platform::SetHeadless(true);
        // The test's name is part of the path, so tests of this fixture don't disturb each other's
        // files.
        dir = std::filesystem::temp_directory_path() /
              ("velunar_arc_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left under the same name.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const Bytes& data) {
        std::string path = (dir / name).string();
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(platform::WriteFileAtomic(path, data.data(), data.size()));
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(ArcArchiveTest, ReadsHandBuiltArchivesWithDefaultKey) {
    Bytes picture(3000);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (auto& b : picture) b = static_cast<std::uint8_t>(rng());
    const std::string sjisName = "\x83\x65\x83\x58\x83\x67.txt";  // テスト.txt
    std::vector<HandMember> members = {
        {"Script01.txt", B("\x82\xa0KW\r\n")},
        {sjisName, B("hello")},
        {"bg01.bmp", picture},
        {"one.bin", {0x7F}},
    };
    // A stream with matches, written by hand: "ab", then a match two back of
    // length 8 and one at ring position 0 (never written: zeros) of length 3.
    HandMember matches{"Matches.bin", B(std::string("ababababab") + std::string(3, '\0'))};
    // Flag bits are used from the lowest: 0x03 means two literals, then matches. The first match
    // copies 8 bytes from only 2 back and so reads its own output, which makes 10 bytes of "ab";
    // the second adds 3 zeros, 13 in all.
    matches.rawStream = {0x03, 'a', 'b', 0xEE, 0xF5, 0x00, 0x00};
    for (bool compressed : {true, false}) {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        std::vector<HandMember> all = members;
        all.push_back(matches);
        ArcArchive arc;
        arc.SetKey(kDefaultArcKey);
        ASSERT_EQ(arc.Open(Write("hand.arc", HandArchive(all, compressed)).c_str()), 1);
        EXPECT_EQ(arc.Count(), 5u);
        EXPECT_EQ(arc.IsCompressed(), compressed);
        for (const auto& m : all) EXPECT_EQ(ReadMember(arc, m.name.c_str()), m.data) << m.name;
        EXPECT_EQ(ReadMember(arc, "missing.txt"), B("<absent>"));
    }
}

TEST_F(ArcArchiveTest, KeyMustMatchAndEmptyKeyReadsPlainIndex) {
    std::vector<HandMember> members = {{"a.txt", B("alpha")}};
    ArcArchive plain;
    plain.SetKey("");
    ASSERT_EQ(plain.OpenMemory(HandArchive(members, true, ""), "plain"), 1);
    EXPECT_EQ(ReadMember(plain, "a.txt"), B("alpha"));

    // The scrambled index is not readable without the key: the entry's name
    // and numbers are garbage, so the name is not found (and nothing crashes).
    ArcArchive wrongKey;
    wrongKey.SetKey("");
    // Whether the garbled index counts as opened does not matter here.
    const int opened = wrongKey.OpenMemory(HandArchive(members, true, kDefaultArcKey), "scrambled");
    (void)opened;
    EXPECT_EQ(ReadMember(wrongKey, "a.txt"), B("<absent>"));

    // Scrambling is "stored = plain - key byte": check one byte by hand.
    Bytes file = HandArchive(members, true, "XYZ");
    // "a.txt" starts at file[8] and the key repeats after three bytes, so the fourth letter, 'x',
    // is again covered by 'X'.
    EXPECT_EQ(static_cast<std::uint8_t>(file[8] + 'X'), 'a');
    EXPECT_EQ(static_cast<std::uint8_t>(file[9] + 'Y'), '.');
    EXPECT_EQ(static_cast<std::uint8_t>(file[11] + 'X'), 'x');
}

TEST_F(ArcArchiveTest, NameFoldingKeepsShiftJisTrailBytes) {
    // 0x83 0x41 is a double-byte character whose trail byte is 'A'; 0x83 0x61
    // is another character. Folding must not turn one into the other.
    const std::string upperTrail =
        "\x83\x41"
        "BC.bmp";
    const std::string lowerTrail =
        "\x83\x61"
        "bc.bmp";
    std::vector<HandMember> members = {
        {upperTrail, B("first")},
        {lowerTrail, B("second")},
        {"Foo.TXT", B("foo")},
    };
    ArcArchive arc;
    arc.SetKey(kDefaultArcKey);
    ASSERT_EQ(arc.OpenMemory(HandArchive(members, true)), 1);
    EXPECT_EQ(ReadMember(arc,
                         "\x83\x41"
                         "bc.BMP"),
              B("first"));
    EXPECT_EQ(ReadMember(arc,
                         "\x83\x61"
                         "BC.bmp"),
              B("second"));
    EXPECT_EQ(ReadMember(arc, "foo.txt"), B("foo"));
    EXPECT_EQ(ReadMember(arc, "FOO.txt"), B("foo"));
    // Read twice more: the second reads come from the cache, which must keep
    // the two characters apart as well.
    EXPECT_EQ(ReadMember(arc,
                         "\x83\x61"
                         "bc.bmp"),
              B("second"));
    EXPECT_EQ(ReadMember(arc,
                         "\x83\x41"
                         "bc.bmp"),
              B("first"));
    // Six reads of three members leave three entries, as spellings that fold alike share one.
    EXPECT_EQ(arc.Cache().Count(), 3u);
    // The 0x41 after the lead byte 0x83 stays, while the 0x41 after 'Z' is an ordinary 'A' and
    // becomes 0x61.
    EXPECT_EQ(FoldArcName("\x83\x41Z\x41"), "\x83\x41z\x61");
    // A lead byte at the very end does not reach past the name.
    EXPECT_EQ(FoldArcName("A\x83"), "a\x83");
}

TEST_F(ArcArchiveTest, StoredSizeZeroIsAbsentAndLaterDuplicateWins) {
    std::vector<HandMember> members = {
        {"gone.txt", B("data"), 0},
        {"dup.txt", B("old")},
        {"DUP.TXT", B("new")},
    };
    ArcArchive arc;
    arc.SetKey(kDefaultArcKey);
    ASSERT_EQ(arc.OpenMemory(HandArchive(members, false)), 1);
    EXPECT_EQ(arc.Find("gone.txt"), nullptr);
    // Starts at 99 to show that a failed GetSize also sets the size to 0.
    std::uint32_t size = 99;
    EXPECT_EQ(arc.GetSize("gone.txt", size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ReadMember(arc, "dup.txt"), B("new"));
}

TEST_F(ArcArchiveTest, ThirtyTwoByteNameWithoutNul) {
    std::string name32(32, 'N');
    std::vector<HandMember> members = {{name32, B("long")}};
    ArcArchive arc;
    arc.SetKey(kDefaultArcKey);
    ASSERT_EQ(arc.OpenMemory(HandArchive(members, true)), 1);
    EXPECT_EQ(ReadMember(arc, std::string(32, 'n').c_str()), B("long"));
    // Folding serves lookups only; the entry list keeps the name as it was spelled in the file.
    EXPECT_EQ(arc.Entries()[0].name, name32);
}

TEST_F(ArcArchiveTest, WriterRoundTripCompressedAndStored) {
    std::mt19937 rng(9);
    // Only 32 different byte values, so the data has no long runs but still compresses, and it is
    // longer than a 16-bit length can express.
    Bytes noise(70000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng() & 0x1F);
    const std::vector<std::pair<std::string, Bytes>> members = {
        {"empty.txt", {}},
        {"one.bin", {0x00}},
        {"zeros.bmp", Bytes(100000, 0)},
        {"noise.bin", noise},
        {"\x83\x65\x83\x58\x83\x67.csv", B("a,b\r\n1,2\r\n")},
    };
    for (bool compressed : {true, false}) {
        SCOPED_TRACE(compressed ? "compressed" : "stored");
        ArcWriter w;
        w.SetCompressed(compressed);
        for (const auto& [n, d] : members) ASSERT_TRUE(w.Add(n, d)) << w.Error();
        // The refused members must leave the writer usable: the archive written below still has to
        // hold the earlier ones intact. At 32 bytes the writer is stricter than the reader, which
        // accepts a full name field.
        EXPECT_FALSE(w.Add("EMPTY.TXT", {}));           // same folded name
        EXPECT_FALSE(w.Add(std::string(32, 'x'), {}));  // too long for the field
        std::string path = (dir / "w.arc").string();
        ASSERT_TRUE(w.Write(path));
        ArcArchive arc;
        arc.SetKey(kDefaultArcKey);
        ASSERT_EQ(arc.Open(path.c_str()), 1);
        for (const auto& [n, d] : members) EXPECT_EQ(ReadMember(arc, n.c_str()), d) << n;
        if (compressed) {
            // The members add up to 170011 bytes, so the file can only stay below this limit if it
            // was really compressed.
            EXPECT_LT(platform::FileSize(path), 100000);
        }
    }
}

TEST_F(ArcArchiveTest, MissingFileShowsMessageAndFails) {
    ArcArchive arc;
    std::string path = (dir / "Nothing.arc").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(arc.Open(path.c_str()), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(path + "ファイルが見当たりません"), std::string::npos) << err;
    EXPECT_FALSE(arc.IsOpen());
}

TEST_F(ArcArchiveTest, FileOpenedForEveryRead) {
    std::vector<HandMember> members = {{"a.txt", B("alpha")}};
    std::string path = Write("x.arc", HandArchive(members, true));
    ArcArchive arc;
    arc.SetKey(kDefaultArcKey);
    ASSERT_EQ(arc.Open(path.c_str()), 1);
    // Without this the second read would be answered from the cache and never notice that the file
    // is gone.
    arc.Cache().SetLimit(0);
    EXPECT_EQ(ReadMember(arc, "a.txt"), B("alpha"));
    std::filesystem::remove(path);
    testing::internal::CaptureStderr();
    // "<failed>" and not "<absent>": the index was loaded by Open and still knows the size, and
    // only the data can't be fetched.
    EXPECT_EQ(ReadMember(arc, "a.txt"), B("<failed>"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ファイルが見当たりません"), std::string::npos) << err;
}

TEST_F(ArcArchiveTest, CacheServesRepeatedReadsUnlessSwitchedOff) {
    ArcWriter w;
    ASSERT_TRUE(w.Add("a.txt", B("alpha alpha alpha")));
    Bytes image;
    ASSERT_TRUE(w.Build(image));
    ArcArchive arc;
    arc.SetKey(kDefaultArcKey);
    ASSERT_EQ(arc.OpenMemory(image), 1);
    EXPECT_EQ(ReadMember(arc, "a.txt"), B("alpha alpha alpha"));
    EXPECT_EQ(ReadMember(arc, "A.TXT"), B("alpha alpha alpha"));
    ASSERT_EQ(arc.Cache().Count(), 1u);
    // The first read fills the cache and the second, under another spelling, is the one hit.
    EXPECT_EQ(arc.Cache().ItemAt(0).hits, 1u);

    ArcArchive off;
    off.SetKey(kDefaultArcKey);
    off.Cache().SetLimit(0);
    ASSERT_EQ(off.OpenMemory(image), 1);
    EXPECT_EQ(ReadMember(off, "a.txt"), B("alpha alpha alpha"));
    EXPECT_EQ(off.Cache().Count(), 0u);
}

TEST_F(ArcArchiveTest, DamagedArchivesFailCleanly) {
    std::vector<HandMember> good = {{"a.txt", B("alpha")}, {"b.txt", B("bravo bravo")}};
    Bytes valid = HandArchive(good, true);

    struct Case {
        // A damaged entry may still open, with result 1, but then only that member is refused;
        // damage to header or index length refuses the whole archive with 0.
        const char* what;
        Bytes image;
        int openResult;
        const char* readable;    // member still readable, or null
        const char* unreadable;  // member refused, or null
    };
    // Header, one whole entry and 10 bytes of the second, while the count still says 2.
    Bytes truncatedIndex(valid.begin(), valid.begin() + 8 + 44 + 10);
    Bytes hugeCount = valid;
    // The header is not scrambled, so the count can be overwritten in place. This one would need
    // about 11.8 billion bytes of index.
    Put32(hugeCount, 0, 0x10000000);
    Bytes tiny = {1, 0, 0};
    Bytes pastEnd =
        HandArchive({{"a.txt", B("alpha")}, {"b.txt", B("bravo"), 0xFFFFFFFF, 0x7FFFFFF0}}, true);
    Bytes hugeSize = HandArchive(
        {{"a.txt", B("alpha")}, {"b.txt", B("bravo"), 0xFFFFFFFF, 0xFFFFFFFF, 0xF0000000}}, true);
    Bytes storedTooLong = HandArchive({{"a.txt", B("alpha")}, {"b.txt", B("bravo"), 5000}}, true);
    // Compressed data that ends before the entry size is reached.
    Bytes shortStream = HandArchive(
        {{"a.txt", B("alpha")}, {"b.txt", B("bravo"), 0xFFFFFFFF, 0xFFFFFFFF, 400}}, true);
    const Case cases[] = {
        {"truncated index", truncatedIndex, 0, nullptr, nullptr},
        {"count larger than the file", hugeCount, 0, nullptr, nullptr},
        {"shorter than the header", tiny, 0, nullptr, nullptr},
        {"offset past the end", pastEnd, 1, "a.txt", "b.txt"},
        {"decompressed size over the cap", hugeSize, 1, "a.txt", "b.txt"},
        {"stored size past the end", storedTooLong, 1, "a.txt", "b.txt"},
        {"stream ends early", shortStream, 1, "a.txt", "b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArcArchive arc;
        arc.SetKey(kDefaultArcKey);
        // Kept as a copy taken before opening, so the check at the end can tell a new log line
        // from one left by the previous case.
        std::string log0 = ErrorLog().LastMessage();
        EXPECT_EQ(arc.OpenMemory(c.image, "bad.arc"), c.openResult);
        if (c.readable) {
            EXPECT_EQ(ReadMember(arc, c.readable), B("alpha"));
        }
        if (c.unreadable) {
            Bytes got = ReadMember(arc, c.unreadable);
            // Either marker will do, as a bad entry may be turned away at lookup or at reading.
            // Returned data would be the failure.
            EXPECT_TRUE(got == B("<absent>") || got == B("<failed>"));
        }
        EXPECT_NE(std::string(ErrorLog().LastMessage()), log0) << "no log line";
        EXPECT_NE(std::string(ErrorLog().LastMessage()).find("bad.arc"), std::string::npos);
    }
}

}  // namespace
