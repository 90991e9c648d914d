// Sound buffers and the encoders for every sound format the engine reads:
// Ogg Vorbis, PCM WAVE, IMA ADPCM WAVE, MPEG Layer-3 (raw and in WAVE).
// Every encoder is deterministic: fixed stream serials, no dates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace demo {

constexpr int kRate = 44100;

struct Pcm {
    std::vector<float> l, r;  // -1..1, same length; r is ignored when mono
    int rate = kRate;
    int channels = 2;
    explicit Pcm(std::size_t frames = 0) : l(frames, 0.0f), r(frames, 0.0f) {}
    std::size_t Frames() const { return l.size(); }
    void Add(std::size_t i, float v, float pan = 0.0f) {  // pan -1 left .. 1 right
        if (i >= l.size()) return;
        l[i] += v * (1.0f - pan) * 0.5f * 1.41f;
        r[i] += v * (1.0f + pan) * 0.5f * 1.41f;
    }
    // Scales so the peak is `peak`.
    void Normalize(float peak = 0.89f);
    // Mixed down to one channel at half the rate (the usual form of voices).
    Pcm MonoHalfRate() const;
};

std::vector<std::uint8_t> EncodeOgg(const Pcm& pcm, float quality, int serial);
std::vector<std::uint8_t> EncodeWav16(const Pcm& pcm);
std::vector<std::uint8_t> EncodeImaAdpcmWav(const Pcm& pcm);
std::vector<std::uint8_t> EncodeMp3(const Pcm& pcm, int kbps);
// The same MPEG frames inside a RIFF WAVE with an MPEG Layer-3 format header.
std::vector<std::uint8_t> WrapMp3InWav(const std::vector<std::uint8_t>& mp3, int kbps, int frames);

}  // namespace demo
