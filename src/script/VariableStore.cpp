/*
 * Keeps a fixed table of named, range-limited integers and turns operand text into numbers.
 * LoadTable clears the table and passes each CSV row to Define, which fills one slot and raises
 * m_Limit, the bound for name searches. Get, Set and Evaluate all go through Find, while the
 * ByIndex calls address a slot directly. Both setters pass the value through Clamp.
 */
#include "script/VariableStore.h"

#include <cstring>

#include "core/ErrorLog.h"
#include "platform/Encoding.h"
#include "script/SjisText.h"

namespace {
std::int32_t Clamp(const VariableStore::Entry& e, std::int32_t v) {
    // The maximum is applied last, so it wins if an entry's minimum is larger than its maximum.
    if (v < e.minimum) v = e.minimum;
    if (v > e.maximum) v = e.maximum;
    return v;
}
}  // namespace

VariableStore::VariableStore() : m_Entries(kCapacity) { Clear(); }

void VariableStore::Clear() {
    // Entry holds only a char array and integers, so zero bytes are a valid state: empty name,
    // value 0, range 0 to 0.
    std::memset(m_Entries.data(), 0, m_Entries.size() * sizeof(Entry));
    m_Count = 0;
    m_Limit = 0;
}

bool VariableStore::Define(int index, std::string_view name, std::int32_t initial,
                           std::int32_t minimum, std::int32_t maximum) {
    if (index < 0 || index >= kCapacity) return false;
    Entry& e = m_Entries[static_cast<std::size_t>(index)];
    if (!script::CopyField(e.name, name)) {
        ErrorLog().Printf("VariableStore::Define name of entry %d over %zu bytes cut", index,
                          kNameBytes - 1);
    }
    e.initial = initial;
    e.minimum = minimum;
    e.maximum = maximum;
    e.value = initial;
    // The limit only grows here, so entries may be defined in any order and gaps below it stay
    // searchable.
    if (index >= m_Limit) m_Limit = index + 1;
    return true;
}

int VariableStore::Find(std::string_view name) const {
    // An empty name never matches: unused entries have empty names.
    if (name.empty() || name.size() >= kNameBytes) return -1;
    // Searching downwards makes the later of two equal names win.
    for (int i = m_Limit - 1; i >= 0; --i) {
        const Entry& e = m_Entries[static_cast<std::size_t>(i)];
        if (script::FieldText(e.name) == name) return i;
    }
    return -1;
}

std::int32_t VariableStore::Get(std::string_view name) const {
    int i = Find(name);
    // A result of -1 can mean a missing name or a stored -1; use Find to tell them apart.
    return i < 0 ? -1 : m_Entries[static_cast<std::size_t>(i)].value;
}

bool VariableStore::Set(std::string_view name, std::int32_t value) {
    int i = Find(name);
    if (i < 0) return false;
    Entry& e = m_Entries[static_cast<std::size_t>(i)];
    e.value = Clamp(e, value);
    return true;
}

bool VariableStore::SetByIndex(int index, std::int32_t value) {
    if (index < 0 || index >= kCapacity) return false;
    Entry& e = m_Entries[static_cast<std::size_t>(index)];
    // A slot that was never defined has the range 0 to 0, so any value stored there becomes 0 and
    // the call still returns true.
    e.value = Clamp(e, value);
    return true;
}

std::int32_t VariableStore::GetByIndex(int index) const {
    if (index < 0 || index >= kCapacity) return 0;
    return m_Entries[static_cast<std::size_t>(index)].value;
}

bool VariableStore::IsSystemName(std::string_view name) {
    return name.size() >= 2 && (name[0] == 'G' || name[0] == 'g') && name[1] == '_';
}

void VariableStore::ResetGameVariables() {
    for (Entry& e : m_Entries) {
        // Unused slots have empty names and count as game variables, but their initial value is 0,
        // so they stay 0.
        if (!IsSystemName(script::FieldText(e.name))) e.value = e.initial;
    }
}

std::int32_t VariableStore::ReadInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\v' || text[i] == '\f' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned arithmetic makes overflow wrap, where signed overflow would be undefined:
    // "4294967297" gives 1. For "-5x" the digits give 5, and the subtraction below turns it into
    // -5.
    std::uint32_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10u + static_cast<std::uint32_t>(text[i] - '0');
        ++i;
    }
    if (negative) v = 0u - v;
    return static_cast<std::int32_t>(v);
}

std::int32_t VariableStore::Evaluate(std::string_view operand) const {
    int i = Find(operand);
    if (i >= 0) {
        std::int32_t v = m_Entries[static_cast<std::size_t>(i)].value;
        // A variable holding -1 falls through to the text rules, so one named "5a" that holds -1
        // evaluates to 5.
        if (v != -1) return v;
    }
    std::int32_t n = ReadInt(operand);
    if (n != 0) return n;
    if (operand.empty()) return -1;
    if (platform::IsSjisLead(static_cast<unsigned char>(operand[0]))) return -1;
    // ReadInt gives 0 both for a real zero and for text without digits, so the first byte decides.
    // "0" and "0x" give 0; "abc", "-0" and " 0" give -1.
    return operand[0] == '0' ? 0 : -1;
}

bool VariableStore::LoadTable(std::string_view csv) {
    Clear();
    std::size_t pos = csv.find('\n');
    if (csv.empty()) {
        ErrorLog().Printf("VariableStore::LoadTable empty table");
        return false;
    }
    if (pos == std::string_view::npos) return true;  // header only
    ++pos;
    int index = 0;
    bool warned = false;
    while (pos < csv.size()) {
        std::size_t end = csv.find('\n', pos);
        if (end == std::string_view::npos) end = csv.size();
        std::string_view line = csv.substr(pos, end - pos);
        // For a last line without LF this moves past the end, which stops the loop.
        pos = end + 1;
        // Skipped lines do not use up an index, so blank lines leave no gaps in the table.
        if (line.empty() || line[0] == '\r') continue;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (index >= kCapacity) {
            if (!warned)
                ErrorLog().Printf("VariableStore::LoadTable rows after the %dth ignored",
                                  kCapacity);
            warned = true;
            continue;
        }
        // Columns: name, initial, minimum, maximum. The name column ends at a
        // "," that is not the trail byte of a two-byte character.
        std::string_view cols[4];
        int col = 0;
        std::size_t start = 0, i = 0;
        // Stops after three commas and leaves the rest of the line to the last column.
        // "HP,50,0,100,x" gives "HP", "50", "0" and "100,x", which is then cut to "100".
        while (i < line.size() && col < 3) {
            std::size_t n = script::CharLen(line, i);
            if (n == 1 && line[i] == ',') {
                cols[col++] = line.substr(start, i - start);
                start = i + 1;
            }
            i += n;
        }
        if (col < 4) cols[col] = line.substr(start < line.size() ? start : line.size());
        // A fourth column runs to the next "," (anything after it is ignored).
        if (col == 3) {
            std::size_t comma = cols[3].find(',');
            if (comma != std::string_view::npos) cols[3] = cols[3].substr(0, comma);
        }
        // Columns missing from a short row are empty views, which ReadInt reads as 0.
        Define(index, cols[0], ReadInt(cols[1]), ReadInt(cols[2]), ReadInt(cols[3]));
        ++index;
    }
    m_Count = index < kCapacity ? index : kCapacity;
    return true;
}
