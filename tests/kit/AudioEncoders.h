// Encoders that produce small sound files in memory, for the tests and the
// demo asset generator (the engine itself only decodes, so they live in the
// test kit, not in the platform layer). Input is 16-bit
// interleaved PCM; false when the library refuses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testkit {

// Ogg Vorbis, VBR at the given quality (-0.1 .. 1.0).
bool EncodeOggVorbis(const std::int16_t* pcm, std::size_t frames, int channels, int rate,
                     float quality, std::vector<std::uint8_t>& out);
// Raw MPEG-1 Layer III stream (no ID3 tag). compression 0.0 gives the
// highest bit rate, 1.0 the lowest.
bool EncodeMp3(const std::int16_t* pcm, std::size_t frames, int channels, int rate,
               std::vector<std::uint8_t>& out, double compression = 0.5);
// WAVE with IMA ADPCM (ms = false) or Microsoft ADPCM (ms = true) data.
bool EncodeAdpcmWave(const std::int16_t* pcm, std::size_t frames, int channels, int rate, bool ms,
                     std::vector<std::uint8_t>& out);

}  // namespace testkit
