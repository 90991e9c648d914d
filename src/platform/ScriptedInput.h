// Scripted input (--input FILE): one event per line, "FRAME ACTION ARGS".
//
//   move X Y | click X Y | down X Y | up X Y | rclick X Y | mclick X Y
//   wheel N (N > 0: away from the player) | key NAME | keydown NAME | keyup NAME
//   answer ok|cancel [TEXT] (for the next message box; with TEXT, for the
//   next box whose text holds TEXT, which other boxes leave alone)
//   | close | menu ID
//   pad BUTTON | paddown BUTTON | padup BUTTON (gamepad, see platform/Gamepad.h)
//   command N (the game's system command N, as its icons and keys give them)
//
// NAME: RETURN, ESCAPE, SPACE, UP, DOWN, LEFT, RIGHT, PRIOR, NEXT, CONTROL,
// F1-F12, A-Z, 0-9. Frames count from 0 (the first frame-loop iteration);
// events of one frame enter the message queue in file order. '#' starts a
// comment line.
#pragma once
#include <deque>
#include <map>
#include <string_view>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

// The message `command N` posts: wParam is the command.
constexpr UINT kMsgGameCommand = WM_USER + 0x21;

class ScriptedInput {
public:
    // Parses a script. False with a message (line number and text) on error.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);

    // Messages of that frame, in order, with hwnd left null.
    std::vector<MSG> TakeMessages(std::uint32_t frame);
    // Next message-box answer (IDOK or IDCANCEL) whose frame has come, or 0;
    // an answer given for a text the box holds (UTF-8) goes first.
    int TakeAnswer(std::uint32_t frame, std::string_view boxText = {});
    bool Empty() const { return m_Events.empty(); }

    // Key name -> virtual key, 0 when unknown.
    static WPARAM KeyCode(const std::string& name);

private:
    struct Event {
        std::uint32_t frame;
        MSG msg;
        int answer;  // non-zero: a message-box answer instead of a message
        std::string answerFor;  // the answer waits for a box holding this text
    };
    std::deque<Event> m_Events;
    std::deque<int> m_Answers;
    // Answers waiting for their box, by text; a later one replaces an earlier.
    std::map<std::string, int> m_AnswersFor;
};

}  // namespace platform
