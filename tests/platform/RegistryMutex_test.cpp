#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"

namespace {

std::string FreshDir(const char* name) {
    std::string dir = ::testing::TempDir() + name + std::to_string(std::random_device{}());
    EXPECT_TRUE(platform::MakeDirectories(dir));
    return dir;
}

TEST(Registry, RoundTripStringsAndDwordsThroughTheKeyFile) {
    std::string dir = FreshDir("reg");
    setenv("VELUNAR_REGISTRY", (dir + "/velunar.reg").c_str(), 1);
    platform::RegistryKey w;
    w.Create(platform::kGameRegistryKey);
    w.SetString("INSTALL_PATH", "/games/velunar/");
    w.SetDword("INSTALL_TYPE", 10);
    ASSERT_TRUE(w.Save());

    platform::RegistryKey r;
    ASSERT_TRUE(r.Open(platform::kGameRegistryKey));
    std::string s;
    std::uint32_t d = 0;
    EXPECT_TRUE(r.GetString("INSTALL_PATH", s));
    EXPECT_EQ(s, "/games/velunar/");
    EXPECT_TRUE(r.GetDword("INSTALL_TYPE", d));
    EXPECT_EQ(d, 10u);
    EXPECT_FALSE(r.GetString("INSTALL_TYPE", s));  // a dword is not a string
    EXPECT_FALSE(r.GetString("MEDIA_TYPE", s));
    unsetenv("VELUNAR_REGISTRY");

    // Other keys live under XDG_CONFIG_HOME, one file per key path.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    EXPECT_EQ(platform::RegistryKey::FileFor("Software\\Other\\..\\Key"),
              dir + "/nvx-registry/Software/Other/_./Key.reg");
    platform::RegistryKey missing;
    EXPECT_FALSE(missing.Open("Software\\Nobody"));
}

TEST(NamedMutex, ProbeSeesHolderNeverCreatesAndStaleFileDoesNotCount) {
    std::string dir = FreshDir("rt");
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    EXPECT_EQ(platform::NamedMutexPath("VELUNAR_app"), dir + "/VELUNAR_app.lock");
    EXPECT_FALSE(platform::NamedMutexExists("VELUNAR_app"));
    EXPECT_FALSE(platform::FileExists(dir + "/VELUNAR_app.lock"));  // the probe created nothing
    {
        platform::NamedMutex m;
        ASSERT_TRUE(m.Create("VELUNAR_app"));
        EXPECT_TRUE(platform::NamedMutexExists("VELUNAR_app"));
        platform::NamedMutex second;
        EXPECT_FALSE(second.Create("VELUNAR_app"));
    }
    EXPECT_TRUE(platform::FileExists(dir + "/VELUNAR_app.lock"));
    EXPECT_FALSE(platform::NamedMutexExists("VELUNAR_app"));
}

TEST(Encoding, ShiftJisRoundTripKeepsBackslashAndTrailBytes) {
    std::string sjis = platform::Sjis("表示\\【名前】");
    // "表" is 0x95 0x5C: its trail byte is the ASCII backslash value.
    ASSERT_GE(sjis.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(sjis[0]), 0x95);
    EXPECT_EQ(static_cast<unsigned char>(sjis[1]), 0x5C);
    EXPECT_EQ(platform::ToUtf8(sjis), "表示\\【名前】");
    // Half-width katakana of the menu texts survive.
    EXPECT_EQ(platform::ToUtf8(platform::Sjis("ﾌｧｲﾙ")), "ﾌｧｲﾙ");
    // A lone lead byte at the end does not crash and is replaced.
    EXPECT_EQ(platform::ToUtf8(std::string("A\x81", 2)), "A\xEF\xBF\xBD");
}

TEST(Files, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    std::string dir = FreshDir("files");
    std::string path = dir + "/system.dat";
    ASSERT_TRUE(platform::WriteFileAtomic(path, std::string("old contents")));
    ASSERT_TRUE(platform::WriteFileAtomic(path, std::string("new")));
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(path, text));
    EXPECT_EQ(text, "new");
    EXPECT_EQ(platform::ListDirectory(dir).size(), 1u);
    // A folder that does not exist: failure, nothing written.
    EXPECT_FALSE(platform::WriteFileAtomic(dir + "/missing/x.dat", std::string("x")));
}

// A registry file written by an editor that adds a byte-order mark reads as
// the same file; one too large to be ours is set aside, not read.
TEST(Registry, ByteOrderMarkIsSkippedAndAHugeFileIsSetAside) {
    std::string dir = FreshDir("regbom");
    const std::string file = dir + "/velunar.reg";
    setenv("VELUNAR_REGISTRY", file.c_str(), 1);
    ASSERT_TRUE(platform::WriteFileAtomic(
        file, std::string("\xEF\xBB\xBFINSTALL_PATH=/games/v/\r\nMEDIA_TYPE=DIR\n")));
    platform::RegistryKey r;
    ASSERT_TRUE(r.Open(platform::kGameRegistryKey));
    std::string s;
    EXPECT_TRUE(r.GetString("INSTALL_PATH", s));
    EXPECT_EQ(s, "/games/v/");
    EXPECT_TRUE(r.GetString("MEDIA_TYPE", s));

    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        std::filesystem::resize_file(file, 1ull << 30);  // sparse: no room taken
    }
    platform::RegistryKey big;
    EXPECT_FALSE(big.Open(platform::kGameRegistryKey));
    EXPECT_FALSE(platform::FileExists(file));
    EXPECT_EQ(platform::FileSize(file + ".bad"), std::int64_t{1} << 30);
    unsetenv("VELUNAR_REGISTRY");
    std::filesystem::remove_all(dir);
}

// A runtime folder that is missing costs the lock nothing: the lock moves to
// /tmp/<uid>-NAME.lock and still keeps a second holder out.
TEST(NamedMutex, MissingRuntimeFolderFallsBackToTmp) {
    std::string dir = FreshDir("rtgone");
    setenv("XDG_RUNTIME_DIR", (dir + "/not-there").c_str(), 1);
    const std::string name = "VELUNAR_test" + std::to_string(::getpid());
    EXPECT_EQ(platform::NamedMutexPath(name),
              "/tmp/" + std::to_string(::getuid()) + "-" + name + ".lock");
    {
        platform::NamedMutex m;
        ASSERT_TRUE(m.Create(name));
        EXPECT_FALSE(m.Unavailable());
        EXPECT_TRUE(platform::NamedMutexExists(name));
        platform::NamedMutex second;
        EXPECT_FALSE(second.Create(name));
        EXPECT_FALSE(second.Unavailable());  // held by another, not impossible
    }
    (void)platform::RemoveFile(platform::NamedMutexPath(name));
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
