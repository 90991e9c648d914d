// Where the script system hands work to subsystems that live outside it: the
// message window's text layout, the backlog, the speaker table, the read-text
// record and the sound channels. Each hook is optional. While one is not set,
// the call does nothing, and the first such call per hook writes a log line and
// a trace line "PENDING <hook> <command>" so a run shows what was left out.
#pragma once
#include <functional>
#include <string_view>

class ParsedCommand;
struct ScenarioState;

struct ScenarioHooks {
    // Appends Shift-JIS text (a text statement, "\n" of CR, the digits of
    // WinNumber, the base text of WinRubi) to window w's page and lays it out.
    std::function<void(ScenarioState& state, int window, std::string_view sjis)> appendText;
    // WinClear: the window's page goes into the backlog (before it is emptied).
    std::function<void(ScenarioState& state, int window)> pageToBacklog;
    // Reset of the script system: the game main task's backlog is emptied.
    std::function<void()> clearBacklog;
    // Speaker table lookup: position 0..39 of the name (exact bytes), or -1.
    std::function<int(std::string_view sjisName)> findSpeaker;
    // KW: read-text check of this click wait.
    std::function<void(ScenarioState& state)> clickWait;
    // SndLoad / SndPlay / SndStop on a known channel (0..12); returns the
    // command's result (1 for SndLoad, 9 for the others, 22 for a voice that
    // is not started while skipping).
    std::function<int(ScenarioState& state, int channel, const ParsedCommand& cmd)> sound;
};
