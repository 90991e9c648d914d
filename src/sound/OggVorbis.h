// Ogg Vorbis decoder over bytes in memory (vorbisfile through the platform
// layer). Output is 16-bit little-endian signed PCM at the stream's rate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CriticalSection.h"
#include "platform/AudioDecoders.h"
#include "platform/AudioDevice.h"

class COggVorbis : private platform::IVorbisSource {
  public:
    static constexpr std::size_t kCarrySize = 4096;

    COggVorbis() = default;
    ~COggVorbis() override { Close(); }
    COggVorbis(const COggVorbis&) = delete;
    COggVorbis& operator=(const COggVorbis&) = delete;

    // True when the bytes begin with "OggS".
    static bool Test(const std::uint8_t* data, std::size_t size);
    // Opens the stream. With copy the decoder keeps its own copy of the bytes
    // (streaming); without, the caller's bytes must outlive the decoder.
    bool Open(const std::uint8_t* data, std::size_t size, bool copy);
    void Close();
    bool IsOpen() const { return m_Open; }
    const platform::AudioFormat& Format() const { return m_Format; }
    // Block align x total frames of all streams (0 when unknown).
    std::uint64_t TotalBytes() const { return m_TotalBytes; }

    // Fills n bytes. 0: served from the carry; 1: decoded (and, with loop,
    // possibly wrapped to the start); 99: the stream ended without loop and
    // the rest was filled with silence.
    int Read(std::uint8_t* dst, std::uint32_t n, int loop);
    // Carry emptied, back to time 0.
    void Rewind();
    // The whole stream without loop, at most maxBytes. False when nothing decodes.
    bool DecodeAll(std::vector<std::uint8_t>& pcm, std::size_t maxBytes);

  private:
    std::size_t SourceRead(void* dst, std::size_t size, std::size_t count) override;
    int SourceSeek(std::int64_t offset, int origin) override;
    long SourceTell() override;

    const std::uint8_t* m_Data = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Pos = 0;
    std::vector<std::uint8_t> m_Own;
    bool m_Open = false;
    platform::AudioFormat m_Format;
    std::uint64_t m_TotalBytes = 0;
    platform::VorbisDecoder m_Vf;
    std::uint8_t m_Carry[kCarrySize] = {};
    std::size_t m_CarryFill = 0;
    CriticalSection m_Cs;
};
