#include "text/TextRenderer.h"

#include <algorithm>
#include <cstring>

#include "core/ErrorLog.h"
#include "gfx/DIB.h"
#include "gfx/DirectDrawSurface.h"
#include "gfx/PixelFormat.h"
#include "platform/Encoding.h"
#include "platform/Font.h"
#include "save/SystemData.h"

namespace {

constexpr int kGrey = 128;

// A character's byte length at text[i] (a lead byte as the last byte counts one).
std::size_t CharBytes(std::string_view text, std::size_t i) {
    return (platform::IsSjisLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// 8-bit colour -> the format's channel fields.
void ToFields(int format, int r, int g, int b, int& fr, int& fg, int& fb) {
    r = Clamp255(r);
    g = Clamp255(g);
    b = Clamp255(b);
    switch (format) {
    case gfx::kFormat555:
        fr = r >> 3, fg = g >> 3, fb = b >> 3;
        break;
    case gfx::kFormat565:
        fr = r >> 3, fg = g >> 2, fb = b >> 3;
        break;
    default:
        fr = r, fg = g, fb = b;
        break;
    }
}

}  // namespace

// A destination of the drawing routines: packed pixels of one format (0 is the
// 24-bit DIB layout) and, for the alpha path, the alpha plane.
struct CTextRenderer::Target {
    std::uint8_t* px = nullptr;
    int pitch = 0;
    int w = 0, h = 0;
    int format = 0;
    ::AlphaMap* alpha = nullptr;

    std::uint8_t* At(int x, int y) const {
        return px + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * gfx::BytesPerPixel(format);
    }
    void Read(int x, int y, int& r, int& g, int& b) const {
        const std::uint8_t* p = At(x, y);
        switch (format) {
        case gfx::kFormat555: {
            unsigned v = p[0] | (p[1] << 8);
            r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            break;
        }
        case gfx::kFormat565: {
            unsigned v = p[0] | (p[1] << 8);
            r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
            break;
        }
        default:
            b = p[0], g = p[1], r = p[2];
            break;
        }
    }
    void Write(int x, int y, int r, int g, int b) const {
        std::uint8_t* p = At(x, y);
        switch (format) {
        case gfx::kFormat555: {
            unsigned v = (r << 10) | (g << 5) | b;
            p[0] = static_cast<std::uint8_t>(v), p[1] = static_cast<std::uint8_t>(v >> 8);
            break;
        }
        case gfx::kFormat565: {
            unsigned v = (r << 11) | (g << 5) | b;
            p[0] = static_cast<std::uint8_t>(v), p[1] = static_cast<std::uint8_t>(v >> 8);
            break;
        }
        case gfx::kFormat8888:
            p[0] = static_cast<std::uint8_t>(b), p[1] = static_cast<std::uint8_t>(g), p[2] = static_cast<std::uint8_t>(r);
            p[3] = 0;
            break;
        default:
            p[0] = static_cast<std::uint8_t>(b), p[1] = static_cast<std::uint8_t>(g), p[2] = static_cast<std::uint8_t>(r);
            break;
        }
    }
    // Composite colour fields (c) with coverage O over the pixel and its alpha.
    void Composite(int x, int y, int O, int cr, int cg, int cb) const {
        std::uint8_t& a = alpha->Row(y)[x];
        const int s = a * (255 - O) / 255;
        const int n = O + s;
        int r, g, b;
        Read(x, y, r, g, b);
        Write(x, y, (r * s + cr * O) / n, (g * s + cg * O) / n, (b * s + cb * O) / n);
        a = static_cast<std::uint8_t>(n);
    }
};

TextStyleSettings TextStyleSettings::From(const SystemData& system) {
    TextStyleSettings s;
    s.antiAlias = system.m_AntiAlias;
    s.bold = system.m_Bold;
    s.shadow = system.m_Shadow;
    s.outline = system.m_Outline;
    s.face = system.m_FontFace;
    return s;
}

CTextRenderer::CTextRenderer() { SetFace(platform::Sjis("ＭＳ ゴシック").c_str()); }
CTextRenderer::~CTextRenderer() { Release(); }

int CTextRenderer::Init() {
    Release();
    try {
        m_Scratch.assign(static_cast<std::size_t>(kScratchWidth) * kScratchHeight, 0);
        m_Mark.assign(static_cast<std::size_t>(kScratchWidth) * kScratchHeight, 0);
    } catch (const std::bad_alloc&) {
        ErrorLog().Printf("CTextRenderer::Init scratch not created");
        m_Scratch.clear();
        m_Mark.clear();
        return 0;
    }
    platform::FontService::SetLogSink([](const std::string& line) { ErrorLog().Printf("%s", line.c_str()); });
    m_R = m_G = m_B = 255;
    m_X = m_Y = 0;
    m_CellW = m_CellH = 20;
    m_Weight = 400;
    m_Escapement = 0;
    m_Style = 0;
    SetFace(platform::Sjis("ＭＳ ゴシック").c_str());
    m_DirtyL = m_DirtyT = 0;
    m_DirtyR = m_DirtyB = -1;
    m_Ready = true;
    return 1;
}

void CTextRenderer::Release() {
    m_Ready = false;
    m_Scratch.clear();
    m_Scratch.shrink_to_fit();
    m_Mark.clear();
    m_Mark.shrink_to_fit();
    m_Maps.Clear();
}

void CTextRenderer::SetFace(const char* sjis) {
    std::memset(m_Face, 0, sizeof(m_Face));
    if (!sjis) return;
    std::string_view s(sjis, strnlen(sjis, kFaceSize));
    std::size_t n = 0;
    while (n < s.size()) {
        std::size_t c = CharBytes(s, n);
        if (n + c > kFaceSize - 1) break;
        n += c;
    }
    std::memcpy(m_Face, s.data(), n);
}

int CTextRenderer::Advance(std::string_view ch) const {
    return (!ch.empty() && CharBytes(ch, 0) == 2) ? m_CellW : m_CellW / 2;
}

void CTextRenderer::ClampColor() {
    m_R = Clamp255(m_R);
    m_G = Clamp255(m_G);
    m_B = Clamp255(m_B);
}

void CTextRenderer::ClearScratch() {
    for (int y = m_DirtyT; y <= m_DirtyB; ++y)
        std::memset(&m_Scratch[static_cast<std::size_t>(y) * kScratchWidth + m_DirtyL], 0,
                    static_cast<std::size_t>(m_DirtyR - m_DirtyL + 1));
    m_DirtyL = m_DirtyT = 0;
    m_DirtyR = m_DirtyB = -1;
}

bool CTextRenderer::Rasterise(std::string_view ch, int origin, int scale) {
    return RasteriseGlyph(platform::FontService::Instance().Glyph(m_Face, m_CellH * scale, m_Weight, ch), origin);
}

bool CTextRenderer::RasteriseGlyph(const platform::GlyphBitmap* g, int origin) {
    ClearScratch();
    m_BoxL = m_BoxT = 0;
    m_BoxR = m_BoxB = -1;
    if (!g || g->bits.empty()) return false;
    const int x0 = origin + g->left, y0 = origin + g->top;
    const int gx0 = std::max(0, -x0), gy0 = std::max(0, -y0);
    const int gx1 = std::min(g->width, kScratchWidth - x0), gy1 = std::min(g->height, kScratchHeight - y0);
    if (gx0 >= gx1 || gy0 >= gy1) return false;
    int l = kScratchWidth, t = kScratchHeight, r = -1, b = -1;
    for (int gy = gy0; gy < gy1; ++gy) {
        const std::uint8_t* src = &g->bits[static_cast<std::size_t>(gy) * g->width];
        std::uint8_t* dst = &m_Scratch[static_cast<std::size_t>(y0 + gy) * kScratchWidth + x0];
        for (int gx = gx0; gx < gx1; ++gx) {
            if (src[gx]) {
                dst[gx] = 1;
                l = std::min(l, x0 + gx), r = std::max(r, x0 + gx);
                t = std::min(t, y0 + gy), b = std::max(b, y0 + gy);
            }
        }
    }
    if (r < 0) return false;
    m_BoxL = l, m_BoxT = t, m_BoxR = r, m_BoxB = b;
    m_DirtyL = l, m_DirtyT = t, m_DirtyR = r, m_DirtyB = b;
    return true;
}

namespace {

// Reads of the 1-bit scratch and the mark plane; outside the scratch is empty.
struct Samples {
    const std::uint8_t* bits;
    int w, h;
    int operator()(int x, int y) const {
        return (x >= 0 && y >= 0 && x < w && y < h) ? bits[static_cast<std::size_t>(y) * w + x] : 0;
    }
};

// The 2x2-supersampled coverage count at sample (x, y) of a 0/1 plane.
template <class F>
int CoverageJ(const F& p, int x, int y) {
    const int s = p(x, y);
    const int up = p(x, y - 1), down = p(x, y + 1), left = p(x - 1, y), right = p(x + 1, y);
    const int dl = p(x - 1, y + 1), ur = p(x + 1, y - 1), ul = p(x - 1, y - 1), dr = p(x + 1, y + 1);
    return s + up + down + left + right + dl + ur + (s & ((ul & dr) | (up & down) | (left & right) | (dl & ur)));
}

// The mark plane of the outlined styles over the glyph box grown by 3
// samples: bit 0 glyph, bit 1 rim (beside the glyph), bit 2 two samples away.
struct MarkPlane {
    int l, t, r, b;
    const std::uint8_t* bits;
    int At(int x, int y) const {
        return (x >= l && x <= r && y >= t && y <= b) ? bits[static_cast<std::size_t>(y) * CTextRenderer::kScratchWidth + x] : 0;
    }
};

template <class F>
MarkPlane BuildMarkPlane(const F& sc, std::vector<std::uint8_t>& bits, int boxL, int boxT, int boxR, int boxB) {
    MarkPlane plane{std::max(0, boxL - 3), std::max(0, boxT - 3), std::min(CTextRenderer::kScratchWidth - 1, boxR + 3),
                    std::min(CTextRenderer::kScratchHeight - 1, boxB + 3), bits.data()};
    for (int yy = plane.t; yy <= plane.b; ++yy) {
        std::uint8_t* row = &bits[static_cast<std::size_t>(yy) * CTextRenderer::kScratchWidth];
        for (int xx = plane.l; xx <= plane.r; ++xx) {
            std::uint8_t m = 0;
            if (sc(xx, yy)) {
                m = 1;
            } else {
                if (sc(xx, yy - 1) | sc(xx, yy + 1) | sc(xx - 1, yy) | sc(xx + 1, yy)) m = 2;
                if (sc(xx, yy - 2) | sc(xx, yy + 2) | sc(xx - 2, yy) | sc(xx + 2, yy)) m |= 4;
            }
            row[xx] = m;
        }
    }
    return plane;
}

}  // namespace

void CTextRenderer::DrawCharAlphaReference(Target& t, std::string_view ch, int x, int y) {
    const int style = m_Style;
    if (style == 1 || style >= 5) return;
    const int cellW = 2 * m_CellW, cellH = m_CellH;
    // Destination columns and rows of the cell that lie on the surface.
    const int i0 = std::max(0, -x), j0 = std::max(0, -y);
    const int i1 = std::min(cellW, t.w - x), j1 = std::min(cellH, t.h - y);
    if (i0 >= i1 || j0 >= j1) return;
    m_Ink.Add(x + i0, y + j0, x + i1, y + j1);
    int fr, fg, fb;
    ToFields(t.format, m_R, m_G, m_B, fr, fg, fb);
    const Samples sc{m_Scratch.data(), kScratchWidth, kScratchHeight};

    if (style == 0) {
        if (!Rasterise(ch, 4, 1)) return;
        const int ia = std::max(i0, m_BoxL - 4), ib = std::min(i1 - 1, m_BoxR - 4);
        const int ja = std::max(j0, m_BoxT - 4), jb = std::min(j1 - 1, m_BoxB - 4);
        for (int j = ja; j <= jb; ++j)
            for (int i = ia; i <= ib; ++i)
                if (S(4 + i, 4 + j)) {
                    t.Write(x + i, y + j, fr, fg, fb);
                    t.alpha->Row(y + j)[x + i] = 255;
                }
        return;
    }

    if (!Rasterise(ch, 8, 2)) return;
    if (style == 2) {
        // Samples 8 + 2i within one of the set box.
        const int ia = std::max(i0, (m_BoxL - 9 + 1) / 2), ib = std::min(i1 - 1, (m_BoxR - 7) / 2);
        const int ja = std::max(j0, (m_BoxT - 9 + 1) / 2), jb = std::min(j1 - 1, (m_BoxB - 7) / 2);
        for (int j = ja; j <= jb; ++j)
            for (int i = ia; i <= ib; ++i) {
                const int J = CoverageJ(sc, 8 + 2 * i, 8 + 2 * j);
                if (J == 0) continue;
                const int O = t.format == gfx::kFormatDib ? (255 * J) >> 3 : (255 * J + 2040) >> 4;
                t.Composite(x + i, y + j, O, fr, fg, fb);
            }
        return;
    }

    // Outlined styles: the mark plane (see BuildMarkPlane).
    const MarkPlane plane = BuildMarkPlane(sc, m_Mark, m_BoxL, m_BoxT, m_BoxR, m_BoxB);
    const int ml = plane.l, mt = plane.t, mr = plane.r, mb = plane.b;
    auto mark = [&plane](int xx, int yy) -> int { return plane.At(xx, yy); };
    int gr, gg, gb;
    ToFields(t.format, kGrey, kGrey, kGrey, gr, gg, gb);
    // 2x2 average of the intermediate picture (text colour, grey rim, else 0).
    auto average = [&](int sx, int sy, int& r, int& g, int& b) {
        int sr = 0, sg = 0, sb = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const int m = mark(sx + dx, sy + dy);
                if (m & 1) {
                    sr += fr, sg += fg, sb += fb;
                } else if (m & 2) {
                    sr += gr, sg += gg, sb += gb;
                }
            }
        r = sr >> 2, g = sg >> 2, b = sb >> 2;
    };
    const int ia = std::max(i0, (ml - 9 + 1) / 2), ib = std::min(i1 - 1, (mr - 7) / 2);
    const int ja = std::max(j0, (mt - 9 + 1) / 2), jb = std::min(j1 - 1, (mb - 7) / 2);
    if (style == 3) {
        for (int j = ja; j <= jb; ++j)
            for (int i = ia; i <= ib; ++i) {
                const int sx = 8 + 2 * i, sy = 8 + 2 * j;
                if ((mark(sx, sy) & 3) == 0) continue;
                int r, g, b;
                average(sx, sy, r, g, b);
                t.Write(x + i, y + j, r, g, b);
                t.alpha->Row(y + j)[x + i] = 255;
            }
        return;
    }
    // Style 4: J over the mark (any of the three bits).
    auto marked = [&](int xx, int yy) -> int { return mark(xx, yy) != 0; };
    for (int j = ja; j <= jb; ++j)
        for (int i = ia; i <= ib; ++i) {
            const int sx = 8 + 2 * i, sy = 8 + 2 * j;
            const int J = CoverageJ(marked, sx, sy);
            if (J == 0) continue;
            const int O = (255 * J) >> 3;
            int r, g, b;
            average(sx, sy, r, g, b);
            t.Composite(x + i, y + j, O, r, g, b);
        }
}

// The routines of the alpha path, recording instead of drawing: the same
// scratch, the same sample ranges and the same tests as the per-pixel
// drawing above, each cell pixel getting the code of what it would be drawn
// with (see text/GlyphCache.h). Pixels left of or above the cell are never
// drawn and are left out.
void CTextRenderer::BuildMap(const platform::GlyphBitmap* glyph, int style, text::GlyphMap& map) {
    using text::kTextColour;
    map = text::GlyphMap{};
    if (style == 0) {
        if (!RasteriseGlyph(glyph, 4)) return;
        map.Resize(std::max(0, m_BoxL - 4), std::max(0, m_BoxT - 4), m_BoxR - 4, m_BoxB - 4);
        for (int j = 0; j < map.height; ++j) {
            std::uint8_t* row = map.Row(j);
            for (int i = 0; i < map.width; ++i)
                if (S(4 + map.x0 + i, 4 + map.y0 + j)) row[i] = static_cast<std::uint8_t>(1 << 4 | kTextColour);
        }
        return;
    }
    if (!RasteriseGlyph(glyph, 8)) return;
    const Samples sc{m_Scratch.data(), kScratchWidth, kScratchHeight};
    if (style == 2) {
        map.Resize(std::max(0, (m_BoxL - 9 + 1) / 2), std::max(0, (m_BoxT - 9 + 1) / 2), (m_BoxR - 7) / 2,
                   (m_BoxB - 7) / 2);
        for (int j = 0; j < map.height; ++j) {
            std::uint8_t* row = map.Row(j);
            for (int i = 0; i < map.width; ++i) {
                const int J = CoverageJ(sc, 8 + 2 * (map.x0 + i), 8 + 2 * (map.y0 + j));
                if (J) row[i] = static_cast<std::uint8_t>(J << 4 | kTextColour);
            }
        }
        return;
    }
    // Outlined styles: the mark plane as the drawing builds it.
    const MarkPlane plane = BuildMarkPlane(sc, m_Mark, m_BoxL, m_BoxT, m_BoxR, m_BoxB);
    const int ml = plane.l, mt = plane.t, mr = plane.r, mb = plane.b;
    auto mark = [&plane](int xx, int yy) -> int { return plane.At(xx, yy); };
    // The 2x2 block's glyph and rim samples (the average's ingredients).
    auto mix = [&](int sx, int sy) {
        int g = 0, r = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const int m = mark(sx + dx, sy + dy);
                if (m & 1) {
                    ++g;
                } else if (m & 2) {
                    ++r;
                }
            }
        return text::MixIndex(g, r);
    };
    map.Resize(std::max(0, (ml - 9 + 1) / 2), std::max(0, (mt - 9 + 1) / 2), (mr - 7) / 2, (mb - 7) / 2);
    auto marked = [&](int xx, int yy) -> int { return mark(xx, yy) != 0; };
    for (int j = 0; j < map.height; ++j) {
        std::uint8_t* row = map.Row(j);
        for (int i = 0; i < map.width; ++i) {
            const int sx = 8 + 2 * (map.x0 + i), sy = 8 + 2 * (map.y0 + j);
            if (style == 3) {
                if (mark(sx, sy) & 3) row[i] = static_cast<std::uint8_t>(1 << 4 | mix(sx, sy));
            } else {
                const int J = CoverageJ(marked, sx, sy);
                if (J) row[i] = static_cast<std::uint8_t>(J << 4 | mix(sx, sy));
            }
        }
    }
}

