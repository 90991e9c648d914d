/*
 * Reads picture and mask name pairs into a fixed array and looks masks up by picture name. Load
 * gets the bytes and passes them to Parse, which clears the old rows first; if the read fails,
 * Parse is not reached and the earlier rows stay.
 */
#include "res/HighlightTable.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "core/ErrorLog.h"
#include "res/Csv.h"

int HighlightTable::Load(IResourceSource& script) {
    std::vector<std::uint8_t> data;
    if (!ReadStartupTable(script, kFileName, "HighlightTable::Load", data)) return 0;
    Parse(data.data(), data.size());
    return 1;
}

void HighlightTable::Clear() {
    std::memset(m_Rows, 0, sizeof(m_Rows));
    m_Count = 0;
}

int HighlightTable::Parse(const std::uint8_t* data, std::size_t size) {
    Clear();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view line : csv::SplitLines(text)) {
        // The CR still counts here, so a blank line of a CR LF file has size 1 and ends the table.
        if (line.size() < 3) break;
        if (m_Count >= kMaxRows) {
            ErrorLog().Printf("HighlightTable::Parse rows after %d ignored", kMaxRows);
            break;
        }
        std::size_t pos = 0;
        std::string_view picture = csv::NextField(line, pos);
        std::string_view mask = csv::NextField(line, pos);
        HighlightEntry& row = m_Rows[m_Count++];
        csv::CopyName(row.pictureName, sizeof(row.pictureName), picture);
        csv::CopyName(row.maskName, sizeof(row.maskName), mask);
    }
    return m_Count;
}

const char* HighlightTable::MaskFor(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < m_Count; ++i) {
        // Stored names end within 31 bytes, so a longer name cannot match a cut one. The first
        // matching row decides: if its mask is empty the result is null, even when a later row
        // repeats the picture.
        if (std::strncmp(m_Rows[i].pictureName, name, sizeof(m_Rows[i].pictureName)) == 0)
            return m_Rows[i].maskName[0] ? m_Rows[i].maskName : nullptr;
    }
    return nullptr;
}
