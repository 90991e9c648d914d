// Draws Dear ImGui's draw lists without a graphics device: every triangle is
// filled in software (vertex colours interpolated, textures sampled at the
// nearest texel, alpha blended), clipped per command, into a layer that is
// then blended over a 0x00RRGGBB picture as often as that picture changes. Used for windows drawn
// into the game's own frame, which then looks the same with a display and headless.
//
// A texture id handed to ImGui is a SoftTexture*: RGBA texels as ImGui packs
// colours (red in the low byte), or an opaque 0x00RRGGBB picture.
#pragma once
#include <cstdint>
#include <vector>

struct ImDrawData;

namespace platform {

struct SoftTexture {
    int width = 0;
    int height = 0;
    bool xrgb = false;  // 0x00RRGGBB texels, opaque; else ImGui's RGBA
    std::vector<std::uint32_t> texels;
};

// A picture with coverage: 0xAARRGGBB, the colour premultiplied by the
// alpha, and the rectangle anything was drawn in (right, bottom exclusive).
struct SoftLayer {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    int left = 0, top = 0, right = 0, bottom = 0;

    // Makes the layer width x height and fully transparent.
    void Clear(int w, int h);
};

// Draws the lists over what the layer holds. The draw data's display
// position maps to pixel (0, 0).
void RenderImGuiSoftware(const ImDrawData* data, SoftLayer& layer);
// Blends the layer over a 0x00RRGGBB picture (pitch in pixels).
void ComposeSoftLayer(const SoftLayer& layer, std::uint32_t* pixels, int width, int height,
                      int pitch);

}  // namespace platform
