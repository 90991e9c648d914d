/*
 * Builds the blend tables on first use and keeps one process-wide copy of them, of the noise state
 * and of the AVX2 check.
 */
#include "gfx/PixelTables.h"

namespace gfx {

namespace {
BlendTables* BuildTables() {
    static BlendTables tables;
    for (int a = 0; a < 256; ++a) {
        for (int x = 0; x < 256; ++x) {
            const int m = a * x / 255;
            tables.mul[a][x] = static_cast<std::uint8_t>(m);
            // Not negative, as m is at most x: a = 128, x = 200 gives m = 25600 / 255 = 100 and
            // leaves 100 here.
            tables.inv[a][x] = static_cast<std::uint8_t>(x - m);
            tables.mulXA[x][a] = static_cast<std::uint8_t>(m);
        }
    }
    return &tables;
}
}  // namespace

const BlendTables& Tables() {
    static const BlendTables* tables = BuildTables();
    return *tables;
}

std::uint32_t& NoiseState() {
    static std::uint32_t state = 1;
    return state;
}

bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

}  // namespace gfx
