// Every unit test runs without a display or a sound card: SDL gets its dummy
// drivers unless the caller chose others. Movies are decoded by the module
// this build made.
#include <cstdlib>

#include "platform/MovieDecoder.h"

namespace {
struct DummyDrivers {
    DummyDrivers() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        platform::SetMovieModulePath(VELUNAR_BINARY_DIR "/velunar_movie.so");
    }
} g_DummyDrivers;
}  // namespace
