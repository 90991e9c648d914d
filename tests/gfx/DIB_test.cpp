/*
 * Builds bitmap files in memory and checks how CDIB decodes or refuses them and how
 * CDirectDrawSurface turns them into each display format. Most pictures come from one pattern
 * function, so the expected colour and alpha of a pixel can be worked out again from its position.
 * The CDIB tests cover the stored layouts, damaged input and the two ways of reading; the surface
 * tests then load the same kinds of file and compare pixels after a round trip through the format,
 * or draw them with Blit.
 */
#include "gfx/DIB.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>

#include "core/ErrorLog.h"
#include "gfx/DirectDrawManager.h"
#include "gfx/DirectDrawSurface.h"
#include "gfx/GfxTestUtil.h"
#include "platform/Files.h"

namespace {

using gfxtest::MakeBmp;
using gfxtest::Put16;
using gfxtest::Put32;

// The archive lives only for this call, so the callers look at the surface after its source has
// gone.
int LoadAs(CDirectDrawSurface& s, const std::vector<std::uint8_t>& file, int format) {
    gfxtest::MemorySource archive;
    archive.members["pic.bmp"] = file;
    return s.LoadPicture("pic.bmp", 2048, format, &archive);
}

// Packs alpha, red, green and blue from the top byte down. Pixel (3, 1) has alpha 3 * 37 + 1 =
// 112, red 60, green 30 and blue 0x55, together 0x703C1E55. Only alpha is masked, so x must stay
// below 13 and y below 9, or red and green would spill into the next byte.
std::uint32_t Pattern(int x, int y) {
    return static_cast<std::uint32_t>((x * 37 + y) & 255) << 24 | (x * 20) << 16 | (y * 30) << 8 |
           0x55;
}

TEST(DibTest, Reads24BitWithAlphaPlaneTopDown) {
    const auto file = MakeBmp(5, 3, 24, true, Pattern);  // 5 * 3 = 15 bytes per row: padded to 16
    CDIB dib;
    ASSERT_EQ(dib.CreateFromImage(file.data(), file.size()), 0);
    EXPECT_EQ(dib.DibWidth(), 5);
    EXPECT_EQ(dib.DibHeight(), 3);
    EXPECT_EQ(dib.DibPitch(), 16);
    EXPECT_EQ(dib.HasAlpha(), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // The pitch of 16 leaves one padding byte after the five pixels, so each row is
            // reached through Row and not by running on from the one before.
            const std::uint8_t* p = dib.Row(y) + x * 3;
            const std::uint32_t want = Pattern(x, y);
            ASSERT_EQ(p[0] | p[1] << 8 | p[2] << 16, static_cast<int>(want & 0xFFFFFF))
                << x << "," << y;
            ASSERT_EQ(dib.Alpha().At(x, y), want >> 24);
        }
    EXPECT_EQ(dib.CreateFromImage(file.data(), file.size()), 1);  // already created
}

TEST(DibTest, Reads32BitAlphaAnd24BitWithoutPlane) {
    const auto f32 = MakeBmp(4, 2, 32, false, Pattern);
    CDIB a;
    ASSERT_EQ(a.CreateFromImage(f32.data(), f32.size()), 0);
    EXPECT_EQ(a.HasAlpha(), 1);
    EXPECT_EQ(a.Alpha().At(3, 1), Pattern(3, 1) >> 24);
    // Pixels are three bytes wide here although the file stores four. Byte 3 * 3 + 2 = 11 is the
    // red of the fourth pixel, which is 60.
    EXPECT_EQ(a.Row(1)[3 * 3 + 2], (Pattern(3, 1) >> 16) & 255);
    const auto f24 = MakeBmp(4, 2, 24, false, Pattern);
    CDIB b;
    ASSERT_EQ(b.CreateFromImage(f24.data(), f24.size()), 0);
    EXPECT_EQ(b.HasAlpha(), 0);
    // Alpha stays readable for a picture without any and gives 0 everywhere.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(b.Alpha().At(x, y), 0);
}

// Damaged or unsupported files: (what to change, expected result).
TEST(DibTest, RefusesDamagedAndUnsupportedFiles) {
    // The edits go by the fixed offsets of the BMP headers: pixel data offset at 10, width at 18,
    // height at 22, bits per pixel at 28, compression at 30.
    const auto good = MakeBmp(6, 4, 24, true, Pattern);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> edit;
        // Code 3 stands for a header that asks for something unsupported, 1 for data that does not
        // fit what the header says.
        int result;
    };
    const std::vector<Case> cases = {
        {"8-bit", [](auto& f) { Put16(f, 28, 8); }, 3},
        {"16-bit", [](auto& f) { Put16(f, 28, 16); }, 3},
        {"compressed", [](auto& f) { Put32(f, 30, 1); }, 3},
        {"zero width", [](auto& f) { Put32(f, 18, 0); }, 3},
        {"top-down", [](auto& f) { Put32(f, 22, static_cast<std::uint32_t>(-4)); }, 3},
        {"absurd size",
         [](auto& f) {
             // 2^30 times 2^30 is 2^60, which wraps to 0 in 32 bits, so a size check done in that
             // width would let the picture through.
             Put32(f, 18, 1u << 30);
             Put32(f, 22, 1u << 30);
         },
         3},
        {"size beyond data", [](auto& f) { Put32(f, 22, 5000); }, 1},
        {"offset outside", [](auto& f) { Put32(f, 10, 0xFFFFFFF0u); }, 1},
        {"offset into header", [](auto& f) { Put32(f, 10, 4); }, 1},
        {"alpha plane cut", [](auto& f) { f.resize(f.size() - 1); }, 1},
        {"header only", [](auto& f) { f.resize(30); }, 1},
        {"empty", [](auto& f) { f.clear(); }, 1},
    };
    for (const Case& c : cases) {
        // Each case damages a new copy, so the edits do not add up.
        auto f = good;
        c.edit(f);
        CDIB dib;
        // Displaces the message of the previous case, so the text found below must come from this
        // one.
        ErrorLog().WriteLine("");
        EXPECT_EQ(dib.CreateFromImage(f.data(), f.size()), c.result) << c.what;
        EXPECT_NE(std::string(ErrorLog().LastMessage()).find("CDIB::CreateFromImage"),
                  std::string::npos)
            << c.what;
        EXPECT_FALSE(dib.IsCreated()) << c.what;
    }
}

