/*
 * Checks how key=value settings text is split into pairs, written back to disk, and left unread
 * when the file is huge. Parse works on a string alone; Load and Save use real files in a
 * temporary folder of the test's own. That folder is removed before use as well as after, because
 * files left by an interrupted run would break the steps that expect no file.
 */
#include "res/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/Encoding.h"
#include "platform/Files.h"

namespace {

TEST(IniFile, ParsingRules) {
    using Map = std::map<std::string, std::string>;
    const struct {
        const char* what;
        std::string text;
        Map want;
    } cases[] = {
        {"spaces and tabs dropped", " key \t= O N \r\n", {{"key", "ON"}}},
        {"CR alone ends a line", "a=1\rb=2", {{"a", "1"}, {"b", "2"}}},
        {"LF alone ends a line too", "a=1\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"empty lines and comments", "\r\n//c=3\r\n  // d=4\r\n\r\ne=5", {{"e", "5"}}},
        {"no = or nothing after it", "novalue\r\nempty=\r\nx=y", {{"x", "y"}}},
        {"first = splits", "url=a=b\r\n", {{"url", "a=b"}}},
        {"first occurrence wins", "k=first\r\nk=second\r\n", {{"k", "first"}}},
        {"last line without terminator", "a=1\r\nb=2", {{"a", "1"}, {"b", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CIniFile ini;
        ini.Parse(c.text);
        // Compares the whole map, so a stray extra pair, for example from a comment line, fails as
        // well as a wrong value.
        EXPECT_EQ(ini.Pairs(), c.want);
    }
}

TEST(IniFile, MovieSkipSettingRoundTrip) {
    auto dir = std::filesystem::temp_directory_path() / "velunar_ini_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string path = (dir / "setting.ini").string();
    const std::string key = Sjis("ムービーの読み飛ばし");

    CIniFile missing;
    // A missing file gives 0 and leaves the object usable: an unknown key reads as an empty
    // string, and values can be set and saved.
    EXPECT_EQ(missing.Load(path), 0);
    EXPECT_EQ(missing.Get(key), "");
    missing.Set(key, "OFF");
    missing.Set("b", "2");
    ASSERT_EQ(missing.Save(path), 1);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(path, text));
    // "b" was set second but is written first: pairs are sorted by byte value, and 0x62 comes
    // before the lead byte 0x83 of the Shift-JIS key.
    EXPECT_EQ(text, "b=2\r\n" + key + "=OFF\r\n");  // key order, CR LF

    ASSERT_TRUE(platform::WriteFileAtomic(path, key + " = ON\r\n"));
    CIniFile ini;
    ASSERT_EQ(ini.Load(path), 1);
    EXPECT_EQ(ini.Get(key), "ON");
    ASSERT_TRUE(platform::WriteFileAtomic(path, key + "=on\r\n"));
    ASSERT_EQ(ini.Load(path), 1);
    // rfind with position 0 looks for "ON" just at the start of the value. "on" must not match, so
    // letter case is kept on loading and matters to the comparison.
    EXPECT_EQ(ini.Get(key).rfind("ON", 0), std::string::npos);
    std::filesystem::remove_all(dir);
}

// A settings file far larger than any we write is set aside unread.
TEST(IniFile, AHugeFileIsSetAsideUnread) {
    auto dir = std::filesystem::temp_directory_path() / "velunar_ini_huge_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "setting.ini").string();
    ASSERT_TRUE(platform::WriteFileAtomic(path, std::string("a=1\r\n")));
    // Grows the file to 1 GiB without writing the data. It still begins with a valid "a=1" line,
    // so it is the size, not the first line, that makes Load return 0.
    std::filesystem::resize_file(path, 1ull << 30);  // sparse
    CIniFile ini;
    ini.Set("kept", "yes");
    EXPECT_EQ(ini.Load(path), 0);
    // A refused load must not clear the values already set.
    EXPECT_EQ(ini.Get("kept"), "yes");
    EXPECT_FALSE(platform::FileExists(path));
    // The file is renamed with .bad added and keeps its full size, so its contents are not lost
    // and the original path is free for a new save.
    EXPECT_EQ(platform::FileSize(path + ".bad"), std::int64_t{1} << 30);
    std::filesystem::remove_all(dir);
}

}  // namespace
