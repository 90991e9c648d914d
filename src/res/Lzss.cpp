#include "res/Lzss.h"

#include <cstring>

namespace lzss {
namespace {

constexpr std::size_t kRingMask = kRingSize - 1;

template <std::size_t N>
inline void CopyFixed(std::uint8_t* d, const std::uint8_t* s) {
    std::memcpy(d, s, N);
}
// The same for ranges that may overlap: all N bytes are read before any is
// written (one load and one store once compiled).
template <std::size_t N>
inline void CopyThrough(std::uint8_t* d, const std::uint8_t* s) {
    std::uint8_t t[N];
    std::memcpy(t, s, N);
    std::memcpy(d, t, N);
}

// Copies one match of exactly len bytes to dst[out..], taken from dist bytes
// back. Bytes before the start of the output are the ring's initial zeros.
inline void CopyMatch(std::uint8_t* dst, std::size_t out, std::size_t dist, std::size_t len) {
    std::uint8_t* d = dst + out;
    if (dist > out) {
        for (std::size_t k = 0; k < len; ++k) {
            std::size_t at = out + k;
            d[k] = at < dist ? 0 : dst[at - dist];
        }
        return;
    }
    const std::uint8_t* s = d - dist;
    if (dist >= len) {
        // Source and destination do not overlap: two fixed-size copies that
        // overlap each other cover any length without touching d[len].
        if (len >= 16) {
            CopyFixed<16>(d, s);
            CopyFixed<16>(d + len - 16, s + len - 16);
        } else if (len >= 8) {
            CopyFixed<8>(d, s);
            CopyFixed<8>(d + len - 8, s + len - 8);
        } else if (len >= 4) {
            CopyFixed<4>(d, s);
            CopyFixed<4>(d + len - 4, s + len - 4);
        } else if (len >= 2) {
            CopyFixed<2>(d, s);
            CopyFixed<2>(d + len - 2, s + len - 2);
        } else if (len == 1) {
            d[0] = s[0];
        }
    } else if (dist == 1) {
        std::memset(d, s[0], len);
    } else if (dist >= 4) {
        // The match repeats its own output: chunks no longer than the
        // distance only read bytes that are already written.
        std::size_t k = 0;
        for (; k + 4 <= len; k += 4) CopyFixed<4>(d + k, s + k);
        for (; k < len; ++k) d[k] = s[k];
    } else {
        for (std::size_t k = 0; k < len; ++k) d[k] = s[k];
    }
}

// Bytes a copy in the group loop may write past the end of its item. They
// are always overwritten by later output: see Decode.
constexpr std::size_t kSpill = 32;

// Copies one match of len (3..18) bytes from dist back, where the output has
// at least dist bytes before d and kSpill bytes after the match. May write
// up to kSpill bytes past d + len.
inline void CopyMatchSpill(std::uint8_t* d, std::size_t dist, std::size_t len) {
    const std::uint8_t* s = d - dist;
    if (dist >= 16) {
        // The second chunk reads at most two bytes written by the first.
        CopyFixed<16>(d, s);
        CopyFixed<16>(d + 16, s + 16);
    } else if (dist >= 8) {
        CopyFixed<8>(d, s);
        CopyFixed<8>(d + 8, s + 8);
        CopyFixed<8>(d + 16, s + 16);
    } else if (dist == 1) {
        std::uint64_t v = 0x0101010101010101ull * s[0];
        CopyFixed<8>(d, reinterpret_cast<const std::uint8_t*>(&v));
        CopyFixed<8>(d + 8, reinterpret_cast<const std::uint8_t*>(&v));
        CopyFixed<8>(d + 16, reinterpret_cast<const std::uint8_t*>(&v));
    } else {
        // A pattern of 2 to 7 bytes: the first eight bytes one at a time,
        // then 8-byte copies from a whole number of periods back, each
        // reading only bytes already written.
        for (std::size_t k = 0; k < 8; ++k) d[k] = s[k];
        const std::size_t period = dist * (8 / dist);
        for (std::size_t k = period; k < len; k += period) CopyThrough<8>(d + k, d + k - period);
    }
}

}  // namespace

// Far from both ends a group of eight items is decoded without bounds checks
// and with copies that may spill up to kSpill bytes past the item they
// belong to. A group starts there only when the output has room for the group
// and the spill, and the input holds the group plus kTrail more bytes: the
// decoder then goes on to produce more than kSpill further bytes (or fills the
// output), so every spilled byte is overwritten with its real value and a
// stream that ends early still leaves the bytes after its output untouched.
// kTrail: 40 input bytes always yield at least 33 output bytes (at most one
// flag byte per eight items and one cut item at the very end).
DecodeResult Decode(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst,
                    std::size_t dstSize) {
    constexpr std::size_t kTrail = 40;
    std::size_t in = 0;
    std::size_t out = 0;
    while (out < dstSize && in < srcSize) {
        unsigned flags = src[in++];
        if (srcSize - in >= 16 + kTrail && dstSize - out >= 8 * kMaxMatch + kSpill) {
            // Steps of one literal run (copied as one 16-byte chunk, its
            // length kept) and the match after it. A match is a 16-byte chunk
            // too (two for 17 or 18 bytes); only matches whose source overlaps
            // the chunk, or that reach the ring's initial zeros, take the
            // careful path.
            unsigned left = 8;
            for (;;) {
                const unsigned run = static_cast<unsigned>(__builtin_ctz(~flags));
                CopyFixed<16>(dst + out, src + in);
                in += run;
                out += run;
                if (run >= left) break;
                left -= run + 1;
                flags >>= run + 1;
                const std::size_t b0 = src[in];
                const std::size_t b1 = src[in + 1];
                in += 2;
                const std::size_t pos = b0 | ((b1 & 0xF0) << 4);
                const std::size_t len = (b1 & 0x0F) + kMinMatch;
                std::size_t dist = (kRingStart + out - pos) & kRingMask;
                dist = dist ? dist : kRingSize;
                if (__builtin_expect(dist < (len < 16 ? len : 16) || dist > out, 0)) {
                    if (dist > out)
                        CopyMatch(dst, out, dist, len);  // reaches into the ring's initial zeros
                    else
                        CopyMatchSpill(dst + out, dist, len);
                } else {
                    // The second chunk reads only bytes the first one wrote
                    // (see CopyMatchSpill).
                    CopyThrough<16>(dst + out, dst + out - dist);
                    if (len > 16) CopyThrough<16>(dst + out + 16, dst + out + 16 - dist);
                }
                out += len;
                if (!left) break;
            }
            continue;
        }
        for (int bit = 0; bit < 8 && out < dstSize; ++bit, flags >>= 1) {
            if (flags & 1) {
                if (in >= srcSize) goto done;
                dst[out++] = src[in++];
            } else {
                if (srcSize - in < 2) goto done;
                std::size_t b0 = src[in];
                std::size_t b1 = src[in + 1];
                in += 2;
                std::size_t pos = b0 | ((b1 & 0xF0) << 4);
                std::size_t len = (b1 & 0x0F) + kMinMatch;
                std::size_t dist = (kRingStart + out - pos) & kRingMask;
                if (dist == 0) dist = kRingSize;
                if (len > dstSize - out) len = dstSize - out;
                CopyMatch(dst, out, dist, len);
                out += len;
            }
        }
    }
done:
    DecodeResult r;
    r.written = out;
    r.consumed = in;
    r.complete = out >= dstSize;
    return r;
}

DecodeResult DecodeReference(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst,
                             std::size_t dstSize) {
    std::uint8_t ring[kRingSize] = {};
    std::size_t w = kRingStart;
    std::size_t in = 0;
    std::size_t out = 0;
    unsigned flags = 0;
    while (out < dstSize) {
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (in >= srcSize) break;
            flags = src[in++] | 0xFF00u;
        }
        if (flags & 1) {
            if (in >= srcSize) break;
            std::uint8_t c = src[in++];
            dst[out++] = c;
            ring[w] = c;
            w = (w + 1) & kRingMask;
        } else {
            if (in + 2 > srcSize) break;
            std::size_t b0 = src[in];
            std::size_t b1 = src[in + 1];
            in += 2;
            std::size_t pos = b0 | ((b1 & 0xF0) << 4);
            std::size_t len = (b1 & 0x0F) + kMinMatch;
            for (std::size_t k = 0; k < len && out < dstSize; ++k) {
                std::uint8_t c = ring[(pos + k) & kRingMask];
                dst[out++] = c;
                ring[w] = c;
                w = (w + 1) & kRingMask;
            }
        }
    }
    DecodeResult r;
    r.written = out;
    r.consumed = in;
    r.complete = out >= dstSize;
    return r;
}

