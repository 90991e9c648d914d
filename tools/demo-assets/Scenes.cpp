// Procedural scenes: gradients, value noise and simple shapes.
#include <cmath>
#include <map>

#include "Families.h"

namespace demo {

namespace {

constexpr float kPi = 3.14159265f;

// Scatters count stars between the top and maxY. The draws from rng come in a fixed order (x, y,
// brightness, colour, size), so adding or moving one changes every star after it for the same
// seed.
void Stars(Image& img, int count, int maxY, std::uint32_t seed) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        float x = rng.Range(0, float(img.W())), y = rng.Range(0, float(maxY));
        float b = rng.Range(0.35f, 1.0f);
        // Stars dim towards the bottom: the factor is 1 at y = 0, 0.7 halfway down and 0.4 at
        // maxY.
        float fade = 1.0f - y / maxY * 0.6f;
        Color c = Mix(Rgb(255, 255, 255), Rgb(190, 210, 255), rng.Uniform());
        // A draw of 0 gives a large star with a halo. The others are a single blended pixel, which
        // keeps big stars the exception.
        if (rng.Int(9) == 0) {
            img.Glow(x, y, rng.Range(4, 9), WithAlpha(c, 0.5f * b * fade));
            img.Circle(x, y, 1.2f, WithAlpha(c, b * fade));
        } else {
            img.Blend(int(x), int(y), c, b * fade);
        }
    }
}

void Moon(Image& img, float cx, float cy, float r) {
    // The halo reaches four radii and goes down first, so that the solid disc covers its middle.
    img.Glow(cx, cy, r * 4, Rgb(200, 210, 255, 0.25f));
    img.Circle(cx, cy, r, Rgb(250, 246, 226));
    Rng rng(77);
    for (int i = 0; i < 7; ++i) {
        // A spot's centre lies at most 0.7 r from the middle and its radius is at most 0.2 r, so
        // it ends by 0.9 r and does not spill over the rim. The fixed seed 77 is shared by every
        // scene that draws a moon.
        float a = rng.Range(0, 2 * kPi), d = rng.Range(0, r * 0.7f);
        img.Circle(cx + std::cos(a) * d, cy + std::sin(a) * d, rng.Range(r * 0.08f, r * 0.2f),
                   Rgb(222, 216, 196, 0.6f), 2.0f);
    }
}

void Clouds(Image& img, int y0, int y1, Color c, float density, std::uint32_t seed) {
    // Noise is sampled every second pixel; clouds are soft enough for that.
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.W(); x += 2) {
            // Dividing x by 180 but y by 60 stretches the noise, so the clouds come out about
            // three times as wide as they are high.
            float n = Fbm(x / 180.0f, y / 60.0f, seed, 4);
            // Only noise above 1 - density becomes cloud. With density 0.38 the threshold is 0.62:
            // n = 0.72 gives a = 0.3 and an opacity of 0.24, and from about n = 0.95 the opacity
            // stays at its cap of 0.8.
            float a = (n - (1.0f - density)) * 3.0f;
            if (a > 0) {
                img.Blend(x, y, c, std::min(1.0f, a) * 0.8f);
                // The second pixel of the pair reuses the same noise value. The widths used here,
                // 800 and 1600, are even, so x + 1 stays inside the row.
                img.Blend(x + 1, y, c, std::min(1.0f, a) * 0.8f);
            }
        }
}

void Skyline(Image& img, int groundY, Color body, Color lit, float litChance, std::uint32_t seed) {
    Rng rng(seed);
    // Starting left of the picture lets the first building be cut by the edge instead of lining up
    // with it.
    int x = -10;
    while (x < img.W()) {
        int w = 40 + rng.Int(70), h = 80 + rng.Int(190);
        img.FillRect(x, groundY - h, w, h, body);
        if (rng.Int(3) == 0) img.FillRect(x + w / 3, groundY - h - 14, 6, 14, body);
        // Windows are 7 x 9 on a 13 x 16 grid, which leaves 6 pixels of wall between columns and 7
        // between rows. The loop limits keep at least 4 pixels of wall at the right side and 6
        // above the ground.
        for (int wy = groundY - h + 10; wy < groundY - 14; wy += 16)
            for (int wx = x + 6; wx < x + w - 10; wx += 13)
                if (rng.Uniform() < litChance) img.FillRect(wx, wy, 7, 9, lit);
        // The width is at least 40, so x always advances and the loop ends. The extra draw leaves
        // a small gap before some of the next buildings.
        x += w + rng.Int(8);
    }
}

