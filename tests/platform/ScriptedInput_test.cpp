/*
 * Feeds short scripts to ScriptedInput and checks the window messages and message-box answers that
 * come out. Each script line names a frame and an action; TakeMessages hands over what is due by a
 * given frame, while answers wait in a separate queue for TakeAnswer. Parsing errors must name the
 * offending line. Gamepad actions travel the same way as keys and clicks, as messages.
 */
#include "platform/ScriptedInput.h"

#include <gtest/gtest.h>

#include "platform/Gamepad.h"

using platform::ScriptedInput;

TEST(ScriptedInput, ParsesActionsIntoMessagesByFrameInFileOrder) {
    ScriptedInput in;
    std::string error;
    // Frame 3 stands before frame 1 on purpose: delivery goes by frame number, and file order
    // counts only within a frame. The comment line and the \r\n ending must not disturb the
    // parser.
    ASSERT_TRUE(in.Parse("# comment\n"
                         "3 key RETURN\n"
                         "1 click 400 300\r\n"
                         "1 wheel -2\n"
                         "3 answer cancel\n"
                         "5 close\n"
                         "5 keyup f4\n"
                         "6 command 4\n",
                         error))
        << error;
    EXPECT_TRUE(in.TakeMessages(0).empty());
    auto f1 = in.TakeMessages(1);
    // One click makes three messages (move, button down, button up), and the wheel adds the
    // fourth.
    ASSERT_EQ(f1.size(), 4u);
    EXPECT_EQ(f1[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(f1[1].message, WM_LBUTTONDOWN);
    EXPECT_EQ(f1[2].message, WM_LBUTTONUP);
    EXPECT_EQ(GET_X_LPARAM(f1[2].lParam), 400);
    EXPECT_EQ(GET_Y_LPARAM(f1[2].lParam), 300);
    EXPECT_EQ(f1[3].message, WM_MOUSEWHEEL);
    // Two notches towards the user, at 120 (WHEEL_DELTA) each.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(f1[3].wParam), -240);

    EXPECT_EQ(in.TakeAnswer(2), 0);  // not due yet
    auto f3 = in.TakeMessages(3);
    // Only the key's press and release; the answer of the same frame is not a message and is
    // fetched by TakeAnswer.
    ASSERT_EQ(f3.size(), 2u);
    EXPECT_EQ(f3[0].message, WM_KEYDOWN);
    EXPECT_EQ(f3[1].message, WM_KEYUP);
    EXPECT_EQ(f3[1].wParam, VK_RETURN);
    EXPECT_EQ(in.TakeAnswer(3), IDCANCEL);
    // An answer is used up once taken, and 0 means there is none.
    EXPECT_EQ(in.TakeAnswer(3), 0);

    auto f5 = in.TakeMessages(7);  // late frames still deliver everything due
    ASSERT_EQ(f5.size(), 3u);
    EXPECT_EQ(f5[0].message, WM_SYSCOMMAND);
    EXPECT_EQ(f5[0].wParam, SC_CLOSE);
    EXPECT_EQ(f5[1].message, WM_KEYUP);
    EXPECT_EQ(f5[1].wParam, VK_F4);
    EXPECT_EQ(f5[2].message, platform::kMsgGameCommand);
    EXPECT_EQ(f5[2].wParam, 4u);
    EXPECT_TRUE(in.Empty());
}

TEST(ScriptedInput, AnswerDueBeforeItsFrameIsTakenByABoxShownEarlierInTheRun) {
    ScriptedInput in;
    std::string error;
    ASSERT_TRUE(in.Parse("0 answer cancel\n0 answer ok\n", error));
    EXPECT_EQ(in.TakeAnswer(0), IDCANCEL);
    EXPECT_EQ(in.TakeAnswer(0), IDOK);
}

TEST(ScriptedInput, AnswerForATextWaitsForItsBoxAndOthersTakeTheQueue) {
    ScriptedInput in;
    std::string error;
    // Text after the button ties an answer to a box showing that text. It lacks the box's closing
    // ？, so a partial match has to be enough.
    ASSERT_TRUE(in.Parse("1 answer ok ロードしますか\n1 answer cancel\n2 answer cancel ロードしますか\n",
                         error))
        << error;
    (void)in.TakeMessages(1);
    // The tied "ok" comes first in the script but is passed over, so this box gets the untied
    // "cancel".
    EXPECT_EQ(in.TakeAnswer(1, "ゲームを終了します、宜しいですか？"), IDCANCEL);
    EXPECT_EQ(in.TakeAnswer(1, "ゲームを終了します、宜しいですか？"), 0);
    EXPECT_EQ(in.TakeAnswer(1, "ロードしますか？"), IDOK);
    EXPECT_EQ(in.TakeAnswer(1, "ロードしますか？"), 0);
    // Not due yet, and never taken by another box when it is.
    EXPECT_EQ(in.TakeAnswer(1, "other"), 0);
    (void)in.TakeMessages(2);
    EXPECT_EQ(in.TakeAnswer(2, "other"), 0);
    EXPECT_EQ(in.TakeAnswer(2, "ロードしますか？"), IDCANCEL);
}

TEST(ScriptedInput, RejectsBadLinesWithTheirNumber) {
    // In turn: frame not a number, missing coordinate, unknown key, unknown answer, unknown
    // action, negative frame, missing command id, and command id 0.
    const char* bad[] = {"x click 1 2", "1 click 1", "1 key NOPE", "1 answer maybe", "1 jump 2 3",
                         "-1 key A", "1 command", "1 command 0"};
    for (const char* line : bad) {
        ScriptedInput in;
        std::string error;
        EXPECT_FALSE(in.Parse(std::string("0 key A\n") + line + "\n", error)) << line;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

TEST(ScriptedInput, KeyNames) {
    struct {
        const char* name;
        WPARAM vk;
    } cases[] = {{"RETURN", VK_RETURN}, {"escape", VK_ESCAPE}, {"SPACE", VK_SPACE}, {"PRIOR", VK_PRIOR},
                 {"NEXT", VK_NEXT},     {"CONTROL", VK_CONTROL}, {"F1", VK_F1},    {"F12", VK_F12},
                 {"a", 'A'},            {"Z", 'Z'},             {"F13", 0},       {"", 0}};
    // Names match in either case, and 0 stands for a name that is not known, such as F13 or the
    // empty one.
    for (const auto& c : cases) EXPECT_EQ(ScriptedInput::KeyCode(c.name), c.vk) << c.name;
}

TEST(ScriptedInput, PadButtonsArePressAndReleaseMessages) {
    ScriptedInput in;
    std::string error;
    // "pad" gives press and release in one frame, "paddown" and "padup" one message each. RB and
    // rightshoulder name the same button.
    ASSERT_TRUE(in.Parse("2 pad a\n4 paddown RB\n6 padup rightshoulder\n", error)) << error;
    struct {
        std::uint32_t frame;
        platform::PadButton button;
        LPARAM pressed;
    } expected[] = {{2, platform::PadButton::kA, 1},
                    {2, platform::PadButton::kA, 0},
                    {4, platform::PadButton::kRightShoulder, 1},
                    {6, platform::PadButton::kRightShoulder, 0}};
    std::vector<MSG> all;
    for (std::uint32_t f : {2u, 4u, 6u}) {
        auto m = in.TakeMessages(f);
        ASSERT_EQ(m.size(), f == 2 ? 2u : 1u) << "frame " << f;
        all.insert(all.end(), m.begin(), m.end());
    }
    // The counts asserted above add up to 2 + 1 + 1 = 4, so i stays within expected.
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].message, platform::WM_PADBUTTON) << i;
        EXPECT_EQ(all[i].wParam, static_cast<WPARAM>(expected[i].button)) << i;
        EXPECT_EQ(all[i].lParam, expected[i].pressed) << i;
    }
    // These lines have no final newline, so the error must be found without one.
    for (const char* line : {"1 pad", "1 pad Z", "1 padup GUIDE"}) {
        ScriptedInput bad;
        EXPECT_FALSE(bad.Parse(line, error)) << line;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
}
