// The styled glyph maps: drawing from a kept map gives the same pixels and
// alpha as running the per-pixel routines on every draw (real fonts and
// hand-made shapes, every style and format, over random canvases so the
// composite meets every alpha), the maps follow glyphs that are replaced, the
// cache stays within its cap, and the composite's division is exact.
#include "text/GlyphCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/DirectDrawSurface.h"
#include "gfx/GfxTestUtil.h"
#include "gfx/PixelFormat.h"
#include "platform/Encoding.h"
#include "platform/Font.h"
#include "text/TextRenderer.h"

namespace {

const char* const kShapeFace = "VelunarMapFace";

// Pixels and alpha plane of a and b are byte for byte the same.
::testing::AssertionResult SameCanvas(const CDirectDrawSurface& a, const CDirectDrawSurface& b) {
    if (!gfxtest::SamePixels(a, b)) {
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.GetPixel(x, y) != b.GetPixel(x, y))
                    return ::testing::AssertionFailure()
                           << "pixel differs at " << x << "," << y << ": " << std::hex
                           << a.GetPixel(x, y) << " vs " << b.GetPixel(x, y);
        return ::testing::AssertionFailure() << "pixel bytes differ";
    }
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Alpha().At(x, y) != b.Alpha().At(x, y))
                return ::testing::AssertionFailure()
                       << "alpha differs at " << x << "," << y << ": " << int(a.Alpha().At(x, y))
                       << " vs " << int(b.Alpha().At(x, y));
    return ::testing::AssertionSuccess();
}

// Two canvases of one format holding the same random picture and alpha.
void RandomPair(CDirectDrawSurface& a, CDirectDrawSurface& b, int format, int w, int h,
                unsigned seed) {
    ASSERT_EQ(a.Create(w, h, CDirectDrawSurface::kCapsSystemMemory, format), 0);
    ASSERT_EQ(b.Create(w, h, CDirectDrawSurface::kCapsSystemMemory, format), 0);
    std::mt19937 r1(seed), r2(seed);
    gfxtest::Randomise(a, r1, false);
    gfxtest::Randomise(b, r2, false);
}

class GlyphMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(fast.Init(), 1);
        ASSERT_EQ(plain.Init(), 1);
        plain.SetReferenceMode(true);
    }
    // The same settings on both renderers, then the string drawn by both.
    void Both(const std::string& face, int cellW, int cellH, int weightLevel, int style, int r,
              int g, int b, int x, int y, CDirectDrawSurface& onFast, CDirectDrawSurface& onPlain,
              const std::string& sjis) {
        for (CTextRenderer* t : {&fast, &plain}) {
            t->SetFace(face.c_str());
            t->SetSize(cellW, cellH);
            t->SetWeight(weightLevel);
            t->SetStyle(style);
            t->SetColor(r, g, b);
            t->SetPos(x, y);
        }
        fast.DrawAlphaSurface(onFast, sjis);
        plain.DrawAlphaSurface(onPlain, sjis);
    }
    CTextRenderer fast, plain;
};

TEST_F(GlyphMapTest, InstalledFontsMatchThePerPixelRoutines) {
    const std::string gothic = Sjis("ＭＳ ゴシック"), mincho = Sjis("ＭＳ 明朝");
    const std::string text = Sjis("永あ、Ag「漢字」ｶﾅ。") + "Wy";
    const struct {
        int cellW, cellH, weight;
        const std::string* face;
    } sizes[] = {
        {22, 22, 0, &gothic}, {7, 7, 0, &gothic}, {13, 17, 10, &mincho}, {31, 31, 10, &gothic}};
    unsigned seed = 7;
    for (int format : gfxtest::kAllFormats) {
        for (int style : {0, 1, 2, 3, 4, 5}) {
            CDirectDrawSurface a, b;
            RandomPair(a, b, format, 160, 90, seed++);
            int y = -9;
            for (const auto& s : sizes) {
                // Twice at nearly the same place: the second draw comes from
                // the map and composites over the first.
                Both(*s.face, s.cellW, s.cellH, s.weight, style, 250, 131, 7, -6, y, a, b, text);
                Both(*s.face, s.cellW, s.cellH, s.weight, style, 16, 200, 99, -5, y + 1, a, b,
                     text);
                y += s.cellH + 2;
            }
            // Clipped at the right and bottom edges.
            Both(gothic, 22, 22, 0, style, 255, 255, 255, 140, 75, a, b, text);
            ASSERT_TRUE(SameCanvas(a, b)) << "format " << format << " style " << style;
        }
    }
    EXPECT_GT(fast.GlyphMapCount(), 0u);
    EXPECT_EQ(plain.GlyphMapCount(), 0u);
}