// Paints from back to front: wall and floor first, then the window, curtains and furniture over
// them. Positions are mostly fractions of W and H, but many sizes are fixed pixels chosen for the
// 800 x 600 picture that DrawScene asks for.
Image Room(int W, int H) {
    Image img(W, H, Rgb(0, 0, 0));
    int floorY = H * 7 / 10;
    // wallpaper with faint vertical stripes
    for (int y = 0; y < floorY; ++y)
        for (int x = 0; x < W; ++x) {
            // The stripes are 24 pixels wide, and every second one is darker by 0.03 in each
            // channel.
            float stripe = ((x / 24) % 2) ? 0.03f : 0.0f;
            float g = 1.0f - y / float(floorY) * 0.18f;
            img.Set(x, y,
                    Color{(0.93f - stripe) * g, (0.86f - stripe) * g, (0.74f - stripe) * g, 1});
        }
    // wooden floor planks
    for (int y = floorY; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Planks are 140 long in rows 30 high, and each row is shifted by a further 97 pixels
            // so that the joints do not line up. Row 0 has joints at x = 0, 140 and so on; row 1
            // has them at 43, 183 and so on, since 43 + 97 = 140.
            int plank = (x + ((y - floorY) / 30) * 97) / 140;
            // The plank number moves the sampling point, so the grain breaks at a joint. Dividing
            // y by 6 and x by 90 draws the grain out along the plank.
            float n = Fbm(x / 90.0f + plank * 3.1f, y / 6.0f, 11, 3);
            // The first line of each row and the first column of each plank are darkened to 60
            // percent. The shift here must stay equal to the one used for plank, or the dark
            // joints would part from the grain.
            float seam =
                ((y - floorY) % 30 == 0 || (x + ((y - floorY) / 30) * 97) % 140 == 0) ? 0.6f : 1.0f;
            img.Set(x, y,
                    Color{(0.52f + n * 0.18f) * seam, (0.34f + n * 0.12f) * seam,
                          (0.2f + n * 0.06f) * seam, 1});
        }
    img.FillRect(0, floorY - 10, W, 10, Rgb(120, 84, 56));
    // window with evening sky
    int wx = W * 55 / 100, wy = H * 12 / 100, ww = W * 30 / 100, wh = H * 38 / 100;
    img.VGradient(wx, wy, ww, wh, Rgb(110, 160, 230), Rgb(250, 200, 150));
    img.Circle(wx + ww * 0.7f, wy + wh * 0.75f, 26, Rgb(255, 236, 190));
    // The frame and the two crossing bars come after the sky and the sun, so that they lie in
    // front of them.
    img.RoundRectOutline(wx - 6, wy - 6, ww + 12, wh + 12, 3, 10, Rgb(245, 240, 230));
    img.FillRect(wx + ww / 2 - 4, wy, 8, wh, Rgb(245, 240, 230));
    img.FillRect(wx, wy + wh / 2 - 4, ww, 8, Rgb(245, 240, 230));
    // curtains
    for (int side = 0; side < 2; ++side) {
        // Each curtain is four strips 16 wide at steps of 10, so it covers 46 pixels. The left one
        // overlaps the pane by 16 pixels and the right one by 10.
        float cx = side == 0 ? wx - 30.0f : wx + ww - 10.0f;
        for (int k = 0; k < 4; ++k)
            img.RoundRect(cx + k * 10, wy - 20, 16, wh + 60, 8, Rgb(190 - k * 12, 96, 96 - k * 6));
    }
    // bed on the left
    img.RoundRect(W * 0.04f, floorY - 110, W * 0.38f, 120, 12, Rgb(90, 110, 170));
    img.RoundRect(W * 0.04f, floorY - 130, W * 0.38f, 40, 14, Rgb(236, 236, 246));
    img.RoundRect(W * 0.06f, floorY - 150, W * 0.1f, 34, 14, Rgb(250, 250, 255));
    img.RoundRect(W * 0.02f, floorY - 200, 18, 210, 6, Rgb(130, 92, 60));
    // desk and lamp
    float dx = W * 0.47f;
    img.RoundRect(dx, floorY - 100, W * 0.18f, 14, 4, Rgb(150, 104, 64));
    // The legs start at floorY - 88, two pixels above the lower edge of the desk top, so that no
    // gap shows, and end exactly on the floor line.
    img.FillRect(int(dx + 6), floorY - 88, 10, 88, Rgb(120, 80, 50));
    img.FillRect(int(dx + W * 0.18f - 16), floorY - 88, 10, 88, Rgb(120, 80, 50));
    img.Glow(dx + 40, floorY - 150, 120, Rgb(255, 230, 160, 0.45f));
    img.Triangle(dx + 20, floorY - 130, dx + 60, floorY - 130, dx + 40, floorY - 165,
                 Rgb(250, 220, 150));
    img.FillRect(int(dx + 38), floorY - 130, 4, 30, Rgb(80, 70, 60));
    // picture frame on the wall
    img.RoundRect(W * 0.12f, H * 0.14f, 120, 90, 4, Rgb(120, 86, 60));
    // The picture is inset by 8 on every side of the 120 x 90 frame, hence 104 x 74.
    img.VGradient(int(W * 0.12f) + 8, int(H * 0.14f) + 8, 104, 74, Rgb(150, 200, 240),
                  Rgb(90, 160, 90));
    return img;
}

