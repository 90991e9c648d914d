// Runs the small scenario in fixtures/flowgame the way the game main task
// does (execute statements until the end), and checks where it went.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "script/ScenarioSystem.h"
#include "script/SjisText.h"
#include "script/TestScriptSource.h"

namespace {

// A file that can't be read fails the test but still returns a string: EXPECT is used because
// ASSERT needs a void function.
std::string Fixture(const char* name) {
    std::string text;
    EXPECT_TRUE(platform::ReadWholeFile(
        std::string(VELUNAR_SOURCE_DIR) + "/tests/script/fixtures/flowgame/" + name, text))
        << name;
    return Sjis(text);  // the fixtures are kept as UTF-8
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    // Resumes one character after a hit, so overlapping matches count too.
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST(FlowGame, RunsThroughLoopsCallsConditionsAndArithmetic) {
    platform::SetHeadless(true);
    const std::string tracePath = ::testing::TempDir() + "flowgame_trace.txt";
    // The trace has to be open before the first statement runs, and is closed before it is read
    // back, so that the file is complete.
    ASSERT_TRUE(platform::OpenTrace(tracePath));

    TestScriptSource source;
    for (const char* name : {"main.txt", "sub.txt", "num.csv"})
        source.members[name] = Fixture(name);
    ScenarioSystem sys;
    sys.SetScriptSource(&source);
    std::vector<std::string> texts;
    ScenarioHooks hooks;
    hooks.appendText = [&texts](ScenarioState&, int, std::string_view t) {
        texts.push_back(platform::ToUtf8(t));
    };
    hooks.clearBacklog = [] {};
    // The index 4 given here is what must turn up as the window's speakerIndex.
    hooks.findSpeaker = [](std::string_view name) { return name == Sjis("アリス") ? 4 : -1; };
    hooks.clickWait = [](ScenarioState&) {};
    sys.SetHooks(hooks);
    ASSERT_TRUE(sys.LoadVariables());

    ScenarioState& st = sys.State();
    sys.Reset(st);
    ASSERT_TRUE(sys.LoadScript(st, "main.txt"));
    std::vector<int> results;
    // The limit of 200 steps turns a script that loops forever into a failed ASSERT on the last
    // result.
    for (int step = 0; step < 200; ++step) {
        int r = sys.ExecuteNext(st);
        results.push_back(r);
        if (r == kExecEnd) break;
    }
    platform::CloseTrace();

    ASSERT_EQ(results.back(), kExecEnd);
    EXPECT_EQ(sys.Variables().Get("count"), 5);
    EXPECT_EQ(sys.Variables().Get("total"), 30);
    EXPECT_EQ(sys.Variables().Get("g_seen"), 1);
    EXPECT_EQ(sys.Variables().Get("r"), 3);
    // Zero because the one JumpR was matched by its Return. The script name is still sub.txt, as
    // the Ifs jump went there without coming back.
    EXPECT_EQ(st.jumpDepth, 0);
    EXPECT_EQ(std::string(script::FieldText(st.scriptName)), "sub.txt");
    EXPECT_EQ(platform::ToUtf8(script::FieldText(st.sceneName)), "開始");
    EXPECT_EQ(st.windows[0].speakerIndex, 4);
    EXPECT_EQ(texts, (std::vector<std::string>{"こんにちは。", "戻った。", "完了。", "３０"}));
    EXPECT_EQ(std::count(results.begin(), results.end(), kExecClickWait), 3);

    std::string trace;
    ASSERT_TRUE(platform::ReadWholeFile(tracePath, trace));
    // Code 16 marks a jump taken and 0 a condition that failed: the loop goes back four times and
    // falls through once, with count at 5.
    EXPECT_EQ(CountOf(trace, " 16 <If loop, (count<5)>"), 4) << trace;
    EXPECT_EQ(CountOf(trace, " 0 <If loop, (count<5)>"), 1);
    EXPECT_EQ(CountOf(trace, "EXEC main.txt:8 16 <JumpR sub, sub.txt>"), 1);
    EXPECT_EQ(CountOf(trace, "EXEC sub.txt:2 16 <Return>"), 1);
    // Both conditions joined by & hold here, with total at 30 and g_seen at 1, so the jump is
    // taken.
    EXPECT_EQ(CountOf(trace, "EXEC main.txt:11 16 <Ifs sub.txt, done, total==30, &, g_seen==1>"),
              1);
    EXPECT_EQ(CountOf(trace, "EXEC sub.txt:4 1 完了。"), 1);
    EXPECT_EQ(CountOf(trace, "失敗"), 0);
    EXPECT_EQ(CountOf(trace, " 21 #"), 1);
}

}  // namespace
