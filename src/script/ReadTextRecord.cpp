/*
 * Keeps the read marks as one file image in m_Data and finds names, offsets and flags by computing
 * positions in it. Load reads the file and lets Adopt check it and unscramble its names; if the
 * file is absent or refused, Create counts the key waits of the archive's scripts, lays out a
 * zeroed image and calls Save. From then on AtKeyWait turns a script name into a record and a
 * statement index into a number, then tests and sets that flag byte. Names stay plain in memory,
 * and FileBytes scrambles a copy for Save. Flags set by AtKeyWait reach the disk only through
 * Save.
 */
#include "script/ReadTextRecord.h"

#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Window.h"
#include "platform/WinTypes.h"

// GetInt32 and PutInt32 copy the bytes as they lie, so the host's byte order has to be that of the
// file.
static_assert(std::endian::native == std::endian::little, "kidoku.dat is little-endian");

namespace {

const char* const kLoadNoMemoryText = "既読情報展開用の領域が確保できません";
const char* const kCreateNoMemoryText = "既読情報生成用の領域が確保できません";
const char* const kMemberUnreadableText = "既読情報がありません";
const char* const kCountNoMemoryText = "既読領域が確保できませんでした";
const char* const kNameNotFoundText = "既読ファイル名が検索できませんでした";
const char* const kNotLoadedText = "既読情報が設定されていません";

// Far beyond any real record (a few hundred scripts with some thousand waits
// each); a bigger file is damage, not data.
constexpr std::int64_t kMaxFileSize = 64 * 1024 * 1024;

void ErrorBox(const char* textUtf8) {
    platform::ShowMessageBox(textUtf8, "ERROR", MB_OK | MB_ICONERROR);
}

// Copies the bytes out, because reading a byte buffer through an int32 pointer would break the
// aliasing and alignment rules.
std::int32_t GetInt32(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void PutInt32(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }

unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Equal ignoring the case of ASCII letters. Stepping whole Shift-JIS
// characters keeps a trail byte from being folded like a letter.
bool EqualNoCase(const char* a, const char* b, size_t n) {
    size_t i = 0;
    while (i < n) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        // Both bytes of a character must match without folding. A lead byte left alone at the end
        // goes on to the single-byte test below, where FoldAscii does not change it.
        if (platform::IsSjisLead(ca) && i + 1 < n) {
            if (ca != cb || a[i + 1] != b[i + 1]) return false;
            i += 2;
            continue;
        }
        if (FoldAscii(ca) != FoldAscii(cb)) return false;
        ++i;
    }
    return true;
}

// A member name as an archive holds it: not empty, no control bytes, whole
// Shift-JIS characters. Names unscrambled with the wrong key or overwritten
// by garbage fail this almost always.
bool IsPlausibleName(const std::uint8_t* name, std::size_t len) {
    if (len == 0) return false;
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned char c = name[i];
        if (c < 0x20 || c == 0x7F) return false;
        if (platform::IsSjisLead(c)) {
            if (i + 1 >= len) return false;
            // Taking the trail byte here with ++i keeps it from being judged as a character of its
            // own in the next round.
            const unsigned char t = name[++i];
            if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
        } else if (c >= 0x80 && !(c >= 0xA1 && c <= 0xDF)) {
            return false;  // neither ASCII, a half-width kana nor a lead byte
        }
    }
    return true;
}

// Tells the members that are not scripts: Create leaves their count at 0, and SharesAScript passes
// over them.
bool EndsWithCsv(const std::string& name) {
    if (name.size() < 4) return false;
    return EqualNoCase(name.c_str() + name.size() - 4, ".csv", 4);
}

}  // namespace

ReadTextTracker::ReadTextTracker(std::string installDir, std::string key)
    : m_InstallDir(std::move(installDir)), m_Key(kDefaultKidokuKey) {
    // After this m_Key has exactly 4 bytes whatever the caller passed, which the index i % 4 in
    // Scramble relies on.
    SetKey(key);
}

