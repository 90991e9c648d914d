// The one text renderer of the game: Shift-JIS text in one of four styles
// (0 plain, 2 anti-aliased, 3 outlined, 4 anti-aliased and outlined) into
//   - a surface with an alpha plane (message-window canvases): every glyph
//     pixel gets colour and alpha, anti-aliased pixels are composited over
//     what the canvas holds;
//   - an opaque surface (choices): blended straight into the colours;
//   - a plain 24-bit canvas (CDIB, what other screens call a DC).
// The renderer knows nothing of layout: callers set colour, cell size,
// position, weight, style and face, then draw one string.
//
// Glyphs come from the platform's font service in 1 bit per pixel, drawn
// into a scratch at (4, 4) at the cell height, or at (8, 8) at twice the
// cell height for the styles that supersample; each destination pixel then
// looks at its scratch samples:
//   style 0: a set scratch pixel gives the text colour and alpha 255;
//   style 2: J = the 2x2-supersampled coverage count 0..8 (the sample, its
//            four neighbours, down-left and up-right, plus one when the sample
//            is set and a pair of opposite neighbours is set), alpha
//            O = (255 J + 2040) >> 4 (DIB mode: 255 J >> 3), composited over
//            the canvas alpha a with s = a (255 - O) / 255, new alpha O + s,
//            channel (old s + text O) / (O + s);
//   style 3: at double resolution glyph samples take the text colour and
//            samples beside them (up, down, left, right) grey 128; a pixel
//            whose top-left sample is glyph or rim gets the 2x2 average and
//            alpha 255;
//   style 4: as 3, the mark also covering samples two away from the glyph;
//            J is counted on the mark, O = 255 J >> 3, composited as style 2
//            with the 2x2 average as colour.
// Styles 1, 5 and 6 draw nothing. Colours are packed per format (555, 565,
// 888, 8888 and DIB mode 0); 16-bit formats work on their 5- or 6-bit fields.
//
// Settings and clamping: cell width and height below 0 become 0; the weight
// level 0..10 gives weight level x 100 (clamped); style is clamped to 0..6;
// colours are kept as set and clamped to 0..255 after each string drawn into
// a surface (a colour out of range is clamped when it is packed as well, so
// it never spills into another channel); the face is kept up to 31 bytes.
//
// Speed: on the alpha path the per-pixel routines above run once per glyph
// and style; their result (a map of what each cell pixel gets, independent
// of colour, position and format) is kept in a bounded cache, so drawing a
// glyph again only blends its map. The pictures are the same either way;
// SetReferenceMode runs the routines on every draw (what the tests compare
// the cached drawing against).
//
// The renderer itself holds the settings, walks the strings character by
// character and keeps the map cache and the ink bounds; the glyph samples,
// mark planes and maps come from text/TextRaster.h, and the pixels are
// written by text/TextBlend.h.
//
// Main thread only; the scratch is shared by every call.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/GlyphCache.h"
#include "text/TextBlend.h"
#include "text/TextRaster.h"

class CDIB;
class CDirectDrawSurface;
struct SystemData;

// The player's text style (what the option dialog sets), as the styled
// character uses it.
struct TextStyleSettings {
    int antiAlias = 0;
    int bold = 0;
    int shadow = 0;
    int outline = 0;
    const char* face = nullptr;  // Shift-JIS; null keeps the renderer's face

    static TextStyleSettings From(const SystemData& system);
    // style = anti-alias ? (outline ? 4 : 2) : (outline ? 3 : 0)
    int Style() const { return antiAlias ? (outline ? 4 : 2) : (outline ? 3 : 0); }
};

// A rectangle of destination pixels, right and bottom exclusive.
struct InkBounds {
    int left = 0, top = 0, right = 0, bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    void Add(int l, int t, int r, int b) {
        if (r <= l || b <= t) return;
        if (Empty()) {
            left = l, top = t, right = r, bottom = b;
            return;
        }
        if (l < left) left = l;
        if (t < top) top = t;
        if (r > right) right = r;
        if (b > bottom) bottom = b;
    }
    void Add(const InkBounds& o) { Add(o.left, o.top, o.right, o.bottom); }
};

class CTextRenderer {
  public:
    static constexpr int kScratchWidth = text::GlyphRaster::kWidth;
    static constexpr int kScratchHeight = text::GlyphRaster::kHeight;
    static constexpr int kFaceSize = 32;

    CTextRenderer();
    ~CTextRenderer();
    CTextRenderer(const CTextRenderer&) = delete;
    CTextRenderer& operator=(const CTextRenderer&) = delete;

    // Allocates the scratch buffers and sets the defaults. 1 on success; on
    // failure every drawing call draws nothing.
    int Init();
    void Release();
    bool IsReady() const { return m_Ready; }

