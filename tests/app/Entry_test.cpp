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

}  // namespace