Image StreetDusk(int W, int H) {
    Image img(W, H, Rgb(0, 0, 0));
    int horizon = H * 62 / 100;
    img.VGradient(0, 0, W, horizon, Rgb(70, 60, 130), Rgb(255, 150, 90));
    img.Glow(W * 0.3f, horizon - 30.0f, 260, Rgb(255, 200, 120, 0.7f));
    img.Circle(W * 0.3f, horizon - 30.0f, 34, Rgb(255, 226, 170));
    Clouds(img, 20, horizon - 60, Rgb(255, 170, 150), 0.38f, 5);
    // The buildings stand on horizon + 40, the line where the road area begins. They are drawn
    // after the sun, so they hide the part of it that lies behind them.
    Skyline(img, horizon + 40, Rgb(60, 40, 70), Rgb(255, 210, 120), 0.25f, 21);
    // road in perspective
    img.FillRect(0, horizon + 40, W, H - horizon - 40, Rgb(70, 62, 74));
    img.Triangle(W * 0.5f, horizon + 40.0f, W * 0.15f, float(H), W * 0.85f, float(H),
                 Rgb(92, 84, 96));
    for (int k = 0; k < 6; ++k) {
        // Squaring t packs the dashes together near the horizon and lengthens them towards the
        // viewer. For H = 600 the first runs from y 412 to about 413, and the last from about 543
        // to 565.
        float t0 = k / 6.0f, t1 = t0 + 0.07f;
        float y0 = horizon + 40 + (H - horizon - 40) * t0 * t0,
              y1 = horizon + 40 + (H - horizon - 40) * t1 * t1;
        img.Line(W * 0.5f, y0, W * 0.5f, y1, 2 + 6 * t0, Rgb(240, 220, 160));
    }
    // street lamps and wires
    for (int k = 0; k < 3; ++k) {
        float x = W * (0.08f + 0.42f * k), top = horizon - 120.0f + k * 10;
        // The post is given the full height H although it starts at top, so it runs past the
        // bottom edge and relies on FillRect to clip it.
        img.FillRect(int(x), int(top), 6, H, Rgb(40, 30, 50));
        img.Glow(x + 3, top, 50, Rgb(255, 230, 170, 0.6f));
        img.Circle(x + 3, top, 6, Rgb(255, 246, 210));
    }
    for (int k = 0; k < 3; ++k) {
        for (int x = 0; x < W; x += 2) {
            // The sine is 0 at both edges and 1 in the middle, and y grows downwards, so each wire
            // sags by 40 pixels. The first goes from y 60 to 100 and back.
            float y = 60 + k * 14 + 40 * std::sin(x / float(W) * kPi);
            img.Blend(x, int(y), Rgb(40, 30, 50), 0.8f);
        }
    }
    return img;
}

