// Pixel format codes of surfaces (little-endian layouts):
//   8888  4 bytes  blue, green, red, unused (0)
//   888   3 bytes  blue, green, red
//   565   2 bytes  red 15-11, green 10-5, blue 4-0
//   555   2 bytes  unused bit 15 (0), red 14-10, green 9-5, blue 4-0
//   0     DIB mode: 3 bytes blue, green, red in a top-down DIB with rows padded to four bytes
//
// The pixel codecs: every piece of code that takes a pixel apart or puts one
// together goes through these.
//   fields  a pixel's red, green and blue at the format's own width: 5 bits
//           (6 for the green of 565) in the 16-bit formats, 8 bits otherwise;
//   value   the pixel as a number: red << RShift | green << GShift | blue,
//           which for the 24- and 32-bit formats is 0x00RRGGBB;
//   Reduce  8-bit channels to fields (the low bits dropped, like GDI);
//   Expand  fields back to 8 bits (the top bits repeated into the low ones).
// Pack and Store take fields within the format's range as they are (an out
// of range field is not masked: callers keep them in range). PixelCodec<F>
// is the compile-time codec of one format for the inner loops; FieldCodec
// picks the layout at run time with the same arithmetic. Formats other than
// the four surface formats (the DIB mode 0 among them) use the 888 layout.
#pragma once
#include <cstdint>

namespace gfx {

constexpr int kFormatDib = 0;
constexpr int kFormat8888 = 8888;
constexpr int kFormat888 = 888;
constexpr int kFormat565 = 565;
constexpr int kFormat555 = 555;

inline bool IsSurfaceFormat(int f) {
    return f == kFormat8888 || f == kFormat888 || f == kFormat565 || f == kFormat555;
}
// 0 for an unknown code.
inline int BytesPerPixel(int f) {
    switch (f) {
        case kFormat8888:
            return 4;
        case kFormat888:
        case kFormatDib:
            return 3;
        case kFormat565:
        case kFormat555:
            return 2;
        default:
            return 0;
    }
}
// The colour key (0, 255, 0) of a 16-bit format.
inline std::uint16_t ColourKey16(int f) { return f == kFormat565 ? 0x07E0 : 0x03E0; }

// Where a format keeps its fields. bytes is the pixel size in memory (3 for
// a format that is not a surface format); the losses are 8 - field width.
struct FieldLayout {
    int bytes;
    int rShift, gShift;
    int rMax, gMax, bMax;
    int rLoss, gLoss, bLoss;
};

constexpr FieldLayout LayoutOf(int f) {
    switch (f) {
        case kFormat565:
            return {2, 11, 5, 31, 63, 31, 3, 2, 3};
        case kFormat555:
            return {2, 10, 5, 31, 31, 31, 3, 3, 3};
        case kFormat8888:
            return {4, 16, 8, 255, 255, 255, 0, 0, 0};
        default:
            return {3, 16, 8, 255, 255, 255, 0, 0, 0};
    }
}

// A field of loss bits fewer than 8 back to 8 bits.
constexpr int ExpandField(int v, int loss) {
    return loss ? (v << loss) | (v >> (8 - 2 * loss)) : v;
}

template <int F>
struct PixelCodec {
    static constexpr FieldLayout kLayout = LayoutOf(F);
    static constexpr int kBytes = kLayout.bytes;
    static constexpr int kRShift = kLayout.rShift, kGShift = kLayout.gShift;
    static constexpr int kRMax = kLayout.rMax, kGMax = kLayout.gMax, kBMax = kLayout.bMax;

    static constexpr std::uint32_t Pack(int r, int g, int b) {
        return static_cast<std::uint32_t>(r << kRShift | g << kGShift | b);
    }
    static constexpr void Unpack(std::uint32_t v, int& r, int& g, int& b) {
        r = static_cast<int>((v >> kRShift) & kRMax);
        g = static_cast<int>((v >> kGShift) & kGMax);
        b = static_cast<int>(v & kBMax);
    }
    static constexpr void Reduce(int r8, int g8, int b8, int& r, int& g, int& b) {
        r = r8 >> kLayout.rLoss, g = g8 >> kLayout.gLoss, b = b8 >> kLayout.bLoss;
    }
    static constexpr void Expand(int r, int g, int b, int& r8, int& g8, int& b8) {
        r8 = ExpandField(r, kLayout.rLoss), g8 = ExpandField(g, kLayout.gLoss),
        b8 = ExpandField(b, kLayout.bLoss);
    }

