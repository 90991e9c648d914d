// Draws Dear ImGui's draw lists with an SDL_Renderer (SDL_RenderGeometryRaw).
// The platform side (events, mouse, display size) is the SDL2 backend of the
// ImGui package; this is the drawing side, kept small: one font texture,
// clipping per command, no other textures.
#pragma once

struct SDL_Renderer;
struct SDL_Texture;
struct ImDrawData;

namespace platform {

class ImGuiSdlRenderer {
  public:
    ImGuiSdlRenderer() = default;
    ImGuiSdlRenderer(const ImGuiSdlRenderer&) = delete;
    ImGuiSdlRenderer& operator=(const ImGuiSdlRenderer&) = delete;
    ~ImGuiSdlRenderer() { Shutdown(); }

    // Attaches to the renderer for the current ImGui context; UploadFonts
    // then makes the font texture.
    bool Init(SDL_Renderer* renderer);
    void Shutdown();
    // (Re)builds the current context's font atlas and uploads it. Call outside
    // a frame, after the fonts of the atlas changed.
    bool UploadFonts();
    // Draws the frame's lists over whatever the renderer holds.
    void Render(const ImDrawData* data);

  private:
    SDL_Renderer* m_Renderer = nullptr;
    SDL_Texture* m_FontTexture = nullptr;
};

}  // namespace platform
