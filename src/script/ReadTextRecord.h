// The read-text record: which message pages the player has read, across all
// games, so that skip can stop at unread text.
//
// A page is named by its script and the number of its click wait: the n-th
// "<KW>" statement of a script has number n (from 1), and one byte per number
// says whether it was read. The bytes of every member of the script archive
// live in one block which is also the file "sys/kidoku.dat" under the
// installation folder (little-endian, N = members when the file was made):
//
//   0            int32       N
//   4            32 x N      member names, NUL-padded, scrambled with the key
//   4 + 32 N     4 x N       offset of each member's flag block in the flag area
//   4 + 36 N     T + 100000  flag area (T = total of the key-wait counts), then
//                            100000 spare zero bytes
//
// Byte m of member i's block is the flag of key wait m; byte 0 is never used,
// and a script's last number equals its count, so that flag shares the next
// block's byte 0. The block never grows: an archive that gained members or key
// waits keeps the old offsets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class IResourceSource;

// Scramble key of the member names (registry value KIDOKU_KEY overrides it).
inline constexpr char kDefaultKidokuKey[] = "kdk4";

// The statements of the loaded script, by index.
class IStatementList {
  public:
    virtual ~IStatementList() = default;
    virtual int StatementCount() const = 0;
    // Shift-JIS text of statement index, 0 <= index < StatementCount().
    virtual std::string_view StatementText(int index) const = 0;
};

// Adapter over a plain list of statement texts.
class VectorStatementList : public IStatementList {
  public:
    explicit VectorStatementList(const std::vector<std::string>& statements)
        : m_Statements(statements) {}
    int StatementCount() const override { return static_cast<int>(m_Statements.size()); }
    std::string_view StatementText(int index) const override { return m_Statements[index]; }

  private:
    const std::vector<std::string>& m_Statements;
};

class ReadTextTracker {
  public:
    static constexpr int kNameSize = 32;
    static constexpr std::size_t kSpareBytes = 100000;

    explicit ReadTextTracker(std::string installDir = {}, std::string key = kDefaultKidokuKey);

    void SetInstallDir(const std::string& installDir) { m_InstallDir = installDir; }
    // The key must be 4 bytes; anything else keeps the default with a log line.
    void SetKey(const std::string& key);
    const std::string& Key() const { return m_Key; }
    // <installDir>/sys/kidoku.dat
    std::string FilePath() const;

    // Start-up: reads the file. Missing: Create. Damaged (counts or offsets
    // that do not fit its size, names without their NUL): kept as
    // "kidoku.dat.bad", logged, and Create. 1 when a block is loaded.
    int Load(IResourceSource& script, const std::vector<std::string>& members);
    // Builds a fresh zeroed block for the members of the script archive (in
    // archive order) and writes it at once. 1 on success.
    int Create(IResourceSource& script, const std::vector<std::string>& members);
    // Writes the whole block atomically, names scrambled. A failure is logged
    // and otherwise ignored (the marks of this run are lost). 1 when written.
    int Save();

    // Index of the member whose stored name has the same length and equals
    // the name ignoring case; -1 with a message when there is none. 0 with a
    // message when no block is loaded.
    int RecordNumber(const char* scriptName);
    // Number of statements 0..k that begin with "<KW>"; -1 when one of them
    // begins with "#" (end of scenario).
    static int KeyWaitNumber(const IStatementList& statements, int k);
    static int KeyWaitNumber(const std::vector<std::string>& statements, int k);

    // Flag byte of (record, number); 0 for a pair outside the block. Both
    // show a message when no block is loaded.
    int GetFlag(int record, int number);
    void SetFlag(int record, int number, std::uint8_t value);

    // The step at each click wait; k is the index of the statement after it.
    // Returns the page's read flag (also kept as PageRead()) and marks the
    // page read. A wait without a flag of its own (record or number -1, or a
    // number 0 of a wait before the script's first counted one) reads as
    // unread and marks nothing.
    int AtKeyWait(const char* scriptName, const IStatementList& statements, int k);
    int AtKeyWait(const char* scriptName, const std::vector<std::string>& statements, int k);
    int PageRead() const { return m_PageRead; }

    bool IsLoaded() const { return !m_Data.empty(); }
    int MemberCount() const { return m_Count; }
    std::size_t Size() const { return m_Data.size(); }
    // Stored (plain) name of a record; empty outside the table.
    std::string MemberName(int record) const;
    // Offset of a record's flag block within the flag area; -1 outside the table.
    std::int32_t BlockOffset(int record) const;
    // The bytes as they go to disk (names scrambled).
    std::vector<std::uint8_t> FileBytes() const;

    // "<KW>" commands of a script text: every '<' opens a command whose name
    // runs to the next '>', and exactly "KW" counts. Steps whole Shift-JIS
    // characters.
    static int CountKeyWaits(const std::uint8_t* text, std::size_t size);

  private:
    std::size_t FlagAreaStart() const { return 4 + 36 * static_cast<std::size_t>(m_Count); }
    // Index into m_Data of the flag, or 0 when the pair is outside the block.
    std::size_t FlagIndex(int record, int number) const;
    void Scramble(std::uint8_t* names, std::size_t size, int direction) const;
    // Checks a file image; on success keeps it (names unscrambled).
    bool Adopt(std::vector<std::uint8_t>& bytes, std::string& why);
    // True when some script of the archive has a record (or there are no
    // scripts to look for): a name table that knows none of them is damage.
    bool SharesAScript(const std::vector<std::string>& members) const;

    std::string m_InstallDir;
    std::string m_Key;
    std::vector<std::uint8_t> m_Data;  // the file image, names plain
    int m_Count = 0;                   // N
    int m_PageRead = 0;
    std::set<std::string> m_NotFoundReported;  // names whose box has been shown
    bool m_NotLoadedShown = false;
    void NotLoaded();
};