    // The fields of the pixel at p.
    static void Load(const std::uint8_t* p, int& r, int& g, int& b) {
        if constexpr (kBytes == 2) {
            Unpack(static_cast<std::uint32_t>(p[0] | p[1] << 8), r, g, b);
        } else {
            b = p[0], g = p[1], r = p[2];
        }
    }
    // Writes the colour bytes; the unused byte of 8888 keeps what it holds.
    static void StoreColour(std::uint8_t* p, int r, int g, int b) {
        if constexpr (kBytes == 2) {
            const std::uint32_t v = Pack(r, g, b);
            p[0] = static_cast<std::uint8_t>(v), p[1] = static_cast<std::uint8_t>(v >> 8);
        } else {
            p[0] = static_cast<std::uint8_t>(b), p[1] = static_cast<std::uint8_t>(g),
            p[2] = static_cast<std::uint8_t>(r);
        }
    }
    // Writes the whole pixel (the unused byte of 8888 becomes 0).
    static void Store(std::uint8_t* p, int r, int g, int b) {
        StoreColour(p, r, g, b);
        if constexpr (kBytes == 4) p[3] = 0;
    }
};

// The codec of a format chosen at run time.
struct FieldCodec {
    FieldLayout layout;

    explicit constexpr FieldCodec(int format) : layout(LayoutOf(format)) {}

    int Bytes() const { return layout.bytes; }
    bool Is16() const { return layout.bytes == 2; }
    int RMax() const { return layout.rMax; }
    int GMax() const { return layout.gMax; }
    int BMax() const { return layout.bMax; }

    std::uint32_t Pack(int r, int g, int b) const {
        return static_cast<std::uint32_t>(r << layout.rShift | g << layout.gShift | b);
    }
    void Unpack(std::uint32_t v, int& r, int& g, int& b) const {
        r = static_cast<int>((v >> layout.rShift) & static_cast<std::uint32_t>(layout.rMax));
        g = static_cast<int>((v >> layout.gShift) & static_cast<std::uint32_t>(layout.gMax));
        b = static_cast<int>(v & static_cast<std::uint32_t>(layout.bMax));
    }
    void Reduce(int r8, int g8, int b8, int& r, int& g, int& b) const {
        r = r8 >> layout.rLoss, g = g8 >> layout.gLoss, b = b8 >> layout.bLoss;
    }
    void Expand(int r, int g, int b, int& r8, int& g8, int& b8) const {
        r8 = ExpandField(r, layout.rLoss), g8 = ExpandField(g, layout.gLoss),
        b8 = ExpandField(b, layout.bLoss);
    }
    void Load(const std::uint8_t* p, int& r, int& g, int& b) const {
        if (layout.bytes == 2) {
            Unpack(static_cast<std::uint32_t>(p[0] | p[1] << 8), r, g, b);
        } else {
            b = p[0], g = p[1], r = p[2];
        }
    }
    void StoreColour(std::uint8_t* p, int r, int g, int b) const {
        if (layout.bytes == 2) {
            const std::uint32_t v = Pack(r, g, b);
            p[0] = static_cast<std::uint8_t>(v), p[1] = static_cast<std::uint8_t>(v >> 8);
        } else {
            p[0] = static_cast<std::uint8_t>(b), p[1] = static_cast<std::uint8_t>(g),
            p[2] = static_cast<std::uint8_t>(r);
        }
    }
    void Store(std::uint8_t* p, int r, int g, int b) const {
        StoreColour(p, r, g, b);
        if (layout.bytes == 4) p[3] = 0;
    }
};

// 0x00RRGGBB <-> one pixel value of a format (16-bit values are truncated,
// like GDI; the 24- and 32-bit formats keep the low 24 bits).
inline std::uint32_t EncodePixel(int format, std::uint32_t rgb) {
    const FieldCodec c(format);
    int r, g, b;
    c.Reduce(static_cast<int>((rgb >> 16) & 255), static_cast<int>((rgb >> 8) & 255),
             static_cast<int>(rgb & 255), r, g, b);
    return c.Pack(r, g, b);
}
inline std::uint32_t DecodePixel(int format, std::uint32_t pixel) {
    const FieldCodec c(format);
    int r, g, b;
    c.Unpack(pixel, r, g, b);
    c.Expand(r, g, b, r, g, b);
    return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

}  // namespace gfx