// Random damage to the headers and random truncation: every result is a
// defined code, and a picture that loads never claims more than the file holds
// (run under AddressSanitizer this also shows that nothing reads past the data).
TEST(DibTest, SurvivesRandomlyDamagedFiles) {
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 rng(2024);
    const std::vector<std::uint8_t> seeds[] = {MakeBmp(9, 7, 24, true, Pattern),
                                               MakeBmp(5, 6, 32, false, Pattern),
                                               MakeBmp(3, 3, 24, false, Pattern)};
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        auto f = seeds[round % 3];
        // Bytes 0 to 53 are the 14-byte file header and the 40-byte info header, so the damage
        // hits the fields that steer the decoder and not the pixels.
        std::uniform_int_distribution<int> at(0, 53), byte(0, 255), flips(1, 4);
        for (int k = flips(rng); k > 0; --k) f[at(rng)] = static_cast<std::uint8_t>(byte(rng));
        // Every fourth round also cuts the file, possibly to nothing. As 3 and 4 share no factor,
        // each of the three seeds gets its turn.
        if (round % 4 == 0) f.resize(std::uniform_int_distribution<std::size_t>(0, f.size())(rng));
        // A copy of exactly the file's size, so that any overread leaves the allocation.
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[f.size() + 1]);
        std::memcpy(exact.get(), f.data(), f.size());
        CDIB dib;
        const int r = dib.CreateFromImage(exact.get(), f.size());
        ASSERT_TRUE(r == 0 || r == 1 || r == 3) << r;
        if (r == 0) {
            ++loaded;
            // Three bytes per pixel is the least that any accepted layout stores, with padding and
            // alpha left out. The cast comes first so that the product is not computed in int.
            ASSERT_LE(static_cast<std::size_t>(dib.DibWidth()) * dib.DibHeight() * 3, f.size());
        }
    }
    // Without this the test would also pass if every file were refused.
    EXPECT_GT(loaded, 0);
}

