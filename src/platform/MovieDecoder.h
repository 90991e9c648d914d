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
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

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
    bool IsOpen() const;
    const std::string& LastError() const { return m_Error; }

    // Stream facts (0 when unknown or closed).
    int Width() const;            // stored video size
    int Height() const;
    double FrameRate() const;     // frames per second
    std::uint32_t FramePeriodMs() const;
    std::uint32_t DurationMs() const;  // of the whole file, as the demuxer knows it
    bool HasAudio() const;
    // Stops reading audio (no mixer): audio packets are dropped from now on.
    void DisableAudio();

    // Where the movie lies inside the target picture.
    int DestX() const { return m_DestX; }
    int DestY() const { return m_DestY; }
    int DestWidth() const { return m_DestW; }
    int DestHeight() const { return m_DestH; }

    // Decodes forward to the last frame whose time is at or before `ms`
    // (movie time from 0) and converts it into Picture(). True when the
    // picture changed. Frames are never skipped backwards.
    bool AdvanceTo(std::uint32_t ms);
    // Decodes and converts the very next frame. False at the end of the video.
    bool NextFrame();
    // True once no further video frame can come.
    bool VideoEnded() const { return m_VideoEnded && !m_HasPending; }
    // Time of the frame now in Picture(), and frames converted so far.
    std::uint32_t PictureTimeMs() const { return m_PictureMs; }
    int FramesShown() const { return m_FramesShown; }
    // The target-size picture, 0x00RRGGBB, pitch = target width. Black until
    // the first frame.
    const std::vector<std::uint32_t>& Picture() const { return m_Picture; }
    int TargetWidth() const { return m_TargetW; }
    int TargetHeight() const { return m_TargetH; }

    // Appends up to maxFrames stereo frames of 16-bit PCM at 44.1 kHz
    // (interleaved) to out, decoding as needed. Returns the frames appended;
    // fewer than asked only at the end of the audio.
    int ReadAudio(std::vector<std::int16_t>& out, int maxFrames);
    bool AudioEnded() const;

private:
    struct Impl;
    bool ReadPacket();         // one packet from the demuxer into its queue; false at end
    bool DecodeVideoFrame();   // next decoded video frame into the pending frame
    void ConvertPending();
    bool DecodeAudio();        // more PCM into m_Pcm; false at end
    void Fail(const std::string& what);

    std::unique_ptr<Impl> m_Impl;
    std::string m_Error;
    int m_TargetW = 800, m_TargetH = 600;
    int m_DestX = 0, m_DestY = 0, m_DestW = 0, m_DestH = 0;
    std::vector<std::uint32_t> m_Picture;
    std::vector<std::uint32_t> m_Scaled;
    bool m_VideoEnded = false;
    bool m_HasPending = false;
    std::uint32_t m_PendingMs = 0;
    std::uint32_t m_PictureMs = 0;
    std::int64_t m_LastPts = -1;
    int m_FramesShown = 0;
    std::deque<std::int16_t> m_Pcm;
};

}  // namespace platform
