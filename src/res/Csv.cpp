/*
 * Cuts table text into lines and fields, and loads whole tables from the script archive.
 * SplitLines and NextField return views into the caller's text, so that text must outlive them;
 * CopyName and ToInt turn a view into stored data. A parser splits the lines first, then walks
 * each line with one pos that NextField moves on. Both loaders check the ready flag before they
 * touch the archive.
 */
#include "res/Csv.h"

#include <climits>
#include <new>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "platform/Encoding.h"
#include "platform/Window.h"
#include "res/ArchivesReady.h"

namespace csv {

std::vector<std::string_view> SplitLines(std::string_view data) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < data.size()) {
        // A plain byte search is enough here: Shift-JIS trail bytes start at 0x40, so an LF is
        // never half of a character.
        std::size_t lf = data.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back(data.substr(start));
            break;
        }
        lines.push_back(data.substr(start, lf - start));
        start = lf + 1;
    }
    return lines;
}

std::string_view NextField(std::string_view line, std::size_t& pos, bool crEnds) {
    if (pos >= line.size()) {
        pos = line.size();
        return {};
    }
    std::size_t start = pos;
    std::size_t i = pos;
    while (i < line.size()) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (platform::IsSjisLead(c)) {
            // A lead byte that is the last byte of the line counts as one byte, so i never passes
            // the end.
            i += (i + 1 < line.size()) ? 2 : 1;
            continue;
        }
        if (c == ',') {
            // For "a,b" the first call returns "a" and leaves pos at 2. After "a," pos equals the
            // line size, so an empty last field looks the same as no field.
            pos = i + 1;
            return line.substr(start, i - start);
        }
        if (c == '\r' && crEnds) {
            pos = line.size();
            return line.substr(start, i - start);
        }
        ++i;
    }
    pos = line.size();
    return line.substr(start);
}

int ToInt(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    long long value = 0;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
        value = value * 10 + (field[i] - '0');
        // Capping at 2147483648 after each digit keeps a long run of digits from overflowing, and
        // still lets "-2147483648" reach INT_MIN. Without a minus sign the cap becomes 2147483647
        // below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
        ++i;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

void CopyName(char* dst, std::size_t capacity, std::string_view field) {
    if (capacity == 0) return;
    std::size_t n = 0;
    while (n < field.size()) {
        std::size_t step = platform::IsSjisLead(static_cast<unsigned char>(field[n])) ? 2 : 1;
        if (n + step > field.size()) step = field.size() - n;
        // One byte stays free for the NUL. With capacity 4, "ab" followed by a two-byte character
        // stops at n = 2, because 2 + 2 exceeds 3.
        if (n + step > capacity - 1) break;
        n += step;
    }
    for (std::size_t i = 0; i < n; ++i) dst[i] = field[i];
    // Zeroing the whole rest ends the name and also removes what a longer earlier name left
    // behind.
    for (std::size_t i = n; i < capacity; ++i) dst[i] = 0;
}

}  // namespace csv

int CTableFile::Load(IResourceSource& script, const char* name) {
    Free();
    if (!ArchivesReady()) {
        ErrorLog().Printf("CTableFile::Load %s: archives are not open", name);
        return 0;
    }
    const std::string shown = platform::ToUtf8(name);
    std::uint32_t size = 0;
    if (!script.GetSize(name, size)) {
        platform::ShowMessageBox(shown + "のサイズ取得が出来ませんでした。", "ERROR", MB_OK);
        return 0;
    }
    try {
        m_Data.resize(size);
    } catch (const std::bad_alloc&) {
        platform::ShowMessageBox(shown + "の領域確保が出来ませんでした。", "ERROR", MB_OK);
        return 0;
    }
    // A member of size 0 is a success with empty data, and Read is not called for it.
    if (size != 0 && !script.Read(name, m_Data.data())) {
        Free();
        platform::ShowMessageBox(shown + "が読み込めませんでした。", "ERROR", MB_OK);
        return 0;
    }
    return 1;
}

bool ReadStartupTable(IResourceSource& script, const char* name, const char* who,
                      std::vector<std::uint8_t>& out) {
    out.clear();
    if (!ArchivesReady()) {
        ErrorLog().Printf("%s %s: archives are not open", who, name);
        return false;
    }
    if (!script.ReadAll(name, out)) {
        // Name the table: the script archive itself is there.
        std::uint32_t size = 0;
        const bool present = script.GetSize(name, size) != 0;
        platform::ShowMessageBox(
            std::string(name) + (present ? "が読み込めませんでした。" : "ファイルがありません"),
            "ERROR", MB_OK);
        return false;
    }
    return true;
}
