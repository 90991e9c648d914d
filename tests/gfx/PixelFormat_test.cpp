// The pixel codecs: every format's fields survive a trip through a pixel
// value and through memory, the compile-time and run-time codecs agree bit
// for bit, and the 8-bit conversions keep their known values.
#include "gfx/PixelFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

struct FormatCase {
    int format;
    int bytes;
    int rMax, gMax, bMax;
};
const FormatCase kCases[] = {
    {gfx::kFormat8888, 4, 255, 255, 255}, {gfx::kFormat888, 3, 255, 255, 255},
    {gfx::kFormat565, 2, 31, 63, 31},     {gfx::kFormat555, 2, 31, 31, 31},
    {gfx::kFormatDib, 3, 255, 255, 255},
};

// Field values worth trying in a channel of max m: every value of a 5- or
// 6-bit field, and for 8-bit ones every value too (each channel is walked
// on its own with the other two fixed).
template <class Fn>
void EachField(int m, Fn fn) {
    for (int v = 0; v <= m; ++v) fn(v);
}

// Stores and loads fields through memory and a value, with the unused 8888
// byte filled with 0xAB beforehand.
template <class Codec>
void CheckRoundTrip(const Codec& c, const FormatCase& fc, int r, int g, int b) {
    std::uint8_t px[4] = {0xAB, 0xAB, 0xAB, 0xAB};
    c.StoreColour(px, r, g, b);
    int lr = -1, lg = -1, lb = -1;
    c.Load(px, lr, lg, lb);
    ASSERT_EQ(lr, r) << fc.format;
    ASSERT_EQ(lg, g) << fc.format;
    ASSERT_EQ(lb, b) << fc.format;
    if (fc.bytes == 4) {
        ASSERT_EQ(px[3], 0xAB) << "StoreColour keeps the unused byte";
    }
    if (fc.bytes < 4) {
        ASSERT_EQ(px[fc.bytes], 0xAB) << "no byte past the pixel is written";
    }
    c.Store(px, r, g, b);
    if (fc.bytes == 4) {
        ASSERT_EQ(px[3], 0) << "Store clears the unused byte";
    }
    std::uint32_t mem = 0;
    std::memcpy(&mem, px, static_cast<std::size_t>(fc.bytes));
    ASSERT_EQ(c.Pack(r, g, b), mem) << fc.format;  // the value is the little-endian pixel
    c.Unpack(mem, lr, lg, lb);
    ASSERT_EQ(lr, r);
    ASSERT_EQ(lg, g);
    ASSERT_EQ(lb, b);
}

template <int F>
void CheckFormat(const FormatCase& fc) {
    using Fixed = gfx::PixelCodec<F>;
    const gfx::FieldCodec run(F);
    EXPECT_EQ(Fixed::kBytes, fc.bytes);
    EXPECT_EQ(run.Bytes(), fc.bytes);
    EXPECT_EQ(run.RMax(), fc.rMax);
    EXPECT_EQ(run.GMax(), fc.gMax);
    EXPECT_EQ(run.BMax(), fc.bMax);
    if (F != gfx::kFormatDib) {
        EXPECT_EQ(gfx::BytesPerPixel(F), fc.bytes);
    }
    // The compile-time codec as an object with the run-time codec's calls.
    struct FixedAdaptor {
        void StoreColour(std::uint8_t* p, int r, int g, int b) const {
            Fixed::StoreColour(p, r, g, b);
        }
        void Store(std::uint8_t* p, int r, int g, int b) const { Fixed::Store(p, r, g, b); }
        void Load(const std::uint8_t* p, int& r, int& g, int& b) const { Fixed::Load(p, r, g, b); }
        std::uint32_t Pack(int r, int g, int b) const { return Fixed::Pack(r, g, b); }
        void Unpack(std::uint32_t v, int& r, int& g, int& b) const { Fixed::Unpack(v, r, g, b); }
    } fixed;
    const int mid[3] = {fc.rMax / 3, fc.gMax / 2, fc.bMax * 2 / 3};
    EachField(fc.rMax, [&](int v) {
        CheckRoundTrip(run, fc, v, mid[1], mid[2]);
        CheckRoundTrip(fixed, fc, v, mid[1], mid[2]);
    });
    EachField(fc.gMax, [&](int v) {
        CheckRoundTrip(run, fc, mid[0], v, mid[2]);
        CheckRoundTrip(fixed, fc, mid[0], v, mid[2]);
    });
    EachField(fc.bMax, [&](int v) {
        CheckRoundTrip(run, fc, mid[0], mid[1], v);
        CheckRoundTrip(fixed, fc, mid[0], mid[1], v);
    });
}

