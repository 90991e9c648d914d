// MPEG audio: the test that recognises a raw MPEG-1 audio file, whole-file
// conversion to PCM for static buffers, and CMp3, the decoder behind
// streaming buffers that are not Ogg Vorbis (raw MPEG files and RIFF WAVE
// files of any format).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CriticalSection.h"
#include "platform/AudioDevice.h"
#include "platform/AudioDecoders.h"

struct MpegFrameInfo {
    std::size_t start = 0;  // offset of the first frame header (after an ID3v2 tag)
    std::size_t end = 0;    // end of the audio (a trailing 128-byte "TAG" left out)
    int layer = 0;          // 1, 2 or 3
    int bitrate = 0;        // kbit/s
    int rate = 0;           // Hz
    int channels = 0;
    int blockSize = 0;  // bytes of one frame without padding
    int samplesPerFrame = 0;
};

// Results of the MPEG test.
constexpr int kMpegOk = 0;
constexpr int kMpegBadHeader = 1;   // layer bits 00, or a free/invalid bit rate or sample rate
constexpr int kMpegTooShort = 5;    // 128 bytes or less
constexpr int kMpegId3TooLong = 6;  // an ID3v2 tag reaches to within 128 bytes of the end
constexpr int kMpegNoSync = 7;      // first header byte is not 0xFF
constexpr int kMpegNotMpeg1 = 8;    // second header byte below 0xF8

int MpegTest(const std::uint8_t* data, std::size_t size, MpegFrameInfo& out);

// Largest PCM a static buffer may hold (the device's buffer limit).
constexpr std::size_t kMaxStaticPcmBytes = 64u * 1024 * 1024;

// Decodes a whole MPEG stream (gapless) to 16-bit PCM. 0 on success, 2 when
// the decoder refuses the data, 9 when it produces nothing.
int DecodeWholeMpeg(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& pcm,
                    platform::AudioFormat& format);
// Decodes a whole non-PCM WAVE file (ADPCM and the other formats libsndfile
// knows; MPEG inside WAVE goes through the MPEG decoder) to 16-bit PCM.
// 0 on success, 6 when the format is not understood, 9 when decoding failed.
int DecodeWholeWave(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& pcm,
                    platform::AudioFormat& format);

// Streaming decoder with its PCM reserve.
class CMp3 {
  public:
    CMp3() = default;
    ~CMp3() { Close(); }
    CMp3(const CMp3&) = delete;
    CMp3& operator=(const CMp3&) = delete;

    // Copies the bytes. 0 on success; 1 when the data is not usable (the MPEG
    // test refuses it, the decoder cannot open it, or a raw MPEG file is
    // shorter than its PCM reserve of 32 chunks); 2 when there are no bytes;
    // 4 / 5 for a RIFF WAVE file without "fmt " / "data".
    int Open(const std::uint8_t* data, std::size_t size);
    void Close();
    bool IsOpen() const { return m_Kind != Kind::None; }
    const platform::AudioFormat& Format() const { return m_Format; }

    // Hands out n bytes of PCM. 0 normally; 99 when the source ended (without
    // loop) and the rest of dst was filled with silence.
    int CopyPcm(std::uint8_t* dst, std::uint32_t n, int loop);
    // Back to the start with the reserve decoded ahead again.
    void Rewind();

    std::uint32_t ChunkBytes() const { return m_ChunkDest; }
    std::uint64_t TotalConverted() const { return m_TotalConverted; }

  private:
    enum class Kind { None, Mpeg, WavePcm, WaveSndfile };
    std::size_t DecodeChunk(std::uint8_t* out, std::size_t n);
    void RewindSource();
    // Fills the reserve; false when nothing could be decoded.
    bool DecodeAhead(int loop);

    Kind m_Kind = Kind::None;
    std::vector<std::uint8_t> m_File;      // private copy of the file
    const std::uint8_t* m_Pcm0 = nullptr;  // WAVE PCM data inside m_File
    std::size_t m_PcmSize = 0;
    std::size_t m_ReadPos = 0;
    platform::MpegDecoder m_Mpeg;
    platform::SndfileDecoder m_Sndfile;
    platform::AudioFormat m_Format;
    std::uint32_t m_ChunkDest = 0;  // PCM bytes one decoding step produces
    std::vector<std::uint8_t> m_Reserve;
    std::size_t m_Valid = 0;
    bool m_End = false;
    std::uint64_t m_TotalConverted = 0;
    CriticalSection m_Cs;
};