void ReadTextTracker::SetKey(const std::string& key) {
    if (key.size() != 4) {
        ErrorLog().Printf("ReadTextTracker::SetKey key of %zu bytes ignored, \"%s\" used",
                          key.size(), kDefaultKidokuKey);
        m_Key = kDefaultKidokuKey;
        return;
    }
    m_Key = key;
}

std::string ReadTextTracker::FilePath() const {
    return platform::JoinPath(platform::JoinPath(m_InstallDir, "sys"), "kidoku.dat");
}

// Adds the key bytes for a positive direction and subtracts them otherwise. Both work modulo 256,
// so one undoes the other: 0xF0 + 0x6B gives 0x5B, and 0x5B - 0x6B gives 0xF0 again. As a name
// slot is 32 bytes, each name starts at key byte 0. The NUL padding is scrambled too, so a name's
// end can be searched only after unscrambling.
void ReadTextTracker::Scramble(std::uint8_t* names, std::size_t size, int direction) const {
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t k = static_cast<std::uint8_t>(m_Key[i % 4]);
        names[i] = static_cast<std::uint8_t>(direction > 0 ? names[i] + k : names[i] - k);
    }
}

// Scans text and commands alternately. "<KW>a<CR><KW>" gives 2, while "<If <KW>" gives 0, because
// the name opened by the first '<' is then "If <KW". The totals size the flag blocks in Create.
int ReadTextTracker::CountKeyWaits(const std::uint8_t* text, std::size_t size) {
    int count = 0;
    std::size_t i = 0;
    while (i < size) {
        unsigned char c = text[i];
        if (c != '<') {
            i += (platform::IsSjisLead(c) && i + 1 < size) ? 2 : 1;
            continue;
        }
        std::size_t nameStart = ++i;
        while (i < size && text[i] != '>') {
            i += (platform::IsSjisLead(text[i]) && i + 1 < size) ? 2 : 1;
        }
        if (i >= size) break;  // unterminated command: not a key wait
        if (i - nameStart == 2 && text[nameStart] == 'K' && text[nameStart + 1] == 'W') ++count;
        ++i;  // the '>'
    }
    return count;
}

bool ReadTextTracker::Adopt(std::vector<std::uint8_t>& bytes, std::string& why) {
    const std::size_t size = bytes.size();
    if (size < 4) {
        why = "shorter than its count";
        return false;
    }
    const std::int32_t n = GetInt32(bytes.data());
    if (n < 0) {
        why = "negative member count";
        return false;
    }
    const std::size_t head = 4 + 36 * static_cast<std::size_t>(n);
    // The division is tested first, so head is at most size when the subtraction runs and cannot
    // wrap. With n = 2, head is 76 and the smallest accepted file has 100076 bytes.
    if (static_cast<std::size_t>(n) > (size - 4) / 36 || size - head < kSpareBytes) {
        why = "member count does not fit the size";
        return false;
    }
    // Every block must lie in the flag area with the spare bytes behind the
    // farthest one, as a file we made always has.
    const std::size_t area = size - head;
    const std::uint8_t* offsets = bytes.data() + 4 + 32 * static_cast<std::size_t>(n);
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t off = GetInt32(offsets + 4 * static_cast<std::size_t>(i));
        // area - kSpareBytes is T, the sum of all counts, and an offset equal to T is allowed:
        // Create gives it to members at the end of the archive that have no key waits.
        if (off < 0 || static_cast<std::size_t>(off) > area - kSpareBytes) {
            why = "block offset outside the flag area";
            return false;
        }
    }
    std::uint8_t* names = bytes.data() + 4;
    // This changes the caller's buffer, so after a refusal further down it no longer equals the
    // file. Load does not use it again in that case.
    Scramble(names, 32 * static_cast<std::size_t>(n), -1);
    for (std::int32_t i = 0; i < n; ++i) {
        const std::uint8_t* name = names + 32 * static_cast<std::size_t>(i);
        const void* end = std::memchr(name, 0, kNameSize);
        if (!end) {
            why = "member name without its end (wrong key?)";
            return false;
        }
        if (!IsPlausibleName(name, static_cast<const std::uint8_t*>(end) - name)) {
            why = "member name table damaged (wrong key?)";
            return false;
        }
    }
    m_Data = std::move(bytes);
    m_Count = n;
    return true;
}

