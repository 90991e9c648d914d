// Results: in res/ an int or bool result is 1 (true) on success and 0 on
// failure, and may not be ignored.
//
// One archive file (*.arc): a scrambled index of named members and their data,
// stored as they are or LZSS-compressed.
//
// Layout (little-endian 32-bit integers):
//   0        entry count N
//   4        compression flag (0 = stored, else every entry is LZSS)
//   8        N index entries of 44 bytes, each byte decreased by the key
//   8+44N..  entry data at the offsets given in the index
// Index entry: name[32] (NUL-terminated within 32 bytes), decompressed size,
// stored size (0 = absent), offset from the start of the file.
//
// The index is read once by Open and kept in a map of folded names (ASCII
// lower case, Shift-JIS double-byte characters untouched). Every Read opens
// the file again, so reads share no state. An archive is outside input: the
// index must fit the file, each entry's data must lie inside it and its size
// is capped; entries that break these rules are refused with a log line and
// behave as absent.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ResourceSource.h"
#include "res/ArcCache.h"

// The scramble key the game's archives are made with (registry value ARC_KEY
// or the option --arc-key override it).
constexpr const char* kDefaultArcKey = "Vln-Arc";

struct ArcIndexEntry {
    char name[32];
    std::uint32_t size;        // after decompression
    std::uint32_t storedSize;  // in the file; 0 = absent
    std::uint32_t offset;      // from the start of the file
};
static_assert(sizeof(ArcIndexEntry) == 44, "index entries are 44 bytes");

constexpr std::size_t kArcHeaderSize = 8;
constexpr std::size_t kArcEntrySize = 44;
constexpr std::size_t kArcNameSize = 32;
// Larger entries are refused: no member of a game comes near this.
constexpr std::uint32_t kArcMaxEntrySize = 512u * 1024u * 1024u;

// Name folding: ASCII A-Z to lower case; a Shift-JIS lead byte and the byte
// after it are kept as they are.
std::string FoldArcName(std::string_view name);
void FoldArcNameInPlace(char* name, std::size_t capacity);
// Adds (unscramble) or subtracts (scramble) the key over an index region that
// starts at index byte 0. An empty key leaves the bytes as they are.
void UnscrambleArcIndex(std::uint8_t* data, std::size_t size, std::string_view key);
void ScrambleArcIndex(std::uint8_t* data, std::size_t size, std::string_view key);

class ArcArchive : public IResourceSource {
  public:
    // One index entry as found in the file, in file order, with the reason
    // it was refused (empty when usable).
    struct EntryInfo {
        ArcIndexEntry entry;
        std::uint32_t number;
        std::string name;  // raw name (Shift-JIS), cut at 32 bytes
        std::string problem;
    };

    enum ReadStatus {
        kReadOk = 0,
        kReadNotFound,  // no such name, or stored size 0
        kReadIoError,   // the file cannot be opened or is shorter than the index says
        kReadDamaged,   // the compressed data ends before the entry is complete
    };

    ArcArchive() = default;

    // At most 255 characters are kept.
    void SetKey(const char* key);
    const std::string& Key() const { return m_Key; }

    // 1 on success. A missing file shows "<path>ファイルが見当たりません" and
    // gives 0; a damaged header or index gives 0 with a log line.
    [[nodiscard]] int Open(const char* path);
    // The same over an archive image in memory (tests, fuzzing); reads then
    // come from the image. `label` stands for the path in messages.
    [[nodiscard]] int OpenMemory(std::vector<std::uint8_t> image, const char* label = "memory");

    // Index entry of the folded name, or null when absent or stored size 0.
    const ArcIndexEntry* Find(const char* name) const;
    [[nodiscard]] int GetSize(const char* name, std::uint32_t& out) override;
    // 1 when the entry was read into buffer (GetSize bytes). 0 when the name
    // is absent, the file cannot be read, or the data is damaged (logged).
    [[nodiscard]] int Read(const char* name, void* buffer) override;

    // Reads one entry by its index record, with the reason of a failure;
    // out receives the decompressed data. For tools; no message box.
    ReadStatus ReadEntry(const ArcIndexEntry& entry, std::vector<std::uint8_t>& out,
                         std::string* problem = nullptr);

    ArcCache& Cache() { return m_Cache; }

    bool IsOpen() const { return m_Open != 0; }
    const std::string& Path() const { return m_Path; }
    bool IsCompressed() const { return m_Compressed != 0; }
    std::uint32_t Count() const { return m_Count; }
    // Every index entry in file order (including refused ones).
    const std::vector<EntryInfo>& Entries() const { return m_Entries; }
    // Number of entries in the look-up map.
    std::size_t UsableCount() const { return m_Index.size(); }

  private:
    struct Indexed {
        ArcIndexEntry entry;
        std::uint32_t number;
    };

    [[nodiscard]] int LoadIndex(std::uint64_t fileSize);
    [[nodiscard]] bool ReadRange(std::uint64_t offset, void* dst, std::size_t size);
    bool SourceExists() const;
    void ShowMissing() const;
    // Reads and decodes into buffer (entry.size bytes).
    ReadStatus ReadInto(const ArcIndexEntry& entry, const std::string& folded, std::uint8_t* buffer,
                        std::string* problem, bool useCache);

    std::string m_Path;
    std::string m_Key;
    std::uint32_t m_Compressed = 0;
    std::uint32_t m_Count = 0;
    int m_Open = 0;
    std::uint64_t m_FileSize = 0;  // as seen by Open
    std::map<std::string, Indexed> m_Index;
    ArcCache m_Cache;
    std::vector<EntryInfo> m_Entries;
    std::shared_ptr<const std::vector<std::uint8_t>> m_Image;  // memory mode
};

// Builds archives in the same format: the index scrambled with the key and,
// when compressed, every entry LZSS-encoded.
class ArcWriter {
  public:
    void SetKey(std::string_view key) { m_Key.assign(key.substr(0, 255)); }
    void SetCompressed(bool on) { m_Compressed = on; }
    bool IsCompressed() const { return m_Compressed; }

    // Adds a member; name is the Shift-JIS name as stored (1 to 31 bytes).
    // False (and error set) for a bad name or a name already added (folded).
    [[nodiscard]] bool Add(std::string_view name, std::vector<std::uint8_t> data);
    std::size_t Count() const { return m_Members.size(); }

    // The whole archive file. False (error set) when it would not fit the
    // format's 32-bit offsets.
    [[nodiscard]] bool Build(std::vector<std::uint8_t>& out);
    // Build and write atomically.
    [[nodiscard]] bool Write(const std::string& path);
    const std::string& Error() const { return m_Error; }

  private:
    struct Member {
        std::string name;
        std::vector<std::uint8_t> data;
    };
    std::string m_Key = kDefaultArcKey;
    bool m_Compressed = true;
    std::vector<Member> m_Members;
    std::map<std::string, std::size_t> m_Folded;
    std::string m_Error;
};