namespace {

// Channel fields of one pixel format, read and written in place.
template <int F>
struct PixelIO;
template <>
struct PixelIO<gfx::kFormat8888> {
    static constexpr int kBytes = 4;
    static void Read(const std::uint8_t* p, int& r, int& g, int& b) { b = p[0], g = p[1], r = p[2]; }
    static void Write(std::uint8_t* p, int r, int g, int b) {
        p[0] = static_cast<std::uint8_t>(b), p[1] = static_cast<std::uint8_t>(g), p[2] = static_cast<std::uint8_t>(r);
        p[3] = 0;
    }
};
template <>
struct PixelIO<gfx::kFormat888> {
    static constexpr int kBytes = 3;
    static void Read(const std::uint8_t* p, int& r, int& g, int& b) { b = p[0], g = p[1], r = p[2]; }
    static void Write(std::uint8_t* p, int r, int g, int b) {
        p[0] = static_cast<std::uint8_t>(b), p[1] = static_cast<std::uint8_t>(g), p[2] = static_cast<std::uint8_t>(r);
    }
};
template <>
struct PixelIO<gfx::kFormat565> {
    static constexpr int kBytes = 2;
    static void Read(const std::uint8_t* p, int& r, int& g, int& b) {
        const unsigned v = p[0] | (p[1] << 8);
        r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    }
    static void Write(std::uint8_t* p, int r, int g, int b) {
        const unsigned v = (r << 11) | (g << 5) | b;
        p[0] = static_cast<std::uint8_t>(v), p[1] = static_cast<std::uint8_t>(v >> 8);
    }
};
template <>
struct PixelIO<gfx::kFormat555> {
    static constexpr int kBytes = 2;
    static void Read(const std::uint8_t* p, int& r, int& g, int& b) {
        const unsigned v = p[0] | (p[1] << 8);
        r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    }
    static void Write(std::uint8_t* p, int r, int g, int b) {
        const unsigned v = (r << 10) | (g << 5) | b;
        p[0] = static_cast<std::uint8_t>(v), p[1] = static_cast<std::uint8_t>(v >> 8);
    }
};

struct Fields {
    int r, g, b;
};

// What a map's codes mean for one draw: colours in the destination's fields
// by the low nibble, the coverage alpha by the high nibble (0 = write the
// colour with alpha 255, the styles without anti-aliasing).
struct MapPalette {
    Fields colour[16];
    int coverage[9];
    bool composite;
};

// Blends map pixels [ia, ib) x [ja, jb) of the cell at (x, y). A composite
// over alpha a with coverage O is, as in the per-pixel routine,
//   s = a (255 - O) / 255, alpha O + s, channel (old s + text O) / (O + s),
// which is the text colour with alpha O where a is 0 or O is 255.
template <int F>
void BlendMap(std::uint8_t* px, int pitch, AlphaMap& alpha, const text::GlyphMap& map, int x, int y, int ia, int ib,
              int ja, int jb, const MapPalette& pal) {
    using IO = PixelIO<F>;
    for (int j = ja; j < jb; ++j) {
        const std::uint8_t* codes = map.Row(j - map.y0) - map.x0;
        std::uint8_t* row = px + static_cast<std::size_t>(y + j) * pitch + static_cast<std::size_t>(x) * IO::kBytes;
        std::uint8_t* al = alpha.Row(y + j) + x;
        for (int i = ia; i < ib; ++i) {
            const int code = codes[i];
            if (!code) continue;
            const Fields& c = pal.colour[code & 15];
            std::uint8_t* p = row + i * IO::kBytes;
            if (!pal.composite) {
                IO::Write(p, c.r, c.g, c.b);
                al[i] = 255;
                continue;
            }
            const int O = pal.coverage[code >> 4];
            const int a = al[i];
            if (a == 0 || O == 255) {
                IO::Write(p, c.r, c.g, c.b);
                al[i] = static_cast<std::uint8_t>(O);
                continue;
            }
            const int s = a * (255 - O) / 255;
            const std::uint32_t n = static_cast<std::uint32_t>(O + s);
            int r, g, b;
            IO::Read(p, r, g, b);
            IO::Write(p, static_cast<int>(text::DivideSmall(static_cast<std::uint32_t>(r * s + c.r * O), n)),
                      static_cast<int>(text::DivideSmall(static_cast<std::uint32_t>(g * s + c.g * O), n)),
                      static_cast<int>(text::DivideSmall(static_cast<std::uint32_t>(b * s + c.b * O), n)));
            al[i] = static_cast<std::uint8_t>(n);
        }
    }
}

}  // namespace

