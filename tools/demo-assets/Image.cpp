/*
 * Draws anti-aliased shapes, gradients and noise, and composites pictures held as four 8-bit
 * channels per pixel with straight (not premultiplied) alpha. The shapes from Ellipse to Glow clip
 * a pixel box to the picture, work out a coverage at each pixel centre and hand colour and
 * coverage to Blend, which does the source-over mixing. Set, SetRect, Clear and Copy bypass Blend
 * and overwrite all four channels, so they can also make pixels transparent again. Results pile up
 * in px_, so the order of drawing calls decides what ends up on top. The noise functions touch no
 * picture and depend only on their arguments.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline std::uint8_t To8(float v) { return static_cast<std::uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

// Coverage of a signed distance d (negative inside) with an edge of `soft` pixels.
inline float Coverage(float d, float soft) {
    // The ramp is centred on the outline: d = 0 gives 0.5, full cover is reached soft / 2 inside
    // and none is left soft / 2 outside. A width below one pixel is raised to 1, which also rules
    // out a division by zero.
    if (soft < 1.0f) soft = 1.0f;
    return Clamp01(0.5f - d / soft);
}

// Unsigned arithmetic wraps by definition, so negative coordinates hash as well as positive ones,
// and the same x, y and seed repeat the same value.
std::uint32_t Hash(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x27d4eb2du ^ static_cast<std::uint32_t>(x) * 0x85ebca6bu ^
                      static_cast<std::uint32_t>(y) * 0xc2b2ae35u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

}  // namespace

Color Mix(const Color& x, const Color& y, float t) {
    return Color{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                 x.a + (y.a - x.a) * t};
}

Color WithAlpha(Color c, float a) {
    c.a = a;
    return c;
}

float ValueNoise(float x, float y, std::uint32_t seed) {
    // floor, not a plain cast, keeps cells continuous below zero: x = -0.3 falls in cell -1 with
    // fx = 0.7, where truncation would give cell 0 and a negative fraction.
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float fx = x - xi, fy = y - yi;
    auto v = [&](int a, int b) { return (Hash(a, b, seed) & 0xFFFF) / 65535.0f; };
    // The curve 3t² - 2t³ is flat at both ends, so neighbouring cells join without a visible
    // crease.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = v(xi, yi) + (v(xi + 1, yi) - v(xi, yi)) * sx;
    float b = v(xi, yi + 1) + (v(xi + 1, yi + 1) - v(xi, yi + 1)) * sx;
    return a + (b - a) * sy;
}

// Sums octaves of halving strength and roughly doubling frequency, each with its own seed.
// Dividing by the summed strengths (0.9375 for four octaves) brings the result back to 0..1;
// octaves must be at least 1, or that divisor is zero.
float Fbm(float x, float y, std::uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * ValueNoise(x, y, seed + i * 101);
        norm += amp;
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// The cast makes the whole size product run in size_t instead of int.
Image::Image(int w, int h, Color fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4) {
    Clear(fill);
}

// Source-over for one pixel. Colour alpha and coverage multiply into sa, and pixels outside the
// picture are ignored, so callers may pass any coordinates. Blending can only keep or raise the
// stored alpha; clearing a pixel takes Set.
void Image::Blend(int x, int y, const Color& c, float cov) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float sa = Clamp01(c.a * cov);
    if (sa <= 0) return;
    std::uint8_t* p = Px(x, y);
    if (sa >= 1.0f) {  // opaque: plain store
        p[0] = To8(c.r);
        p[1] = To8(c.g);
        p[2] = To8(c.b);
        p[3] = 255;
        return;
    }
    if (p[3] == 255) {  // opaque destination: a straight mix
        p[0] = To8(p[0] / 255.0f + (c.r - p[0] / 255.0f) * sa);
        p[1] = To8(p[1] / 255.0f + (c.g - p[1] / 255.0f) * sa);
        p[2] = To8(p[2] / 255.0f + (c.b - p[2] / 255.0f) * sa);
        return;
    }
    // With straight alpha the colours are weighted by their share of the result and divided by the
    // new alpha. For sa = da = 0.5, oa is 0.75 and k is 0.25, so the new colour counts two thirds
    // and the old one third. oa cannot be zero because sa is above zero here.
    float da = p[3] / 255.0f;
    float oa = sa + da * (1 - sa);
    float k = da * (1 - sa);
    p[0] = To8((c.r * sa + p[0] / 255.0f * k) / oa);
    p[1] = To8((c.g * sa + p[1] / 255.0f * k) / oa);
    p[2] = To8((c.b * sa + p[2] / 255.0f * k) / oa);
    p[3] = To8(oa);
}

void Image::Set(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    std::uint8_t* p = Px(x, y);
    p[0] = To8(c.r);
    p[1] = To8(c.g);
    p[2] = To8(c.b);
    p[3] = To8(c.a);
}

// Coordinates are not tested here, unlike in Set, so the caller keeps them inside the picture.
Color Image::Get(int x, int y) const {
    const std::uint8_t* p = Px(x, y);
    return Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Image::Clear(const Color& c) {
    std::uint8_t v[4] = {To8(c.r), To8(c.g), To8(c.b), To8(c.a)};
    for (size_t i = 0; i < px_.size(); i += 4) std::copy(v, v + 4, &px_[i]);
}

void Image::FillRect(int x, int y, int w, int h, const Color& c) {
    int x0 = std::max(0, x), y0 = std::max(0, y), x1 = std::min(w_, x + w),
        y1 = std::min(h_, y + h);
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i) Blend(i, j, c);
}

// Same clipping as FillRect, but the colour replaces what was there, alpha included, which lets it
// cut a transparent window into an opaque picture.
void Image::SetRect(int x, int y, int w, int h, const Color& c) {
    int x0 = std::max(0, x), y0 = std::max(0, y), x1 = std::min(w_, x + w),
        y1 = std::min(h_, y + h);
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i) Set(i, j, c);
}

void Image::VGradient(int x, int y, int w, int h, const Color& top, const Color& bottom) {
    for (int j = 0; j < h; ++j) {
        // Dividing by h - 1 makes the last row exactly the bottom colour; a single row takes the
        // top colour. The step counts from the unclipped top, so a partly hidden gradient keeps
        // its slope.
        Color c = Mix(top, bottom, h > 1 ? j / float(h - 1) : 0.0f);
        FillRect(x, y + j, w, 1, c);
    }
}

void Image::HGradient(int x, int y, int w, int h, const Color& left, const Color& right) {
    for (int i = 0; i < w; ++i) {
        Color c = Mix(left, right, w > 1 ? i / float(w - 1) : 0.0f);
        FillRect(x + i, y, 1, h, c);
    }
}

void Image::Ellipse(float cx, float cy, float rx, float ry, const Color& c, float soft) {
    if (rx <= 0 || ry <= 0) return;
    int x0 = std::max(0, int(std::floor(cx - rx - soft - 1)));
    int x1 = std::min(w_ - 1, int(std::ceil(cx + rx + soft + 1)));
    int y0 = std::max(0, int(std::floor(cy - ry - soft - 1)));
    int y1 = std::min(h_ - 1, int(std::ceil(cy + ry + soft + 1)));
    float rm = std::min(rx, ry);
    for (int j = y0; j <= y1; ++j)
        for (int i = x0; i <= x1; ++i) {
            float dx = (i + 0.5f - cx) / rx, dy = (j + 0.5f - cy) / ry;
            // Distance is approximated by scaling the normalised radius by the shorter half-axis.
            // That is exact for circles; with rx = 20 and ry = 10, a point 2 pixels beyond the
            // long end yields d = 1, so the edge there is twice as wide.
            float d = (std::sqrt(dx * dx + dy * dy) - 1.0f) * rm;
            float cov = Coverage(d, soft);
            if (cov > 0) Blend(i, j, c, cov);
        }
}

// Signed distance to a rounded rectangle, negative inside. q is measured from the box left after
// shrinking by r: in the corners the distance is to the arc's centre, elsewhere to the nearest
// side. The centre of a 100 x 40 box with r = 10 gives -10 - 10 = -20, its distance to the top
// edge.
static float RoundRectDist(float px, float py, float x, float y, float w, float h, float r) {
    float cx = x + w / 2, cy = y + h / 2;
    float qx = std::fabs(px - cx) - (w / 2 - r), qy = std::fabs(py - cy) - (h / 2 - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

void Image::RoundRect(float x, float y, float w, float h, float radius, const Color& c,
                      float soft) {
    // A radius above half the shorter side would turn the shrunken inner box negative and break
    // the distance formula.
    radius = std::min(radius, std::min(w, h) / 2);
    int x0 = std::max(0, int(x - soft - 1)), x1 = std::min(w_ - 1, int(x + w + soft + 1));
    int y0 = std::max(0, int(y - soft - 1)), y1 = std::min(h_ - 1, int(y + h + soft + 1));
    for (int j = y0; j <= y1; ++j)
        for (int i = x0; i <= x1; ++i) {
            float cov = Coverage(RoundRectDist(i + 0.5f, j + 0.5f, x, y, w, h, radius), soft);
            if (cov > 0) Blend(i, j, c, cov);
        }
}

void Image::RoundRectOutline(float x, float y, float w, float h, float radius, float thick,
                             const Color& c) {
    radius = std::min(radius, std::min(w, h) / 2);
    int x0 = std::max(0, int(x - 2)), x1 = std::min(w_ - 1, int(x + w + 2));
    int y0 = std::max(0, int(y - 2)), y1 = std::min(h_ - 1, int(y + h + 2));
    for (int j = y0; j <= y1; ++j)
        for (int i = x0; i <= x1; ++i) {
            float d = RoundRectDist(i + 0.5f, j + 0.5f, x, y, w, h, radius);
            // The stroke covers d from -thick to 0, so it grows inwards and the box needs no
            // margin for thickness. With thick = 4, d = -2 is fully covered, while d = 0 and d =
            // -4 are half covered.
            float cov = Clamp01(0.5f - (std::fabs(d + thick / 2) - thick / 2));
            if (cov > 0) Blend(i, j, c, cov);
        }
}

void Image::RoundRectGradient(float x, float y, float w, float h, float radius, const Color& top,
                              const Color& bottom) {
    radius = std::min(radius, std::min(w, h) / 2);
    int x0 = std::max(0, int(x - 1)), x1 = std::min(w_ - 1, int(x + w + 1));
    int y0 = std::max(0, int(y - 1)), y1 = std::min(h_ - 1, int(y + h + 1));
    for (int j = y0; j <= y1; ++j) {
        // The box starts a row above the shape, so the position is clamped to keep such rows from
        // extrapolating beyond the two colours.
        Color c = Mix(top, bottom, Clamp01((j - y) / std::max(1.0f, h - 1)));
        for (int i = x0; i <= x1; ++i) {
            float cov = Coverage(RoundRectDist(i + 0.5f, j + 0.5f, x, y, w, h, radius), 1.0f);
            if (cov > 0) Blend(i, j, c, cov);
        }
    }
}

void Image::Line(float x0, float y0, float x1, float y1, float thick, const Color& c) {
    float r = thick / 2;
    int bx0 = std::max(0, int(std::min(x0, x1) - r - 2)),
        bx1 = std::min(w_ - 1, int(std::max(x0, x1) + r + 2));
    int by0 = std::max(0, int(std::min(y0, y1) - r - 2)),
        by1 = std::min(h_ - 1, int(std::max(y0, y1) + r + 2));
    float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int j = by0; j <= by1; ++j)
        for (int i = bx0; i <= bx1; ++i) {
            float px = i + 0.5f - x0, py = j + 0.5f - y0;
            // Position of the nearest point along the segment. Clamping it to the ends gives round
            // caps, and a zero-length line becomes a dot.
            float t = len2 > 0 ? Clamp01((px * dx + py * dy) / len2) : 0;
            float ex = px - t * dx, ey = py - t * dy;
            float cov = Coverage(std::sqrt(ex * ex + ey * ey) - r, 1.0f);
            if (cov > 0) Blend(i, j, c, cov);
        }
}

void Image::Triangle(float x0, float y0, float x1, float y1, float x2, float y2, const Color& c) {
    int bx0 = std::max(0, int(std::min({x0, x1, x2}) - 1)),
        bx1 = std::min(w_ - 1, int(std::max({x0, x1, x2}) + 1));
    int by0 = std::max(0, int(std::min({y0, y1, y2}) - 1)),
        by1 = std::min(h_ - 1, int(std::max({y0, y1, y2}) + 1));
    float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    // The sign of the area flips the edge distances, so corners may be given in either winding
    // order.
    float sgn = area < 0 ? -1.0f : 1.0f;
    auto edge = [&](float ax, float ay, float bx, float by, float px, float py) {
        float ex = bx - ax, ey = by - ay, len = std::sqrt(ex * ex + ey * ey);
        if (len <= 0) return 0.0f;
        return sgn * ((px - ax) * ey - (py - ay) * ex) / len;  // positive outside
    };
    for (int j = by0; j <= by1; ++j)
        for (int i = bx0; i <= bx1; ++i) {
            float px = i + 0.5f, py = j + 0.5f;
            // A point is inside only if it is inside all three edges, so the largest distance
            // decides. A zero-length edge contributes 0, which limits such a triangle to half
            // coverage.
            float d = std::max({edge(x0, y0, x1, y1, px, py), edge(x1, y1, x2, y2, px, py),
                                edge(x2, y2, x0, y0, px, py)});
            float cov = Coverage(d, 1.0f);
            if (cov > 0) Blend(i, j, c, cov);
        }
}

void Image::Glow(float cx, float cy, float r, const Color& c) {
    int x0 = std::max(0, int(cx - r)), x1 = std::min(w_ - 1, int(cx + r));
    int y0 = std::max(0, int(cy - r)), y1 = std::min(h_ - 1, int(cy + r));
    for (int j = y0; j <= y1; ++j)
        for (int i = x0; i <= x1; ++i) {
            float dx = i + 0.5f - cx, dy = j + 0.5f - cy;
            // Squaring the linear fall-off concentrates the light: halfway out, the weight is
            // 0.25. It reaches zero at r, so the box needs no extra margin.
            float t = 1.0f - std::sqrt(dx * dx + dy * dy) / r;
            if (t > 0) Blend(i, j, c, t * t);
        }
}

void Image::Draw(const Image& src, int dx, int dy, float opacity) {
    for (int j = 0; j < src.H(); ++j) {
        int y = dy + j;
        if (y < 0 || y >= h_) continue;
        for (int i = 0; i < src.W(); ++i) {
            int x = dx + i;
            if (x < 0 || x >= w_) continue;
            const std::uint8_t* s = src.Px(i, j);
            if (s[3] == 0) continue;
            Blend(x, y, Color{s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f}, opacity);
        }
    }
}

// Copies raw pixels, alpha included, without blending. Positions outside either picture are
// skipped, leaving the destination there as it was; Crop relies on this when its rectangle
// overhangs the source.
void Image::Copy(const Image& src, int sx, int sy, int w, int h, int dx, int dy) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            int x = sx + i, y = sy + j, tx = dx + i, ty = dy + j;
            if (x < 0 || y < 0 || x >= src.W() || y >= src.H()) continue;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
            std::copy(src.Px(x, y), src.Px(x, y) + 4, Px(tx, ty));
        }
}

Image Image::Crop(int x, int y, int w, int h) const {
    Image out(w, h);
    out.Copy(*this, x, y, w, h, 0, 0);
    return out;
}

Image Image::Scaled(int w, int h) const {
    Image out(w, h);
    // Box filter over the source footprint; works for both shrinking and mild growth.
    float fx = float(w_) / w, fy = float(h_) / h;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Whole source pixels are averaged: shrinking 100 to 40 gives a step of 2.5, so output
            // 0 reads columns 0-1 and output 1 reads 2-4. When growing, the lower limit of one
            // pixel keeps the box from being empty.
            int sx0 = int(i * fx), sx1 = std::max(sx0 + 1, int((i + 1) * fx));
            int sy0 = int(j * fy), sy1 = std::max(sy0 + 1, int((j + 1) * fy));
            sx1 = std::min(sx1, w_);
            sy1 = std::min(sy1, h_);
            float acc[4] = {0, 0, 0, 0};
            int n = 0;
            for (int y = sy0; y < sy1; ++y)
                for (int x = sx0; x < sx1; ++x) {
                    const std::uint8_t* p = Px(x, y);
                    float a = p[3];
                    // Weighting colour by alpha keeps hidden colours out of the edges: opaque red
                    // beside a transparent pixel averages to pure red at alpha 128.
                    acc[0] += p[0] * a;
                    acc[1] += p[1] * a;
                    acc[2] += p[2] * a;
                    acc[3] += a;
                    ++n;
                }
            std::uint8_t* o = out.Px(i, j);
            if (acc[3] > 0) {
                o[0] = std::uint8_t(acc[0] / acc[3] + 0.5f);
                o[1] = std::uint8_t(acc[1] / acc[3] + 0.5f);
                o[2] = std::uint8_t(acc[2] / acc[3] + 0.5f);
            }
            o[3] = std::uint8_t(acc[3] / std::max(1, n) + 0.5f);
        }
    return out;
}

void Image::ScaleAlpha(float m) {
    for (size_t i = 3; i < px_.size(); i += 4) px_[i] = To8(px_[i] / 255.0f * m);
}

// Moves colour towards c and leaves alpha alone, so t = 1 recolours a white shape completely while
// its soft edge survives.
void Image::Tint(const Color& c, float t) {
    for (size_t i = 0; i < px_.size(); i += 4) {
        px_[i] = To8(px_[i] / 255.0f + (c.r - px_[i] / 255.0f) * t);
        px_[i + 1] = To8(px_[i + 1] / 255.0f + (c.g - px_[i + 1] / 255.0f) * t);
        px_[i + 2] = To8(px_[i + 2] / 255.0f + (c.b - px_[i + 2] / 255.0f) * t);
    }
}

}  // namespace demo
