/*
 * Checks the helpers that split comma-separated text, then the icon, highlight and generic tables.
 * Where line ends matter, Parse is given raw bytes directly; Load goes through an in-memory source
 * that maps member names to text. Load returns 0 unless the archives-ready flag is set, and that
 * flag is shared state, so the fixture sets it before a test and clears it afterwards. Missing or
 * unreadable members are checked both by the 0 returned and by the message caught on stderr.
 */
#include "res/Csv.h"

#include <gtest/gtest.h>

#include "support/MemorySource.h"

#include <map>
#include <string>
#include <vector>

#include "core/ResourceSource.h"
#include "platform/Window.h"
#include "res/ArchivesReady.h"
#include "res/HighlightTable.h"
#include "res/IconTable.h"

namespace {

// Members held in memory, standing in for the script archive.
using FakeSource = TextMemorySource;

// Tests that call Load need this fixture; the plain Csv test uses no shared state and does without
// it. A test may clear the flag halfway, since SetUp sets it again for the next one.
class TablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetHeadless(true);
        SetArchivesReady(true);
    }
    void TearDown() override { SetArchivesReady(false); }
};

TEST(Csv, FieldsAndNumbers) {
    struct {
        const char* line;
        bool crEnds;
        std::vector<std::string> fields;
    } cases[] = {
        {"a,b,c", true, {"a", "b", "c", ""}},
        {" a , b ", true, {" a ", " b ", ""}},
        {"a,b\r", true, {"a", "b", ""}},
        {"a,b\r", false, {"a", "b\r", ""}},
        {",,x", true, {"", "", "x", ""}},
        // 0x83 0x2C would be "," if the trail byte were taken alone.
        {"\x83\x2C"
         "z,y",
         true,
         {"\x83\x2Cz", "y", ""}},
        {"", true, {""}},
    };
    // pos carries the position from one call to the next. The final "" in a list is one read past
    // the last field: it must give an empty field, not repeat the last one. With crEnds false the
    // CR stays in the field, as in "b\r".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string_view line(c.line);
        std::size_t pos = 0;
        std::vector<std::string> got;
        for (std::size_t i = 0; i < c.fields.size(); ++i)
            got.emplace_back(csv::NextField(line, pos, c.crEnds));
        EXPECT_EQ(got, c.fields);
    }

    // Leading blanks and a sign are accepted and reading stops at the first other character, so
    // "+5x" gives 5 and "abc" gives 0. Values too large for int are held at its limits; the lowest
    // is written as -2147483647 - 1 because 2147483648 itself does not fit an int.
    const std::pair<const char*, int> numbers[] = {
        {"12", 12},
        {"  -7", -7},
        {"+5x", 5},
        {"3\r", 3},
        {"abc", 0},
        {"", 0},
        {"\t42,", 42},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, value] : numbers) EXPECT_EQ(csv::ToInt(text), value) << text;

    // Lines are cut at LF alone, so a CR stays at the end of "b\r" and an empty line counts as a
    // line. A final LF adds no extra empty line.
    EXPECT_EQ(csv::SplitLines("a\nb\r\n\nc"), (std::vector<std::string_view>{"a", "b\r", "", "c"}));
    EXPECT_EQ(csv::SplitLines("a\n"), (std::vector<std::string_view>{"a"}));

    // Room for 5 bytes and the terminating zero. "abcd" plus a two-byte character would need 7,
    // and copying half of it would leave a lone lead byte, so the copy stops at 4.
    char name[6];
    csv::CopyName(name, sizeof(name), "abcdefgh");
    EXPECT_STREQ(name, "abcde");
    csv::CopyName(name, sizeof(name), "abcd\x82\xa0");  // the double-byte char does not fit
    EXPECT_STREQ(name, "abcd");
}

