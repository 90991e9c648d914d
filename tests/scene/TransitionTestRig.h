// A small stage for transition and effect tests: a task list, a listener
// list, a hand-driven clock, 64 x 48 before and after pictures and the
// tables for that screen size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/ListenerList.h"
#include "core/TaskManager.h"
#include "gfx/EffectTables.h"
#include "gfx/GfxTestUtil.h"
#include "scene/TransitionSet.h"

namespace transition_test {

constexpr int kW = 64, kH = 48;
constexpr std::uint32_t kBefore = 0x102030, kAfter = 0xE0C0A0;

struct Rig {
    CTaskManager tasks;
    ListenerList listeners;
    CEffectTables tables;
    gfxtest::MemorySource pictures, pictures2;
    TransitionSet set{kW, kH};
    CDirectDrawSurface dest, before, after;
    TaskLink waiter;
    std::uint32_t now = 1000;  // any start; only differences count
    int running = 0;
    int runningSets = 0;
    std::vector<std::string> seen, committed;
    std::vector<std::pair<int, int>> views;

    explicit Rig(int format = gfx::kFormat8888) {
        tables.Build(kW, kH);
        TransitionEnv& env = set.Env();
        env.tasks = &tasks;
        env.listeners = &listeners;
        env.setRunning = [this](int v) {
            running = v;
            ++runningSets;
        };
        env.clock = [this] { return now; };
        env.tables = &tables;
        env.pictures = &pictures;
        env.pictures2 = &pictures2;
        env.markSeen = [this](const char* n) { seen.emplace_back(n); };
        env.commitInstant = [this](const char* n) { committed.emplace_back(n); };
        env.setView = [this](int x, int y) { views.emplace_back(x, y); };
        for (CDirectDrawSurface* s : {&dest, &before, &after}) EXPECT_EQ(s->Create(kW, kH, 2048, format), 0);
        Fill(before, kBefore);
        Fill(after, kAfter);
        Fill(dest, 0x000000);
        waiter.Clear();
    }

    static void Fill(CDirectDrawSurface& s, std::uint32_t rgb) {
        s.Fill(0, 0, s.Width(), s.Height(), (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    }

    int Start(std::initializer_list<std::string> params, int skippable = 1, int divisor = 1) {
        TransitionParams p = TransitionParams::FromTexts(params);
        p.divisor = divisor;
        return set.Start(p, &dest, &before, &after, skippable, &waiter);
    }
    // Sets the clock to `t` ms after the start and runs one frame.
    void At(std::uint32_t t) {
        now = startTime + t;
        tasks.RunFrame();
    }
    // Remember the clock at Start (call right after Start).
    void MarkStart() { startTime = now; }

    bool InList(const CTask* t) const { return tasks.Contains(t) != 0; }
    // Reset raised for the waiter; clears it so a second raise is seen apart.
    int TakeReset() {
        const int r = waiter.m_Reset;
        waiter.m_Reset = 0;
        return r;
    }
    void Click() { listeners.Dispatch(nullptr, WM_LBUTTONUP, 0, 0); }
    void Key(UINT message, WPARAM key) { listeners.Dispatch(nullptr, message, key, 0); }

    std::uint32_t startTime = 1000;
};

// Channel-wise mix the way the 32-bit blends do it: InvMul(base) + Mul(over).
inline std::uint32_t Mix(std::uint32_t base, std::uint32_t over, int a) {
    std::uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const int b = (base >> sh) & 255, o = (over >> sh) & 255;
        const int v = (b - b * a / 255) + o * a / 255;
        out |= static_cast<std::uint32_t>(v) << sh;
    }
    return out;
}

inline bool AllPixels(const CDirectDrawSurface& s, std::uint32_t rgb) {
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.GetPixel(x, y) != rgb) return false;
    return true;
}

}  // namespace transition_test
