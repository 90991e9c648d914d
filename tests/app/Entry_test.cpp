#include "app/Entry.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Window.h"
#include "support/DemoGameFolder.h"

namespace {

namespace fs = std::filesystem;

class DemoRun : public DemoGameFolder {
protected:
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

// Every start that does not get to play ends with status 1 after saying why.
TEST_F(DemoRun, StartUpFailuresExitWithStatusOne) {
    setenv("VELUNAR_REGISTRY", (m_Root / "no-such.reg").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"--headless", "--virtual-clock", "--quit-after", "5"}), 1);  // not installed
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("インストールされていません"), std::string::npos) << err;
    unsetenv("VELUNAR_REGISTRY");

    fs::create_directories(m_Root / "empty");
    EXPECT_EQ(Run({"--headless", "--virtual-clock", "--game", (m_Root / "empty").string(),
                   "--quit-after", "5", "--trace", (m_Root / "trace.txt").string()}),
              1);  // archives missing
    const std::string trace = Trace();
    EXPECT_NE(trace.find("MSGBOX ERROR | Script.arcファイルがありません"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find(" EXIT 1\n"), std::string::npos) << trace;
}

// A runtime folder that does not exist moves the lock to /tmp; the game plays.
TEST_F(DemoRun, MissingRuntimeFolderStillPlays) {
    setenv("XDG_RUNTIME_DIR", (m_Root / "gone").c_str(), 1);
    EXPECT_EQ(Run({"--headless", "--virtual-clock", "--game", (m_Root / "game").string(), "--start",
                   "main.txt", "--quit-after", "30", "--trace", (m_Root / "trace.txt").string()}),
              0);
    EXPECT_NE(Trace().find(" EXIT 0\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(m_Root / "game" / "sys" / "system.dat"));
}

// SIGTERM ends the run as the window's close does: the shutdown saves the
// system data and the read marks. A temporary file left by a killed write is
// gone after the start.
TEST_F(DemoRun, TerminationSignalEndsThroughTheNormalShutdown) {
    fs::create_directories(m_Root / "game" / "sys");
    pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const fs::path stale = m_Root / "game" / "sys" / ("system.dat.tmp" + std::to_string(dead));
    {
        std::FILE* f = std::fopen(stale.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }

    struct sigaction before {};
    sigaction(SIGTERM, nullptr, &before);
    const std::string trace = (m_Root / "trace.txt").string();
    std::atomic<bool> done{false};
    std::thread killer([&] {
        // Once the game waits for a click, ask it to end.
        for (int i = 0; i < 3000 && !done; ++i) {
            std::string text;
            if (!platform::ReadWholeFile(trace, text)) text.clear();  // not written yet
            if (text.find(" WAIT KW") != std::string::npos) {
                ::kill(::getpid(), SIGTERM);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    int rc = Run({"--headless", "--virtual-clock", "--game", (m_Root / "game").string(), "--start",
                  "main.txt", "--quit-after", "1000000", "--trace", trace});
    done = true;
    killer.join();
    EXPECT_EQ(rc, 0);
    std::string text = Trace();
    EXPECT_NE(text.find(" WAIT KW"), std::string::npos);
    EXPECT_NE(text.find(" EXIT 0\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(m_Root / "game" / "sys" / "system.dat"));
    EXPECT_TRUE(fs::exists(m_Root / "game" / "sys" / "kidoku.dat"));
    EXPECT_FALSE(fs::exists(stale));
    // The run's handler is gone afterwards: what was there before is back.
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, before.sa_handler);
}

// A shutdown save that cannot write (a full disk) tells the player once and
// leaves the previous files as they were.
TEST_F(DemoRun, FailedShutdownSaveIsToldAndKeepsThePreviousFiles) {
    const std::vector<std::string> args = {
        "--headless", "--virtual-clock", "--game",       (m_Root / "game").string(),
        "--start",    "main.txt",        "--quit-after", "30"};
    ASSERT_EQ(Run(args), 0);
    std::string systemBefore, kidokuBefore;
    ASSERT_TRUE(
        platform::ReadWholeFile((m_Root / "game" / "sys" / "system.dat").string(), systemBefore));
    ASSERT_TRUE(
        platform::ReadWholeFile((m_Root / "game" / "sys" / "kidoku.dat").string(), kidokuBefore));
    for (platform::WriteStep step : {platform::WriteStep::Write, platform::WriteStep::Rename}) {
        platform::SetWriteFaultHook([step](const std::string& path, platform::WriteStep at) {
            return !(at == step && path.find("/sys/") != std::string::npos);
        });
        testing::internal::CaptureStderr();
        int rc = Run(args);
        std::string err = testing::internal::GetCapturedStderr();
        platform::SetWriteFaultHook(nullptr);
        EXPECT_EQ(rc, 0);
        std::size_t at = err.find("を保存できませんでした");
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find("を保存できませんでした", at + 1), std::string::npos)
            << "told more than once";
        EXPECT_NE(err.find("system.dat"), std::string::npos);
        EXPECT_NE(err.find("kidoku.dat"), std::string::npos);
        std::string systemAfter, kidokuAfter;
        ASSERT_TRUE(platform::ReadWholeFile((m_Root / "game" / "sys" / "system.dat").string(),
                                            systemAfter));
        ASSERT_TRUE(platform::ReadWholeFile((m_Root / "game" / "sys" / "kidoku.dat").string(),
                                            kidokuAfter));
        EXPECT_EQ(systemAfter, systemBefore);
        EXPECT_EQ(kidokuAfter, kidokuBefore);
    }
}

}  // namespace
