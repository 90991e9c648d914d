// A picture drawn over every presented frame (a modal dialog of the game):
// both windows call ComposeFrameOverlay on their copy of the presented
// picture, so what the player sees, the window's repaints and snapshots all
// show it. Main thread only.
#pragma once
#include <cstdint>
#include <functional>

namespace platform {

// pixels: width x height, 0x00RRGGBB, pitch in pixels.
using FrameOverlay = std::function<void(std::uint32_t* pixels, int width, int height, int pitch)>;

// Sets the overlay (an empty function removes it).
void SetFrameOverlay(FrameOverlay overlay);
bool HasFrameOverlay();
void ComposeFrameOverlay(std::uint32_t* pixels, int width, int height, int pitch);

}  // namespace platform
