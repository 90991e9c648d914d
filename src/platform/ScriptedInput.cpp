/*
 * Turns a text script into window messages and message-box answers that fall due by frame number.
 * Parse fills one queue sorted by frame; TakeMessages empties it up to the current frame, handing
 * out the messages and moving the answers into two stores, one for any box and one keyed by box
 * text. TakeAnswer draws on those stores and, when the general one is empty, looks ahead into the
 * queue itself. Both takers must therefore be given the same frame count.
 */
#include "platform/ScriptedInput.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/Files.h"
#include "platform/Gamepad.h"

namespace platform {

WPARAM ScriptedInput::KeyCode(const std::string& rawName) {
    std::string name = rawName;
    // Upper-casing first makes names case-insensitive, so "esc" and "Esc" both match the table.
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Named {
        const char* name;
        WPARAM vk;
    };
    static const Named table[] = {
        {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},
        {"SPACE", VK_SPACE},   {"UP", VK_UP},        {"DOWN", VK_DOWN},     {"LEFT", VK_LEFT},
        {"RIGHT", VK_RIGHT},   {"PRIOR", VK_PRIOR},  {"PAGEUP", VK_PRIOR},  {"NEXT", VK_NEXT},
        {"PAGEDOWN", VK_NEXT}, {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL}, {"MENU", VK_MENU},
        {"ALT", VK_MENU},      {"SHIFT", VK_SHIFT},  {"TAB", VK_TAB},       {"BACK", VK_BACK},
    };
    for (const auto& n : table)
        if (name == n.name) return n.vk;
    // "F5" gives VK_F1 + 4. A lone "F" is too short for this branch and falls through to the
    // letters, and the digit check refuses "F1X", which atoi alone would read as 1.
    if (name.size() >= 2 && name[0] == 'F') {
        int n = std::atoi(name.c_str() + 1);
        if (n >= 1 && n <= 12 && name.find_first_not_of("0123456789", 1) == std::string::npos)
            return VK_F1 + static_cast<WPARAM>(n - 1);
    }
    // Virtual key codes of letters and digits equal their ASCII codes, so the character is the
    // result.
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return static_cast<WPARAM>(name[0]);
    return 0;
}

bool ScriptedInput::Load(const std::string& path, std::string& error) {
    std::string text;
    if (!ReadWholeFile(path, text)) {
        error = "cannot read input script " + path;
        return false;
    }
    return Parse(text, error);
}

bool ScriptedInput::Parse(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Events collect in a local list, so a script that fails part way leaves the queue as it was.
    std::vector<Event> events;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream ls(line);
        // A signed type lets a negative frame be seen and refused instead of wrapping to a large
        // one.
        long long frame = -1;
        std::string action;
        if (!(ls >> frame >> action) || frame < 0) {
            error = "input line " + std::to_string(lineNo) + ": expected FRAME ACTION: " + line;
            return false;
        }
        for (auto& c : action) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto f = static_cast<std::uint32_t>(frame);
        // A zero answer marks the event as a message; IDOK and IDCANCEL are both non-zero.
        auto push = [&](UINT m, WPARAM w, LPARAM l) { events.push_back({f, MSG{nullptr, m, w, l}, 0}); };
        // Returns false each time, so a caller can set the error and leave Parse in one statement.
        auto bad = [&](const char* what) {
            error = "input line " + std::to_string(lineNo) + ": " + what + ": " + line;
            return false;
        };
        if (action == "move" || action == "click" || action == "down" || action == "up" ||
            action == "rclick" || action == "mclick") {
            int x, y;
            if (!(ls >> x >> y)) return bad("expected X Y");
            LPARAM xy = MAKELPARAM(x, y);
            // The move goes ahead of the button messages, so the pointer is already at the spot
            // when the press arrives. "click 10 20" becomes move, button down, button up, each
            // with 0x0014000A as its position.
            push(WM_MOUSEMOVE, 0, xy);
            if (action == "click" || action == "down") push(WM_LBUTTONDOWN, MK_LBUTTON, xy);
            if (action == "click" || action == "up") push(WM_LBUTTONUP, 0, xy);
            if (action == "rclick") {
                push(WM_RBUTTONDOWN, MK_RBUTTON, xy);
                push(WM_RBUTTONUP, 0, xy);
            }
            if (action == "mclick") {
                push(WM_MBUTTONDOWN, MK_MBUTTON, xy);
                push(WM_MBUTTONUP, 0, xy);
            }
        } else if (action == "wheel") {
            int n;
            if (!(ls >> n)) return bad("expected N");
            // The wheel distance sits in the high word of wParam. The cast to WORD keeps a
            // negative one to 16 bits: N = -1 gives -120, or 0xFF88, and so 0xFF880000.
            push(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(n * WHEEL_DELTA)) << 16, 0);
        } else if (action == "key" || action == "keydown" || action == "keyup") {
            std::string name;
            if (!(ls >> name)) return bad("expected key name");
            WPARAM vk = KeyCode(name);
            if (vk == 0) return bad("unknown key");
            // "key" passes both tests and sends a press and a release. The lParam of 1 is a repeat
            // count of one; the release also sets the two top bits, which Windows uses for "was
            // down" and "is being released".
            if (action != "keyup") push(WM_KEYDOWN, vk, 1);
            if (action != "keydown") push(WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
        } else if (action == "pad" || action == "paddown" || action == "padup") {
            std::string name;
            if (!(ls >> name)) return bad("expected pad button");
            const PadButton button = PadButtonFromName(name);
            if (button == PadButton::kCount) return bad("unknown pad button");
            const auto b = static_cast<WPARAM>(button);
            // lParam tells press (1) from release (0), the same form SdlGamepads sends for a real
            // pad.
            if (action != "padup") push(WM_PADBUTTON, b, 1);
            if (action != "paddown") push(WM_PADBUTTON, b, 0);
        } else if (action == "answer") {
            std::string a;
            if (!(ls >> a)) return bad("expected ok or cancel");
            for (auto& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (a != "ok" && a != "cancel") return bad("expected ok or cancel");
            std::string text;
            // The rest of the line, inner and trailing spaces included, is the text to look for,
            // with its case kept. When nothing follows, text stays empty and the answer suits any
            // box.
            std::getline(ls >> std::ws, text);
            events.push_back({f, MSG{}, a == "ok" ? IDOK : IDCANCEL, text});
        } else if (action == "close") {
            push(WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (action == "menu") {
            int id;
            if (!(ls >> id)) return bad("expected menu command id");
            push(WM_COMMAND, static_cast<WPARAM>(id), 0);
        } else if (action == "command") {
            int n;
            if (!(ls >> n) || n <= 0) return bad("expected a command number");
            push(kMsgGameCommand, static_cast<WPARAM>(n), 0);
        } else {
            return bad("unknown action");
        }
    }
    // The sort must be stable: a click's messages share one frame and would otherwise be free to
    // change places.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    m_Events.assign(events.begin(), events.end());
    return true;
}

std::vector<MSG> ScriptedInput::TakeMessages(std::uint32_t frame) {
    std::vector<MSG> out;
    // Using <= also delivers events of frames that were skipped, late but in order.
    while (!m_Events.empty() && m_Events.front().frame <= frame) {
        const Event& e = m_Events.front();
        if (e.answer && !e.answerFor.empty())
            m_AnswersFor[e.answerFor] = e.answer;
        else if (e.answer)
            m_Answers.push_back(e.answer);
        else
            out.push_back(e.msg);
        m_Events.pop_front();
    }
    return out;
}

int ScriptedInput::TakeAnswer(std::uint32_t frame, std::string_view boxText) {
    // Text answers are tried in the map's sorted order, so if a box holds both "Quit" and "Save",
    // the answer for "Quit" is used. Each is erased once given.
    for (auto it = m_AnswersFor.begin(); it != m_AnswersFor.end(); ++it) {
        if (boxText.find(it->first) != std::string_view::npos) {
            const int a = it->second;
            m_AnswersFor.erase(it);
            return a;
        }
    }
    if (m_Answers.empty()) {
        // An answer due by now that no frame has taken yet (a box shown
        // before the frame loop, or earlier in the frame than the events).
        for (auto it = m_Events.begin(); it != m_Events.end() && it->frame <= frame; ++it) {
            if (it->answer && it->answerFor.empty()) {
                int a = it->answer;
                // Taking the answer out of the queue stops TakeMessages from storing it a second
                // time; the messages around it keep their order.
                m_Events.erase(it);
                return a;
            }
        }
        // With "5 answer ok" as the only line, frame 4 ends here and frame 5 gets IDOK.
        return 0;
    }
    int a = m_Answers.front();
    m_Answers.pop_front();
    return a;
}

}  // namespace platform
