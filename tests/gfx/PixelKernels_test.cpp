// The fast paths against the plain versions: random pictures, odd widths,
// clipped rectangles, every pixel format; results must be equal bit for bit.
#include "gfx/PixelKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "gfx/DirectDrawSurface.h"
#include "gfx/GfxTestUtil.h"
#include "gfx/PixelTables.h"

namespace {

using gfxtest::Randomise;
using gfxtest::SamePixels;

// MulTable is the rounded-down share a * x / 255 and InvMulTable is the rest of x, so a blend of
// two equal values loses nothing to rounding. For a = 100, x = 77 the shares are 30 and 47.
TEST(BlendTablesTest, TablesSumToTheValueAndDivisionIsExact) {
    for (int a = 0; a < 256; ++a)
        for (int x = 0; x < 256; ++x) {
            ASSERT_EQ(gfx::MulTable(a, x) + gfx::InvMulTable(a, x), x);
            ASSERT_EQ(gfx::MulTable(a, x), a * x / 255);
            // mulXA holds the same products with the value as first index and the alpha as second.
            ASSERT_EQ(gfx::Tables().mulXA[x][a], gfx::MulTable(a, x));
        }
    // The largest product of two bytes is 255 * 255 = 65025, so this range covers every a * x a
    // blend can pass in.
    for (std::uint32_t v = 0; v <= 65535; ++v) ASSERT_EQ(gfx::Div255(v), v / 255) << v;
    EXPECT_EQ(gfx::MulTable(255, 77), 77);
    EXPECT_EQ(gfx::InvMulTable(0, 77), 77);
}

// Each kernel of the SSE2 set and of the dispatched set (AVX2 where present)
// against the reference kernel on random rows of every length up to 80.
TEST(RowKernelsTest, SimdSetsEqualTheReferenceOnRandomRows) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> byte(0, 255), pick(0, 5);
    const gfx::RowKernels& ref = gfx::ReferenceKernels();
    const gfx::RowKernels* sets[] = {&gfx::Sse2Kernels(), &gfx::FastKernels()};
    constexpr int kMax = 80;
    // With special set, about a sixth of the bytes become 0 and another sixth 255, so alpha and
    // weight rows hold both end values often.
    auto fill = [&](std::vector<std::uint8_t>& v, bool special) {
        for (auto& b : v) {
            const int p = pick(rng);
            b = static_cast<std::uint8_t>(special && p == 0 ? 0 : (special && p == 1 ? 255 : byte(rng)));
        }
    };
    for (const gfx::RowKernels* k : sets) {
        for (int n = 0; n <= kMax; ++n) {
            // Pixel rows have room for 80 pixels of 4 bytes, alpha and weight rows for one byte
            // per pixel; the spare 64 bytes expose writes past the row.
            std::vector<std::uint8_t> s(kMax * 4 + 64), d(kMax * 4 + 64), a(kMax + 64), w(kMax + 64);
            fill(s, false), fill(d, false), fill(a, true), fill(w, true);
            // Runs kernel call on copies of d and compares, including the bytes after the row.
            auto check = [&](const char* what, auto call) {
                // Both calls start from a copy and d itself stays unchanged, so d can also serve
                // below as the first source picture of the cross and rule kernels.
                std::vector<std::uint8_t> d1 = d, d2 = d;
                call(ref, d1.data());
                call(*k, d2.data());
                ASSERT_EQ(d1, d2) << what << " n=" << n;
            };
            const int g = byte(rng), lvl = byte(rng);
            const std::uint32_t colour = static_cast<std::uint32_t>(byte(rng) << 16 | byte(rng) << 8 | byte(rng));
            check("key32", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.key32(o, s.data(), n); });
            // 0x07E0 is pure green in 565: all six green bits set, 63 << 5.
            check("key16", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.key16(o, s.data(), n, 0x07E0); });
            check("alpha32", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.alpha32(o, s.data(), a.data(), n); });
            check("alpha24", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.alpha24(o, s.data(), a.data(), n); });
            // The 16-bit kernels learn the field layout from a flag, so each length runs once as
            // 555 and once as 565.
            for (bool is565 : {false, true}) {
                check("alpha16", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.alpha16(o, s.data(), a.data(), n, is565); });
                check("cross16", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.cross16(o, d.data(), s.data(), n, g, is565); });
                check("rule16", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.rule16(o, d.data(), s.data(), w.data(), n, is565); });
                check("tone16", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.tone16(o, n, g, colour, is565); });
                check("add16", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.add16(o, s.data(), n, lvl, is565); });
            }
            // cross8 counts bytes, not pixels, hence n * 3; at most 240 bytes, which fits the
            // rows.
            check("cross8", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.cross8(o, d.data(), s.data(), n * 3, g); });
            check("rule32", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.rule32(o, d.data(), s.data(), w.data(), n); });
            check("rule24", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.rule24(o, d.data(), s.data(), w.data(), n); });
            check("tone32", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.tone32(o, n, g, colour); });
            check("tone24", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.tone24(o, n, g, colour); });
            check("add32", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.add32(o, s.data(), n, lvl); });
            check("add24", [&](const gfx::RowKernels& x, std::uint8_t* o) { x.add24(o, s.data(), n, lvl); });
        }
    }
}

