// Speed of the hot pixel operations on an 800 x 600 frame in format 8888.
// After the run the ratios to a memcpy of one frame (and to SDL's per-pixel
// alpha blit) are printed, so that runs on different machines compare.
#include <cstdlib>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "gfx/DirectDrawSurface.h"
#include "gfx/PixelKernels.h"

namespace {

constexpr int kW = 800, kH = 600;

struct Pictures {
    CDirectDrawSurface dst, src, other;
    AlphaMap weights;
    Pictures() {
        if (dst.Create(kW, kH, 2048, gfx::kFormat8888) != 0) std::abort();
        if (src.Create(kW, kH, 2048, gfx::kFormat8888) != 0) std::abort();
        if (other.Create(kW, kH, 2048, gfx::kFormat8888) != 0) std::abort();
        if (weights.Create(kW, kH) != 0) std::abort();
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
                src.SetPixel(x, y,
                             a == 0 && (x + y) % 3
                                 ? 0x00FF00
                                 : (static_cast<std::uint32_t>(rng()) & 0xFFFFFF));
                weights.Row(y)[x] = static_cast<std::uint8_t>((x + y) & 255);
            }
    }
};

Pictures& P() {
    static Pictures p;
    return p;
}

void Mode(benchmark::State& state) { gfx::UseFastPaths(state.range(0) != 0); }
void Done(benchmark::State& state) {
    gfx::UseFastPaths(true);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kW * kH * 4);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> a(kW * kH * 4, 1), b(kW * kH * 4);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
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
    if (!small.HasPixels()) {
        if (small.Create(640, 480, 2048, gfx::kFormat8888) != 0) std::abort();
        small.Blit(0, 0, 640, 480, P().src, 80, 60, 0);
        small.Alpha().Copy(0, 0, 640, 480, P().src.Alpha(), 80, 60, 0);
    }
    Mode(state);
    for (auto _ : state) P().dst.StretchBlit(0, 0, small, 1280);
    Done(state);
}
BENCHMARK(BM_StretchBlit)->Arg(0)->Arg(1)->ArgName("fast");

// Keeps each benchmark's CPU time per iteration to print the ratios afterwards:
// the median of the repetitions when run with --benchmark_repetitions=N, else
// the one run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                times[name] = r.GetAdjustedCPUTime();
                fromMedian.insert(name);
            } else if (r.run_type == Run::RT_Iteration && !fromMedian.count(name)) {
                times[name] = r.GetAdjustedCPUTime();  // replaced by the median when one follows
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::set<std::string> fromMedian;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    P();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.times;
    auto find = [&](const std::string& name) {
        auto it = t.find(name);
        return it == t.end() ? 0.0 : it->second;
    };
    const double memcpyTime = find("BM_Memcpy"), sdl = find("BM_SdlAlphaBlit");
    std::printf(
        "\nRatios of CPU time per frame (%s) to a memcpy of one 800x600x4 frame; alpha blit also "
        "against SDL:\n",
        reporter.fromMedian.empty() ? "one run each" : "median of the repetitions");
    for (const auto& [name, time] : t) {
        if (memcpyTime > 0)
            std::printf("  %-32s %7.3f ms  %6.2f x memcpy", name.c_str(), time / 1e6,
                        time / memcpyTime);
        if (name == "BM_Blit/fast:1/mode:2" && sdl > 0)
            std::printf("   SDL is %.1f x slower", sdl / time);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
