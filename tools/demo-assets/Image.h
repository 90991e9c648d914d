// RGBA canvas and the small set of anti-aliased drawing operations the
// generator needs. Colours are straight (not premultiplied) alpha; every
// operation composites "over" the canvas unless it says otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;  // 0..1
};

inline Color Rgb(int r, int g, int b, float a = 1.0f) {
    return Color{r / 255.0f, g / 255.0f, b / 255.0f, a};
}
Color Mix(const Color& x, const Color& y, float t);
Color WithAlpha(Color c, float a);

// Deterministic pseudo random numbers (no dependence on the C library).
class Rng {
  public:
    explicit Rng(std::uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    std::uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    float Uniform() { return (Next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
    float Range(float a, float b) { return a + (b - a) * Uniform(); }
    int Int(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

  private:
    std::uint32_t s_;
};

// Smooth value noise in [0, 1] for textures (clouds, wood, walls).
float ValueNoise(float x, float y, std::uint32_t seed);
float Fbm(float x, float y, std::uint32_t seed, int octaves);

class Image {
  public:
    Image() = default;
    Image(int w, int h, Color fill = Color{0, 0, 0, 0});

    int W() const { return w_; }
    int H() const { return h_; }
    std::uint8_t* Px(int x, int y) { return &px_[(static_cast<size_t>(y) * w_ + x) * 4]; }
    const std::uint8_t* Px(int x, int y) const {
        return &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    }
    const std::vector<std::uint8_t>& Data() const { return px_; }

    // Composite colour c with extra coverage cov (0..1) over pixel (x, y).
    void Blend(int x, int y, const Color& c, float cov = 1.0f);
    // Overwrite a pixel.
    void Set(int x, int y, const Color& c);
    Color Get(int x, int y) const;

    void Clear(const Color& c);
    void FillRect(int x, int y, int w, int h, const Color& c);  // composite
    void SetRect(int x, int y, int w, int h, const Color& c);   // overwrite
    void VGradient(int x, int y, int w, int h, const Color& top, const Color& bottom);
    void HGradient(int x, int y, int w, int h, const Color& left, const Color& right);

    // Shapes with a soft edge of `soft` pixels (anti-aliasing at least).
    void Ellipse(float cx, float cy, float rx, float ry, const Color& c, float soft = 1.0f);
    void Circle(float cx, float cy, float r, const Color& c, float soft = 1.0f) {
        Ellipse(cx, cy, r, r, c, soft);
    }
    void RoundRect(float x, float y, float w, float h, float radius, const Color& c,
                   float soft = 1.0f);
    void RoundRectOutline(float x, float y, float w, float h, float radius, float thick,
                          const Color& c);
    // Vertical gradient inside a rounded rectangle.
    void RoundRectGradient(float x, float y, float w, float h, float radius, const Color& top,
                           const Color& bottom);
    void Line(float x0, float y0, float x1, float y1, float thick, const Color& c);
    void Triangle(float x0, float y0, float x1, float y1, float x2, float y2, const Color& c);
    // Soft radial glow: colour c at the centre fading to nothing at radius r.
    void Glow(float cx, float cy, float r, const Color& c);

    // Composite src (its own alpha times opacity) at (dx, dy).
    void Draw(const Image& src, int dx, int dy, float opacity = 1.0f);
    // Copy a rectangle of src including alpha (no compositing).
    void Copy(const Image& src, int sx, int sy, int w, int h, int dx, int dy);
    Image Crop(int x, int y, int w, int h) const;
    // Nearest-free box/bilinear resample to a new size.
    Image Scaled(int w, int h) const;
    // Multiply every pixel's alpha by m.
    void ScaleAlpha(float m);
    // Brightness/tint: every opaque colour pulled towards c by t.
    void Tint(const Color& c, float t);

  private:
    int w_ = 0, h_ = 0;
    std::vector<std::uint8_t> px_;
};

}  // namespace demo
