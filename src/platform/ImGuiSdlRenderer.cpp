/*
 * Passes ImGui's draw lists to an SDL_Renderer as indexed triangles. Init stores the renderer,
 * UploadFonts turns the atlas into a texture and records its pointer as the atlas's texture id,
 * and Render casts the id carried by each command back to that pointer. Both Init and UploadFonts
 * need a current ImGui context. Render changes the renderer's scale, viewport and clip while it
 * draws and puts them back at the end.
 */
#include "platform/ImGuiSdlRenderer.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace platform {

bool ImGuiSdlRenderer::Init(SDL_Renderer* renderer) {
    m_Renderer = renderer;
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "velunar_sdl_renderer";
    // Draw lists may exceed 64K vertices; commands carry their vertex offset.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    return renderer != nullptr;
}

// Call this while the SDL_Renderer still exists, because destroying a renderer also frees its
// textures. The destructor runs it too, possibly after the ImGui context is gone, hence the
// context check; a second call finds null pointers and does nothing.
void ImGuiSdlRenderer::Shutdown() {
    if (m_FontTexture) {
        SDL_DestroyTexture(m_FontTexture);
        m_FontTexture = nullptr;
        if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
    }
    m_Renderer = nullptr;
}

bool ImGuiSdlRenderer::UploadFonts() {
    if (!m_Renderer) return false;
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    // A rebuilt atlas may have another size, so the texture is replaced instead of updated.
    if (m_FontTexture) {
        SDL_DestroyTexture(m_FontTexture);
        m_FontTexture = nullptr;
    }
    if (!pixels || width <= 0 || height <= 0) return false;
    // RGBA bytes in memory order.
    m_FontTexture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                      width, height);
    if (!m_FontTexture) return false;
    // The last argument is the row pitch in bytes at four bytes per texel: an atlas 512 wide has
    // rows of 2048 bytes.
    SDL_UpdateTexture(m_FontTexture, nullptr, pixels, width * 4);
    SDL_SetTextureBlendMode(m_FontTexture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(m_FontTexture, SDL_ScaleModeLinear);
    io.Fonts->SetTexID(static_cast<ImTextureID>(m_FontTexture));
    // The atlas keeps only what it needs once uploaded.
    io.Fonts->ClearTexData();
    return true;
}

void ImGuiSdlRenderer::Render(const ImDrawData* data) {
    // These exits come before any renderer state is touched, so they have nothing to restore.
    if (!m_Renderer || !data || !data->Valid || data->CmdListsCount == 0) return;
    if (data->DisplaySize.x <= 0 || data->DisplaySize.y <= 0) return;

    // Output pixels per ImGui unit (1 unless the window is high-density).
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(m_Renderer, &outW, &outH);
    // A 1280-unit display on a 2560-pixel output gives 2. SDL then applies the scale to vertices
    // and clip rectangles alike, so both stay in ImGui units below.
    float scaleX = outW > 0 ? outW / data->DisplaySize.x : 1.0f;
    float scaleY = outH > 0 ? outH / data->DisplaySize.y : 1.0f;

    // Keep the caller's render state.
    float oldScaleX = 1, oldScaleY = 1;
    SDL_RenderGetScale(m_Renderer, &oldScaleX, &oldScaleY);
    SDL_bool hadClip = SDL_RenderIsClipEnabled(m_Renderer);
    SDL_Rect oldClip{};
    SDL_RenderGetClipRect(m_Renderer, &oldClip);
    SDL_Rect oldViewport{};
    SDL_RenderGetViewport(m_Renderer, &oldViewport);

    SDL_RenderSetViewport(m_Renderer, nullptr);
    SDL_RenderSetScale(m_Renderer, scaleX, scaleY);
    // One viewport: its display position is the window's origin (0, 0), the
    // space both the vertices and the clip rectangles are in.

    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // ImDrawCallback_ResetRenderState is a marker value and not a function, so calling
                // it would crash. Other callbacks run in their place among the draws.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(list, &cmd);
                continue;
            }
            // Clip rectangle in (scaled) render coordinates, inside the display.
            float x0 = std::max(cmd.ClipRect.x, 0.0f);
            float y0 = std::max(cmd.ClipRect.y, 0.0f);
            float x1 = std::min(cmd.ClipRect.z, data->DisplaySize.x);
            float y1 = std::min(cmd.ClipRect.w, data->DisplaySize.y);
            if (x1 <= x0 || y1 <= y0) continue;
            // Rounding outwards keeps partly covered edge pixels: x from 10.4 to 20.2 gives a clip
            // starting at 10 with width 21 - 10 = 11.
            SDL_Rect clip{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                          static_cast<int>(std::ceil(x1) - std::floor(x0)),
                          static_cast<int>(std::ceil(y1) - std::floor(y0))};
            SDL_RenderSetClipRect(m_Renderer, &clip);

            // Indices count from the command's VtxOffset, which is how 16-bit indices reach past
            // 64K vertices. The vertex count runs to the end of the buffer, an upper bound and not
            // the number this command uses.
            const ImDrawVert* v = vertices + cmd.VtxOffset;
            const int vertexCount = list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset);
            // ImDrawVert's colour is RGBA in memory order, as SDL_Color.
            static_assert(sizeof(ImU32) == sizeof(SDL_Color));
            // Position, colour and texture coordinates are interleaved in ImDrawVert, so all three
            // pointers enter the same array and step by the size of a whole vertex.
            SDL_RenderGeometryRaw(m_Renderer, static_cast<SDL_Texture*>(cmd.GetTexID()),
                                  reinterpret_cast<const float*>(reinterpret_cast<const char*>(v) +
                                                                 offsetof(ImDrawVert, pos)),
                                  sizeof(ImDrawVert),
                                  reinterpret_cast<const SDL_Color*>(
                                      reinterpret_cast<const char*>(v) + offsetof(ImDrawVert, col)),
                                  sizeof(ImDrawVert),
                                  reinterpret_cast<const float*>(reinterpret_cast<const char*>(v) +
                                                                 offsetof(ImDrawVert, uv)),
                                  sizeof(ImDrawVert), vertexCount, indices + cmd.IdxOffset,
                                  static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
        }
    }

    // The scale goes back first: SDL reads and sets viewport and clip in scaled units, so the
    // saved rectangles only mean the same under the scale they were read with. A null clip turns
    // clipping off again.
    SDL_RenderSetScale(m_Renderer, oldScaleX, oldScaleY);
    SDL_RenderSetViewport(m_Renderer, &oldViewport);
    SDL_RenderSetClipRect(m_Renderer, hadClip ? &oldClip : nullptr);
}

}  // namespace platform