Image NightSky(int W, int H) {
    Image img(W, H, Rgb(0, 0, 0));
    int horizon = H * 78 / 100;
    img.VGradient(0, 0, W, horizon, Rgb(6, 10, 36), Rgb(40, 50, 110));
    // The star count follows the width, 600 for 800 pixels and 1200 for the 1600 pixel panorama,
    // so both look equally dense.
    Stars(img, W * 3 / 4, horizon, 3);
    // a faint band of stars
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < W; ++x) {
            // Vertical distance from a slanting line through (0.1 W, 0.1 H) that falls 0.45 pixels
            // per column. At 800 x 600 the line passes y = 204 at x = 400. The band fades out 90
            // pixels above and below it.
            float d = std::fabs((y - H * 0.1f) - (x - W * 0.1f) * 0.45f);
            if (d < 90) {
                float n = Fbm(x / 40.0f, y / 40.0f, 9, 3);
                img.Blend(x, y, Rgb(170, 170, 230), (1 - d / 90) * n * 0.25f);
            }
        }
    Moon(img, W - 160.0f, 120, 46);
    // hills
    for (int x = 0; x < W; ++x) {
        // Two ridges are filled column by column down to the bottom edge. The nearer, darker one
        // is drawn second so that it covers the foot of the farther one.
        float h1 = horizon - 30 + 24 * std::sin(x / 130.0f) + 12 * std::sin(x / 47.0f + 1);
        img.FillRect(x, int(h1), 1, H - int(h1), Rgb(16, 20, 40));
        float h2 = horizon + 10 + 16 * std::sin(x / 90.0f + 2);
        img.FillRect(x, int(h2), 1, H - int(h2), Rgb(8, 10, 22));
    }
    Rng rng(8);
    for (int i = 0; i < 40; ++i) {
        float x = rng.Range(0, float(W)), y = rng.Range(horizon + 20.0f, float(H - 10));
        img.Glow(x, y, 6, Rgb(255, 210, 140, 0.8f));
    }
    return img;
}

Image Corridor(int W, int H) {
    Image img(W, H, Rgb(0, 0, 0));
    // This is the vanishing point, (440, 270) at 800 x 600. Floor, ceiling, windows, lockers and
    // lights are all laid out from it, so moving it moves the whole corridor.
    float vx = W * 0.55f, vy = H * 0.45f;
    // walls and ceiling: flat tones split by the perspective lines
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float dx = x - vx, dy = y - vy;
            Color c;
            // The floor is the wedge below the vanishing point that widens by 2.2 pixels to each
            // side per row. Testing dy > 0 first also keeps the divisions by dy below away from
            // zero.
            if (dy > 0 && std::fabs(dx) < dy * 2.2f) {  // floor
                float t = dy / (H - vy);
                // Tile columns follow dx / dy, which is constant along lines through the vanishing
                // point, and rows follow a reciprocal of dy, so they get thinner with distance.
                // The parity of the sum gives the checkerboard. floor is needed for negative dx: a
                // plain cast would merge the columns on both sides of the centre into one of
                // double width.
                float tile = (int(std::floor((dx / dy) * 4)) +
                              int(std::floor(6.0f / (dy / 80.0f + 0.05f)))) &
                             1;
                c = Mix(Rgb(150, 140, 120), Rgb(196, 184, 160), t);
                if (tile) c = Mix(c, Rgb(120, 110, 96), 0.25f);
            } else if (dy < 0 && std::fabs(dx) < -dy * 2.2f) {  // ceiling
                c = Mix(Rgb(236, 236, 228), Rgb(200, 200, 196), -dy / vy);
            } else if (dx < 0) {  // window wall
                c = Rgb(222, 226, 216);
            } else {
                c = Rgb(206, 214, 206);
            }
            img.Set(x, y, c);
        }
    // windows on the left wall, lockers on the right
    for (int k = 0; k < 5; ++k) {
        // window k spans a slice of the left wall, narrower towards the far end
        float t0 = 0.1f + k * 0.18f, t1 = t0 + 0.12f;
        // t counts from the vanishing point to the left edge, so window 0 is the farthest. At W =
        // 800 it covers roughly columns 343 to 396.
        int sx0 = int(vx * (1.0f - t1)), sx1 = int(vx * (1.0f - t0));
        for (int x = sx0; x < sx1; ++x) {
            // s is 0 at the vanishing point and 1 at the left edge. The top edge runs from vy up
            // to 40 and the bottom one down to vy + 0.2 H. Drawing single columns is what gives
            // the window its slanting edges.
            float s = (vx - x) / vx;
            float top = vy - (vy - 40) * s, bot = vy + (H * 0.2f) * s;
            img.VGradient(x, int(top), 1, int(bot - top), Rgb(160, 210, 250), Rgb(230, 245, 255));
        }
    }
    for (int x = int(vx + 30); x < W; x += 3) {
        float s = (x - vx) / (W - vx);
        float top = vy - (vy - 100) * s, bot = vy + (H - vy - 60) * s;
        // The square root makes the bands wider as s grows, so the lockers look larger near the
        // viewer.
        bool seam = (int(std::sqrt(s) * 40)) % 3 == 0;
        img.FillRect(x, int(top), 3, int(bot - top),
                     seam ? Rgb(120, 150, 140) : Rgb(150, 182, 170));
    }
    // ceiling lights
    for (int k = 1; k < 6; ++k) {
        // The factor 0.9 cancels in y, which becomes vy - (vy - 20) / k: at H = 600 the lights sit
        // at y 20, 145, 187, 208 and 220. Their width shrinks with the same s, from 133 to 27
        // pixels.
        float s = 1.0f / (k * 0.9f);
        float y = vy - (vy - 20) * s * 0.9f;
        img.RoundRect(vx - 60 * s, y, 120 * s, 10 * s + 2, 3, Rgb(255, 255, 240));
        img.Glow(vx, y, 90 * s + 8, Rgb(255, 255, 230, 0.25f));
    }
    return img;
}

