// The text renderer's styles on hand-made glyphs (a face no font has, with
// glyphs put into the font service's cache), its settings and clamping, and
// the font service itself on the installed Japanese fonts.
#include "text/TextRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "gfx/DIB.h"
#include "gfx/DirectDrawSurface.h"
#include "gfx/PixelFormat.h"
#include "platform/Encoding.h"
#include "platform/Font.h"

namespace {

const char* const kFace = "VelunarTestFace";
const int kFormats[] = {gfx::kFormat8888, gfx::kFormat888, gfx::kFormat565, gfx::kFormat555, gfx::kFormatDib};

// A w x h block of set pixels at (left, top) of the cell.
platform::GlyphBitmap Block(int left, int top, int w, int h, int advance) {
    platform::GlyphBitmap g;
    g.left = left;
    g.top = top;
    g.width = w;
    g.height = h;
    g.advance = advance;
    g.bits.assign(static_cast<std::size_t>(w) * h, 1);
    return g;
}

// Glyphs of the test face: "■" is a 4 x 4 block at the cell's top-left at
// cell height 10 (plain) and at 20 (the doubled size of cell height 10);
// "□" the same block one sample to the right at 20; "A" is blank.
void PreloadTestGlyphs() {
    auto& fs = platform::FontService::Instance();
    const std::string block = Sjis("■"), moved = Sjis("□");
    for (int weight : {0, 400, 1000}) {
        fs.Preload(kFace, 10, weight, block, Block(0, 0, 4, 4, 10));
        fs.Preload(kFace, 20, weight, block, Block(0, 0, 4, 4, 20));
        fs.Preload(kFace, 20, weight, moved, Block(1, 0, 4, 4, 20));
        platform::GlyphBitmap blank;
        blank.advance = 5;
        fs.Preload(kFace, 10, weight, "A", blank);
        fs.Preload(kFace, 20, weight, "A", blank);
    }
}

class TextRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(tr.Init(), 1);
        PreloadTestGlyphs();
        tr.SetFace(kFace);
        tr.SetSize(10, 10);
        tr.SetColor(255, 255, 255);
        tr.SetPos(0, 0);
    }
    static void Make(CDirectDrawSurface& s, int format, int w = 40, int h = 20) {
        ASSERT_EQ(s.Create(w, h, CDirectDrawSurface::kCapsSystemMemory, format), 0);
        s.Alpha().Fill(0);
    }
    CTextRenderer tr;
};

TEST_F(TextRendererTest, SettingsAreClamped) {
    CTextRenderer r;
    EXPECT_EQ(r.CellWidth(), 20);
    EXPECT_EQ(r.CellHeight(), 20);
    EXPECT_EQ(r.Weight(), 400);
    EXPECT_EQ(r.Style(), 0);
    EXPECT_EQ(std::string(r.Face()), Sjis("ＭＳ ゴシック"));
    r.SetSize(-5, -1);
    EXPECT_EQ(r.CellWidth(), 0);
    EXPECT_EQ(r.CellHeight(), 0);
    const struct {
        int level, weight;
    } weights[] = {{-1, 0}, {0, 0}, {4, 400}, {10, 1000}, {11, 1000}, {1000, 1000}};
    for (auto w : weights) {
        r.SetWeight(w.level);
        EXPECT_EQ(r.Weight(), w.weight) << w.level;
    }
    const struct {
        int set, got;
    } styles[] = {{-3, 0}, {1, 1}, {4, 4}, {6, 6}, {7, 6}, {99, 6}};
    for (auto s : styles) {
        r.SetStyle(s.set);
        EXPECT_EQ(r.Style(), s.got) << s.set;
    }
    // 40 bytes of face name keep 31 (and never half a character).
    std::string longName = Sjis("あいうえおかきくけこさしすせそたちつてと");
    r.SetFace(longName.c_str());
    EXPECT_EQ(std::string(r.Face()), longName.substr(0, 30));
}

