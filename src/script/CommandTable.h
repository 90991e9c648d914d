// The script commands: every name the script language knows, in matching
// order, with the result it gives and the work the script system does for it
// at once ("step 1"). Names match without regard to ASCII case; the first entry
// that matches wins.
//
// An entry without a handler has no step-1 work: it only gives its result.
// Later subsystems replace or add handlers with SetHandler.
//
// Step 2 is the owner's part once the result is known: for the results after
// which the game main task hands the command on (CallsSceneExecutor), the
// script system calls the entry's step-2 handler, registered with SetStep2 by
// the subsystem that owns the command (message window, game screen, ...). A
// command has at most one owner; without one there is no step-2 work.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ScenarioSystem;
class ParsedCommand;
struct ScenarioState;

using CommandHandler =
    std::function<int(ScenarioSystem& system, ScenarioState& state, ParsedCommand& cmd)>;

using CommandStep = std::function<void(ScenarioState& state, const ParsedCommand& cmd)>;

struct CommandEntry {
    std::string name;  // Shift-JIS
    int result;        // the result when the handler does not decide otherwise
    CommandHandler handler;
    CommandStep step2;
};

class CommandTable {
  public:
    CommandTable();

    // Index of the first entry whose name matches (ASCII case folded), or -1.
    int Find(std::string_view name) const;
    const CommandEntry& At(int index) const { return m_Entries[static_cast<std::size_t>(index)]; }
    int Size() const { return static_cast<int>(m_Entries.size()); }
    // Replaces the handler of an existing name; false when the name is unknown.
    [[nodiscard]] bool SetHandler(std::string_view name, CommandHandler handler);
    // Sets the step-2 handler of an existing name (the owner's part); false
    // when the name is unknown.
    [[nodiscard]] bool SetStep2(std::string_view name, CommandStep step);

  private:
    std::vector<CommandEntry> m_Entries;
};