Image Park(int W, int H) {
    Image img(W, H, Rgb(0, 0, 0));
    int horizon = H * 55 / 100;
    img.VGradient(0, 0, W, horizon, Rgb(90, 160, 240), Rgb(200, 230, 255));
    Clouds(img, 10, horizon - 40, Rgb(255, 255, 255), 0.45f, 17);
    for (int y = horizon; y < H; ++y)
        for (int x = 0; x < W; x += 2) {
            // One noise sample serves two columns. The second pixel uses slightly larger factors,
            // so that the pair is not quite identical.
            float n = Fbm(x / 30.0f, y / 12.0f, 31, 3);
            img.Set(x, y, Color{0.3f + n * 0.15f, 0.55f + n * 0.2f, 0.25f + n * 0.08f, 1});
            img.Set(x + 1, y, Color{0.3f + n * 0.16f, 0.55f + n * 0.21f, 0.25f + n * 0.08f, 1});
        }
    img.Triangle(W * 0.45f, float(horizon), W * 0.3f, float(H), W * 0.62f, float(H),
                 Rgb(220, 200, 160));
    Rng rng(12);
    for (int k = 0; k < 7; ++k) {
        float x = rng.Range(0, float(W)), y = horizon + rng.Range(-10, 40);
        float s = rng.Range(0.7f, 1.3f);
        // The trunk rises 60 s above its base and the crown's discs are centred 70 to 130 s above
        // it. The crown is drawn later, so its lower discs cover the top of the trunk.
        img.FillRect(int(x - 6 * s), int(y - 60 * s), int(12 * s), int(60 * s), Rgb(110, 76, 50));
        for (int b = 0; b < 5; ++b)
            img.Circle(x + rng.Range(-40, 40) * s, y - rng.Range(70, 130) * s,
                       rng.Range(30, 50) * s, Rgb(50 + rng.Int(30), 120 + rng.Int(40), 50), 2.0f);
    }
    img.RoundRect(W * 0.68f, H * 0.78f, 160, 14, 4, Rgb(150, 100, 60));
    img.RoundRect(W * 0.68f, H * 0.72f, 160, 10, 4, Rgb(150, 100, 60));
    img.FillRect(int(W * 0.68f) + 10, int(H * 0.78f), 8, 40, Rgb(60, 60, 60));
    // The offset 142 plus the leg width of 8 leaves 10 pixels at the right end of the 160 wide
    // seat, the same as at the left.
    img.FillRect(int(W * 0.68f) + 142, int(H * 0.78f), 8, 40, Rgb(60, 60, 60));
    return img;
}