TEST_F(TablesTest, IconTableLfAndCrLfReadTheSame) {
    const std::string lf =
        "no,icon,picture\n1,heart,ic_heart\n2,\x90\xaf,ic_star\n\n3,after,ic_after\n";
    std::string crlf;
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    for (const std::string& text : {lf, crlf}) {
        IconTable t;
        t.Parse(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        // The header line is not counted, but the empty line is: heart is row 0, the Shift-JIS
        // name row 1, the empty line row 2 and "after" row 3. Removing empty lines while parsing
        // would shift the later row numbers.
        EXPECT_EQ(t.Count(), 4);
        EXPECT_EQ(t.FindRow("heart"), 0);
        EXPECT_EQ(t.FindRow("\x90\xaf"), 1);
        EXPECT_STREQ(t.PictureName(1), "ic_star");
        // The empty line ends the search by name.
        EXPECT_EQ(t.FindRow("after"), -1);
        // Lookup by row number still reaches past the empty line that stops FindRow. Row 2 has no
        // picture and gives null, just like a number outside 0 to 3.
        EXPECT_STREQ(t.PictureName(3), "ic_after");
        EXPECT_EQ(t.PictureName(2), nullptr);
        EXPECT_EQ(t.PictureName(4), nullptr);
        EXPECT_EQ(t.PictureName(-1), nullptr);
    }
}

TEST_F(TablesTest, IconTableLimitsAndLoad) {
    std::string text = "header\n";
    // 300 rows against a table that keeps 255, so icon254 is the last one found. The 40-letter
    // picture name is cut to 31.
    for (int i = 0; i < 300; ++i)
        text += std::to_string(i) + ",icon" + std::to_string(i) + "," + std::string(40, 'p') + "\n";
    FakeSource src;
    src.members["iconlist.csv"] = text;
    IconTable t;
    ASSERT_EQ(t.Load(src), 1);
    EXPECT_EQ(t.Count(), 255);
    EXPECT_EQ(t.FindRow("icon254"), 254);
    EXPECT_EQ(t.FindRow("icon255"), -1);
    EXPECT_EQ(std::string(t.PictureName(0)), std::string(31, 'p'));

    // Missing member: a box that names the table (not "no script"), and no table.
    FakeSource empty;
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.Load(empty), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERROR: iconlist.csvファイルがありません"), std::string::npos) << err;
    EXPECT_EQ(err.find("スクリプトがありません"), std::string::npos) << err;

    // Archives not ready: nothing is parsed.
    SetArchivesReady(false);
    IconTable t2;
    // src still holds a valid table, so the 0 can come just from the cleared flag.
    EXPECT_EQ(t2.Load(src), 0);
    EXPECT_EQ(t2.Count(), 0);
}

TEST_F(TablesTest, HighlightTable) {
    const struct {
        const char* what;
        std::string text;
        int count;
    } cases[] = {
        {"LF", "ev01,ev01_m\nev02,ev02_m\n", 2},
        {"CR LF", "ev01,ev01_m\r\nev02,ev02_m\r\n", 2},
        {"short line ends the table", "ev01,ev01_m\n\nev02,ev02_m\n", 1},
        {"CR-only line ends the table", "ev01,ev01_m\r\n\r\nev02,ev02_m\r\n", 1},
        {"no final line end", "ev01,ev01_m\nev02,ev02_m", 2},
    };
    // Unlike the icon table, the first line is data here, and an empty line ends the table instead
    // of taking a row: the two cases with one in the middle give 1, not 2 or 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HighlightTable t;
        t.Parse(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size());
        EXPECT_EQ(t.Count(), c.count);
        ASSERT_NE(t.MaskFor("ev01"), nullptr);
        EXPECT_STREQ(t.MaskFor("ev01"), "ev01_m");
        if (c.count == 2) {
            EXPECT_STREQ(t.MaskFor("ev02"), "ev02_m");
        }
        EXPECT_EQ(t.MaskFor("ev03"), nullptr);
        EXPECT_EQ(t.MaskFor("EV01"), nullptr);  // names compare as bytes
    }
    std::string many;
    // 400 rows go in and 365 are kept; Load still returns 1, so extra rows are dropped without an
    // error.
    for (int i = 0; i < 400; ++i) many += "p" + std::to_string(i) + ",m\n";
    FakeSource src;
    src.members["highlight.csv"] = many;
    HighlightTable t;
    ASSERT_EQ(t.Load(src), 1);
    EXPECT_EQ(t.Count(), 365);
}

TEST_F(TablesTest, GenericLoaderAndItsMessages) {
    FakeSource src;
    src.members["extra_cg.csv"] = "a,b\r\n";
    CTableFile f;
    ASSERT_EQ(f.Load(src, "extra_cg.csv"), 1);
    EXPECT_EQ(f.Text(), "a,b\r\n");

    testing::internal::CaptureStderr();
    EXPECT_EQ(f.Load(src, "extra_bgm.csv"), 0);
    // f held "a,b" from the load before; a failed load must not leave that old text behind.
    EXPECT_EQ(f.Size(), 0u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERROR: extra_bgm.csvのサイズ取得が出来ませんでした。"), std::string::npos)
        << err;

    // The member is now found but reading it fails, which gives a different message from the
    // missing member above, where getting the size failed.
    src.failReads = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(f.Load(src, "extra_cg.csv"), 0);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERROR: extra_cg.csvが読み込めませんでした。"), std::string::npos) << err;

    // Reads work again, so the last failure is due to the flag alone.
    src.failReads = false;
    SetArchivesReady(false);
    EXPECT_EQ(f.Load(src, "extra_cg.csv"), 0);
}

}  // namespace
