/*
 * Checks which pieces of the parts picture make up the button display for a given look, and that
 * drawing puts them on the right pixels. The first test feeds a table of looks to
 * SystemButtonPieces and compares the returned lists, order included. The second paints a parts
 * surface in two colours, calls DrawSystemButtons and samples pixels at the corners of the one
 * expected piece and just outside it.
 */
#include "screens/SystemButtons.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/DirectDrawManager.h"
#include "gfx/DirectDrawSurface.h"

namespace {

using P = PartsPiece;
// A piece is destination x and y, width, height, then source x and y. The panel ends at 648 + 152
// = 800 on the screen and at 768 + 152 = 920 in the parts picture, the right edge of both.
constexpr P kPanel{648, 5, 152, 432, 768, 0};

SystemButtonLook Look(int hover) {
    SystemButtonLook l;
    l.hover = hover;
    return l;
}

TEST(SystemButtons, PiecesForEachLook) {
    struct Case {
        const char* what;
        SystemButtonLook look;
        bool frame, quickSave;
        std::vector<P> want;
    };
    std::vector<Case> cases;
    cases.push_back({"nothing hovered", Look(0), true, false, {}});
    cases.push_back({"hide hovered", Look(CGameMain::kCmdHideWindow), true, false, {{704, 488, 96, 34, 272, 0}}});
    {
        SystemButtonLook l = Look(CGameMain::kCmdQuickSave);
        l.held = true;
        cases.push_back({"quick save held is 80 wide", l, true, false, {{624, 447, 80, 34, 96, 34}}});
    }
    cases.push_back({"quick load without a file", Look(CGameMain::kCmdQuickLoad), true, false, {}});
    cases.push_back({"quick load with a file", Look(CGameMain::kCmdQuickLoad), true, true, {{704, 447, 96, 34, 176, 0}}});
    cases.push_back({"voice replay without voices", Look(CGameMain::kCmdVoiceReplay), true, false, {}});
    {
        SystemButtonLook l = Look(CGameMain::kCmdVoiceReplay);
        l.pageHasVoices = true;
        cases.push_back({"voice replay hovered", l, true, false, {{528, 447, 96, 34, 0, 0}}});
        l.hover = 0;
        l.voiceReplaying = true;
        cases.push_back({"voice replaying", l, true, false, {{528, 447, 96, 34, 0, 34}}});
    }
    {
        SystemButtonLook l = Look(0);
        // push_back copies the look, so one object is changed step by step and later cases in a
        // block inherit what earlier ones set; moving a line changes the cases below it.
        l.autoMode = true;
        l.skipping = true;
        cases.push_back({"auto and skip on", l, true, false, {{704, 522, 96, 34, 368, 34}, {704, 556, 96, 34, 464, 34}}});
        cases.push_back({"icons need the frame", l, false, false, {}});
    }
    {
        SystemButtonLook l = Look(CGameMain::kCmdSystem);
        l.panelOpen = true;
        cases.push_back({"panel, system hovered", l, true, false, {kPanel, {679, 173, 96, 47, 288, 68}}});
        // The held form lies one button height under the hovered one, 68 + 47 = 115. The frame is
        // off here, and the panel still comes out, unlike the icons above.
        l.held = true;
        cases.push_back({"panel, system held", l, false, false, {kPanel, {679, 173, 96, 47, 288, 115}}});
        l.held = false;
        l.hover = CGameMain::kCmdSave;
        l.replay = true;
        cases.push_back({"save not lit in replay", l, true, false, {kPanel}});
        l.hover = CGameMain::kCmdBacklog;
        cases.push_back({"backlog not lit when empty", l, true, false, {kPanel}});
        l.backlogHasPages = true;
        cases.push_back({"backlog lit with pages", l, true, false, {kPanel, {679, 126, 96, 47, 192, 68}}});
        l.hover = CGameMain::kCmdBackToChoice;
        cases.push_back({"no previous choice", l, true, false, {kPanel}});
        l.previousChoice = true;
        cases.push_back({"previous choice", l, true, false, {kPanel, {679, 220, 96, 47, 384, 68}}});
        l.hover = CGameMain::kCmdQuit;
        cases.push_back({"quit", l, true, false, {kPanel, {679, 361, 96, 47, 672, 68}}});
    }
    for (const Case& c : cases) EXPECT_EQ(SystemButtonPieces(c.look, c.frame, c.quickSave), c.want) << c.what;
}

TEST(SystemButtons, DrawsThePiecesFromThePartsPicture) {
    DirectDrawManager().SetFormat(gfx::kFormat8888);
    CDirectDrawSurface parts, dest;
    ASSERT_EQ(parts.CreateInMemory(920, 440), 0);
    ASSERT_EQ(dest.CreateInMemory(800, 600), 0);
    parts.Fill(0, 0, 920, 440, 10, 20, 30);
    parts.Fill(272, 0, 96, 34, 200, 100, 50);  // the hovered form of "hide window"
    if (!parts.Alpha().Exists()) {
        ASSERT_EQ(parts.Alpha().Create(920, 440), 0);
    }
    // Full alpha lets the piece arrive with its plain colour, so exact values can be compared.
    parts.Alpha().Fill(255);
    dest.Fill(0, 0, 800, 600, 0, 0, 0);
    DrawSystemButtons(dest, parts, Look(CGameMain::kCmdHideWindow), true, false);
    // 200, 100, 50 reads back as 0xC86432. The piece covers x 704 to 799 and y 488 to 521, so the
    // first two samples are opposite corners and the last two lie one pixel outside.
    EXPECT_EQ(dest.GetPixel(704, 488), 0xC86432u);
    EXPECT_EQ(dest.GetPixel(799, 521), 0xC86432u);
    EXPECT_EQ(dest.GetPixel(703, 488), 0u);
    EXPECT_EQ(dest.GetPixel(704, 522), 0u);
}

}  // namespace
