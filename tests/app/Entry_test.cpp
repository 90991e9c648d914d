#include "app/Entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Window.h"

namespace {

namespace fs = std::filesystem;

// The demo game of this build in a private folder (its archives linked, its
// sys/ and save/ our own), and a private lock folder.
class DemoRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path demo = fs::path(VELUNAR_BINARY_DIR) / "demo";
        if (!fs::exists(demo / "Script.arc")) GTEST_SKIP() << "the demo game is not built";
        // A name of its own: test programs of other build folders may run at the same time.
        m_Root = fs::path(::testing::TempDir()) / ("velunar_entry_test." + std::to_string(std::random_device{}()));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root / "game");
        fs::create_directories(m_Root / "run");
        for (const char* a : {"Script", "Pict", "Pict2", "Bgm", "Se", "Voice"})
            fs::create_symlink(demo / (std::string(a) + ".arc"), m_Root / "game" / (std::string(a) + ".arc"));
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) m_OldRuntimeDir = old;
        m_HadRuntimeDir = old != nullptr;
        setenv("XDG_RUNTIME_DIR", (m_Root / "run").c_str(), 1);
        m_WasHeadless = platform::IsHeadless();
    }
    void TearDown() override {
        if (m_Root.empty()) return;
        if (m_HadRuntimeDir)
            setenv("XDG_RUNTIME_DIR", m_OldRuntimeDir.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        platform::SetHeadless(m_WasHeadless);
        platform::SetVirtualClock(false);
        fs::remove_all(m_Root);
    }
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "velunar");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return VelunarMain(static_cast<int>(argv.size()), argv.data());
    }
    std::string Trace() {
        std::string text;
        (void)platform::ReadWholeFile((m_Root / "trace.txt").string(), text);  // none yet: empty
        return text;
    }

    fs::path m_Root;
    std::string m_OldRuntimeDir;
    bool m_HadRuntimeDir = false;
    bool m_WasHeadless = false;
};

// The program may end while a game runs (the message window task still in
// the task list): every task leaves the list before the objects that own it
// are deleted, and the normal shutdown still saves the system data.
TEST_F(DemoRun, EndsInTheMiddleOfAGame) {
    int rc = Run({"--headless", "--virtual-clock", "--game", (m_Root / "game").string(), "--start", "main.txt",
                  "--quit-after", "60", "--trace", (m_Root / "trace.txt").string()});
    EXPECT_EQ(rc, 0);
    std::string trace = Trace();
    EXPECT_NE(trace.find(" WAIT KW\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find(" GAME END"), std::string::npos) << "the game must still run at the end";
    EXPECT_NE(trace.find(" EXIT 0\n"), std::string::npos) << trace;
    EXPECT_TRUE(fs::exists(m_Root / "game" / "sys" / "system.dat"));
}

}  // namespace
