// Speed of the hot pixel operations on an 800 x 600 frame in format 8888.
// After the run the ratios to a memcpy of one frame are printed, with the
// same operations done by SDL and by pixman in the same process beside the
// alpha blit and the stretched blit, so that runs on different machines
// compare.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "gfx/DirectDrawSurface.h"
#include "gfx/PixelKernels.h"
#include "MedianReporter.h"

namespace {

constexpr int kW = 800, kH = 600;

// The pictures the kernels share. dst is drawn on and not restored, so a benchmark starts from the
// pixels left by those run before it.
struct Pictures {
    CDirectDrawSurface dst, src, other;
    AlphaMap weights;
    Pictures() {
        if (dst.Create(kW, kH, 2048, gfx::kFormat8888) != 0) std::abort();
        if (src.Create(kW, kH, 2048, gfx::kFormat8888) != 0) std::abort();
        if (other.Create(kW, kH, 2048, gfx::kFormat8888) != 0) std::abort();
        if (weights.Create(kW, kH) != 0) std::abort();
        // The fixed seed makes the pictures repeat from run to run. The draws come in a set order
        // per pixel, and the key branch below skips one, so adding or moving a draw changes the
        // pixels after it.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                dst.SetPixel(x, y, static_cast<std::uint32_t>(rng()) & 0xFFFFFF);
                other.SetPixel(x, y, static_cast<std::uint32_t>(rng()) & 0xFFFFFF);
                // Varied alpha over the whole picture (no long opaque or clear runs), some key
                // pixels.
                const int a = byte(rng);
                src.Alpha().Row(y)[x] = static_cast<std::uint8_t>(std::min(255, a));
                // Green goes only where alpha is 0 and x + y is not a multiple of 3: with a = 0,
                // pixel (1, 1) becomes key and (1, 2) gets a random colour.
                src.SetPixel(x, y,
                             a == 0 && (x + y) % 3
                                 ? 0x00FF00
                                 : (static_cast<std::uint32_t>(rng()) & 0xFFFFFF));
                // A diagonal ramp that wraps after 255, so the map covers the whole weight range:
                // (200, 100) gives 300 & 255 = 44.
                weights.Row(y)[x] = static_cast<std::uint8_t>((x + y) & 255);
            }
    }
};

// Built on the first call. main makes that call before the run, so the setup falls outside the
// benchmarks.
Pictures& P() {
    static Pictures p;
    return p;
}

// Selects the path from the first argument for the whole process, so a benchmark that calls this
// needs an Arg and has to end with Done, which turns the fast paths on again for the next one.
void Mode(benchmark::State& state) { gfx::UseFastPaths(state.range(0) != 0); }
void Done(benchmark::State& state) {
    gfx::UseFastPaths(true);
    // Counts one full frame per iteration, 800 * 600 * 4 = 1920000 bytes. The cast comes first so
    // that the product is formed in 64 bits.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kW * kH * 4);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> a(kW * kH * 4, 1), b(kW * kH * 4);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        // These two calls make the copied bytes count as used; without them the compiler could
        // drop the memcpy, and main's ratios would lose their baseline.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    Done(state);
}
BENCHMARK(BM_Memcpy);