void CTextRenderer::DrawCharAlpha(Target& t, std::string_view ch, int x, int y) {
    if (m_Reference) {
        DrawCharAlphaReference(t, ch, x, y);
        return;
    }
    const int style = m_Style;
    if (style == 1 || style >= 5) return;
    const int cellW = 2 * m_CellW, cellH = m_CellH;
    const int i0 = std::max(0, -x), j0 = std::max(0, -y);
    const int i1 = std::min(cellW, t.w - x), j1 = std::min(cellH, t.h - y);
    if (i0 >= i1 || j0 >= j1) return;
    auto& fonts = platform::FontService::Instance();
    const platform::GlyphBitmap* glyph = fonts.Glyph(m_Face, m_CellH * (style == 0 ? 1 : 2), m_Weight, ch);
    const text::GlyphMap* map = m_Maps.Find(glyph, style, fonts.Generation());
    if (!map) {
        text::GlyphMap made;
        BuildMap(glyph, style, made);
        map = &m_Maps.Insert(glyph, style, std::move(made));
    }
    const int ia = std::max(i0, map->x0), ib = std::min(i1, map->x0 + map->width);
    const int ja = std::max(j0, map->y0), jb = std::min(j1, map->y0 + map->height);
    if (ia >= ib || ja >= jb) return;

    MapPalette pal;
    int fr, fg, fb;
    ToFields(t.format, m_R, m_G, m_B, fr, fg, fb);
    pal.colour[text::kTextColour] = Fields{fr, fg, fb};
    if (style >= 3) {
        // 2x2 averages of glyph samples (text colour), rim samples (grey) and
        // empty samples (0).
        int gr, gg, gb;
        ToFields(t.format, kGrey, kGrey, kGrey, gr, gg, gb);
        for (int g = 0; g <= 4; ++g)
            for (int r = 0; g + r <= 4; ++r)
                pal.colour[text::MixIndex(g, r)] =
                    Fields{(g * fr + r * gr) >> 2, (g * fg + r * gg) >> 2, (g * fb + r * gb) >> 2};
    }
    pal.composite = style == 2 || style == 4;
    for (int J = 0; J <= 8; ++J)
        pal.coverage[J] = (style == 2 && t.format != gfx::kFormatDib) ? (255 * J + 2040) >> 4 : (255 * J) >> 3;

    switch (t.format) {
    case gfx::kFormat8888:
        BlendMap<gfx::kFormat8888>(t.px, t.pitch, *t.alpha, *map, x, y, ia, ib, ja, jb, pal);
        break;
    case gfx::kFormat565:
        BlendMap<gfx::kFormat565>(t.px, t.pitch, *t.alpha, *map, x, y, ia, ib, ja, jb, pal);
        break;
    case gfx::kFormat555:
        BlendMap<gfx::kFormat555>(t.px, t.pitch, *t.alpha, *map, x, y, ia, ib, ja, jb, pal);
        break;
    default:  // 888 and the DIB layout
        BlendMap<gfx::kFormat888>(t.px, t.pitch, *t.alpha, *map, x, y, ia, ib, ja, jb, pal);
        break;
    }
    m_Ink.Add(x + ia, y + ja, x + ib, y + jb);
}

