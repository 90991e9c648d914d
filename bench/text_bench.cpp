// Laying out and rendering one full message-window page: 3 lines of 24
// double-byte characters with ruby, anti-aliased and outlined, 22 x 22 cells,
// into an 800 x 600 text canvas. Warm: every glyph already in the font
// service's cache (what re-rendering a page costs). Cold: the cache emptied
// before each page, so each glyph goes through FreeType (and every styled
// glyph is made again). Shadow: the warm page with shadow and bold on, each
// character drawn twice, the second pass composited over the first.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "gfx/DirectDrawSurface.h"
#include "platform/Encoding.h"
#include "platform/Font.h"
#include "save/SystemData.h"
#include "save/ScenarioState.h"
#include "text/MessageWindow.h"
#include "text/TextRenderer.h"

namespace {

struct PageFixture {
    CTextRenderer tr;
    std::unique_ptr<SystemData> sys = std::make_unique<SystemData>();
    std::unique_ptr<ScenarioState> st = std::make_unique<ScenarioState>();
    CMessageWindow mw;
    std::string line = Sjis("春の夜の月が静かに街を照らしていた。遠くで鐘の音が響く中、");
    std::string line2 = Sjis("ひよりは窓辺に座って、まだ知らない明日のことを考えていた。");
    std::string line3 = Sjis("物語はここから始まる。そう信じて、彼女は小さく笑った。");

    explicit PageFixture(bool shadow = false) {
        tr.Init();
        std::memset(sys.get(), 0, sizeof(SystemData));
        std::strcpy(sys->m_FontFace, Sjis("ＭＳ ゴシック").c_str());
        sys->m_AntiAlias = 1;
        sys->m_Outline = 1;
        sys->m_Shadow = shadow ? 1 : 0;
        sys->m_Bold = shadow ? 1 : 0;
        std::memset(st.get(), 0, sizeof(ScenarioState));
        CMessageWindow::Services s;
        s.renderer = &tr;
        s.system = sys.get();
        s.format = 8888;
        mw.Init(s);
        mw.NewGame(*st);
    }
    void Ruby(const char* utf8, int bytes) {
        WindowTextRecord& rec = st->windows[0];
        RubySource& rs = rec.rubySources[rec.rubySourceCount++];
        rs.firstChar = rec.charCount;
        std::strcpy(rs.text, Sjis(utf8).c_str());
        rs.baseBytes = bytes;
    }
    void Page() {
        WindowTextRecord& rec = st->windows[0];
        rec.charCount = 0;
        rec.rubySourceCount = 0;
        Ruby("はる", 2);
        mw.AppendText(*st, 0, line.substr(0, 48));
        Ruby("しず", 4);
        mw.AppendText(*st, 0, line2.substr(0, 48));
        Ruby("ものがたり", 4);
        mw.AppendText(*st, 0, line3.substr(0, 48));
        mw.Render(mw.LayerPicture(CMessageWindow::kTextLayer), rec, 0, 0, true, false);
    }
};

void BM_PageWarmCache(benchmark::State& state) {
    PageFixture f;
    f.Page();
    const auto before = platform::FontService::Instance().RenderCount();
    for (auto _ : state) {
        f.Page();
        benchmark::ClobberMemory();
    }
    state.counters["freetype_calls"] =
        static_cast<double>(platform::FontService::Instance().RenderCount() - before);
    state.counters["glyph_maps"] = static_cast<double>(f.tr.GlyphMapCount());
    state.counters["glyph_map_bytes"] = static_cast<double>(f.tr.GlyphMapBytes());
}
BENCHMARK(BM_PageWarmCache)->Unit(benchmark::kMicrosecond);

void BM_PageWarmCacheShadow(benchmark::State& state) {
    PageFixture f(true);
    f.Page();
    for (auto _ : state) {
        f.Page();
        benchmark::ClobberMemory();
    }
    state.counters["glyph_maps"] = static_cast<double>(f.tr.GlyphMapCount());
    state.counters["glyph_map_bytes"] = static_cast<double>(f.tr.GlyphMapBytes());
}
BENCHMARK(BM_PageWarmCacheShadow)->Unit(benchmark::kMicrosecond);

void BM_PageColdCache(benchmark::State& state) {
    PageFixture f;
    for (auto _ : state) {
        platform::FontService::Instance().ClearGlyphCache();
        f.Page();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PageColdCache)->Unit(benchmark::kMicrosecond);

// One glyph through FreeType (1 bit, 44 pixels: the doubled 22 cell).
void BM_GlyphFreeType(benchmark::State& state) {
    auto& fs = platform::FontService::Instance();
    const std::string face = Sjis("ＭＳ ゴシック"), ch = Sjis("漢");
    for (auto _ : state) {
        fs.ClearGlyphCache();
        benchmark::DoNotOptimize(fs.Glyph(face, 44, 0, ch));
    }
}
BENCHMARK(BM_GlyphFreeType)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
