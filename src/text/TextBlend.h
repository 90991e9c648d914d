// Putting glyph coverage onto a destination, per pixel format: the text
// renderer's pixel side. A destination is packed pixels of one format (555,
// 565, 888, 8888, or 0 for the 24-bit DIB layout) and, on the alpha path,
// the alpha plane beside them. Colours are given in 8 bits and turned into
// the format's fields (text colour clamped to 0..255 first), so the 16-bit
// formats work on their 5- or 6-bit fields throughout; pixels are read and
// written with gfx/PixelFormat.h's codecs (a written 8888 pixel's unused
// byte is 0).
//
// Alpha path (canvases with an alpha plane), from the raster (TextRaster.h)
// or from a styled glyph map:
//   style 0: a set sample gives the text colour and alpha 255;
//   style 2: coverage O = (255 J + 2040) >> 4 (DIB layout: 255 J >> 3)
//            composited over the canvas alpha a with s = a (255 - O) / 255:
//            alpha O + s, channel (old s + text O) / (O + s);
//   style 3: a pixel whose top-left sample is glyph or rim gets the 2x2
//            average of the block (glyph samples text colour, rim grey 128,
//            others 0) and alpha 255;
//   style 4: J counted on the whole mark, O = 255 J >> 3, composited as
//            style 2 with the 2x2 average as colour.
// Opaque path (choices, plain canvases), the alpha plane untouched:
//   style 2: channel (old (8 - J) + text J) >> 3;
//   style 4: each 2x2 block's samples as glyph (text colour), rim (grey) or
//            the old pixel, averaged, written where a glyph or rim sample is;
//   plain canvas styles 0 and 3: the glyph's bits in the text colour, and
//            for 3 a one-pixel black outline on the 8 neighbours.
// Every routine clips to the destination; none allocates.
#pragma once
#include <cstdint>

#include "gfx/AlphaMap.h"
#include "gfx/PixelFormat.h"
#include "text/GlyphCache.h"
#include "text/TextRaster.h"

namespace platform {
struct GlyphBitmap;
}

namespace text {

// The grey of an outline's rim.
constexpr int kRimGrey = 128;

// A colour as the fields of a pixel format.
struct Fields {
    int r, g, b;
};
// 8-bit r, g, b (clamped to 0..255) as the fields of format.
Fields ToFields(int format, int r, int g, int b);

struct BlendTarget {
    std::uint8_t* px = nullptr;
    int pitch = 0;
    int w = 0, h = 0;
    int format = 0;
    ::AlphaMap* alpha = nullptr;  // the alpha path only
    gfx::FieldCodec codec{0};

    BlendTarget(std::uint8_t* pixels, int pitch_, int width, int height, int format_,
                ::AlphaMap* alpha_ = nullptr)
        : px(pixels),
          pitch(pitch_),
          w(width),
          h(height),
          format(format_),
          alpha(alpha_),
          codec(format_) {}

    std::uint8_t* At(int x, int y) const {
        return px + static_cast<std::size_t>(y) * pitch +
               static_cast<std::size_t>(x) * codec.Bytes();
    }
    void Read(int x, int y, int& r, int& g, int& b) const { codec.Load(At(x, y), r, g, b); }
    void Write(int x, int y, int r, int g, int b) const { codec.Store(At(x, y), r, g, b); }
    // Composites colour fields c with coverage O over the pixel and its alpha.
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

// Cell pixels [i0, i1) x [j0, j1) of a character cell at (x, y): the part of
// the cell on the destination.
struct CellSpan {
    int i0, j0, i1, j1;
    bool Empty() const { return i0 >= i1 || j0 >= j1; }
};

// Alpha path, pixel by pixel, from the raster holding the character (style
// 0 rasterised at 4, the others at 8 and twice the height).
void DrawRasterAlpha(const BlendTarget& t, GlyphRaster& raster, int style, int x, int y,
                     const CellSpan& span, int r, int g, int b);
// Alpha path from the character's styled glyph map, over map pixels
// [ia, ib) x [ja, jb) of the cell at (x, y).
void BlendGlyphMap(const BlendTarget& t, const GlyphMap& map, int style, int x, int y, int ia,
                   int ib, int ja, int jb, int r, int g, int b);
// Opaque path, styles 2 and 4, from the raster holding the character (at 8,
// twice the height).
void DrawRasterOpaque(const BlendTarget& t, const GlyphRaster& raster, int style, int x, int y,
                      const CellSpan& span, int r, int g, int b);
// Plain canvas style 0: the glyph's set bits with its origin at (x, y).
void DrawGlyphBits(const BlendTarget& t, const platform::GlyphBitmap& glyph, int x, int y, int r,
                   int g, int b);
// Plain canvas style 3 from the raster holding the character (at 4): sample
// (sx, sy) lands on (x + sx - 4, y + sy - 4).
void DrawRasterOutlined(const BlendTarget& t, const GlyphRaster& raster, int x, int y, int r, int g,
                        int b);

}  // namespace text