// The 32-bit alpha blend over every alpha, source byte and destination byte,
// and over long rows made of opaque, clear and mixed runs of every length (the
// fast kernel treats whole blocks of opaque or clear pixels separately).
TEST(RowKernelsTest, Alpha32EqualsTheReferenceExhaustivelyAndOnRuns) {
    const gfx::RowKernels& ref = gfx::ReferenceKernels();
    const gfx::RowKernels* sets[] = {&gfx::Sse2Kernels(), &gfx::FastKernels()};
    for (const gfx::RowKernels* k : sets) {
        // 64 pixels of 4 bytes hold each source byte value once. With the two loops below, all 256
        // * 256 * 256 combinations of alpha, source and destination byte are passed in.
        std::vector<std::uint8_t> s(256), a(64);
        for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
        for (int al = 0; al < 256; ++al) {
            // One alpha fills the whole row, so for 0 and 255 there are only uniform blocks, and
            // for other values none.
            std::fill(a.begin(), a.end(), static_cast<std::uint8_t>(al));
            for (int dv = 0; dv < 256; ++dv) {
                std::vector<std::uint8_t> d1(256, static_cast<std::uint8_t>(dv)), d2 = d1;
                ref.alpha32(d1.data(), s.data(), a.data(), 64);
                k->alpha32(d2.data(), s.data(), a.data(), 64);
                ASSERT_EQ(d1, d2) << "alpha " << al << " destination " << dv;
            }
        }
    }
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 2), len(1, 70);
    for (const gfx::RowKernels* k : sets) {
        for (int round = 0; round < 200; ++round) {
            // Lengths go 1, 4, 7 up to 598. A step of 3 shares no factor with a block size that is
            // a power of two, so every leftover length at the row's end comes up.
            const int n = 1 + round * 3;
            std::vector<std::uint8_t> s(n * 4 + 32), d(n * 4 + 32), a(n + 32);
            for (auto& b : s) b = static_cast<std::uint8_t>(byte(rng));
            for (auto& b : d) b = static_cast<std::uint8_t>(byte(rng));
            // The inner loop advances i; a run is at least 1 long and is cut at n, so the outer
            // loop ends. Kind 0 is clear, 1 opaque, 2 a new random alpha per pixel.
            for (int i = 0; i < n;) {
                const int run = len(rng), what = kind(rng);
                for (int j = 0; j < run && i < n; ++j, ++i)
                    a[i] = static_cast<std::uint8_t>(what == 0 ? 0 : what == 1 ? 255 : byte(rng));
            }
            std::vector<std::uint8_t> d1 = d, d2 = d;
            ref.alpha32(d1.data(), s.data(), a.data(), n);
            k->alpha32(d2.data(), s.data(), a.data(), n);
            ASSERT_EQ(d1, d2) << "n=" << n;
        }
    }
}

// Runs op on two copies of the same random destination, once with the
// reference kernels and once with the fast ones, and compares.
class FastPathTest : public testing::TestWithParam<int> {
protected:
    // The switch is not part of the fixture and outlives the test, so it is put back on for
    // whatever runs next.
    void TearDown() override { gfx::UseFastPaths(true); }

