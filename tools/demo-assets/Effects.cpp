// Pictures used by the scene effects: weather particles, transition rule and
// pattern pictures, zoom masks, the flip-book, the screen overlay, the
// weather mask and the inline text icons.
#include <cmath>
#include <cstdio>
#include <string>

#include "Families.h"
#include "Text.h"

namespace demo {

namespace {

constexpr float kPi = 3.14159265f;
const Color kKey = Rgb(0, 255, 0);

// A grey picture whose colour and alpha both carry the rule value, so that
// either reading of it gives the same weights.
Image GreyRule(int w, int h, float (*f)(float x, float y, int w, int h)) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = std::fmin(1.0f, std::fmax(0.0f, f(float(x), float(y), w, h)));
            img.Set(x, y, Color{v, v, v, v});
        }
    return img;
}

float RuleLeftRight(float x, float, int w, int) { return 1.0f - x / (w - 1); }
float RuleRadial(float x, float y, int w, int h) {
    float dx = x - w / 2.0f, dy = y - h / 2.0f;
    return 1.0f - std::sqrt(dx * dx + dy * dy) / std::sqrt(w * w / 4.0f + h * h / 4.0f);
}
float RuleDiagonal(float x, float y, int w, int h) { return 1.0f - (x / w + y / h) / 2.0f; }
float RuleBlinds(float x, float y, int w, int h) {
    float band = std::fmod(y, 40.0f) / 40.0f;
    return 0.8f * (1.0f - band) + 0.2f * (1.0f - y / h);
}
float RuleSpiral(float x, float y, int w, int h) {
    float dx = x - w / 2.0f, dy = y - h / 2.0f;
    float a = (std::atan2(dy, dx) + kPi) / (2 * kPi);
    float r = std::sqrt(dx * dx + dy * dy) / 500.0f;
    return std::fmod(a + r * 2.0f, 1.0f);
}
float RuleClouds(float x, float y, int, int) {
    return Fbm(x / 120.0f, y / 120.0f, 333, 4) * 1.4f - 0.2f;
}
// The sliding rule: a soft band that the slide moves across the screen.
float RuleSlide(float x, float, int w, int) {
    float t = x / (w - 1);
    float v = 1.0f - t;
    return v + 0.08f * std::sin(t * 40.0f);
}

// Pattern frames: growing shapes per tile, frames side by side.
Image Pattern(int tw, int th, int frames, bool diamond) {
    Image img(tw * frames, th, Rgb(0, 0, 0, 0));
    for (int f = 0; f < frames; ++f) {
        float t = (f + 1) / float(frames);
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) {
                float dx = std::fabs(x + 0.5f - tw / 2.0f) / (tw / 2.0f),
                      dy = std::fabs(y + 0.5f - th / 2.0f) / (th / 2.0f);
                float d = diamond ? (dx + dy) / 2.0f : std::sqrt(dx * dx + dy * dy) / 1.4142f;
                float v = std::fmin(1.0f, std::fmax(0.0f, (t * 1.15f - d) * 6.0f));
                img.Set(f * tw + x, y, Color{v, v, v, v});
            }
    }
    return img;
}

Image Star(int size) {
    Image img(size, size, Rgb(0, 0, 0, 0));
    float c = size / 2.0f, ro = size * 0.48f, ri = size * 0.2f;
    for (int k = 0; k < 5; ++k) {
        float a0 = -kPi / 2 + k * 2 * kPi / 5, a1 = a0 + kPi / 5, am = a0 - kPi / 5;
        img.Triangle(c, c, c + ro * std::cos(a0), c + ro * std::sin(a0), c + ri * std::cos(a1),
                     c + ri * std::sin(a1), Rgb(255, 255, 255));
        img.Triangle(c, c, c + ro * std::cos(a0), c + ro * std::sin(a0), c + ri * std::cos(am),
                     c + ri * std::sin(am), Rgb(255, 255, 255));
    }
    return img;
}

Image Heart(int size) {
    Image img(size, size, Rgb(0, 0, 0, 0));
    float s = size / 100.0f;
    img.Circle(33 * s, 38 * s, 22 * s, Rgb(255, 255, 255));
    img.Circle(67 * s, 38 * s, 22 * s, Rgb(255, 255, 255));
    img.Triangle(13 * s, 46 * s, 87 * s, 46 * s, 50 * s, 90 * s, Rgb(255, 255, 255));
    return img;
}

// Mask pictures: white shape with its alpha on black.
Image MaskOf(const Image& shape) {
    Image img(shape.W(), shape.H(), Rgb(0, 0, 0, 0));
    for (int y = 0; y < shape.H(); ++y)
        for (int x = 0; x < shape.W(); ++x) {
            float a = shape.Px(x, y)[3] / 255.0f;
            img.Set(x, y, Color{a, a, a, a});
        }
    return img;
}

