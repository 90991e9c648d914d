/*
 * Feeds a Vorbis decoder from a byte array and hands out its PCM in the amounts the caller asks
 * for. Open gives the decoder this object, whose SourceRead, SourceSeek and SourceTell then act as
 * a file over m_Data and m_Pos. Read cuts decoded blocks of up to 4096 bytes to the requested
 * length and keeps the surplus in m_Carry for the next call, while DecodeAll bypasses the carry
 * and collects blocks until the end. The three source callbacks take no lock, because the decoder
 * calls made here already hold m_Cs.
 */
#include "sound/OggVorbis.h"

#include <algorithm>
#include <cstring>

#include "core/ErrorLog.h"

bool COggVorbis::Test(const std::uint8_t* data, std::size_t size) {
    return data && size >= 4 && std::memcmp(data, "OggS", 4) == 0;
}

bool COggVorbis::Open(const std::uint8_t* data, std::size_t size, bool copy) {
    Close();
    CriticalSectionLock lock(m_Cs);
    if (!Test(data, size)) return false;
    if (copy) {
        m_Own.assign(data, data + size);
        m_Data = m_Own.data();
    } else {
        m_Data = data;
    }
    // Bytes, size and position must be set before m_Vf.Open, which reads the stream through the
    // callbacks of this object.
    m_Size = size;
    m_Pos = 0;
    if (!m_Vf.Open(this)) {
        m_Own.clear();
        m_Data = nullptr;
        m_Size = 0;
        return false;
    }
    m_Format = platform::AudioFormat{m_Vf.Channels(), m_Vf.Rate(), 16};
    std::int64_t total = m_Vf.PcmTotal();
    // The total counts frames, so 44100 frames of 16-bit stereo give 44100 x 4 = 176400 bytes.
    m_TotalBytes = total > 0 ? static_cast<std::uint64_t>(total) * m_Format.BlockAlign() : 0;
    m_CarryFill = 0;
    m_Open = true;
    return true;
}

void COggVorbis::Close() {
    CriticalSectionLock lock(m_Cs);
    // The decoder is closed while its bytes still exist, since it reaches them through this
    // object.
    m_Vf.Close();
    m_Open = false;
    m_Own.clear();
    m_Own.shrink_to_fit();
    m_Data = nullptr;
    m_Size = m_Pos = 0;
    m_CarryFill = 0;
    m_TotalBytes = 0;
}

// Works like fread: whole items are counted, but m_Pos moves by bytes. With size 4, count 3 and 10
// bytes left, 10 bytes are copied and consumed and 2 is returned.
std::size_t COggVorbis::SourceRead(void* dst, std::size_t size, std::size_t count) {
    if (size == 0) return 0;
    std::size_t want = size * count;
    std::size_t n = std::min(want, m_Size - m_Pos);
    std::memcpy(dst, m_Data + m_Pos, n);
    m_Pos += n;
    return n / size;
}

int COggVorbis::SourceSeek(std::int64_t offset, int origin) {
    std::int64_t target;
    switch (origin) {
        case 0:
            target = offset;
            break;
        case 1:
            target = static_cast<std::int64_t>(m_Pos) + offset;
            break;
        case 2:
            target = static_cast<std::int64_t>(m_Size) + offset;
            break;
        default:
            ErrorLog().Printf("COggVorbis::fseek_memoryで無効なorigin");
            m_Pos = 0;
            return 0;
    }
    // A target before the start fails and leaves m_Pos where it was.
    if (target < 0) return -1;
    // Past the end reads nothing; keep the position inside the bytes.
    m_Pos = static_cast<std::size_t>(std::min<std::int64_t>(target, m_Size));
    return 0;
}

long COggVorbis::SourceTell() { return static_cast<long>(m_Pos); }

int COggVorbis::Read(std::uint8_t* dst, std::uint32_t n, int loop) {
    CriticalSectionLock lock(m_Cs);
    if (!m_Open) {
        std::memset(dst, 0, n);
        return 99;
    }
    if (m_CarryFill >= n) {
        std::memcpy(dst, m_Carry, n);
        // The rest moves to the front so that the carry is always read from index 0: with 3000
        // bytes held and n = 1000, 2000 remain. The ranges may overlap, hence memmove.
        std::memmove(m_Carry, m_Carry + n, m_CarryFill - n);
        m_CarryFill -= n;
        return 0;
    }
    std::uint32_t done = static_cast<std::uint32_t>(m_CarryFill);
    std::memcpy(dst, m_Carry, m_CarryFill);
    m_CarryFill = 0;
    std::uint8_t chunk[kCarrySize];
    int badReads = 0;
    // Starts true so that a call beginning exactly at the end may still seek back. A second end
    // with nothing decoded in between falls through to silence instead of looping forever.
    bool producedSinceSeek = true;  // false right after a loop seek
    while (done < n) {
        long got = m_Vf.Read(chunk, static_cast<int>(kCarrySize));
        // The count covers the whole call: 256 errors are skipped and the 257th is handled as the
        // end of the stream.
        if (got < 0) {
            // A hole or a damaged page: skip it, but not forever.
            if (++badReads > 256)
                got = 0;
            else
                continue;
        }
        if (got == 0) {
            // End of the stream (a stream that never yields anything cannot loop).
            if (loop && producedSinceSeek && m_Vf.PcmSeek(0)) {
                producedSinceSeek = false;
                continue;
            }
            std::memset(dst + done, 0, n - done);
            return 99;
        }
        producedSinceSeek = true;
        std::uint32_t take = std::min<std::uint32_t>(static_cast<std::uint32_t>(got), n - done);
        std::memcpy(dst + done, chunk, take);
        done += take;
        // Only the last block of a call can leave a surplus. With 1000 bytes still wanted and 4096
        // decoded, 3096 go to the carry; at least one byte was taken, so the surplus fits.
        if (take < static_cast<std::uint32_t>(got)) {
            m_CarryFill = static_cast<std::size_t>(got) - take;
            std::memcpy(m_Carry, chunk + take, m_CarryFill);
        }
    }
    return 1;
}

void COggVorbis::Rewind() {
    CriticalSectionLock lock(m_Cs);
    m_CarryFill = 0;
    if (m_Open) m_Vf.TimeSeek(0.0);
}

// Decodes from the decoder's current position and ignores the carry, so the whole stream comes out
// only right after Open or Rewind.
bool COggVorbis::DecodeAll(std::vector<std::uint8_t>& pcm, std::size_t maxBytes) {
    CriticalSectionLock lock(m_Cs);
    pcm.clear();
    if (!m_Open) return false;
    if (m_TotalBytes > 0 && m_TotalBytes <= maxBytes) pcm.reserve(m_TotalBytes);
    std::uint8_t chunk[kCarrySize];
    int badReads = 0;
    for (;;) {
        long got = m_Vf.Read(chunk, static_cast<int>(kCarrySize));
        if (got < 0) {
            if (++badReads > 256) break;
            continue;
        }
        if (got == 0) break;
        // A block that would cross the limit is dropped whole, and what was collected before it
        // still counts as success.
        if (pcm.size() + static_cast<std::size_t>(got) > maxBytes) {
            ErrorLog().Printf("COggVorbis::DecodeAll 長すぎるので切り詰めます");
            break;
        }
        pcm.insert(pcm.end(), chunk, chunk + got);
    }
    return !pcm.empty();
}
