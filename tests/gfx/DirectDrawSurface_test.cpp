/*
 * Draws on small software surfaces and alpha maps, then checks pixels, return codes and dirty
 * rectangles against results worked out by hand. The parameterised cases run once per entry of
 * kAllFormats, where 0 stands for the DIB layout and shares its expectations with the other
 * 8-bit-per-channel layouts. Make builds a one-colour surface with an empty dirty rectangle, so a
 * later rectangle comes from the calls under test. Stored turns a plain RGB colour into what a
 * surface of the current format gives back, which lets one expectation serve every layout. The
 * noise generator and the surface manager are shared by the whole process, so the cases that
 * change them set them again before ending.
 */
#include "gfx/DirectDrawSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "gfx/DirectDrawManager.h"
#include "gfx/PixelTables.h"
#include "gfx/GfxTestUtil.h"

namespace {

using gfxtest::kAllFormats;

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// each format number gets its own.
std::string FormatName(const testing::TestParamInfo<int>& info) {
    return info.param == 0 ? std::string("Dib") : "F" + std::to_string(info.param);
}

class SurfaceTest : public testing::TestWithParam<int> {
protected:
    int Fmt() const { return GetParam(); }
    // Format 0 answers false here and so takes the 8-bit branch of each expectation.
    bool Is16() const { return Fmt() == gfx::kFormat565 || Fmt() == gfx::kFormat555; }
    // Releasing first lets a test call Make again on the same surface. A failed ASSERT leaves only
    // this helper, not the calling test, and the alpha map is not touched here.
    void Make(CDirectDrawSurface& s, int w, int h, std::uint32_t rgb = 0) {
        s.Release();
        ASSERT_EQ(s.Create(w, h, CDirectDrawSurface::kCapsSystemMemory, Fmt()), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.SetPixel(x, y, rgb);
        s.ClearDirty();
    }
    // The colour a format stores for rgb, as read back.
    std::uint32_t Stored(std::uint32_t rgb) const {
        // Encoding takes format 0 as it is, but decoding is given 888 in its place.
        return gfx::DecodePixel(Fmt() == 0 ? gfx::kFormat888 : Fmt(), gfx::EncodePixel(Fmt(), rgb));
    }
    // One 8-bit channel value c reduced to a 5-bit field and expanded back.
    static int Q5(int field) { return (field << 3) | (field >> 2); }
};

TEST_P(SurfaceTest, BlitAtNegativePositionCopiesTheLowerRightQuarter) {
    CDirectDrawSurface src, dst;
    Make(dst, 30, 30, 0x000000);
    Make(src, 20, 20);
    // Steps of 8 are one step of a 5-bit field, so neighbouring pixels stay distinct even in
    // 16-bit layouts; the largest value, 19 * 8 = 152, still fits its byte.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) src.SetPixel(x, y, static_cast<std::uint32_t>((x * 8) << 16 | (y * 8) << 8 | 0x40));
    // Clipping 10 columns and rows off the destination must move the source origin by the same
    // amount, so destination (0, 0) receives source (10, 10). The last argument picks the mode: 0
    // copies, 1 honours the colour key, 2 blends by the source's alpha map.
    EXPECT_EQ(dst.Blit(-10, -10, 20, 20, src, 0, 0, 0), 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const std::uint32_t want = x < 10 && y < 10 ? src.GetPixel(x + 10, y + 10) : 0;
            ASSERT_EQ(dst.GetPixel(x, y), want) << x << "," << y;
        }
    // The rectangle holds the clipped area, not the requested one, and its right and bottom edges
    // are exclusive.
    const RECT d = dst.GetDirty();
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.top, 0);
    EXPECT_EQ(d.right, 10);
    EXPECT_EQ(d.bottom, 10);
}

// A row read back as 0x00RRGGBB whatever its length and start: the bytes
// above the colour (alpha in 8888) never come through, in the blocks read
// together or in the tail.
TEST(SurfaceReadRow, RowsOfEveryLengthAndStartDropTheTopByte) {
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(40, 1, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888), 0);
    for (int x = 0; x < 40; ++x) {
        // No channel carries into the next: at x = 39 they are 55, 110 and 165. The raw write puts
        // 0xA5 in the top byte, which the row read has to drop.
        const std::uint32_t v = 0xA5000000u | static_cast<std::uint32_t>(x * 0x010203 + 0x102030);
        std::memcpy(s.PixelRow(0) + x * 4, &v, 4);
    }
    for (int start : {0, 1, 3}) {
        // The counts lie on and around multiples of 8, and the largest read ends at 3 + 36 = 39,
        // inside the 40 pixels.
        for (int count : {0, 1, 7, 8, 9, 16, 17, 36}) {
            // One element more than the surface is wide, so there is room for the guard value at
            // out[count]; with count 0 it is the very first element.
            std::uint32_t out[41];
            std::fill(std::begin(out), std::end(out), 0xDEADBEEFu);
            s.ReadRowRGB(0, start, count, out);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(out[i],
                          static_cast<std::uint32_t>((start + i) * 0x010203 + 0x102030) & 0xFFFFFFu)
                    << start << " " << count << " " << i;
            EXPECT_EQ(out[count], 0xDEADBEEFu) << "nothing written past the row";
        }
    }
}