// Leaf sprite sheet: `frames` frames of fw x fh, colour-keyed, the leaf
// turning (its width swinging) from frame to frame.
Image Leaves(int fw, int fh, int frames, Color body, Color vein, int kind) {
    Image img(fw * frames, fh, WithAlpha(kKey, 0.0f));
    for (int f = 0; f < frames; ++f) {
        float turn = std::fabs(std::cos(f * kPi / frames));
        float cx = f * fw + fw / 2.0f, cy = fh / 2.0f;
        float rx = fw * 0.42f * (0.3f + 0.7f * turn), ry = fh * 0.36f;
        if (kind == 0) {  // petal: two lobes
            img.Ellipse(cx - rx * 0.3f, cy, rx * 0.7f, ry, body, 1.0f);
            img.Ellipse(cx + rx * 0.3f, cy, rx * 0.7f, ry, body, 1.0f);
            img.Triangle(cx - 3, cy - ry, cx + 3, cy - ry, cx, cy - ry * 0.4f,
                         WithAlpha(kKey, 1.0f));
            img.Ellipse(cx, cy + ry * 0.4f, rx * 0.25f, ry * 0.25f, vein, 1.0f);
        } else {
            img.Ellipse(cx, cy, rx, ry, body, 1.0f);
            img.Line(cx - rx, cy, cx + rx, cy, 2, vein);
            for (int k = -2; k <= 2; ++k)
                img.Line(cx + k * rx * 0.3f, cy, cx + k * rx * 0.3f + rx * 0.2f, cy - ry * 0.6f,
                         1.2f, vein);
        }
    }
    // Colour keying has no partial transparency: harden the edge.
    for (int y = 0; y < img.H(); ++y)
        for (int x = 0; x < img.W(); ++x) {
            std::uint8_t* p = img.Px(x, y);
            if (p[3] < 128 || (p[0] == 0 && p[1] == 255 && p[2] == 0))
                p[0] = 0, p[1] = 255, p[2] = 0, p[3] = 0;
            else
                p[3] = 255;
        }
    return img;
}

Image Icon(int kind) {
    Image img(25, 25, Rgb(0, 0, 0, 0));
    switch (kind) {
        case 0: {  // heart
            Image h = Heart(25);
            h.Tint(Rgb(240, 70, 110), 1.0f);
            img.Draw(h, 0, 0);
            break;
        }
        case 1:  // note
            img.Circle(8, 19, 5, Rgb(90, 140, 250));
            img.Line(12.5f, 19, 12.5f, 4, 2.5f, Rgb(90, 140, 250));
            img.Line(12.5f, 4, 20, 8, 3, Rgb(90, 140, 250));
            break;
        case 2: {  // star
            Image s = Star(25);
            s.Tint(Rgb(250, 200, 40), 1.0f);
            img.Draw(s, 0, 0);
            break;
        }
        default:  // sweat drop
            img.Circle(12.5f, 16, 7, Rgb(120, 190, 255));
            img.Triangle(6, 14, 19, 14, 12.5f, 2, Rgb(120, 190, 255));
            img.Circle(10, 16, 2, Rgb(230, 245, 255));
            break;
    }
    return img;
}

}  // namespace

