// The highlight masks "highlight.csv": pictures whose layer gets a white
// overlay, shaped by a mask picture, in save thumbnails. No header; each line
// is picture name, mask picture name (each ending at ",", CR or LF). A line
// shorter than 3 bytes ends the table. At most 365 rows, names up to 31 bytes.
// Results: 1 on success and 0 on failure, as everywhere in res/.
#pragma once
#include <cstddef>
#include <cstdint>

class IResourceSource;

struct HighlightEntry {
    char pictureName[32];
    char maskName[32];
};

class HighlightTable {
  public:
    static constexpr int kMaxRows = 365;
    static constexpr const char* kFileName = "highlight.csv";

    // Reads "highlight.csv" from the script archive. 0 when the archives are
    // not ready or the member is missing ("<name>ファイルがありません" shown).
    [[nodiscard]] int Load(IResourceSource& script);
    int Parse(const std::uint8_t* data, std::size_t size);
    void Clear();

    // Mask picture of the first row whose picture name equals name in its
    // first 32 bytes, or null.
    const char* MaskFor(const char* name) const;

    int Count() const { return m_Count; }
    const HighlightEntry& Row(int row) const { return m_Rows[row]; }

  private:
    HighlightEntry m_Rows[kMaxRows] = {};
    int m_Count = 0;
};
