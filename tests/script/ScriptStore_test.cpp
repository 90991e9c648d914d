/*
 * Checks how ScriptStore cuts Shift-JIS script text into statements and labels. The table test
 * converts readable UTF-8 cases with Sjis, runs Tokenize, turns the statements back into UTF-8 and
 * compares both lists. The later tests look at what such a table shows badly: trail bytes equal to
 * delimiters, a cut character, label lookup, the name length limit and a second load into the same
 * store. A label holds the index of the statement that follows it, which ties Labels and FindLabel
 * to Fetch.
 */
#include "script/ScriptStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Encoding.h"

namespace {

struct TokenCase {
    const char* what;
    std::string script;  // UTF-8, converted to Shift-JIS
    std::vector<std::string> statements;
    // The int is the count of statements cut before the label. A label at the very end therefore
    // points one past the last statement, as L3 does with index 2 after "x" and "y".
    std::vector<std::pair<std::string, int>> labels;
};

std::vector<std::string> Utf8Statements(const ScriptStore& store) {
    std::vector<std::string> out;
    for (const std::string& s : store.Statements()) out.push_back(platform::ToUtf8(s));
    return out;
}

TEST(ScriptStore, TokenizerTable) {
    // The NUL case passes its length of 9 by hand, because the plain const char* constructor would
    // stop at the NUL and the tokenizer would never be shown the command behind it.
    const std::vector<TokenCase> cases = {
        {"text, command and text on one line",
         "テキスト<KW>続き\r\n",
         {"テキスト", "<KW>", "続き"},
         {}},
        {"single slash splits a text run", "あ/い\r\n", {"あ", "/い"}, {}},
        {"double slash ends the text and comments the line",
         "あ//注釈<KW>\r\nい\r\n",
         {"あ", "い"},
         {}},
        {"block comment over lines", "あ/*x\r\ny<KW>*/い\r\n", {"あ", "い"}, {}},
        {"unterminated block comment ends the text", "あ\r\n/*xx", {"あ"}, {}},
        {"slash as the last character", "あ/", {"あ", "/"}, {}},
        {"labels index the next statement",
         "[L1]x\r\n[L2]y\r\n[L3]",
         {"x", "y"},
         {{"L1", 0}, {"L2", 1}, {"L3", 2}}},
        {"several items on one line",
         "<Mov a,1><Add a,2>[L]<KW>",
         {"<Mov a,1>", "<Add a,2>", "<KW>"},
         {{"L", 2}}},
        {"unfinished command at the end is dropped", "a\r\n<Jump lab", {"a"}, {}},
        {"unfinished label at the end is dropped", "a\r\n[lab", {"a"}, {}},
        {"unfinished speaker name is kept", "a\r\n【名", {"a", "【名"}, {}},
        {"text without a final line end is kept", "abc", {"abc"}, {}},
        {"speaker name in the middle of a line", "x【名前】y\r\n", {"x", "【名前】", "y"}, {}},
        {"parenthesised > stays inside the command",
         "<If L,(a>=1)>x\r\n",
         {"<If L,(a>=1)>", "x"},
         {}},
        {"a command keeps its CR LF", "<SltAdd 0,\r\nL,t>z", {"<SltAdd 0,\r\nL,t>", "z"}, {}},
        {"empty lines add nothing", "\r\n\r\na\r\n\r\nb", {"a", "b"}, {}},
        {"leading blanks are text", "  a\r\n", {"  a"}, {}},
        {"bare LF is an ordinary character", "a\nb\r\n", {"a\nb"}, {}},
        {"a NUL byte ends the text", std::string("a\r\nb\0<KW>", 9), {"a", "b"}, {}},
        {"hash line is a statement", "#\r\n", {"#"}, {}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptStore store;
        store.Tokenize(Sjis(c.script));
        EXPECT_EQ(Utf8Statements(store), c.statements);
        // This must stop the test on a mismatch, since the loop below indexes Labels() by the
        // expected count and would run past a shorter list.
        ASSERT_EQ(store.Labels().size(), c.labels.size());
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(platform::ToUtf8(store.Labels()[i].name), c.labels[i].first);
            EXPECT_EQ(store.Labels()[i].index, c.labels[i].second);
        }
    }
}

// Trail bytes 0x5B ('['), 0x5C and 0x7C ('|') must never act as delimiters.
TEST(ScriptStore, TrailBytesThatLookLikeDelimitersStayInsideTheirCharacter) {
    const std::string choo = Sjis("ー");  // 0x81 0x5B
    ASSERT_EQ(choo, std::string("\x81\x5B"));
    const std::string so = Sjis("ソ");  // 0x83 0x5C
    ASSERT_EQ(so, std::string("\x83\x5C"));

    ScriptStore store;
    // Read byte by byte, the 0x5B in the first text run would open a label. The label's own name
    // is that same character, so its second byte must not be taken for a nested bracket either.
    store.Tokenize(so + choo + "ダ\r\n[" + choo + "]" + so + "\r\n<Mov " + choo + ",1>");
    ASSERT_EQ(store.StatementCount(), 3);
    EXPECT_EQ(*store.Fetch(0), so + choo + "ダ");
    EXPECT_EQ(*store.Fetch(1), so);
    EXPECT_EQ(*store.Fetch(2), "<Mov " + choo + ",1>");
    ASSERT_EQ(store.Labels().size(), 1u);
    EXPECT_EQ(store.Labels()[0].name, choo);
    // One text statement comes before the label, so it resolves to index 1, the text right after
    // it.
    EXPECT_EQ(store.FindLabel(choo), 1);
}

TEST(ScriptStore, LoneLeadByteAtTheEndIsOneCharacter) {
    ScriptStore store;
    store.Tokenize(std::string("ab\x82", 3));
    ASSERT_EQ(store.StatementCount(), 1);
    EXPECT_EQ(*store.Fetch(0), std::string("ab\x82", 3));
    // The same store is loaded again: the count falls from 1 to 0 because the open command is
    // discarded, and the discard shows up in DroppedItems.
    store.Tokenize(std::string("<K\x82", 3));  // inside an open command
    EXPECT_EQ(store.StatementCount(), 0);
    EXPECT_EQ(store.DroppedItems(), 1);
}

TEST(ScriptStore, FindLabelReturnsTheFirstOfTwoAndIsCaseSensitive) {
    ScriptStore store;
    // The three labels get indexes 0, 1 and 2. A lookup that let the later duplicate win would
    // give 1 for "A", and one that ignored case would give 0 for "a".
    store.Tokenize("[A]x\r\n[A]y\r\n[a]z\r\n");
    EXPECT_EQ(store.FindLabel("A"), 0);
    EXPECT_EQ(store.FindLabel("a"), 2);
    EXPECT_EQ(store.FindLabel("B"), -1);
    EXPECT_EQ(store.Fetch(3), nullptr);
    EXPECT_EQ(store.Fetch(-1), nullptr);
}

TEST(ScriptStore, OverlongLabelIsCutAtACharacterBoundary) {
    std::string name;
    for (int i = 0; i < 200; ++i) name += Sjis("あ");  // 400 bytes
    ScriptStore store;
    store.Tokenize("[" + name + "]x");
    ASSERT_EQ(store.Labels().size(), 1u);
    // Each character takes two bytes, so an even length means that no lead byte is left without
    // its trail byte.
    EXPECT_EQ(store.Labels()[0].name.size(), 254u);  // 127 whole characters
    EXPECT_EQ(store.Labels()[0].name, name.substr(0, 254));
}

TEST(ScriptStore, LoadingReplacesEverything) {
    ScriptStore store;
    // Leaves two statements and one label behind, so leftovers of either kind would show after the
    // second load.
    store.Tokenize("[A]x\r\ny");
    store.Tokenize("z");
    EXPECT_EQ(store.StatementCount(), 1);
    EXPECT_TRUE(store.Labels().empty());
}

}  // namespace
