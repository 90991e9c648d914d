// Anchors for the transitions and effects whose pictures move pixels around:
// every expected value here is worked out in the test from the published
// formulas (angle tables from std::sin, the twist, the ripple, the direction
// and radial tables, the blends), never from the engine's own tables or
// drawing operations. Each anchor also checks that its expectation at the
// neighbouring frame (33 ms away) differs, so a picture one frame early or
// late cannot pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "gfx/PixelTables.h"
#include "scene/Effect.h"
#include "scene/TransitionTestRig.h"

using namespace transition_test;

namespace {

constexpr int kCx = kW / 2, kCy = kH / 2;       // the screen centre
constexpr double kTurn = 0.006135923151542565;  // 2 pi / 1024
constexpr std::uint32_t kFrame = 33;

// ------------------------------------------------------------------ reference arithmetic

int AngleSin(int j) { return static_cast<int>(1024.0 * std::sin((j & 1023) * kTurn)); }
int AngleCos(int j) { return static_cast<int>(1024.0 * std::cos((j & 1023) * kTurn)); }

int Chan(std::uint32_t rgb, int sh) { return static_cast<int>((rgb >> sh) & 255); }

// The table blend of 24 and 32 bits: base - floor(a base / 255) + floor(a over / 255).
std::uint32_t Blend(std::uint32_t base, std::uint32_t over, int a) {
    std::uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const int b = Chan(base, sh), o = Chan(over, sh);
        out |= static_cast<std::uint32_t>(b - b * a / 255 + o * a / 255) << sh;
    }
    return out;
}

// The weight-map blend: m = w + 1 (0 for w = 0), (first (256 - m) + second m) >> 8.
std::uint32_t RuleMix(std::uint32_t first, std::uint32_t second, int w) {
    const int m = w ? w + 1 : 0;
    std::uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8)
        out |= static_cast<std::uint32_t>((Chan(first, sh) * (256 - m) + Chan(second, sh) * m) >> 8)
               << sh;
    return out;
}

// Two pictures that tell positions apart, and differ from each other.
std::uint32_t CodedA(int x, int y) {
    return static_cast<std::uint32_t>((3 * x + 1) << 16 | (5 * y + 2) << 8 | 0x40);
}
std::uint32_t CodedB(int x, int y) {
    return static_cast<std::uint32_t>((250 - 2 * y) << 16 | 0x90 << 8 | (240 - 3 * x));
}

void Paint(CDirectDrawSurface& s, std::uint32_t (*fn)(int, int)) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, y, fn(x, y));
}

using Picture = std::function<std::uint32_t(int, int)>;

// Pixels of the destination that differ from the reference (the first few reported).
int Mismatches(const CDirectDrawSurface& dest, const Picture& want) {
    int bad = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (dest.GetPixel(x, y) != want(x, y) && ++bad <= 5)
                ADD_FAILURE() << "(" << x << "," << y << ") got " << std::hex << dest.GetPixel(x, y)
                              << " want " << want(x, y);
    return bad;
}

int Differences(const Picture& a, const Picture& b) {
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) n += a(x, y) != b(x, y);
    return n;
}

// The rotating operations: destination (X, Y) about the screen centre reads
// the source at c + ((X - cx) cos + (Y - cy) sin) / s, d + ((Y - cy) cos -
// (X - cx) sin) / s, with the 1024-scaled table entries and s the scale
// (1024 natural). `safe` is false where the exact position lies within 0.02
// of a pixel edge, where the fixed-point stepping may round either way.
struct Mapped {
    int x, y;
    bool safe;
};
Mapped RotateMap(int X, int Y, int c, int d, int angle, double scale) {
    const double l = AngleCos(angle), h = AngleSin(angle);
    const double fx = c + ((X - kCx) * l + (Y - kCy) * h) / scale;
    const double fy = d + ((Y - kCy) * l - (X - kCx) * h) / scale;
    const double gx = fx - std::floor(fx), gy = fy - std::floor(fy);
    return {static_cast<int>(std::floor(fx)), static_cast<int>(std::floor(fy)),
            gx > 0.02 && gx < 0.98 && gy > 0.02 && gy < 0.98};
}