void CTextRenderer::DrawCharOpaque(Target& t, std::string_view ch, int x, int y, int style) {
    const int cellW = 2 * m_CellW, cellH = m_CellH;
    const int i0 = std::max(0, -x), j0 = std::max(0, -y);
    const int i1 = std::min(cellW, t.w - x), j1 = std::min(cellH, t.h - y);
    if (i0 >= i1 || j0 >= j1) return;
    if (!Rasterise(ch, 8, 2)) return;
    int fr, fg, fb;
    ToFields(t.format, m_R, m_G, m_B, fr, fg, fb);
    const Samples sc{m_Scratch.data(), kScratchWidth, kScratchHeight};
    const int ia = std::max(i0, (m_BoxL - 9 - 1) / 2), ib = std::min(i1 - 1, (m_BoxR - 7 + 1) / 2);
    const int ja = std::max(j0, (m_BoxT - 9 - 1) / 2), jb = std::min(j1 - 1, (m_BoxB - 7 + 1) / 2);
    if (style == 2) {
        for (int j = ja; j <= jb; ++j)
            for (int i = ia; i <= ib; ++i) {
                const int J = CoverageJ(sc, 8 + 2 * i, 8 + 2 * j);
                if (J == 0) continue;
                int r, g, b;
                t.Read(x + i, y + j, r, g, b);
                t.Write(x + i, y + j, (r * (8 - J) + fr * J) >> 3, (g * (8 - J) + fg * J) >> 3,
                        (b * (8 - J) + fb * J) >> 3);
            }
        return;
    }
    // Style 4: the area enlarged x2, glyph samples in the text colour, samples
    // beside them grey, each 2x2 block averaged back.
    int gr, gg, gb;
    ToFields(t.format, kGrey, kGrey, kGrey, gr, gg, gb);
    for (int j = ja; j <= jb; ++j)
        for (int i = ia; i <= ib; ++i) {
            int br, bg, bb;
            t.Read(x + i, y + j, br, bg, bb);
            int sr = 0, sg = 0, sb = 0;
            bool touched = false;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = 8 + 2 * i + dx, sy = 8 + 2 * j + dy;
                    if (sc(sx, sy)) {
                        sr += fr, sg += fg, sb += fb, touched = true;
                    } else if (sc(sx, sy - 1) | sc(sx, sy + 1) | sc(sx - 1, sy) | sc(sx + 1, sy)) {
                        sr += gr, sg += gg, sb += gb, touched = true;
                    } else {
                        sr += br, sg += bg, sb += bb;
                    }
                }
            if (touched) t.Write(x + i, y + j, sr >> 2, sg >> 2, sb >> 2);
        }
}

