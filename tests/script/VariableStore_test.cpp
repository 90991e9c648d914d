/*
 * Checks the table of named integers that scripts read and write: loading it from CSV, lookup by
 * name and by index, clamping, operand evaluation and the reset for a new game. Tables come either
 * from LoadTable or from Define calls with explicit indexes. Names are kept in Shift-JIS, so
 * Japanese text passes through Sjis on the way in and ToUtf8 on the way out.
 */
#include "script/VariableStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/Encoding.h"

namespace {

TEST(VariableStore, LoadsTableWithHeaderCrLfEmptyLinesAndDuplicates) {
    VariableStore vars;
    const std::string csv = Sjis(
        "name,init,min,max\r\n"
        "a,5,0,10\r\n"
        "\r\n"
        "\n"
        "好感度,-3,-5,5\r\n"
        "a,7,0,100\n"
        "g_flag,1,0,1\n"
        "short,abc\n");
    ASSERT_TRUE(vars.LoadTable(csv));
    EXPECT_EQ(vars.Count(), 5);  // empty lines take no index
    EXPECT_EQ(platform::ToUtf8(vars.At(1).name), "好感度");
    EXPECT_EQ(vars.At(1).initial, -3);
    EXPECT_EQ(vars.At(1).minimum, -5);
    // The row "short,abc" is kept as the fifth entry although its number is text and two columns
    // are absent.
    EXPECT_EQ(vars.At(4).initial, 0);  // text and missing columns read as 0
    EXPECT_EQ(vars.At(4).maximum, 0);
    // Duplicate name: reads and writes go to the later entry.
    EXPECT_EQ(vars.Get("a"), 7);
    EXPECT_TRUE(vars.Set("a", 50));
    // The first "a" stays in the table at its own index but is out of reach by name, so its value
    // remains 5.
    EXPECT_EQ(vars.At(0).value, 5);
    EXPECT_EQ(vars.At(2).value, 50);
    EXPECT_EQ(vars.Find("a"), 2);
}

TEST(VariableStore, RowsAfterTheLimitAreIgnored) {
    // The first line is taken as the header, so v0 gets index 0 and v1999 the last index, 1999.
    // The five rows after that are dropped without making the load fail.
    std::string csv = "h\n";
    for (int i = 0; i < 2005; ++i) csv += "v" + std::to_string(i) + ",1,0,9\n";
    VariableStore vars;
    ASSERT_TRUE(vars.LoadTable(csv));
    EXPECT_EQ(vars.Count(), 2000);
    EXPECT_EQ(vars.Get("v1999"), 1);
    EXPECT_EQ(vars.Get("v2000"), -1);
    EXPECT_FALSE(vars.Define(2000, "x", 0, 0, 0));
    EXPECT_FALSE(vars.SetByIndex(-1, 0));
}

TEST(VariableStore, SetClampsToMinimumThenMaximum) {
    VariableStore vars;
    vars.Define(0, "c", 5, 0, 100);
    // Set(0) is first raised to 10 by the minimum and then cut to 5 by the maximum. Clamping in
    // the other order would leave 10.
    vars.Define(1, "odd", 0, 10, 5);  // minimum above maximum: maximum wins
    EXPECT_TRUE(vars.Set("c", 500));
    EXPECT_EQ(vars.Get("c"), 100);
    EXPECT_TRUE(vars.Set("c", -5));
    EXPECT_EQ(vars.Get("c"), 0);
    EXPECT_TRUE(vars.SetByIndex(0, 1000));
    EXPECT_EQ(vars.Get("c"), 100);
    EXPECT_TRUE(vars.Set("odd", 0));
    EXPECT_EQ(vars.Get("odd"), 5);
    EXPECT_FALSE(vars.Set("missing", 1));
    // An unknown name reads as -1, which a variable may also hold, so Get alone can't tell the two
    // apart.
    EXPECT_EQ(vars.Get("missing"), -1);
}

TEST(VariableStore, EvaluateOperandTable) {
    VariableStore vars;
    vars.Define(0, "x", 5, -100, 100);
    vars.Define(1, "m", -1, -100, 100);
    vars.Define(2, "7", 3, -100, 100);  // a variable named like a number wins
    vars.Define(3, "zero", 0, -100, 100);
    // Names are tried first, then a leading number. A result of zero counts as a number when the
    // operand starts with the digit 0: "0x1F" gives 0, while "abc" and "-0" give -1.
    const struct {
        const char* operand;
        int expected;
    } cases[] = {
        {"x", 5},   {"m", -1},   {"7", 3},     {"zero", 0},
        {"12", 12}, {" -3", -3}, {"+4", 4},    {"3abc", 3},
        {"0", 0},   {"00", 0},   {"0x1F", 0},  {"abc", -1},
        {"", -1},   {"-0", -1},  {"日本", -1}, {"2147483648", INT_MIN},
        {"-1", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand);
        EXPECT_EQ(vars.Evaluate(Sjis(c.operand)), c.expected);
    }
}

TEST(VariableStore, ResetKeepsSystemVariablesOfEitherCase) {
    VariableStore vars;
    vars.Define(0, "G_a", 0, 0, 10);
    vars.Define(1, "g_b", 0, 0, 10);
    vars.Define(2, "game", 1, 0, 10);
    vars.Define(3, "Gx", 2, 0, 10);
    // 9 lies inside all four ranges, so clamping can't blur which entries the reset touched.
    for (int i = 0; i < 4; ++i) vars.SetByIndex(i, 9);
    vars.ResetGameVariables();
    EXPECT_EQ(vars.Get("G_a"), 9);
    EXPECT_EQ(vars.Get("g_b"), 9);
    EXPECT_EQ(vars.Get("game"), 1);
    EXPECT_EQ(vars.Get("Gx"), 2);
}

TEST(VariableStore, LongNamesAreCutToNineteenBytes) {
    VariableStore vars;
    vars.Define(0, "abcdefghijklmnopqrstuvwxyz", 1, 0, 9);
    // The first 19 letters end at "s". The lookup key isn't shortened, so the full name no longer
    // matches the stored one.
    EXPECT_EQ(vars.Get("abcdefghijklmnopqrs"), 1);
    EXPECT_EQ(vars.Get("abcdefghijklmnopqrstuvwxyz"), -1);
}

}  // namespace
