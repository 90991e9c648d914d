// The speaker table: 40 speaker names with the colour their text takes when
// speaker colours are on. It is part of the system data record and is filled
// from the table "name.csv" of the script archive.
#pragma once
#include <cstddef>
#include <cstdint>

class IResourceSource;

#pragma pack(push, 1)
struct SpeakerTable {
    static constexpr int kCount = 40;
    static constexpr int kNameSize = 260;  // NUL-terminated Shift-JIS, up to 259 bytes

    // red in bits 0-7, green in bits 8-15, blue in bits 16-23
    std::int32_t m_Colors[kCount];
    char m_Names[kCount][kNameSize];

    // Both tables zeroed.
    void Clear();

    // Clears the table, then fills it from "name.csv" (header line, then
    // "red,green,blue,name" per line; line k of the body is entry k). Rows past
    // the 40th are ignored with a log line. A missing member shows
    // "NAME.csv がありません" and leaves the table empty. 1 on success, else 0.
    int LoadFromCsv(IResourceSource& script);

    // Parses the bytes of a "name.csv" into the (already cleared) table.
    // Returns the number of rows found in the file (may exceed kCount).
    int Parse(const std::uint8_t* data, std::size_t size);
};
#pragma pack(pop)

static_assert(sizeof(SpeakerTable) == 160 + 10400, "speaker table layout");
static_assert(offsetof(SpeakerTable, m_Names) == 160, "speaker table layout");

// The member the table is read from and the message shown when it is missing.
extern const char* const kSpeakerCsvName;         // "name.csv"
extern const char* const kSpeakerCsvMissingText;  // "NAME.csv がありません"