// Code 3 means a surface that was not created or a different layout, 1 means nothing is left to
// copy, and 4 refuses an alpha blend of a surface onto itself.
TEST_P(SurfaceTest, BlitReturnCodes) {
    CDirectDrawSurface src, dst, empty;
    Make(dst, 16, 16);
    Make(src, 8, 8);
    EXPECT_EQ(dst.Blit(0, 0, 8, 8, empty, 0, 0, 0), 3);
    EXPECT_EQ(empty.Blit(0, 0, 8, 8, src, 0, 0, 0), 3);
    EXPECT_EQ(dst.Blit(16, 0, 8, 8, src, 0, 0, 0), 1);   // right of the destination
    EXPECT_EQ(dst.Blit(0, 0, 8, 8, src, 8, 0, 0), 1);    // outside the source
    EXPECT_EQ(dst.Blit(-8, -8, 8, 8, src, 0, 0, 1), 1);
    EXPECT_EQ(dst.Blit(0, 0, 0, 8, src, 0, 0, 0), 1);
    EXPECT_FALSE(dst.HasDirty());
    EXPECT_EQ(dst.Blit(0, 0, 8, 8, dst, 4, 4, 2), Fmt() == 0 ? 1 : 4);  // alpha onto itself
    CDirectDrawSurface other;
    // The second surface must differ from the format under test, so 8888 is paired with 565 and
    // the others with 8888.
    ASSERT_EQ(other.Create(8, 8, 2048, Fmt() == gfx::kFormat8888 ? gfx::kFormat565 : gfx::kFormat8888), 0);
    EXPECT_EQ(dst.Blit(0, 0, 8, 8, other, 0, 0, 0), 3);  // another layout
}

TEST_P(SurfaceTest, ColourKeyLeavesDestinationUnderPureGreen) {
    CDirectDrawSurface src, dst;
    Make(dst, 4, 1, 0x123456);
    Make(src, 4, 1, 0xFF00FF);
    src.SetPixel(1, 0, 0x00FF00);
    src.SetPixel(2, 0, 0x00FE00);  // not the key in 8-bit layouts
    if (Fmt() == gfx::kFormat8888) src.PixelRow(0)[1 * 4 + 3] = 0xAB;  // top byte is ignored
    EXPECT_EQ(dst.Blit(0, 0, 4, 1, src, 0, 0, 1), 0);
    EXPECT_EQ(dst.GetPixel(0, 0), Stored(0xFF00FF));
    EXPECT_EQ(dst.GetPixel(1, 0), Stored(0x123456));
    // In 16-bit layouts 0x00FE00 reduces to the key as well.
    EXPECT_EQ(dst.GetPixel(2, 0), Is16() ? Stored(0x123456) : Stored(0x00FE00));
    EXPECT_EQ(dst.GetPixel(3, 0), Stored(0xFF00FF));
}