namespace {

constexpr std::size_t kHashBits = 14;
constexpr std::size_t kHashSize = std::size_t(1) << kHashBits;
constexpr int kMaxChain = 256;
constexpr std::ptrdiff_t kNone = -1;

class Encoder {
  public:
    Encoder(const std::uint8_t* data, std::size_t size)
        : m_Data(data), m_Size(size), m_Head(kHashSize, kNone), m_Prev(kRingSize, kNone) {}

    std::vector<std::uint8_t> Run() {
        std::size_t i = 0;
        std::size_t inserted = 0;
        while (i < m_Size) {
            while (inserted < i) Insert(inserted++);
            std::ptrdiff_t src = 0;
            std::size_t len = Longest(i, src);
            if (len >= kMinMatch && len < kMaxMatch && i + 1 < m_Size) {
                // One step of lazy matching: a longer match one byte later
                // is worth a literal now.
                Insert(inserted++);
                std::ptrdiff_t src2 = 0;
                std::size_t len2 = Longest(i + 1, src2);
                if (len2 > len + 1) {
                    Literal(m_Data[i]);
                    ++i;
                    src = src2;
                    len = len2;
                }
            }
            if (len >= kMinMatch) {
                Match(i, src, len);
                i += len;
            } else {
                Literal(m_Data[i]);
                ++i;
            }
        }
        return std::move(m_Out);
    }

