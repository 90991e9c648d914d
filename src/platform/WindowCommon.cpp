// Pieces shared by both windows: the active window and message boxes from
// anywhere.
#include <SDL.h>

#include <cstdio>

#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/ScriptedInput.h"
#include "platform/Trace.h"
#include "platform/Window.h"

namespace platform {
namespace {
// Not owned: nothing here deletes the window. It must be set back to null before the window is
// destroyed, because ShowMessageBox calls through it whenever it is set.
IWindow* g_Active = nullptr;
ScriptedInput* g_Input = nullptr;
bool g_Headless = false;
}  // namespace

void SetActiveWindow(IWindow* window) { g_Active = window; }
IWindow* ActiveWindow() { return g_Active; }
void SetScriptedInput(ScriptedInput* input) { g_Input = input; }
ScriptedInput* GetScriptedInput() { return g_Input; }
void SetHeadless(bool on) { g_Headless = on; }
bool IsHeadless() { return g_Headless; }

static const char* AnswerName(int answer) {
    switch (answer) {
        case IDOK: return "OK";
        case IDCANCEL: return "CANCEL";
        case IDYES: return "YES";
        case IDNO: return "NO";
        default: return "?";
    }
}

// An active window gives the final answer itself. Without one, the answer comes from the script,
// the headless default or SDL's own box, and is then adjusted to the button set. Each route ends
// in the trace line.
int ShowMessageBox(const std::string& text, const std::string& caption, UINT flags) {
    int answer;
    if (g_Active) {
        answer = g_Active->MessageBox(text, caption, flags);
    } else {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        // 0 stands for no scripted answer.
        int scripted = g_Input ? g_Input->TakeAnswer(FrameNumber(), text) : 0;
        // The low four bits select the buttons and the next four the icon: MB_YESNO |
        // MB_ICONQUESTION is 0x24, giving 0x4 here and 0x20 for the icon below.
        bool yesNo = (flags & 0xF) == MB_YESNO;
        bool twoButtons = (flags & 0xF) == MB_OKCANCEL || yesNo;
        if (g_Headless || scripted) {
            // Headless without a script answers IDOK, which a yes/no box turns into IDYES further
            // down.
            answer = scripted ? scripted : IDOK;
            // A box with one button can only be answered with OK, whatever the script says.
            if (!twoButtons) answer = IDOK;
        } else {
            // Yes/no boxes use the ids IDOK and IDCANCEL as well; only the labels differ.
            SDL_MessageBoxButtonData buttons[2] = {
                {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, yesNo ? "はい" : "OK"},
                {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, yesNo ? "いいえ" : "キャンセル"},
            };
            UINT icon = flags & 0xF0;
            SDL_MessageBoxData data{};
            data.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                         : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
            data.title = caption.c_str();
            data.message = text.c_str();
            // With a count of 1, SDL ignores the second entry.
            data.numbuttons = twoButtons ? 2 : 1;
            data.buttons = buttons;
            int pressed = IDOK;
            if (SDL_ShowMessageBox(&data, &pressed) != 0) {
                // Nobody could see the question: never take that as a yes.
                pressed = twoButtons ? IDCANCEL : IDOK;
            }
            answer = pressed;
        }
        // Turns the OK/Cancel ids into the answers a yes/no caller expects; anything but IDOK
        // counts as no.
        if (yesNo) answer = (answer == IDOK) ? IDYES : IDNO;
    }
    // One trace line per box: line breaks of the text are written as "\n".
    std::string oneLine;
    // Carriage returns are dropped, so a CR LF pair also comes out as a single "\n".
    for (char c : text) {
        if (c == '\n') {
            oneLine += "\\n";
        } else if (c != '\r') {
            oneLine += c;
        }
    }
    Trace("MSGBOX %s | %s -> %s", caption.c_str(), oneLine.c_str(), AnswerName(answer));
    return answer;
}

int ShowMessageBoxSjis(const std::string& textSjis, const std::string& captionSjis, UINT flags) {
    return ShowMessageBox(ToUtf8(textSjis), ToUtf8(captionSjis), flags);
}

}  // namespace platform
