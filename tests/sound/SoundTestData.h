// Sound data made by the tests themselves: PCM WAVE files by hand, Ogg,
// MP3 and ADPCM through the test kit's encoders, and an in-memory archive.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/MemorySource.h"
#include "kit/AudioEncoders.h"

namespace soundtest {

// A sine of `hz` at a quarter of full scale, interleaved.
inline std::vector<std::int16_t> Sine(std::size_t frames, int channels, int rate, double hz = 440) {
    std::vector<std::int16_t> s(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = static_cast<std::int16_t>(
                8000 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate + c));
    return s;
}

inline void Put16(std::vector<std::uint8_t>& v, unsigned x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
inline void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
inline void PutId(std::vector<std::uint8_t>& v, const char* id) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(id[i]));
}

// RIFF WAVE with a PCM "fmt " and a "data" chunk; an optional "LIST" chunk
// of odd size before "data" checks the padding rule.
inline std::vector<std::uint8_t> PcmWave(const std::vector<std::int16_t>& samples, int channels,
                                         int rate, bool extraChunk = false) {
    std::vector<std::uint8_t> v;
    PutId(v, "RIFF");
    Put32(v, 0);
    PutId(v, "WAVE");
    PutId(v, "fmt ");
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, channels);
    Put32(v, rate);
    Put32(v, rate * channels * 2);
    Put16(v, channels * 2);
    Put16(v, 16);
    if (extraChunk) {
        PutId(v, "LIST");
        Put32(v, 3);
        v.push_back('a');
        v.push_back('b');
        v.push_back('c');
        v.push_back(0);  // pad byte
    }
    PutId(v, "data");
    Put32(v, static_cast<std::uint32_t>(samples.size() * 2));
    for (std::int16_t s : samples) Put16(v, static_cast<std::uint16_t>(s));
    std::uint32_t riff = static_cast<std::uint32_t>(v.size() - 8);
    std::memcpy(v.data() + 4, &riff, 4);
    return v;
}

inline std::vector<std::uint8_t> Ogg(const std::vector<std::int16_t>& pcm, int channels, int rate) {
    std::vector<std::uint8_t> out;
    testkit::EncodeOggVorbis(pcm.data(), pcm.size() / channels, channels, rate, 0.3f, out);
    return out;
}

inline std::vector<std::uint8_t> Mp3(const std::vector<std::int16_t>& pcm, int channels, int rate,
                                     double compression = 0.5) {
    std::vector<std::uint8_t> out;
    testkit::EncodeMp3(pcm.data(), pcm.size() / channels, channels, rate, out, compression);
    return out;
}

// An archive held in memory.
using MemorySource = ::MemorySource;

}  // namespace soundtest