Image Town(int W, int H) {
    // A simple illustrated map for the place choice.
    Image img(W, H, Rgb(170, 206, 140));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float n = Fbm(x / 60.0f, y / 60.0f, 41, 3);
            img.Blend(x, y, Rgb(120, 170, 100), n * 0.4f);
        }
    // river
    for (int y = 0; y < H; ++y) {
        // The centre swings between x 80 and 200, so the river stays within columns 50 to 230,
        // left of the vertical road when W is 800. The roads are drawn later and cross over it.
        float cx = 140 + 60 * std::sin(y / 90.0f);
        img.FillRect(int(cx - 30), y, 60, 1, Rgb(110, 170, 230));
    }
    // roads
    img.FillRect(0, H / 2 - 14, W, 28, Rgb(236, 228, 210));
    img.FillRect(W / 3 - 14, 0, 28, H, Rgb(236, 228, 210));
    img.Line(W / 3.0f, H / 2.0f, W * 0.95f, H * 0.05f, 24, Rgb(236, 228, 210));
    Rng rng(55);
    for (int k = 0; k < 40; ++k) {
        int x = rng.Int(W - 40), y = rng.Int(H - 30);
        // A spot too close to the centre line of either straight road is dropped, not drawn again,
        // so fewer than 40 houses can appear.
        if (std::abs(y - H / 2) < 40 || std::abs(x - W / 3) < 40) continue;
        img.RoundRect(float(x), float(y), 26 + rng.Int(20), 18 + rng.Int(14), 3,
                      Mix(Rgb(220, 120, 100), Rgb(130, 140, 200), rng.Uniform()));
    }
    img.RoundRectOutline(4, 4, W - 8.0f, H - 8.0f, 10, 6, Rgb(120, 90, 60));
    return img;
}

Image TitleSky(int W, int H) {
    Image img(W, H, Rgb(0, 0, 0));
    img.VGradient(0, 0, W, H, Rgb(20, 26, 70), Rgb(190, 150, 200));
    Stars(img, 500, H * 2 / 3, 99);
    // The clouds start at half height while the stars reach down to two thirds, so the clouds veil
    // the lowest stars. The moon comes last and stays clear of both.
    Clouds(img, H / 2, H, Rgb(240, 200, 230), 0.5f, 71);
    Moon(img, W * 0.74f, H * 0.24f, 64);
    return img;
}

}  // namespace

// Returns by value. StartBase tints and letters the picture it receives, so it relies on that
// picture being independent of the cached one. The map is filled without a lock, so calls must not
// overlap on several threads.
Image DrawScene(Scene s) {
    // Scenes are reused by many pictures (CGs, plates, thumbnails, title,
    // movie); draw each once.
    static std::map<Scene, Image> cache;
    auto it = cache.find(s);
    if (it != cache.end()) return it->second;
    const int W = 800, H = 600;
    Image img;
    // There is no default case: a Scene value not listed here would leave img default constructed,
    // and that picture would be cached like the others.
    switch (s) {
        case Scene::Room:
            img = Room(W, H);
            break;
        case Scene::StreetDusk:
            img = StreetDusk(W, H);
            break;
        case Scene::NightSky:
            img = NightSky(W, H);
            break;
        case Scene::Corridor:
            img = Corridor(W, H);
            break;
        case Scene::Town:
            img = Town(W, H);
            break;
        case Scene::Park:
            img = Park(W, H);
            break;
        case Scene::Title:
            img = TitleSky(W, H);
            break;
    }
    cache.emplace(s, img);
    return img;
}

Image DrawPanorama() {
    // Drawn on the first call and kept apart from the cache in DrawScene, which holds only 800 x
    // 600 pictures. It is not the small night scene doubled: the moon, for one, sits 160 pixels
    // from the right edge, here at x = 1440.
    static const Image panorama = NightSky(1600, 600);
    return panorama;
}

}  // namespace demo
