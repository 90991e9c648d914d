/*
 * Checks where the player's own files live and how they get there. GameFolderId names a per-user
 * folder, FolderWritable tells whether the game folder will do, ChoosePlayerFolder combines the
 * two with an optional forced folder, and CarryOverPlayerFiles then copies what the chosen folder
 * lacks. The tests work on real directories below a scratch root, with XDG_DATA_HOME redirected so
 * that the per-user folder falls inside it too.
 */
#include "app/PlayerFiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be read yields a marker text, so a comparison with the expected content fails
// visibly instead of matching an empty string.
std::string Slurp(const fs::path& p) {
    std::string text;
    return platform::ReadWholeFile(p.string(), text) ? text : std::string("<missing>");
}

void Put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the caller goes on.
    std::ofstream(p, std::ios::binary) << text;
}

// XDG_DATA_HOME pointed at a scratch folder for the test's length.
class PlayerFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        m_Root = fs::path(::testing::TempDir()) / ("player-files-" + std::to_string(::getpid()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "data-home");
        // The old value is copied before setenv replaces it, since the pointer from getenv need
        // not survive that call.
        if (const char* old = ::getenv("XDG_DATA_HOME")) m_OldXdg = old;
        ::setenv("XDG_DATA_HOME", (m_Root / "data-home").c_str(), 1);
    }
    void TearDown() override {
        if (m_OldXdg)
            ::setenv("XDG_DATA_HOME", m_OldXdg->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_Root);
    }
    fs::path m_Root;
    // Empty when the variable was not set at all, in which case TearDown unsets it; a variable set
    // to an empty string is restored as such.
    std::optional<std::string> m_OldXdg;
};

TEST_F(PlayerFilesTest, GameIdIsShortStableAndFollowsTheRealPath) {
    fs::create_directories(m_Root / "a");
    fs::create_directories(m_Root / "b");
    // The link and the trailing slash below are two more spellings of folder "a". All must give
    // one id, or the same game would get a second set of player files.
    fs::create_symlink(m_Root / "a", m_Root / "link");
    const std::string a = GameFolderId((m_Root / "a").string());
    EXPECT_EQ(a.size(), 12u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    EXPECT_EQ(a, GameFolderId((m_Root / "a").string() + "/"));
    EXPECT_EQ(a, GameFolderId((m_Root / "link").string()));
    EXPECT_NE(a, GameFolderId((m_Root / "b").string()));
}

TEST_F(PlayerFilesTest, WritabilityIsTriedNotGuessedFromPermissions) {
    EXPECT_TRUE(FolderWritable(m_Root.string()));
    // Nobody, root included, creates files in /proc; a missing folder neither.
    EXPECT_FALSE(FolderWritable("/proc"));
    EXPECT_FALSE(FolderWritable((m_Root / "missing").string()));
    // The probe leaves nothing behind.
    EXPECT_TRUE(fs::is_empty(m_Root / "data-home"));
    EXPECT_TRUE(FolderWritable((m_Root / "data-home").string()));
    EXPECT_TRUE(fs::is_empty(m_Root / "data-home"));
}

TEST_F(PlayerFilesTest, ChoosesTheGameFolderTheUserFolderOrTheForcedOne) {
    const std::string game = (m_Root / "game").string() + "/";
    fs::create_directories(game + "sys");
    // Starts as true so that the EXPECT_FALSE below proves the call wrote the flag even when
    // nothing moved.
    bool moved = true;
    EXPECT_EQ(ChoosePlayerFolder(game, "", &moved), game);
    EXPECT_FALSE(moved);

    // A game folder no one can write: the per-user folder named by its id.
    const std::string expected =
        (m_Root / "data-home" / "velunar").string() + "/" + GameFolderId("/proc") + "/";
    EXPECT_EQ(ChoosePlayerFolder("/proc", "", &moved), expected);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(fs::is_directory(expected));

    // --data-dir wins over a writable game folder and is made when missing.
    const std::string forced = (m_Root / "forced" / "deep").string();
    EXPECT_EQ(ChoosePlayerFolder(game, forced, &moved), forced + "/");
    EXPECT_TRUE(moved);
    EXPECT_TRUE(fs::is_directory(forced));
    // Forcing the game folder itself is no move.
    EXPECT_EQ(ChoosePlayerFolder(game, game, &moved), game);
    EXPECT_FALSE(moved);
}

// Of the files put into the game folder only two are copied: kidoku.dat and File01.sav. The others
// show one reason each for staying behind: system.dat already exists at the target, the .tmp file
// is an unfinished write, save/sub is a directory, and Script.arc lies outside sys and save.
TEST_F(PlayerFilesTest, CarriesOverWhatTheDataFolderLacksAndLeavesTheGameFolderAlone) {
    const fs::path game = m_Root / "game", data = m_Root / "data";
    Put(game / "sys/system.dat", "old system");
    Put(game / "sys/kidoku.dat", "old kidoku");
    Put(game / "save/File01.sav", "slot 1");
    Put(game / "save/File02.sav.tmp4242", "half written");
    Put(game / "Script.arc", "not a player file");
    fs::create_directories(game / "save/sub");
    Put(data / "sys/system.dat", "newer system");

    EXPECT_EQ(CarryOverPlayerFiles(game.string() + "/", data.string() + "/"), 2);
    EXPECT_EQ(Slurp(data / "sys/system.dat"), "newer system");  // never overwritten
    EXPECT_EQ(Slurp(data / "sys/kidoku.dat"), "old kidoku");
    EXPECT_EQ(Slurp(data / "save/File01.sav"), "slot 1");
    EXPECT_FALSE(fs::exists(data / "save/File02.sav.tmp4242"));
    EXPECT_FALSE(fs::exists(data / "save/sub"));
    EXPECT_FALSE(fs::exists(data / "Script.arc"));
    EXPECT_EQ(Slurp(game / "sys/system.dat"), "old system");
    // A second start copies nothing more.
    EXPECT_EQ(CarryOverPlayerFiles(game.string() + "/", data.string() + "/"), 0);
}

}  // namespace
