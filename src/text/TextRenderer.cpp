/*
 * Walks Shift-JIS strings character by character with the stored settings and has each glyph
 * blended into a pixel target. DrawAlphaSurface draws from cached glyph maps, or straight from the
 * raster in reference mode, while DrawOpaqueSurface and DrawDC share DrawOpaqueString, which picks
 * a routine by style. Only the alpha path touches the map cache and the ink bounds. Init must
 * succeed before a draw call does anything, and the routes share one raster that holds a single
 * glyph at a time, so a glyph's samples have to be used before the next is rasterised.
 */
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

// A character's byte length at text[i] (a lead byte as the last byte counts one).
std::size_t CharBytes(std::string_view text, std::size_t i) {
    return (platform::IsSjisLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2
                                                                                              : 1;
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

// Takes only the address of the face name, so that text must stay alive for as long as the
// returned settings are used.
TextStyleSettings TextStyleSettings::From(const SystemData& system) {
    TextStyleSettings s;
    s.antiAlias = system.m_AntiAlias;
    s.bold = system.m_Bold;
    s.shadow = system.m_Shadow;
    s.outline = system.m_Outline;
    s.face = system.m_FontFace;
    return s;
}

// Gives the renderer a face even before Init. SetFace copies the bytes, so the converted temporary
// may die at the end of the statement.
CTextRenderer::CTextRenderer() { SetFace(platform::Sjis("ＭＳ ゴシック").c_str()); }
CTextRenderer::~CTextRenderer() { Release(); }

int CTextRenderer::Init() {
    Release();
    if (!m_Raster.Init()) {
        ErrorLog().Printf("CTextRenderer::Init scratch not created");
        return 0;
    }
    // The sink captures nothing, so it holds no pointer to this renderer and may outlive it. The
    // line goes through "%s" so that a percent sign in it is not read as a format.
    platform::FontService::SetLogSink(
        [](const std::string& line) { ErrorLog().Printf("%s", line.c_str()); });
    m_R = m_G = m_B = 255;
    m_X = m_Y = 0;
    m_CellW = m_CellH = 20;
    m_Weight = 400;
    m_Escapement = 0;
    m_Style = 0;
    SetFace(platform::Sjis("ＭＳ ゴシック").c_str());
    m_Ready = true;
    return 1;
}

// Also the first step of Init, which makes a repeated Init start clean and leaves m_Ready false if
// it fails. Colour, size and face are left alone.
void CTextRenderer::Release() {
    m_Ready = false;
    m_Raster.Release();
    m_Maps.Clear();
}

void CTextRenderer::SetFace(const char* sjis) {
    std::memset(m_Face, 0, sizeof(m_Face));
    if (!sjis) return;
    // Reads at most 32 bytes of the name; a null name has already left the face empty.
    std::string_view s(sjis, strnlen(sjis, kFaceSize));
    std::size_t n = 0;
    while (n < s.size()) {
        std::size_t c = CharBytes(s, n);
        // Keeps the last byte for the terminator and never cuts a character in half: after 30
        // bytes a single-byte character still fits (31), but a two-byte one would need 32 and is
        // dropped whole.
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

bool CTextRenderer::Rasterise(std::string_view ch, int origin, int scale) {
    return m_Raster.Rasterise(
        platform::FontService::Instance().Glyph(m_Face, m_CellH * scale, m_Weight, ch), origin);
}

text::CellSpan CTextRenderer::Span(const text::BlendTarget& t, int x, int y) const {
    // Twice the cell width, so glyph pixels that reach past the cell's right edge are still drawn.
    // The span counts from the cell's own corner, end exclusive: cell width 20 at x = -5 on a 640
    // wide target gives columns 5 to 40.
    const int cellW = 2 * m_CellW, cellH = m_CellH;
    return text::CellSpan{std::max(0, -x), std::max(0, -y), std::min(cellW, t.w - x),
                          std::min(cellH, t.h - y)};
}

void CTextRenderer::DrawCharAlphaReference(const text::BlendTarget& t, std::string_view ch, int x,
                                           int y) {
    const int style = m_Style;
    if (style == 1 || style >= 5) return;
    const text::CellSpan span = Span(t, x, y);
    if (span.Empty()) return;
    // Added before rasterising, so the whole clipped span counts even for a blank glyph; the
    // cached path adds just the overlap with the map.
    m_Ink.Add(x + span.i0, y + span.j0, x + span.i1, y + span.j1);
    if (!(style == 0 ? Rasterise(ch, 4, 1) : Rasterise(ch, 8, 2))) return;
    text::DrawRasterAlpha(t, m_Raster, style, x, y, span, m_R, m_G, m_B);
}

void CTextRenderer::DrawCharAlpha(const text::BlendTarget& t, std::string_view ch, int x, int y) {
    if (m_Reference) {
        DrawCharAlphaReference(t, ch, x, y);
        return;
    }
    const int style = m_Style;
    if (style == 1 || style >= 5) return;
    const text::CellSpan span = Span(t, x, y);
    if (span.Empty()) return;
    auto& fonts = platform::FontService::Instance();
    const platform::GlyphBitmap* glyph =
        fonts.Glyph(m_Face, m_CellH * (style == 0 ? 1 : 2), m_Weight, ch);
    // The style is part of the lookup because styles 2, 3 and 4 ask for the same double-height
    // glyph but need different maps.
    const text::GlyphMap* map = m_Maps.Find(glyph, style, fonts.Generation());
    if (!map) {
        text::GlyphMap made;
        m_Raster.BuildMap(glyph, style, made);
        map = &m_Maps.Insert(glyph, style, std::move(made));
    }
    // Cuts the visible span down to the map's rectangle, both in cell coordinates: columns 5 to 40
    // and a map at x0 = 2 of width 16 leave 5 to 18. A blank glyph's empty map leaves nothing and
    // ends the call here.
    const int ia = std::max(span.i0, map->x0), ib = std::min(span.i1, map->x0 + map->width);
    const int ja = std::max(span.j0, map->y0), jb = std::min(span.j1, map->y0 + map->height);
    if (ia >= ib || ja >= jb) return;
    text::BlendGlyphMap(t, *map, style, x, y, ia, ib, ja, jb, m_R, m_G, m_B);
    m_Ink.Add(x + ia, y + ja, x + ib, y + jb);
}

void CTextRenderer::DrawCharOpaque(const text::BlendTarget& t, std::string_view ch, int x, int y,
                                   int style) {
    const text::CellSpan span = Span(t, x, y);
    if (span.Empty()) return;
    // Always double size: styles 0 and 3 take their own routines in DrawOpaqueString and the
    // styles that draw nothing return earlier, so just 2 and 4 arrive here.
    if (!Rasterise(ch, 8, 2)) return;
    text::DrawRasterOpaque(t, m_Raster, style, x, y, span, m_R, m_G, m_B);
}

// Style 0 into a canvas: the string in two-byte pieces (never splitting a
// character), the piece at byte offset i at x + i x (cell width / 2).
void CTextRenderer::DcPlainString(const text::BlendTarget& t, std::string_view sjis) {
    auto& fonts = platform::FontService::Instance();
    std::size_t i = 0;
    while (i < sjis.size()) {
        // One piece: up to two bytes of whole characters.
        std::size_t start = i;
        std::size_t end = i + CharBytes(sjis, i);
        // Two single-byte characters share a piece, but one followed by a double-byte character
        // stands alone: a, b, c and a double-byte character give pieces at bytes 0, 2 and 3.
        if (end - start == 1 && end < sjis.size() && CharBytes(sjis, end) == 1) end += 1;
        // Multiplied before halving, so an odd cell width does not lose half a pixel per byte: at
        // width 15 the piece at byte 3 starts 45 / 2 = 22 pixels in, not 3 x 7 = 21.
        int penX = m_X + static_cast<int>(start) * m_CellW / 2;
        for (std::size_t k = start; k < end;) {
            std::size_t n = CharBytes(sjis, k);
            const platform::GlyphBitmap* g =
                fonts.Glyph(m_Face, m_CellH, m_Weight, sjis.substr(k, n));
            text::DrawGlyphBits(t, *g, penX, m_Y, m_R, m_G, m_B);
            // Inside a piece the font's own advance places the second character; the next piece
            // goes back to the byte grid, so differences do not add up.
            penX += g->advance;
            k += n;
        }
        i = end;
    }
}

// Style 3 into a canvas: glyph pixels in the text colour with a one-pixel
// black outline (8 neighbours); the next character starts after the extent.
void CTextRenderer::DcOutlineString(const text::BlendTarget& t, std::string_view sjis) {
    auto& fonts = platform::FontService::Instance();
    int penX = m_X;
    std::size_t i = 0;
    while (i < sjis.size()) {
        const std::size_t n = CharBytes(sjis, i);
        const std::string_view ch = sjis.substr(i, n);
        if (Rasterise(ch, 4, 1)) text::DrawRasterOutlined(t, m_Raster, penX, m_Y, m_R, m_G, m_B);
        // Moves on even when nothing was rasterised, so a space still takes its width.
        penX += fonts.Glyph(m_Face, m_CellH, m_Weight, ch)->advance;
        i += n;
    }
}

int CTextRenderer::DrawAlphaSurface(CDirectDrawSurface& surface, std::string_view sjis) {
    if (!m_Ready || !surface.HasPixels() || !surface.Alpha().Exists()) return 0;
    // The blend target carries one width and height for both planes, so they must match.
    if (surface.Alpha().Width() != surface.Width() || surface.Alpha().Height() != surface.Height())
        return 0;
    // The checks that can refuse come before Lock, so no early return leaves the surface locked.
    if (gfx::BytesPerPixel(surface.Format()) == 0) return 0;
    const text::BlendTarget t(surface.Lock(), surface.Pitch(), surface.Width(), surface.Height(),
                              surface.Format(), &surface.Alpha());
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
    // A style that draws nothing counts as success, whatever the surface's format.
    if (style == 1 || style >= 5) return 1;
    if (gfx::BytesPerPixel(surface.Format()) == 0) return 0;
    const text::BlendTarget t(surface.Lock(), surface.Pitch(), surface.Width(), surface.Height(),
                              surface.Format());
    DrawOpaqueString(t, sjis, style);
    surface.Unlock();
    ClampColor();
    return 1;
}

void CTextRenderer::DrawOpaqueString(const text::BlendTarget& t, std::string_view sjis, int style) {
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
    const text::BlendTarget t(canvas.Pixels(), canvas.DibPitch(), canvas.DibWidth(),
                              canvas.DibHeight(), gfx::kFormatDib);
    DrawOpaqueString(t, sjis, style);
    return 1;
}

void CTextRenderer::DrawStyledChar(CDirectDrawSurface& surface, std::string_view ch, int x, int y,
                                   int width, int height, int r, int g, int b,
                                   const TextStyleSettings& st, bool ruby) {
    if (st.face) SetFace(st.face);
    SetSize(width, height);
    if (st.shadow && !(ruby && (width <= 7 || height <= 7))) {
        const int off = ruby ? 1 : 2;
        SetStyle(st.antiAlias ? 2 : 0);
        // The shadow goes first so that the character is composited over it; the style, colour and
        // position set here are replaced below.
        SetColor(0, 0, 0);
        SetPos(x + off, y + off);
        DrawAlphaSurface(surface, ch);
    }
    // These settings, like the face and size above, stay in the renderer after the call.
    SetStyle(st.Style());
    SetColor(r, g, b);
    SetPos(x, y);
    DrawAlphaSurface(surface, ch);
}