void BM_SdlAlphaBlit(benchmark::State& state) {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    for (int y = 0; y < kH; ++y) {
        auto* s = static_cast<std::uint32_t*>(src->pixels) + y * (src->pitch / 4);
        for (int x = 0; x < kW; ++x)
            s[x] = P().src.GetPixel(x, y) | static_cast<std::uint32_t>(P().src.Alpha().At(x, y))
                                                << 24;
        std::memcpy(static_cast<std::uint8_t*>(dst->pixels) + y * dst->pitch, P().dst.PixelRow(y),
                    kW * 4);
    }
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    for (auto _ : state) {
        SDL_BlitSurface(src, nullptr, dst, nullptr);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    Done(state);
}
BENCHMARK(BM_SdlAlphaBlit);

void BM_Blit(benchmark::State& state) {
    Mode(state);
    const int mode = static_cast<int>(state.range(1));
    for (auto _ : state) P().dst.Blit(0, 0, kW, kH, P().src, 0, 0, mode);
    Done(state);
}
// Six runs, each path with each mode. The argument names become part of the benchmark names, and
// main looks up BM_Blit/fast:1/mode:2, so renaming one here drops the alpha blit rows from its
// table.
BENCHMARK(BM_Blit)->ArgsProduct({{0, 1}, {0, 1, 2}})->ArgNames({"fast", "mode"});

void BM_CrossFade(benchmark::State& state) {
    Mode(state);
    for (auto _ : state) P().dst.CrossFade(P().other, 0, 0, kW, kH, P().src, 0, 0, 100);
    Done(state);
}
BENCHMARK(BM_CrossFade)->Arg(0)->Arg(1)->ArgName("fast");

void BM_RuleBlend(benchmark::State& state) {
    Mode(state);
    for (auto _ : state) P().dst.RuleBlend(P().other, P().src, P().weights);
    Done(state);
}
BENCHMARK(BM_RuleBlend)->Arg(0)->Arg(1)->ArgName("fast");

void BM_BlendFill(benchmark::State& state) {
    Mode(state);
    // No source picture goes in, so each call works on the result of the one before.
    for (auto _ : state) P().dst.BlendFill(0, 0, kW, kH, 10, 20, 200, 100);
    Done(state);
}
BENCHMARK(BM_BlendFill)->Arg(0)->Arg(1)->ArgName("fast");

void BM_Tone(benchmark::State& state) {
    Mode(state);
    for (auto _ : state) P().dst.Tone(30, 255, 200, 100);
    Done(state);
}
BENCHMARK(BM_Tone)->Arg(0)->Arg(1)->ArgName("fast");

void BM_AddBrightness(benchmark::State& state) {
    Mode(state);
    for (auto _ : state) P().dst.AddBrightness(P().other, 60);
    Done(state);
}
BENCHMARK(BM_AddBrightness)->Arg(0)->Arg(1)->ArgName("fast");

void BM_RotateZoom(benchmark::State& state) {
    Mode(state);
    for (auto _ : state) P().dst.RotateZoom(0, 0, kW / 2, kH / 2, P().other, 100, 900.0f);
    Done(state);
}
BENCHMARK(BM_RotateZoom)->Arg(0)->Arg(1)->ArgName("fast");

void BM_StretchBlit(benchmark::State& state) {
    // A 640 x 480 picture scaled by 1280 / 1024 to cover the whole frame (fractional steps).
    static CDirectDrawSurface small;
    // The function is entered again for each setting and repeat, so the picture is made once and
    // kept. Offsets 80 and 60 take the centre of src: (800 - 640) / 2 and (600 - 480) / 2. The
    // alpha is copied by a call of its own.
    if (!small.HasPixels()) {
        if (small.Create(640, 480, 2048, gfx::kFormat8888) != 0) std::abort();
        small.Blit(0, 0, 640, 480, P().src, 80, 60, 0);
        small.Alpha().Copy(0, 0, 640, 480, P().src.Alpha(), 80, 60, 0);
    }
    Mode(state);
    // 640 * 1280 / 1024 = 800 and 480 * 1280 / 1024 = 600, so the result fills the frame exactly.
    for (auto _ : state) P().dst.StretchBlit(0, 0, small, 1280);
    Done(state);
}
BENCHMARK(BM_StretchBlit)->Arg(0)->Arg(1)->ArgName("fast");

// ---------------------------------------------------------------- peers

// The source picture with its alpha as premultiplied a8r8g8b8 (what pixman and
// SDL blend from), w x h from the top-left of the 800 x 600 source at (ox, oy).
std::vector<std::uint32_t> Premultiplied(int w, int h, int ox, int oy) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = P().src.GetPixel(ox + x, oy + y);
            const std::uint32_t a = P().src.Alpha().At(ox + x, oy + y);
            // Integer division rounds down, so no channel exceeds alpha, as premultiplied pixels
            // require. Colour 200, 100, 50 at alpha 128 becomes 100, 50, 25, packed as 0x80643219;
            // at alpha 0 the whole pixel is 0, key colour included.
            const std::uint32_t r = (c >> 16 & 255) * a / 255, g = (c >> 8 & 255) * a / 255,
                                b = (c & 255) * a / 255;
            px[static_cast<std::size_t>(y) * w + x] = a << 24 | r << 16 | g << 8 | b;
        }
    return px;
}

// A tightly packed copy of dst as it stands now. The pixman benchmarks draw onto this copy, so the
// shared picture stays as it was.
std::vector<std::uint32_t> Frame() {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        std::memcpy(&px[static_cast<std::size_t>(y) * kW], P().dst.PixelRow(y), kW * 4);
    return px;
}

