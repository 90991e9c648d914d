/*
 * Builds the version text, one library after another. Most entries ask the library itself while
 * the program runs; those marked "(built)" come from header constants and tell what the program
 * was compiled against.
 */
#include "platform/Versions.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/codec.h>

#include <cstdio>

#include "platform/MovieDecoder.h"

namespace platform {

namespace {

std::string Dotted(unsigned major, unsigned minor, unsigned patch) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

}  // namespace

std::string LibraryVersions() {
    std::string out;
    auto line = [&out](const char* name, const std::string& version) {
        out += name;
        out += ' ';
        out += version;
        out += '\n';
    };
    SDL_version sdl{};
    SDL_GetVersion(&sdl);
    line("SDL", Dotted(sdl.major, sdl.minor, sdl.patch));

    FT_Library ft = nullptr;
    // FreeType reports its version only through a library handle, so one is created and released
    // just for this. If that fails, the header's numbers stand in.
    if (FT_Init_FreeType(&ft) == 0) {
        FT_Int major = 0, minor = 0, patch = 0;
        FT_Library_Version(ft, &major, &minor, &patch);
        FT_Done_FreeType(ft);
        line("FreeType", Dotted(static_cast<unsigned>(major), static_cast<unsigned>(minor),
                                static_cast<unsigned>(patch)));
    } else {
        line("FreeType", Dotted(FREETYPE_MAJOR, FREETYPE_MINOR, FREETYPE_PATCH) + " (built)");
    }
    // Fontconfig packs its version into one number: 21402 splits into 21402 / 10000 = 2, 214 % 100
    // = 14 and 21402 % 100 = 2, giving "2.14.2".
    const int fc = FcGetVersion();
    line("fontconfig",
         Dotted(static_cast<unsigned>(fc / 10000), static_cast<unsigned>(fc / 100 % 100),
                static_cast<unsigned>(fc % 100)));
    line("vorbis", vorbis_version_string());
    // This constant is the API number, not a release version, hence the "API" in front.
    line("mpg123", "API " + std::to_string(MPG123_API_VERSION) + " (built)");
    line("sndfile", sf_version_string());
    // The movie libraries are loaded with the movie module.
    out += MovieLibraryVersions();
    line("Dear ImGui", ImGui::GetVersion());
    return out;
}

}  // namespace platform