// Hand-made shapes that the fonts rarely give: lone samples, one-sample
// lines, a glyph starting left of and above the cell, one much wider than
// the cell, and a glyph reaching past the scratch.
TEST_F(GlyphMapTest, OddShapesMatchThePerPixelRoutines) {
    auto& fs = platform::FontService::Instance();
    auto shape = [](int left, int top, int w, int h, auto bit) {
        platform::GlyphBitmap g;
        g.left = left, g.top = top, g.width = w, g.height = h, g.advance = 20;
        g.bits.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                g.bits[static_cast<std::size_t>(y) * w + x] = bit(x, y) ? 1 : 0;
        return g;
    };
    const std::string chars[] = {Sjis("一"), Sjis("二"), Sjis("三"), Sjis("四"), Sjis("五")};
    for (int height : {10, 20}) {
        fs.Preload(kShapeFace, height, 0, chars[0],
                   shape(0, 0, 9, 9, [](int x, int y) { return (x + y) % 4 == 0; }));
        fs.Preload(kShapeFace, height, 0, chars[1],
                   shape(1, 2, 15, 7, [](int x, int y) { return y == 3 || x == 7; }));
        fs.Preload(kShapeFace, height, 0, chars[2],
                   shape(-5, -3, 12, 12, [](int x, int y) { return x > y; }));
        fs.Preload(kShapeFace, height, 0, chars[3],
                   shape(-20, 0, 90, 6, [](int x, int) { return x % 3 != 1; }));
        fs.Preload(kShapeFace, height, 0, chars[4],
                   shape(600, 470, 60, 30, [](int x, int y) { return (x * 7 + y * 3) % 5 < 2; }));
    }
    std::string text;
    for (const auto& c : chars) text += c;
    unsigned seed = 99;
    for (int format : gfxtest::kAllFormats)
        for (int style : {0, 2, 3, 4}) {
            CDirectDrawSurface a, b;
            RandomPair(a, b, format, 90, 30, seed++);
            Both(kShapeFace, 10, 10, 0, style, 90, 250, 33, -3, -2, a, b, text);
            Both(kShapeFace, 10, 10, 0, style, 255, 0, 255, 1, 4, a, b, text);
            ASSERT_TRUE(SameCanvas(a, b)) << "format " << format << " style " << style;
        }
}

// A glyph replaced in the font service is drawn in its new shape, never from
// the map of the old one, even when the new glyph takes the old one's memory
// (replaced twice: the third shape is allocated while the first is free).
TEST_F(GlyphMapTest, ReplacedGlyphIsNotDrawnFromAnOldMap) {
    auto& fs = platform::FontService::Instance();
    const std::string ch = Sjis("六");
    auto block = [](int w) {
        platform::GlyphBitmap g;
        g.width = w, g.height = 4, g.advance = 10;
        g.bits.assign(static_cast<std::size_t>(w) * 4, 1);
        return g;
    };
    for (int style : {0, 2, 3, 4}) {
        const int height = style == 0 ? 10 : 20;  // the size the style draws at
        fs.Preload(kShapeFace, height, 0, ch, block(2));
        CDirectDrawSurface a, b;
        RandomPair(a, b, gfx::kFormat8888, 30, 12, 5);
        Both(kShapeFace, 10, 10, 0, style, 255, 255, 255, 0, 0, a, b, ch);
        fs.Preload(kShapeFace, height, 0, ch, block(5));
        fs.Preload(kShapeFace, height, 0, ch, block(8));
        Both(kShapeFace, 10, 10, 0, style, 255, 255, 255, 10, 0, a, b, ch);
        ASSERT_TRUE(SameCanvas(a, b)) << "style " << style;
        // The new shape really is wider: pixel 10 + 3 is covered.
        EXPECT_GT(a.Alpha().At(13, 1), 0) << "style " << style;
    }
}

// Many large distinct glyphs: the kept bytes never pass the cap, the cache
// starts again when it would, and drawing stays right after it has.
TEST_F(GlyphMapTest, CacheStaysWithinItsCap) {
    auto& fs = platform::FontService::Instance();
    const int kGlyphs = 250;  // about 23 KB of codes each: the cap holds some 180
    std::vector<std::string> chars;
    for (int k = 0; k < kGlyphs; ++k) {
        std::string c;
        c += static_cast<char>(0x89 + k / 180);
        c += static_cast<char>(0x40 + k % 180 + (k % 180 >= 63 ? 1 : 0));  // skip 0x7F
        chars.push_back(c);
        platform::GlyphBitmap g;
        g.width = 300, g.height = 300, g.advance = 300;
        g.bits.assign(300 * 300, 0);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                g.bits[static_cast<std::size_t>(y) * 300 + x] = ((x / (1 + k % 7)) + y) & 1;
        fs.Preload(kShapeFace, 300, 0, c, std::move(g));
    }
    fast.SetFace(kShapeFace);
    fast.SetSize(150, 150);
    fast.SetWeight(0);
    fast.SetStyle(4);
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(200, 100, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888), 0);
    std::size_t most = 0;
    bool dropped = false;
    for (const auto& c : chars) {
        const std::size_t before = fast.GlyphMapCount();
        fast.DrawAlphaSurface(s, c);
        ASSERT_LE(fast.GlyphMapBytes(), text::GlyphMapCache::kByteCap);
        if (fast.GlyphMapCount() <= before) dropped = true;
        most = std::max(most, fast.GlyphMapCount());
    }
    EXPECT_TRUE(dropped);
    EXPECT_LT(most, static_cast<std::size_t>(kGlyphs));
    EXPECT_GT(most, 50u);
    // After the cache started again, a glyph made before it is drawn right.
    CDirectDrawSurface a, b;
    RandomPair(a, b, gfx::kFormat565, 200, 100, 3);
    Both(kShapeFace, 150, 150, 0, 4, 200, 10, 90, 0, 0, a, b, chars[0]);
    EXPECT_TRUE(SameCanvas(a, b));
    fs.ClearGlyphCache();  // the shapes hold some 20 MB
}

TEST(GlyphCacheDivide, ExactForEveryCompositeQuotient) {
    for (std::uint32_t n = 1; n <= 255; ++n)
        for (std::uint32_t x = 0; x < 65536; ++x)
            if (text::DivideSmall(x, n) != x / n)
                FAIL() << x << " / " << n << " gave " << text::DivideSmall(x, n);
    // The top of the range the contract gives.
    for (std::uint32_t n : {1u, 3u, 7u, 127u, 254u, 255u})
        for (std::uint32_t x = (1u << 24) - 4096; x < (1u << 24); ++x)
            ASSERT_EQ(text::DivideSmall(x, n), x / n) << x;
}

}  // namespace
