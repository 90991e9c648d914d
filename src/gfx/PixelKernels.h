// Row kernels of the hot pixel operations. Each kernel has a plain reference
// version and a SIMD version that gives bit-for-bit the same result; the
// surface operations call whichever set is active (the fast one by default).
//
// Pixel rows are byte pointers (no alignment assumed). n counts pixels unless
// a name says bytes. Formulas per channel (c = component, a = weight):
//   table blend (24/32 bits):  MulTable[a][src] + InvMulTable[a][dst]
//   weighted blend (16 bits):  (src * m + dst * (256 - m)) >> 8
#pragma once
#include <cstdint>

namespace gfx {

struct RowKernels {
    // Colour key (0, 255, 0): copy every source pixel except the key.
    void (*key32)(std::uint8_t* d, const std::uint8_t* s, int n);  // key = low 24 bits 0x00FF00
    void (*key24)(std::uint8_t* d, const std::uint8_t* s, int n);
    void (*key16)(std::uint8_t* d, const std::uint8_t* s, int n, std::uint16_t key);
    // Alpha blend with one alpha byte per pixel. 24/32 bits: table blend of
    // every byte; 16 bits: weights m = a + 1 (0 for a = 0) and 256 - m.
    void (*alpha32)(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int n);
    void (*alpha24)(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int n);
    void (*alpha16)(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int n, bool is565);
    // Cross fade with one weight g: bytes InvMulTable[g][base] + MulTable[g][over];
    // 16 bits (base * (256 - g) + over * g) >> 8.
    void (*cross8)(std::uint8_t* out, const std::uint8_t* base, const std::uint8_t* over, int bytes, int g);
    void (*cross16)(std::uint8_t* out, const std::uint8_t* base, const std::uint8_t* over, int n, int g,
                    bool is565);
    // Rule blend: (first * (256 - m) + second * m) >> 8 per byte / field, m = w + 1 (0 for w = 0).
    void (*rule32)(std::uint8_t* out, const std::uint8_t* first, const std::uint8_t* second,
                   const std::uint8_t* w, int n);
    void (*rule24)(std::uint8_t* out, const std::uint8_t* first, const std::uint8_t* second,
                   const std::uint8_t* w, int n);
    void (*rule16)(std::uint8_t* out, const std::uint8_t* first, const std::uint8_t* second,
                   const std::uint8_t* w, int n, bool is565);
    // Pull towards a colour in place (Tone, BlendFill). colour = 0x00RRGGBB.
    // 24/32 bits: MulTable[a][colour] + InvMulTable[a][pixel] per byte (the
    // fourth byte of a 32-bit pixel takes colour 0). 16 bits: (colour * a +
    // pixel * (256 - a)) >> 8 with the colour reduced to the field's bits.
    void (*tone32)(std::uint8_t* p, int n, int a, std::uint32_t colour);
    void (*tone24)(std::uint8_t* p, int n, int a, std::uint32_t colour);
    void (*tone16)(std::uint8_t* p, int n, int a, std::uint32_t colour, bool is565);
    // d = s + level per channel, saturating (32 bits: the fourth byte is copied;
    // 16 bits: level >> 3 for 5-bit fields, level >> 2 for the 6-bit green).
    void (*add32)(std::uint8_t* d, const std::uint8_t* s, int n, int level);
    void (*add24)(std::uint8_t* d, const std::uint8_t* s, int n, int level);
    void (*add16)(std::uint8_t* d, const std::uint8_t* s, int n, int level, bool is565);
};

const RowKernels& ReferenceKernels();
// The SIMD set: SSE2 everywhere, AVX2 where the processor has it.
const RowKernels& FastKernels();
const RowKernels& Sse2Kernels();
// The set the surface operations use.
const RowKernels& Kernels();
// Selects the fast (default) or the reference set for the whole process.
void UseFastPaths(bool on);
bool FastPathsEnabled();

}  // namespace gfx
