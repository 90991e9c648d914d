// Reference row kernels: the formulas written out one byte or field at a time.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "gfx/PixelFormat.h"
#include "gfx/PixelKernels.h"
#include "gfx/PixelTables.h"

namespace gfx {

namespace {

// The scalar row kernels here work out each pixel operation one byte or one 16-bit field at a time
// and set the results the SIMD sets must match. The 24/32-bit versions share byte loops that take
// the bytes per pixel. The 16-bit blends load a pixel with memcpy, since rows may be unaligned,
// and go through Mix16, which unpacks, weights and repacks the fields. ReferenceKernels gathers
// them in a table that the SIMD kernels also call for their row tails. Kernels picks between that
// table and the fast one by an atomic flag shared by the whole process.
inline std::uint16_t Ld16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void St16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

inline FieldCodec Codec16(bool is565) { return FieldCodec(is565 ? kFormat565 : kFormat555); }

// Per-field weighted mix of two 16-bit pixels, weights wa + wb = 256.
inline std::uint16_t Mix16(std::uint16_t a, std::uint16_t b, int wa, int wb, bool is565) {
    const FieldCodec f = Codec16(is565);
    int ar, ag, ab, br, bg, bb;
    f.Unpack(a, ar, ag, ab);
    f.Unpack(b, br, bg, bb);
    // The weights add up to 256, so a field never exceeds the larger of its two inputs and cannot
    // spill into its neighbour. The shift rounds down: 31 mixed with 0 at wa = 129 gives 3999 >> 8
    // = 15.
    return static_cast<std::uint16_t>(
        f.Pack((ar * wa + br * wb) >> 8, (ag * wa + bg * wb) >> 8, (ab * wa + bb * wb) >> 8));
}

void Key32(std::uint8_t* d, const std::uint8_t* s, int n) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t v;
        std::memcpy(&v, s + i * 4, 4);
        // The mask leaves the fourth byte out of the test, so 0xFF00FF00 counts as the key too. A
        // copied pixel brings its fourth byte along.
        if ((v & 0xFFFFFF) != 0x00FF00) std::memcpy(d + i * 4, &v, 4);
    }
}
void Key24(std::uint8_t* d, const std::uint8_t* s, int n) {
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* p = s + i * 3;
        if (!(p[0] == 0 && p[1] == 255 && p[2] == 0)) std::memcpy(d + i * 3, p, 3);
    }
}
// All 16 bits are compared, so the key must already be in the pixel format of the row.
void Key16(std::uint8_t* d, const std::uint8_t* s, int n, std::uint16_t key) {
    for (int i = 0; i < n; ++i) {
        const std::uint16_t v = Ld16(s + i * 2);
        if (v != key) St16(d + i * 2, v);
    }
}

void AlphaBytes(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int n, int bpp) {
    const BlendTables& t = Tables();
    for (int i = 0; i < n; ++i) {
        const int al = a[i];
        for (int k = 0; k < bpp; ++k) {
            std::uint8_t& dst = d[i * bpp + k];
            // dst is both an operand and the result, so it is read through the inv table before it
            // is overwritten.
            dst = static_cast<std::uint8_t>(t.mul[al][s[i * bpp + k]] + t.inv[al][dst]);
        }
    }
}
void Alpha32(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int n) { AlphaBytes(d, s, a, n, 4); }
void Alpha24(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int n) { AlphaBytes(d, s, a, n, 3); }
void Alpha16(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int n, bool is565) {
    for (int i = 0; i < n; ++i) {
        // Moving 1..255 up to 2..256 lets a = 255 give the source exactly, while a = 0 keeps
        // weight 0 and so the old colour.
        const int m = a[i] ? a[i] + 1 : 0;
        St16(d + i * 2, Mix16(Ld16(s + i * 2), Ld16(d + i * 2), m, 256 - m, is565));
    }
}

void Cross8(std::uint8_t* out, const std::uint8_t* base, const std::uint8_t* over, int bytes, int g) {
    const BlendTables& t = Tables();
    // g indexes the tables as a row number and has to stay in 0..255.
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(t.inv[g][base[i]] + t.mul[g][over[i]]);
}
void Cross16(std::uint8_t* out, const std::uint8_t* base, const std::uint8_t* over, int n, int g, bool is565) {
    // g is the weight itself, without the + 1 of the alpha kernels. At g = 255 a field of 31 over
    // 0 gives 7905 >> 8 = 30, not 31.
    for (int i = 0; i < n; ++i) St16(out + i * 2, Mix16(Ld16(base + i * 2), Ld16(over + i * 2), 256 - g, g, is565));
}