TEST(PixelFormat, FieldsRoundTripInEveryFormat) {
    for (const FormatCase& fc : kCases) {
        SCOPED_TRACE(fc.format);
        switch (fc.format) {
            case gfx::kFormat8888:
                CheckFormat<gfx::kFormat8888>(fc);
                break;
            case gfx::kFormat888:
                CheckFormat<gfx::kFormat888>(fc);
                break;
            case gfx::kFormat565:
                CheckFormat<gfx::kFormat565>(fc);
                break;
            case gfx::kFormat555:
                CheckFormat<gfx::kFormat555>(fc);
                break;
            default:
                CheckFormat<gfx::kFormatDib>(fc);
                break;
        }
    }
}

// Every 16-bit pixel decodes to 8 bits and encodes back to itself (bit 15 of
// 555 is unused); 8-bit channels survive the 24- and 32-bit formats as they are.
TEST(PixelFormat, EncodeUndoesDecode) {
    for (std::uint32_t v = 0; v < 0x10000; ++v) {
        ASSERT_EQ(gfx::EncodePixel(gfx::kFormat565, gfx::DecodePixel(gfx::kFormat565, v)), v);
        if (v < 0x8000) {
            ASSERT_EQ(gfx::EncodePixel(gfx::kFormat555, gfx::DecodePixel(gfx::kFormat555, v)), v);
        }
    }
    for (int f : {gfx::kFormat8888, gfx::kFormat888, gfx::kFormatDib})
        for (std::uint32_t rgb : {0x000000u, 0xFFFFFFu, 0x123456u, 0xFF00FFu})
            EXPECT_EQ(gfx::DecodePixel(f, gfx::EncodePixel(f, rgb | 0xAB000000u)), rgb) << f;
}

TEST(PixelFormat, KnownValues) {
    const struct {
        int format;
        std::uint32_t rgb, encoded, decoded;
    } cases[] = {
        {gfx::kFormat565, 0xFF8040, 0xFC08, 0xFF8242},
        {gfx::kFormat555, 0xFF8040, 0x7E08, 0xFF8442},
        {gfx::kFormat565, 0x00FF00, 0x07E0, 0x00FF00},
        {gfx::kFormat555, 0x00FF00, 0x03E0, 0x00FF00},
        {gfx::kFormat565, 0x070307, 0x0000, 0x000000},
        {gfx::kFormat8888, 0x12FF8040, 0xFF8040, 0xFF8040},
        {gfx::kFormat888, 0xFF8040, 0xFF8040, 0xFF8040},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gfx::EncodePixel(c.format, c.rgb), c.encoded)
            << c.format << " " << std::hex << c.rgb;
        EXPECT_EQ(gfx::DecodePixel(c.format, c.encoded), c.decoded)
            << c.format << " " << std::hex << c.rgb;
    }
    EXPECT_EQ(gfx::EncodePixel(gfx::kFormat565, 0x00FF00), gfx::ColourKey16(gfx::kFormat565));
    EXPECT_EQ(gfx::EncodePixel(gfx::kFormat555, 0x00FF00), gfx::ColourKey16(gfx::kFormat555));
    // Field order in memory: blue lowest.
    std::uint8_t p[2];
    gfx::PixelCodec<gfx::kFormat565>::Store(p, 31, 0, 0);
    EXPECT_EQ(p[0], 0x00);
    EXPECT_EQ(p[1], 0xF8);
    std::uint8_t q[3];
    gfx::PixelCodec<gfx::kFormat888>::Store(q, 1, 2, 3);
    EXPECT_EQ(q[0], 3);
    EXPECT_EQ(q[2], 1);
}

}  // namespace
