// Whole pages rendered through the message window in every text style and
// pixel format, with and without shadow and bold, compared against checksums
// of the pixels and alpha the renderer produced before its glyph maps were
// cached and before the canvas was cleared by drawn rectangles only. The
// glyphs are hand-made shapes of a face no font has (put into the font
// service's cache), so the pictures do not depend on the installed fonts.
//
// The checksums were recorded by running this test against the renderer of
// commit f5d62a5 (per-pixel anti-aliasing and outlining on every draw, the
// whole canvas cleared on every render) and copying the values it printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "gfx/DIB.h"
#include "gfx/DirectDrawSurface.h"
#include "gfx/PixelFormat.h"
#include "platform/Encoding.h"
#include "platform/Font.h"
#include "save/SystemData.h"
#include "save/ScenarioState.h"
#include "text/MessageWindow.h"
#include "text/TextRenderer.h"

namespace {

const char* const kPageFace = "VelunarPageFace";

// Characters of the test pages; each gets its own shape per height and weight.
const char* const kPageChars[] = {"春", "夏", "秋", "冬", "あ", "い",
                                  "う", "え", "、", "A",  "ふ", "り"};

struct Rng {
    std::uint32_t s;
    std::uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
};

// A glyph-like shape for a cell of the given height: a few strokes of varying
// thickness, some lone pixels and holes; offsets that put parts of it left of
// or above the cell for some characters, and below the cell for others.
platform::GlyphBitmap Shape(std::uint32_t seed, int height) {
    Rng rng{seed * 2654435761u + 12345u};
    platform::GlyphBitmap g;
    g.width = height * 3 / 4 + rng.Below(height / 3 + 1);
    g.height = height * 3 / 4 + rng.Below(height / 3 + 1);
    g.left = rng.Below(4) - 1;
    g.top = rng.Below(5) - 1;
    g.advance = height;
    g.bits.assign(static_cast<std::size_t>(g.width) * g.height, 0);
    auto set = [&](int x, int y, int v) {
        if (x >= 0 && y >= 0 && x < g.width && y < g.height)
            g.bits[static_cast<std::size_t>(y) * g.width + x] = v;
    };
    const int strokes = 2 + rng.Below(4);
    for (int k = 0; k < strokes; ++k) {
        const int t = 1 + rng.Below(std::max(1, height / 8));
        if (rng.Below(3) == 0) {  // diagonal
            const int x0 = rng.Below(g.width), len = g.height;
            const int dir = rng.Below(2) ? 1 : -1;
            for (int i = 0; i < len; ++i)
                for (int d = 0; d < t; ++d) set(x0 + dir * i / 2 + d, i, 1);
        } else if (rng.Below(2)) {  // horizontal
            const int y0 = rng.Below(g.height), x0 = rng.Below(g.width / 2 + 1),
                      x1 = x0 + rng.Below(g.width) + 1;
            for (int y = y0; y < y0 + t; ++y)
                for (int x = x0; x < x1; ++x) set(x, y, 1);
        } else {  // vertical
            const int x0 = rng.Below(g.width), y0 = rng.Below(g.height / 2 + 1),
                      y1 = y0 + rng.Below(g.height) + 1;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x0 + t; ++x) set(x, y, 1);
        }
    }
    const int specks = g.width * g.height / 25;
    for (int k = 0; k < specks; ++k) {
        const int x = rng.Below(g.width), y = rng.Below(g.height);
        set(x, y, g.bits[static_cast<std::size_t>(y) * g.width + x] ^ 1);
    }
    return g;
}

void PreloadPageGlyphs() {
    auto& fs = platform::FontService::Instance();
    std::uint32_t seed = 1;
    for (int weight : {0, 1000})
        for (int height : {7, 14, 22, 44})
            for (const char* ch : kPageChars) {
                const std::string sjis = Sjis(ch);
                platform::GlyphBitmap g = Shape(seed++, height);
                if (sjis.size() == 1) g.advance = height / 2;
                fs.Preload(kPageFace, height, weight, sjis, std::move(g));
            }
}