TEST_P(SurfaceTest, AlphaBlendEnds) {
    CDirectDrawSurface src, dst;
    Make(dst, 3, 1, 0xFFFFFF);
    Make(src, 3, 1, 0x000000);
    src.Alpha().Row(0)[0] = 255;
    src.Alpha().Row(0)[1] = 0;
    src.Alpha().Row(0)[2] = 128;
    src.SetPixel(0, 0, 0x3366CC);
    EXPECT_EQ(dst.Blit(0, 0, 3, 1, src, 0, 0, 2), 0);
    EXPECT_EQ(dst.GetPixel(0, 0), Stored(0x3366CC));  // alpha 255: exactly the source
    // White has to survive exactly: a destination weight of 255 followed by a shift of 8 would
    // give 31 * 255 >> 8 = 30 in a 5-bit field.
    EXPECT_EQ(dst.GetPixel(1, 0), Stored(0xFFFFFF));  // alpha 0: the destination
    if (Is16()) {
        // (0 * 129 + 31 * 127) >> 8 = 15 in 5-bit fields; green of 565: 63 * 127 >> 8 = 31.
        const int g = Fmt() == gfx::kFormat565 ? ((31 << 2) | (31 >> 4)) : Q5(15);
        // Expanded to bytes, 15 in 5 bits is 123 and 31 in 6 bits is 125, so 565 gives a slightly
        // greener grey than 555.
        EXPECT_EQ(dst.GetPixel(2, 0), static_cast<std::uint32_t>(Q5(15) << 16 | g << 8 | Q5(15)));
    } else {
        EXPECT_EQ(dst.GetPixel(2, 0), 0x7F7F7Fu);  // 255 - floor(128 * 255 / 255)
    }
}

TEST_P(SurfaceTest, FillEncodingAndCodes) {
    CDirectDrawSurface s, empty;
    Make(s, 8, 8);
    EXPECT_EQ(empty.Fill(0, 0, 4, 4, 1, 2, 3), 3);
    EXPECT_EQ(s.Fill(8, 0, 4, 4, 1, 2, 3), 2);
    // Two of the four columns and rows fall outside, leaving a 2 by 2 square in the corner.
    EXPECT_EQ(s.Fill(-2, -2, 4, 4, 0xFF, 0x80, 0x10), 0);
    std::uint32_t raw = 0;
    // Reads pixel (1, 1) undecoded. raw starts at zero because formats with 2 or 3 bytes per pixel
    // fill only its low bytes.
    std::memcpy(&raw, s.PixelRow(1) + gfx::BytesPerPixel(Fmt()), gfx::BytesPerPixel(Fmt()));
    // In 565 the fields are 31, 32 and 2: 0xF800 + 0x0400 + 2 = 0xFC02. In 555 green is 16: 0x7C00
    // + 0x0200 + 2 = 0x7E02. For 8888 the top byte must be zero.
    const std::uint32_t want = Fmt() == gfx::kFormat555   ? 0x7E02u
                               : Fmt() == gfx::kFormat565 ? 0xFC02u
                                                          : 0xFF8010u;
    EXPECT_EQ(raw, want);
    EXPECT_EQ(s.GetPixel(2, 2), 0u);
    const RECT d = s.GetDirty();
    EXPECT_EQ(d.right, 2);
    EXPECT_EQ(d.bottom, 2);
}

TEST_P(SurfaceTest, DirtyRectangleIsTheUnionOfWrites) {
    CDirectDrawSurface s, src;
    Make(s, 100, 100);
    Make(src, 10, 10);
    s.Negative();
    EXPECT_FALSE(s.HasDirty());
    s.Blit(10, 10, 5, 5, src, 0, 0, 0);
    s.Fill(50, 60, 10, 10, 1, 1, 1);
    s.TintBlit(5, 20, 3, 3, src, 0, 0, 0, 0, 0, 10);
    // The surface is its own base here. This call supplies the top edge 2 and the right edge 80 +
    // 4 = 84; the tint supplies left 5 and the fill bottom 60 + 10 = 70.
    s.CrossFade(s, 80, 2, 4, 4, src, 0, 0, 100);
    s.BlendFill(0, 0, 100, 100, 1, 2, 3, 50);  // leaves the rectangle alone
    const RECT d = s.GetDirty();
    EXPECT_EQ(d.left, 5);
    EXPECT_EQ(d.top, 2);
    EXPECT_EQ(d.right, 84);
    EXPECT_EQ(d.bottom, 70);
    s.ClearDirty();
    AlphaMap w;
    EXPECT_EQ(w.Create(100, 100), 0);
    s.RuleBlend(s, s, w);
    EXPECT_EQ(s.GetDirty().right, 100);
}