// Compares the pixels whose source position is safe; at least `minSafe` of them.
void ExpectSafePixels(const CDirectDrawSurface& dest, const std::function<bool(int, int)>& safe,
                      const Picture& want, int minSafe) {
    int n = 0, bad = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (!safe(x, y)) continue;
            ++n;
            if (dest.GetPixel(x, y) != want(x, y) && ++bad <= 5)
                ADD_FAILURE() << "(" << x << "," << y << ") got " << std::hex << dest.GetPixel(x, y)
                              << " want " << want(x, y);
        }
    EXPECT_GE(n, minSafe);
    EXPECT_EQ(bad, 0);
}

// ------------------------------------------------------------------ Whirl

// The whirled before picture at b = floor(1024 t / dur), faded to the after
// picture at alpha min(255, b / 4).
std::uint32_t WhirlPixel(int x, int y, int b, std::uint32_t after) {
    const int bx = x & ~1, by = y & ~1;  // the block's top-left pixel
    const int X = bx - kCx, Y = by - kCy;
    const int r =
        static_cast<int>(std::sqrt(double(kCx - bx) * (kCx - bx) + double(by - kCy) * (by - kCy)));
    const int k = (b * r / 256) % 1024;
    const int sn = AngleSin(k), cs = AngleCos(k);
    int u = kCx + Y * sn / 1024 + X * cs / 1024;
    int v = Y * cs / 1024 + kCy - X * sn / 1024;
    if (u <= 0)
        u += kW - 2;
    else if (u >= kW - 2)
        u -= kW - 2;
    if (v <= 0)
        v += kH - 2;
    else if (v >= kH - 2)
        v -= kH - 2;
    const std::uint32_t twisted = CodedA(u + (x - bx), v + (y - by));
    const int alpha = std::min(255, b / 4);
    return alpha == 0 ? twisted : Blend(twisted, after, alpha);
}

TEST(TransitionAnchors, WhirlTwistsByDistanceAndTime) {
    Rig rig;
    Paint(rig.before, CodedA);
    ASSERT_EQ(rig.Start({"Whirl", "2000"}), 1);  // b = floor(1024 t / 2000)
    for (std::uint32_t t : {150u, 700u, 1300u}) {
        SCOPED_TRACE(t);
        const int b = static_cast<int>(1024 * t / 2000),
                  early = static_cast<int>(1024 * (t - kFrame) / 2000);
        const Picture want = [b](int x, int y) { return WhirlPixel(x, y, b, kAfter); };
        rig.At(t);
        EXPECT_EQ(Mismatches(rig.dest, want), 0);
        EXPECT_GT(
            Differences(want, [early](int x, int y) { return WhirlPixel(x, y, early, kAfter); }),
            200);
        if (t == 700) {
            // By hand: the block (40, 30) at b = 358: X = 8, Y = 6, r = 10,
            // k = 13, sin 81, cos 1020: u = 32 + 0 + 7 = 39, v = 5 + 24 - 0 = 29,
            // faded at alpha 89.
            EXPECT_EQ(rig.dest.GetPixel(40, 30), Blend(CodedA(39, 29), kAfter, 89));
        }
    }
}

// ------------------------------------------------------------------ the ripple

int Wave(int i) { return static_cast<int>((std::sin(i * kTurn) + 1.0) * 127.0); }
int RingOf(int x, int y) {
    return 32 * static_cast<int>(
                    0.5 * std::sqrt(double(y - kCy) * (y - kCy) + double(kCx - x) * (kCx - x)));
}
int Phase(std::uint32_t t) { return static_cast<int>(-0.1 * t); }

// The ripple of a source picture at strength s and phase a, pixel (x, y).
std::uint32_t RipplePixel(const Picture& src, int x, int y, int s, int a) {
    const int bx = x & ~1, by = y & ~1;
    const int i = ((RingOf(bx, by) + a) % 1024 + 1024) % 1024;
    const int dx = s * (Wave(i) - 128) / 255;
    const int xs = std::clamp(bx + dx, 0, kW - 2);
    return src(xs + (x - bx), y);
}

