/*
 * Puts one character's ink onto a pixel buffer in a given text colour. Each drawing routine first
 * turns the colour into the target format's fields, then visits the pixels that can hold ink.
 * DrawRasterAlpha and BlendGlyphMap are two routes to the same alpha result: the first counts
 * samples in the raster as it goes, the second looks up codes prepared by GlyphRaster::BuildMap in
 * a small palette. The remaining routines leave the alpha plane alone. The raster must already
 * hold the character, and routines given a cell range rely on the caller to keep it on the
 * destination.
 */
#include "text/TextBlend.h"

#include <algorithm>

#include "platform/Font.h"

namespace text {

namespace {

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// What a map's codes mean for one draw: colours in the destination's fields
// by the low nibble, the coverage alpha by the high nibble (composite false:
// write the colour with alpha 255, the styles without anti-aliasing).
struct MapPalette {
    // BlendGlyphMap fills only the entries its style uses, so a map has to be drawn with the style
    // it was built for.
    Fields colour[16];
    int coverage[9];
    bool composite;
};

// Blends map pixels [ia, ib) x [ja, jb) of the cell at (x, y). A composite
// over alpha a with coverage O is, as in the per-pixel routine,
//   s = a (255 - O) / 255, alpha O + s, channel (old s + text O) / (O + s),
// which is the text colour with alpha O where a is 0 or O is 255.
template <int F>
void BlendMap(std::uint8_t* px, int pitch, AlphaMap& alpha, const GlyphMap& map, int x, int y,
              int ia, int ib, int ja, int jb, const MapPalette& pal) {
    using Codec = gfx::PixelCodec<F>;
    for (int j = ja; j < jb; ++j) {
        // The three row pointers are shifted so that the cell column i indexes codes and alpha
        // directly. This holds only while [ia, ib) and [ja, jb) lie inside the map and on the
        // destination, as nothing here checks them.
        const std::uint8_t* codes = map.Row(j - map.y0) - map.x0;
        std::uint8_t* row = px + static_cast<std::size_t>(y + j) * pitch +
                            static_cast<std::size_t>(x) * Codec::kBytes;
        std::uint8_t* al = alpha.Row(y + j) + x;
        for (int i = ia; i < ib; ++i) {
            const int code = codes[i];
            if (!code) continue;
            const Fields& c = pal.colour[code & 15];
            std::uint8_t* p = row + i * Codec::kBytes;
            if (!pal.composite) {
                Codec::Store(p, c.r, c.g, c.b);
                al[i] = 255;
                continue;
            }
            const int O = pal.coverage[code >> 4];
            const int a = al[i];
            // In both cases s would be 0 and the formula would give the text colour with alpha O,
            // so the division can be skipped.
            if (a == 0 || O == 255) {
                Codec::Store(p, c.r, c.g, c.b);
                al[i] = static_cast<std::uint8_t>(O);
                continue;
            }
            // With a = 128 and O = 127, s is 128 * 128 / 255 = 64 and n is 191; an old channel of
            // 0 under a text channel of 255 becomes 32385 / 191 = 169. Since s is at most 255 - O,
            // n fits a byte and each numerator stays within 255 * 255.
            const int s = a * (255 - O) / 255;
            const std::uint32_t n = static_cast<std::uint32_t>(O + s);
            int r, g, b;
            Codec::Load(p, r, g, b);
            Codec::Store(
                p, static_cast<int>(DivideSmall(static_cast<std::uint32_t>(r * s + c.r * O), n)),
                static_cast<int>(DivideSmall(static_cast<std::uint32_t>(g * s + c.g * O), n)),
                static_cast<int>(DivideSmall(static_cast<std::uint32_t>(b * s + c.b * O), n)));
            al[i] = static_cast<std::uint8_t>(n);
        }
    }
}

}  // namespace

Fields ToFields(int format, int r, int g, int b) {
    Fields f;
    gfx::FieldCodec(format).Reduce(Clamp255(r), Clamp255(g), Clamp255(b), f.r, f.g, f.b);
    return f;
}

// The clipping to span is the only bounds check, because the target's Write and Composite test
// nothing. The raster is not const because the outlined styles rebuild its mark plane.
void DrawRasterAlpha(const BlendTarget& t, GlyphRaster& raster, int style, int x, int y,
                     const CellSpan& span, int r8, int g8, int b8) {
    const Fields text = ToFields(t.format, r8, g8, b8);
    const int fr = text.r, fg = text.g, fb = text.b;
    const int i0 = span.i0, j0 = span.j0, i1 = span.i1, j1 = span.j1;
    const int boxL = raster.BoxL(), boxT = raster.BoxT(), boxR = raster.BoxR(),
              boxB = raster.BoxB();

    if (style == 0) {
        // Sample 4 + i belongs to cell pixel i, hence the shift by 4. The box includes its last
        // sample while the span excludes its end, hence i1 - 1 together with <=.
        const int ia = std::max(i0, boxL - 4), ib = std::min(i1 - 1, boxR - 4);
        const int ja = std::max(j0, boxT - 4), jb = std::min(j1 - 1, boxB - 4);
        for (int j = ja; j <= jb; ++j)
            for (int i = ia; i <= ib; ++i)
                if (raster.At(4 + i, 4 + j)) {
                    t.Write(x + i, y + j, fr, fg, fb);
                    t.alpha->Row(y + j)[x + i] = 255;
                }
        return;
    }

    const Samples sc = raster.Scratch();
    if (style == 2) {
        // Samples 8 + 2i within one of the set box.
        const int ia = std::max(i0, (boxL - 9 + 1) / 2), ib = std::min(i1 - 1, (boxR - 7) / 2);
        // A pixel takes part when samples 8 + 2i - 1 to 8 + 2i + 1 can touch the box. A box from
        // 13 to 20 gives rows or columns 2 to 6: 2 reaches sample 13 and 6 starts from sample 20.
        const int ja = std::max(j0, (boxT - 9 + 1) / 2), jb = std::min(j1 - 1, (boxB - 7) / 2);
        for (int j = ja; j <= jb; ++j)
            for (int i = ia; i <= ib; ++i) {
                const int J = CoverageJ(sc, 8 + 2 * i, 8 + 2 * j);
                // This skip is also needed for the arithmetic: with O = 0 over a canvas alpha of
                // 0, Composite would divide by zero.
                if (J == 0) continue;
                // Both curves end at 255 for J = 8, but the second starts much higher: J = 1 gives
                // 31 in the DIB layout and 143 elsewhere, J = 4 gives 127 and 191.
                const int O = t.format == gfx::kFormatDib ? (255 * J) >> 3 : (255 * J + 2040) >> 4;
                t.Composite(x + i, y + j, O, fr, fg, fb);
            }
        return;
    }

    // Outlined styles: the mark plane.
    const MarkPlane plane = raster.BuildMarkPlane();
    const int ml = plane.l, mt = plane.t, mr = plane.r, mb = plane.b;
    auto mark = [&plane](int xx, int yy) -> int { return plane.At(xx, yy); };
    const Fields grey = ToFields(t.format, kRimGrey, kRimGrey, kRimGrey);
    const int gr = grey.r, gg = grey.g, gb = grey.b;
    // 2x2 average of the intermediate picture (text colour, grey rim, else 0).
    auto average = [&](int sx, int sy, int& r, int& g, int& b) {
        // The sum is divided by four even when some samples are empty, so those darken the result.
        // Two glyph samples of 200, one rim sample of 128 and one empty sample give 528 >> 2 =
        // 132. A sample marked only with bit 4 counts as empty.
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
                // The top-left sample alone decides. A block whose other three samples are glyph
                // is still left undrawn if this one is neither glyph nor rim.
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
            // Samples marked only with bit 4 count towards J but add no colour, so a pixel covered
            // by them alone is composited as black at partial alpha.
            const int J = CoverageJ(marked, sx, sy);
            if (J == 0) continue;
            const int O = (255 * J) >> 3;
            int r, g, b;
            average(sx, sy, r, g, b);
            t.Composite(x + i, y + j, O, r, g, b);
        }
}

void BlendGlyphMap(const BlendTarget& t, const GlyphMap& map, int style, int x, int y, int ia,
                   int ib, int ja, int jb, int r8, int g8, int b8) {
    MapPalette pal;
    const Fields text = ToFields(t.format, r8, g8, b8);
    pal.colour[kTextColour] = text;
    if (style >= 3) {
        // 2x2 averages of glyph samples (text colour), rim samples (grey) and
        // empty samples (0).
        const Fields grey = ToFields(t.format, kRimGrey, kRimGrey, kRimGrey);
        // These are the 15 ways to fill a block of four samples, worked out once per draw instead
        // of once per pixel. The sums and the shift match DrawRasterAlpha's average, so both
        // routes give the same colour.
        for (int g = 0; g <= 4; ++g)
            for (int r = 0; g + r <= 4; ++r)
                pal.colour[MixIndex(g, r)] =
                    Fields{(g * text.r + r * grey.r) >> 2, (g * text.g + r * grey.g) >> 2,
                           (g * text.b + r * grey.b) >> 2};
    }
    pal.composite = style == 2 || style == 4;
    // These must stay the same formulas as in DrawRasterAlpha, or a character would change its
    // look with the route taken. Entry 0 is not used by maps from BuildMap, which stores a code
    // only where J is above 0.
    for (int J = 0; J <= 8; ++J)
        pal.coverage[J] =
            (style == 2 && t.format != gfx::kFormatDib) ? (255 * J + 2040) >> 4 : (255 * J) >> 3;

    switch (t.format) {
        case gfx::kFormat8888:
            BlendMap<gfx::kFormat8888>(t.px, t.pitch, *t.alpha, map, x, y, ia, ib, ja, jb, pal);
            break;
        case gfx::kFormat565:
            BlendMap<gfx::kFormat565>(t.px, t.pitch, *t.alpha, map, x, y, ia, ib, ja, jb, pal);
            break;
        case gfx::kFormat555:
            BlendMap<gfx::kFormat555>(t.px, t.pitch, *t.alpha, map, x, y, ia, ib, ja, jb, pal);
            break;
        default:  // 888 and the DIB layout
            BlendMap<gfx::kFormat888>(t.px, t.pitch, *t.alpha, map, x, y, ia, ib, ja, jb, pal);
            break;
    }
}

void DrawRasterOpaque(const BlendTarget& t, const GlyphRaster& raster, int style, int x, int y,
                      const CellSpan& span, int r8, int g8, int b8) {
    const Fields text = ToFields(t.format, r8, g8, b8);
    const int fr = text.r, fg = text.g, fb = text.b;
    const Samples sc = raster.Scratch();
    // The range is a little wider than on the alpha path because style 4's rim lies one sample
    // outside the box. A box from 13 to 20 gives columns 1 to 7; pixels without ink are passed
    // over below.
    const int ia = std::max(span.i0, (raster.BoxL() - 9 - 1) / 2),
              ib = std::min(span.i1 - 1, (raster.BoxR() - 7 + 1) / 2);
    const int ja = std::max(span.j0, (raster.BoxT() - 9 - 1) / 2),
              jb = std::min(span.j1 - 1, (raster.BoxB() - 7 + 1) / 2);
    if (style == 2) {
        for (int j = ja; j <= jb; ++j)
            for (int i = ia; i <= ib; ++i) {
                const int J = CoverageJ(sc, 8 + 2 * i, 8 + 2 * j);
                if (J == 0) continue;
                int r, g, b;
                t.Read(x + i, y + j, r, g, b);
                // The weights add up to 8, so the result stays between the old and the text field.
                // With J = 3, an old 80 and a text 200 give (400 + 600) >> 3 = 125.
                t.Write(x + i, y + j, (r * (8 - J) + fr * J) >> 3, (g * (8 - J) + fg * J) >> 3,
                        (b * (8 - J) + fb * J) >> 3);
            }
        return;
    }
    // Style 4: the area enlarged x2, glyph samples in the text colour, samples
    // beside them grey, each 2x2 block averaged back.
    const Fields grey = ToFields(t.format, kRimGrey, kRimGrey, kRimGrey);
    const int gr = grey.r, gg = grey.g, gb = grey.b;
    for (int j = ja; j <= jb; ++j)
        for (int i = ia; i <= ib; ++i) {
            int br, bg, bb;
            t.Read(x + i, y + j, br, bg, bb);
            int sr = 0, sg = 0, sb = 0;
            bool touched = false;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = 8 + 2 * i + dx, sy = 8 + 2 * j + dy;
                    // Glyph is tested before rim, so a set sample keeps the text colour even
                    // beside other set samples. One glyph sample of 200, one rim sample of 128 and
                    // two old samples of 40 average to 408 >> 2 = 102.
                    if (sc(sx, sy)) {
                        sr += fr, sg += fg, sb += fb, touched = true;
                    } else if (sc(sx, sy - 1) | sc(sx, sy + 1) | sc(sx - 1, sy) | sc(sx + 1, sy)) {
                        sr += gr, sg += gg, sb += gb, touched = true;
                    } else {
                        sr += br, sg += bg, sb += bb;
                    }
                }
            // An untouched block would average back to the old fields; not storing it leaves the
            // pixel's bytes exactly as they were.
            if (touched) t.Write(x + i, y + j, sr >> 2, sg >> 2, sb >> 2);
        }
}

