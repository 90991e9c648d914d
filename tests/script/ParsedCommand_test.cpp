/*
 * Feeds ParsedCommand single bracketed statements in Shift-JIS and compares the result code, the
 * command name and the parameter fields. Parse returns 0 for a complete command and 22 for one it
 * refuses, and afterwards the fields are read from the same object. The cases run from a table of
 * forms, through the limits on parameter count and field length, to random bytes that may only end
 * in one of those two results.
 */
#include "script/ParsedCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Encoding.h"

namespace {

struct ParseCase {
    const char* statement;  // UTF-8
    int result;
    const char* name;
    std::vector<std::string> params;
};

TEST(ParsedCommand, ParseTable) {
    // Brackets keep a '>' from ending the command and are then dropped, as are half-width spaces
    // inside: "(a > 3)" gives "a>3". A comma still splits inside them, so "(x,y)" gives "x" and
    // "y)".
    const std::vector<ParseCase> cases = {
        {"<KW>", 0, "KW", {}},
        {"<Jump lab, file.txt>", 0, "Jump", {"lab", "file.txt"}},
        {"<If L,(a>=1)>", 0, "If", {"L", "a>=1"}},
        {"<If L, (a > 3), &, (b<2)>", 0, "If", {"L", "a>3", "&", "b<2"}},
        {"<Mov a,>", 0, "Mov", {"a", ""}},
        {"<KW >", 0, "KW", {""}},
        {"<Jump  lab>", 0, "Jump", {"lab"}},
        {"<Jump (x,y)>", 0, "Jump", {"x", "y)"}},
        {"<SltAdd 0, ラベル, 選択肢　一>", 0, "SltAdd", {"0", "ラベル", "選択肢　一"}},
        {"<名前 ソーダ>", 0, "名前", {"ソーダ"}},
        {"<KW", 22, "", {}},
        {"<Mov a", 22, "Mov", {}},
        {"<Mov a,b", 22, "Mov", {}},
        {"<Mov ", 22, "Mov", {}},
        {"<If L,(a>1>", 22, "If", {}},
    };
    // One object serves all the rows, so what a row leaves behind must not show in the next.
    auto cmd = std::make_unique<ParsedCommand>();
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(cmd->Parse(Sjis(c.statement)), c.result);
        // After a refusal only the result is compared; the name given in those rows is not
        // checked.
        if (c.result != 0) continue;
        EXPECT_EQ(platform::ToUtf8(cmd->Name()), c.name);
        ASSERT_EQ(cmd->m_ParamCount, static_cast<int>(c.params.size()));
        for (std::size_t i = 0; i < c.params.size(); ++i) {
            EXPECT_EQ(platform::ToUtf8(cmd->Param(static_cast<int>(i) + 1)), c.params[i]);
        }
    }
}

TEST(ParsedCommand, ClearedBeforeEachStatement) {
    auto cmd = std::make_unique<ParsedCommand>();
    ASSERT_EQ(cmd->Parse("<Jump abcdef, g>"), 0);
    ASSERT_EQ(cmd->Parse("<Mov x,1>"), 0);
    EXPECT_EQ(cmd->Param(1), "x");
    EXPECT_EQ(cmd->Param(3), "");
    // "x" and its NUL take bytes 0 and 1, so byte 2 would still hold the 'c' of "abcdef" if Parse
    // did not clear the field.
    EXPECT_EQ(cmd->m_Params[0][2], '\0');  // no bytes of the older, longer parameter left
}

TEST(ParsedCommand, FortyParametersFitFortyOneAreRefused) {
    auto cmd = std::make_unique<ParsedCommand>();
    std::string s = "<X ";
    for (int i = 0; i < 40; ++i) s += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(cmd->Parse(s + ">"), 0);
    EXPECT_EQ(cmd->m_ParamCount, 40);
    EXPECT_EQ(cmd->Param(40), "39");
    // s itself has no '>' yet, so this adds a 41st parameter.
    EXPECT_EQ(cmd->Parse(s + ",40>"), 22);
}

TEST(ParsedCommand, OverlongParameterIsCutAndOverlongNameRefused) {
    auto cmd = std::make_unique<ParsedCommand>();
    std::string longParam;
    for (int i = 0; i < 150; ++i) longParam += Sjis("あ");  // 300 bytes
    ASSERT_EQ(cmd->Parse("<SceneSet " + longParam + ",b>"), 0);
    // Each character takes two bytes, so 129 of them make 258; a 130th would be split.
    EXPECT_EQ(cmd->Param(1).size(), 258u);  // whole characters within 259 bytes
    EXPECT_EQ(cmd->Param(2), "b");
    EXPECT_EQ(cmd->Parse("<" + std::string(300, 'N') + ">"), 22);
    EXPECT_EQ(cmd->Parse("<" + std::string(259, 'N') + ">"), 0);
}

}  // namespace

namespace {

// Arbitrary bytes: never more than 40 parameters, never an unterminated field.
TEST(ParsedCommand, RandomBytesStayWithinTheFields) {
    auto cmd = std::make_unique<ParsedCommand>();
    std::mt19937 rng(99);
    const char alphabet[] = "<>(), \t|=!ab\x81\x82\x5B";
    for (int round = 0; round < 3000; ++round) {
        std::string s = "<";
        const int len = static_cast<int>(rng() % 700);
        // One byte in five is arbitrary, the others come from the characters the parser reacts to;
        // the -1 leaves out the literal's NUL.
        for (int i = 0; i < len; ++i)
            s += (rng() % 5 == 0) ? static_cast<char>(rng() & 0xFF)
                                  : alphabet[rng() % (sizeof(alphabet) - 1)];
        const int r = cmd->Parse(s);
        ASSERT_TRUE(r == 0 || r == 22);
        ASSERT_LE(cmd->m_ParamCount, ParsedCommand::kMaxParams);
        ASSERT_EQ(cmd->m_Name[ParsedCommand::kFieldBytes - 1], '\0');
        for (int p = 0; p < ParsedCommand::kMaxParams; ++p)
            ASSERT_EQ(cmd->m_Params[p][ParsedCommand::kFieldBytes - 1], '\0');
    }
}

}  // namespace
