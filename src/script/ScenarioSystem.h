// The script system: the loaded script (ScriptStore), the record of the game in
// progress (ScenarioState), the variables (VariableStore), the command being
// executed (ParsedCommand) and the command table.
//
// The game main task calls ExecuteNext once per statement and acts on the
// returned ExecResult; the parsed command stays in Command() until the next
// statement so the scene executor reads the same name and parameters.
//
// Trace: with --trace, each executed statement writes one line
//     F<frame> EXEC <script>:<index> <result> <statement>
// where <script> is the script name, <index> the statement's index in it,
// <result> the ExecResult as a decimal number and <statement> the statement's
// text in UTF-8, CR and LF written as "\r" and "\n". A hook that is not set yet
// writes "PENDING <hook> <command>" once.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "script/CommandTable.h"
#include "script/ExecResult.h"
#include "script/ParsedCommand.h"
#include "script/ScenarioHooks.h"
#include "save/ScenarioState.h"
#include "script/ScriptStore.h"
#include "script/VariableStore.h"

class IResourceSource;

class ScenarioSystem {
  public:
    // Longest statement executed; longer statements are cut (log line).
    static constexpr std::size_t kMaxStatementBytes = 511;
    // Largest script accepted; a larger member is treated as memory not obtained.
    static constexpr std::uint32_t kMaxScriptBytes = 64u * 1024u * 1024u;

    ScenarioSystem();
    ~ScenarioSystem();
    ScenarioSystem(const ScenarioSystem&) = delete;
    ScenarioSystem& operator=(const ScenarioSystem&) = delete;

    // The script archive (not owned). Without one every load fails.
    void SetScriptSource(IResourceSource* source) { m_Source = source; }
    void SetHooks(const ScenarioHooks& hooks) { m_Hooks = hooks; }
    ScenarioHooks& Hooks() { return m_Hooks; }
    // The run-time random generator used by Rnd (non-negative values).
    void SetRandom(std::function<int()> random) { m_Random = std::move(random); }
    void SetBasePath(const std::string& path) { m_BasePath = path; }
    const std::string& BasePath() const { return m_BasePath; }

    ScenarioState& State() { return *m_State; }
    const ScenarioState& State() const { return *m_State; }
    VariableStore& Variables() { return m_Variables; }
    const VariableStore& Variables() const { return m_Variables; }
    ScriptStore& Store() { return m_Store; }
    const ScriptStore& Store() const { return m_Store; }
    ParsedCommand& Command() { return *m_Command; }
    CommandTable& Commands() { return m_Commands; }
    // The loaded script's bytes with a NUL appended (empty before a load).
    const std::string& ScriptText() const { return m_ScriptText; }

    // Loads a script from the script archive and tokenizes it. The name goes
    // into the state first (also when the load fails). Failures show one of
    // three message boxes and return false.
    bool LoadScript(ScenarioState& state, std::string_view name);
    // After a saved state has been copied in: loads its script again by name
    // and puts the saved next statement index back. False when the load fails
    // (its message has been shown).
    bool ResumeLoadedState(ScenarioState& state);
    const std::string* FetchStatement(int index) const { return m_Store.Fetch(index); }
    int FindLabel(std::string_view name) const { return m_Store.FindLabel(name); }
    // Moves the next statement index to the label; false (nothing changed)
    // when the label is missing.
    bool JumpToLabel(ScenarioState& state, std::string_view name);
    // Parses a command or speaker-name statement into Command() and executes
    // its step 1. Returns the ExecResult (22 for a malformed command).
    int ParseCommandStatement(ScenarioState& state, std::string_view statement);
    // New game: clears the per-game parts of the state, the script text and
    // name, the backlog (hook) and resets the game variables.
    void Reset(ScenarioState& state);
    // Executes the statement at the next statement index (advancing it first).
    int ExecuteNext(ScenarioState& state);

    // Step 2 for the current parsed command, when the result calls for it:
    // the command's step-2 handler of the command table, set by its owner.
    // Statements that are no command (text, "#") are passed over.
    void RunSceneStep(ScenarioState& state, int result);

    // Reads the variable table "num.csv" from the script archive. On failure
    // shows "変数データの読み込みに失敗しました" and returns false.
    bool LoadVariables();

    // Calendar date from the game variable "日付" (month * 100 + day).
    void CalendarDate(int& month, int& day, int& weekday) const;

    // If/Ifs evaluation over the parameters from index firstCondition on.
    bool EvaluateConditions(const ParsedCommand& cmd, int firstCondition) const;
    // One condition "left op right".
    bool EvaluateCondition(std::string_view condition) const;

    // Logs and traces the first use of a hook that is not set yet.
    void NotePending(const char* hook, std::string_view command);

  private:
    friend struct ScenarioCommands;
    int ExecuteCommand(ScenarioState& state);
    int ExecuteSpeaker(ScenarioState& state, std::string_view statement);
    void SetSpeaker(ScenarioState& state, std::string_view name);
    void InstallHandlers();
    int CurrentWindow(const ScenarioState& state) const;

    std::unique_ptr<ScenarioState> m_State;
    std::unique_ptr<ParsedCommand> m_Command;
    int m_CommandIndex = -1;  // table entry of the command just executed, -1 none
    VariableStore m_Variables;
    ScriptStore m_Store;
    CommandTable m_Commands;
    ScenarioHooks m_Hooks;
    std::function<int()> m_Random;
    IResourceSource* m_Source = nullptr;
    std::string m_ScriptText;
    std::string m_BasePath;
    std::set<std::string> m_PendingNoted;
    std::set<std::string> m_UnknownNoted;

  public:
    // File names of the voices started on the current page, one per voice
    // channel (voice repeat plays them again).
    char m_CurrentVoiceList[8][32] = {};
};