  private:
    std::uint8_t At(std::ptrdiff_t j) const { return j < 0 ? 0 : m_Data[j]; }

    static std::size_t Hash(const std::uint8_t* p) {
        std::uint32_t v = p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    void Insert(std::size_t i) {
        if (i + kMinMatch > m_Size) return;
        std::size_t h = Hash(m_Data + i);
        m_Prev[i & kRingMask] = m_Head[h];
        m_Head[h] = static_cast<std::ptrdiff_t>(i);
    }

    std::size_t MatchLength(std::size_t i, std::ptrdiff_t s, std::size_t maxLen) const {
        std::size_t len = 0;
        while (len < maxLen && At(s + static_cast<std::ptrdiff_t>(len)) == m_Data[i + len]) ++len;
        return len;
    }

    // Longest match for position i within the last 4096 bytes (or the zeros
    // that the ring holds before the start); src receives its start.
    std::size_t Longest(std::size_t i, std::ptrdiff_t& src) const {
        std::size_t maxLen = m_Size - i < kMaxMatch ? m_Size - i : kMaxMatch;
        if (maxLen < kMinMatch) return 0;
        std::size_t best = 0;
        const std::ptrdiff_t lowest =
            static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(kRingSize);
        if (i < kRingSize && m_Data[i] == 0) {
            best = MatchLength(i, lowest, maxLen);
            src = lowest;
        }
        std::ptrdiff_t cand = m_Head[Hash(m_Data + i)];
        for (int chain = 0; cand != kNone && cand >= lowest && best < maxLen && chain < kMaxChain;
             ++chain) {
            if (static_cast<std::size_t>(cand) < i) {
                std::size_t len = MatchLength(i, cand, maxLen);
                if (len > best) {
                    best = len;
                    src = cand;
                }
            }
            std::ptrdiff_t next = m_Prev[static_cast<std::size_t>(cand) & kRingMask];
            if (next >= cand) break;  // slot reused by a newer position
            cand = next;
        }
        return best;
    }

    void Flag(bool literal) {
        if (m_Bit == 8) {
            m_FlagAt = m_Out.size();
            m_Out.push_back(0);
            m_Bit = 0;
        }
        if (literal) m_Out[m_FlagAt] |= static_cast<std::uint8_t>(1u << m_Bit);
        ++m_Bit;
    }

    void Literal(std::uint8_t c) {
        Flag(true);
        m_Out.push_back(c);
    }

    void Match(std::size_t i, std::ptrdiff_t s, std::size_t len) {
        Flag(false);
        std::size_t pos =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(kRingStart) + s) & kRingMask;
        m_Out.push_back(static_cast<std::uint8_t>(pos & 0xFF));
        m_Out.push_back(static_cast<std::uint8_t>(((pos >> 4) & 0xF0) | (len - kMinMatch)));
    }

    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::vector<std::ptrdiff_t> m_Head;
    std::vector<std::ptrdiff_t> m_Prev;
    std::vector<std::uint8_t> m_Out;
    std::size_t m_FlagAt = 0;
    int m_Bit = 8;
};

}  // namespace

std::vector<std::uint8_t> Encode(const std::uint8_t* src, std::size_t size) {
    std::vector<std::uint8_t> out;
    if (size == 0) return out;
    out.reserve(size + size / 8 + 16);
    Encoder enc(src, size);
    return enc.Run();
}

}  // namespace lzss