TEST(TransitionAnchors, WaterRipplesTheCrossFadeOfTwoPictures) {
    Rig rig;
    Paint(rig.before, CodedA);
    Paint(rig.after, CodedB);
    ASSERT_EQ(rig.Start({"Water", "512"}), 1);  // S = 256: 2 ms a step
    auto frame = [](std::uint32_t t) -> Picture {
        const int p = std::min<int>(255, static_cast<int>(t / 2));
        const int s = std::min(255, p < 128 ? 2 * p : 2 * (255 - p));
        const Picture mixed = [p](int x, int y) { return Blend(CodedA(x, y), CodedB(x, y), p); };
        return [=](int x, int y) { return RipplePixel(mixed, x, y, s, Phase(t)); };
    };
    for (std::uint32_t t : {100u, 230u, 390u}) {  // strengths 100, 230, 120
        SCOPED_TRACE(t);
        rig.At(t);
        EXPECT_EQ(Mismatches(rig.dest, frame(t)), 0);
        EXPECT_GT(Differences(frame(t), frame(t - kFrame)), 500);
        if (t == 230) {
            // By hand: the block (10, 4) at P = 115: ring 32 * floor(0.5 * sqrt(400 + 484))
            // = 448, phase -23, wave index 425, W = floor(127 * (sin(425 * 2 pi / 1024) + 1))
            // = 191, strength 230: dx = 230 * 63 / 255 = 56, limited to 62: x' = 62.
            EXPECT_EQ(RingOf(10, 4), 448);
            EXPECT_EQ(Wave(425), 191);
            EXPECT_EQ(rig.dest.GetPixel(10, 4), Blend(CodedA(62, 4), CodedB(62, 4), 115));
            EXPECT_EQ(rig.dest.GetPixel(11, 5), Blend(CodedA(63, 5), CodedB(63, 5), 115));
        }
    }
}

TEST(EffectAnchors, WaterRipplesTheSceneFrameAfterFrame) {
    Rig rig;
    EffectSet effects{rig.set};
    Paint(rig.before, CodedA);
    TransitionParams p = TransitionParams::FromTexts({"Water", "96", "1000"});
    ASSERT_EQ(effects.Run(
                  p, &rig.dest, &rig.before, [] {}, true, &rig.waiter),
              1);
    auto frame = [](std::uint32_t t) -> Picture {
        return [t](int x, int y) { return RipplePixel(CodedA, x, y, 96, Phase(t)); };
    };
    for (std::uint32_t t : {50u, 120u, 400u, 999u}) {
        SCOPED_TRACE(t);
        rig.At(t);
        EXPECT_EQ(Mismatches(rig.dest, frame(t)), 0);
        EXPECT_GT(Differences(frame(t), frame(t - kFrame)), 300);
    }
}

// ------------------------------------------------------------------ Circle

// The direction and radial tables of the screen, from their formulas.
int Direction(int c, int r) {
    const double x = c - kCx, y = r - kCy;
    int v = static_cast<int>(1024.0 * std::sin(std::atan2(y, x) / M_PI));
    return v < 0 ? v + 1024 : v;
}
int Radial(int c, int r) {
    const double x = c - kCx, y = r - kCy;
    double d = std::hypot(x, y) * 0.6366197723675814;
    if (d < 6.283185307179586) d = 6.283185307179586;
    return static_cast<int>(1024.0 * std::sin(6.283185307179586 / d));
}
// The mask byte of pixel (c, r): its 4 x 4 block's table value plus q.
int CircleLevel(bool inside, int c, int r, int q) {
    const int bc = c & ~3, br = r & ~3;
    const int e = std::clamp((inside ? Radial(bc, br) : Direction(bc, br)) + q, 0, 1023);
    return e < 512 ? 0 : (e - 512) / 2;
}

TEST(TransitionAnchors, CircleAroundSweepsByDirectionAtMidPoint) {
    Rig rig;
    Paint(rig.before, CodedA);
    Paint(rig.after, CodedB);
    ASSERT_EQ(rig.Start({"Circle", "Around", "1000"}), 1);
    auto frame = [](std::uint32_t t) -> Picture {
        const int q = static_cast<int>(1024 * t / 1000) - 512;
        return [q](int x, int y) {
            return RuleMix(CodedA(x, y), CodedB(x, y), CircleLevel(false, x, y, q));
        };
    };
    for (std::uint32_t t : {600u, 750u, 1100u}) {  // q = 102, 256, 614
        SCOPED_TRACE(t);
        rig.At(t);
        EXPECT_EQ(Mismatches(rig.dest, frame(t)), 0);
        EXPECT_GT(Differences(frame(t), frame(t - kFrame)), 200);
        if (t == 750) {
            // By hand at q = 256: straight below the centre (atan2 = pi / 2) the
            // direction is floor(1024 sin(1 / 2)) = 490, e = 746, level 117; straight
            // left (atan2 = pi) it is floor(1024 sin 1) = 861, e = 1023 (limited), level 255.
            EXPECT_EQ(Direction(32, 40), 490);
            EXPECT_EQ(rig.dest.GetPixel(33, 41), RuleMix(CodedA(33, 41), CodedB(33, 41), 117));
            EXPECT_EQ(Direction(4, 24), 861);
            EXPECT_EQ(rig.dest.GetPixel(5, 25), CodedB(5, 25));
        }
    }
}

