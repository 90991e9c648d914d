/*
 * Runs scenario statements through ScenarioSystem and checks the result code, the state record,
 * the variables and the trace file. Scripts come from an in-memory source, and hooks stand in for
 * the text window, the backlog and the speaker list. A test either hands one statement straight to
 * ParseCommandStatement or loads a script and steps through it with ExecuteNext. The result code
 * tells the caller what comes next: 16 is a jump taken, 21 the end of the scenario, 22 a refusal
 * or failure. The last tests cover how these codes steer the scene step, and random input.
 */
#include "script/ScenarioSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "script/SjisText.h"
#include "script/TestScriptSource.h"

namespace {

// Each test gets its own system with seven variables, a recording set of hooks and a fresh state.
// The start values matter to the tables below: a is 10, b is 7, c is 50 within 0 to 100, x is 1
// and y is 2.
class ScenarioSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetHeadless(true);
        m_TracePath = ::testing::TempDir() + "script_system_trace.txt";
        // Error boxes are written to the trace as "MSGBOX ERROR | ...", which is how the tests see
        // them without a window.
        ASSERT_TRUE(platform::OpenTrace(m_TracePath));
        sys.SetScriptSource(&source);
        ScenarioHooks hooks;
        // Text is noted as window number, colon, UTF-8 text, so "0:m0" is "m0" sent to window 0.
        // Nothing is laid out and the state is left alone.
        hooks.appendText = [this](ScenarioState&, int w, std::string_view text) {
            appended.push_back(std::to_string(w) + ":" + platform::ToUtf8(text));
        };
        hooks.pageToBacklog = [this](ScenarioState&, int w) {
            appended.push_back("backlog" + std::to_string(w));
        };
        hooks.clearBacklog = [] {};
        // The list is searched at call time, so a test may add a speaker later. Names are
        // converted to Shift-JIS before comparing, because the system passes the bytes of the
        // script.
        hooks.findSpeaker = [this](std::string_view name) {
            for (std::size_t i = 0; i < speakers.size(); ++i)
                if (Sjis(speakers[i]) == name) return static_cast<int>(i);
            return -1;
        };
        hooks.clickWait = [](ScenarioState&) {};
        sys.SetHooks(hooks);
        sys.Variables().Define(0, "a", 10, INT_MIN, INT_MAX);
        sys.Variables().Define(1, "b", 7, INT_MIN, INT_MAX);
        sys.Variables().Define(2, "c", 50, 0, 100);
        sys.Variables().Define(3, "x", 1, INT_MIN, INT_MAX);
        sys.Variables().Define(4, "y", 2, INT_MIN, INT_MAX);
        sys.Variables().Define(5, Sjis("日付"), 0, 0, 9999);
        sys.Variables().Define(6, "g_keep", 0, 0, 9);
        // Comes after the definitions, since Reset also puts the game variables back to their
        // start values.
        sys.Reset(sys.State());
    }
    void TearDown() override { platform::CloseTrace(); }

    // Executes one statement directly, without a script position. Jumps to a label still need a
    // script loaded beforehand.
    int Run(const std::string& utf8) { return sys.ParseCommandStatement(sys.State(), Sjis(utf8)); }
    void AddScript(const std::string& name, const std::string& utf8) {
        source.members[name] = Sjis(utf8);
    }
    // Reads the whole trace from its start, so messages from earlier steps of the same test are
    // still found. A check that something is missing must therefore come before the step that
    // writes it.
    std::string TraceText() {
        std::ifstream in(m_TracePath);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string Name() const { return std::string(script::FieldText(sys.State().scriptName)); }

    // Declared before sys, which keeps a pointer to it: members are destroyed in reverse order, so
    // the source outlives the system.
    TestScriptSource source;
    ScenarioSystem sys;
    std::vector<std::string> appended;
    std::vector<std::string> speakers = {"アリス", "ボブ", "Aあ"};
    std::string m_TracePath;
};