TEST_P(SurfaceTest, CrossFade) {
    CDirectDrawSurface base, over, out;
    Make(base, 4, 4, 0xFF0000);
    Make(over, 4, 4, 0x0000FF);
    Make(out, 4, 4, 0x00FF00);
    // Level 0 writes nothing at all: the base is not copied either, and the returned rectangle is
    // empty.
    const RECT none = out.CrossFade(base, 0, 0, 4, 4, over, 0, 0, 0);
    EXPECT_EQ(none.right, 0);
    EXPECT_EQ(out.GetPixel(0, 0), Stored(0x00FF00));
    EXPECT_FALSE(out.HasDirty());
    // The 10 by 10 request starting at (1, 1) is cut to the 3 by 3 pixels that remain, and the
    // returned rectangle is the clipped one.
    const RECT r = out.CrossFade(base, 1, 1, 10, 10, over, 0, 0, 64);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(out.GetPixel(0, 0), Stored(0x00FF00));
    if (Is16()) {
        // red: (31 * 192) >> 8 = 23; blue: (31 * 64) >> 8 = 7
        EXPECT_EQ(out.GetPixel(1, 1), static_cast<std::uint32_t>(Q5(23) << 16 | Q5(7)));
    } else {
        // A difference of 255 scaled by 64 / 255 moves each channel by exactly 64: red falls to
        // 191 and blue rises to 64.
        EXPECT_EQ(out.GetPixel(1, 1), static_cast<std::uint32_t>((255 - 64) << 16 | 64));
    }
    out.CrossFade(base, 0, 0, 4, 4, over, 0, 0, 255);
    EXPECT_EQ(out.GetPixel(2, 2), Stored(0x0000FF));
}

TEST_P(SurfaceTest, RuleBlendWeights) {
    CDirectDrawSurface first, second, out;
    Make(first, 3, 1, 0x000000);
    Make(second, 3, 1, 0xFFFFFF);
    Make(out, 3, 1);
    AlphaMap w;
    EXPECT_EQ(w.Create(3, 1), 0);
    // The map byte is the share of the second picture: 0 keeps the first and 255 gives the second
    // exactly.
    const std::uint8_t weights[3] = {0, 255, 127};
    w.Set(weights, 3);
    EXPECT_EQ(out.RuleBlend(first, second, w), 0);
    EXPECT_EQ(out.GetPixel(0, 0), 0u);
    EXPECT_EQ(out.GetPixel(1, 0), Stored(0xFFFFFF));
    if (!Is16()) {
        EXPECT_EQ(out.GetPixel(2, 0), 0x7F7F7Fu);  // 255 * 128 >> 8
    }
}

TEST_P(SurfaceTest, BrightnessToneAndNegative) {
    CDirectDrawSurface s, src;
    Make(src, 2, 1, 0xF01008);
    Make(s, 2, 1);
    EXPECT_EQ(s.AddBrightness(src, 40), 0);
    if (Is16()) {
        // The amount 40 is scaled to the field width, 5 in 5 bits and 10 in the 6-bit green. Red
        // is 30 + 5 = 35 and stops at 31.
        const int g = Fmt() == gfx::kFormat565 ? ((4 + 10) << 2 | (4 + 10) >> 4) : Q5(2 + 5);
        EXPECT_EQ(s.GetPixel(0, 0), static_cast<std::uint32_t>(Q5(31) << 16 | g << 8 | Q5(1 + 5)));
    } else {
        // 0xF0 + 0x28 stops at 0xFF, while 0x10 and 0x08 become 0x38 and 0x30.
        EXPECT_EQ(s.GetPixel(0, 0), 0xFF3830u);
    }
    Make(s, 3, 1, 0x000000);
    // The strength comes first here, whereas TintBlit takes it last.
    EXPECT_EQ(s.Tone(128, 255, 255, 255), 0);
    // 16 bits: (31 * 128) >> 8 = 15 (the 6-bit green of 565 is checked apart: 31).
    const std::uint32_t noGreen = Fmt() == gfx::kFormat565 ? 0xFF00FFu : 0xFFFFFFu;
    EXPECT_EQ(s.GetPixel(0, 0) & noGreen, (Is16() ? static_cast<std::uint32_t>(Q5(15) * 0x010101) : 0x808080u) & noGreen);
    if (Fmt() == gfx::kFormat565) {
        EXPECT_EQ((s.GetPixel(0, 0) >> 8) & 255, static_cast<std::uint32_t>(31 << 2 | 31 >> 4));
    }
    Make(s, 3, 1, 0x000000);
    s.Negative();
    std::uint32_t raw = 0;
    std::memcpy(&raw, s.PixelRow(0), gfx::BytesPerPixel(Fmt()));
    // The unused bits end up clear: bit 15 in 555 and the top byte in 8888.
    const std::uint32_t want = Fmt() == gfx::kFormat555   ? 0x7FFFu
                               : Fmt() == gfx::kFormat565 ? 0xFFFFu
                                                          : 0xFFFFFFu;
    EXPECT_EQ(raw, want);
    EXPECT_FALSE(s.HasDirty());
}