int ReadTextTracker::Load(IResourceSource& script, const std::vector<std::string>& members) {
    // The earlier image is dropped first, so that a return of 0 leaves nothing loaded.
    m_Data.clear();
    m_Count = 0;
    const std::string path = FilePath();
    const std::int64_t fileSize = platform::FileSize(path);
    if (fileSize < 0) return Create(script, members);

    std::vector<std::uint8_t> bytes;
    std::string why;
    bool read = false;
    if (fileSize > kMaxFileSize) {
        why = "absurd size";
    } else {
        try {
            read = platform::ReadWholeFile(path, bytes);
        } catch (const std::bad_alloc&) {
            // Lack of memory says nothing against the file, so it is neither renamed nor rebuilt
            // here.
            ErrorBox(kLoadNoMemoryText);
            return 0;
        }
        if (!read) why = "cannot be read";
    }
    if (read && Adopt(bytes, why)) {
        if (SharesAScript(members)) return 1;
        why = "no member name of the script archive in its name table";
        m_Data.clear();
        m_Count = 0;
    }

    const std::string bad = path + ".bad";
    // The rename has to come before Create, whose Save writes to the same path and would replace
    // the old file.
    bool kept = platform::RenameFile(path, bad);
    ErrorLog().Printf("ReadTextTracker::Load %s damaged (%s, %lld bytes), %s, rebuilt",
                      path.c_str(), why.c_str(), static_cast<long long>(fileSize),
                      kept ? "kept as kidoku.dat.bad" : "could not be set aside");
    return Create(script, members);
}

int ReadTextTracker::Create(IResourceSource& script, const std::vector<std::string>& members) {
    m_Data.clear();
    m_Count = 0;
    // Keeps both n and the 36 n bytes of tables within the int32 range before anything is cast or
    // allocated.
    if (members.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 36)) {
        ErrorBox(kCreateNoMemoryText);
        return 0;
    }
    const std::int32_t n = static_cast<std::int32_t>(members.size());

    // Members that are skipped, unreadable or too big for memory keep the count 0. They still get
    // a name and an offset, so record numbers stay equal to archive positions.
    std::vector<std::int32_t> counts(members.size(), 0);
    std::size_t unreadable = 0;
    std::uint64_t total = 0;
    std::vector<std::uint8_t> text;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (EndsWithCsv(members[i])) continue;
        bool ok = false;
        try {
            ok = script.ReadAll(members[i].c_str(), text);
        } catch (const std::bad_alloc&) {
            ErrorBox(kCountNoMemoryText);
            continue;
        }
        if (!ok) {
            // One box for the first; a damaged archive may have hundreds.
            if (++unreadable == 1) {
                platform::ShowMessageBox(kMemberUnreadableText, platform::ToUtf8(members[i]),
                                         MB_OK | MB_ICONERROR);
            } else {
                ErrorLog().Printf("ReadTextTracker::Create %s: %s", kMemberUnreadableText,
                                  platform::ToUtf8(members[i]).c_str());
            }
            continue;
        }
        counts[i] = CountKeyWaits(text.data(), text.size());
        total += static_cast<std::uint64_t>(counts[i]);
    }
    // The last script's text is released before the image is allocated, so the two need not fit in
    // memory together.
    text.clear();
    text.shrink_to_fit();
    if (unreadable > 1)
        ErrorLog().Printf("ReadTextTracker::Create %zu archive members could not be read",
                          unreadable);

    // The sum is formed in 64 bits and checked before the narrowing below. The upper limit is the
    // one Load applies, so a file written here is not refused later for its size.
    const std::uint64_t size = total + 36ull * static_cast<std::uint64_t>(n) + kSpareBytes + 4;
    if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
        size > static_cast<std::uint64_t>(kMaxFileSize)) {
        ErrorBox(kCreateNoMemoryText);
        return 0;
    }
    std::vector<std::uint8_t> data;
    try {
        data.assign(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        ErrorBox(kCreateNoMemoryText);
        return 0;
    }

    PutInt32(data.data(), n);
    // Each offset is the sum of the counts before it: counts 3, 0, 2 give offsets 0, 3, 3 and T =
    // 5. The third member's flags are then bytes 4 and 5, and byte 5 already lies in the spare
    // bytes, which is why these must follow the last block.
    std::int32_t running = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::string& name = members[static_cast<std::size_t>(i)];
        std::memcpy(data.data() + 4 + 32 * static_cast<std::size_t>(i), name.data(),
                    name.size() < kNameSize ? name.size() : kNameSize - 1);
        PutInt32(
            data.data() + 4 + 32 * static_cast<std::size_t>(n) + 4 * static_cast<std::size_t>(i),
            running);
        running += counts[static_cast<std::size_t>(i)];
    }
    m_Data = std::move(data);
    m_Count = n;
    // The result is not used: if the file cannot be written, the image still serves for this run
    // and Create reports success.
    Save();
    return 1;
}

