// Draws Dear ImGui's draw lists into a 0x00RRGGBB picture without a graphics
// device: every triangle is filled in software (vertex colours interpolated,
// textures sampled at the nearest texel, alpha blended over the picture),
// clipped per command. Used for windows drawn into the game's own frame,
// which then looks the same with a display and headless.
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

// Draws the lists over the picture (width x height, pitch in pixels). The
// draw data's display position maps to pixel (0, 0).
void RenderImGuiSoftware(const ImDrawData* data, std::uint32_t* pixels, int width, int height,
                         int pitch);

}  // namespace platform