TEST_P(SurfaceTest, NoiseFollowsTheSharedGenerator) {
    CDirectDrawSurface s;
    Make(s, 3, 2);
    std::uint32_t& state = gfx::NoiseState();
    // The generator state is global, so it is put back at the end. The checks here are EXPECTs,
    // which let a failing run still reach that line.
    const std::uint32_t saved = state;
    state = 1;
    s.Noise();
    std::uint32_t st = 1;
    auto next = [&] {
        // The unsigned product wraps modulo 2^32 as the generator requires. From state 1 the first
        // result is 1103527590, whose bits 16 to 23 are 198, a grey of 0xC6C6C6.
        st = st * 1103515245u + 12345u;
        const std::uint32_t g = (st >> 16) & 0xFF;
        return g << 16 | g << 8 | g;
    };
    for (int y = 0; y < 2; ++y) {
        // One number serves two neighbouring pixels and each row starts a new pair, so a width of
        // 3 uses two numbers per row.
        const std::uint32_t a = next(), b = next();
        EXPECT_EQ(s.GetPixel(0, y), Stored(a));
        EXPECT_EQ(s.GetPixel(1, y), Stored(a));
        EXPECT_EQ(s.GetPixel(2, y), Stored(b));  // odd width: the last pair has one pixel
    }
    // Equal states prove that exactly four numbers were drawn, none of them for the missing pixel
    // of an odd row.
    EXPECT_EQ(state, st);
    state = saved;
}

TEST_P(SurfaceTest, TintAndScreenBlitSkipTheKey) {
    CDirectDrawSurface src, dst;
    Make(src, 2, 1, 0x000000);
    src.SetPixel(1, 0, 0x00FF00);
    Make(dst, 2, 1, 0x808080);
    EXPECT_EQ(dst.TintBlit(0, 0, 2, 1, src, 0, 0, 255, 255, 255, 128), 0);
    const std::uint32_t noGreen = Fmt() == gfx::kFormat565 ? 0xFF00FFu : 0xFFFFFFu;
    // It is the source pixel that is mixed with the tint: black towards white at 128 gives 255 *
    // 128 >> 8 = 127. Green of 565 is masked out because its 6-bit field expands differently.
    EXPECT_EQ(dst.GetPixel(0, 0) & noGreen, (Is16() ? static_cast<std::uint32_t>(Q5(15) * 0x010101) : 0x7F7F7Fu) & noGreen);
    if (Fmt() == gfx::kFormat565) {
        EXPECT_EQ(dst.GetPixel(0, 0) & 0xFF00, static_cast<std::uint32_t>((31 << 2 | 31 >> 4) << 8));
    }
    EXPECT_EQ(dst.GetPixel(1, 0), Stored(0x808080));
    Make(src, 1, 1, 0xFFFFFF);
    Make(dst, 1, 1, 0x000000);
    EXPECT_EQ(dst.ScreenBlit(0, 0, 1, 1, src, 0, 0), 0);
    // d + s * (max - d) / (max + 1): 255 * 255 / 256 = 254; 31 * 31 / 32 = 30
    EXPECT_EQ(dst.GetPixel(0, 0) & 0xFF0000, Is16() ? static_cast<std::uint32_t>(Q5(30) << 16) : 0xFE0000u);
    // ScreenBlit leaves the rectangle alone; the mark made by the earlier TintBlit went away with
    // Make.
    EXPECT_FALSE(dst.HasDirty());
}

