// The icon list "iconlist.csv": icons that script text places with
// "{" name "}". One header line, then rows of (ignored), icon name, picture
// name; each column ends at ",", CR or LF. At most 255 rows, names up to 31
// bytes. An empty line gives a row with empty names, which ends the search by
// name, so icons listed after it cannot be found.
// Results: 1 on success and 0 on failure, as everywhere in res/.
#pragma once
#include <cstddef>
#include <cstdint>

class IResourceSource;

struct IconEntry {
    char iconName[32];
    char pictureName[32];
};

class IconTable {
  public:
    static constexpr int kMaxRows = 255;
    static constexpr const char* kFileName = "iconlist.csv";

    // Reads "iconlist.csv" from the script archive. 0 when the archives are
    // not ready or the member is missing ("<name>ファイルがありません" shown).
    [[nodiscard]] int Load(IResourceSource& script);
    // Parses a table already in memory; returns the row count.
    int Parse(const std::uint8_t* data, std::size_t size);
    void Clear();

    // Row of the icon name, searching from the first row up to the first row
    // whose icon name is empty; -1 when not found.
    int FindRow(const char* name) const;
    // Picture name of a row; null for an empty name or a row outside the table.
    const char* PictureName(int row) const;

    int Count() const { return m_Count; }
    const IconEntry& Row(int row) const { return m_Rows[row]; }

  private:
    IconEntry m_Rows[kMaxRows] = {};
    int m_Count = 0;
};
