#include "screens/SaveLoadScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// The hit test at the edges of each rectangle (first match wins).
TEST(SaveLoadScreen, HitTestEdges) {
    struct Case {
        int x, y, item;
    };
    const Case cases[] = {
        {681, 545, kSaveLoadBack},
        {680, 545, 0},
        {799, 599, kSaveLoadBack},
        {681, 544, 0},
        {199, 552, 101},
        {198, 552, 0},
        {237, 600, 101},
        {238, 580, 0},
        {239, 580, 102},
        {557, 560, 109},
        {558, 560, 0},
        {559, 560, 110},
        {113, 100, 0},
        {114, 65, 1},
        {114, 64, 0},
        {696, 155, 1},
        {697, 100, 0},
        {300, 156, 0},
        {300, 160, 2},
        {300, 250, 2},
        {300, 254, 0},
        {300, 255, 3},
        {300, 350, 4},
        {300, 440, 4},
        {300, 444, 0},
        {300, 535, 5},
        {300, 536, 0},
        {300, 551, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveLoadHitTest(c.x, c.y), c.item) << c.x << "," << c.y;
}

TEST(SaveLoadScreen, OpensOnThePageOfTheLastSavedSlot) {
    EXPECT_EQ(SaveLoadStartPage(0), 1);
    EXPECT_EQ(SaveLoadStartPage(1), 1);
    EXPECT_EQ(SaveLoadStartPage(5), 1);
    EXPECT_EQ(SaveLoadStartPage(6), 2);
    EXPECT_EQ(SaveLoadStartPage(23), 5);
    EXPECT_EQ(SaveLoadStartPage(50), 10);
    EXPECT_EQ(SaveLoadStartPage(75), 1);  // reserved slots are never the last saved
}

// A row shows at most three summary lines, split at CR LF; the field may end
// without its terminator and trailing empty lines are not drawn.
TEST(SaveLoadScreen, SummaryLines) {
    struct Case {
        std::string_view summary;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo", {"one", "two"}},
        {"a\r\nb\r\nc\r\nd", {"a", "b", "c"}},
        {"a\r\n\r\nc", {"a", "", "c"}},
        {"a\r\n", {"a"}},
        {std::string_view("a\r\nb\0zz\r\nq", 10), {"a", "b"}},
        {"lone\rcr", {"lone\rcr"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveSummaryLines(c.summary), c.lines) << c.summary;
}
