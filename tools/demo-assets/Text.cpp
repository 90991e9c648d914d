/*
 * Draws UTF-8 text into an Image through FreeType, with one font face shared by all calls.
 * TextInit has to succeed first; until then widths are zero and drawing changes nothing. DrawText
 * has the text rendered into a coverage mask, then blends shadow, outline and fill from that mask,
 * in that order. The pixel size is state of the shared face, so measuring and rendering each set
 * it anew.
 */
#include "Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace demo {

namespace {

FT_Library g_lib = nullptr;
// Non-null means ready to draw. The face belongs to g_lib and must be released before it.
FT_Face g_face = nullptr;

// The high bits of the lead byte give the sequence length. A sequence cut off by the end of the
// string still yields one code point from the bytes present.
std::vector<char32_t> Decode(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t cp;
        int n;
        if (c < 0x80)
            cp = c, n = 1;
        else if ((c >> 5) == 6)
            cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14)
            cp = c & 0x0F, n = 3;
        else
            cp = c & 0x07, n = 4;
        // Each further byte adds six bits: E3 81 82 starts as 3, becomes C1 and ends as U+3042.
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Tries the known paths first and asks fontconfig only if neither opens. An empty result means no
// font was found.
std::string FindFontFile() {
    const char* fixed[] = {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                           "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"};
    for (const char* p : fixed)
        if (std::FILE* f = std::fopen(p, "rb")) {
            std::fclose(f);
            return p;
        }
    std::string found;
    if (!FcInit()) return found;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    // Fontconfig returns the closest match, which may be a different font from the one named.
    if (FcPattern* m = FcFontMatch(nullptr, pat, &res)) {
        FcChar8* file = nullptr;
        // The string belongs to the pattern, so it is copied into found before the pattern is
        // destroyed.
        if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch)
            found = reinterpret_cast<char*>(file);
        FcPatternDestroy(m);
    }
    FcPatternDestroy(pat);
    return found;
}

// Coverage mask of a text run: w x h floats, baseline at `base`.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;
};

// Goes over the text twice: first to add up the advances and size the mask, then to draw the
// glyphs at those same advances.
Mask Render(const std::string& utf8, int size, bool bold) {
    Mask m;
    if (!g_face) return m;
    FT_Set_Pixel_Sizes(g_face, 0, size);
    // FreeType metrics are in 1/64 pixel, hence the shift. The descender is negative below the
    // baseline, so it is negated.
    int asc = static_cast<int>(g_face->size->metrics.ascender >> 6);
    int desc = static_cast<int>(-(g_face->size->metrics.descender >> 6));
    // The em box top sits at asc - size*0.88-ish; centre the em box in the mask.
    m.h = size + 2;
    m.w = 0;
    auto cps = Decode(utf8);
    std::vector<int> adv;
    for (char32_t cp : cps) {
        FT_Load_Char(g_face, cp, FT_LOAD_DEFAULT);
        // Adding 32 rounds to the nearest pixel: 650 gives 10 and 680 gives 11.
        adv.push_back(static_cast<int>((g_face->glyph->advance.x + 32) >> 6));
        m.w += adv.back();
    }
    // One pixel of margin on each side, plus a column for the shifted bold copy.
    m.w += 2 + (bold ? 1 : 0);
    m.v.assign(static_cast<size_t>(m.w) * m.h, 0.0f);
    // Splits the height in the ratio of ascent to descent: size 20 with 18 and 4 puts the baseline
    // at 17.
    int base = 1 + (size * asc) / std::max(1, asc + desc);
    int pen = 1;
    for (size_t k = 0; k < cps.size(); ++k) {
        // A glyph that fails to load is left blank, but the pen still moves on by its advance.
        if (FT_Load_Char(g_face, cps[k], FT_LOAD_RENDER) == 0) {
            FT_GlyphSlot g = g_face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            for (int b = 0; b <= (bold ? 1 : 0); ++b)
                for (unsigned r = 0; r < bm.rows; ++r)
                    for (unsigned c = 0; c < bm.width; ++c) {
                        // Bold is a second copy one pixel to the right. Taking the maximum below
                        // keeps the overlap from exceeding full coverage.
                        int x = pen + g->bitmap_left + static_cast<int>(c) + b;
                        int y = base - g->bitmap_top + static_cast<int>(r);
                        if (x < 0 || y < 0 || x >= m.w || y >= m.h) continue;
                        float a = bm.buffer[r * bm.pitch + c] / 255.0f;
                        float& d = m.v[static_cast<size_t>(y) * m.w + x];
                        d = std::max(d, a);
                    }
        }
        pen += adv[k];
    }
    return m;
}

}  // namespace

