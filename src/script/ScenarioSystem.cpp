/*
 * Runs a Shift-JIS scenario script one statement at a time. LoadScript reads the text and has
 * m_Store split it; ExecuteNext then fetches the statement at state.nextStatement and treats it as
 * a command, a speaker name, the end mark or text for the current window. The parsed statement
 * stays in m_Command and its table entry in m_CommandIndex. RunSceneStep uses both, so it has to
 * run before the next ExecuteNext clears them. Jumps work by changing nextStatement, and
 * conditions are evaluated against m_Variables.
 */
#include "script/ScenarioSystem.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "platform/Encoding.h"
#include "platform/System.h"
#include "platform/Trace.h"
#include "platform/Window.h"
#include "script/SjisText.h"

namespace {

void ShowError(const char* textUtf8) {
    platform::ShowMessageBox(textUtf8, "ERROR", MB_OK | MB_ICONERROR);
}

// "\r" and "\n" spelled out so that one statement stays one trace line.
std::string ForTrace(std::string_view sjis) {
    std::string utf8 = platform::ToUtf8(sjis);
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// The middle dot is converted to Shift-JIS once, so it can be compared byte for byte with names
// from the script.
const std::string& Dots() {
    static const std::string dots = Sjis("・");
    return dots;
}

// The last whole character of text (stepping from the front).
std::string_view LastChar(std::string_view text) {
    // The walk starts at the front because the second byte of a Shift-JIS pair can have the same
    // value as a first byte, so the last two bytes need not be one character. Empty text gives an
    // empty view.
    std::size_t i = 0, last = 0;
    while (i < text.size()) {
        last = i;
        i += script::CharLen(text, i);
    }
    return text.substr(last);
}

}  // namespace

ScenarioSystem::ScenarioSystem()
    : m_State(std::make_unique<ScenarioState>()),
      m_Command(std::make_unique<ParsedCommand>()),
      m_Random([] { return platform::Random(); }) {
    std::memset(m_State.get(), 0, sizeof(ScenarioState));
    InstallHandlers();
}

// Defaulted here, where ScenarioState and ParsedCommand are complete types, because unique_ptr
// needs that to delete them.
ScenarioSystem::~ScenarioSystem() = default;

void ScenarioSystem::NotePending(const char* hook, std::string_view command) {
    std::string key = std::string(hook) + " " + std::string(command);
    // The key joins hook and command, so one hook is logged once for each different command that
    // reaches it.
    if (!m_PendingNoted.insert(key).second) return;
    std::string utf8 = platform::ToUtf8(key);
    ErrorLog().Printf("ScenarioSystem %s: not handled yet", utf8.c_str());
    platform::Trace("PENDING %s", utf8.c_str());
}

// The result can be used directly as an index into state.windows. A bad value is not corrected in
// the state, so it is logged again on each call.
int ScenarioSystem::CurrentWindow(const ScenarioState& state) const {
    if (state.currentWindow >= 0 && state.currentWindow < kWindowCount) return state.currentWindow;
    ErrorLog().Printf("ScenarioSystem current window %d out of range, window 0 used",
                      state.currentWindow);
    return 0;
}

// Every failure returns before nextStatement is touched, but state.scriptName already holds the
// new name by then.
bool ScenarioSystem::LoadScript(ScenarioState& state, std::string_view name) {
    bool fits = script::CopyField(state.scriptName, name);
    state.scriptTextPlaceholder = 0;
    std::string member(name);
    std::uint32_t size = 0;
    if (!fits) {
        ErrorLog().Printf("ScenarioSystem::LoadScript script name over 31 bytes refused");
        ShowError("スクリプトサイズが取得できませんでした");
        return false;
    }
    if (!m_Source || !m_Source->GetSize(member.c_str(), size)) {
        ErrorLog().Printf("ScenarioSystem::LoadScript %s: size not found",
                          platform::ToUtf8(member).c_str());
        ShowError("スクリプトサイズが取得できませんでした");
        return false;
    }
    m_ScriptText.clear();
    // Gives the old script's memory back before the new text is allocated, so the two need not
    // exist together.
    m_ScriptText.shrink_to_fit();
    if (size > kMaxScriptBytes) {
        ErrorLog().Printf("ScenarioSystem::LoadScript %s: %u bytes is too large",
                          platform::ToUtf8(member).c_str(), size);
        ShowError("スクリプト領域確保できませんでした");
        return false;
    }
    std::string text;
    try {
        // One byte more than the file, for a terminator. Tokenize gets the length without it.
        text.resize(static_cast<std::size_t>(size) + 1, '\0');
    } catch (const std::bad_alloc&) {
        ShowError("スクリプト領域確保できませんでした");
        return false;
    }
    // An empty file is not an error: the read is skipped and an empty script is tokenized.
    if (size > 0 && !m_Source->Read(member.c_str(), text.data())) {
        ErrorLog().Printf("ScenarioSystem::LoadScript %s: read failed",
                          platform::ToUtf8(member).c_str());
        ShowError("スクリプトファイルが読み込めませんでした");
        return false;
    }
    text[size] = '\0';
    m_ScriptText = std::move(text);
    state.nextStatement = 0;
    m_Store.Tokenize(std::string_view(m_ScriptText.data(), size));
    platform::Trace("SCRIPT %s %d statements %zu labels", platform::ToUtf8(member).c_str(),
                    m_Store.StatementCount(), m_Store.Labels().size());
    return true;
}

bool ScenarioSystem::ResumeLoadedState(ScenarioState& state) {
    const std::int32_t next = state.nextStatement;
    // A copy, because LoadScript writes to state.scriptName, the very field this name is taken
    // from.
    const std::string name(script::FieldText(state.scriptName));
    state.scriptTextPlaceholder = 0;
    if (!LoadScript(state, name)) return false;
    // LoadScript has just set the position to 0, so the saved one goes back only after it
    // succeeds.
    state.nextStatement = next;
    return true;
}

// Searches only the loaded script. If the label is missing, the position stays as it was and the
// script can run on from there.
bool ScenarioSystem::JumpToLabel(ScenarioState& state, std::string_view name) {
    int index = m_Store.FindLabel(name);
    if (index < 0) {
        ErrorLog().Printf("ScenarioSystem::JumpToLabel label %s not found",
                          platform::ToUtf8(name).c_str());
        return false;
    }
    state.nextStatement = index;
    return true;
}

void ScenarioSystem::Reset(ScenarioState& state) {
    // Everything per game is cleared; two fields are carried unchanged.
    const std::int32_t carried1 = state.carried104812;
    const std::int32_t carried2 = state.carried104832;
    std::memset(&state, 0, sizeof(ScenarioState));
    state.carried104812 = carried1;
    state.carried104832 = carried2;

    const std::string face = Sjis("ＭＳ ゴシック");
    for (int w = 0; w < kWindowCount; ++w) {
        // 0 is a valid position in the speaker table, so the zero fill alone would mean its first
        // speaker; -1 means none.
        state.windows[w].speakerIndex = -1;
        WindowStyle& style = state.styles[w];
        style.r = style.g = style.b = 255;
        style.cellWidth = 22;
        style.cellHeight = 22;
        script::CopyField(style.faceName, face);
    }
    state.winPosGiven = 1;
    state.hoveredPlace = -1;
    state.messageSpeed = 3;

    m_ScriptText.clear();
    m_Store.Clear();
    std::memset(m_CurrentVoiceList, 0, sizeof(m_CurrentVoiceList));
    if (m_Hooks.clearBacklog) {
        m_Hooks.clearBacklog();
    } else {
        NotePending("clearBacklog", "Reset");
    }
    m_Variables.ResetGameVariables();
}

int ScenarioSystem::ExecuteNext(ScenarioState& state) {
    // The scene executor reads the command after every result that calls it,
    // so a statement that is not a command must not leave the previous one.
    m_Command->Clear();
    m_CommandIndex = -1;
    const int index = state.nextStatement;
    const std::string* fetched = m_Store.Fetch(index);
    // Advanced before the statement runs, so that a jump made by a handler is the last write and
    // stays in force. Adding 1 afterwards would skip the first statement at the target. The
    // INT_MAX test avoids signed overflow.
    if (index < INT_MAX) state.nextStatement = index + 1;
    // Taken before execution, since a command may load another script and the trace should name
    // the one this statement came from.
    const std::string scriptUtf8 = platform::ToUtf8(script::FieldText(state.scriptName));
    if (!fetched) {
        // Past the last statement (or nothing loaded): the scenario ends as
        // with "#", instead of executing empty text forever.
        ErrorLog().Printf(
            "ScenarioSystem::ExecuteNext %s:%d past the end of the script: scenario ends",
            scriptUtf8.c_str(), index);
        platform::Trace("EXEC %s:%d %d <past the end>", scriptUtf8.c_str(), index, kExecEnd);
        return kExecEnd;
    }
    // A copy: a jump or return inside the statement replaces the store.
    std::string statement(*fetched);
    std::string_view stmt(statement);
    if (stmt.size() > kMaxStatementBytes) {
        ErrorLog().Printf("ScenarioSystem::ExecuteNext %s:%d statement of %zu bytes cut to %zu",
                          scriptUtf8.c_str(), index, stmt.size(), kMaxStatementBytes);
        stmt = stmt.substr(0, script::FitBytes(stmt, kMaxStatementBytes));
    }

    int result = kExecContinue;
    const unsigned char first = stmt.empty() ? 0 : static_cast<unsigned char>(stmt[0]);
    // 0x81 0x79 is "【" in Shift-JIS. Both bytes are tested because 0x81 also begins other symbols,
    // which are ordinary text. An empty statement gives first = 0 and takes the text branch.
    if (first == '<' ||
        (stmt.size() >= 2 && first == 0x81 && static_cast<unsigned char>(stmt[1]) == 0x79)) {
        result = ParseCommandStatement(state, stmt);
    } else if (first == '#') {
        result = kExecEnd;
    } else {
        // Text for the current message window.
        if (m_Hooks.appendText) {
            m_Hooks.appendText(state, CurrentWindow(state), stmt);
        } else {
            NotePending("appendText", "text");
        }
        result = kExecContinue;
    }
    if (platform::TraceEnabled()) {
        platform::Trace("EXEC %s:%d %d %s", scriptUtf8.c_str(), index, result,
                        ForTrace(stmt).c_str());
    }
    return result;
}

// Second half of a command, for results that call the scene executor. Speaker names, text, unknown
// commands and parse errors leave m_CommandIndex at -1, so nothing runs for them.
void ScenarioSystem::RunSceneStep(ScenarioState& state, int result) {
    if (!CallsSceneExecutor(result) || m_CommandIndex < 0 || m_Command->Name().empty()) return;
    // A copy: the step may replace table entries.
    CommandStep step = m_Commands.At(m_CommandIndex).step2;
    if (step) step(state, *m_Command);
}

int ScenarioSystem::ParseCommandStatement(ScenarioState& state, std::string_view statement) {
    if (statement.size() >= 2 && static_cast<unsigned char>(statement[0]) == 0x81 &&
        static_cast<unsigned char>(statement[1]) == 0x79) {
        return ExecuteSpeaker(state, statement);
    }
    // A failed parse returns before the table lookup, so m_CommandIndex keeps the -1 from
    // ExecuteNext.
    if (m_Command->Parse(statement) != 0) return kExecError;
    return ExecuteCommand(state);
}

int ScenarioSystem::ExecuteCommand(ScenarioState& state) {
    int index = m_Commands.Find(m_Command->Name());
    m_CommandIndex = index;
    if (index < 0) {
        std::string name(m_Command->Name());
        // Each unknown name is logged only the first time, so a script that repeats it does not
        // flood the log.
        if (m_UnknownNoted.insert(name).second)
            ErrorLog().Printf("ScenarioSystem unknown command %s ignored",
                              platform::ToUtf8(name).c_str());
        return kExecNone;
    }
    const CommandEntry& entry = m_Commands.At(index);
    // An entry may have no handler; its fixed result is then all the command does here.
    if (!entry.handler) return entry.result;
    CommandHandler handler = entry.handler;  // a handler may replace entries
    return handler(*this, state, *m_Command);
}

int ScenarioSystem::ExecuteSpeaker(ScenarioState& state, std::string_view statement) {
    // The name runs from after "【" to "】" (or to the end of the statement).
    std::string_view rest = statement.substr(2);
    std::size_t i = 0;
    while (i < rest.size()) {
        // Moves by whole characters, since a pair ending in 0x81 followed by the letter z (0x7A)
        // would otherwise look like "】". Anything after the bracket is dropped.
        std::size_t n = script::CharLen(rest, i);
        if (n == 2 && static_cast<unsigned char>(rest[i]) == 0x81 &&
            static_cast<unsigned char>(rest[i + 1]) == 0x7A)
            break;
        i += n;
    }
    std::string_view name = rest.substr(0, i);
    m_Command->Clear();
    m_Command->SetName(Sjis("名前"));
    SetSpeaker(state, name);
    return kExecSpeaker;  // the internal 20 is always turned into 23
}

void ScenarioSystem::SetSpeaker(ScenarioState& state, std::string_view name) {
    const std::string& dot = Dots();
    std::string shown(name);
    // A name that begins and ends with the dot is shown as exactly three dots, whatever lies
    // between; a single dot counts too. Only the shown text changes: the table lookup below still
    // gets the original name.
    if (name.size() >= dot.size() && name.substr(0, dot.size()) == dot && LastChar(name) == dot) {
        shown = dot + dot + dot;
    }
    m_Command->SetParam(1, shown);
    WindowTextRecord& rec = state.windows[CurrentWindow(state)];
    script::CopyField(rec.speakerName, shown);
    int speaker = -1;
    if (!name.empty()) {
        if (m_Hooks.findSpeaker) {
            speaker = m_Hooks.findSpeaker(name);
            // Anything outside 0..39 becomes -1, so the stored index is either a valid table
            // position or "none".
            if (speaker < 0 || speaker >= 40) speaker = -1;
        } else {
            NotePending("findSpeaker", Sjis("名前"));
        }
    }
    rec.speakerIndex = speaker;
}

bool ScenarioSystem::LoadVariables() {
    std::vector<std::uint8_t> bytes;
    if (!m_Source || !m_Source->ReadAll("num.csv", bytes)) {
        ErrorLog().Printf("ScenarioSystem::LoadVariables num.csv not readable");
        // Name the missing table: the script archive itself is open.
        ShowError("num.csvファイルがありません");
        ShowError("変数データの読み込みに失敗しました");
        return false;
    }
    std::string_view csv(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!m_Variables.LoadTable(csv)) {
        ShowError("変数データの読み込みに失敗しました");
        return false;
    }
    return true;
}

// The variable holds month * 100 + day, so 815 gives month 8, day 15. Zero or less leaves all
// three outputs 0.
void ScenarioSystem::CalendarDate(int& month, int& day, int& weekday) const {
    month = day = weekday = 0;
    std::int32_t value = m_Variables.Get(Sjis("日付"));
    if (value <= 0) return;
    month = value / 100;
    day = value % 100;
    if (month == 8) {
        // August 1 is weekday 0, and August 31 gives 30 % 7 = 2. September 1 must then be 3, which
        // is why the next branch adds 2: (1 + 2) % 7 = 3. Adding 7 keeps day 0 from giving a
        // negative result. Other months keep weekday 0.
        weekday = ((day - 1) % 7 + 7) % 7;
    } else if (month == 9) {
        weekday = ((day + 2) % 7 + 7) % 7;
    }
}

bool ScenarioSystem::EvaluateCondition(std::string_view cond) const {
    std::size_t i = 0;
    while (i < cond.size()) {
        std::size_t n = script::CharLen(cond, i);
        // strchr also finds the terminating zero of its list, so a zero byte has to be ruled out
        // separately or it would pass as an operator.
        if (n == 1 && std::strchr("=!<>", cond[i]) && cond[i] != 0) break;
        i += n;
    }
    if (i >= cond.size()) {
        ErrorLog().Printf("ScenarioSystem condition without an operator: %s",
                          platform::ToUtf8(cond).c_str());
        return false;
    }
    std::string_view left = cond.substr(0, i);
    std::size_t j = i;
    while (j < cond.size() && cond[j] != 0 && std::strchr("=!<>", cond[j])) ++j;
    std::string_view op = cond.substr(i, j - i);
    std::string right;
    // Blanks are removed from the right side only; the left side goes to Evaluate as written.
    for (char c : cond.substr(j)) {
        if (c != ' ' && c != '\t') right += c;
    }
    const std::int32_t a = m_Variables.Evaluate(left);
    const std::int32_t b = m_Variables.Evaluate(right);
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    // Reached by a single "=" and by any other run that starts with "=", all taken as equality.
    // Remaining runs such as "<>" make the condition false.
    if (op[0] == '=') return a == b;
    return false;
}

// Parameters alternate between condition and connective, starting at firstCondition. "|" separates
// groups, and any other non-empty connective means "and", so "and" binds tighter. With A & B | C
// where A is false and B and C are true, A clears group, B cannot restore it, "|" sets it again,
// and C returns true. No conditions at all gives false.
bool ScenarioSystem::EvaluateConditions(const ParsedCommand& cmd, int firstCondition) const {
    bool group = true;
    for (int k = firstCondition; k <= cmd.m_ParamCount; k += 2) {
        const bool cond = EvaluateCondition(cmd.Param(k));
        const std::string_view next = cmd.Param(k + 1);
        const bool orNext = !next.empty() && next[0] == '|';
        // A group is decided only where it ends, at "|" or at an empty connective; the first true
        // group settles the result and later conditions are not evaluated.
        if (cond && group && (orNext || next.empty())) return true;
        if (!cond || !group) group = false;
        if (orNext) group = true;
    }
    return false;
}
