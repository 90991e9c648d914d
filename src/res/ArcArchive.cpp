/*
 * Loads, reads and builds archives of named members whose index is masked with a repeating key.
 * Opening from a path or from memory resets the state and ends in LoadIndex, which fills a list of
 * all entries and a map of the accepted ones by folded name. Reads by name go through that map,
 * fetch their bytes with ReadRange and copy or decode them; the cache serves only compressed
 * archives. The key must be set before opening, because the index is unmasked just once, at load.
 * The writer gathers members first and computes the whole layout in Build.
 */
#include "res/ArcArchive.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/ErrorLog.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Window.h"
#include "res/Lzss.h"

namespace {

// Assembling by shifts makes the result independent of host byte order and alignment: 2C 01 00 00
// gives 300. Each byte is widened first, since shifting a promoted int by 24 could reach the sign
// bit.
std::uint32_t GetU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::string LogName(const std::string& sjis) { return platform::ToUtf8(sjis); }

}  // namespace

std::string FoldArcName(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        // A trail byte may lie in the range of A to Z. Folding it would change the character: 83
        // 41 would become 83 61. A lead byte at the very end just steps i past the size and ends
        // the loop.
        if (platform::IsSjisLead(c)) {
            ++i;  // the trail byte is never folded
        } else if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        }
    }
    return out;
}

// Must fold exactly as FoldArcName does: LoadIndex builds the map keys with this one and Find
// looks them up with the other. The capacity bound matters because a 32-byte name may have no NUL.
void FoldArcNameInPlace(char* name, std::size_t capacity) {
    for (std::size_t i = 0; i < capacity && name[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (platform::IsSjisLead(c)) {
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            name[i] = static_cast<char>(c + 32);
        }
    }
}

void UnscrambleArcIndex(std::uint8_t* data, std::size_t size, std::string_view key) {
    // Also keeps i % k below from dividing by zero.
    if (key.empty()) return;
    const std::size_t k = key.size();
    // The key runs on across entry borders: with a 7-byte key, entry 1 starts at key byte 44 % 7 =
    // 2, so an entry cannot be unmasked on its own from key byte 0. Sums wrap at 256: F0 + 56
    // gives 46.
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(data[i] + static_cast<std::uint8_t>(key[i % k]));
}

// Exact inverse of UnscrambleArcIndex, also modulo 256: 46 - 56 gives F0 again.
void ScrambleArcIndex(std::uint8_t* data, std::size_t size, std::string_view key) {
    if (key.empty()) return;
    const std::size_t k = key.size();
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(data[i] - static_cast<std::uint8_t>(key[i % k]));
}

// ---------------------------------------------------------------------------
// ArcArchive

void ArcArchive::SetKey(const char* key) {
    // Null counts as an empty key. An index already loaded is not redone, so a new key matters
    // only from the next open.
    m_Key.assign(key ? key : "");
    if (m_Key.size() > 255) m_Key.resize(255);
}

void ArcArchive::ShowMissing() const {
    platform::ShowMessageBox(m_Path + "ファイルが見当たりません\n", "", MB_OK);
}

bool ArcArchive::SourceExists() const { return m_Image || platform::FileExists(m_Path); }

// The one place that knows whether bytes come from the memory image or the file; the code above it
// works the same for both.
bool ArcArchive::ReadRange(std::uint64_t offset, void* dst, std::size_t size) {
    if (m_Image) {
        const auto& img = *m_Image;
        // Written as a subtraction so that offset + size cannot overflow. In an image of 100
        // bytes, offset 90 with size 20 fails because 20 > 10.
        if (offset > img.size() || size > img.size() - offset) return false;
        if (size) std::memcpy(dst, img.data() + offset, size);
        return true;
    }
    // An empty range succeeds without touching the file, as happens for the index of an archive
    // with no entries.
    if (size == 0) return true;
    return platform::ReadFileRange(m_Path, offset, dst, size);
}

int ArcArchive::Open(const char* path) {
    // Dropping the image switches ReadRange back to the file. All the old state is cleared before
    // the first check, so a failed open leaves the archive closed and empty.
    m_Image.reset();
    m_Path.assign(path ? path : "");
    m_Open = 0;
    m_Index.clear();
    m_Entries.clear();
    m_Count = 0;
    m_Compressed = 0;
    std::int64_t size = platform::FileSize(m_Path);
    if (size < 0) {
        ShowMissing();
        return 0;
    }
    return LoadIndex(static_cast<std::uint64_t>(size));
}

int ArcArchive::OpenMemory(std::vector<std::uint8_t> image, const char* label) {
    m_Path.assign(label ? label : "");
    m_Open = 0;
    m_Index.clear();
    m_Entries.clear();
    m_Count = 0;
    m_Compressed = 0;
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(image));
    // Must be set before LoadIndex, which reads through it. The size is taken from shared because
    // image has been moved from.
    m_Image = shared;
    return LoadIndex(shared->size());
}

