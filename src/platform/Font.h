// The font service: what the text renderer asks of the system in place of
// GDI fonts. It resolves a face name to a font file through fontconfig, with
// our own aliases for the Windows Japanese face names:
//     "ＭＳ ゴシック", "MS Gothic"      -> IPAGothic
//     "ＭＳ Ｐゴシック", "MS PGothic"   -> IPAPGothic
//     "ＭＳ 明朝", "MS Mincho"          -> IPAMincho
//     "ＭＳ Ｐ明朝", "MS PMincho"       -> IPAPMincho
// and, when the system has no font of the asked family, any font that covers
// Japanese, so a missing face still draws Japanese text.
//
// Characters are rendered one at a time with FreeType in monochrome (1 bit
// per pixel) at a given cell height: the height is the font's ascender plus
// descender, the way a Windows logical font height counts, and the glyph is
// placed in its cell as TextOut places it (the cell's top-left is the text
// position, the baseline lies at the ascent below it).
//
// Rendered glyphs are cached by (face, height, weight, character) for the
// whole run; a cached glyph never calls FreeType again. RenderCount() counts
// the FreeType renders so tests can check the cache. A returned glyph stays
// valid and unchanged until the cache is cleared or a glyph is preloaded;
// both advance Generation(), so whoever keeps results derived from glyphs
// (keyed by glyph address) knows when to drop them.
//
// Weight follows the Windows font weights: 600 and above is bold. A bold face
// of the family is taken when fontconfig finds one; otherwise the outline is
// emboldened by FreeType.
//
// Faces are given in Shift-JIS (as game data holds them); characters as one or
// two Shift-JIS bytes, converted with CP932. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One rendered character: a 1-byte-per-pixel coverage map (0 or 1) of
// width x height pixels whose top-left lies at (left, top) relative to the
// top-left of the character cell, and the cell's advance.
struct GlyphBitmap {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int advance = 0;     // pixels the pen moves (GetTextExtentPoint32 width)
    int cellHeight = 0;  // the requested height (the extent's height)
    std::vector<std::uint8_t> bits;

    bool At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               bits[static_cast<std::size_t>(y) * width + x] != 0;
    }
};

class FontService {
  public:
    static FontService& Instance();
    // Where the service reports fonts it cannot find or open (one line each).
    static void SetLogSink(std::function<void(const std::string&)> sink);

    FontService();
    ~FontService();
    FontService(const FontService&) = delete;
    FontService& operator=(const FontService&) = delete;

    // The glyph of one Shift-JIS character (one or two bytes) of the face at
    // the cell height and weight. Never null: a character the font cannot
    // draw, a bad height or an unusable font give an empty glyph (no bits)
    // whose advance is the usual one (height / 2 per byte).
    const GlyphBitmap* Glyph(std::string_view faceSjis, int height, int weight, std::string_view sjisChar);

    // The width of a Shift-JIS string as the sum of its glyphs' advances
    // (GetTextExtentPoint32). The height of the extent is the cell height.
    int TextWidth(std::string_view faceSjis, int height, int weight, std::string_view sjis);

    // The font file and family a face name resolves to (empty when fontconfig
    // finds nothing at all).
    std::string ResolveFile(std::string_view faceSjis, int weight, std::string* family = nullptr);

    // Puts a glyph into the cache as if FreeType had rendered it: tests give
    // hand-made shapes this way (a face name no font has keeps them apart).
    void Preload(std::string_view faceSjis, int height, int weight, std::string_view sjisChar, GlyphBitmap glyph);

    // FreeType renders since start (cache misses that reached FreeType).
    std::uint64_t RenderCount() const { return m_RenderCount; }
    // Advanced whenever a cached glyph may have been freed or replaced.
    std::uint64_t Generation() const { return m_Generation; }
    // Drops every cached glyph (faces stay open).
    void ClearGlyphCache();
    std::size_t CachedGlyphs() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
    std::uint64_t m_RenderCount = 0;
    std::uint64_t m_Generation = 0;
};

// The family name an alias rule gives for a Windows face name (UTF-8), or
// the name itself when no rule applies.
std::string AliasFamily(const std::string& faceUtf8);

}  // namespace platform
