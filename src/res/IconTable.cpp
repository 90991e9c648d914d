/*
 * Reads the icon list into a fixed array and resolves an icon in two steps: FindRow turns a name
 * into a row number, and PictureName turns that into the picture. Load replaces the rows only
 * after the member was read, so a failed load leaves the earlier ones.
 */
#include "res/IconTable.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "core/ErrorLog.h"
#include "res/Csv.h"

int IconTable::Load(IResourceSource& script) {
    std::vector<std::uint8_t> data;
    if (!ReadStartupTable(script, kFileName, "IconTable::Load", data)) return 0;
    Parse(data.data(), data.size());
    return 1;
}

void IconTable::Clear() {
    std::memset(m_Rows, 0, sizeof(m_Rows));
    m_Count = 0;
}

int IconTable::Parse(const std::uint8_t* data, std::size_t size) {
    Clear();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> lines = csv::SplitLines(text);
    for (std::size_t i = 1; i < lines.size(); ++i) {  // line 0 is the header
        if (m_Count >= kMaxRows) {
            ErrorLog().Printf("IconTable::Parse rows after %d ignored", kMaxRows);
            break;
        }
        std::size_t pos = 0;
        // The call is still needed to move pos past column 1; without it every name would come
        // from one column too early.
        csv::NextField(lines[i], pos);  // column 1 is not used
        std::string_view icon = csv::NextField(lines[i], pos);
        std::string_view picture = csv::NextField(lines[i], pos);
        // A row is taken even for an empty line, so line i always lands in row i - 1.
        IconEntry& row = m_Rows[m_Count++];
        csv::CopyName(row.iconName, sizeof(row.iconName), icon);
        csv::CopyName(row.pictureName, sizeof(row.pictureName), picture);
    }
    return m_Count;
}

int IconTable::FindRow(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < m_Count; ++i) {
        if (m_Rows[i].iconName[0] == 0) break;
        if (std::strncmp(m_Rows[i].iconName, name, sizeof(m_Rows[i].iconName)) == 0 &&
            std::strlen(name) < sizeof(m_Rows[i].iconName))
            return i;
    }
    return -1;
}

const char* IconTable::PictureName(int row) const {
    // FindRow's -1 can be passed straight in and gives null.
    if (row < 0 || row >= m_Count) return nullptr;
    if (m_Rows[row].pictureName[0] == 0) return nullptr;
    return m_Rows[row].pictureName;
}