// ------------------------------------------------------------------ NoiseC

// The grey noise of one frame: per pair of pixels, state := state * 1103515245
// + 12345 and grey = (state >> 16) & 255, row after row.
std::vector<std::uint32_t> NoiseFrame(std::uint32_t& state) {
    std::vector<std::uint32_t> grey(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; x += 2) {
            state = state * 1103515245u + 12345u;
            const std::uint32_t g = (state >> 16) & 255;
            grey[static_cast<std::size_t>(y) * kW + x] =
                grey[static_cast<std::size_t>(y) * kW + x + 1] = g << 16 | g << 8 | g;
        }
    return grey;
}

TEST(TransitionAnchors, NoiseCMixesFreshNoiseEachFrame) {
    const std::uint32_t saved = gfx::NoiseState();
    gfx::NoiseState() = 1;  // the state at program start
    std::uint32_t state = 1;
    Rig rig;
    Paint(rig.before, CodedA);
    Paint(rig.after, CodedB);
    ASSERT_EQ(rig.Start({"NoiseC", "512"}), 1);  // two phases of 256 ms, 1 ms a step
    rig.At(0);                                   // no step yet: the before picture, no noise drawn
    EXPECT_EQ(Mismatches(rig.dest, CodedA), 0);
    struct Step {
        std::uint32_t t;
        bool second;  // phase 2: noise to after
        int alpha;
    };
    // Phase 2's clock starts on the frame that ends phase 1 (t = 255).
    for (const Step& s : {Step{100, false, 100}, Step{180, false, 180}, Step{255, false, 255},
                          Step{255 + 60, true, 60}, Step{255 + 200, true, 200}}) {
        SCOPED_TRACE(s.t);
        const std::vector<std::uint32_t> noise = NoiseFrame(state);
        rig.At(s.t);
        const Picture want = [&](int x, int y) {
            const std::uint32_t n = noise[static_cast<std::size_t>(y) * kW + x];
            if (s.second) return Blend(n, CodedB(x, y), s.alpha);
            return s.alpha == 255 ? n : Blend(CodedA(x, y), n, s.alpha);
        };
        EXPECT_EQ(Mismatches(rig.dest, want), 0);
    }
    // The first grain by hand: 1 * 1103515245 + 12345 = 1103527590, >> 16 = 16838, & 255 = 198.
    std::uint32_t first = 1;
    EXPECT_EQ(NoiseFrame(first)[0], 0xC6C6C6u);
    gfx::NoiseState() = saved;
}

// ------------------------------------------------------------------ ZoomR

TEST(TransitionAnchors, ZoomRTurnsByTheZoomAtIntermediateAngles) {
    Rig rig;
    Paint(rig.dest, CodedB);  // the screen the zoom is drawn over
    Paint(rig.after, CodedA);
    ASSERT_EQ(rig.Start({"ZoomR", "1100", "1700", "600"}), 1);  // one zoom unit a ms
    auto want = [](std::uint32_t t) -> Picture {
        const int zoom = 1100 + static_cast<int>(t);
        return [zoom](int x, int y) {
            const Mapped m = RotateMap(x, y, kCx, kCy, zoom & 1023, zoom);
            return m.x >= 0 && m.y >= 0 && m.x < kW && m.y < kH ? CodedA(m.x, m.y) : CodedB(x, y);
        };
    };
    for (std::uint32_t t : {100u, 350u, 520u}) {  // angles 176, 426, 596
        SCOPED_TRACE(t);
        const int zoom = 1100 + static_cast<int>(t);
        rig.At(t);
        ExpectSafePixels(
            rig.dest,
            [zoom](int x, int y) { return RotateMap(x, y, kCx, kCy, zoom & 1023, zoom).safe; },
            want(t), kW * kH * 8 / 10);
        EXPECT_GT(Differences(want(t), want(t - kFrame)), 1000);
        if (t == 350) {
            // By hand (zoom 1450, angle 426: sin 515, cos -884): the screen pixel
            // (50, 10) reads the after picture at
            // 32 + (18 * -884 + -14 * 515) / 1450 = 16.05 -> 16 and
            // 24 + (-14 * -884 - 18 * 515) / 1450 = 26.14 -> 26.
            EXPECT_EQ(AngleSin(426), 515);
            EXPECT_EQ(AngleCos(426), -884);
            EXPECT_EQ(rig.dest.GetPixel(50, 10), CodedA(16, 26));
        }
    }
}

