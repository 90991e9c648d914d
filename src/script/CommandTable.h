// The script commands: every name the script language knows, in matching
// order, with the result it gives and the work the script system does for it
// at once ("step 1"). Names match without regard to ASCII case; the first entry
// that matches wins.
//
// An entry without a handler has no step-1 work: it only gives its result (the
// game main task then hands the command to the scene executor where that
// applies). Later subsystems replace or add handlers with SetHandler.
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

struct CommandEntry {
    std::string name;  // Shift-JIS
    int result;        // the result when the handler does not decide otherwise
    CommandHandler handler;
};

class CommandTable {
  public:
    CommandTable();

    // Index of the first entry whose name matches (ASCII case folded), or -1.
    int Find(std::string_view name) const;
    const CommandEntry& At(int index) const { return m_Entries[static_cast<std::size_t>(index)]; }
    int Size() const { return static_cast<int>(m_Entries.size()); }
    // Replaces the handler of an existing name; false when the name is unknown.
    bool SetHandler(std::string_view name, CommandHandler handler);

  private:
    std::vector<CommandEntry> m_Entries;
};
