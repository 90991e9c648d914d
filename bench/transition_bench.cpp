// One frame of the heavier transitions and effects at 800 x 600 in the
// display format (8888): the time a transition task takes in its pass.
// The goal is under 3 ms per frame for each (a tenth of the frame budget).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/ListenerList.h"
#include "core/ResourceSource.h"
#include "core/TaskManager.h"
#include "gfx/EffectTables.h"
#include "scene/Effect.h"
#include "scene/TransitionSet.h"

namespace {

constexpr int kW = 800, kH = 600;

// An in-memory picture archive holding one grey rule picture.
class RuleSource : public IResourceSource {
public:
    // Builds a complete uncompressed 24-bit bitmap in memory: 14 bytes of file header, 40 of info
    // header, then the pixels from byte 54. GetSize and Read then serve these bytes unchanged, so
    // nothing is read from disk.
    RuleSource() {
        // Bitmap rows must fill a multiple of 4 bytes. 800 * 3 = 2400 already does, so no rounding
        // is done here; a width that is not a multiple of 4 would need padding.
        const int row = kW * 3;
        m_File.assign(54 + static_cast<std::size_t>(row) * kH, 0);
        // Header numbers are stored low byte first whatever the host's byte order, so the value is
        // shifted out one byte at a time.
        auto put32 = [this](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) m_File[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        m_File[0] = 'B', m_File[1] = 'M';
        put32(2, static_cast<std::uint32_t>(m_File.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, kW);
        put32(22, kH);
        m_File[26] = 1;
        m_File[28] = 24;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The three channels get the same value, which makes the pixel grey. The sum wraps
                // at 256: x = 100, y = 10 gives 730, stored as 218.
                const std::uint8_t v = static_cast<std::uint8_t>((x * 7 + y * 3) & 255);
                std::uint8_t* p = &m_File[54 + static_cast<std::size_t>(y) * row + x * 3];
                p[0] = p[1] = p[2] = v;
            }
    }
    int GetSize(const char* name, std::uint32_t& out) override {
        out = std::string(name) == "rule" ? static_cast<std::uint32_t>(m_File.size()) : 0;
        return out != 0;
    }
    // Copies the whole file without knowing the buffer's size, so the caller must supply at least
    // as many bytes as GetSize reported.
    int Read(const char* name, void* buffer) override {
        if (std::string(name) != "rule") return 0;
        std::copy(m_File.begin(), m_File.end(), static_cast<std::uint8_t*>(buffer));
        return 1;
    }

private:
    std::vector<std::uint8_t> m_File;
};

// The world shared by the benchmarks here. Members are built in declaration order, so set must
// stay above effects, which is constructed from it. The clock callback holds this object's
// address, so a Stage must not be copied or moved once built.
struct Stage {
    CTaskManager tasks;
    CEffectTables tables;
    RuleSource rules;
    TransitionSet set{kW, kH};
    EffectSet effects{set};
    CDirectDrawSurface dest, before, after;
    TaskLink waiter;
    std::uint32_t now = 0;