    void SetColor(int r, int g, int b) {
        m_R = r;
        m_G = g;
        m_B = b;
    }
    void SetSize(int cellWidth, int cellHeight) {
        m_CellW = cellWidth < 0 ? 0 : cellWidth;
        m_CellH = cellHeight < 0 ? 0 : cellHeight;
    }
    void SetPos(int x, int y) {
        m_X = x;
        m_Y = y;
    }
    void SetWeight(int level) { m_Weight = level < 0 ? 0 : (level > 10 ? 1000 : level * 100); }
    void SetStyle(int style) { m_Style = style < 0 ? 0 : (style > 6 ? 6 : style); }
    void SetEscapement(int e) { m_Escapement = e; }
    void SetFace(const char* sjis);

    int R() const { return m_R; }
    int G() const { return m_G; }
    int B() const { return m_B; }
    int CellWidth() const { return m_CellW; }
    int CellHeight() const { return m_CellH; }
    int X() const { return m_X; }
    int Y() const { return m_Y; }
    int Weight() const { return m_Weight; }
    int Style() const { return m_Style; }
    int Escapement() const { return m_Escapement; }
    const char* Face() const { return m_Face; }

    // The message-window path: each character drawn separately into a
    // surface with an alpha plane. 1 when something could be drawn into.
    int DrawAlphaSurface(CDirectDrawSurface& surface, std::string_view sjis);
    // Choices: blended into the surface's colours, its alpha plane untouched.
    int DrawOpaqueSurface(CDirectDrawSurface& surface, std::string_view sjis);
    // Other screens: into a 24-bit canvas.
    int DrawDC(CDIB& canvas, std::string_view sjis);

    // One character of message text, a name or a choice (alpha path): the
    // shadow pass when shadow is on (black, anti-aliased but never outlined,
    // 2 pixels right and down; for ruby 1 pixel, and skipped for glyphs 7
    // pixels wide or high), then the character in its colour and the style
    // of the settings. The weight is left as the caller set it (once per
    // string, from the bold setting).
    void DrawStyledChar(CDirectDrawSurface& surface, std::string_view sjisChar, int x, int y,
                        int width, int height, int r, int g, int b,
                        const TextStyleSettings& settings, bool ruby = false);

    // Advance of a character in this renderer's cell: the cell width for a
    // double-byte character, half of it for a single-byte one.
    int Advance(std::string_view sjisChar) const;

    // The destination pixels the alpha path may have written since ResetInk
    // (a bound: every written pixel lies inside it).
    void ResetInk() { m_Ink = InkBounds{}; }
    const InkBounds& Ink() const { return m_Ink; }

    // true: every glyph on the alpha path goes through the per-pixel routines
    // on every draw and no map is kept (the plain version of the drawing).
    void SetReferenceMode(bool on) { m_Reference = on; }
    bool ReferenceMode() const { return m_Reference; }
    // The glyph-map cache: maps kept and their bytes (bounded by
    // text::GlyphMapCache::kByteCap).
    std::size_t GlyphMapCount() const { return m_Maps.Count(); }
    std::size_t GlyphMapBytes() const { return m_Maps.Bytes(); }

  private:
    // The alpha path, one character at (x, y): from its styled glyph map
    // (made on first use), or pixel by pixel in reference mode.
    void DrawCharAlpha(const text::BlendTarget& t, std::string_view ch, int x, int y);
    void DrawCharAlphaReference(const text::BlendTarget& t, std::string_view ch, int x, int y);
    // The opaque and plain-canvas routes: one string at (m_X, m_Y) in style.
    void DrawOpaqueString(const text::BlendTarget& t, std::string_view sjis, int style);
    void DrawCharOpaque(const text::BlendTarget& t, std::string_view ch, int x, int y, int style);
    void DcPlainString(const text::BlendTarget& t, std::string_view sjis);
    void DcOutlineString(const text::BlendTarget& t, std::string_view sjis);
    // Renders the character into the raster at (origin, origin), scaled 1 or 2.
    bool Rasterise(std::string_view ch, int origin, int scale);
    // The cell pixels of a character at (x, y) that lie on t.
    text::CellSpan Span(const text::BlendTarget& t, int x, int y) const;
    void ClampColor();

    bool m_Ready = false;
    int m_R = 255, m_G = 255, m_B = 255;
    int m_X = 0, m_Y = 0;
    int m_CellW = 20, m_CellH = 20;
    int m_Weight = 400;
    int m_Escapement = 0;
    int m_Style = 0;
    char m_Face[kFaceSize] = {};

    text::GlyphRaster m_Raster;
    bool m_Reference = false;
    text::GlyphMapCache m_Maps;
    InkBounds m_Ink;
};
