// One frame of weather at 800 x 600 in the display format (8888): the game
// screen copied to the back buffer, then the particles moved and drawn, 300
// of each kind. BM_FrameCopy is the copy alone, so the weather's own cost is
// the difference. The goal is under 2 ms for rain, snow and leaves together.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/ResourceSource.h"
#include "core/TaskManager.h"
#include "gfx/DirectDrawManager.h"
#include "gfx/EffectTables.h"
#include "scene/Weather.h"

namespace {

constexpr int kW = 800, kH = 600;

// A 24-bit bitmap file; pixel(x, y) gives 0x00RRGGBB top-down.
template <class Fn>
std::vector<std::uint8_t> Bmp(int w, int h, Fn pixel) {
    // Rounds the row up to the multiple of 4 bytes that the bitmap format requires: a width of 16
    // gives 48, a width of 17 gives 51 rounded to 52.
    const int row = (w * 3 + 3) & ~3;
    std::vector<std::uint8_t> f(54 + static_cast<std::size_t>(row) * h, 0);
    auto put32 = [&f](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, static_cast<std::uint32_t>(f.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    f[26] = 1;
    f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixel(x, y);
            // A positive height in the header means the rows are stored bottom-up, so the top row
            // y = 0 goes into the last row of the file. The channels then follow in blue, green,
            // red order.
            std::uint8_t* d = &f[54 + static_cast<std::size_t>(h - 1 - y) * row + x * 3];
            d[0] = p & 0xFF, d[1] = (p >> 8) & 0xFF, d[2] = (p >> 16) & 0xFF;
        }
    return f;
}

// Picture members drawn by formula when the object is built and looked up by exact name: one snow
// picture, and one strip of frames for each leaf geometry.
class Pictures : public IResourceSource {
  public:
    Pictures() {
        m_Files["yuki.bmp"] = Bmp(16, 16, [](int x, int y) {
            // A round spot, brightest at (8, 8) and fading with the squared distance. The limit of
            // 64 keeps the value from going negative: d = 63 still gives 255 - 252 = 3, and from
            // 64 on it is 0.
            const int d = (x - 8) * (x - 8) + (y - 8) * (y - 8);
            const std::uint32_t v = d < 64 ? static_cast<std::uint32_t>(255 - d * 4) : 0;
            return v * 0x010101u;
        });
        for (int i = 0; i < CLeafEffect::kPictures; ++i) {
            // The pixel function holds g by reference, which is enough because Bmp finishes
            // calling it before it returns.
            const CLeafEffect::FrameGeometry& g = CLeafEffect::Geometry(i);
            m_Files[g.picture] = Bmp(g.width * g.frames, g.height, [&g](int x, int y) {
                // The remainder restarts x in each frame of the strip, so the frames all show the
                // same centred shape.
                const int fx = x % g.width - g.width / 2, fy = y - g.height / 2;
                // An ellipse filling the frame, tested in whole numbers by multiplying out the
                // divisions. In a 16 x 16 frame with fy = 0, fx = 7 gives 3136 < 4096 and is
                // inside, while fx = -8 gives 4096 and is outside.
                const bool in =
                    fx * fx * g.height * g.height / 4 + fy * fy * g.width * g.width / 4 <
                    g.width * g.width * g.height * g.height / 16;
                return in ? 0xF0A0C0u : 0x00FF00u;
            });
        }
    }
    int GetSize(const char* name, std::uint32_t& out) override {
        auto it = m_Files.find(name);
        out = it == m_Files.end() ? 0 : static_cast<std::uint32_t>(it->second.size());
        return it != m_Files.end();
    }
    int Read(const char* name, void* buffer) override {
        auto it = m_Files.find(name);
        if (it == m_Files.end()) return 0;
        std::copy(it->second.begin(), it->second.end(), static_cast<std::uint8_t*>(buffer));
        return 1;
    }

  private:
    std::map<std::string, std::vector<std::uint8_t>> m_Files;
};

// Holds what the weather works on for the whole run. The clock and random callbacks keep this
// object's address, so it must stay where it was built, as the static in S() does.
struct Stage {
    CTaskManager tasks;
    Pictures pictures;
    CDirectDrawSurface back, screen, mask;
    CWeatherSet weather;
    std::uint32_t now = 0;
    std::uint32_t seed = 5;

    Stage() {
        DirectDrawManager().SetFormat(8888);
        EffectTables().Build(kW, kH);
        for (CDirectDrawSurface* s : {&back, &screen, &mask})
            if (s->Create(kW, kH, 2048, 8888) != 0) std::abort();
        std::mt19937 rng(3);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                screen.SetPixel(x, y, static_cast<std::uint32_t>(rng()) & 0x7F7F7F);
        // A window frame: the lower third hides distant particles.
        mask.Alpha().FillRect(0, 400, kW, 200, 255);
        WeatherEnv env;
        env.tasks = &tasks;
        env.dest = &back;
        env.mask = &mask;
        env.pictures = &pictures;
        env.clock = [this] { return now; };
        env.random = [this] {
            // A linear congruential step in unsigned arithmetic, where wrapping at 32 bits is
            // intended. The result uses the higher bits and lies in 0 to 32767: the starting seed
            // 5 gives 18655 first.
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) & 0x7FFF);
        };
        weather.Bind(env);
    }
};

Stage& S() {
    static Stage s;
    return s;
}

void Frame(Stage& s) {
    // Copying the full screen also wipes the particles drawn in the previous frame, so it has to
    // come before the task pass.
    s.back.Blit(0, 0, kW, kH, s.screen, 0, 0, 0);
    s.tasks.RunPass(0);
    // Time moves by a fixed step instead of the real clock, so the movement does not depend on how
    // fast the machine runs.
    s.now += 34;
    benchmark::ClobberMemory();
}

// Starts the chosen effects with 300 particles each, lets them fall into
// view, then times frames.
void Weather(benchmark::State& state, bool rain, bool snow, bool leaf) {
    Stage& s = S();
    // The stage outlives each benchmark, so effects left from an earlier one are stopped before
    // new ones start.
    s.weather.StopAll();
    const WeatherVec camera{0, 0, -5};
    // The casts give the three effects one common pointer type, which the braced list needs.
    for (CWeatherEffect* e : {static_cast<CWeatherEffect*>(&s.weather.Rain()),
                              static_cast<CWeatherEffect*>(&s.weather.Snow()),
                              static_cast<CWeatherEffect*>(&s.weather.Leaf())})
        e->SetCameraPosition(camera);
    s.weather.Leaf().SetWind({0.0004f, 0, 0});
    if (rain) s.weather.Rain().Start(300, 0);
    if (snow) s.weather.Snow().Start(300, 0);
    if (leaf) s.weather.Leaf().Start(300, 4);
    // These frames lie outside the timed loop and move the clock on by 600 * 34 = 20400, so the
    // measured frames start with the effects already under way.
    for (int i = 0; i < 600; ++i) Frame(s);
    for (auto _ : state) Frame(s);
    s.weather.StopAll();
}

// With no effect started, Frame still makes the copy and runs the task pass. That is the baseline
// to subtract from the other results.
void BM_FrameCopy(benchmark::State& state) { Weather(state, false, false, false); }
void BM_Rain300(benchmark::State& state) { Weather(state, true, false, false); }
void BM_Snow300(benchmark::State& state) { Weather(state, false, true, false); }
void BM_Leaf300(benchmark::State& state) { Weather(state, false, false, true); }
void BM_AllThree300(benchmark::State& state) { Weather(state, true, true, true); }

}  // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rain300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snow300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Leaf300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllThree300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