// FNV-1a over the pixel bytes of every row and the alpha plane.
std::uint64_t Checksum(const CDirectDrawSurface& s, std::uint64_t h = 1469598103934665603ull) {
    const int rowBytes = s.Width() * gfx::BytesPerPixel(s.Format());
    for (int y = 0; y < s.Height(); ++y) {
        const std::uint8_t* p = s.PixelRow(y);
        for (int i = 0; i < rowBytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    if (s.Alpha().Exists())
        for (int y = 0; y < s.Alpha().Height(); ++y) {
            const std::uint8_t* a = s.Alpha().Row(y);
            for (int i = 0; i < s.Alpha().Width(); ++i) h = (h ^ a[i]) * 1099511628211ull;
        }
    return h;
}

std::uint64_t Checksum(const CDIB& d, std::uint64_t h = 1469598103934665603ull) {
    for (int y = 0; y < d.DibHeight(); ++y) {
        const std::uint8_t* p = d.Row(y);
        for (int i = 0; i < d.DibWidth() * 3; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

struct Combo {
    int antiAlias, outline, shadow, bold;
};
const Combo kCombos[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0},
                         {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};
const int kFormats[] = {gfx::kFormat8888, gfx::kFormat888, gfx::kFormat565, gfx::kFormat555,
                        gfx::kFormatDib};

class PageChecksumTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(tr.Init(), 1);
        PreloadPageGlyphs();
        sys = std::make_unique<SystemData>();
        std::memset(sys.get(), 0, sizeof(SystemData));
        std::strcpy(sys->m_FontFace, kPageFace);
        st = std::make_unique<ScenarioState>();
        std::memset(st.get(), 0, sizeof(ScenarioState));
    }
    void Start(int format) {
        CMessageWindow::Services s;
        s.renderer = &tr;
        s.system = sys.get();
        s.format = format;
        mw = std::make_unique<CMessageWindow>();
        mw->Init(s);
        mw->NewGame(*st);
    }
    void Ruby(const std::string& utf8, int baseBytes) {
        WindowTextRecord& rec = st->windows[0];
        RubySource& rs = rec.rubySources[rec.rubySourceCount++];
        rs.firstChar = rec.charCount;
        std::strcpy(rs.text, Sjis(utf8).c_str());
        rs.baseBytes = baseBytes;
    }
    void Colour(int r, int g, int b) {
        st->styles[0].r = static_cast<std::uint8_t>(r);
        st->styles[0].g = static_cast<std::uint8_t>(g);
        st->styles[0].b = static_cast<std::uint8_t>(b);
    }
    // Three full lines (the first ending in a closing mark as its 25th
    // character), a forced break, a half-width character, two ruby sources,
    // three colours.
    void FillPage() {
        Colour(255, 255, 255);
        Ruby("ふり", 4);
        mw->AppendText(*st, 0, Sjis("春夏秋冬あいうえ春夏秋冬あいうえ春夏秋冬あいうえ、"));
        Colour(203, 117, 45);
        mw->AppendText(*st, 0, Sjis("夏秋A冬あい\n"));
        Colour(30, 222, 91);
        Ruby("りふり", 6);
        mw->AppendText(*st, 0, Sjis("春秋冬あうえ春夏秋冬あいうえ春夏秋冬あいうえ春夏"));
    }
    CTextRenderer tr;
    std::unique_ptr<SystemData> sys;
    std::unique_ptr<ScenarioState> st;
    std::unique_ptr<CMessageWindow> mw;
};

// Page checksums by format (rows) and combo (columns, in kCombos order): the
// page drawn at (-3, -2), clipped at the top-left, then the same canvas
// rendered again at (240, 500), clipped at the right and with its last line
// left off.
const std::uint64_t kPageSums[5][8] = {
    {0x1d56f1e44a52d051ull, 0x30b49c4e1f44fd93ull, 0xbe620db588f1df0cull, 0xf54d4fa4b6517083ull,
     0xe750afdd62ede602ull, 0xe4a9cc252bee4a2aull, 0xb292bb9a8d2eea06ull, 0x7e0fe09ca01c7640ull},
    {0x7731d6e06bc2dbe3ull, 0x05ccf73f3d7f7b5bull, 0xc8e8c08f335f37c0ull, 0x5d2d22444ef9754full,
     0x0cbb54011a27a030ull, 0x283241cd3f7a2e9cull, 0x65cdeabe14fa9632ull, 0x2cb80da953eef1daull},
    {0x282f8cc8fb135013ull, 0x349dc6f34c0fa064ull, 0x1fe6a28b3accb2b9ull, 0x5308d21d832909b9ull,
     0x11472d3388156b88ull, 0xa8fa116b7d34f9a9ull, 0x84fb4d79a6702e1full, 0x9668c39ab241dcd7ull},
    {0x85d19b06c3ace628ull, 0x4fe2d5730aa08439ull, 0x38c4c186b0392b6eull, 0xce6613796c7333e2ull,
     0x7e8ea3c70870bdeeull, 0xfc10624434c34f9dull, 0x26db60479976064dull, 0x1d153baa6ceb9006ull},
    {0x7731d6e06bc2dbe3ull, 0x069d98c976fdab9cull, 0xc8e8c08f335f37c0ull, 0x5d2d22444ef9754full,
     0x0cbb54011a27a030ull, 0x5a78a2afa42db4e2ull, 0x65cdeabe14fa9632ull, 0x4850cc8ef33ee765ull},
};

TEST_F(PageChecksumTest, PagesInEveryStyleAndFormat) {
    for (int f = 0; f < 5; ++f) {
        Start(kFormats[f]);
        FillPage();
        CDirectDrawSurface& layer = mw->LayerPicture(CMessageWindow::kTextLayer);
        ASSERT_TRUE(layer.HasPixels());
        for (int c = 0; c < 8; ++c) {
            sys->m_AntiAlias = kCombos[c].antiAlias;
            sys->m_Outline = kCombos[c].outline;
            sys->m_Shadow = kCombos[c].shadow;
            sys->m_Bold = kCombos[c].bold;
            mw->Render(layer, st->windows[0], -3, -2, true, false);
            const std::uint64_t first = Checksum(layer);
            mw->Render(layer, st->windows[0], 240, 500, true, false);
            const std::uint64_t sum = Checksum(layer, first);
            char text[32];
            std::snprintf(text, sizeof(text), "0x%016llxull", static_cast<unsigned long long>(sum));
            EXPECT_EQ(sum, kPageSums[f][c])
                << "format " << kFormats[f] << " combo " << c << ": " << text;
        }
    }
}

// The choice and canvas routes on the same glyphs: every style drawn into an
// opaque surface (a grey background) and into a 24-bit canvas, one row each.
const std::uint64_t kOpaqueSums[5] = {0xedadd616596e0b74ull, 0x7c330534d4f2eb06ull,
                                      0x43443632bec0d772ull, 0x6ad40cbb18d9e07dull,
                                      0x7c330534d4f2eb06ull};
const std::uint64_t kCanvasSum = 0x13727c603035fb78ull;

TEST_F(PageChecksumTest, OpaqueSurfaceAndCanvasInEveryStyle) {
    const std::string text = Sjis("春夏A秋、冬あいうえ");
    for (int f = 0; f < 5; ++f) {
        CDirectDrawSurface s;
        ASSERT_EQ(s.Create(300, 140, CDirectDrawSurface::kCapsSystemMemory, kFormats[f]), 0);
        s.Fill(0, 0, 300, 140, 90, 140, 170);
        s.Alpha().Fill(0);
        tr.SetFace(kPageFace);
        tr.SetSize(22, 22);
        tr.SetWeight(0);
        tr.SetColor(240, 200, 15);
        for (int style = 0; style <= 4; ++style) {
            tr.SetStyle(style);
            tr.SetPos(-2 + style, 28 * style - 3);
            tr.DrawOpaqueSurface(s, text);
        }
        const std::uint64_t sum = Checksum(s);
        char buf[32];
        std::snprintf(buf, sizeof(buf), "0x%016llxull", static_cast<unsigned long long>(sum));
        EXPECT_EQ(sum, kOpaqueSums[f]) << "format " << kFormats[f] << ": " << buf;
    }
    CDIB dc;
    ASSERT_EQ(dc.Create(300, 140), 0);
    for (int y = 0; y < 140; ++y) std::memset(dc.Row(y), 0x5A, 300 * 3);
    for (int style = 0; style <= 4; ++style) {
        tr.SetStyle(style);
        tr.SetPos(-2 + style, 28 * style - 3);
        tr.DrawDC(dc, text);
    }
    const std::uint64_t sum = Checksum(dc);
    char buf[32];
    std::snprintf(buf, sizeof(buf), "0x%016llxull", static_cast<unsigned long long>(sum));
    EXPECT_EQ(sum, kCanvasSum) << buf;
}

}  // namespace