void RuleBytes(std::uint8_t* out, const std::uint8_t* f, const std::uint8_t* s, const std::uint8_t* w, int n,
               int bpp) {
    for (int i = 0; i < n; ++i) {
        const int m = w[i] ? w[i] + 1 : 0;
        for (int k = 0; k < bpp; ++k) {
            const int j = i * bpp + k;
            // Weight 0 yields f and weight 255 yields s. For f = 100, s = 200, w = 128, m is 129
            // and the result is 38500 >> 8 = 150.
            out[j] = static_cast<std::uint8_t>((f[j] * (256 - m) + s[j] * m) >> 8);
        }
    }
}
void Rule32(std::uint8_t* o, const std::uint8_t* f, const std::uint8_t* s, const std::uint8_t* w, int n) {
    RuleBytes(o, f, s, w, n, 4);
}
void Rule24(std::uint8_t* o, const std::uint8_t* f, const std::uint8_t* s, const std::uint8_t* w, int n) {
    RuleBytes(o, f, s, w, n, 3);
}
void Rule16(std::uint8_t* o, const std::uint8_t* f, const std::uint8_t* s, const std::uint8_t* w, int n,
            bool is565) {
    for (int i = 0; i < n; ++i) {
        const int m = w[i] ? w[i] + 1 : 0;
        St16(o + i * 2, Mix16(Ld16(f + i * 2), Ld16(s + i * 2), 256 - m, m, is565));
    }
}

void ToneBytes(std::uint8_t* p, int n, int a, std::uint32_t colour, int bpp) {
    const BlendTables& t = Tables();
    // The low byte of the colour belongs to the first byte of a pixel. The trailing 0 is what the
    // fourth byte is blended with when bpp is 4.
    const std::uint8_t c[4] = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                               static_cast<std::uint8_t>(colour >> 16), 0};
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < bpp; ++k) {
            std::uint8_t& v = p[i * bpp + k];
            v = static_cast<std::uint8_t>(t.mul[a][c[k]] + t.inv[a][v]);
        }
}
void Tone32(std::uint8_t* p, int n, int a, std::uint32_t colour) { ToneBytes(p, n, a, colour, 4); }
void Tone24(std::uint8_t* p, int n, int a, std::uint32_t colour) { ToneBytes(p, n, a, colour, 3); }
void Tone16(std::uint8_t* p, int n, int a, std::uint32_t colour, bool is565) {
    // The colour is reduced to the pixel format once, before the loop, so both inputs of Mix16
    // have the same fields.
    const std::uint16_t c =
        static_cast<std::uint16_t>(EncodePixel(is565 ? kFormat565 : kFormat555, colour));
    for (int i = 0; i < n; ++i) St16(p + i * 2, Mix16(c, Ld16(p + i * 2), a, 256 - a, is565));
}

void Add32(std::uint8_t* d, const std::uint8_t* s, int n, int level) {
    for (int i = 0; i < n; ++i) {
        // The sum is formed as int, so it cannot wrap before the cap. Only the upper end is
        // capped, so level must not be negative.
        for (int k = 0; k < 3; ++k) d[i * 4 + k] = static_cast<std::uint8_t>(std::min(255, s[i * 4 + k] + level));
        d[i * 4 + 3] = s[i * 4 + 3];
    }
}
void Add24(std::uint8_t* d, const std::uint8_t* s, int n, int level) {
    for (int i = 0; i < n * 3; ++i) d[i] = static_cast<std::uint8_t>(std::min(255, s[i] + level));
}
void Add16(std::uint8_t* d, const std::uint8_t* s, int n, int level, bool is565) {
    const FieldCodec f = Codec16(is565);
    int l5, lg, unused;
    // The red step l5 serves blue as well, since both fields are five bits wide, and the third
    // result is dropped.
    f.Reduce(level, level, level, l5, lg, unused);
    for (int i = 0; i < n; ++i) {
        int r, g, b;
        f.Unpack(Ld16(s + i * 2), r, g, b);
        St16(d + i * 2, static_cast<std::uint16_t>(f.Pack(std::min(f.RMax(), r + l5),
                                                          std::min(f.GMax(), g + lg),
                                                          std::min(f.BMax(), b + l5))));
    }
}

// Starts as true, so the fast set is active until UseFastPaths(false) is called.
std::atomic<bool> g_Fast{true};

}  // namespace

const RowKernels& ReferenceKernels() {
    // The entries are matched to the members of RowKernels by position. Several share a signature,
    // so swapping Alpha32 and Alpha24, for example, would still compile.
    static const RowKernels k = {Key32,  Key24,  Key16,  Alpha32, Alpha24, Alpha16, Cross8, Cross16,
                                 Rule32, Rule24, Rule16, Tone32,  Tone24,  Tone16,  Add32,  Add24,
                                 Add16};
    return k;
}

// Relaxed order is enough because the flag publishes no other data. A caller that keeps the
// returned reference stays on that set even if the flag changes later.
const RowKernels& Kernels() { return g_Fast.load(std::memory_order_relaxed) ? FastKernels() : ReferenceKernels(); }
void UseFastPaths(bool on) { g_Fast.store(on); }
bool FastPathsEnabled() { return g_Fast.load(); }

}  // namespace gfx