    // Release comes first so that a surface already in use can be made again. The contents come
    // from m_Rng, so adding or moving a Make call changes all later random values of the test.
    void Make(CDirectDrawSurface& s, int w, int h) {
        s.Release();
        ASSERT_EQ(s.Create(w, h, 2048, GetParam()), 0);
        Randomise(s, m_Rng);
    }
    // Pixels and alpha map are copied in separate steps, and Compare needs both equal at the
    // start. It relies on Blit mode 0 being a plain copy.
    static void CopyInto(CDirectDrawSurface& dst, const CDirectDrawSurface& src) {
        dst.Release();
        ASSERT_EQ(dst.Create(src.Width(), src.Height(), 2048, src.Format()), 0);
        dst.Blit(0, 0, src.Width(), src.Height(), src, 0, 0, 0);
        dst.Alpha().Copy(0, 0, src.Width(), src.Height(), src.Alpha(), 0, 0, 0);
    }
    // op runs twice and must do the same each time: it may change only the surface it is given and
    // must not draw from m_Rng. Both copies are made before the switch moves, so they take the
    // same route. The return value, the pixels and the alpha map must then all agree.
    template <class Op>
    void Compare(const CDirectDrawSurface& start, Op op, const char* what) {
        CDirectDrawSurface ref, fast;
        CopyInto(ref, start);
        CopyInto(fast, start);
        gfx::UseFastPaths(false);
        const int r1 = op(ref);
        gfx::UseFastPaths(true);
        const int r2 = op(fast);
        EXPECT_EQ(r1, r2) << what;
        ASSERT_TRUE(SamePixels(ref, fast)) << what << " format " << GetParam() << " size " << start.Width() << "x"
                                           << start.Height();
        // The alpha rows are compared as one block of width * height bytes, which counts on them
        // lying end to end without padding.
        ASSERT_EQ(std::memcmp(ref.Alpha().Pixels(), fast.Alpha().Pixels(),
                              static_cast<std::size_t>(ref.Width()) * ref.Height()),
                  0)
            << what;
    }
    // GoogleTest makes a new fixture for each test and format, so the seed starts over and a
    // failing case repeats when run alone.
    std::mt19937 m_Rng{12345};
};