int ArcArchive::LoadIndex(std::uint64_t fileSize) {
    // Kept for ReadInto, which checks entry bounds against the size seen at opening.
    m_FileSize = fileSize;
    const std::string logPath = m_Path;
    std::uint8_t header[kArcHeaderSize];
    // The size test also guards the subtraction of the header size further down, which would wrap
    // for a shorter file.
    if (fileSize < kArcHeaderSize || !ReadRange(0, header, sizeof(header))) {
        ErrorLog().Printf("ArcArchive::Open %s: file too short for the header", logPath.c_str());
        return 0;
    }
    std::uint32_t count = GetU32(header);
    std::uint32_t flag = GetU32(header + 4);
    // Computed in 64 bits, since a large count times 44 would wrap in 32 and pass the check. A
    // file of 100 bytes has 92 left after the header: 2 entries (88) fit, 3 (132) do not.
    std::uint64_t indexBytes = std::uint64_t(count) * kArcEntrySize;
    if (indexBytes > fileSize - kArcHeaderSize) {
        ErrorLog().Printf("ArcArchive::Open %s: %u entries do not fit a file of %llu bytes",
                          logPath.c_str(), count, static_cast<unsigned long long>(fileSize));
        return 0;
    }
    std::vector<std::uint8_t> index;
    try {
        index.resize(static_cast<std::size_t>(indexBytes));
    } catch (const std::bad_alloc&) {
        ErrorLog().Printf("ArcArchive::Open %s: no memory for the index", logPath.c_str());
        return 0;
    }
    if (!ReadRange(kArcHeaderSize, index.data(), index.size())) {
        ErrorLog().Printf("ArcArchive::Open %s: index cannot be read", logPath.c_str());
        return 0;
    }
    UnscrambleArcIndex(index.data(), index.size(), m_Key);

    m_Compressed = flag;
    m_Count = count;
    m_Entries.reserve(count);
    constexpr std::uint32_t kRefusedLinesLogged = 10;
    std::uint32_t refused = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = index.data() + std::size_t(i) * kArcEntrySize;
        EntryInfo info{};
        std::memcpy(info.entry.name, p, kArcNameSize);
        info.entry.size = GetU32(p + 32);
        info.entry.storedSize = GetU32(p + 36);
        info.entry.offset = GetU32(p + 40);
        info.number = i;
        info.name.assign(info.entry.name, strnlen(info.entry.name, kArcNameSize));
        const ArcIndexEntry& e = info.entry;
        // Absent entries skip the checks, as their offset and size are not used. They still enter
        // the map, and Find hides them.
        if (e.storedSize != 0) {
            // The sum needs 64 bits: offset FFFFFFF0 plus 20 hex would wrap to 10 hex and look
            // valid.
            if (std::uint64_t(e.offset) + e.storedSize > fileSize) {
                info.problem = "data lies past the end of the file";
            } else if (e.size > kArcMaxEntrySize) {
                info.problem = "size over the 512 MiB limit";
            }
        }
        if (!info.problem.empty()) {
            // The first few are told one by one; a count that covers garbage
            // would otherwise write a line for every one of millions.
            if (++refused <= kRefusedLinesLogged) {
                ErrorLog().Printf(
                    "ArcArchive::Open %s: entry %u \"%s\" refused: %s (size %u, stored %u, "
                    "offset %u)",
                    logPath.c_str(), i, LogName(info.name).c_str(), info.problem.c_str(), e.size,
                    e.storedSize, e.offset);
            }
        } else {
            // The folded name is the key; a name of 32 bytes without NUL is
            // taken as those 32 bytes.
            Indexed ix;
            ix.entry = e;
            FoldArcNameInPlace(ix.entry.name, kArcNameSize);
            ix.number = i;
            // When two accepted entries fold to the same name, the later one replaces the earlier
            // here, while m_Entries keeps both.
            m_Index[std::string(ix.entry.name, strnlen(ix.entry.name, kArcNameSize))] = ix;
        }
        // Comes last because e refers into info, which is moved from here.
        m_Entries.push_back(std::move(info));
    }
    if (refused > kRefusedLinesLogged) {
        ErrorLog().Printf(
            "ArcArchive::Open %s: %u of %u entries refused in all (%u more not listed)",
            logPath.c_str(), refused, count, refused - kRefusedLinesLogged);
    }
    // Set only after the whole index is in, so each early return above leaves the archive closed.
    m_Open = 1;
    return 1;
}

