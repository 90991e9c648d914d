#include "platform/Versions.h"

#include <SDL.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/codec.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdio>

namespace platform {

namespace {

std::string Dotted(unsigned major, unsigned minor, unsigned patch) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// FFmpeg's libraries pack their version as major << 16 | minor << 8 | micro.
std::string FfmpegVersion(unsigned v) { return Dotted(v >> 16, (v >> 8) & 0xFF, v & 0xFF); }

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
    if (FT_Init_FreeType(&ft) == 0) {
        FT_Int major = 0, minor = 0, patch = 0;
        FT_Library_Version(ft, &major, &minor, &patch);
        FT_Done_FreeType(ft);
        line("FreeType", Dotted(static_cast<unsigned>(major), static_cast<unsigned>(minor),
                                static_cast<unsigned>(patch)));
    } else {
        line("FreeType", Dotted(FREETYPE_MAJOR, FREETYPE_MINOR, FREETYPE_PATCH) + " (built)");
    }
    const int fc = FcGetVersion();
    line("fontconfig",
         Dotted(static_cast<unsigned>(fc / 10000), static_cast<unsigned>(fc / 100 % 100),
                static_cast<unsigned>(fc % 100)));
    line("vorbis", vorbis_version_string());
    line("mpg123", "API " + std::to_string(MPG123_API_VERSION) + " (built)");
    line("sndfile", sf_version_string());
    line("libavformat", FfmpegVersion(avformat_version()));
    line("libavcodec", FfmpegVersion(avcodec_version()));
    line("libavutil", FfmpegVersion(avutil_version()));
    line("libswscale", FfmpegVersion(swscale_version()));
    line("libswresample", FfmpegVersion(swresample_version()));
    line("FFmpeg", av_version_info());
    line("Dear ImGui", ImGui::GetVersion());
    return out;
}

}  // namespace platform
