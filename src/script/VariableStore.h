// The scenario's named 32-bit variables.
//
// Up to 2000 entries, defined in file order by the variable table "num.csv"
// (name, initial value, minimum, maximum). Names are compared byte for byte;
// when a name is defined twice, reads and writes go to the later entry. Every
// assignment is clamped to the entry's minimum, then its maximum. Names that
// begin with "G_" or "g_" are system variables: they survive a new game and
// live in the system data; all others are game variables, reset to their
// initial values for each new game and kept in save files.
//
// Operand evaluation (every numeric parameter of a script command):
//   1. a variable of that name whose value is not -1: its value;
//   2. else the text read as a decimal integer (leading blanks and a sign
//      allowed, stops at the first non-digit), when that is not 0;
//   3. else -1 when the text begins with a Shift-JIS lead byte;
//   4. else 0 when the text begins with "0", otherwise -1.
// So an unknown name, an empty operand and a variable holding -1 all give -1.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

class VariableStore {
  public:
    static constexpr int kCapacity = 2000;
    static constexpr std::size_t kNameBytes = 20;

    struct Entry {
        char name[kNameBytes];
        std::int32_t value;
        std::int32_t initial;
        std::int32_t minimum;
        std::int32_t maximum;
    };

    VariableStore();

    void Clear();
    // Fails for an index outside 0..1999. Names over 19 bytes are cut.
    bool Define(int index, std::string_view name, std::int32_t initial, std::int32_t minimum,
                std::int32_t maximum);
    // Value of the last entry with this name, or -1.
    std::int32_t Get(std::string_view name) const;
    // Index of the last entry with this name, or -1.
    int Find(std::string_view name) const;
    bool Set(std::string_view name, std::int32_t value);
    bool SetByIndex(int index, std::int32_t value);
    // Value by index (0 outside the table).
    std::int32_t GetByIndex(int index) const;
    // Every game variable gets its initial value (all 2000 entries visited).
    void ResetGameVariables();
    std::int32_t Evaluate(std::string_view operand) const;

    // Reads the table's bytes ("num.csv"): the first line is a header; each
    // further line not beginning with CR (and not empty) defines the next
    // entry. Rows after the 2000th are ignored with a log line. Returns false
    // only for an empty table (no header line).
    bool LoadTable(std::string_view csv);

    int Count() const { return m_Count; }
    const Entry& At(int index) const { return m_Entries[static_cast<std::size_t>(index)]; }

    static bool IsSystemName(std::string_view name);
    // Decimal integer read like the C library's atoi, wrapping at 32 bits.
    static std::int32_t ReadInt(std::string_view text);

  private:
    std::vector<Entry> m_Entries;
    int m_Count = 0;
    int m_Limit = 0;  // one past the highest defined index: names are only searched below it
};