    Stage() {
        tables.Build(kW, kH);
        TransitionEnv& env = set.Env();
        env.tasks = &tasks;
        // Reads now on each call, so assigning to now is all it takes to move time for the tasks.
        env.clock = [this] { return now; };
        env.tables = &tables;
        env.pictures = &rules;
        for (CDirectDrawSurface* s : {&dest, &before, &after}) if (s->Create(kW, kH, 2048, 8888) != 0) std::abort();
        // The fixed seed gives the same noise in each run, which keeps timings comparable.
        std::mt19937 rng(11);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                before.SetPixel(x, y, static_cast<std::uint32_t>(rng()) & 0xFFFFFF);
                // A colour ramp whose channels carry into each other; the mask drops what passes
                // 24 bits. x = 1, y = 1 gives 0x040404.
                after.SetPixel(x, y, static_cast<std::uint32_t>(x * 0x010203 + y * 0x030201) & 0xFFFFFF);
            }
        waiter.Clear();
    }
};

Stage& S() {
    // Built on first use and kept until exit, so the clock and the task manager carry over from
    // one benchmark to the next.
    static Stage s;
    return s;
}

TransitionParams Params(const std::vector<std::string>& texts) {
    TransitionParams p;
    // Keeps text and value parallel, one entry in each per parameter. Words that are not numbers
    // become 0: "Circle", "Inside", "100000" give the values 0, 0, 100000.
    for (const std::string& t : texts) {
        p.text.push_back(t);
        p.value.push_back(std::atoi(t.c_str()));
    }
    return p;
}

// Runs frames of a started task at times moving through [from, from + span).
void RunFrames(benchmark::State& state, CTransition* task, std::uint32_t from, std::uint32_t span) {
    Stage& s = S();
    // The clock does not restart between benchmarks, so the frame times are offsets from its value
    // when this task was started.
    const std::uint32_t start = s.now;
    std::uint32_t i = 0;
    for (auto _ : state) {
        // The remainder keeps the offset below from + span however many iterations the library
        // asks for. With 10000 and 40000 it runs from 10000 to 49999, then jumps back to 10000.
        s.now = start + from + (i++ % span);
        s.tasks.RunPass(0);
        benchmark::ClobberMemory();
    }
    // Must come before Abort, while IsActive still tells whether the task lasted through the timed
    // loop. If it had ended early, the average would include passes without it.
    if (!task->IsActive()) state.SkipWithError("the transition ended during the run");
    task->Abort();
    s.tasks.RunFrame();
}

void Transition(benchmark::State& state, const std::vector<std::string>& params, std::uint32_t from,
                std::uint32_t span) {
    Stage& s = S();
    // Nothing has been timed yet if the start is refused, so the benchmark is marked as skipped
    // and the loop is never entered. On success the first parameter is also the name under which
    // Find looks up the task.
    if (s.set.Start(Params(params), &s.dest, &s.before, &s.after, 1, &s.waiter) != 1) {
        state.SkipWithError("not started");
        return;
    }
    RunFrames(state, s.set.Find(params[0]), from, span);
}

void BM_Circle(benchmark::State& state) { Transition(state, {"Circle", "Inside", "100000"}, 10000, 40000); }
void BM_Whirl(benchmark::State& state) { Transition(state, {"Whirl", "100000"}, 10000, 40000); }
void BM_Water(benchmark::State& state) { Transition(state, {"Water", "100000"}, 10000, 40000); }
void BM_Raster(benchmark::State& state) { Transition(state, {"Raster", "300000"}, 10000, 40000); }
void BM_Zoom(benchmark::State& state) { Transition(state, {"Zoom", "256", "1024", "100000"}, 10000, 40000); }
void BM_ZoomR(benchmark::State& state) { Transition(state, {"ZoomR", "256", "1024", "100000"}, 10000, 40000); }
// "rule" is the one name RuleSource answers to, so the two must be changed together.
void BM_ImageCross(benchmark::State& state) { Transition(state, {"ImageCross", "100000", "rule"}, 10000, 60000); }
void BM_NoiseC(benchmark::State& state) { Transition(state, {"NoiseC", "100000"}, 10000, 30000); }

void BM_Blur(benchmark::State& state) {
    Stage& s = S();
    // Effects start through their own set and take one source picture here, hence the null in
    // place of the second. The timing loop is the same as for the transitions.
    if (s.effects.Run(Params({"Blur", "on", "1024", "2048", "128", "100000"}), &s.dest, &s.before, nullptr, true,
                      &s.waiter) != 1) {
        state.SkipWithError("not started");
        return;
    }
    RunFrames(state, s.effects.Find("Blur"), 10000, 40000);
}

}  // namespace

BENCHMARK(BM_Circle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Whirl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Water)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageCross)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseC)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