TEST_P(SurfaceTest, RotateZoomIdentityAndQuarterTurn) {
    CDirectDrawSurface src, dst;
    Make(src, 8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) src.SetPixel(x, y, static_cast<std::uint32_t>(x * 30 << 16 | y * 40 << 8 | 8));
    Make(dst, 10, 10, 0xFFFFFF);
    // Angle 0 and scale 1024 map (X, Y) to (X - a, Y - b): a plain shifted copy.
    EXPECT_EQ(dst.RotateZoom(1, 2, 3, 2, src, 0, 1024.0f), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool in = x >= 1 && x < 9 && y >= 2 && y < 8;
            ASSERT_EQ(dst.GetPixel(x, y), in ? src.GetPixel(x - 1, y - 2) : Stored(0xFFFFFF)) << x << "," << y;
        }
    // The copy ends at column 9, yet the rectangle reaches the surface edge at 10.
    EXPECT_EQ(dst.GetDirty().right, 10);
    // A quarter turn (index 256): sx = c + (Y - cy), sy = d - (X - cx).
    Make(dst, 10, 10, 0xFFFFFF);
    // The pivot (3, 3) lands on destination (2 + 3, 2 + 3) = (5, 5). Pixel (5, 7) is two rows
    // below it, so it reads source (3 + 2, 3) = (5, 3).
    dst.RotateZoom(2, 2, 3, 3, src, 256, 1024.0f);
    EXPECT_EQ(dst.GetPixel(5, 5), src.GetPixel(3, 3));
    EXPECT_EQ(dst.GetPixel(5, 7), src.GetPixel(5, 3));
    EXPECT_EQ(dst.GetPixel(4, 5), src.GetPixel(3, 4));
}

TEST_P(SurfaceTest, StretchBlitCodesAndFilteredAlpha) {
    CDirectDrawSurface src, dst;
    Make(src, 4, 4, 0xFFFFFF);
    Make(dst, 8, 8, 0x000000);
    // A scale of 1024 is full size. A result of zero pixels returns 2, and a position outside the
    // destination returns 3.
    EXPECT_EQ(dst.StretchBlit(0, 0, src, 100), 2);  // 4 * 100 / 1024 = 0
    EXPECT_EQ(dst.StretchBlit(8, 0, src, 1024), 3);
    src.Alpha().Fill(255);
    src.Alpha().Row(0)[0] = 0;
    EXPECT_EQ(dst.StretchBlit(2, 2, src, 1024), 0);
    EXPECT_EQ(dst.GetPixel(2, 2), 0u);  // source alpha 0: left alone
    EXPECT_EQ(dst.Alpha().At(2, 2), 0);
    // Whole steps: colour (255 * 255) >> 8 twice = 253, mixed with I = 255: (253 * 255) >> 8 = 252.
    const int v = Is16() ? (((31 * 255 >> 8) * 255 >> 8) * 255 >> 8) : 252;
    if (!Is16()) {
        EXPECT_EQ(dst.GetPixel(3, 3), static_cast<std::uint32_t>(v * 0x010101));
    } else {
        // The 5-bit value falls 31, 30, 29, 28 through the three steps, since each multiplies by
        // 255 and shifts by 8.
        EXPECT_EQ(dst.GetPixel(3, 3) >> 16, static_cast<std::uint32_t>(Q5(v)));
    }
    // The blit also writes the destination's alpha map, but only where it draws: the skipped pixel
    // (2, 2) stays 0.
    EXPECT_EQ(dst.Alpha().At(3, 3), 255);
    EXPECT_EQ(dst.GetPixel(6, 6), 0u);
    EXPECT_FALSE(dst.HasDirty());
}

