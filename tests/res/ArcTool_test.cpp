// Runs the arctool program built beside the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Window.h"
#include "res/ArcArchive.h"

namespace fs = std::filesystem;

namespace {

// Runs the tool as a separate process and judges it by exit status, printed text and the files it
// leaves. A test fills dir/src through Put, calls Run, then looks at Log or Get; dir is private to
// that test.
class ArcToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetHeadless(true);
        tool = std::string(VELUNAR_BINARY_DIR) + "/arctool";
        // Skipping here leaves SetUp early, before dir is assigned, and the test body does not
        // run.
        if (!fs::exists(tool)) GTEST_SKIP() << "arctool not built";
        // The test name is part of the path, so two tests of this fixture running at once do not
        // delete each other's files.
        dir = fs::temp_directory_path() /
              ("velunar_arctool_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "src" / "bg");
    }
    void TearDown() override {
        // dir is still empty after a skip, so there is no folder to delete.
        if (!dir.empty()) fs::remove_all(dir);
    }
    int Run(const std::string& args) {
        // Both output streams go to one file that is overwritten by the next Run, so Log shows
        // just the latest call. Single quotes protect spaces in paths; args is passed to the shell
        // as it stands, which is why callers wrap paths in Q.
        std::string cmd = "'" + tool + "' " + args + " > '" + (dir / "out.log").string() + "' 2>&1";
        int rc = std::system(cmd.c_str());
        // system returns a wait status with the exit code in bits 8 to 15: exit code 2 arrives as
        // 512, and 512 >> 8 is 2. If the status is nonzero but that byte is 0, as when a signal
        // ended the process, 255 is returned so that the failure cannot pass for success.
        return rc == 0 ? 0 : ((rc >> 8) & 0xFF ? (rc >> 8) & 0xFF : 255);
    }
    std::string Log() {
        std::string s;
        (void)platform::ReadWholeFile((dir / "out.log").string(), s);  // none: empty
        return s;
    }
    void Put(const fs::path& p, const std::string& data) {
        // A failed ASSERT leaves just this helper; the calling test is marked failed but runs on.
        ASSERT_TRUE(platform::WriteFileAtomic(p.string(), data));
    }
    std::string Get(const fs::path& p) {
        std::string s;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(platform::ReadWholeFile(p.string(), s)) << p;
        return s;
    }
    std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

    std::string tool;
    fs::path dir;
};

TEST_F(ArcToolTest, PackReadExtractRoundTrip) {
    const std::string script = "【主人公】\nこんにちは\n";
    std::string picture(5000, '\0');
    // Gives a pattern that repeats after 251 bytes and holds the values 0 to 250, so both line-end
    // bytes, 10 and 13, occur in it. Text conversion applied to the picture by mistake would
    // therefore show up.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7 % 251);
    Put(dir / "src" / "シナリオ.txt", script);
    Put(dir / "src" / "bg" / "BG01.bmp", picture);
    Put(dir / "src" / "empty.csv", "");

    // The second pass packs the same sources over the same Script.arc, so both modes must give
    // identical contents.
    for (const char* mode : {"", "--store"}) {
        SCOPED_TRACE(mode);
        fs::path arcPath = dir / "Script.arc";
        ASSERT_EQ(Run("pack " + Q(arcPath) + " " + Q(dir / "src") + " --sjis-text " + mode), 0)
            << Log();

        // The engine's reader sees Shift-JIS names and contents, CR LF for .txt.
        ArcArchive arc;
        arc.SetKey(kDefaultArcKey);
        ASSERT_EQ(arc.Open(arcPath.string().c_str()), 1);
        std::vector<std::uint8_t> data;
        ASSERT_TRUE(arc.ReadAll(Sjis("シナリオ.txt").c_str(), data));
        EXPECT_EQ(std::string(data.begin(), data.end()), Sjis("【主人公】\r\nこんにちは\r\n"));
        // Stored as bg/BG01.bmp and asked for in another letter case: lookup ignores case.
        ASSERT_TRUE(arc.ReadAll("bg/bg01.BMP", data));
        EXPECT_EQ(std::string(data.begin(), data.end()), picture);
        ASSERT_TRUE(arc.ReadAll("empty.csv", data));
        EXPECT_TRUE(data.empty());

        ASSERT_EQ(Run("verify " + Q(arcPath)), 0) << Log();
        ASSERT_EQ(Run("list " + Q(arcPath)), 0) << Log();
        EXPECT_NE(Log().find("シナリオ.txt"), std::string::npos) << Log();

        // Without this the second pass could succeed on files extracted by the first.
        fs::remove_all(dir / "back");
        // With --utf8 the name and the text come back as UTF-8 with LF, equal to the source file;
        // the extraction of one member further down omits it and gets the Shift-JIS bytes with CR
        // LF.
        ASSERT_EQ(Run("extract " + Q(arcPath) + " " + Q(dir / "back") + " --utf8"), 0) << Log();
        EXPECT_EQ(Get(dir / "back" / "シナリオ.txt"), script);
        EXPECT_EQ(Get(dir / "back" / "bg" / "BG01.bmp"), picture);

        // Only named members; unknown names are an error.
        fs::remove_all(dir / "one");
        ASSERT_EQ(Run("extract " + Q(arcPath) + " " + Q(dir / "one") + " シナリオ.txt"), 0)
            << Log();
        EXPECT_EQ(Get(dir / "one" / "シナリオ.txt"), Sjis("【主人公】\r\nこんにちは\r\n"));
        EXPECT_FALSE(fs::exists(dir / "one" / "bg"));
        EXPECT_NE(Run("extract " + Q(arcPath) + " " + Q(dir / "one") + " nothing.txt"), 0);
    }
}