// Repeated calls return at once. After a failure g_face stays null, which the other functions
// test.
bool TextInit() {
    if (g_face) return true;
    std::string file = FindFontFile();
    if (file.empty() || FT_Init_FreeType(&g_lib) != 0) return false;
    if (FT_New_Face(g_lib, file.c_str(), 0, &g_face) != 0) {
        g_face = nullptr;
        return false;
    }
    return true;
}

// Clearing both pointers makes a second call harmless and lets TextInit start afresh.
void TextDone() {
    if (g_face) FT_Done_Face(g_face);
    if (g_lib) FT_Done_FreeType(g_lib);
    g_face = nullptr;
    g_lib = nullptr;
}

// Rounds each advance exactly as Render does, so the widths agree, apart from the mask's margins
// and bold column.
int TextWidth(const std::string& utf8, int size) {
    if (!g_face) return 0;
    FT_Set_Pixel_Sizes(g_face, 0, size);
    int w = 0;
    for (char32_t cp : Decode(utf8)) {
        FT_Load_Char(g_face, cp, FT_LOAD_DEFAULT);
        w += static_cast<int>((g_face->glyph->advance.x + 32) >> 6);
    }
    return w;
}

void DrawText(Image& img, int x, int y, const std::string& utf8, const TextStyle& st) {
    Mask m = Render(utf8, st.size, st.bold);
    // Steps back over the mask's one-pixel margin so that the text itself starts at x, y.
    int ox = x - 1, oy = y - 1;
    // Reads outside the mask count as empty, which lets the shadow and outline loops run past its
    // edges.
    auto at = [&](int i, int j) {
        if (i < 0 || j < 0 || i >= m.w || j >= m.h) return 0.0f;
        return m.v[static_cast<size_t>(j) * m.w + i];
    };
    int pad = static_cast<int>(std::ceil(st.outline)) + 2;
    if (st.shadow)
        for (int j = 0; j < m.h + 2; ++j)
            for (int i = 0; i < m.w + 2; ++i) {
                // The shadow is the mask moved two pixels right and down, so the loops extend by
                // two.
                float a = at(i - 2, j - 2);
                if (a > 0) img.Blend(ox + i, oy + j, Color{0, 0, 0, 0.55f}, a);
            }
    if (st.outline > 0) {
        int r = static_cast<int>(std::ceil(st.outline));
        for (int j = -pad; j < m.h + pad; ++j)
            for (int i = -pad; i < m.w + pad; ++i) {
                float best = 0;
                for (int dj = -r; dj <= r; ++dj)
                    for (int di = -r; di <= r; ++di) {
                        float d = std::sqrt(float(di * di + dj * dj));
                        if (d > st.outline + 0.5f) continue;
                        // Coverage falls off at the rim: with an outline of 1.5, distance 1 counts
                        // fully, distance 2 half, and anything beyond 2 was skipped above.
                        float a = at(i + di, j + dj) * std::min(1.0f, st.outline + 0.5f - d + 0.5f);
                        best = std::max(best, a);
                    }
                if (best > 0) img.Blend(ox + i, oy + j, st.outlineColor, best);
            }
    }
    for (int j = 0; j < m.h; ++j)
        for (int i = 0; i < m.w; ++i) {
            float a = m.v[static_cast<size_t>(j) * m.w + i];
            if (a > 0) img.Blend(ox + i, oy + j, st.color, a);
        }
}

void DrawTextCentered(Image& img, int x, int y, int w, int h, const std::string& utf8,
                      const TextStyle& st) {
    // Text wider than the box gives a negative offset and overhangs both sides about equally.
    // Vertical centring uses the nominal size, not the height of the glyphs.
    int tw = TextWidth(utf8, st.size);
    DrawText(img, x + (w - tw) / 2, y + (h - st.size) / 2, utf8, st);
}

}  // namespace demo