TEST_F(TextRendererTest, ColourIsClampedAfterASurfaceString) {
    CDirectDrawSurface s;
    Make(s, gfx::kFormat8888);
    tr.SetColor(300, -5, 20);
    EXPECT_EQ(tr.R(), 300);
    EXPECT_EQ(tr.G(), -5);
    tr.DrawAlphaSurface(s, Sjis("■"));
    EXPECT_EQ(tr.R(), 255);
    EXPECT_EQ(tr.G(), 0);
    EXPECT_EQ(tr.B(), 20);
    // Packed clamped, never spilling into another channel.
    EXPECT_EQ(s.GetPixel(1, 1), 0xFF0014u);
}

TEST_F(TextRendererTest, PlainGlyphInEveryFormat) {
    for (int format : kFormats) {
        CDirectDrawSurface s;
        Make(s, format);
        tr.SetStyle(0);
        tr.SetColor(200, 100, 50);
        tr.SetPos(3, 2);
        tr.DrawAlphaSurface(s, Sjis("■"));
        tr.DrawAlphaSurface(s, Sjis("■"));  // twice: alpha stays exactly 255
        const std::uint32_t expect = gfx::DecodePixel(format == 0 ? gfx::kFormat888 : format,
                                                      gfx::EncodePixel(format == 0 ? gfx::kFormat888 : format, 0xC86432));
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                const bool glyph = x >= 3 && x < 7 && y >= 2 && y < 6;
                EXPECT_EQ(s.Alpha().At(x, y), glyph ? 255 : 0) << format << " " << x << "," << y;
                if (glyph) {
                    EXPECT_EQ(s.GetPixel(x, y), expect) << format;
                }
            }
        EXPECT_EQ(tr.X(), 3);  // position restored
    }
}

// The 4 x 4 block drawn at double size covers samples 8..11: hand-counted J
// values of the destination pixels around it.
TEST_F(TextRendererTest, AntiAliasedCoverageCounts) {
    const struct {
        int x, y, J;
    } cases[] = {{0, 0, 3}, {1, 1, 8}, {1, 0, 6}, {0, 1, 6}, {2, 0, 2}, {0, 2, 2}, {2, 1, 2}, {2, 2, 0}, {3, 0, 0}};
    for (int format : kFormats) {
        CDirectDrawSurface s;
        Make(s, format);
        tr.SetStyle(2);
        tr.DrawAlphaSurface(s, Sjis("■"));
        for (auto c : cases) {
            const int O = c.J == 0 ? 0 : (format == 0 ? (255 * c.J) >> 3 : (255 * c.J + 2040) >> 4);
            EXPECT_EQ(s.Alpha().At(c.x, c.y), O) << "format " << format << " at " << c.x << "," << c.y;
        }
        // Over an empty canvas every edge pixel has at least the J = 1 alpha.
        std::set<int> seen;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                if (s.Alpha().At(x, y)) seen.insert(s.Alpha().At(x, y));
        EXPECT_GE(*seen.begin(), format == 0 ? 31 : 143);
        EXPECT_EQ(*seen.rbegin(), 255);
    }
}

TEST_F(TextRendererTest, AntiAliasedCompositeOverCanvas) {
    CDirectDrawSurface s;
    Make(s, gfx::kFormat8888);
    s.Fill(0, 0, 40, 20, 0, 0, 200);
    s.Alpha().Fill(100);
    tr.SetStyle(2);
    tr.SetColor(255, 0, 0);
    tr.DrawAlphaSurface(s, Sjis("■"));
    // Pixel (0, 0): J = 3, O = 175; s = 100 * 80 / 255 = 31; alpha 206.
    EXPECT_EQ(s.Alpha().At(0, 0), 206);
    EXPECT_EQ(s.GetPixel(0, 0), static_cast<std::uint32_t>((255 * 175 / 206) << 16 | (200 * 31 / 206)));
    // Untouched pixels keep colour and alpha.
    EXPECT_EQ(s.Alpha().At(5, 5), 100);
    EXPECT_EQ(s.GetPixel(5, 5), 0x0000C8u);
}

