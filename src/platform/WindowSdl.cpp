// Placeholder until the SDL window lands: reports that no display window can
// be made, so the application falls back to running headless.
#include "platform/Window.h"

namespace platform {
std::unique_ptr<IWindow> CreateSdlWindow() { return nullptr; }
}  // namespace platform
