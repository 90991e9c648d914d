// Writes of the settings file and of the registry file that fail (a full
// disk, simulated at each step of the atomic write): the program says so on
// stderr, the previous file stays as it was, no temporary file is left, and a
// later write that works puts the file in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "platform/Files.h"
#include "support/DemoGameFolder.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the guard.
struct EnvGuard {
    // The previous value is copied before setenv runs, because that call may invalidate the
    // pointer getenv returned.
    EnvGuard(const char* name, const std::string& value) : m_Name(name) {
        if (const char* old = std::getenv(name)) {
            m_Had = true;
            m_Old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~EnvGuard() {
        if (m_Had)
            setenv(m_Name, m_Old.c_str(), 1);
        else
            unsetenv(m_Name);
    }
    // Only the pointer is kept, so the name must outlive the guard; a string literal does.
    const char* m_Name;
    // Tells a variable that was unset from one that was empty, so the destructor knows whether to
    // restore or to unset.
    bool m_Had = false;
    std::string m_Old;
};

class WriteFaults : public DemoGameFolder {
  protected:
    // Calls the program's entry point inside the test process. The argv pointers refer to the
    // strings in args, so args must be complete, program name included, before the first pointer
    // is taken.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "velunar");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        return VelunarMain(static_cast<int>(argv.size()), argv.data());
    }
    // Runs with every atomic write of a target whose path ends with `name`
    // failing at `step`; returns the exit status and stderr.
    int RunFailing(const std::string& name, platform::WriteStep step, std::vector<std::string> args,
                   std::string& err) {
        // Reset for each run, so a test can tell whether this very run tried to write the target.
        m_Asked = 0;
        platform::SetWriteFaultHook(
            [this, name, step](const std::string& path, platform::WriteStep at) {
                // The length is compared first because path.size() - name.size() is unsigned and
                // would wrap for a shorter path. Paths that do not end with the name are let
                // through with true, so other files are written as usual.
                if (path.size() < name.size() ||
                    path.compare(path.size() - name.size(), name.size(), name) != 0)
                    return true;
                // Counts the steps reached for the target, including the one that is then refused.
                // Zero therefore means that no write was attempted.
                ++m_Asked;
                return at != step;
            });
        testing::internal::CaptureStderr();
        const int rc = Run(std::move(args));
        err = testing::internal::GetCapturedStderr();
        // The hook captures this fixture and would also spoil later writes, so it is removed
        // before returning.
        platform::SetWriteFaultHook(nullptr);
        return rc;
    }
    static std::vector<std::string> Names(const fs::path& dir) {
        std::vector<std::string> names = platform::ListDirectory(dir.string());
        // Directory order is unspecified; sorting makes the list comparable with an expected one.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> GameArgs() const {
        // The --quit-after option makes the run end by itself, which Run needs because it returns
        // only when the program does.
        return {"--headless", "--virtual-clock", "--game",       (m_Root / "game").string(),
                "--start",    "main.txt",        "--quit-after", "10"};
    }
    int m_Asked = 0;
};

TEST_F(WriteFaults, SettingsFileThatCannotBeWrittenIsToldAndTheGameStillRuns) {
    const fs::path ini = m_Root / "game" / "sys" / "setting.ini";
    for (platform::WriteStep step : {platform::WriteStep::Open, platform::WriteStep::Write,
                                     platform::WriteStep::Flush, platform::WriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        std::error_code ec;
        // Each pass has to start without the file, since an existing one is not written again and
        // the hook would have nothing to refuse.
        fs::remove(ini, ec);
        std::string err;
        // Exit status 0: settings that cannot be saved are reported but do not stop the game.
        EXPECT_EQ(RunFailing("/sys/setting.ini", step, GameArgs(), err), 0);
        EXPECT_GT(m_Asked, 0) << "the missing settings file was not written";
        EXPECT_FALSE(fs::exists(ini));
        for (const std::string& n : Names(m_Root / "game" / "sys"))
            EXPECT_EQ(n.find("setting.ini.tmp"), std::string::npos) << n << " left behind";
        // Told without the error log being switched on.
        EXPECT_NE(err.find("setting.ini"), std::string::npos) << err;
        EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
    }
    // The next start that can write creates it with the default.
    ASSERT_EQ(Run(GameArgs()), 0);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(ini.string(), text));
    EXPECT_NE(text.find("=OFF\r\n"), std::string::npos) << text;
}

TEST_F(WriteFaults, AnExistingSettingsFileIsNeverRewritten) {
    fs::create_directories(m_Root / "game" / "sys");
    const fs::path ini = m_Root / "game" / "sys" / "setting.ini";
    const std::string before = "// the player's own notes\r\nsomething = kept\r\n";
    // Written before the hook is installed, so this preparation is neither refused nor counted.
    ASSERT_TRUE(platform::WriteFileAtomic(ini.string(), before));
    std::string err;
    // Open is the first step refused here, so an attempt would be both stopped and counted;
    // m_Asked staying at 0 shows there was none.
    EXPECT_EQ(RunFailing("/sys/setting.ini", platform::WriteStep::Open, GameArgs(), err), 0);
    EXPECT_EQ(m_Asked, 0) << "an existing settings file was written";
    std::string after;
    ASSERT_TRUE(platform::ReadWholeFile(ini.string(), after));
    EXPECT_EQ(after, before);
}

TEST_F(WriteFaults, RegistryFileThatCannotBeSavedKeepsTheOldEntries) {
    const fs::path reg = m_Root / "registry" / "velunar.reg";
    fs::create_directories(reg.parent_path());
    // Points the registry at a file in the scratch folder for this test, so the installs below
    // leave the user's own file alone.
    const EnvGuard registry("VELUNAR_REGISTRY", reg.string());
    fs::create_directories(m_Root / "first");
    fs::create_directories(m_Root / "second");
    // A first install that succeeds supplies the entries which the failing ones must leave
    // untouched.
    ASSERT_EQ(Run({"--install", (m_Root / "first").string()}), 0);
    std::string before;
    ASSERT_TRUE(platform::ReadWholeFile(reg.string(), before));
    ASSERT_NE(before.find("first/"), std::string::npos) << before;
    for (platform::WriteStep step : {platform::WriteStep::Open, platform::WriteStep::Write,
                                     platform::WriteStep::Flush, platform::WriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        std::string err;
        // Unlike the settings file, a failed registry write makes the run fail with status 1,
        // because saving the folder is what --install was asked to do.
        EXPECT_EQ(RunFailing("velunar.reg", step, {"--install", (m_Root / "second").string()}, err),
                  1);
        EXPECT_GT(m_Asked, 0);
        EXPECT_NE(err.find("cannot write " + reg.string()), std::string::npos) << err;
        std::string after;
        ASSERT_TRUE(platform::ReadWholeFile(reg.string(), after));
        EXPECT_EQ(after, before);
        // Comparing the whole listing catches a leftover under whatever temporary name it was
        // written.
        EXPECT_EQ(Names(reg.parent_path()), std::vector<std::string>{"velunar.reg"})
            << "a temporary file was left";
    }
    ASSERT_EQ(Run({"--install", (m_Root / "second").string()}), 0);
    std::string after;
    ASSERT_TRUE(platform::ReadWholeFile(reg.string(), after));
    EXPECT_NE(after.find("second/"), std::string::npos) << after;
}

}  // namespace