TEST_P(SurfaceTest, RotateBlitCopiesTheRectangleWithoutKey) {
    CDirectDrawSurface src, dst;
    Make(src, 6, 6, 0x102030);
    src.SetPixel(2, 2, 0x00FF00);
    Make(dst, 12, 12, 0xFFFFFF);
    EXPECT_EQ(dst.RotateBlit(0, 0, src, 1, 1, 4, 4, 0, 3.0f), 1);  // scale below 4
    // Source (1, 1) goes to (3, 3), so the 4 by 4 rectangle covers columns and rows 3 to 6. Pixel
    // (7, 7) would read source (5, 5), which exists but lies outside that rectangle.
    EXPECT_EQ(dst.RotateBlit(3, 3, src, 1, 1, 4, 4, 0, 1024.0f), 0);
    EXPECT_EQ(dst.GetPixel(3, 3), Stored(0x102030));   // source (1, 1)
    EXPECT_EQ(dst.GetPixel(4, 4), Stored(0xFFFFFF));   // source (2, 2) is the key
    EXPECT_EQ(dst.GetPixel(6, 6), Stored(0x102030));
    EXPECT_EQ(dst.GetPixel(7, 7), Stored(0xFFFFFF));   // outside the rectangle
    EXPECT_EQ(dst.GetPixel(2, 3), Stored(0xFFFFFF));
    AlphaMap mask;
    EXPECT_EQ(mask.Create(12, 12), 0);
    // The mask is read in destination coordinates, and a set byte hides the pixel: (3, 3) stays
    // white while (5, 3) is drawn.
    mask.FillRect(3, 3, 1, 1, 255);
    Make(dst, 12, 12, 0xFFFFFF);
    EXPECT_EQ(dst.RotateMaskBlit(3, 3, src, 1, 1, 4, 4, 0, 1024.0f, mask), 0);
    EXPECT_EQ(dst.GetPixel(3, 3), Stored(0xFFFFFF));
    EXPECT_EQ(dst.GetPixel(5, 3), Stored(0x102030));
}

TEST_P(SurfaceTest, LinesMixTowardsWhiteAndSkipMaskedPixels) {
    CDirectDrawSurface s;
    Make(s, 8, 8, 0x000000);
    // A non-zero byte in the surface's own alpha map keeps DrawLine off that pixel.
    s.Alpha().Row(0)[3] = 1;
    EXPECT_EQ(s.DrawLine(-2, 0, 20, 0, 128), 0);  // clipped to the surface
    const std::uint32_t half = Is16() ? static_cast<std::uint32_t>(Q5(15) * 0x010101) : 0x7F7F7Fu;
    // Green is left out of the comparison because in 565 it expands to 125 instead of 123.
    EXPECT_EQ(s.GetPixel(0, 0) & 0xFF00FF, half & 0xFF00FF);
    EXPECT_EQ(s.GetPixel(7, 0) & 0xFF00FF, half & 0xFF00FF);
    EXPECT_EQ(s.GetPixel(3, 0), 0u);
    EXPECT_EQ(s.GetPixel(0, 1), 0u);
    // AddLine skips by the given map, not the surface's own.
    AlphaMap map;
    EXPECT_EQ(map.Create(8, 8), 0);
    map.FillRect(0, 2, 1, 1, 9);
    // Both end points belong to the line, and strength 256 reaches full white.
    s.AddLine(0, 2, 3, 5, 256, &map);
    EXPECT_EQ(s.GetPixel(0, 2), 0u);
    EXPECT_EQ(s.GetPixel(1, 3), Stored(0xFFFFFF));
    EXPECT_EQ(s.GetPixel(3, 5), Stored(0xFFFFFF));
    // A map that was never created hides nothing, and a line whose ends coincide still paints its
    // one pixel.
    AlphaMap none;
    s.AddLine(0, 7, 0, 7, 256, &none);
    EXPECT_EQ(s.GetPixel(0, 7), Stored(0xFFFFFF));
}