TEST_F(ArcToolTest, BadInputGivesNonZeroStatus) {
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_NE(Log().find("usage: arctool"), std::string::npos);
    // Status 2 stands for a wrong command line, 1 for a well-formed command whose work failed.
    EXPECT_EQ(Run(""), 2);
    EXPECT_EQ(Run("frobnicate x"), 2);
    EXPECT_EQ(Run("pack only-one-arg"), 2);
    EXPECT_EQ(Run("list " + Q(dir / "missing.arc")), 1);
    EXPECT_NE(Log().find("no such file"), std::string::npos) << Log();

    // A name without a Shift-JIS form is refused.
    Put(dir / "src" / "\xF0\x9F\x98\x80.txt", "x");
    EXPECT_EQ(Run("pack " + Q(dir / "a.arc") + " " + Q(dir / "src")), 1);
    EXPECT_NE(Log().find("no Shift-JIS form"), std::string::npos) << Log();
    // Must go before the next pack of this folder, which would otherwise be refused for the same
    // name.
    fs::remove(dir / "src" / "\xF0\x9F\x98\x80.txt");

    // Damage: cut the archive short; verify names the entry and fails.
    Put(dir / "src" / "a.txt", std::string(3000, 'a') + "tail");
    Put(dir / "src" / "b.bin", std::string(2000, 'b'));
    ASSERT_EQ(Run("pack " + Q(dir / "a.arc") + " " + Q(dir / "src")), 0) << Log();
    std::string image = Get(dir / "a.arc");
    // Drops the last 5 bytes of the archive; the log must then name b.bin.
    Put(dir / "cut.arc", image.substr(0, image.size() - 5));
    EXPECT_EQ(Run("verify " + Q(dir / "cut.arc")), 1);
    EXPECT_NE(Log().find("b.bin"), std::string::npos) << Log();
    // Wrong key.
    EXPECT_EQ(Run("verify " + Q(dir / "a.arc") + " --key Other-K"), 1);
}

TEST_F(ArcToolTest, ExtractStaysInsideTheFolder) {
    // The archive is built with ArcWriter because a folder walk could not yield names such as
    // ../evil.txt or /abs.txt.
    ArcWriter w;
    ASSERT_TRUE(w.Add("../evil.txt", {'x'}));
    ASSERT_TRUE(w.Add("/abs.txt", {'y'}));
    ASSERT_TRUE(w.Add("bad\x01name", {'z'}));
    ASSERT_TRUE(w.Write((dir / "evil.arc").string()));
    ASSERT_EQ(Run("extract " + Q(dir / "evil.arc") + " " + Q(dir / "out")), 0) << Log();
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    // Names are rewritten, not rejected, so the exit status is still 0. A ".." part becomes a
    // folder called %2E%2E (0x2E is the dot), the leading slash of /abs.txt is dropped, and the
    // control byte 1 becomes %01.
    EXPECT_TRUE(fs::exists(dir / "out" / "%2E%2E" / "evil.txt"));
    EXPECT_TRUE(fs::exists(dir / "out" / "abs.txt"));
    EXPECT_TRUE(fs::exists(dir / "out" / "bad%01name"));
}

}  // namespace