TEST_F(ScenarioSystemTest, ResultOfEveryCommandGroup) {
    AddScript("main.txt", "[L]x");
    ASSERT_TRUE(sys.LoadScript(sys.State(), "main.txt"));
    // The rows share one state and their order counts. The first sets a to 1, which makes "a==99"
    // fail with 0 and "a==1" jump with 16. An unknown command also gives 0, while an unfinished
    // one or an unknown sound channel gives 22.
    const struct {
        const char* statement;
        int result;
    } cases[] = {
        {"<Mov a,1>", 1},
        {"<If L, a==99>", 0},
        {"<If L, a==1>", 16},
        {"<Jump L>", 16},
        {"<JumpClear>", 1},
        {"<SyncStart>", 1},
        {"<SceneSet s>", 1},
        {"<CR>", 1},
        {"<KW>", 2},
        {"<TW 100>", 3},
        {"<WinClear>", 1},
        {"<WinFrame ON>", 14},
        {"<WinPos Def,Def>", 14},
        {"<WinSetPry 1,2,3>", 14},
        {"<WinImage w.bmp>", 6},
        {"<WinType novel>", 6},
        {"<【名前】>", 0},
        {"<SltAdd 0,L,t>", 1},
        {"<SltRun>", 17},
        {"<SltMaskRun>", 18},
        {"<SltPlaceAdd 0,c,p,L,f>", 1},
        {"<SltPlaceRun map>", 19},
        {"<SndLoad bgm01,a.ogg>", 1},
        {"<SndPlay se01,a.ogg>", 9},
        {"<SndStop voice08>", 9},
        {"<SndPlay bgm03,a.ogg>", 22},
        {"<MoviePlay m.mpg>", 1},
        {"<SystemIcon ON>", 14},
        {"<TitleReturn>", 14},
        {"<WaitIcon ON>", 1},
        {"<Date W>", 12},
        {"<DateWin>", 1},
        {"<PlayStart>", 12},
        {"<PlayEnd>", 12},
        {"<BgSet bg.bmp>", 11},
        {"<chrmove 0,10>", 11},
        {"<CHRSETPARTS>", 11},
        {"<UpDate Cross,500>", 12},
        {"<Reversal ON>", 12},
        {"<Rain ON>", 1},
        {"<Blur2>", 1},
        {"<RenderFlip>", 1},
        {"<RenderUpdate>", 13},
        {"<RenderSet>", 10},
        {"<ObjSetCol>", 1},
        {"<NoSuchCommand 1>", 0},
        {"<Mov a", 22},
        {"【アリス】", 23},
        {"</winfontcolor>", 1},
        {"<名前 ボブ>", 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(Run(c.statement), c.result);
    }
}

TEST_F(ScenarioSystemTest, ArithmeticTable) {
    // Division cuts toward zero, so 10 / -3 is -3, and dividing by zero or taking the remainder by
    // zero stores 0. An undefined name reads as -1, and writing to one changes nothing. Results
    // for c are held within 0 to 100, so 50 + 60 ends at 100.
    const struct {
        const char* statement;
        const char* var;
        int expected;
    } cases[] = {
        {"<Mov a,5>", "a", 5},       {"<Add a,5>", "a", 15},
        {"<Sub a,20>", "a", -10},    {"<Mul a,3>", "a", 30},
        {"<Div a,3>", "a", 3},       {"<Div a,-3>", "a", -3},
        {"<Div a,0>", "a", 0},       {"<Mod a,3>", "a", 1},
        {"<Mod a,0>", "a", 0},       {"<Mod a,-3>", "a", 1},
        {"<Inc a>", "a", 11},        {"<Dec a>", "a", 9},
        {"<Add a,b>", "a", 17},      {"<Mov a,unknown>", "a", -1},
        {"<Mov c,500>", "c", 100},   {"<Mov c,-5>", "c", 0},
        {"<Add c,60>", "c", 100},    {"<Mov a,2147483647>", "a", INT_MAX},
        {"<Mov nosuch,5>", "a", 10}, {"<Div zero,0>", "a", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        // Brings a back to 10 and c to 50, so that every row starts from the same values.
        sys.Variables().ResetGameVariables();
        EXPECT_EQ(Run(c.statement), 1);
        EXPECT_EQ(sys.Variables().Get(c.var), c.expected);
    }
}

TEST_F(ScenarioSystemTest, ArithmeticWrapsAtThirtyTwoBits) {
    Run("<Mov a,2147483647>");
    Run("<Inc a>");
    EXPECT_EQ(sys.Variables().Get("a"), INT_MIN);
    // Twice INT_MIN is -2 to the power 32, whose low 32 bits are 0.
    Run("<Mul a,2>");
    EXPECT_EQ(sys.Variables().Get("a"), 0);
    Run("<Mov a,-2147483647>");
    Run("<Dec a>");
    // The true quotient, 2147483648, does not fit an int and a plain C++ division would be
    // undefined here; the expected result wraps back to INT_MIN.
    Run("<Div a,-1>");
    EXPECT_EQ(sys.Variables().Get("a"), INT_MIN);
    Run("<Mov a,-7>");
    Run("<Mod a,3>");
    EXPECT_EQ(sys.Variables().Get("a"), -1);  // sign of the target
}

TEST_F(ScenarioSystemTest, RndStaysWithinBoundsInEitherOrder) {
    int next = 0;
    // A counter in place of the random source makes the draws predictable: consecutive numbers
    // pass through every value of the range.
    sys.SetRandom([&next] { return next++; });
    for (const char* stmt : {"<Rnd a,2,5>", "<Rnd a,5,2>", "<Rnd a,-3,b>"}) {
        SCOPED_TRACE(stmt);
        std::vector<int> seen;
        // Twelve draws are enough for the widest range here, -3 up to but not including b (7),
        // which has ten values. Both the lowest and the highest one must turn up.
        for (int i = 0; i < 12; ++i) {
            ASSERT_EQ(Run(stmt), 1);
            seen.push_back(sys.Variables().Get("a"));
        }
        const int lo = std::string(stmt).find("-3") != std::string::npos ? -3 : 2;
        // The upper bound is exclusive and the bounds may come in either order: 2,5 and 5,2 both
        // give 2, 3 or 4.
        const int hi = lo == -3 ? 7 : 5;
        for (int v : seen) {
            EXPECT_GE(v, lo);
            EXPECT_LT(v, hi);
        }
        EXPECT_NE(std::find(seen.begin(), seen.end(), lo), seen.end());
        EXPECT_NE(std::find(seen.begin(), seen.end(), hi - 1), seen.end());
    }
    // Equal bounds leave an empty range, where a remainder by zero must not happen; the bound
    // itself is stored.
    EXPECT_EQ(Run("<Rnd a,4,4>"), 1);
    EXPECT_EQ(sys.Variables().Get("a"), 4);
    sys.SetRandom([] { return INT_MAX; });
    // The width of this range, 4294967295, does not fit an int, so it has to be worked out in a
    // wider type. INT_MAX is smaller than the width and stays as it is, which gives INT_MIN +
    // INT_MAX = -1.
    Run("<Rnd a,-2147483648,2147483647>");
    EXPECT_EQ(sys.Variables().Get("a"), INT_MIN + (INT_MAX % (4294967295LL)));
}

TEST_F(ScenarioSystemTest, IfConditionTable) {
    AddScript("main.txt", "s0\r\ns1\r\n[L]s2\r\n");
    ASSERT_TRUE(sys.LoadScript(sys.State(), "main.txt"));
    // "&" binds tighter than "|". In "x==1, &, y==3, |, y==2" the first group fails on y, then the
    // second alternative holds and the jump is taken. In "x==2, &, y==2, |, x==5" both
    // alternatives fail.
    const struct {
        const char* statement;
        bool jumps;
    } cases[] = {
        {"<If L, x==1>", true},
        {"<If L, x==2>", false},
        {"<If L, x==1, |, y==5>", true},  // OR short-cut
        {"<If L, x==2, |, y==2>", true},
        {"<If L, x==2, &, y==2>", false},  // AND group failing
        {"<If L, x==1, &, y==2>", true},
        {"<If L, x==1, &, y==3, |, y==2>", true},
        {"<If L, x==2, &, y==2, |, x==5>", false},
        {"<If L, x==2, |, x==1, &, y==2>", true},
        {"<If L, x==1, &>", false},       // AND with nothing after it
        {"<If L, x==1,>", true},          // empty connector
        {"<If L, undefined==-1>", true},  // undefined variable is -1
        {"<If L, (y>1)>", true},
        {"<If L, (y>=3)>", false},
        {"<If L, x!=1>", false},
        {"<If L, x<2>", true},
        {"<If L, x<=1>", true},
        {"<If L, x=1>", true},  // any operator starting with "=" tests equality
        {"<If L, x=<1>", true},
        {"<If L, (x<>1)>", false},  // any other operator is false
        {"<If L, x>", false},       // no operator
        {"<If>", false},
        {"<If L>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        // The label L marks statement 2, so starting from 1 shows a jump as a change of position
        // and a false condition as none.
        sys.State().nextStatement = 1;
        const int r = Run(c.statement);
        EXPECT_EQ(r, c.jumps ? 16 : 0);
        EXPECT_EQ(sys.State().nextStatement, c.jumps ? 2 : 1);
    }
}

TEST_F(ScenarioSystemTest, IfsLoadsTheFileAndJumps) {
    AddScript("main.txt", "m0\r\n");
    AddScript("other.txt", "o0\r\n[L]o1\r\n");
    ASSERT_TRUE(sys.LoadScript(sys.State(), "main.txt"));
    // A false condition must leave the current script loaded; the file is fetched only once the
    // jump is certain.
    EXPECT_EQ(Run("<Ifs other.txt, L, x==2>"), 0);
    EXPECT_EQ(Name(), "main.txt");
    EXPECT_EQ(Run("<Ifs other.txt>"), 0);
    EXPECT_EQ(Run("<Ifs other.txt, L, x==1>"), 16);
    EXPECT_EQ(Name(), "other.txt");
    // The label stands on the second line of other.txt, which is statement 1 counted from 0.
    EXPECT_EQ(sys.State().nextStatement, 1);
}

TEST_F(ScenarioSystemTest, JumpCallAndReturnAcrossScripts) {
    AddScript("main.txt", "m0\r\n<JumpR sub, sub.txt>m2\r\n#\r\n");
    AddScript("sub.txt", "s0\r\n[sub]s1\r\n<Return>\r\n");
    ScenarioState& st = sys.State();
    ASSERT_TRUE(sys.LoadScript(st, "main.txt"));
    std::vector<int> results;
    // The six steps are m0, the call into sub.txt at its label, s1, the return to the statement
    // after the call, m2 and the end mark. The text s0 before the label is never shown.
    for (int i = 0; i < 6; ++i) results.push_back(sys.ExecuteNext(st));
    EXPECT_EQ(results, (std::vector<int>{1, 16, 1, 16, 1, 21}));
    EXPECT_EQ(appended, (std::vector<std::string>{"0:m0", "0:s1", "0:m2"}));
    EXPECT_EQ(st.jumpDepth, 0);
    EXPECT_EQ(Name(), "main.txt");
    // Past the end the scenario ends rather than running empty text.
    EXPECT_EQ(sys.ExecuteNext(st), 21);
    EXPECT_EQ(sys.ExecuteNext(st), 21);

    const std::string trace = TraceText();
    // An EXEC line holds script, statement index, result and text. Script and index are those from
    // before the statement ran: the call is listed under main.txt although sub.txt is loaded by
    // then.
    EXPECT_NE(trace.find("EXEC main.txt:1 16 <JumpR sub, sub.txt>"), std::string::npos) << trace;
    EXPECT_NE(trace.find("EXEC sub.txt:1 1 s1"), std::string::npos);
    EXPECT_NE(trace.find("EXEC sub.txt:2 16 <Return>"), std::string::npos);
    EXPECT_NE(trace.find("EXEC main.txt:3 21 #"), std::string::npos);
}

TEST_F(ScenarioSystemTest, JumpToMissingLabel) {
    AddScript("main.txt", "a\r\nb\r\n");
    AddScript("next.txt", "c\r\n");
    ScenarioState& st = sys.State();
    ASSERT_TRUE(sys.LoadScript(st, "main.txt"));
    st.nextStatement = 2;
    // An unknown label without a file leaves the position alone, so the run goes on with the
    // following statement, yet the result is still 16.
    EXPECT_EQ(Run("<Jump nowhere>"), 16);
    EXPECT_EQ(st.nextStatement, 2);
    // With a file given, the script is changed all the same and starts at its first statement when
    // the label is not found there.
    EXPECT_EQ(Run("<Jump nowhere, next.txt>"), 16);
    EXPECT_EQ(st.nextStatement, 0);
    EXPECT_EQ(Name(), "next.txt");
}

TEST_F(ScenarioSystemTest, JumpRStackHoldsNinetyNineAndRefusesTheHundredth) {
    AddScript("main.txt", "[L]a\r\n");
    ScenarioState& st = sys.State();
    ASSERT_TRUE(sys.LoadScript(st, "main.txt"));
    for (int i = 0; i < 99; ++i) ASSERT_EQ(Run("<JumpR L>"), 16) << i;
    EXPECT_EQ(st.jumpDepth, 99);
    // Checked before the hundredth call, to prove that the message belongs to that call and not to
    // an earlier one.
    EXPECT_EQ(TraceText().find("JumpRのスタック数がオーバーしました。"), std::string::npos);
    st.nextStatement = 0;
    EXPECT_EQ(Run("<JumpR L>"), 22);
    EXPECT_EQ(st.jumpDepth, 99);
    EXPECT_NE(TraceText().find("MSGBOX ERROR | JumpRのスタック数がオーバーしました。"),
              std::string::npos);
    EXPECT_EQ(Run("<JumpClear>"), 1);
    EXPECT_EQ(st.jumpDepth, 0);
    // Clearing wipes the stored names as well as the depth.
    EXPECT_EQ(st.jumpStackNames[5][0], '\0');
    // A corrupt depth from a saved record is brought back into range.
    st.jumpDepth = 5000;
    EXPECT_EQ(Run("<JumpR L>"), 22);
    // A negative depth counts as an empty stack, so the next call becomes entry one.
    st.jumpDepth = -4;
    EXPECT_EQ(Run("<JumpR L>"), 16);
    EXPECT_EQ(st.jumpDepth, 1);
}

// With nothing to return to, the parsed command itself is replaced by TitleReturn without
// parameters, so whoever reads the command afterwards handles it like one written in the script.
TEST_F(ScenarioSystemTest, ReturnWithEmptyStackBecomesTitleReturn) {
    EXPECT_EQ(Run("<Return>"), 14);
    EXPECT_EQ(sys.Command().Name(), "TitleReturn");
    EXPECT_EQ(sys.Command().m_ParamCount, 0);
}

TEST_F(ScenarioSystemTest, ReturnAfterAFailedReloadGives22) {
    AddScript("main.txt", "[L]a\r\n");
    ASSERT_TRUE(sys.LoadScript(sys.State(), "main.txt"));
    ASSERT_EQ(Run("<JumpR L>"), 16);
    // The calling script disappears between call and return, so the reload fails. The stack entry
    // is used up even so.
    source.members.erase("main.txt");
    EXPECT_EQ(Run("<Return>"), 22);
    EXPECT_EQ(sys.State().jumpDepth, 0);
}

TEST_F(ScenarioSystemTest, LoadFailuresShowTheirMessagesAndKeepTheName) {
    ScenarioState& st = sys.State();
    EXPECT_FALSE(sys.LoadScript(st, "missing.txt"));
    // The name is stored before the load is tried and stays after the failure.
    EXPECT_EQ(Name(), "missing.txt");
    EXPECT_NE(TraceText().find("MSGBOX ERROR | スクリプトサイズが取得できませんでした"),
              std::string::npos);

    // The source reports a size for which no memory can be had; the load must fail with a message
    // and leave no script text behind.
    source.fakeSizes["huge.txt"] = 0xFFFFFFFFu;
    EXPECT_FALSE(sys.LoadScript(st, "huge.txt"));
    EXPECT_NE(TraceText().find("MSGBOX ERROR | スクリプト領域確保できませんでした"),
              std::string::npos);
    EXPECT_TRUE(sys.ScriptText().empty());

    AddScript("bad.txt", "x");
    source.failReads = true;
    EXPECT_FALSE(sys.LoadScript(st, "bad.txt"));
    EXPECT_NE(TraceText().find("MSGBOX ERROR | スクリプトファイルが読み込めませんでした"),
              std::string::npos);
    // The switch applies to all reads of the source, so it is put back before the loads that
    // follow.
    source.failReads = false;

    // A name over 31 bytes is refused; the load reports like a missing file.
    EXPECT_FALSE(sys.LoadScript(st, std::string(40, 'n') + ".txt"));
    // The stored name is cut to the 31 bytes the field holds beside its NUL.
    EXPECT_EQ(Name().size(), 31u);

    // A failed load inside Jump gives 22.
    EXPECT_EQ(Run("<Jump L, missing.txt>"), 22);
}

TEST_F(ScenarioSystemTest, SpeakerNames) {
    // A name with a middle dot at both ends is shown as three dots, one with a dot only in front
    // stays as written. The index is the place in the fixture's speaker list, or -1 for a name not
    // in it.
    const struct {
        const char* statement;
        const char* shown;
        int index;
    } cases[] = {
        {"【アリス】", "アリス", 0},
        {"【ボブ】", "ボブ", 1},
        {"【Aあ】", "Aあ", 2},  // half- and full-width mixed
        {"【誰か】", "誰か", -1},
        {"【】", "", -1},
        {"【・・・・】", "・・・", -1},
        {"【・アリス・】", "・・・", -1},
        {"【・アリス】", "・アリス", -1},
        {"【アリス", "アリス", 0},  // unfinished at the end of the file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(Run(c.statement), 23);
        EXPECT_EQ(platform::ToUtf8(sys.Command().Name()), "名前");
        EXPECT_EQ(sys.Command().m_ParamCount, 1);
        EXPECT_EQ(platform::ToUtf8(sys.Command().Param(1)), c.shown);
        const WindowTextRecord& rec = sys.State().windows[0];
        EXPECT_EQ(platform::ToUtf8(script::FieldText(rec.speakerName)), c.shown);
        EXPECT_EQ(rec.speakerIndex, c.index);
    }
    // The "・・・" rule looks up the name as written.
    speakers.push_back("・アリス・");
    Run("【・アリス・】");
    // The added entry is the fourth, index 3. Finding it shows that the search uses the full name
    // although three dots are displayed.
    EXPECT_EQ(sys.State().windows[0].speakerIndex, 3);
    // It goes to the current window.
    Run("<WinCurrent 2>");
    Run("【ボブ】");
    EXPECT_EQ(sys.State().windows[2].speakerIndex, 1);
}

TEST_F(ScenarioSystemTest, WindowCommandsSetTheStateRecord) {
    ScenarioState& st = sys.State();
    EXPECT_EQ(st.styles[0].cellWidth, 22);
    Run("<WinFontSize 4,4>");
    // The size is an addition to the basic 22, not to the current value: 4 gives 26, and 0 gives
    // 22 again.
    EXPECT_EQ(st.styles[0].cellWidth, 26);
    EXPECT_EQ(st.styles[0].cellHeight, 26);
    Run("<WinFontSize 0,0>");
    EXPECT_EQ(st.styles[0].cellWidth, 22);
    EXPECT_EQ(st.styles[0].cellHeight, 22);
    Run("<WinFontColor 10,20,300>");
    EXPECT_EQ(st.styles[0].r, 10);
    // Colour parts keep their low eight bits, so 300 becomes 44.
    EXPECT_EQ(st.styles[0].b, 300 & 255);
    Run("</WinFontColor>");
    EXPECT_EQ(st.styles[0].g, 255);

    Run("<WinCurrent 1>");
    EXPECT_EQ(st.currentWindow, 1);
    Run("<WinCurrent 3>");  // out of range: ignored
    EXPECT_EQ(st.currentWindow, 1);
    Run("<WinFrame on>");
    // Frame and picture go to the window chosen by WinCurrent, here 1, whereas WinSetPry sets the
    // priorities of several windows at once.
    EXPECT_EQ(st.windowSettings[1].frameOn, 1);
    Run("<WinImage frame.bmp>");
    EXPECT_EQ(script::FieldText(st.windowSettings[1].picture), "frame.bmp");
    Run("<WinSetPry 3,2,1>");
    EXPECT_EQ(st.windowSettings[0].priority, 3);
    EXPECT_EQ(st.windowSettings[2].priority, 1);
    Run("<WinDisplay ON>");
    Run("<WaitIcon ON>");
    Run("<SysLock ON>");
    EXPECT_EQ(st.winDisplay, 1);
    EXPECT_EQ(st.waitIcon, 1);
    EXPECT_EQ(st.sysLock, 1);
    Run("<SysLock OFF>");
    EXPECT_EQ(st.sysLock, 0);
    Run("<SceneSet " + std::string(40, 's') + ">");
    EXPECT_EQ(script::FieldText(st.sceneName), std::string(31, 's'));
}

TEST_F(ScenarioSystemTest, MessageSpeed) {
    ScenarioState& st = sys.State();
    Run("<MessageSpeed ON, FAST>");
    EXPECT_EQ(st.messageSpeedOverride, 1);
    EXPECT_EQ(st.messageSpeed, 1);
    Run("<MessageSpeed ON, SLOWLY>");  // unknown word keeps the speed
    EXPECT_EQ(st.messageSpeedOverride, 1);
    EXPECT_EQ(st.messageSpeed, 1);
    Run("<MessageSpeed on, nowait>");
    EXPECT_EQ(st.messageSpeed, 0);
    // Switching off ends the override only. The speed word beside OFF is not taken, so the 0 set
    // by "nowait" remains.
    Run("<MessageSpeed OFF, NORMAL>");
    EXPECT_EQ(st.messageSpeedOverride, 0);
    EXPECT_EQ(st.messageSpeed, 0);
}

TEST_F(ScenarioSystemTest, TextProducingCommands) {
    // Commas are set every three digits from the right, so 999 gets none, and the option word may
    // be in any case. The number is printed as unsigned 32-bit, which turns -1 into 4294967295.
    const struct {
        const char* statement;
        const char* text;
    } cases[] = {
        {"<WinNumber 1234567, , Comma>", "1,234,567"},
        {"<WinNumber 1234567, Full, Comma>", "１，２３４，５６７"},
        {"<WinNumber 999, , Comma>", "999"},
        {"<WinNumber 1000, , comma>", "1,000"},
        {"<WinNumber 42, Full>", "４２"},
        {"<WinNumber -1>", "4294967295"},
        {"<CR>", "\n"},
        {"<WinRubi 漢字{ic}, かんじ>", "漢字{ic}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        appended.clear();
        EXPECT_EQ(Run(c.statement), 1);
        ASSERT_EQ(appended.size(), 1u);
        EXPECT_EQ(appended[0], std::string("0:") + c.text);
    }
    const WindowTextRecord& rec = sys.State().windows[0];
    ASSERT_EQ(rec.rubySourceCount, 1);
    EXPECT_EQ(platform::ToUtf8(script::FieldText(rec.rubySources[0].text)), "かんじ");
    // Two characters of two bytes each; "{ic}" is passed on with the text but left out of this
    // length.
    EXPECT_EQ(rec.rubySources[0].baseBytes, 4);  // the icon reference does not count
    // One entry is there already, so these twenty would make 21; the list stops at 16 and drops
    // the others.
    for (int i = 0; i < 20; ++i) Run("<WinRubi a, b>");
    EXPECT_EQ(sys.State().windows[0].rubySourceCount, 16);
}

TEST_F(ScenarioSystemTest, WinClearSendsThePageToTheBacklogAndEmptiesIt) {
    ScenarioState& st = sys.State();
    Run("【アリス】");
    // The recording hook adds no characters, so the count is set by hand to show that WinClear
    // brings it back to 0.
    st.windows[0].charCount = 12;
    Run("<WinClear>");
    EXPECT_EQ(appended, (std::vector<std::string>{"backlog0"}));
    EXPECT_EQ(st.windows[0].charCount, 0);
    EXPECT_EQ(st.windows[0].speakerIndex, -1);
    // Only the index is cleared; the name text stays in the record.
    EXPECT_EQ(platform::ToUtf8(script::FieldText(st.windows[0].speakerName)), "アリス");
}

TEST_F(ScenarioSystemTest, ChoiceAndMaskLists) {
    ScenarioState& st = sys.State();
    // The number of parameters decides their meaning: four are index, label, file and text, three
    // leave out the file, and two make a heading that has only its text.
    Run("<SltAdd 0, L1, f.txt, 一つ目>");
    Run("<SltAddR 1, L2, 二つ目>");
    Run("<SltAdd 2, 見出し>");
    Run("<SltAdd 5, L, t>");  // out of range: ignored
    EXPECT_EQ(script::FieldText(st.choices[0].label), "L1");
    EXPECT_EQ(script::FieldText(st.choices[0].file), "f.txt");
    EXPECT_EQ(platform::ToUtf8(script::FieldText(st.choices[0].text)), "一つ目");
    EXPECT_EQ(st.choices[1].returnFlag, 1);
    EXPECT_EQ(script::FieldText(st.choices[1].file), "");
    EXPECT_EQ(st.choices[2].headingFlag, 1);
    EXPECT_EQ(st.choices[2].index, 2);
    Run("<SltDel 1>");
    EXPECT_EQ(st.choices[1].label[0], '\0');
    EXPECT_EQ(st.choices[0].label[0], 'L');
    Run("<SltDel ALL>");
    EXPECT_EQ(st.choices[0].label[0], '\0');

    Run("<SltMaskAdd 3, M, 255, 0, b>");
    EXPECT_EQ(st.masks[3].kind, 1);
    EXPECT_EQ(st.masks[3].r, 255);
    // Colour parts may be variable names: b stands for its value, 7.
    EXPECT_EQ(st.masks[3].b, 7);
    // A second entry, well away from the first, so that deleting all has more than one to clear.
    Run("<SltMaskAdd 15, N, 1, 2, 3>");
    Run("<SltMaskSet mask.bmp>");
    EXPECT_EQ(script::FieldText(st.maskPicture), "mask.bmp");
    Run("<SltMaskDel all>");
    for (const MaskEntry& m : st.masks) EXPECT_EQ(m.kind, 0);
    EXPECT_EQ(Run("<SltRun>"), 17);
    EXPECT_EQ(st.choiceStarted, 1);
}

TEST_F(ScenarioSystemTest, SoundCommandsFindTheirChannel) {
    std::vector<int> channels;
    // The hook gets a channel number already worked out from the name, and its return value
    // becomes the result of the command.
    sys.Hooks().sound = [&channels](ScenarioState&, int channel, const ParsedCommand&) {
        channels.push_back(channel);
        return 9;
    };
    EXPECT_EQ(Run("<SndPlay BGM02, a.ogg, loop>"), 9);
    EXPECT_EQ(Run("<SndStop Voice08>"), 9);
    // Unknown and empty channel names are refused before the hook is called, which is why only two
    // channels are recorded at the end.
    EXPECT_EQ(Run("<SndPlay voice09, a.ogg>"), 22);
    EXPECT_EQ(Run("<SndPlay , a.ogg>"), 22);
    EXPECT_EQ(channels, (std::vector<int>{1, 12}));
}

TEST_F(ScenarioSystemTest, ResetClearsTheGameButKeepsSystemVariables) {
    AddScript("main.txt", "[L]a\r\n");
    ScenarioState& st = sys.State();
    ASSERT_TRUE(sys.LoadScript(st, "main.txt"));
    Run("<JumpR L>");
    Run("<SltAdd 0, L, t>");
    Run("<Mov a, 99>");
    Run("<Mov g_keep, 5>");
    // A value that Reset must carry over while it clears the fields around it.
    st.carried104812 = 77;
    sys.Reset(st);
    EXPECT_EQ(st.jumpDepth, 0);
    EXPECT_EQ(st.jumpStackNames[0][0], '\0');
    EXPECT_EQ(st.choices[0].label[0], '\0');
    EXPECT_EQ(st.scriptName[0], '\0');
    EXPECT_EQ(st.carried104812, 77);
    // These start values are not zero, so filling the record with zeros would not be enough.
    EXPECT_EQ(st.winPosGiven, 1);
    EXPECT_EQ(st.hoveredPlace, -1);
    EXPECT_EQ(st.windows[1].speakerIndex, -1);
    EXPECT_EQ(sys.Store().StatementCount(), 0);
    EXPECT_TRUE(sys.ScriptText().empty());
    EXPECT_EQ(sys.Variables().Get("a"), 10);
    // Reset returns a to its start value 10 but leaves g_keep at the 5 set above.
    EXPECT_EQ(sys.Variables().Get("g_keep"), 5);
}

TEST_F(ScenarioSystemTest, SyncEndStoresElapsedMilliseconds) {
    Run("<SyncStart>");
    // Moves the start back by 250 ms instead of waiting. The upper limit of 5000 leaves room for a
    // slow machine.
    sys.State().syncStart -= 250;
    Run("<SyncEnd a>");
    EXPECT_GE(sys.Variables().Get("a"), 250);
    EXPECT_LT(sys.Variables().Get("a"), 5000);
}

TEST_F(ScenarioSystemTest, CalendarDate) {
    // The variable holds month times 100 plus day: 1224 is month 12, day 24. From 801 to 903 there
    // are 33 days, and 33 mod 7 gives weekday 5. The rows 1224 and 0 expect weekday 0.
    const struct {
        int value, month, day, weekday;
    } cases[] = {{815, 8, 15, 0}, {801, 8, 1, 0},    {803, 8, 3, 2},
                 {903, 9, 3, 5},  {1224, 12, 24, 0}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        sys.Variables().Set(Sjis("日付"), c.value);
        // Preset to -1, which no row expects, so an output left unwritten is noticed.
        int m = -1, d = -1, w = -1;
        sys.CalendarDate(m, d, w);
        EXPECT_EQ(m, c.month) << c.value;
        EXPECT_EQ(d, c.day) << c.value;
        EXPECT_EQ(w, c.weekday) << c.value;
    }
}

TEST_F(ScenarioSystemTest, OverlongStatementIsCutNotOverrun) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "あ";  // 600 bytes
    AddScript("main.txt", text + "\r\n<Mov a," + std::string(600, '1') + ">\r\n");
    ASSERT_TRUE(sys.LoadScript(sys.State(), "main.txt"));
    EXPECT_EQ(sys.ExecuteNext(sys.State()), 1);
    ASSERT_EQ(appended.size(), 1u);
    // The 600 bytes are cut to 510, which is 255 whole characters; substr drops the "0:" put in
    // front by the hook.
    EXPECT_EQ(Sjis(appended[0].substr(2)).size(), 510u);
    EXPECT_EQ(sys.ExecuteNext(sys.State()), 22);  // the cut command lost its ">"
}

TEST_F(ScenarioSystemTest, LoadsVariableTableFromTheArchive) {
    EXPECT_FALSE(sys.LoadVariables());
    // The missing table is named first, not "no script".
    const std::string trace = TraceText();
    EXPECT_NE(trace.find("MSGBOX ERROR | num.csvファイルがありません"), std::string::npos) << trace;
    // A wrong message about a missing script would send the reader after the wrong file.
    EXPECT_EQ(trace.find("スクリプトがありません"), std::string::npos) << trace;
    EXPECT_NE(trace.find("MSGBOX ERROR | 変数データの読み込みに失敗しました"), std::string::npos);
    source.members["num.csv"] = "name,i,min,max\r\nfoo,3,0,9\r\n";
    ASSERT_TRUE(sys.LoadVariables());
    EXPECT_EQ(sys.Variables().Get("foo"), 3);
    // Loading replaces the whole table: the seven variables defined by the fixture are gone.
    EXPECT_EQ(sys.Variables().Count(), 1);
}

TEST_F(ScenarioSystemTest, MissingHookIsNotedOnceInTheTrace) {
    sys.Hooks().appendText = nullptr;
    Run("<CR>");
    Run("<CR>");
    const std::string trace = TraceText();
    const std::size_t first = trace.find("PENDING appendText CR");
    ASSERT_NE(first, std::string::npos);
    // The second search starts just behind the first hit, so it would find a repeated note from
    // the second CR.
    EXPECT_EQ(trace.find("PENDING appendText CR", first + 1), std::string::npos);
}

TEST_F(ScenarioSystemTest, TextAndEndDoNotLeaveThePreviousCommandForTheSceneExecutor) {
    AddScript("main.txt", "<BgSet bg.bmp>text\r\n<UpDate Cross>#");
    ScenarioState& st = sys.State();
    ASSERT_TRUE(sys.LoadScript(st, "main.txt"));
    EXPECT_EQ(sys.ExecuteNext(st), 11);
    EXPECT_EQ(sys.Command().Name(), "BgSet");
    EXPECT_EQ(sys.ExecuteNext(st), 1);
    // Text gives 1, a result that also calls the scene executor. If BgSet were still in the
    // command here, its scene step would run a second time.
    EXPECT_EQ(sys.Command().Name(), "");
    EXPECT_EQ(sys.ExecuteNext(st), 12);
    EXPECT_EQ(sys.ExecuteNext(st), 21);
    EXPECT_EQ(sys.Command().Name(), "");
}

TEST_F(ScenarioSystemTest, ResumeLoadedStateReloadsTheScriptAtTheSavedIndex) {
    AddScript("main.txt", "a\r\nb\r\nc\r\n");
    // A saved state carries the script's name and position but not its text, so the script has to
    // be loaded again without moving the position back to 0.
    ScenarioState saved{};
    script::CopyField(saved.scriptName, "main.txt");
    saved.nextStatement = 2;
    saved.scriptTextPlaceholder = 0xDEADBEEF;  // whatever a file held
    ScenarioState& st = sys.State();
    st = saved;
    ASSERT_TRUE(sys.ResumeLoadedState(st));
    // The value read from the save means nothing in this run and must be gone after resuming.
    EXPECT_EQ(st.scriptTextPlaceholder, 0u);
    EXPECT_EQ(st.nextStatement, 2);
    EXPECT_EQ(sys.ExecuteNext(st), 1);
    EXPECT_EQ(appended, (std::vector<std::string>{"0:c"}));
}

TEST(ExecResultRules, SceneExecutorStopAndFastSkipTable) {
    // result, calls the scene executor, stops the run, value in fast skip
    const int table[][4] = {
        {0, 0, 0, 0},   {1, 1, 0, 1},   {2, 1, 1, 1},   {3, 1, 1, 1},   {6, 1, 1, 1},
        {9, 1, 1, 1},   {10, 0, 0, 10}, {11, 1, 1, 1},  {12, 1, 1, 1},  {13, 1, 1, 1},
        {14, 1, 1, 1},  {16, 0, 0, 16}, {17, 1, 1, 17}, {18, 1, 1, 18}, {19, 1, 1, 19},
        {20, 0, 0, 20}, {21, 1, 1, 21}, {22, 0, 0, 22}, {23, 1, 0, 1},  {99, 0, 0, 99},
    };
    // In fast skip the waits turn into 1, which does not stop the run: 2 becomes 1. The choice
    // results 17 to 19 and the end, 21, keep their value, so even skipping halts there.
    for (const auto& row : table) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(CallsSceneExecutor(row[0]), row[1] != 0);
        EXPECT_EQ(StopsRun(row[0]), row[2] != 0);
        EXPECT_EQ(FastSkipResult(row[0]), row[3]);
    }
}

TEST_F(ScenarioSystemTest, SceneStepGetsTheCommandOnlyWhenTheResultAsksForIt) {
    std::vector<std::string> seen;
    AddScript("main.txt", "<BgSet bg.bmp>text<Jump L>[L]<Mov a,1><NoSuch>#");
    ScenarioState& st = sys.State();
    ASSERT_TRUE(sys.LoadScript(st, "main.txt"));
    // The first pass runs with no step registered, where RunSceneStep must simply do nothing. Six
    // steps cover the whole script, since the jump leads to the statement right after it.
    for (int i = 0; i < 6; ++i) sys.RunSceneStep(st, sys.ExecuteNext(st));  // no owner yet
    auto note = [&seen](ScenarioState&, const ParsedCommand& c) { seen.emplace_back(c.Name()); };
    for (const char* name : {"BgSet", "Mov", "Jump"}) ASSERT_TRUE(sys.Commands().SetStep2(name, note));
    // A step can be attached only to a command that the table knows.
    EXPECT_FALSE(sys.Commands().SetStep2("NoSuch", note));
    ASSERT_TRUE(sys.LoadScript(st, "main.txt"));
    for (int i = 0; i < 6; ++i) sys.RunSceneStep(st, sys.ExecuteNext(st));
    // Jump's result (16) does not hand the command on; text has no command.
    EXPECT_EQ(seen, (std::vector<std::string>{"BgSet", "Mov"}));
}

// Arbitrary bytes through the tokenizer and the executor: no crash, no hang.
TEST_F(ScenarioSystemTest, RandomBytesDoNotCrash) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(1234);
    // Brackets, separators, Shift-JIS lead and trail bytes and the letters of a few commands, so
    // that random strings get past the tokenizer more often than evenly spread bytes would.
    const char alphabet[] = "<>[]()/,*| \r\n#\x81\x79\x7A\x5B\x83\x5CJumpRetrnIfMov=!abL";
    // The state is not reset between rounds, so whatever one script leaves behind meets the next.
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const int len = static_cast<int>(rng() % 200);
        for (int i = 0; i < len; ++i) {
            bytes += (rng() % 4 == 0) ? static_cast<char>(rng() & 0xFF)
                                      : alphabet[rng() % (sizeof(alphabet) - 1)];
        }
        source.members["fuzz.txt"] = bytes;
        ASSERT_TRUE(sys.LoadScript(sys.State(), "fuzz.txt"));
        // A random script may jump back to itself for ever, so the steps are limited to 50.
        for (int step = 0; step < 50; ++step) {
            if (sys.ExecuteNext(sys.State()) == 21) break;
            ASSERT_EQ(Name().size() <= 31, true);
        }
    }
}

}  // namespace
