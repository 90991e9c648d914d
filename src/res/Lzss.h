// LZSS as used by the archives: a 4096-byte ring that starts zeroed with the
// write position at 4078, one flag byte per eight items read least significant
// bit first (1 = literal byte, 0 = two-byte match of 3..18 bytes taken from the
// ring, possibly overlapping the bytes it produces).
//
// The decoder writes straight into the caller's buffer: the ring is only ever
// the last 4096 output bytes (or zeros before the start), so a match is a copy
// from earlier output. It never reads past the input nor writes past dstSize.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzss {

constexpr std::size_t kRingSize = 4096;
constexpr std::size_t kRingStart = kRingSize - 18;  // 4078
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 18;

struct DecodeResult {
    std::size_t written = 0;   // output bytes produced
    std::size_t consumed = 0;  // input bytes used
    // True when the output was filled before the input ran out. False means
    // the stream ended early: bytes from `written` on were left untouched.
    bool complete = false;
};

// Fast decoder into dst (dstSize bytes).
DecodeResult Decode(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst,
                    std::size_t dstSize);

// Plain ring-buffer decoder, byte by byte. Kept as the reference that the fast
// decoder is held equal to.
DecodeResult DecodeReference(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst,
                             std::size_t dstSize);

// Encoder with hash chains (greedy with one step of lazy matching). Its output
// decodes back to the input with either decoder.
std::vector<std::uint8_t> Encode(const std::uint8_t* src, std::size_t size);

}  // namespace lzss