// Style 0 into a canvas: the string in two-byte pieces (never splitting a
// character), the piece at byte offset i at x + i x (cell width / 2).
void CTextRenderer::DcPlainString(Target& t, std::string_view sjis) {
    int fr, fg, fb;
    ToFields(t.format, m_R, m_G, m_B, fr, fg, fb);
    auto& fonts = platform::FontService::Instance();
    std::size_t i = 0;
    while (i < sjis.size()) {
        // One piece: up to two bytes of whole characters.
        std::size_t start = i;
        std::size_t end = i + CharBytes(sjis, i);
        if (end - start == 1 && end < sjis.size() && CharBytes(sjis, end) == 1) end += 1;
        int penX = m_X + static_cast<int>(start) * m_CellW / 2;
        for (std::size_t k = start; k < end;) {
            std::size_t n = CharBytes(sjis, k);
            const platform::GlyphBitmap* g = fonts.Glyph(m_Face, m_CellH, m_Weight, sjis.substr(k, n));
            for (int gy = 0; gy < g->height; ++gy) {
                const int yy = m_Y + g->top + gy;
                if (yy < 0 || yy >= t.h) continue;
                for (int gx = 0; gx < g->width; ++gx) {
                    const int xx = penX + g->left + gx;
                    if (xx < 0 || xx >= t.w || !g->bits[static_cast<std::size_t>(gy) * g->width + gx]) continue;
                    t.Write(xx, yy, fr, fg, fb);
                }
            }
            penX += g->advance;
            k += n;
        }
        i = end;
    }
}