void WriteEffects(Output& out) {
    // Snow: a soft white dot on black, added to the screen.
    {
        Image snow(16, 16, Rgb(0, 0, 0));
        snow.Glow(8, 8, 8, Rgb(255, 255, 255, 1.0f));
        WriteBmp(out, "pict/yuki.bmp", snow, BmpForm::Rgb24);
        Image flake(16, 16, Rgb(0, 0, 0));
        flake.Glow(8, 8, 8, Rgb(160, 200, 255, 1.0f));
        flake.Circle(8, 8, 3, Rgb(255, 255, 255));
        WriteBmp(out, "pict/yuki_blue.bmp", flake, BmpForm::Rgb24);
    }
    // Falling leaves: frame sizes and counts as the leaf effect cuts them.
    struct Sheet {
        const char* name;
        int fw, fh, frames, kind;
        Color body, vein;
    } sheets[] = {
        {"sakura00", 48, 48, 6, 0, Rgb(255, 190, 210), Rgb(240, 140, 170)},
        {"sakura01", 48, 48, 8, 0, Rgb(255, 210, 225), Rgb(240, 150, 180)},
        {"sakura02", 48, 48, 8, 0, Rgb(250, 170, 196), Rgb(220, 120, 150)},
        {"midoriha00", 80, 64, 6, 1, Rgb(90, 170, 70), Rgb(50, 110, 40)},
        {"midoriha01", 80, 80, 8, 1, Rgb(110, 190, 80), Rgb(60, 120, 50)},
        {"midoriha02", 112, 48, 8, 1, Rgb(70, 150, 60), Rgb(40, 100, 30)},
        {"chaha00", 80, 64, 6, 1, Rgb(180, 110, 50), Rgb(120, 70, 30)},
        {"chaha01", 80, 80, 8, 1, Rgb(200, 130, 60), Rgb(130, 80, 40)},
        {"chaha02", 112, 48, 8, 1, Rgb(160, 90, 40), Rgb(110, 60, 20)},
    };
    for (const Sheet& s : sheets)
        WriteBmp(out, std::string("pict/") + s.name + ".bmp",
                 Leaves(s.fw, s.fh, s.frames, s.body, s.vein, s.kind), BmpForm::Rgb24);

    // Rule pictures for the rule-driven transitions (screen size).
    struct Rule {
        const char* name;
        float (*f)(float, float, int, int);
    } rules[] = {{"rule_lr", RuleLeftRight},      {"rule_radial", RuleRadial},
                 {"rule_diagonal", RuleDiagonal}, {"rule_blinds", RuleBlinds},
                 {"rule_spiral", RuleSpiral},     {"rule_clouds", RuleClouds},
                 {"rule_slide", RuleSlide}};
    for (const Rule& r : rules)
        WriteBmp(out, std::string("pict/") + r.name + ".bmp", GreyRule(800, 600, r.f),
                 BmpForm::Rgb24Alpha, false);

    // Pattern pictures: 16 frames of 80 x 60 tiles (10 x 10 tiles on screen).
    WriteBmp(out, "pict/pattern_circle.bmp", Pattern(80, 60, 16, false), BmpForm::Rgb24Alpha,
             false);
    WriteBmp(out, "pict/pattern_diamond.bmp", Pattern(80, 60, 16, true), BmpForm::Rgb24Alpha,
             false);

    // Zoom masks for the mask transition.
    WriteBmp(out, "pict/mask_star.bmp", MaskOf(Star(256)), BmpForm::Rgb24Alpha, false);
    WriteBmp(out, "pict/mask_heart.bmp", MaskOf(Heart(256)), BmpForm::Rgb24Alpha, false);
    {
        Image disc(256, 256, Rgb(0, 0, 0, 0));
        disc.Circle(128, 128, 124, Rgb(255, 255, 255), 6.0f);
        WriteBmp(out, "pict/mask_circle.bmp", MaskOf(disc), BmpForm::Rgb24Alpha, false);
    }

    // Flip-book: the moon waxing over the night sky, four pictures.
    Image night = DrawScene(Scene::NightSky);
    for (int k = 0; k < 4; ++k) {
        Image img = night;
        float cx = 640, cy = 120, r = 46;
        float shift = r * 2.0f * (1.0f - k / 3.0f);
        img.Circle(cx - shift, cy, r + 2, Rgb(14, 20, 56), 1.5f);  // the earth's shadow
        if (k == 3) img.Glow(cx, cy, r * 4, Rgb(255, 250, 220, 0.3f));
        char name[64];
        std::snprintf(name, sizeof name, "pict/anim_moon%02d.bmp", k);
        WriteBmp(out, name, img, BmpForm::Rgb24);
    }

    // Screen overlay: warm light rays on the colour key.
    {
        Image ov(800, 600, WithAlpha(kKey, 1.0f));
        for (int k = 0; k < 5; ++k) {
            float x0 = 80.0f + k * 70, spread = 140.0f + k * 30;
            for (int y = 0; y < 600; ++y) {
                float t = y / 600.0f;
                float xc = x0 + t * 300, half = 10 + t * spread * 0.3f;
                for (int x = int(xc - half); x <= int(xc + half); ++x) {
                    if (x < 0 || x >= 800) continue;
                    float v = (1.0f - std::fabs(x - xc) / half) * (1.0f - t) * 0.35f;
                    std::uint8_t* p = ov.Px(x, y);
                    int add = int(v * 255);
                    if (add <= 0) continue;
                    if (p[0] == 0 && p[1] == 255 && p[2] == 0) p[0] = 0, p[1] = 0, p[2] = 0;
                    p[0] = std::uint8_t(std::min(255, p[0] + add));
                    p[1] = std::uint8_t(std::min(254, p[1] + add * 9 / 10));
                    p[2] = std::uint8_t(std::min(255, p[2] + add * 6 / 10));
                }
            }
        }
        WriteBmp(out, "pict/ov_sunlight.bmp", ov, BmpForm::Rgb24, false);
    }

    // Weather mask for the room: the window (where the sky shows) is open,
    // everything else hides distant particles.
    {
        Image mask(800, 600, Rgb(0, 0, 0, 1.0f));
        mask.SetRect(440, 72, 240, 228, Rgb(0, 0, 0, 0.0f));
        WriteBmp(out, "pict/wmask_room.bmp", mask, BmpForm::Rgb24Alpha, false);
        Image lower(800, 600, Rgb(0, 0, 0, 0.0f));
        lower.SetRect(0, 300, 800, 300, Rgb(0, 0, 0, 1.0f));
        WriteBmp(out, "pict/wmask_lower.bmp", lower, BmpForm::Rgb24Alpha, false);
    }

    // Inline icons for the message text (25 pixels fill one text cell).
    const char* icons[] = {"icon_heart", "icon_note", "icon_star", "icon_sweat"};
    for (int k = 0; k < 4; ++k)
        WriteBmp(out, std::string("pict/") + icons[k] + ".bmp", Icon(k), BmpForm::Rgba32);
}

}  // namespace demo