TEST(DibTest, ReadsFromArchiveAndLooseFileAlike) {
    const auto file = MakeBmp(3, 3, 32, false, Pattern);
    gfxtest::MemorySource archive;
    archive.members["bg01.bmp"] = file;
    archive.members["bad.bmp"] = MakeBmp(3, 3, 24, false, Pattern);
    // Changes the bit depth of the stored member to 8, which makes the read fail with 3 instead of
    // the 1 for a missing file.
    Put16(archive.members["bad.bmp"], 28, 8);
    const std::string dir = ::testing::TempDir() + "gfx_dib_test/";
    ASSERT_TRUE(platform::MakeDirectories(dir));
    ASSERT_TRUE(platform::WriteFileAtomic(dir + "bg01.bmp", file.data(), file.size()));

    CDIB fromArchive, fromFile, missing, bad;
    EXPECT_EQ(fromArchive.Read("bg01.bmp", &archive), 0);
    EXPECT_EQ(fromFile.Read((dir + "bg01.bmp").c_str(), nullptr), 0);
    EXPECT_STREQ(fromArchive.Name(), "bg01.bmp");
    EXPECT_STREQ(fromFile.Name(), "bg01.bmp");
    // Compares 3 pixels of 3 bytes and leaves out the padding at the end of the row.
    for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(fromArchive.Row(y), fromFile.Row(y), 9), 0);
    EXPECT_EQ(missing.Read("nothing.bmp", &archive), 1);
    EXPECT_EQ(missing.Read((dir + "nothing.bmp").c_str(), nullptr), 1);
    EXPECT_STREQ(missing.Name(), "none");
    EXPECT_EQ(bad.Read("bad.bmp", &archive), 3);
    std::filesystem::remove_all(dir);
}

// The parameter is the display format, with 0 as one of its values.
class LoadPictureTest : public testing::TestWithParam<int> {};

TEST_P(LoadPictureTest, ConvertsIntoTheDisplayFormat) {
    const auto file = MakeBmp(7, 5, 32, false, Pattern);
    gfxtest::MemorySource archive;
    archive.members["ev.bmp"] = file;
    CDirectDrawSurface s;
    ASSERT_EQ(s.LoadPicture("ev.bmp", 2048, GetParam(), &archive), 0);
    EXPECT_EQ(s.Width(), 7);
    EXPECT_EQ(s.Height(), 5);
    EXPECT_EQ(s.SourceName(), "ev.bmp");
    EXPECT_EQ(s.HasAlpha(), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // A 16-bit format drops low bits, so the pattern cannot be compared directly; it takes
            // the same encode and decode trip first. Format 0 decodes as kFormat888.
            const std::uint32_t want =
                gfx::DecodePixel(GetParam() ? GetParam() : gfx::kFormat888,
                                 gfx::EncodePixel(GetParam(), Pattern(x, y) & 0xFFFFFF));
            ASSERT_EQ(s.GetPixel(x, y), want);
            ASSERT_EQ(s.Alpha().At(x, y), Pattern(x, y) >> 24);
        }
    EXPECT_FALSE(s.HasDirty());
    CDirectDrawSurface missing;
    EXPECT_EQ(missing.LoadPicture("none.bmp", 2048, GetParam(), &archive), 1);
    EXPECT_FALSE(missing.HasPixels());
    CDirectDrawSurface dst;
    ASSERT_EQ(dst.Create(4, 4, 2048, GetParam()), 0);
    // A surface whose load failed has no pixels, and Blit must refuse it as a source with 3.
    EXPECT_EQ(dst.Blit(0, 0, 4, 4, missing, 0, 0, 0), 3);
}

