// The movie decoder: MPEG-1/2 program streams (and whatever else the demuxer
// knows) decoded into 0x00RRGGBB pictures of the window's size and 44.1 kHz
// 16-bit stereo PCM for the mixer.
//
// Pictures: a movie of exactly the target size is shown 1:1; any other size
// is scaled to fit the target with its aspect ratio kept (by its stored pixel
// size; the sample aspect ratio is not applied) and centred, the bars black.
//
// Reading: the two streams share one demuxer. Packets of the stream that is
// not being read are queued, so video and audio may be pulled at their own
// pace. A movie opened without audio (or whose audio was disabled) drops its
// audio packets at once.
//
// Errors: Open fails for a missing, unreadable or undecodable file, or one
// without a video stream, and LastError() says why. A decoding error in the
// middle of a stream ends that stream as if it had reached its end: a
// truncated or damaged movie plays what can be decoded and then finishes.
//
// Results: Open's bool reports success (true). AdvanceTo and NextFrame
// report whether a new picture is ready, not success.
//
// The decoding itself is done by the movie module (MovieBackend.h), loaded on
// the first Open. When the module cannot be loaded, Open fails and says why;
// the player then goes on without the movie.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MovieBackend.h"

namespace platform {

class MovieDecoder {
  public:
    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // Opens `path` for pictures of targetWidth x targetHeight. False with
    // LastError() set when the file cannot be played.
    [[nodiscard]] bool Open(const std::string& path, int targetWidth = 800, int targetHeight = 600);
    void Close();
    bool IsOpen() const { return m_Backend && m_Backend->IsOpen(); }
    const std::string& LastError() const { return m_Error; }

    // Stream facts (0 when unknown or closed).
    int Width() const;  // stored video size
    int Height() const;
    double FrameRate() const;  // frames per second
    std::uint32_t FramePeriodMs() const;
    std::uint32_t DurationMs() const;  // of the whole file, as the demuxer knows it
    bool HasAudio() const;
    // Stops reading audio (no mixer): audio packets are dropped from now on.
    void DisableAudio();

    // Where the movie lies inside the target picture.
    int DestX() const { return m_Backend ? m_Backend->DestX() : 0; }
    int DestY() const { return m_Backend ? m_Backend->DestY() : 0; }
    int DestWidth() const { return m_Backend ? m_Backend->DestWidth() : 0; }
    int DestHeight() const { return m_Backend ? m_Backend->DestHeight() : 0; }

    // Decodes forward to the last frame whose time is at or before `ms`
    // (movie time from 0) and converts it into Picture(). True when the
    // picture changed. Frames are never skipped backwards.
    bool AdvanceTo(std::uint32_t ms);
    // Decodes and converts the very next frame. False at the end of the video.
    bool NextFrame();
    // True once no further video frame can come.
    bool VideoEnded() const { return !m_Backend || m_Backend->VideoEnded(); }
    // Time of the frame now in Picture(), and frames converted so far.
    std::uint32_t PictureTimeMs() const { return m_Backend ? m_Backend->PictureTimeMs() : 0; }
    int FramesShown() const { return m_Backend ? m_Backend->FramesShown() : 0; }
    // The target-size picture, 0x00RRGGBB, pitch = target width. Black until
    // the first frame.
    const std::vector<std::uint32_t>& Picture() const;
    int TargetWidth() const { return m_Backend ? m_Backend->TargetWidth() : 800; }
    int TargetHeight() const { return m_Backend ? m_Backend->TargetHeight() : 600; }

    // Appends up to maxFrames stereo frames of 16-bit PCM at 44.1 kHz
    // (interleaved) to out, decoding as needed. Returns the frames appended;
    // fewer than asked only at the end of the audio.
    int ReadAudio(std::vector<std::int16_t>& out, int maxFrames);
    bool AudioEnded() const;

  private:
    std::unique_ptr<MovieBackend> m_Backend;
    std::string m_Error;
};

// Where the movie module is looked for: a path set here first (tests set the
// build's own), then beside the program, then in the installed library
// folder. Set before the first movie opens.
void SetMovieModulePath(const std::string& path);
// The module's library versions, one "name version" line each, or one line
// saying why the module cannot be loaded.
std::string MovieLibraryVersions();

}  // namespace platform
