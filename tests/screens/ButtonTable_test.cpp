/*
 * Checks the table that turns a mouse point or a key direction into a button's command, with 0 for
 * no button. Table order settles overlaps and the order of key steps, and a disabled button drops
 * out of both. The last test applies the same lookup to the real icon and panel tables.
 */
#include "screens/ButtonTable.h"

#include <gtest/gtest.h>

#include "screens/SystemButtons.h"

namespace {

ButtonTable ThreeButtons() {
    ButtonTable t;
    for (int k = 1; k <= 3; ++k) {
        Button b;
        b.command = 10 * k;
        // Bands of 10 lines that share their edge line with the next one.
        b.hit = {0, 10 * k, 50, 10 * k + 11};
        b.x = 0, b.y = 10 * k, b.w = 50, b.h = 10;
        b.hoverSx = 100, b.hoverSy = 10 * k;
        b.pointerX = 25, b.pointerY = 10 * k + 5;
        t.Add(b);
    }
    return t;
}

TEST(ButtonTable, HitTestIsHalfOpenAndTheEarlierButtonWinsAnOverlap) {
    ButtonTable t = ThreeButtons();
    struct Case {
        int x, y, want;
    };
    const Case cases[] = {{0, 10, 10}, {49, 19, 10}, {50, 15, 0}, {-1, 15, 0}, {10, 20, 10},
                          {10, 21, 20}, {10, 40, 30}, {10, 41, 0}, {10, 9, 0}};
    for (const Case& c : cases) EXPECT_EQ(t.At(c.x, c.y), c.want) << c.x << "," << c.y;
    t.SetEnabled(10, false);
    EXPECT_EQ(t.At(10, 20), 20) << "a disabled button leaves its place to the next";
    EXPECT_EQ(t.At(10, 15), 0);
}

TEST(ButtonTable, KeysWalkEnabledButtonsWrappingAndStartFromTheEnds) {
    ButtonTable t = ThreeButtons();
    EXPECT_EQ(t.Next(0, 1), 10);
    EXPECT_EQ(t.Next(0, -1), 30);
    EXPECT_EQ(t.Next(30, 1), 10);
    EXPECT_EQ(t.Next(10, -1), 30);
    t.SetEnabled(20, false);
    EXPECT_EQ(t.Next(10, 1), 30);
    // A disabled button keeps its place as a starting point, so the walk goes on from there.
    EXPECT_EQ(t.Next(20, 1), 30) << "from a button that was just disabled";
    EXPECT_EQ(t.Next(30, -1), 10);
    for (int k : {10, 30}) t.SetEnabled(k, false);
    EXPECT_EQ(t.Next(10, 1), 0);
    EXPECT_EQ(t.PointerFor(30), std::make_pair(25, 35));
}

TEST(ButtonTable, PiecesComeFromTheLooksThatExist) {
    ButtonTable t = ThreeButtons();
    PartsPiece p{};
    ASSERT_TRUE(t.Piece(20, false, p));
    // Only the hover look has a source position here, so asking for the held look fails.
    EXPECT_EQ(p, (PartsPiece{0, 20, 50, 10, 100, 20}));
    EXPECT_FALSE(t.Piece(20, true, p)) << "no held look";
    EXPECT_FALSE(t.Piece(99, false, p));
}

// The system icons and the panel: drawn where they are hit.
TEST(ButtonTable, SystemButtonsAreDrawnOverTheirHitRectangles) {
    for (const ButtonTable* table : {&SystemIconButtons(), &PanelButtons()}) {
        for (const Button& b : table->Buttons()) {
            SCOPED_TRACE(b.command);
            EXPECT_EQ(table->At(b.pointerX, b.pointerY), b.command);
            EXPECT_LE(b.x, b.hit.left);
            // The hit area may reach one pixel past the picture, as the bands above do: 10 + 10 +
            // 1 = 21.
            EXPECT_GE(b.x + b.w + 1, b.hit.right);
            EXPECT_LE(b.y, b.hit.top);
            EXPECT_GE(b.y + b.h + 1, b.hit.bottom);
        }
    }
}

}  // namespace
