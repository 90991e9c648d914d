/*
 * Builds the list of script commands from one fixed array and lets other code look names up and
 * attach work to them. The constructor copies the array in order, so an entry's position is both
 * its index and its matching priority. Entries start with both handler slots empty; SetHandler and
 * SetStep2 go through Find and fill one slot each, so they can only extend a command the array
 * already lists. Nothing is added or removed after construction, so an index from Find stays valid
 * as long as the table lives.
 */
#include "script/CommandTable.h"

#include "platform/Encoding.h"
#include "script/ExecResult.h"
#include "script/SjisText.h"

namespace {

// One row of the fixed array. A new command needs a row here before any subsystem can attach a
// handler to it.
struct NameResult {
    const char* name;  // UTF-8 in the source, Shift-JIS in the table
    // An ExecResult value, copied into the entry as the result it gives by default.
    int result;
};

// Matching order: flow and variables, message window, choices, sound,
// screens and system, scene.
constexpr NameResult kCommands[] = {
    {"Mov", kExecContinue},
    {"Add", kExecContinue},
    {"Sub", kExecContinue},
    {"Mul", kExecContinue},
    {"Div", kExecContinue},
    {"Mod", kExecContinue},
    {"Inc", kExecContinue},
    {"Dec", kExecContinue},
    {"Rnd", kExecContinue},
    {"If", kExecNone},
    {"Ifs", kExecNone},
    {"Jump", kExecJump},
    {"JumpR", kExecJump},
    {"JumpClear", kExecContinue},
    {"Return", kExecJump},
    {"SyncStart", kExecContinue},
    {"SyncEnd", kExecContinue},
    {"SceneSet", kExecContinue},

    {"CR", kExecContinue},
    {"KW", kExecClickWait},
    {"TW", kExecTimedWait},
    {"WinClear", kExecContinue},
    {"WinFrame", kExecWindowChange},
    {"WinPos", kExecWindowChange},
    {"WinFontColor", kExecContinue},
    {"/WinFontColor", kExecContinue},
    {"WinFontSize", kExecContinue},
    {"WinCurrent", kExecContinue},
    {"WinNumber", kExecContinue},
    {"WinRubi", kExecContinue},
    {"WinSetPry", kExecWindowChange},
    {"WinDisplay", kExecContinue},
    {"MessageSpeed", kExecContinue},
    {"WinImage", kExecWindowFade},
    {"WinType", kExecWindowFade},
    {"名前", kExecSpeaker},

    {"SltAdd", kExecContinue},
    {"SltAddR", kExecContinue},
    {"SltDel", kExecContinue},
    {"SltRun", kExecChoice},
    {"SltMaskAdd", kExecContinue},
    {"SltMaskDel", kExecContinue},
    {"SltMaskSet", kExecContinue},
    {"SltMaskRun", kExecMaskChoice},
    {"SltPlaceAdd", kExecContinue},
    {"SltPlaceAddR", kExecContinue},
    {"SltPlaceDel", kExecContinue},
    {"SltPlaceRun", kExecPlaceChoice},

    {"SndLoad", kExecContinue},
    {"SndPlay", kExecSound},
    {"SndStop", kExecSound},

    {"MoviePlay", kExecContinue},
    {"CursorSet", kExecContinue},
    {"SystemIcon", kExecWindowChange},
    {"TitleReturn", kExecWindowChange},
    {"WaitIcon", kExecContinue},
    {"SysLock", kExecContinue},
    {"Date", kExecStopFrame},
    {"DateWin", kExecContinue},
    {"PlayStart", kExecStopFrame},
    {"PlayEnd", kExecStopFrame},

    {"BgSet", kExecLayers},
    {"BgSetXY", kExecLayers},
    {"BgSetColor", kExecLayers},
    {"BgSetRate", kExecLayers},
    {"BgSetARGB", kExecLayers},
    {"ChrSet", kExecLayers},
    {"ChrSetXY", kExecLayers},
    {"ChrSetPry", kExecLayers},
    {"ChrSetParts", kExecLayers},
    {"ChrDel", kExecLayers},
    {"ChrSetARGB", kExecLayers},
    {"Face", kExecLayers},
    {"ChrMove", kExecLayers},
    {"BgMove", kExecStopFrame},
    {"UpDate", kExecStopFrame},
    {"Effect", kExecStopFrame},
    {"VormiEffect", kExecStopFrame},
    {"Reversal", kExecStopFrame},
    {"WeatherMask", kExecContinue},
    {"Rain", kExecContinue},
    {"RainPow", kExecContinue},
    {"Snow", kExecContinue},
    {"SnowPow", kExecContinue},
    {"SnowSpeed", kExecContinue},
    {"WorldSize", kExecContinue},
    {"CameraPosition", kExecContinue},
    {"CameraDirection", kExecContinue},
    {"WindDirection", kExecContinue},
    {"Blur", kExecContinue},
    {"Blur2", kExecContinue},
    {"Leaf", kExecContinue},
    {"LeafPow", kExecContinue},
    {"RenderTarget", kExecContinue},
    {"RenderInit", kExecContinue},
    {"RenderCopy", kExecContinue},
    {"RenderFlip", kExecContinue},
    {"RenderUpdate", kExecRenderUpdate},
    {"RenderSet", kExecRenderSet},
    {"ObjSetBg", kExecContinue},
    {"ObjSet", kExecContinue},
    {"ObjSetPos", kExecContinue},
    {"ObjSetARGB", kExecContinue},
    {"ObjDel", kExecContinue},
    {"ObjCopy", kExecContinue},
    {"ObjMove", kExecContinue},
    {"ObjPry", kExecContinue},
    {"ObjSetCol", kExecContinue},
};

}  // namespace

// Converts each name to Shift-JIS once, so that Find can compare the bytes of a script directly,
// including those of names that are not ASCII.
CommandTable::CommandTable() {
    m_Entries.reserve(std::size(kCommands));
    for (const NameResult& c : kCommands)
        m_Entries.push_back(CommandEntry{Sjis(c.name), c.result, nullptr, nullptr});
}

// Walks the entries from the front, so cost grows with the position of the name; a caller that
// needs an entry repeatedly can keep the index.
int CommandTable::Find(std::string_view name) const {
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        if (script::EqualNoCase(name, m_Entries[i].name)) return static_cast<int>(i);
    }
    // -1 must be tested before At is called, because At casts the index to an unsigned type and
    // does no range check.
    return -1;
}

// Handlers are attached by name, so the order in which subsystems register matters only when two
// of them name the same command: the later one stays.
bool CommandTable::SetHandler(std::string_view name, CommandHandler handler) {
    int i = Find(name);
    if (i < 0) return false;
    // The previous handler is dropped, not chained; the entry's default result and its step-2
    // handler are left as they were.
    m_Entries[static_cast<std::size_t>(i)].handler = std::move(handler);
    return true;
}

// Works like SetHandler but fills the other slot, so one command can have both a step-1 and a
// step-2 handler.
bool CommandTable::SetStep2(std::string_view name, CommandStep step) {
    int i = Find(name);
    if (i < 0) return false;
    // A second registration for the same name silently replaces the first, which is how the limit
    // of one owner is kept.
    m_Entries[static_cast<std::size_t>(i)].step2 = std::move(step);
    return true;
}
