// Building and drawing a full backlog screen: five pages of three lines of
// 24 double-byte characters, each with a speaker name, rendered anti-aliased
// and outlined into their 648 x 120 canvases and drawn with the background,
// voice buttons and scroll bar onto an 800 x 600 back buffer (what one
// scroll of the backlog costs). The glyph cache is warm, as it is after the
// first page. Target: under 2 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/TaskManager.h"
#include "gfx/DirectDrawSurface.h"
#include "platform/Encoding.h"
#include "save/ScenarioState.h"
#include "save/SystemData.h"
#include "screens/History.h"
#include "text/MessageLayout.h"
#include "text/MessageWindow.h"
#include "text/TextRenderer.h"

namespace {

struct BacklogFixture {
    CTextRenderer tr;
    std::unique_ptr<SystemData> sys = std::make_unique<SystemData>();
    std::unique_ptr<ScenarioState> st = std::make_unique<ScenarioState>();
    CMessageWindow mw;
    CTaskManager tasks;
    CDirectDrawSurface back, scene;
    std::unique_ptr<CHistory> history;

    BacklogFixture() {
        tr.Init();
        std::memset(sys.get(), 0, sizeof(SystemData));
        std::strcpy(sys->m_FontFace, Sjis("ＭＳ ゴシック").c_str());
        sys->m_AntiAlias = 1;
        sys->m_Outline = 1;
        std::memset(st.get(), 0, sizeof(ScenarioState));
        CMessageWindow::Services s;
        s.renderer = &tr;
        s.system = sys.get();
        s.format = 8888;
        mw.Init(s);
        mw.NewGame(*st);
        if (back.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, 8888) != 0 ||
            scene.Create(800, 600, CDirectDrawSurface::kCapsSystemMemory, 8888) != 0)
            std::abort();
        scene.Fill(0, 0, 800, 600, 40, 60, 90);
        ScreenServices sv;
        sv.tasks = &tasks;
        sv.backBuffer = &back;
        sv.system = sys.get();
        history = std::make_unique<CHistory>(sv);
        CHistory::Links links;
        links.window = &mw;
        links.text = &tr;
        links.scene = &scene;
        history->SetLinks(std::move(links));
        const std::string lines[] = {
            Sjis("春の夜の月が静かに街を照らしていた。遠くで鐘の音が響く中、"),
            Sjis("ひよりは窓辺に座って、まだ知らない明日のことを考えていた。"),
            Sjis("物語はここから始まる。そう信じて、彼女は小さく笑った。")};
        for (int page = 0; page < 10; ++page) {
            WindowTextRecord& rec = st->windows[0];
            std::memset(&rec, 0, sizeof(rec));
            rec.speakerIndex = -1;
            std::strcpy(rec.speakerName, Sjis("ひより").c_str());
            std::strcpy(rec.voices[0], "hiyori_001.ogg");
            for (const std::string& l : lines)
                text::AppendChars(rec, st->styles[0], l.substr(0, 48), nullptr, nullptr);
            history->Ring().Capture(*st, 0);
        }
        if (!history->Open(0, nullptr)) std::abort();
        history->BuildPages();  // the glyph maps are made once
    }
};

void BM_BacklogBuildAndDraw(benchmark::State& state) {
    BacklogFixture f;
    for (auto _ : state) {
        f.history->BuildPages();
        f.history->Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BacklogBuildAndDraw)->Unit(benchmark::kMicrosecond);

// Drawing alone (a hover change redraws without building the pages).
void BM_BacklogDraw(benchmark::State& state) {
    BacklogFixture f;
    for (auto _ : state) {
        f.history->Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BacklogDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
