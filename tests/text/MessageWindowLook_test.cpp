#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/DirectDrawSurface.h"
#include "gfx/PixelFormat.h"
#include "text/MessageWindow.h"

namespace {

// The window look: the frame's own alpha scaled by transparency / 160 and the
// window colour added to its pixels. A frame pixel (100, 50, 0) at alpha 80
// over black, and a colour-keyed pixel that mode 1 leaves out.
TEST(MessageWindowLook, TransparencyScalesTheFrameAndTheColourTintsIt) {
    struct Case {
        int mode, transparency, r, g, b;
        std::uint32_t expected;  // the drawn pixel over black (±1 per channel)
    } cases[] = {
        {2, 160, 0, 0, 0, (31u << 16) | (15u << 8)},  // the picture as it is
        {2, 0, 0, 0, 0, 0},                           // invisible
        {2, 255, 0, 0, 0, (49u << 16) | (24u << 8)},  // alpha 127
        {2, 320, 0, 0, 0, (49u << 16) | (24u << 8)},  // clamped to 255
        {2, 160, 50, 0, 200, (47u << 16) | (15u << 8) | 62u},
        {0, 160, 0, 0, 0, (100u << 16) | (50u << 8)},  // no alpha in mode 0
        {0, 80, 0, 0, 0, (49u << 16) | (24u << 8)},    // half of an opaque picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " transparency " << c.transparency);
        CDirectDrawSurface pic, dest;
        ASSERT_EQ(pic.Create(2, 1, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888), 0);
        ASSERT_EQ(dest.Create(4, 2, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888), 0);
        dest.Fill(0, 0, 4, 2, 0, 0, 0);
        pic.SetPixel(0, 0, 0x643200u);
        pic.SetPixel(1, 0, 0x00FF00u);
        pic.Alpha().Fill(80);
        CMessageWindow::DrawFrameLook(dest, pic, 1, 1, c.mode, c.transparency, c.r, c.g, c.b);
        const std::uint32_t got = dest.GetPixel(1, 1);
        for (int shift : {16, 8, 0})
            EXPECT_LE(std::abs(static_cast<int>((got >> shift) & 0xFF) -
                               static_cast<int>((c.expected >> shift) & 0xFF)),
                      1)
                << std::hex << got;
        EXPECT_EQ(dest.GetPixel(0, 0), 0u);  // outside the picture
        EXPECT_EQ(dest.GetPixel(1, 0), 0u);
    }
    // Mode 1: the key colour is not drawn, the other pixel is.
    CDirectDrawSurface pic, dest;
    ASSERT_EQ(pic.Create(2, 1, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888), 0);
    ASSERT_EQ(dest.Create(2, 1, CDirectDrawSurface::kCapsSystemMemory, gfx::kFormat8888), 0);
    dest.Fill(0, 0, 2, 1, 10, 10, 10);
    pic.SetPixel(0, 0, 0x643200u);
    pic.SetPixel(1, 0, 0x00FF00u);
    CMessageWindow::DrawFrameLook(dest, pic, 0, 0, 1, 160, 0, 0, 0);
    EXPECT_EQ(dest.GetPixel(0, 0), 0x643200u);
    EXPECT_EQ(dest.GetPixel(1, 0), 0x0A0A0Au);
}

}  // namespace
