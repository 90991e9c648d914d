// The interface between the movie player and the decoder behind it.
//
// The decoder lives in a module of its own ("velunar_movie.so", built beside
// the program and installed under the library folder) so that the FFmpeg
// libraries, well over a hundred shared objects, are mapped only when a movie
// first plays or --version asks for them. `MovieDecoder` loads the module and
// forwards to the backend it creates; the calls below mean what they mean
// there (see MovieDecoder.h).
//
// Program and module come from the same build: the module answers
// `kMovieInterfaceVersion` and is refused when it differs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class MovieBackend {
  public:
    virtual ~MovieBackend() = default;

    [[nodiscard]] virtual bool Open(const std::string& path, int targetWidth, int targetHeight) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual const std::string& LastError() const = 0;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual double FrameRate() const = 0;
    virtual std::uint32_t FramePeriodMs() const = 0;
    virtual std::uint32_t DurationMs() const = 0;
    virtual bool HasAudio() const = 0;
    virtual void DisableAudio() = 0;

    virtual int DestX() const = 0;
    virtual int DestY() const = 0;
    virtual int DestWidth() const = 0;
    virtual int DestHeight() const = 0;

    virtual bool AdvanceTo(std::uint32_t ms) = 0;
    virtual bool NextFrame() = 0;
    virtual bool VideoEnded() const = 0;
    virtual std::uint32_t PictureTimeMs() const = 0;
    virtual int FramesShown() const = 0;
    virtual const std::vector<std::uint32_t>& Picture() const = 0;
    virtual int TargetWidth() const = 0;
    virtual int TargetHeight() const = 0;

    virtual int ReadAudio(std::vector<std::int16_t>& out, int maxFrames) = 0;
    virtual bool AudioEnded() const = 0;
};

// Bumped whenever the class above or the entry points below change.
inline constexpr int kMovieInterfaceVersion = 1;

// The module's entry points (C linkage, looked up by name).
inline constexpr const char* kMovieModuleName = "velunar_movie.so";
inline constexpr const char* kMovieInterfaceSymbol = "velunar_movie_interface";  // int (*)()
inline constexpr const char* kMovieCreateSymbol = "velunar_movie_create";  // MovieBackend* (*)()
inline constexpr const char* kMovieVersionsSymbol = "velunar_movie_versions";  // const char* (*)()

}  // namespace platform
