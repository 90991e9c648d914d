#include "platform/Clipboard.h"

#include <SDL.h>

#include <cstdio>

#include "platform/Trace.h"

namespace platform {

bool SetClipboardText(const std::string& utf8) {
    Trace("CLIPBOARD %zu", utf8.size());
    // Without a video subsystem (headless) there is no clipboard to own.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    if (SDL_SetClipboardText(utf8.c_str()) != 0) {
        std::fprintf(stderr, "velunar: clipboard refused the text: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace platform
