// Stylised characters. Each figure is described in a 400 x 600 design box
// and drawn through a scale/offset into the requested picture size.
#include <cmath>
#include <string>

#include "Families.h"

namespace demo {

namespace {

// Colours and proportions that tell one figure from another. hairStyle also selects the clothes in
// Figure: 0 gets the sailor collar, 1 the blazer and 2 the cardigan.
struct Look {
    const char* name;
    Color hair, hairShade, skin, eye, outfit, outfitShade, accent, shirt;
    int hairStyle;   // 0 long with ribbon, 1 short, 2 bob with hairpin
    float headY;     // head centre in design units
    float shoulder;  // half width of the shoulders
};

// The order matters: callers pick a character by index, and WriteCharacters chooses the picture
// format by index too. The last three numbers of a row are hair style, head height and shoulder
// width, so ren, with 132 and 92, stands taller and broader than mio, with 156 and 72.
const Look kLooks[kCharacterCount] = {
    {"hiyori", Rgb(160, 96, 52), Rgb(110, 60, 32), Rgb(255, 226, 204), Rgb(200, 120, 40),
     Rgb(44, 56, 110), Rgb(30, 38, 80), Rgb(220, 50, 60), Rgb(250, 250, 255), 0, 150, 78},
    {"ren", Rgb(46, 46, 62), Rgb(24, 24, 36), Rgb(246, 214, 190), Rgb(70, 110, 160),
     Rgb(84, 90, 108), Rgb(60, 64, 80), Rgb(50, 90, 180), Rgb(240, 244, 250), 1, 132, 92},
    {"mio", Rgb(206, 196, 236), Rgb(150, 140, 190), Rgb(255, 232, 218), Rgb(140, 90, 190),
     Rgb(214, 192, 150), Rgb(176, 150, 110), Rgb(250, 210, 80), Rgb(255, 255, 255), 2, 156, 72},
};

// Drawing through a design-to-picture transform.
struct Pen {
    Image& img;
    float s, ox, oy;
    float X(float x) const { return ox + x * s; }
    float Y(float y) const { return oy + y * s; }
    // soft is passed on unscaled, so the edge blur does not shrink or grow with the figure.
    void Ell(float cx, float cy, float rx, float ry, const Color& c, float soft = 1.2f) {
        img.Ellipse(X(cx), Y(cy), rx * s, ry * s, c, soft);
    }
    void RR(float x, float y, float w, float h, float r, const Color& c) {
        img.RoundRect(X(x), Y(y), w * s, h * s, r * s, c, 1.2f);
    }
    void Ln(float x0, float y0, float x1, float y1, float t, const Color& c) {
        // Thin strokes are held at one pixel or more: a width of 2 at scale 0.25 would otherwise
        // be 0.5.
        img.Line(X(x0), Y(y0), X(x1), Y(y1), std::max(1.0f, t * s), c);
    }
    void Tri(float x0, float y0, float x1, float y1, float x2, float y2, const Color& c) {
        img.Triangle(X(x0), Y(y0), X(x1), Y(y1), X(x2), Y(y2), c);
    }
    // Quadratic curve from a to b bending through control point m.
    void Curve(float ax, float ay, float mx, float my, float bx, float by, float t,
               const Color& c) {
        // Twelve straight pieces stand in for the curve, and the last one ends exactly on b since
        // u reaches 1. The line does not touch m: heights 42, 45, 42 put its middle at 43.5.
        const int n = 12;
        float px = ax, py = ay;
        for (int i = 1; i <= n; ++i) {
            float u = i / float(n);
            float x = (1 - u) * (1 - u) * ax + 2 * (1 - u) * u * mx + u * u * bx;
            float y = (1 - u) * (1 - u) * ay + 2 * (1 - u) * u * my + u * u * by;
            Ln(px, py, x, y, t, c);
            px = x;
            py = y;
        }
    }
};

// Layers go from back to front: white, iris, pupil, highlight, lid. The expr codes are 0 normal, 1
// smile, 2 surprise and 3 sad, matching kExpr in WriteCharacters. Surprise stretches only the
// heights by 1.2, so the white grows from 15 to 18 and the lid moves up with it.
void Eye(Pen& p, float cx, float cy, const Look& lk, int expr, bool left) {
    const Color line = Rgb(50, 30, 30);
    if (expr == 1) {  // smiling: closed, curved upwards
        p.Curve(cx - 13, cy + 2, cx, cy - 9, cx + 13, cy + 2, 3.2f, line);
        return;
    }
    float open = expr == 2 ? 1.2f : 1.0f;
    p.Ell(cx, cy, 12, 15 * open, Rgb(255, 255, 255));
    p.Ell(cx, cy + 2, 9, 12 * open, lk.eye);
    p.Ell(cx, cy + 4, 5, 7 * open, Mix(lk.eye, Rgb(0, 0, 0), 0.6f));
    p.Ell(cx + (left ? -3 : 3), cy - 4, 3, 3.5f, Rgb(255, 255, 255));
    p.Ln(cx - 14, cy - 13 * open, cx + 14, cy - 13 * open, 3.5f, line);  // upper lid
    if (expr == 3) p.Ln(cx - 12, cy - 16, cx + 12, cy - 13, 2, line);
}

void Face(Pen& p, const Look& lk, int expr) {
    float hy = lk.headY;
    const Color line = Rgb(60, 34, 34);
    Eye(p, 176, hy + 6, lk, expr, true);
    Eye(p, 224, hy + 6, lk, expr, false);
    // eyebrows
    float lift = expr == 2 ? -8 : 0;
    if (expr == 3) {
        // The inner ends sit 6 units above the outer ones, which gives the worried slant.
        p.Ln(164, hy - 20, 186, hy - 26, 3, lk.hairShade);
        p.Ln(214, hy - 26, 236, hy - 20, 3, lk.hairShade);
    } else {
        p.Curve(164, hy - 18 + lift, 175, hy - 24 + lift, 187, hy - 20 + lift, 3, lk.hairShade);
        p.Curve(213, hy - 20 + lift, 225, hy - 24 + lift, 236, hy - 18 + lift, 3, lk.hairShade);
    }
    // mouth
    switch (expr) {
        case 0:
            p.Curve(192, hy + 42, 200, hy + 45, 208, hy + 42, 2.5f, line);
            break;
        case 1:
            // The skin-coloured ellipse covers the top of the red one, leaving an open smile that
            // is flat above and round below.
            p.Ell(200, hy + 42, 11, 7, Rgb(200, 80, 90));
            p.Ell(200, hy + 38, 12, 4, lk.skin);
            break;
        case 2:
            p.Ell(200, hy + 44, 6, 8, Rgb(150, 60, 70));
            break;
        // Any code without its own case gets this downturned mouth as well, since the corners lie
        // below the middle.
        default:
            p.Curve(191, hy + 46, 200, hy + 40, 209, hy + 46, 2.5f, line);
            break;
    }
    if (expr == 1 || expr == 2) {
        p.Ell(164, hy + 28, 12, 6, Rgb(255, 140, 150, 0.35f), 4);
        p.Ell(236, hy + 28, 12, 6, Rgb(255, 140, 150, 0.35f), 4);
    }
    if (expr == 3) p.Ell(236, hy + 26, 3, 5, Rgb(140, 190, 255, 0.8f));  // a tear
}

// Painted back to front, so the order of the blocks decides what hides what. Heights hang off
// headY, with the shoulders 88 units below the head centre, so moving the head moves the whole
// figure.
void Figure(Pen& p, const Look& lk, int expr) {
    float hy = lk.headY, sh = lk.shoulder;
    // back hair
    if (lk.hairStyle == 0) p.RR(122, hy - 60, 156, 300, 70, lk.hairShade);
    if (lk.hairStyle == 2) p.RR(128, hy - 58, 144, 150, 56, lk.hairShade);
    // body
    float top = hy + 88;
    // The body runs to y = 640, past the 600 box, so its rounded lower corners fall outside a
    // full-length picture.
    p.RR(200 - sh, top, sh * 2, 600 - top + 40, 44, lk.outfit);
    p.RR(200 - sh + 10, top + 40, sh * 2 - 20, 600, 30, lk.outfitShade);
    // Being 4 units narrower on each side than the shaded panel beneath, this leaves a thin dark
    // seam down both flanks.
    p.RR(200 - sh + 14, top + 34, sh * 2 - 28, 600, 30, lk.outfit);
    // arms
    p.Ln(200 - sh + 14, top + 30, 200 - sh - 6, top + 250, 42, lk.outfitShade);
    p.Ln(200 + sh - 14, top + 30, 200 + sh + 6, top + 250, 42, lk.outfitShade);
    p.Ell(200 - sh - 6, top + 268, 17, 20, lk.skin);
    p.Ell(200 + sh + 6, top + 268, 17, 20, lk.skin);
    // neck and collar
    p.RR(184, hy + 50, 32, 48, 10, Mix(lk.skin, Rgb(200, 150, 130), 0.25f));
    if (lk.hairStyle == 1) {  // blazer with shirt and tie
        p.Tri(200 - 40, top, 200 + 40, top, 200, top + 110, lk.shirt);
        p.Tri(194, top + 8, 206, top + 8, 200, top + 120, lk.accent);
        p.Ln(200 - 40, top, 200, top + 110, 6, lk.outfitShade);
        p.Ln(200 + 40, top, 200, top + 110, 6, lk.outfitShade);
    } else if (lk.hairStyle == 0) {  // sailor collar with scarf
        p.Tri(200 - sh + 8, top + 6, 200 + sh - 8, top + 6, 200, top + 120, lk.shirt);
        // Smaller than the shirt triangle under it, so a light border remains around the collar.
        p.Tri(200 - sh + 18, top + 10, 200 + sh - 18, top + 10, 200, top + 104, lk.outfit);
        p.Tri(186, top + 90, 214, top + 90, 200, top + 150, lk.accent);
        p.Ell(200, top + 92, 14, 10, lk.accent);
    } else {  // cardigan over a blouse
        p.Tri(200 - 34, top, 200 + 34, top, 200, top + 130, lk.shirt);
        for (int k = 0; k < 4; ++k) p.Ell(200, top + 150 + k * 40, 5, 5, Rgb(120, 90, 60));
    }
    // head
    p.Ell(200, hy, 60, 68, lk.skin);
    p.Ell(142, hy + 8, 8, 14, lk.skin);
    p.Ell(258, hy + 8, 8, 14, lk.skin);
    // front hair: cap and bangs
    p.Ell(200, hy - 38, 66, 38, lk.hair);
    // Each row is centre x, length and lean. {168, 28, 1} spans 152 to 184 at the hairline and
    // ends at x = 174, 28 units lower. Centres are at most 24 apart and each base is 32 wide, so
    // no gaps show.
    const float bang[][3] = {{146, 34, 0}, {168, 28, 1}, {192, 32, 0},
                             {216, 26, 1}, {238, 30, 0}, {256, 34, 1}};
    for (const auto& b : bang)
        p.Tri(b[0] - 16, hy - 44, b[0] + 16, hy - 44, b[0] + (b[2] ? 6 : -6), hy - 44 + b[1],
              lk.hair);
    if (lk.hairStyle != 1) {  // side locks
        p.RR(134, hy - 30, 24, lk.hairStyle == 0 ? 170 : 110, 12, lk.hair);
        p.RR(242, hy - 30, 24, lk.hairStyle == 0 ? 170 : 110, 12, lk.hair);
    } else {
        p.Tri(138, hy - 40, 150, hy - 40, 140, hy + 10, lk.hair);
        p.Tri(250, hy - 40, 262, hy - 40, 260, hy + 10, lk.hair);
    }
    p.Curve(160, hy - 56, 190, hy - 70, 226, hy - 62, 3, Mix(lk.hair, Rgb(255, 255, 255), 0.35f));
    if (lk.hairStyle == 0) {  // ribbon
        p.Tri(246, hy - 64, 284, hy - 86, 280, hy - 46, lk.accent);
        p.Tri(246, hy - 64, 222, hy - 92, 214, hy - 56, lk.accent);
        p.Ell(246, hy - 64, 8, 8, Mix(lk.accent, Rgb(0, 0, 0), 0.2f));
    } else if (lk.hairStyle == 2) {  // star hairpin
        float cx = 156, cy = hy - 42;
        for (int k = 0; k < 5; ++k) {
            // Starts at -90 degrees, straight up because y grows downwards, and steps by 72
            // degrees for five points. The line reaches 16 units against 14 for the triangle,
            // which sharpens each tip.
            float a = -1.5708f + k * 1.2566f;
            p.Tri(cx, cy, cx + 14 * std::cos(a - 0.35f), cy + 14 * std::sin(a - 0.35f),
                  cx + 14 * std::cos(a + 0.35f), cy + 14 * std::sin(a + 0.35f), lk.accent);
            p.Ln(cx, cy, cx + 16 * std::cos(a), cy + 16 * std::sin(a), 5, lk.accent);
        }
    }
    // The face has to come last: the hair cap reaches down to hy, so it would paint over the brows
    // and part of the eyes.
    Face(p, lk, expr);
}

}  // namespace

Image DrawCharacter(int who, int expr, int w, int h, bool bust) {
    Image img(w, h);
    // Wraps any index into the table, negative ones included: with three characters, -1 gives 2
    // and 3 gives 0.
    const Look& lk = kLooks[(who % kCharacterCount + kCharacterCount) % kCharacterCount];
    // Fit the design box (400 x 600, or its top 400 x 330 for a bust) into w x h.
    float dw = 400, dh = bust ? 330.0f : 600.0f;
    // The smaller ratio keeps the whole box inside the picture. For 800 x 600 the scale is min(2,
    // 1) = 1 and the figure is centred with ox = 200. A full figure stands on the bottom edge,
    // whereas a bust is centred vertically.
    float s = std::min(w / dw, h / dh);
    float ox = (w - dw * s) / 2, oy = h - dh * s;
    if (bust) oy = (h - dh * s) / 2;
    Pen p{img, s, ox, oy};
    Figure(p, lk, expr);
    // Soft lower edge so the figure melts into the scene.
    int fade = std::max(4, h / 10);
    // Only alpha is scaled. At h = 600 the last 60 rows fade, from a factor of 1 at y = 540 to
    // 1/60 at y = 599.
    for (int y = h - fade; y < h; ++y) {
        float k = (h - y) / float(fade);
        for (int x = 0; x < w; ++x)
            img.Px(x, y)[3] = static_cast<std::uint8_t>(img.Px(x, y)[3] * k);
    }
    return img;
}

void WriteCharacters(Output& out) {
    // Indexed by the expr code, so the order must match the cases in Eye and Face. The names
    // become part of the path, such as pict2/ren_smile.bmp.
    static const char* kExpr[] = {"normal", "smile", "surprise", "sad"};
    for (int who = 0; who < kCharacterCount; ++who)
        for (int e = 0; e < 4; ++e) {
            Image img = DrawCharacter(who, e, 400, 600);
            std::string base = std::string("pict2/") + kLooks[who].name + "_" + kExpr[e];
            // Ren is stored as 32-bit pictures, the others with an alpha plane;
            // Hiyori's normal face exists in both forms.
            WriteBmp(out, base + ".bmp", img, who == 1 ? BmpForm::Rgba32 : BmpForm::Rgb24Alpha);
            if (who == 0 && e == 0) WriteBmp(out, base + "32.bmp", img, BmpForm::Rgba32);
        }
}

}  // namespace demo