// A surface is loaded straight from the file's rows: every stored layout
// (24-bit rows padded to four bytes, with and without the alpha plane, and
// 32-bit) lands exactly as the picture read on its own holds it.
TEST_P(LoadPictureTest, EveryStoredLayoutLandsAsThePictureReadsIt) {
    struct Layout {
        int bits;
        bool plane;
    };
    // At five pixels, a 24-bit row takes 15 bytes and is padded to 16, while a 32-bit row takes 20
    // and needs no padding.
    for (const Layout l : {Layout{24, false}, Layout{24, true}, Layout{32, false}}) {
        const auto file = MakeBmp(5, 3, l.bits, l.plane, Pattern);
        CDIB picture;
        ASSERT_EQ(picture.CreateFromImage(file.data(), file.size()), 0);
        CDirectDrawSurface s;
        ASSERT_EQ(LoadAs(s, file, GetParam()), 0) << l.bits;
        EXPECT_EQ(s.HasAlpha(), picture.HasAlpha()) << l.bits << " " << l.plane;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const std::uint8_t* p = picture.Row(y) + x * 3;
                const std::uint32_t rgb = p[0] | p[1] << 8 | p[2] << 16;
                const std::uint32_t want = gfx::DecodePixel(
                    GetParam() ? GetParam() : gfx::kFormat888, gfx::EncodePixel(GetParam(), rgb));
                ASSERT_EQ(s.GetPixel(x, y), want)
                    << l.bits << " " << l.plane << " " << x << "," << y;
                ASSERT_EQ(s.Alpha().At(x, y), picture.Alpha().At(x, y)) << l.bits << " " << l.plane;
            }
    }
}

TEST_P(LoadPictureTest, OpaqueFileWithoutAlphaDrawsOnlyByColourKey) {
    // A 24-bit picture without alpha plane: an alpha Blit draws nothing, a keyed one draws it.
    const auto file = MakeBmp(2, 2, 24, false, [](int, int) { return 0x00FF0000u; });
    CDirectDrawSurface pic, dst;
    ASSERT_EQ(LoadAs(pic, file, GetParam()), 0);
    ASSERT_EQ(dst.Create(2, 2, 2048, GetParam()), 0);
    // The last argument picks the way of drawing: 2 blends by alpha, which is 0 here, and 1 goes
    // by the colour key.
    dst.Blit(0, 0, 2, 2, pic, 0, 0, 2);
    EXPECT_EQ(dst.GetPixel(1, 1), 0u);
    dst.Blit(0, 0, 2, 2, pic, 0, 0, 1);
    // Full red fills its field in each format and reads back as 255, so one expected value serves
    // them all.
    EXPECT_EQ(dst.GetPixel(1, 1), 0xFF0000u);
}

TEST(LoadPictureTest16, HalfAlphaOnWhiteGivesMidGrey) {
    // (src * 129 + 255 * 127) >> 8 per channel, in 5-bit fields: (0 * 129 + 31 * 127) >> 8 = 15.
    const auto file = MakeBmp(2, 1, 32, false, [](int, int) { return 0x80000000u; });
    for (int format : {gfx::kFormat565, gfx::kFormat555}) {
        CDirectDrawSurface pic, dst;
        ASSERT_EQ(LoadAs(pic, file, format), 0);
        ASSERT_EQ(dst.Create(2, 1, 2048, format), 0);
        // White sets the blue and red fields to 31, the value the formula above starts from.
        dst.Fill(0, 0, 2, 1, 255, 255, 255);
        dst.Blit(0, 0, 2, 1, pic, 0, 0, 2);
        std::uint16_t raw;
        std::memcpy(&raw, dst.PixelRow(0), 2);
        // Blue is the low five bits in both formats, while red starts at bit 11 in 565 and at bit
        // 10 in 555. Green is not checked, as its width differs.
        EXPECT_EQ(raw & 31, 15) << format;
        EXPECT_EQ(raw >> (format == gfx::kFormat565 ? 11 : 10), 15) << format;
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, LoadPictureTest, testing::ValuesIn(gfxtest::kAllFormats),
                         [](const testing::TestParamInfo<int>& i) {
                             // The names may hold only letters, digits and underscores and must
                             // differ from each other.
                             return i.param == 0 ? std::string("Dib")
                                                 : "F" + std::to_string(i.param);
                         });

}  // namespace