// pixman OVER of the premultiplied picture onto an x8r8g8b8 frame.
void BM_PixmanOver(benchmark::State& state) {
    // pixman draws straight into these vectors and does not own them, so they have to outlive both
    // images; the unref calls below release just the image objects.
    std::vector<std::uint32_t> s = Premultiplied(kW, kH, 0, 0), d = Frame();
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, s.data(), kW * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, d.data(), kW * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Done(state);
}
BENCHMARK(BM_PixmanOver);

// pixman bilinear OVER of a 640 x 480 picture scaled to cover the frame.
void BM_PixmanBilinearOver(benchmark::State& state) {
    std::vector<std::uint32_t> s = Premultiplied(640, 480, 80, 60), d = Frame();
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 640, 480, s.data(), 640 * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, d.data(), kW * 4);
    pixman_transform_t t;
    // pixman's transform maps destination positions to source positions, so enlarging by 1.25
    // needs the inverse, 640 / 800 = 0.8, on both axes.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(640.0 / kW),
                                pixman_double_to_fixed(480.0 / kH));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    Done(state);
}
BENCHMARK(BM_PixmanBilinearOver);

// SDL's scaled blit with blending (SDL scales surfaces by nearest pixel).
void BM_SdlBlitScaled(benchmark::State& state) {
    std::vector<std::uint32_t> s = Premultiplied(640, 480, 80, 60);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    for (int y = 0; y < 480; ++y)
        std::memcpy(static_cast<std::uint8_t*>(src->pixels) + y * src->pitch,
                    &s[static_cast<std::size_t>(y) * 640], 640 * 4);
    for (int y = 0; y < kH; ++y)
        std::memcpy(static_cast<std::uint8_t*>(dst->pixels) + y * dst->pitch, P().dst.PixelRow(y),
                    kW * 4);
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    SDL_Rect whole{0, 0, kW, kH};
    for (auto _ : state) {
        SDL_BlitScaled(src, nullptr, dst, &whole);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    Done(state);
}
BENCHMARK(BM_SdlBlitScaled);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    P();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.cpu;
    // A benchmark left out by a filter gives 0, which the tests below use to skip its ratios.
    auto find = [&](const std::string& name) { return reporter.Cpu(name); };
    const double memcpyTime = find("BM_Memcpy");
    std::printf("\nRatios of CPU time per frame (%s) to a memcpy of one 800x600x4 frame:\n",
                reporter.Source());
    for (const auto& [name, time] : t) {
        // Times arrive in each benchmark's own unit, nanoseconds here since none sets another, and
        // 1e6 turns them into ms: 480000 prints as 0.480. A Unit() call on a benchmark above would
        // break this column and the ratios.
        std::printf("  %-32s %7.3f ms", name.c_str(), time / 1e6);
        if (memcpyTime > 0) std::printf("  %6.2f x memcpy", time / memcpyTime);
        std::printf("\n");
    }
    // Each kernel beside the same operation by the peers, in the same run.
    auto peer = [&](const char* what, const char* ours, const char* other, const char* label) {
        // A row is printed only when both sides ran. The ratio is ours over the peer's: 1.2 ms
        // against 0.8 ms prints 1.50, so below 1 means ours is faster. The names must match the
        // registered ones to the letter.
        const double a = find(ours), b = find(other);
        if (a > 0 && b > 0)
            std::printf("  %-28s ours %7.3f ms, %-24s %7.3f ms: ours takes %.2f x its time\n", what,
                        a / 1e6, label, b / 1e6, a / b);
    };
    std::printf("\nAgainst the peers:\n");
    peer("alpha blit 800x600", "BM_Blit/fast:1/mode:2", "BM_PixmanOver", "pixman OVER");
    peer("alpha blit 800x600", "BM_Blit/fast:1/mode:2", "BM_SdlAlphaBlit", "SDL_BlitSurface blend");
    peer("stretch 640x480->800x600", "BM_StretchBlit/fast:1", "BM_PixmanBilinearOver",
         "pixman bilinear OVER");
    peer("stretch 640x480->800x600", "BM_StretchBlit/fast:1", "BM_SdlBlitScaled",
         "SDL_BlitScaled blend");
    benchmark::Shutdown();
    return 0;
}