TEST_F(TextRendererTest, OutlinedRimIsGrey) {
    for (int format : {gfx::kFormat8888, gfx::kFormatDib}) {
        CDirectDrawSurface s;
        Make(s, format);
        tr.SetStyle(3);
        tr.DrawAlphaSurface(s, Sjis("■"));
        EXPECT_EQ(s.GetPixel(0, 0), 0xFFFFFFu);  // all four samples glyph
        EXPECT_EQ(s.GetPixel(1, 1), 0xFFFFFFu);
        EXPECT_EQ(s.GetPixel(2, 0), 0x404040u);  // rim 128, 0, rim 128, 0
        EXPECT_EQ(s.GetPixel(2, 1), 0x404040u);
        EXPECT_EQ(s.Alpha().At(2, 0), 255);
        EXPECT_EQ(s.Alpha().At(2, 2), 0);  // corner sample is not rim
        EXPECT_EQ(s.Alpha().At(3, 0), 0);
        // Moved one sample right: the rim at sample 8 lands in pixel 0's block.
        CDirectDrawSurface m;
        Make(m, format);
        tr.DrawAlphaSurface(m, Sjis("□"));
        EXPECT_EQ(m.GetPixel(0, 0), 0xBFBFBFu);  // (128 + 255) * 2 / 4
        EXPECT_EQ(m.Alpha().At(0, 0), 255);
    }
}

TEST_F(TextRendererTest, OutlinedIn16BitAveragesFields) {
    CDirectDrawSurface s;
    Make(s, gfx::kFormat565);
    tr.SetStyle(3);
    tr.DrawAlphaSurface(s, Sjis("■"));
    const std::uint16_t rim = *reinterpret_cast<const std::uint16_t*>(s.PixelRow(0) + 2 * 2);
    // Fields: grey 128 is 16 / 32 / 16; average with two empty samples halves it.
    EXPECT_EQ(rim, (8 << 11) | (16 << 5) | 8);
}

