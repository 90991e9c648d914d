// RIFF WAVE parsing over bytes in memory. Chunk sizes come from the file and
// are never trusted: a chunk that claims more bytes than remain is cut to
// what is there (and reported), so no reader goes past the given bytes.
#pragma once
#include <cstddef>
#include <cstdint>

struct WaveInfo {
    const std::uint8_t* fmt = nullptr;  // body of "fmt "
    std::uint32_t fmtSize = 0;
    const std::uint8_t* data = nullptr;  // body of "data"
    std::uint32_t dataSize = 0;
    bool truncated = false;
    bool hasFact = false;
    std::uint32_t factSamples =
        0;  // "fact": frames of compressed data  // a chunk size ran past the end of the bytes
    // From "fmt ".
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
};

constexpr int kWaveOk = 0;
constexpr int kWaveNotRiff = 3;  // not a RIFF chunk of form "WAVE"
constexpr int kWaveNoFmt = 4;    // no usable "fmt " chunk (missing or under 16 bytes)
constexpr int kWaveNoData = 5;   // no "data" chunk

constexpr std::uint16_t kWaveFormatPcm = 1;
constexpr std::uint16_t kWaveFormatMpeg = 0x50;
constexpr std::uint16_t kWaveFormatMpegLayer3 = 0x55;

int ParseWave(const std::uint8_t* bytes, std::size_t size, WaveInfo& out);

// True when the PCM description is one the mixer plays (1 or 2 channels,
// 8 or 16 bits, consistent block align, a sane rate).
bool IsPlayablePcm(const WaveInfo& w);

// Why a "fmt " description cannot be true, or nullptr when it can: PCM with
// a sample size other than 8/16/24/32 bits (compressed data labelled as PCM),
// no channels or no rate, a block align or byte rate that does not follow from
// the rest. Such files are refused rather than played as noise.
const char* WaveFormatFault(const WaveInfo& w);

// The byte that is silence in PCM of this many bits (unsigned 8-bit data is
// centred on 0x80, everything else on 0).
inline std::uint8_t SilenceByte(int bits) { return bits == 8 ? 0x80 : 0; }

inline std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