// ------------------------------------------------------------------ AlphaC

// A 16 x 16 mask picture with a different grey in every pixel.
int MaskValue(int x, int y) { return 16 * x + y; }

TEST(TransitionAnchors, AlphaCTurnsTheMaskByTheElapsedTime) {
    Rig rig;
    Paint(rig.before, CodedA);
    Paint(rig.after, CodedB);
    rig.pictures.members["mask"] = gfxtest::MakeBmp(16, 16, 24, false, [](int x, int y) {
        const std::uint32_t v = static_cast<std::uint32_t>(MaskValue(x, y));
        return v << 16 | v << 8 | v;
    });
    // Scale 512 -> 1536 in 1024 ms: one unit a ms; turned by t mod 1024.
    ASSERT_EQ(rig.Start({"AlphaC", "mask", "512", "1536", "on", "1024"}), 1);
    auto want = [](std::uint32_t t) -> Picture {
        const int scale = 512 + static_cast<int>(t), angle = static_cast<int>(t % 1024);
        return [=](int x, int y) {
            const Mapped m = RotateMap(x, y, 8, 8, angle, scale);
            const int w = m.x >= 0 && m.y >= 0 && m.x < 16 && m.y < 16 ? MaskValue(m.x, m.y) : 0;
            return RuleMix(CodedA(x, y), CodedB(x, y), w);
        };
    };
    for (std::uint32_t t : {300u, 650u, 900u}) {
        SCOPED_TRACE(t);
        const int scale = 512 + static_cast<int>(t), angle = static_cast<int>(t % 1024);
        rig.At(t);
        ExpectSafePixels(
            rig.dest, [=](int x, int y) { return RotateMap(x, y, 8, 8, angle, scale).safe; },
            want(t), kW * kH * 8 / 10);
        EXPECT_GT(Differences(want(t), want(t - kFrame)), 100);
        if (t == 300) {
            // By hand (scale 812, angle 300: sin 986, cos -273): the centre pixel
            // reads the mask at (8, 8), weight 136; the pixel (36, 24) reads
            // (8 + 4 * -273 / 812, 8 - 4 * 986 / 812) = (6.66, 3.14): weight 99.
            EXPECT_EQ(rig.dest.GetPixel(32, 24), RuleMix(CodedA(32, 24), CodedB(32, 24), 136));
            EXPECT_EQ(rig.dest.GetPixel(36, 24), RuleMix(CodedA(36, 24), CodedB(36, 24), 99));
        }
    }
}

// ------------------------------------------------------------------ Effect Rotate and Blur

TEST(EffectAnchors, RotateTurnsTheSceneOverItsCopyFrameAfterFrame) {
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        Rig rig;
        EffectSet effects{rig.set};
        Paint(rig.before, CodedA);
        // The back buffer shows the scene when the effect starts; the turned
        // scene is drawn over that copy. S = 1024 over 2048 ms: 2 ms a step.
        TransitionParams p =
            TransitionParams::FromTexts({"Rotate", reverse ? "WatchR" : "", "2048"});
        ASSERT_EQ(effects.Run(
                      p, &rig.dest, &rig.before, [] {}, true, &rig.waiter),
                  1);
        auto angleAt = [reverse](std::uint32_t t) {
            const int step = static_cast<int>(t / 2);
            return reverse ? 1024 - step : step;
        };
        auto want = [&](std::uint32_t t) -> Picture {
            const int angle = angleAt(t);
            return [angle](int x, int y) {
                const Mapped m = RotateMap(x, y, kCx, kCy, angle, 1024.0);
                return m.x >= 0 && m.y >= 0 && m.x < kW && m.y < kH ? CodedA(m.x, m.y)
                                                                    : CodedA(x, y);
            };
        };
        for (std::uint32_t t : {90u, 400u, 1234u}) {
            SCOPED_TRACE(t);
            const int angle = angleAt(t);
            rig.At(t);
            ExpectSafePixels(
                rig.dest,
                [angle](int x, int y) { return RotateMap(x, y, kCx, kCy, angle, 1024.0).safe; },
                want(t), kW * kH * 7 / 10);
            EXPECT_GT(Differences(want(t), want(t - kFrame)), 1000);
        }
    }
}