TEST_F(TextRendererTest, AntiAliasedOutlinedCounts) {
    CDirectDrawSurface s;
    Make(s, gfx::kFormat8888);
    tr.SetStyle(4);
    tr.DrawAlphaSurface(s, Sjis("■"));
    EXPECT_EQ(s.Alpha().At(0, 0), 255);  // J = 8
    EXPECT_EQ(s.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(s.Alpha().At(2, 0), 191);  // J = 6, colour the rim average 64
    EXPECT_EQ(s.GetPixel(2, 0), 0x404040u);
    EXPECT_EQ(s.Alpha().At(2, 2), 127);  // J = 4 on the far mark, colour black
    EXPECT_EQ(s.GetPixel(2, 2), 0u);
}

TEST_F(TextRendererTest, StylesOneFiveSixDrawNothing) {
    for (int style : {1, 5, 6}) {
        for (int format : {gfx::kFormat8888, gfx::kFormat555}) {
            CDirectDrawSurface s;
            Make(s, format);
            tr.SetStyle(style);
            tr.DrawAlphaSurface(s, Sjis("■■"));
            tr.DrawOpaqueSurface(s, Sjis("■■"));
            for (int y = 0; y < s.Height(); ++y)
                for (int x = 0; x < s.Width(); ++x) {
                    ASSERT_EQ(s.Alpha().At(x, y), 0);
                    ASSERT_EQ(s.GetPixel(x, y), 0u);
                }
        }
    }
}

TEST_F(TextRendererTest, SingleByteAdvancesHalfACell) {
    CDirectDrawSurface s;
    Make(s, gfx::kFormat8888);
    tr.SetStyle(0);
    tr.SetPos(2, 0);
    tr.DrawAlphaSurface(s, "A" + Sjis("■"));
    int first = -1;
    for (int x = 0; x < s.Width() && first < 0; ++x)
        if (s.Alpha().At(x, 1)) first = x;
    EXPECT_EQ(first, 2 + 10 / 2);
}

TEST_F(TextRendererTest, ClippedAtTheEdges) {
    CDirectDrawSurface s;
    Make(s, gfx::kFormat8888, 5, 3);
    tr.SetStyle(0);
    tr.SetPos(-2, 1);
    tr.DrawAlphaSurface(s, Sjis("■"));
    EXPECT_EQ(s.Alpha().At(0, 1), 255);
    EXPECT_EQ(s.Alpha().At(1, 2), 255);
    EXPECT_EQ(s.Alpha().At(2, 1), 0);
    tr.SetPos(100, 100);  // wholly outside: nothing, no fault
    tr.DrawAlphaSurface(s, Sjis("■"));
    tr.SetStyle(4);
    tr.SetPos(-30, -30);
    tr.DrawAlphaSurface(s, Sjis("■"));
}

TEST_F(TextRendererTest, StyledCharacterShadow) {
    TextStyleSettings st;
    st.shadow = 1;
    st.face = kFace;
    CDirectDrawSurface s;
    Make(s, gfx::kFormat8888);
    tr.DrawStyledChar(s, Sjis("■"), 4, 4, 10, 10, 255, 255, 255, st);
    EXPECT_EQ(s.GetPixel(9, 9), 0u);  // shadow only: 2 right and down
    EXPECT_EQ(s.Alpha().At(9, 9), 255);
    EXPECT_EQ(s.GetPixel(5, 5), 0xFFFFFFu);
    EXPECT_EQ(s.Alpha().At(10, 10), 0);

    // Anti-alias and outline on: the shadow is anti-aliased, never outlined.
    st.antiAlias = 1;
    st.outline = 1;
    CDirectDrawSurface a;
    Make(a, gfx::kFormat8888);
    tr.DrawStyledChar(a, Sjis("■"), 4, 4, 10, 10, 255, 255, 255, st);
    EXPECT_EQ(a.GetPixel(7, 7), 0u);  // shadow J = 8, black
    EXPECT_EQ(a.Alpha().At(7, 7), 255);
    EXPECT_EQ(a.Alpha().At(8, 6), 159);  // shadow J = 2, not a rim grey
    EXPECT_EQ(a.GetPixel(8, 6), 0u);
    EXPECT_EQ(tr.Style(), 4);

    // Ruby: 7 x 7 glyphs never get a shadow.
    st.antiAlias = st.outline = 0;
    CDirectDrawSurface r;
    Make(r, gfx::kFormat8888);
    tr.DrawStyledChar(r, Sjis("■"), 4, 4, 7, 7, 255, 255, 255, st, true);
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            if (r.Alpha().At(x, y)) {
                EXPECT_EQ(r.GetPixel(x, y), 0xFFFFFFu);
            }
}

TEST_F(TextRendererTest, OpaqueSurfaceBlendsColours) {
    CDirectDrawSurface s;
    Make(s, gfx::kFormat8888);
    s.Fill(0, 0, 40, 20, 0, 0, 200);
    tr.SetStyle(2);
    tr.SetColor(255, 0, 0);
    tr.DrawOpaqueSurface(s, Sjis("■"));
    EXPECT_EQ(s.GetPixel(1, 1), 0xFF0000u);  // J = 8
    // J = 3: (old (8 - J) + text J) >> 3
    EXPECT_EQ(s.GetPixel(0, 0), static_cast<std::uint32_t>((255 * 3 >> 3) << 16 | (200 * 5 >> 3)));
    EXPECT_EQ(s.GetPixel(3, 3), 0x0000C8u);
    EXPECT_EQ(s.Alpha().At(1, 1), 0);  // the alpha plane is not touched

    CDirectDrawSurface o;
    Make(o, gfx::kFormat8888);
    o.Fill(0, 0, 40, 20, 0, 0, 200);
    tr.SetStyle(4);
    tr.SetColor(255, 255, 255);
    tr.DrawOpaqueSurface(o, Sjis("■"));
    EXPECT_EQ(o.GetPixel(0, 0), 0xFFFFFFu);
    // (12, 8) rim, (13, 8) background, twice: (128 + 0) / 2, (128 + 200) / 2 in blue.
    EXPECT_EQ(o.GetPixel(2, 0), static_cast<std::uint32_t>(64 << 16 | 64 << 8 | 164));
}

TEST_F(TextRendererTest, CanvasPlainAndOutlined) {
    CDIB dc;
    ASSERT_EQ(dc.Create(40, 20), 0);
    tr.SetStyle(0);
    tr.SetColor(10, 20, 30);
    tr.SetPos(1, 1);
    tr.DrawDC(dc, Sjis("■■"));
    auto px = [&](int x, int y) {
        const std::uint8_t* p = dc.Row(y) + x * 3;
        return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    };
    EXPECT_EQ(px(1, 1), 0x0A141Eu);
    EXPECT_EQ(px(11, 1), 0x0A141Eu);  // second piece one cell on
    EXPECT_EQ(px(5, 1), 0u);

    CDIB o;
    ASSERT_EQ(o.Create(40, 20), 0);
    std::memset(o.Row(0), 0x80, static_cast<std::size_t>(o.DibPitch()) * 20);
    auto po = [&](int x, int y) {
        const std::uint8_t* p = o.Row(y) + x * 3;
        return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    };
    tr.SetStyle(3);
    tr.SetColor(255, 255, 255);
    tr.SetPos(2, 2);
    tr.DrawDC(o, Sjis("■"));
    EXPECT_EQ(po(2, 2), 0xFFFFFFu);
    EXPECT_EQ(po(1, 1), 0u);  // diagonal neighbour: black outline
    EXPECT_EQ(po(6, 3), 0u);
    EXPECT_EQ(po(7, 3), 0x808080u);  // two away: background
}

TEST(FontServiceTest, AliasRules) {
    const struct {
        const char* face;
        const char* family;
    } cases[] = {
        {"ＭＳ ゴシック", "IPAGothic"}, {"MS Gothic", "IPAGothic"},   {"ＭＳ　ゴシック", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ 明朝", "IPAMincho"}, {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"ms mincho", "IPAMincho"},    {"Arial", "Arial"},
    };
    for (auto c : cases) EXPECT_EQ(platform::AliasFamily(c.face), c.family) << c.face;
}

TEST(FontServiceTest, ResolvesWindowsFacesAndMissingFaces) {
    auto& fs = platform::FontService::Instance();
    std::string family;
    EXPECT_FALSE(fs.ResolveFile(Sjis("ＭＳ ゴシック"), 400, &family).empty());
    EXPECT_EQ(family, "IPAGothic");
    fs.ResolveFile(Sjis("ＭＳ Ｐ明朝"), 400, &family);
    EXPECT_EQ(family, "IPAPMincho");
    // A face the system lacks still draws Japanese.
    const platform::GlyphBitmap* g = fs.Glyph("NoSuchFaceAnywhere", 22, 400, Sjis("あ"));
    EXPECT_FALSE(g->bits.empty());
    EXPECT_EQ(g->advance, 22);
}

TEST(FontServiceTest, GlyphsAreCachedAndBoldIsHeavier) {
    auto& fs = platform::FontService::Instance();
    const std::string face = Sjis("ＭＳ ゴシック");
    const std::uint64_t before = fs.RenderCount();
    const platform::GlyphBitmap* g = fs.Glyph(face, 31, 400, Sjis("漢"));
    EXPECT_EQ(fs.RenderCount(), before + 1);
    EXPECT_EQ(fs.Glyph(face, 31, 400, Sjis("漢")), g);
    EXPECT_EQ(fs.RenderCount(), before + 1);
    // Another size, weight or character is another glyph.
    fs.Glyph(face, 32, 400, Sjis("漢"));
    fs.Glyph(face, 31, 1000, Sjis("漢"));
    EXPECT_EQ(fs.RenderCount(), before + 3);
    auto count = [](const platform::GlyphBitmap* b) {
        int n = 0;
        for (auto v : b->bits) n += v;
        return n;
    };
    EXPECT_GT(count(fs.Glyph(face, 31, 1000, Sjis("漢"))), count(g));
    // The glyph sits inside its cell; half-width characters advance half.
    EXPECT_GE(g->top, 0);
    EXPECT_LE(g->top + g->height, 31);
    EXPECT_EQ(fs.Glyph(face, 22, 400, "A")->advance, 11);
    EXPECT_EQ(fs.TextWidth(face, 22, 400, "A" + Sjis("あ")), 33);
    // Control characters and a lone lead byte draw nothing and do not fault.
    EXPECT_TRUE(fs.Glyph(face, 22, 400, "\n")->bits.empty());
    EXPECT_TRUE(fs.Glyph(face, 22, 400, "\x82")->bits.empty());
}

}  // namespace