TEST_P(FastPathTest, EveryHotOperationMatchesItsReference) {
    // Positions from -20 to 60 against sizes up to 70 put rectangles over every edge, and some
    // wholly outside.
    std::uniform_int_distribution<int> size(1, 70), pos(-20, 60), byte(0, 255), angle(0, 1023);
    for (int round = 0; round < 12; ++round) {
        CDirectDrawSurface dst, a, b;
        // Setting the lowest bit makes the width odd (64 becomes 65), so a row never divides
        // evenly into blocks of pixels.
        Make(dst, size(m_Rng) | 1, size(m_Rng));
        // a and the weights share the destination's size, while b has its own, so clipping has to
        // respect two different sizes at once.
        Make(a, dst.Width(), dst.Height());
        Make(b, size(m_Rng), size(m_Rng));
        AlphaMap weights;
        EXPECT_EQ(weights.Create(dst.Width(), dst.Height()), 0);
        for (int y = 0; y < dst.Height(); ++y)
            for (int x = 0; x < dst.Width(); ++x) weights.Row(y)[x] = static_cast<std::uint8_t>(byte(m_Rng));
        const int dx = pos(m_Rng), dy = pos(m_Rng), sx = pos(m_Rng), sy = pos(m_Rng);
        const int w = size(m_Rng), h = size(m_Rng), g = byte(m_Rng);
        for (int mode = 0; mode < 3; ++mode)
            Compare(dst, [&](CDirectDrawSurface& s) { return s.Blit(dx, dy, w, h, b, sx, sy, mode); }, "Blit");
        Compare(dst, [&](CDirectDrawSurface& s) { return s.Blit(0, 0, b.Width(), b.Height(), b, 0, 0, 2); }, "Blit2 full");
        // An operation must yield an int for Compare, so only the right edge of the returned
        // rectangle is checked.
        Compare(dst, [&](CDirectDrawSurface& s) { return s.CrossFade(a, dx, dy, w, h, b, sx, sy, g).right; }, "CrossFade");
        // The surface is both destination and first source here, so a pixel must be read before it
        // is overwritten. 99 x 99 exceeds the largest size, 71 x 70, and is clipped to the
        // surface.
        Compare(dst, [&](CDirectDrawSurface& s) { return s.CrossFade(s, 0, 0, 99, 99, a, 0, 0, g).right; }, "CrossFade in place");
        Compare(dst, [&](CDirectDrawSurface& s) { return s.RuleBlend(a, b, weights); }, "RuleBlend");
        // Drawn outside the lambda, as are the values below; inside, the two runs would get
        // different numbers.
        const int fr = byte(m_Rng);
        Compare(dst, [&](CDirectDrawSurface& s) { return s.BlendFill(dx, dy, w, h, fr, 7, 200, g); }, "BlendFill");
        const int tr = byte(m_Rng), tg = byte(m_Rng), tb = byte(m_Rng);
        Compare(dst, [&](CDirectDrawSurface& s) { return s.Tone(g, tr, tg, tb); }, "Tone");
        Compare(dst, [&](CDirectDrawSurface& s) { return s.AddBrightness(a, g); }, "AddBrightness");
        const int ang = angle(m_Rng);
        // Gives scales from 300 to 300 + 255 * 8 = 2340.
        const float scale = 300.0f + static_cast<float>(byte(m_Rng)) * 8.0f;
        Compare(dst, [&](CDirectDrawSurface& s) { return s.RotateZoom(dx, dy, b.Width() / 2, b.Height() / 2, b, ang, scale); },
                "RotateZoom");
        const int stretch = 200 + byte(m_Rng) * 10;
        Compare(dst, [&](CDirectDrawSurface& s) { return s.StretchBlit(dx, dy, b, stretch); }, "StretchBlit");
    }
}

// StretchBlit on rows long enough for the vector passes: upward and
// downward scales, clipping on every side, and sources whose alpha has long
// clear stretches (the destination must stay untouched there).
TEST_P(FastPathTest, StretchBlitMatchesItsReferenceOnLongRows) {
    struct Case {
        int sw, sh, scale, x, y;
        bool clearRuns;
    };
    const Case cases[] = {
        {160, 40, 1280, 0, 0, false},    {160, 40, 1280, 0, 0, true},
        {97, 33, 1024, -5, 3, true},     {200, 24, 600, 7, -2, false},
        {64, 16, 4000, -100, -10, true}, {33, 9, 1100, 20, 5, false},
        {250, 12, 1030, -3, 1, true},    {41, 30, 300, 2, 2, false},
        {150, 20, 2048, 100, 4, true},
    };
    for (const Case& tc : cases) {
        CDirectDrawSurface dst, src;
        Make(dst, 230, 64);
        Make(src, tc.sw, tc.sh);
        // Clears a third of the alpha in tiles 24 wide and 5 high that shift from band to band: in
        // rows 0 to 4 columns 0 to 23 and 72 to 95 are clear, in rows 5 to 9 columns 48 to 71.
        if (tc.clearRuns)
            for (int y = 0; y < tc.sh; ++y)
                for (int x = 0; x < tc.sw; ++x)
                    if ((x / 24 + y / 5) % 3 == 0) src.Alpha().Row(y)[x] = 0;
        Compare(
            dst, [&](CDirectDrawSurface& s) { return s.StretchBlit(tc.x, tc.y, src, tc.scale); },
            "StretchBlit");
    }
}

// GoogleTest wants unique names of letters, digits and underscores, so 0 becomes Dib and 565, for
// instance, F565.
std::string FormatName(const testing::TestParamInfo<int>& info) {
    return info.param == 0 ? std::string("Dib") : "F" + std::to_string(info.param);
}
// Runs every TEST_P above once per entry of kAllFormats; the entry is what GetParam returns in
// Make.
INSTANTIATE_TEST_SUITE_P(AllFormats, FastPathTest, testing::ValuesIn(gfxtest::kAllFormats), FormatName);

}  // namespace