TEST_P(SurfaceTest, AddStretchBlitSaturates) {
    CDirectDrawSurface src, dst;
    Make(src, 2, 2, 0x808080);
    src.SetPixel(1, 1, 0x000000);
    Make(dst, 6, 6, 0x909090);
    EXPECT_EQ(dst.AddStretchBlit(0, 0, 4, 4, src), 0);
    // 0x90 + 0x80 exceeds a byte and stops at white. Each source pixel covers 2 by 2 destination
    // pixels, so (3, 3) reads source (1, 1).
    EXPECT_EQ(dst.GetPixel(0, 0), Stored(0xFFFFFF));
    EXPECT_EQ(dst.GetPixel(3, 3), Stored(0x909090));  // source (1, 1) adds nothing
    EXPECT_EQ(dst.GetPixel(5, 5), Stored(0x909090));
    // The map form leaves destination pixels whose map byte is 255 (the map
    // is in destination coordinates, so a shifted blit reads another row).
    Make(dst, 6, 6, 0x101010);
    AlphaMap map;
    ASSERT_EQ(map.Create(6, 6), 0);
    map.FillRect(0, 3, 6, 3, 255);
    map.FillRect(0, 2, 6, 1, 254);
    // Rows 1 to 4 are covered, and 0x10 + 0x80 = 0x90 appears in rows 1 and 2. Rows 3 and 4 are
    // hidden by the 255 bytes.
    EXPECT_EQ(dst.AddStretchBlit(2, 1, 2, 4, src, &map), 0);
    EXPECT_EQ(dst.GetPixel(2, 1), Stored(0x909090));
    EXPECT_EQ(dst.GetPixel(2, 2), Stored(0x909090));  // 254 does not hide
    EXPECT_EQ(dst.GetPixel(2, 3), Stored(0x101010));
    EXPECT_EQ(dst.GetPixel(2, 4), Stored(0x101010));
}

TEST(AlphaMapTest, CopyAddsSaturatingAndClips) {
    AlphaMap a, b;
    ASSERT_EQ(a.Create(4, 4), 0);
    // A second Create without a release is refused with 1, and a zero size returns 2.
    EXPECT_EQ(a.Create(4, 4), 1);
    EXPECT_EQ(AlphaMap().Create(0, 4), 2);
    ASSERT_EQ(b.Create(4, 4), 0);
    a.Fill(200);
    b.Fill(56);
    b.FillRect(1, 0, 1, 1, 100);
    // The last argument 1 adds, 0 replaces. Starting at -1 drops source column 0, so columns 1 to
    // 3 land on 0 to 2. The sum 200 + 56 = 256 would wrap to 0 in a byte without saturation.
    EXPECT_EQ(a.Copy(-1, 0, 4, 1, b, 0, 0, 1), 0);
    EXPECT_EQ(a.At(0, 0), 255);  // 200 + 100 (source column 1)
    EXPECT_EQ(a.At(1, 0), 255);  // 200 + 56
    EXPECT_EQ(a.At(3, 0), 200);  // outside the clipped copy
    EXPECT_EQ(a.At(0, 1), 200);
    EXPECT_EQ(a.Copy(4, 0, 4, 4, b, 0, 0, 0), 1);
    EXPECT_EQ(a.Set(nullptr, 3), 2);
    EXPECT_EQ(a.Copy(0, 1, 4, 1, b, 0, 0, 0), 0);
    EXPECT_EQ(a.At(1, 1), 100);
}

TEST(SurfaceRegistryTest, CreateInMemoryRegistersAndReleaseUnregisters) {
    // CreateInMemory takes no format argument and uses the one given to the manager here.
    DirectDrawManager().Init(nullptr, 0, gfx::kFormat565);
    {
        CDirectDrawSurface s;
        EXPECT_EQ(s.CreateInMemory(4, 4), 0);
        EXPECT_EQ(s.Format(), gfx::kFormat565);
        EXPECT_TRUE(DirectDrawManager().IsRegistered(&s));
        EXPECT_EQ(s.CreateInMemory(4, 4), 1);
        s.Release();
        EXPECT_FALSE(DirectDrawManager().IsRegistered(&s));
        // Release makes the object usable again, where a repeated CreateInMemory on a live surface
        // returned 1.
        EXPECT_EQ(s.CreateInMemory(4, 4), 0);
        EXPECT_EQ(s.Restore(), 0);
    }
    // The surface was still registered when its scope closed, so its destructor must have removed
    // it.
    EXPECT_EQ(DirectDrawManager().Count(), 0);
    // The manager outlives this test, so later ones would otherwise start with 565.
    DirectDrawManager().Init(nullptr, 0, gfx::kFormat8888);
}

// A format added to kAllFormats runs through every case, and unless it is 565 or 555 it is held to
// the 8-bit expectations.
INSTANTIATE_TEST_SUITE_P(AllFormats, SurfaceTest, testing::ValuesIn(kAllFormats), FormatName);

}  // namespace
