// Common rules of the game's comma-separated tables (members of the script
// archive, Shift-JIS, no byte-order mark):
// - lines end at LF; a CR before the LF stays in the line (text fields of most
//   tables end at it, numbers stop before it);
// - fields are separated by ","; no quoting, no escapes, blanks belong to text;
// - numbers are decimal integers read from the start of the field (leading
//   blanks and a sign allowed, reading stops at the first other character,
//   text reads as 0);
// - a Shift-JIS lead byte and its trail byte always belong to the same field,
//   so a trail byte is never taken for a delimiter.
// Results: 1 on success and 0 on failure, as everywhere in res/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class IResourceSource;

namespace csv {

// The lines of a table without their LF. Text after the last LF is a line;
// nothing after a final LF is not.
std::vector<std::string_view> SplitLines(std::string_view data);

// The field that starts at pos, up to the next "," (which is consumed) or the
// end of the line. With crEnds a CR also ends the field, and the rest of the
// line is dropped. Further calls past the end give empty fields.
std::string_view NextField(std::string_view line, std::size_t& pos, bool crEnds = true);

// The number at the start of a field (clamped to the int range).
int ToInt(std::string_view field);

// Copies a field into a fixed, NUL-terminated name buffer of `capacity`
// bytes; a longer field is cut at a whole character.
void CopyName(char* dst, std::size_t capacity, std::string_view field);

}  // namespace csv

// The generic table loader: the whole member of the script archive in memory.
// Failures show a message box (caption "ERROR") with the table name in front:
// "…のサイズ取得が出来ませんでした。" (member size not available),
// "…の領域確保が出来ませんでした。" (no memory), "…が読み込めませんでした。"
// (member cannot be read). Nothing is read while the archives are not ready.
class CTableFile {
  public:
    // 1 and the member's bytes, or 0 (previous contents freed either way).
    [[nodiscard]] int Load(IResourceSource& script, const char* name);
    const std::vector<std::uint8_t>& Data() const { return m_Data; }
    std::size_t Size() const { return m_Data.size(); }
    std::string_view Text() const {
        return {reinterpret_cast<const char*>(m_Data.data()), m_Data.size()};
    }
    void Free() { std::vector<std::uint8_t>().swap(m_Data); }

  private:
    std::vector<std::uint8_t> m_Data;
};

// Reads a start-up table member whole. A missing member shows
// "<name>ファイルがありません", one that cannot be read "<name>が読み込めません
// でした。" (caption "ERROR"); false then, and also
// (with a log line, no box) while the archives are not ready.
bool ReadStartupTable(IResourceSource& script, const char* name, const char* who,
                      std::vector<std::uint8_t>& out);
