// The pixel memory pool: blocks come back for the next request of their size,
// cleared when asked, within the keep limit; and pictures loaded into reused
// (dirty) memory come out exactly as into fresh memory.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/DirectDrawManager.h"
#include "gfx/PixelPool.h"
#include "GfxTestUtil.h"

namespace {

TEST(PixelPoolTest, ReusesBlocksOfTheSameSizeAndClearsThemOnRequest) {
    gfx::PixelPoolTrim();
    constexpr std::size_t kBytes = 1u << 20;
    gfx::PixelBlock a;
    ASSERT_TRUE(a.Take(kBytes, false));
    std::uint8_t* first = a.Data();
    std::memset(first, 0xAB, kBytes);
    a.Reset();
    EXPECT_EQ(gfx::PixelPoolKeptBytes(), kBytes);

    // Another size does not take it; the same size does, cleared when asked.
    gfx::PixelBlock other;
    ASSERT_TRUE(other.Take(kBytes + 4096, true));
    EXPECT_NE(other.Data(), first);
    gfx::PixelBlock b;
    ASSERT_TRUE(b.Take(kBytes, true));
    EXPECT_EQ(b.Data(), first);
    EXPECT_EQ(gfx::PixelPoolKeptBytes(), 0u);
    bool allZero = true;
    for (std::size_t i = 0; i < kBytes; ++i) allZero = allZero && b.Data()[i] == 0;
    EXPECT_TRUE(allZero);

    // Moving hands over the block; handing back many blocks keeps only a few.
    gfx::PixelBlock moved(std::move(b));
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(moved.Data(), first);
    std::vector<gfx::PixelBlock> many(40);
    for (auto& m : many) ASSERT_TRUE(m.Take(kBytes, false));
    many.clear();
    EXPECT_LE(gfx::PixelPoolKeptBytes(), 12u << 20);
    EXPECT_GT(gfx::PixelPoolKeptBytes(), 0u);
    gfx::PixelPoolTrim();
    EXPECT_EQ(gfx::PixelPoolKeptBytes(), 0u);
}

// Memory handed back dirty must not show through a picture loaded into it:
// not in the row padding, the guard rows or the alpha map of a picture
// without alpha.
TEST(PixelPoolTest, PicturesLoadedIntoReusedMemoryMatchFreshOnes) {
    // 61 pixels wide: padded rows in every layout.
    constexpr int kW = 61, kH = 600;
    const auto colour = [](int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>(x * 4 + y * 65536 + 7);
    };
    gfxtest::MemorySource source;
    source.Add("plain.bmp", gfxtest::MakeBmp(kW, kH, 24, false, colour));
    source.Add("alpha.bmp", gfxtest::MakeBmp(kW, kH, 32, false, [](int x, int y) {
                   return static_cast<std::uint32_t>(((x + y) & 0xFF) << 24 | x << 8 | y);
               }));
    for (int format : gfxtest::kAllFormats) {
        for (const char* name : {"plain.bmp", "alpha.bmp"}) {
            SCOPED_TRACE(std::string(name) + " format " + std::to_string(format));
            gfx::PixelPoolTrim();
            CDirectDrawSurface fresh;
            ASSERT_EQ(
                fresh.LoadPicture(name, CDirectDrawSurface::kCapsSystemMemory, format, &source), 0);
            const std::size_t bytes = static_cast<std::size_t>(fresh.Pitch()) * (kH + 2);
            std::vector<std::uint8_t> want(fresh.PixelPtr(), fresh.PixelPtr() + bytes);
            std::vector<std::uint8_t> wantAlpha(
                fresh.Alpha().Pixels(),
                fresh.Alpha().Pixels() + static_cast<std::size_t>(kW) * (kH + 2));

            // Dirty every block the load will ask for, then load again.
            {
                CDirectDrawSurface dirty[3];
                for (CDirectDrawSurface& d : dirty) {
                    ASSERT_EQ(
                        d.LoadPicture(name, CDirectDrawSurface::kCapsSystemMemory, format, &source),
                        0);
                    std::memset(d.PixelPtr(), 0x5A, bytes);
                    std::memset(d.Alpha().Pixels(), 0xA5, static_cast<std::size_t>(kW) * (kH + 2));
                }
                CDIB dib;
                ASSERT_EQ(dib.Read(name, &source), 0);
                std::memset(dib.Pixels(), 0x3C,
                            static_cast<std::size_t>(dib.DibPitch()) * (kH + 2));
            }
            ASSERT_GT(gfx::PixelPoolKeptBytes(), 0u);
            CDirectDrawSurface reused;
            ASSERT_EQ(
                reused.LoadPicture(name, CDirectDrawSurface::kCapsSystemMemory, format, &source),
                0);
            ASSERT_EQ(reused.Pitch(), fresh.Pitch());
            EXPECT_EQ(std::memcmp(reused.PixelPtr(), want.data(), bytes), 0);
            EXPECT_EQ(std::memcmp(reused.Alpha().Pixels(), wantAlpha.data(), wantAlpha.size()), 0);
            EXPECT_EQ(reused.HasAlpha(), fresh.HasAlpha());
        }
    }
}

// A work surface made in reused memory is blank, as a new one is.
TEST(PixelPoolTest, CreatedSurfacesAreBlankInReusedMemory) {
    gfx::PixelPoolTrim();
    {
        CDirectDrawSurface dirty;
        ASSERT_EQ(dirty.Create(200, 150, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888),
                  0);
        std::memset(dirty.PixelPtr(), 0x77, static_cast<std::size_t>(dirty.Pitch()) * 150);
        std::memset(dirty.Alpha().Pixels(), 0x77, 200 * 150);
    }
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(200, 150, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888), 0);
    int nonzero = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            nonzero += (s.GetPixel(x, y) != 0) + (s.Alpha().At(x, y) != 0);
    EXPECT_EQ(nonzero, 0);
}

}  // namespace