// Style 3 into a canvas: glyph pixels in the text colour with a one-pixel
// black outline (8 neighbours); the next character starts after the extent.
void CTextRenderer::DcOutlineString(Target& t, std::string_view sjis) {
    int fr, fg, fb;
    ToFields(t.format, m_R, m_G, m_B, fr, fg, fb);
    const Samples sc{m_Scratch.data(), kScratchWidth, kScratchHeight};
    auto& fonts = platform::FontService::Instance();
    int penX = m_X;
    std::size_t i = 0;
    while (i < sjis.size()) {
        const std::size_t n = CharBytes(sjis, i);
        const std::string_view ch = sjis.substr(i, n);
        if (Rasterise(ch, 4, 1)) {
            for (int sy = m_BoxT - 1; sy <= m_BoxB + 1; ++sy) {
                const int yy = m_Y + sy - 4;
                if (yy < 0 || yy >= t.h) continue;
                for (int sx = m_BoxL - 1; sx <= m_BoxR + 1; ++sx) {
                    const int xx = penX + sx - 4;
                    if (xx < 0 || xx >= t.w) continue;
                    if (sc(sx, sy)) {
                        t.Write(xx, yy, fr, fg, fb);
                    } else if (sc(sx - 1, sy - 1) | sc(sx, sy - 1) | sc(sx + 1, sy - 1) | sc(sx - 1, sy) |
                               sc(sx + 1, sy) | sc(sx - 1, sy + 1) | sc(sx, sy + 1) | sc(sx + 1, sy + 1)) {
                        t.Write(xx, yy, 0, 0, 0);
                    }
                }
            }
        }
        penX += fonts.Glyph(m_Face, m_CellH, m_Weight, ch)->advance;
        i += n;
    }
}

