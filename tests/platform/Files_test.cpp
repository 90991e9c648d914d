#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string FreshDir(const char* name) {
    std::string dir = ::testing::TempDir() + name + std::to_string(std::random_device{}()) + "/";
    fs::remove_all(dir);
    EXPECT_TRUE(platform::MakeDirectories(dir));
    return dir;
}

// A file of the given size that takes no room (a hole).
void SparseFile(const std::string& path, std::uint64_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    fs::resize_file(path, size);
}

TEST(Files, SizeIsCheckedBeforeAnythingIsRead) {
    const std::string dir = FreshDir("files_size");
    SparseFile(dir + "huge", 8ull << 30);  // 8 GiB: reading it would abort the program
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(platform::ReadFileUpTo(dir + "huge", 1024, bytes), platform::ReadStatus::TooLarge);
    EXPECT_TRUE(bytes.empty());
    SparseFile(dir + "small", 1024);
    EXPECT_EQ(platform::ReadFileUpTo(dir + "small", 1024, bytes), platform::ReadStatus::Ok);
    EXPECT_EQ(bytes.size(), 1024u);
    std::string text;
    EXPECT_EQ(platform::ReadFileUpTo(dir + "none", 1024, text), platform::ReadStatus::Missing);
    EXPECT_EQ(platform::ReadFileUpTo(dir, 1024, text), platform::ReadStatus::NotRegular);
    fs::remove_all(dir);
}

// A named pipe with no writer would block open() and read() for ever. The
// reads run in a child so that a regression fails the test instead of
// hanging it.
TEST(Files, ANamedPipeIsRefusedWithoutBlocking) {
    const std::string dir = FreshDir("files_fifo");
    const std::string fifo = dir + "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(5);
        std::string text;
        std::vector<std::uint8_t> bytes;
        char buf[4];
        bool any = platform::ReadWholeFile(fifo, text) || platform::ReadWholeFile(fifo, bytes) ||
                   platform::ReadFileUpTo(fifo, 100, text) != platform::ReadStatus::NotRegular ||
                   platform::ReadFileRange(fifo, 0, buf, sizeof buf) ||
                   platform::CopyFileAtomic(fifo, dir + "copy");
        ::_exit(any ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the reads blocked (killed by the alarm)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a named pipe was read as a file";
    fs::remove_all(dir);
}

// Every step of an atomic write can fail: the target keeps its old bytes
// and no temporary file is left behind.
TEST(Files, AnInjectedFailureAtEveryStepKeepsThePreviousFile) {
    const std::string dir = FreshDir("files_fault");
    const std::string target = dir + "system.dat";
    ASSERT_TRUE(platform::WriteFileAtomic(target, std::string("old contents")));
    ASSERT_TRUE(platform::WriteFileAtomic(dir + "src", std::string("copied contents")));
    for (platform::WriteStep failAt : {platform::WriteStep::Open, platform::WriteStep::Write,
                                       platform::WriteStep::Flush, platform::WriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(failAt));
        std::vector<platform::WriteStep> seen;
        platform::SetWriteFaultHook([&](const std::string& path, platform::WriteStep step) {
            EXPECT_EQ(path, target);
            seen.push_back(step);
            return step != failAt;
        });
        EXPECT_FALSE(platform::WriteFileAtomic(target, std::string("new contents!")));
        EXPECT_FALSE(platform::CopyFileAtomic(dir + "src", target));
        platform::SetWriteFaultHook(nullptr);
        EXPECT_EQ(seen.back(), failAt);
        std::string text;
        ASSERT_TRUE(platform::ReadWholeFile(target, text));
        EXPECT_EQ(text, "old contents");
        EXPECT_EQ(platform::ListDirectory(dir).size(), 2u) << "a temporary file was left";
    }
    EXPECT_TRUE(platform::WriteFileAtomic(target, std::string("new contents!")));
    fs::remove_all(dir);
}

TEST(Files, StaleTemporaryFilesOfDeadWritersAreRemoved) {
    const std::string dir = FreshDir("files_stale");
    // A process that has ended: its pid is free (until reused, which the
    // test cannot see; a live pid would keep the file, never remove more).
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child), mine = std::to_string(::getpid());
    for (const std::string& name :
         {"system.dat.tmp" + dead, "kidoku.dat.tmp" + dead, "system.dat.tmp" + mine,
          std::string("setting.ini.tmpx1"), std::string("system.dat"), std::string("notes.tmp")}) {
        std::FILE* f = std::fopen((dir + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    EXPECT_EQ(platform::RemoveStaleTempFiles(dir), 2);
    EXPECT_FALSE(platform::FileExists(dir + "system.dat.tmp" + dead));
    EXPECT_FALSE(platform::FileExists(dir + "kidoku.dat.tmp" + dead));
    EXPECT_TRUE(platform::FileExists(dir + "system.dat.tmp" + mine));  // a write of ours under way
    EXPECT_TRUE(platform::FileExists(dir + "setting.ini.tmpx1"));
    EXPECT_TRUE(platform::FileExists(dir + "system.dat"));
    EXPECT_TRUE(platform::FileExists(dir + "notes.tmp"));
    fs::remove_all(dir);
}

}  // namespace