std::vector<std::uint8_t> ReadTextTracker::FileBytes() const {
    std::vector<std::uint8_t> out = m_Data;
    // Works on the copy, so m_Data keeps its plain names for RecordNumber. An empty image has no
    // name table at offset 4, hence the test.
    if (!out.empty()) Scramble(out.data() + 4, 32 * static_cast<std::size_t>(m_Count), +1);
    return out;
}

int ReadTextTracker::Save() {
    // Without this test a Save before a successful Load would replace the file with an empty one.
    if (m_Data.empty()) return 0;
    const std::string folder = platform::JoinPath(m_InstallDir, "sys");
    const std::string path = FilePath();
    std::vector<std::uint8_t> out = FileBytes();
    if (!platform::MakeDirectories(folder) ||
        !platform::WriteFileAtomic(path, out.data(), out.size())) {
        ErrorLog().Printf(
            "ReadTextTracker::Save cannot write %s, the read marks of this run are lost",
            path.c_str());
        return 0;
    }
    return 1;
}

std::string ReadTextTracker::MemberName(int record) const {
    if (record < 0 || record >= m_Count) return {};
    const char* p =
        reinterpret_cast<const char*>(m_Data.data() + 4 + 32 * static_cast<std::size_t>(record));
    const void* nul = std::memchr(p, 0, kNameSize);
    return std::string(p, nul ? static_cast<const char*>(nul) - p : kNameSize);
}

std::int32_t ReadTextTracker::BlockOffset(int record) const {
    if (record < 0 || record >= m_Count) return -1;
    return GetInt32(m_Data.data() + 4 + 32 * static_cast<std::size_t>(m_Count) +
                    4 * static_cast<std::size_t>(record));
}

void ReadTextTracker::NotLoaded() {
    // Every click wait asks; the player hears it once per run.
    if (m_NotLoadedShown) return;
    m_NotLoadedShown = true;
    ErrorBox(kNotLoadedText);
}

int ReadTextTracker::RecordNumber(const char* scriptName) {
    if (m_Data.empty()) {
        NotLoaded();
        return 0;
    }
    // A null name is treated as an empty one. Names of 32 bytes or more are not compared, since a
    // slot holds at most 31 bytes and the NUL.
    const std::size_t len = scriptName ? std::strlen(scriptName) : 0;
    if (len > 0 && len < kNameSize) {
        for (int i = 0; i < m_Count; ++i) {
            const char* stored =
                reinterpret_cast<const char*>(m_Data.data() + 4 + 32 * static_cast<std::size_t>(i));
            // The NUL at position len makes the lengths equal, so "ab" does not match a stored
            // "abc". If two records fit, the lower number wins.
            if (stored[len] == '\0' && std::memchr(stored, 0, len) == nullptr &&
                EqualNoCase(stored, scriptName, len)) {
                return i;
            }
        }
    }
    // One box per script name and run; a script that is not in the record
    // would otherwise ask at every click wait.
    const std::string name = scriptName ? scriptName : "";
    if (m_NotFoundReported.insert(name).second) {
        ErrorBox(kNameNotFoundText);
    } else {
        ErrorLog().Printf("ReadTextTracker: %s %s", kNameNotFoundText, name.c_str());
    }
    return -1;
}