int CTextRenderer::DrawAlphaSurface(CDirectDrawSurface& surface, std::string_view sjis) {
    if (!m_Ready || !surface.HasPixels() || !surface.Alpha().Exists()) return 0;
    if (surface.Alpha().Width() != surface.Width() || surface.Alpha().Height() != surface.Height()) return 0;
    Target t;
    t.px = surface.Lock();
    t.pitch = surface.Pitch();
    t.w = surface.Width();
    t.h = surface.Height();
    t.format = surface.Format();
    t.alpha = &surface.Alpha();
    if (gfx::BytesPerPixel(t.format) == 0) return 0;
    const int x0 = m_X, y0 = m_Y;
    int x = m_X;
    std::size_t i = 0;
    while (i < sjis.size()) {
        const std::size_t n = CharBytes(sjis, i);
        const std::string_view ch = sjis.substr(i, n);
        DrawCharAlpha(t, ch, x, m_Y);
        x += Advance(ch);
        i += n;
    }
    surface.Unlock();
    m_X = x0;
    m_Y = y0;
    ClampColor();
    return 1;
}

int CTextRenderer::DrawOpaqueSurface(CDirectDrawSurface& surface, std::string_view sjis) {
    if (!m_Ready || !surface.HasPixels()) return 0;
    const int style = m_Style;
    if (style == 1 || style >= 5) return 1;
    Target t;
    t.px = surface.Lock();
    t.pitch = surface.Pitch();
    t.w = surface.Width();
    t.h = surface.Height();
    t.format = surface.Format();
    if (gfx::BytesPerPixel(t.format) == 0) return 0;
    DrawOpaqueString(t, sjis, style);
    surface.Unlock();
    ClampColor();
    return 1;
}