// The pointer leads into m_Index and dies when the next open clears the map.
const ArcIndexEntry* ArcArchive::Find(const char* name) const {
    if (!name) return nullptr;
    auto it = m_Index.find(FoldArcName(name));
    if (it == m_Index.end() || it->second.entry.storedSize == 0) return nullptr;
    return &it->second.entry;
}

// out is written on failure too, as 0. An empty member also gives 0, so only the result tells the
// two apart.
int ArcArchive::GetSize(const char* name, std::uint32_t& out) {
    const ArcIndexEntry* e = Find(name);
    out = e ? e->size : 0;
    return e ? 1 : 0;
}

ArcArchive::ReadStatus ArcArchive::ReadInto(const ArcIndexEntry& e, const std::string& folded,
                                            std::uint8_t* buffer, std::string* problem,
                                            bool useCache) {
    // Lets each failure return its status and fill in the reason in one statement; problem may be
    // null.
    auto fail = [&](ReadStatus st, const std::string& why) {
        if (problem) *problem = why;
        return st;
    };
    // These checks repeat those of LoadIndex because ReadEntry takes a record from its caller, who
    // may pass a refused one out of Entries().
    if (e.storedSize == 0) return fail(kReadNotFound, "absent (stored size 0)");
    if (e.size > kArcMaxEntrySize) return fail(kReadDamaged, "size over the 512 MiB limit");
    if (std::uint64_t(e.offset) + e.storedSize > m_FileSize)
        return fail(kReadDamaged, "data lies past the end of the file");
    if (!m_Compressed) {
        // Stored entries go straight into the caller's buffer; never more
        // than the entry size the caller allocated.
        std::uint32_t n = e.storedSize < e.size ? e.storedSize : e.size;
        if (!ReadRange(e.offset, buffer, n)) return fail(kReadIoError, "data cannot be read");
        // The available bytes are already in the buffer by now: size 100 with 60 stored copies 60,
        // then reports damage. Stored bytes beyond the entry size are ignored.
        if (e.storedSize < e.size) return fail(kReadDamaged, "stored data shorter than the entry");
        return kReadOk;
    }
    std::vector<std::uint8_t> stored;
    try {
        stored.resize(e.storedSize);
    } catch (const std::bad_alloc&) {
        return fail(kReadIoError, "no memory for the stored data");
    }
    // Done before the cache is asked, so a hit saves the decoding but not the file read, and an
    // unreadable file fails even for a cached entry.
    if (!ReadRange(e.offset, stored.data(), stored.size()))
        return fail(kReadIoError, "data cannot be read");
    if (useCache) {
        // Find gives the item number plus one, so 0 can mean a miss.
        if (int item = m_Cache.Find(folded.c_str())) {
            m_Cache.CopyOut(item - 1, buffer, e.size);
            return kReadOk;
        }
    }
    lzss::DecodeResult r = lzss::Decode(stored.data(), stored.size(), buffer, e.size);
    if (!r.complete) {
        return fail(kReadDamaged, "compressed data ends after " + std::to_string(r.written) +
                                      " of " + std::to_string(e.size) + " bytes");
    }
    // Reached only after a complete decode, so partial data does not enter the cache.
    if (useCache) m_Cache.Insert(folded.c_str(), buffer, e.size);
    return kReadOk;
}

int ArcArchive::Read(const char* name, void* buffer) {
    if (!name) return 0;
    std::string folded = FoldArcName(name);
    const ArcIndexEntry* e = Find(name);
    if (!e) return 0;
    // Asked first so that a vanished file brings up the message box instead of a logged read
    // error.
    if (!SourceExists()) {
        ShowMissing();
        return 0;
    }
    std::string problem;
    ReadStatus st = ReadInto(*e, folded, static_cast<std::uint8_t*>(buffer), &problem, true);
    if (st != kReadOk) {
        ErrorLog().Printf("ArcArchive::Read %s: \"%s\" %s", m_Path.c_str(), LogName(name).c_str(),
                          problem.c_str());
        return 0;
    }
    return 1;
}

ArcArchive::ReadStatus ArcArchive::ReadEntry(const ArcIndexEntry& entry,
                                             std::vector<std::uint8_t>& out, std::string* problem) {
    out.clear();
    if (entry.storedSize == 0) {
        if (problem) *problem = "absent (stored size 0)";
        return kReadNotFound;
    }
    // Tested before the resize, so a garbage size cannot ask for up to 4 GiB.
    if (entry.size > kArcMaxEntrySize) {
        if (problem) *problem = "size over the 512 MiB limit";
        return kReadDamaged;
    }
    try {
        out.resize(entry.size);
    } catch (const std::bad_alloc&) {
        if (problem) *problem = "no memory for the entry";
        return kReadIoError;
    }
    std::string folded(entry.name, strnlen(entry.name, kArcNameSize));
    // Goes round the cache, which is looked up by folded name alone: two records with the same
    // folded name could otherwise get each other's data. If this fails, out keeps its full size
    // and may be partly filled, so use it only on kReadOk.
    return ReadInto(entry, FoldArcName(folded), out.data(), problem, false);
}