bool ReadTextTracker::SharesAScript(const std::vector<std::string>& members) const {
    bool anyScript = false;
    for (const std::string& m : members) {
        // A name that does not fit a slot whole can never be matched, so it must not count as a
        // script that the table fails to know.
        if (EndsWithCsv(m) || m.empty() || m.size() >= kNameSize) continue;
        anyScript = true;
        for (int i = 0; i < m_Count; ++i) {
            const char* stored =
                reinterpret_cast<const char*>(m_Data.data() + 4 + 32 * static_cast<std::size_t>(i));
            if (stored[m.size()] == '\0' && EqualNoCase(stored, m.c_str(), m.size())) return true;
        }
    }
    // Without scripts to compare there is nothing to say against the file.
    return !anyScript;
}

int ReadTextTracker::KeyWaitNumber(const IStatementList& statements, int k) {
    // Statement k itself is counted, and a k past the end is cut to the last statement. For
    // "<KW>", "text", "<KW>" the result is 1 with k = 1 and 2 with k = 2. A negative k gives 0.
    // The numbers agree with the flag blocks only while the test for "<KW>" here and CountKeyWaits
    // accept the same form.
    const int last = k < statements.StatementCount() ? k : statements.StatementCount() - 1;
    int number = 0;
    for (int i = 0; i <= last; ++i) {
        std::string_view s = statements.StatementText(i);
        if (!s.empty() && s[0] == '#') return -1;
        if (s.substr(0, 4) == "<KW>") ++number;
    }
    return number;
}

int ReadTextTracker::KeyWaitNumber(const std::vector<std::string>& statements, int k) {
    return KeyWaitNumber(VectorStatementList(statements), k);
}

std::size_t ReadTextTracker::FlagIndex(int record, int number) const {
    if (record < 0 || record >= m_Count || number < 0) return 0;
    // 0 can stand for "no flag" because byte 0 of the image belongs to the member count. The
    // offset is not negative, as Adopt refuses such a file and Create only adds up counts.
    const std::size_t index = FlagAreaStart() + static_cast<std::size_t>(BlockOffset(record)) +
                              static_cast<std::size_t>(number);
    return index < m_Data.size() ? index : 0;
}

int ReadTextTracker::GetFlag(int record, int number) {
    if (m_Data.empty()) {
        NotLoaded();
        return 0;
    }
    const std::size_t index = FlagIndex(record, number);
    return index ? m_Data[index] : 0;
}

void ReadTextTracker::SetFlag(int record, int number, std::uint8_t value) {
    if (m_Data.empty()) {
        NotLoaded();
        return;
    }
    const std::size_t index = FlagIndex(record, number);
    if (index) m_Data[index] = value;
}

int ReadTextTracker::AtKeyWait(const char* scriptName, const IStatementList& statements, int k) {
    // Cleared before anything can return early, so PageRead() never shows the previous wait's
    // answer.
    m_PageRead = 0;
    const int record = RecordNumber(scriptName);
    // Without a block RecordNumber has already said so; one message per wait.
    if (m_Data.empty()) return 0;
    const int number = KeyWaitNumber(statements, k);
    // Number 0 belongs to a wait before the script's first counted one; its
    // byte is the previous script's last flag, so it is not ours to use.
    if (record < 0 || number <= 0) return 0;
    // Any value but 0 counts as read. The first visit returns 0 and sets the byte, and the next
    // visit to the same wait returns 1.
    if (GetFlag(record, number)) {
        m_PageRead = 1;
    } else {
        SetFlag(record, number, 1);
    }
    return m_PageRead;
}

int ReadTextTracker::AtKeyWait(const char* scriptName, const std::vector<std::string>& statements,
                               int k) {
    return AtKeyWait(scriptName, VectorStatementList(statements), k);
}
