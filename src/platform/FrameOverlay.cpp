/*
 * Holds one process-wide callback in a function-local static and runs it over a picture only when
 * it is set and the picture has pixels.
 */
#include "platform/FrameOverlay.h"

#include <utility>

namespace platform {
namespace {

FrameOverlay& Current() {
    static FrameOverlay overlay;
    return overlay;
}

}  // namespace

void SetFrameOverlay(FrameOverlay overlay) { Current() = std::move(overlay); }

bool HasFrameOverlay() { return static_cast<bool>(Current()); }

void ComposeFrameOverlay(std::uint32_t* pixels, int width, int height, int pitch) {
    if (Current() && pixels && width > 0 && height > 0) Current()(pixels, width, height, pitch);
}

}  // namespace platform