// ---------------------------------------------------------------------------
// ArcWriter

bool ArcWriter::Add(std::string_view name, std::vector<std::uint8_t> data) {
    // 31 bytes at most, which leaves room for the NUL in the 32-byte field.
    if (name.empty() || name.size() >= kArcNameSize) {
        m_Error = "name must be 1 to 31 bytes in Shift-JIS: \"" + platform::ToUtf8(name) + "\"";
        return false;
    }
    // The name would be cut at the NUL when the archive is loaded.
    if (name.find('\0') != std::string_view::npos) {
        m_Error = "name contains a NUL byte";
        return false;
    }
    if (data.size() > kArcMaxEntrySize) {
        m_Error = "member larger than 512 MiB: \"" + platform::ToUtf8(name) + "\"";
        return false;
    }
    std::string folded = FoldArcName(name);
    // Folded names must be unique, because on loading one of the two members would replace the
    // other in the map.
    if (m_Folded.count(folded)) {
        m_Error = "two members with the same name (letter case is ignored): \"" +
                  platform::ToUtf8(name) + "\"";
        return false;
    }
    m_Folded[folded] = m_Members.size();
    m_Members.push_back(Member{std::string(name), std::move(data)});
    return true;
}

// Works in two passes: the first fixes stored sizes and offsets and fills the index, the second
// copies the data in the same order.
bool ArcWriter::Build(std::vector<std::uint8_t>& out) {
    out.clear();
    const std::size_t n = m_Members.size();
    // Zero filling supplies the NUL and padding after each name, as only the name's own bytes are
    // copied in.
    std::vector<std::uint8_t> index(n * kArcEntrySize, 0);
    // Data starts right behind the index: with 2 members at 8 + 88 = 96.
    std::uint64_t offset = kArcHeaderSize + index.size();
    std::vector<std::vector<std::uint8_t>> stored(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Member& m = m_Members[i];
        if (m_Compressed) stored[i] = lzss::Encode(m.data.data(), m.data.size());
        // An empty member still needs a non-zero stored size to be present:
        // one flag byte decodes to nothing.
        std::size_t storedSize = m_Compressed ? stored[i].size() : m.data.size();
        if (storedSize == 0) {
            stored[i].assign(1, 0);
            storedSize = 1;
        }
        // Tests the end of the member, so every offset and the total size fit in 32 bits.
        if (offset + storedSize > 0xFFFFFFFFull) {
            m_Error = "archive larger than 4 GiB";
            return false;
        }
        std::uint8_t* p = index.data() + i * kArcEntrySize;
        std::memcpy(p, m.name.data(), m.name.size());
        PutU32(p + 32, static_cast<std::uint32_t>(m.data.size()));
        PutU32(p + 36, static_cast<std::uint32_t>(storedSize));
        PutU32(p + 40, static_cast<std::uint32_t>(offset));
        offset += storedSize;
    }
    // Only once all records are filled in, and over the whole index in one call, so that the key
    // position matches the one used on loading.
    ScrambleArcIndex(index.data(), index.size(), m_Key);
    // After the loop offset stands at the end of the last member, which is the size of the file.
    out.resize(static_cast<std::size_t>(offset));
    PutU32(out.data(), static_cast<std::uint32_t>(n));
    PutU32(out.data() + 4, m_Compressed ? 1u : 0u);
    if (!index.empty()) std::memcpy(out.data() + kArcHeaderSize, index.data(), index.size());
    std::size_t at = kArcHeaderSize + index.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Has to pick the same bytes whose size was counted in the first pass, or the data would
        // drift from the offsets. An empty uncompressed member takes its one filler byte from
        // stored.
        const std::vector<std::uint8_t>& src =
            (m_Compressed || m_Members[i].data.empty()) ? stored[i] : m_Members[i].data;
        if (!src.empty()) std::memcpy(out.data() + at, src.data(), src.size());
        at += src.size();
    }
    return true;
}

bool ArcWriter::Write(const std::string& path) {
    std::vector<std::uint8_t> image;
    // Nothing is written when Build fails, and m_Error then keeps the reason Build gave.
    if (!Build(image)) return false;
    if (!platform::WriteFileAtomic(path, image.data(), image.size())) {
        m_Error = "cannot write " + path;
        return false;
    }
    return true;
}