void CTextRenderer::DrawOpaqueString(Target& t, std::string_view sjis, int style) {
    if (style == 0) {
        DcPlainString(t, sjis);
    } else if (style == 3) {
        DcOutlineString(t, sjis);
    } else {
        int x = m_X;
        std::size_t i = 0;
        while (i < sjis.size()) {
            const std::size_t n = CharBytes(sjis, i);
            const std::string_view ch = sjis.substr(i, n);
            DrawCharOpaque(t, ch, x, m_Y, style);
            x += Advance(ch);
            i += n;
        }
    }
}

int CTextRenderer::DrawDC(CDIB& canvas, std::string_view sjis) {
    if (!m_Ready || !canvas.IsCreated() || !canvas.Pixels()) return 0;
    const int style = m_Style;
    if (style == 1 || style >= 5) return 1;
    Target t;
    t.px = canvas.Pixels();
    t.pitch = canvas.DibPitch();
    t.w = canvas.DibWidth();
    t.h = canvas.DibHeight();
    t.format = gfx::kFormatDib;
    DrawOpaqueString(t, sjis, style);
    return 1;
}

void CTextRenderer::DrawStyledChar(CDirectDrawSurface& surface, std::string_view ch, int x, int y, int width,
                                   int height, int r, int g, int b, const TextStyleSettings& st, bool ruby) {
    if (st.face) SetFace(st.face);
    SetSize(width, height);
    if (st.shadow && !(ruby && (width <= 7 || height <= 7))) {
        const int off = ruby ? 1 : 2;
        SetStyle(st.antiAlias ? 2 : 0);
        SetColor(0, 0, 0);
        SetPos(x + off, y + off);
        DrawAlphaSurface(surface, ch);
    }
    SetStyle(st.Style());
    SetColor(r, g, b);
    SetPos(x, y);
    DrawAlphaSurface(surface, ch);
}