TEST(EffectAnchors, BlurMixesEachSpunZoomWithTheTrail) {
    Rig rig;
    EffectSet effects{rig.set};
    Paint(rig.before, CodedA);
    // Zoom 1024 -> 2048 over 1024 ms (one unit a ms), spun by zoom & 1023,
    // each frame mixed with the previous result at trail weight 100.
    TransitionParams p = TransitionParams::FromTexts({"Blur", "on", "1024", "2048", "100", "1024"});
    ASSERT_EQ(effects.Run(
                  p, &rig.dest, &rig.before, [] {}, true, &rig.waiter),
              1);
    const std::vector<std::uint32_t> frames = {40, 90, 150, 260};
    // The result kept per pixel, starting from the scene shown at the start
    // (the first frame, at zoom 1024 and angle 0, would leave it as it is);
    // a pixel counts only while every frame so far read a safe, covered position.
    std::vector<std::uint32_t> trail(static_cast<std::size_t>(kW) * kH);
    std::vector<bool> usable(trail.size(), true);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) trail[static_cast<std::size_t>(y) * kW + x] = CodedA(x, y);
    for (std::uint32_t t : frames) {
        SCOPED_TRACE(t);
        const int zoom = 1024 + static_cast<int>(t);
        const int angle = zoom & 1023;
        int changed = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kW + x;
                const Mapped m = RotateMap(x, y, kCx, kCy, angle, zoom);
                if (!m.safe || m.x < 0 || m.y < 0 || m.x >= kW || m.y >= kH) usable[i] = false;
                const std::uint32_t next = usable[i] ? Blend(CodedA(m.x, m.y), trail[i], 100) : 0;
                changed += usable[i] && next != trail[i];
                trail[i] = next;
            }
        rig.At(t);
        int n = 0, bad = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kW + x;
                if (!usable[i]) continue;
                ++n;
                if (rig.dest.GetPixel(x, y) != trail[i] && ++bad <= 5)
                    ADD_FAILURE() << "(" << x << "," << y << ") got " << std::hex
                                  << rig.dest.GetPixel(x, y) << " want " << trail[i];
            }
        EXPECT_EQ(bad, 0);
        EXPECT_GE(n, 150);  // the middle of the screen, covered by every frame
        EXPECT_GT(changed, n / 2);
    }
}

TEST(EffectAnchors, BlurFirstSpunFrameByHand) {
    Rig rig;
    EffectSet effects{rig.set};
    Paint(rig.before, CodedA);
    TransitionParams p = TransitionParams::FromTexts({"Blur", "on", "1024", "2048", "100", "1024"});
    ASSERT_EQ(effects.Run(
                  p, &rig.dest, &rig.before, [] {}, true, &rig.waiter),
              1);
    rig.At(0);
    // t = 40: zoom 1064, angle 40 (sin 248, cos 993). (34, 24) reads the scene at
    // (32 + 2 * 993 / 1064, 24 - 2 * 248 / 1064) = (33.87, 23.53) -> (33, 23),
    // mixed with the previous frame (the scene itself) at trail weight 100.
    rig.At(40);
    const std::uint32_t z = CodedA(33, 23), prev = CodedA(34, 24);
    std::uint32_t want = 0;
    for (int sh = 0; sh < 24; sh += 8)
        want |= static_cast<std::uint32_t>(Chan(z, sh) - Chan(z, sh) * 100 / 255 +
                                           Chan(prev, sh) * 100 / 255)
                << sh;
    EXPECT_EQ(rig.dest.GetPixel(34, 24), want);
}

// ------------------------------------------------------------------ 16-bit formats

