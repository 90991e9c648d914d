// Process-wide lookup tables of the pixel operations and the noise state.
//
// MulTable[a][x] = floor(a * x / 255) and InvMulTable[a][x] = x - MulTable[a][x],
// so MulTable[a][s] + InvMulTable[a][d] mixes s over d with weight a exactly:
// a = 255 gives s, a = 0 gives d. The tables are filled once, on first use.
#pragma once
#include <cstdint>

namespace gfx {

struct BlendTables {
    std::uint8_t mul[256][256];     // [a][x]
    std::uint8_t inv[256][256];     // [a][x]
    std::uint8_t mulXA[256][256];   // [x][a], the transposed layout
};

// Built on the first call (thread-safe); never changes afterwards.
const BlendTables& Tables();
inline std::uint8_t MulTable(int a, int x) { return Tables().mul[a][x]; }
inline std::uint8_t InvMulTable(int a, int x) { return Tables().inv[a][x]; }

// Exact floor(v / 255) for 0 <= v <= 65535, the way the SIMD paths compute it
// (multiply-high by 0x8081, shift 7).
inline std::uint32_t Div255(std::uint32_t v) { return (v * 0x8081u) >> 23; }

// The grey-noise generator state: 1 at program start, advanced only by Noise.
std::uint32_t& NoiseState();

// True when the processor runs the AVX2 paths.
bool HasAvx2();

}  // namespace gfx