void DrawGlyphBits(const BlendTarget& t, const platform::GlyphBitmap& g, int x, int y, int r8,
                   int g8, int b8) {
    const Fields text = ToFields(t.format, r8, g8, b8);
    const int fr = text.r, fg = text.g, fb = text.b;
    for (int gy = 0; gy < g.height; ++gy) {
        const int yy = y + g.top + gy;
        // Rows and columns are tested one by one, so a glyph may hang over any edge and only its
        // visible part is drawn.
        if (yy < 0 || yy >= t.h) continue;
        for (int gx = 0; gx < g.width; ++gx) {
            const int xx = x + g.left + gx;
            if (xx < 0 || xx >= t.w || !g.bits[static_cast<std::size_t>(gy) * g.width + gx])
                continue;
            t.Write(xx, yy, fr, fg, fb);
        }
    }
}

void DrawRasterOutlined(const BlendTarget& t, const GlyphRaster& raster, int x, int y, int r8,
                        int g8, int b8) {
    const Fields text = ToFields(t.format, r8, g8, b8);
    const int fr = text.r, fg = text.g, fb = text.b;
    const Samples sc = raster.Scratch();
    // The loops go one sample past the box on each side, since the outline lies there.
    for (int sy = raster.BoxT() - 1; sy <= raster.BoxB() + 1; ++sy) {
        const int yy = y + sy - 4;
        if (yy < 0 || yy >= t.h) continue;
        for (int sx = raster.BoxL() - 1; sx <= raster.BoxR() + 1; ++sx) {
            const int xx = x + sx - 4;
            if (xx < 0 || xx >= t.w) continue;
            // Testing the sample itself first keeps the black outline from covering the glyph
            // where set samples adjoin.
            if (sc(sx, sy)) {
                t.Write(xx, yy, fr, fg, fb);
            } else if (sc(sx - 1, sy - 1) | sc(sx, sy - 1) | sc(sx + 1, sy - 1) | sc(sx - 1, sy) |
                       sc(sx + 1, sy) | sc(sx - 1, sy + 1) | sc(sx, sy + 1) | sc(sx + 1, sy + 1)) {
                t.Write(xx, yy, 0, 0, 0);
            }
        }
    }
}

}  // namespace text