// 16-bit words: each field mixed on its own value, (a (256 - g) + b g) >> 8.
struct Fields {
    bool is565;
    int Red(int p) const { return is565 ? p >> 11 : (p >> 10) & 31; }
    int Green(int p) const { return is565 ? (p >> 5) & 63 : (p >> 5) & 31; }
    int Blue(int p) const { return p & 31; }
    int Pack(int r, int g, int b) const {
        return is565 ? r << 11 | g << 5 | b : r << 10 | g << 5 | b;
    }
    int FromRgb(std::uint32_t rgb) const {
        return is565 ? Pack(Chan(rgb, 16) >> 3, Chan(rgb, 8) >> 2, Chan(rgb, 0) >> 3)
                     : Pack(Chan(rgb, 16) >> 3, Chan(rgb, 8) >> 3, Chan(rgb, 0) >> 3);
    }
    int Mix(int a, int b, int g) const {
        auto f = [g](int x, int y) { return (x * (256 - g) + y * g) >> 8; };
        return Pack(f(Red(a), Red(b)), f(Green(a), Green(b)), f(Blue(a), Blue(b)));
    }
    int Brighten(int p, int level) const {
        const int gmax = is565 ? 63 : 31, gadd = is565 ? level >> 2 : level >> 3;
        return Pack(std::min(31, Red(p) + (level >> 3)), std::min(gmax, Green(p) + gadd),
                    std::min(31, Blue(p) + (level >> 3)));
    }
};

int Word(const CDirectDrawSurface& s, int x, int y) {
    const std::uint8_t* p = s.PixelRow(y) + 2 * x;
    return p[0] | p[1] << 8;
}

TEST(TransitionAnchors, MidTransitionPicturesInSixteenBitFormats) {
    for (int format : {gfx::kFormat565, gfx::kFormat555}) {
        const Fields f{format == gfx::kFormat565};
        const int before = f.FromRgb(kBefore), after = f.FromRgb(kAfter);
        struct Case {
            std::vector<std::string> params;
            std::uint32_t t;
            std::function<int(int, int)> want;  // the word at (x, y)
        };
        const std::vector<Case> cases = {
            // Cross 512: 2 ms a step, alpha 100 at 200 ms.
            {{"Cross", "512"}, 200, [&](int, int) { return f.Mix(before, after, 100); }},
            // Cross2 512: the after picture brightened by 70.
            {{"Cross2", "512"}, 140, [&](int, int) { return f.Brighten(after, 70); }},
            // Blind top to bottom, 10 ms a step, front 3 at 30 ms: bands 0 to 3 at
            // alpha 63, 47, 31, 15, the rest still the before picture.
            {{"Blind", "y", "190"},
             30,
             [&](int, int y) {
                 return y >= 64 ? before : f.Mix(before, after, 16 * (3 - y / 16) + 15);
             }},
            // Circle Inside 1024 at 100 ms: q = 100 on the radial table.
            {{"Circle", "Inside", "1024"},
             100,
             [&](int x, int y) {
                 const int w = CircleLevel(true, x, y, 100);
                 return f.Mix(before, after, w ? w + 1 : 0);
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.params[0] << " format " << format);
            Rig rig(format);
            TransitionParams p;
            for (const std::string& s : c.params) {
                p.text.push_back(s);
                p.value.push_back(std::atoi(s.c_str()));
            }
            ASSERT_EQ(rig.set.Start(p, &rig.dest, &rig.before, &rig.after, 1, &rig.waiter), 1);
            rig.At(c.t);
            int bad = 0, mixed = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const int want = c.want(x, y);
                    mixed += want != before && want != after;
                    if (Word(rig.dest, x, y) != want && ++bad <= 5)
                        ADD_FAILURE() << "(" << x << "," << y << ") got " << std::hex
                                      << Word(rig.dest, x, y) << " want " << want;
                }
            EXPECT_EQ(bad, 0);
            EXPECT_GT(mixed, 0);  // a picture between the two
        }
        // By hand, 565, Cross at alpha 100: red (2 * 156 + 28 * 100) >> 8 = 12,
        // green (8 * 156 + 48 * 100) >> 8 = 23, blue (6 * 156 + 20 * 100) >> 8 = 11.
        if (f.is565) {
            EXPECT_EQ(f.Mix(before, after, 100), 12 << 11 | 23 << 5 | 11);
        }
    }
}

}  // namespace
