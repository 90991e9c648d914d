/*
 * Runs the fix tool on throwaway source and game folders and checks the boxes it shows, the
 * outcome it returns and the files it leaves. The fixture redirects the registry and the mutexes
 * through environment variables, so SetUp must come before a CFixTool runs and TearDown must put
 * the old values back. RunTool swaps the message box for a callback that records each box and
 * gives the scripted answer; the decision table calls it once per row on a fresh tree. Two tests
 * outside the fixture check file name matching and command line parsing.
 */
#include "fixtool/FixTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fixtool/FixToolMain.h"
#include "platform/NamedMutex.h"

namespace fs = std::filesystem;
using fixtool::CFixTool;
using fixtool::FixOutcome;

namespace {

// It has no equality operator, so DecisionTable turns boxes into pairs of text and flags before
// comparing them, and checks the caption on its own.
struct Box {
    std::string text;
    std::string caption;
    UINT flags;
};

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so a test that must tell missing from empty has to look at the folder too.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates the file or replaces its whole content. The parent folder must exist already, because
// ofstream does not create folders.
void WriteText(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

// Sorted because directory_iterator gives no fixed order. The sort goes by byte, so capitals come
// first: Script.arc, VELUNAR.exe, script.arc. A missing folder gives an empty list, which is what
// the row with the removed install folder expects.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Temporary source folder, game folder, registry file and lock folder; the
// environment points the platform's registry and mutexes at them.
class FixToolTest : public ::testing::Test {
  public:
    // Besides the framework, DecisionTable calls this for each row, so it has to build the same
    // state however often it runs.
    void SetUp() override {
        // The test name in the path keeps the fixture's tests out of each other's folders when
        // they run in parallel processes.
        root =
            fs::temp_directory_path() /
            ("fixtool_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run may have left under the same name; a stray file would upset
        // the exact folder listings.
        fs::remove_all(root);
        src = root / "fix";
        game = root / "game";
        locks = root / "run";
        reg = root / "velunar.reg";
        fs::create_directories(src);
        fs::create_directories(game);
        fs::create_directories(locks);
        Save("XDG_RUNTIME_DIR", locks.string());
        Save("VELUNAR_REGISTRY", reg.string());
        // A complete corrected set beside the tool and an installed game.
        WriteText(src / "VELUNAR.exe", "new exe");
        // The source spells the archive in lower case and the game folder with a capital S, so a
        // plain copy under the source name would leave two files instead of replacing one.
        WriteText(src / "script.arc", "new script");
        WriteText(game / "VELUNAR.exe", "old exe");
        WriteText(game / "Script.arc", "old script");
        // The install path ends in a separator here; a row of the decision table covers the path
        // without one.
        WriteText(reg, "INSTALL_PATH=" + game.string() + "/\nSCRIPT_ARC=" + game.string() +
                           "/Script.arc\n");
    }
    // The order matters: the mutexes go first, while the environment still names the lock folder
    // and that folder still exists. The tree is deleted last.
    void TearDown() override {
        held.clear();
        for (auto& [name, value, had] : savedEnv) {
            if (had)
                ::setenv(name.c_str(), value.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        fs::remove_all(root);
    }
    // Call it once per name between SetUp and TearDown. The list is restored from front to back,
    // so a second entry for a name would win and put back the value the test had set.
    void Save(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        // The old value is copied into a string before setenv runs, since setenv may invalidate
        // the pointer from getenv. The flag tells an unset variable from one set to nothing.
        savedEnv.push_back({name, old ? old : "", old != nullptr});
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Plays the part of another running program by keeping the named mutex until TearDown. A
    // failed assertion leaves only this helper, not the test that called it.
    void Hold(const char* mutexName) {
        auto m = std::make_unique<platform::NamedMutex>();
        ASSERT_TRUE(m->Create(mutexName));
        held.push_back(std::move(m));
    }

    // Runs the tool with scripted answers to its confirmation and records
    // every box it shows.
    FixOutcome RunTool(int answer = IDOK, std::function<void()> duringConfirm = {}) {
        // Each run starts with an empty record, so a test may call RunTool several times and look
        // at the last run alone.
        boxes.clear();
        fixtool::FixToolOptions options;
        options.sourceDir = src.string();
        options.messageBox = [&, answer, duringConfirm](const std::string& text,
                                                        const std::string& caption, UINT flags) {
            boxes.push_back({text, caption, flags});
            // The low four bits of the flags hold the button set and the icon lies above them:
            // 0x41, OK and Cancel with the information icon, gives 1. A box with another button
            // set is a plain notice and is answered with OK.
            if ((flags & 0xF) != MB_OKCANCEL) return IDOK;
            // Sampled while the question is still open, the moment at which a second copy has to
            // be kept out.
            fixMutexHeldDuringConfirm = platform::NamedMutexExists(fixtool::kFixMutex);
            if (duringConfirm) duringConfirm();
            return answer;
        };
        CFixTool tool(options);
        FixOutcome outcome = tool.Run();
        // Copied out here because the tool is a local object and is gone once this method returns.
        replaced = tool.Replaced();
        return outcome;
    }

    // Without the flag, TearDown would define a variable that did not exist before the test.
    struct SavedEnv {
        std::string name, value;
        bool had;
    };
    fs::path root, src, game, locks, reg;
    std::vector<SavedEnv> savedEnv;
    std::vector<std::unique_ptr<platform::NamedMutex>> held;
    std::vector<Box> boxes;
    std::vector<std::string> replaced;
    // RunTool does not reset this; each confirmation overwrites it. It therefore says something
    // only about a run that asked, and DecisionTable reads it only for such rows.
    bool fixMutexHeldDuringConfirm = false;
};

const UINT kConfirm = MB_OKCANCEL | MB_ICONINFORMATION;
const UINT kError = MB_OK | MB_ICONERROR;

// One row of the decision table. The setup edits the standard tree that SetUp has just built, so a
// row states only its difference from a complete, installed game.
struct Case {
    const char* name;
    std::function<void(FixToolTest&)> setup;
    int answer;
    FixOutcome outcome;
    // Boxes after the confirmation (or instead of it, for the refusals).
    bool asksConfirmation;
    // The confirmation itself is not listed here; DecisionTable puts it in front when
    // asksConfirmation is set. An empty list means no further box.
    std::vector<std::pair<std::string, UINT>> result;
    // Expected game folder afterwards: file name -> contents.
    std::vector<std::pair<std::string, std::string>> gameFiles;
};

const std::vector<std::pair<std::string, std::string>> kUntouched = {{"Script.arc", "old script"},
                                                                     {"VELUNAR.exe", "old exe"}};
// The new content sits under the installed spelling Script.arc, which proves that the existing
// file was replaced and no second one was added.
const std::vector<std::pair<std::string, std::string>> kReplaced = {{"Script.arc", "new script"},
                                                                    {"VELUNAR.exe", "new exe"}};

// Each row checks five things: the outcome, the exact sequence of boxes, the mutex during the
// question, its release afterwards and the content of the game folder.
TEST_F(FixToolTest, DecisionTable) {
    using T = FixToolTest;
    const std::string completed = fixtool::CompletedText();
    const UINT kInfo = MB_OK | MB_ICONINFORMATION;
    const std::vector<Case> cases = {
        {"game running (launcher too): refused before any question",
         [](T& t) {
             // Both mutexes are held so that the row also fixes the order of the checks: the
             // game's message must win over the launcher's.
             t.Hold(fixtool::kGameMutex);
             t.Hold(fixtool::kMenuMutex);
         },
         IDOK,
         FixOutcome::GameRunning,
         false,
         {{fixtool::kMsgGameRunning, kError}},
         kUntouched},
        {"launcher running",
         [](T& t) { t.Hold(fixtool::kMenuMutex); },
         IDOK,
         FixOutcome::MenuRunning,
         false,
         {{fixtool::kMsgMenuRunning, kError}},
         kUntouched},
        {"another copy running: silent",
         [](T& t) { t.Hold(fixtool::kFixMutex); },
         IDOK,
         FixOutcome::AlreadyRunning,
         false,
         {},
         kUntouched},
        {"cancelled: no further box, no change",
         [](T&) {},
         IDCANCEL,
         FixOutcome::Cancelled,
         true,
         {},
         kUntouched},
        {"not installed (no registry key)",
         [](T& t) { fs::remove(t.reg); },
         IDOK,
         FixOutcome::NotInstalled,
         true,
         {{fixtool::kMsgNotInstalled, kError}},
         kUntouched},
        {"install path value missing",
         [](T& t) { WriteText(t.reg, "SCRIPT_ARC=/x/Script.arc\n"); },
         IDOK,
         FixOutcome::NoInstallPath,
         true,
         {{fixtool::kMsgNoInstallPath, kError}},
         kUntouched},
        {"install path value empty",
         [](T& t) { WriteText(t.reg, "INSTALL_PATH=\n"); },
         IDOK,
         FixOutcome::NoInstallPath,
         true,
         {{fixtool::kMsgNoInstallPath, kError}},
         kUntouched},
        {"script.arc missing: nothing copied, not even the exe",
         [](T& t) { fs::remove(t.src / "script.arc"); },
         IDOK,
         FixOutcome::FileMissing,
         true,
         {{"script.arcが見つかりません。", kError}},
         kUntouched},
        {"both missing: the first in list order is named",
         [](T& t) {
             // Removing the archive first changes nothing: the box names VELUNAR.exe because the
             // tool goes by its own list.
             fs::remove(t.src / "script.arc");
             fs::remove(t.src / "VELUNAR.exe");
         },
         IDOK,
         FixOutcome::FileMissing,
         true,
         {{"VELUNAR.exeが見つかりません。", kError}},
         kUntouched},
        {"a folder named like a listed file is not that file",
         [](T& t) {
             // The name still exists after this, so a check for mere existence would accept it.
             fs::remove(t.src / "script.arc");
             fs::create_directory(t.src / "script.arc");
         },
         IDOK,
         FixOutcome::FileMissing,
         true,
         {{"script.arcが見つかりません。", kError}},
         kUntouched},
        {"success: both replaced, the installed Script.arc keeps its name",
         [](T&) {},
         IDOK,
         FixOutcome::Completed,
         true,
         {{completed, kInfo}},
         kReplaced},
        {"success with an install path lacking the final separator",
         [](T& t) { WriteText(t.reg, "INSTALL_PATH=" + t.game.string() + "\n"); },
         IDOK,
         FixOutcome::Completed,
         true,
         {{completed, kInfo}},
         kReplaced},
        {"success into a game folder missing script.arc: created under the list name",
         [](T& t) { fs::remove(t.game / "Script.arc"); },
         IDOK,
         FixOutcome::Completed,
         true,
         {{completed, kInfo}},
         {{"VELUNAR.exe", "new exe"}, {"script.arc", "new script"}}},
        {"source names differ in case, one match each",
         [](T& t) {
             // Each name has a single match that differs only in case, so both files are found and
             // the result equals that of the plain success row.
             fs::rename(t.src / "script.arc", t.src / "SCRIPT.ARC");
             fs::rename(t.src / "VELUNAR.exe", t.src / "velunar.EXE");
         },
         IDOK,
         FixOutcome::Completed,
         true,
         {{completed, kInfo}},
         kReplaced},
        {"two case variants in the source, none exact: not found",
         [](T& t) {
             // The folder then holds SCRIPT.ARC and Script.Arc, neither spelled as in the list.
             // This needs a file system that tells case apart, or the two would be one file.
             fs::rename(t.src / "script.arc", t.src / "SCRIPT.ARC");
             WriteText(t.src / "Script.Arc", "other");
         },
         IDOK,
         FixOutcome::FileMissing,
         true,
         {{"script.arcが見つかりません。", kError}},
         kUntouched},
        {"two case variants in the source, one exact: the exact one is copied",
         [](T& t) { WriteText(t.src / "SCRIPT.ARC", "wrong"); },
         IDOK,
         FixOutcome::Completed,
         true,
         {{completed, kInfo}},
         kReplaced},
        {"two case variants in the game folder: neither is guessed at",
         [](T& t) { WriteText(t.game / "SCRIPT.ARC", "old upper"); },
         IDOK,
         FixOutcome::Completed,
         true,
         {{completed, kInfo}},
         {{"SCRIPT.ARC", "old upper"},
          {"Script.arc", "old script"},
          {"VELUNAR.exe", "new exe"},
          {"script.arc", "new script"}}},
        {"second copy fails: the exe stays replaced and the box says so",
         [](T& t) {
             // A folder where the archive should be cannot be replaced by a
             // file, whoever runs the test.
             fs::remove(t.game / "Script.arc");
             // The folder stays in the listing under its name, while the content check skips it
             // because it is not a regular file.
             fs::create_directory(t.game / "Script.arc");
         },
         IDOK,
         FixOutcome::CopyFailed,
         true,
         {{fixtool::CopyFailedText("script.arc", {"VELUNAR.exe"}, {"script.arc"}), kError}},
         {{"Script.arc", ""}, {"VELUNAR.exe", "new exe"}}},
        {"install folder gone: nothing replaced, both named",
         [](T& t) { fs::remove_all(t.game); },
         IDOK,
         FixOutcome::CopyFailed,
         true,
         {{fixtool::CopyFailedText("VELUNAR.exe", {}, {"VELUNAR.exe", "script.arc"}), kError}},
         {}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first pass undoes the SetUp of the framework, later passes that of the previous row.
        // The framework's own TearDown then cleans up after the last row.
        TearDown();
        // TearDown restores the variables but keeps the list, so without this the entries would
        // pile up row by row.
        savedEnv.clear();
        SetUp();
        c.setup(*this);
        // Taken after the setup and before the run. It is true for the row that itself holds the
        // tool's mutex, which must still be held afterwards.
        bool fixHeldByTest = platform::NamedMutexExists(fixtool::kFixMutex);

        FixOutcome outcome = RunTool(c.answer);
        // Comparing names instead of enum values makes a failure readable.
        EXPECT_EQ(fixtool::OutcomeName(outcome), std::string(fixtool::OutcomeName(c.outcome)));

        std::vector<std::pair<std::string, UINT>> shown;
        for (const auto& b : boxes) {
            EXPECT_EQ(b.caption, "『ヴェルナール』不具合修正プログラム");
            shown.push_back({b.text, b.flags});
        }
        std::vector<std::pair<std::string, UINT>> expected;
        // A cancelled run thus expects one box, a completed run two, and a run that meets another
        // copy none.
        if (c.asksConfirmation) expected.push_back({fixtool::ConfirmationText(), kConfirm});
        expected.insert(expected.end(), c.result.begin(), c.result.end());
        EXPECT_EQ(shown, expected);
        if (c.asksConfirmation) {
            EXPECT_TRUE(fixMutexHeldDuringConfirm);
        }
        // Released on every path (unless the test itself holds it).
        EXPECT_EQ(platform::NamedMutexExists(fixtool::kFixMutex), fixHeldByTest);

        // The game folder holds exactly the expected files: no temporary copy
        // is left behind by a failed copy.
        std::vector<std::string> expectNames;
        // A missing file is not reported here; the comparison of the name lists below catches it.
        for (const auto& [name, content] : c.gameFiles) {
            expectNames.push_back(name);
            if (fs::is_regular_file(game / name)) {
                EXPECT_EQ(ReadText(game / name), content) << name;
            }
        }
        // Sorted like the result of Names, so a row may list its files in any order.
        std::sort(expectNames.begin(), expectNames.end());
        EXPECT_EQ(Names(game), expectNames);
    }
}

// The second tool runs inside the confirmation callback of the first, which gives a fixed overlap
// of the two without threads or waiting.
TEST_F(FixToolTest, SecondCopyLeavesSilentlyWhileTheFirstWaitsForConfirmation) {
    // Starts with a value the test does not expect, so a callback that never ran would fail the
    // check below.
    FixOutcome second = FixOutcome::Completed;
    std::vector<Box> secondBoxes;
    FixOutcome first = RunTool(IDOK, [&] {
        fixtool::FixToolOptions options;
        options.sourceDir = src.string();
        options.messageBox = [&](const std::string& text, const std::string& caption, UINT flags) {
            secondBoxes.push_back({text, caption, flags});
            return IDOK;
        };
        CFixTool other(options);
        second = other.Run();
    });
    EXPECT_EQ(second, FixOutcome::AlreadyRunning);
    EXPECT_TRUE(secondBoxes.empty());
    EXPECT_EQ(first, FixOutcome::Completed);
    // The order counts too: the exe is copied before the archive.
    EXPECT_EQ(replaced, (std::vector<std::string>{"VELUNAR.exe", "script.arc"}));
    EXPECT_EQ(ReadText(game / "Script.arc"), "new script");
    // The first copy released its mutex, so a later run goes ahead again.
    EXPECT_EQ(RunTool(IDCANCEL), FixOutcome::Cancelled);
}

TEST_F(FixToolTest, RunsWhenTheLockFolderIsGone) {
    // The lock folder is gone: the locks move to /tmp/<uid>-NAME.lock, and
    // the missing folder must not pass for another copy running.
    fs::remove_all(locks);
    EXPECT_EQ(RunTool(IDOK), FixOutcome::Completed);
    EXPECT_TRUE(fixMutexHeldDuringConfirm);
    // The question and the closing notice make two. An assertion is needed because the next line
    // indexes the second box.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, fixtool::CompletedText());
    EXPECT_EQ(ReadText(game / "Script.arc"), "new script");
}

// A match that differs in case counts only when it is the single one. With two candidates, no
// candidate or no folder, the name comes back as it was given.
TEST(FixToolNames, ResolveMatchesCaseOnlyWhenUnique) {
    fs::path dir = fs::temp_directory_path() / "fixtool_resolve_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteText(dir / "Script.arc", "");
    WriteText(dir / "a.TXT", "");
    WriteText(dir / "A.txt", "");
    EXPECT_EQ(fixtool::ResolveNameInFolder(dir.string(), "script.arc"), "Script.arc");
    EXPECT_EQ(fixtool::ResolveNameInFolder(dir.string(), "SCRIPT.ARC"), "Script.arc");
    EXPECT_EQ(fixtool::ResolveNameInFolder(dir.string(), "a.txt"), "a.txt");  // two: as given
    EXPECT_EQ(fixtool::ResolveNameInFolder(dir.string(), "none.arc"), "none.arc");
    EXPECT_EQ(fixtool::ResolveNameInFolder((dir / "missing").string(), "x"), "x");
    fs::remove_all(dir);
}

// Every row needs at least one argument, because the checks below read the first one.
TEST(FixToolCommandLine, AcceptsAndRejects) {
    struct Row {
        std::vector<std::string> args;
        bool ok;
    };
    const std::vector<Row> rows = {
        {{"--headless", "--answer", "cancel", "--answer-after", "250", "--trace", "t", "--source",
          "d"},
         true},
        {{"--input", "in.txt"}, true},
        {{"--answer", "yes"}, false},
        {{"--answer"}, false},
        {{"--answer-after", "-1"}, false},
        {{"--answer-after", "12x"}, false},
        {{"--input", "a", "--answer", "ok"}, false},
        {{"--frobnicate"}, false},
    };
    for (const auto& row : rows) {
        std::vector<std::string> storage = {"fixtool"};
        // The list must be complete before pointers into it are taken: growing the vector later
        // could move the strings and leave argv pointing at freed memory.
        storage.insert(storage.end(), row.args.begin(), row.args.end());
        std::vector<char*> argv;
        for (auto& s : storage) argv.push_back(s.data());
        fixtool::CommandLine cmd;
        std::string error;
        bool ok = fixtool::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), cmd, error);
        EXPECT_EQ(ok, row.ok) << storage.back();
        // An error text must appear exactly when the parser refuses, so neither a silent refusal
        // nor a message on success passes.
        EXPECT_EQ(error.empty(), row.ok) << error;
        // Only the row that starts with this option has its parsed values compared; the others
        // check acceptance alone.
        if (ok && row.args[0] == "--headless") {
            EXPECT_TRUE(cmd.headless);
            EXPECT_EQ(cmd.answer, "cancel");
            EXPECT_EQ(cmd.answerAfterMs, 250u);
            EXPECT_EQ(cmd.traceFile, "t");
            EXPECT_EQ(cmd.sourceDir, "d");
        }
    }
}

}  // namespace
