// The FFmpeg movie backend, built into the movie module: MPEG-1/2 program
// streams (and whatever else the demuxer knows) decoded into 0x00RRGGBB
// pictures of the window's size and 44.1 kHz 16-bit stereo PCM. What each
// call does is written down in MovieDecoder.h.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/MovieBackend.h"

namespace platform {

// Presents a decoded movie through the MovieBackend interface, with the FFmpeg state held behind
// the forward-declared Impl so that users of this header need none of its types. Pictures, their
// times and queued samples sit here as plain members, and the simple getters hand these out
// directly. A decoded picture can be pending before it becomes the current one, so the pending
// flag and the end flag are read together.
class FfmpegMovie final : public MovieBackend {
  public:
    FfmpegMovie();
    // Has to be defined where Impl is complete: unique_ptr cannot delete an incomplete type, so
    // defaulting it in this header would not compile.
    ~FfmpegMovie() override;
    FfmpegMovie(const FfmpegMovie&) = delete;
    FfmpegMovie& operator=(const FfmpegMovie&) = delete;

    [[nodiscard]] bool Open(const std::string& path, int targetWidth, int targetHeight) override;
    void Close() override;
    bool IsOpen() const override;
    const std::string& LastError() const override { return m_Error; }

    int Width() const override;
    int Height() const override;
    double FrameRate() const override;
    std::uint32_t FramePeriodMs() const override;
    std::uint32_t DurationMs() const override;
    bool HasAudio() const override;
    void DisableAudio() override;

    int DestX() const override { return m_DestX; }
    int DestY() const override { return m_DestY; }
    int DestWidth() const override { return m_DestW; }
    int DestHeight() const override { return m_DestH; }

    bool AdvanceTo(std::uint32_t ms) override;
    bool NextFrame() override;
    // With the stream at its end but a picture still pending this stays false, so a loop waiting
    // on it does not drop that last picture.
    bool VideoEnded() const override { return m_VideoEnded && !m_HasPending; }
    std::uint32_t PictureTimeMs() const override { return m_PictureMs; }
    int FramesShown() const override { return m_FramesShown; }
    const std::vector<std::uint32_t>& Picture() const override { return m_Picture; }
    int TargetWidth() const override { return m_TargetW; }
    int TargetHeight() const override { return m_TargetH; }

    int ReadAudio(std::vector<std::int16_t>& out, int maxFrames) override;
    bool AudioEnded() const override;

  private:
    struct Impl;
    bool ReadPacket();
    bool DecodeVideoFrame();
    void ConvertPending();
    bool DecodeAudio();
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
    // Signed, so that the initial -1 lies below every timestamp from 0 upwards.
    std::int64_t m_LastPts = -1;
    int m_FramesShown = 0;
    std::deque<std::int16_t> m_Pcm;
};

}  // namespace platform
