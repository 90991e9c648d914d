// The whole-game check over a 2 MB script set held in memory: 40 scripts of
// about 52 KB each (Shift-JIS) with speakers, voices, pictures, jumps, conditions,
// choices and pages, every name present in its archive, checked with the
// message window's own page layout. Reports the bytes checked per second.
#include <benchmark/benchmark.h>

#include <string>

#include "app/GameCheckRun.h"
#include "platform/Encoding.h"
#include "script/GameCheck.h"
#include "support/MemorySource.h"

namespace {

// input keeps the addresses of the sibling archives, so a BigGame has to stay where it was built:
// a copy's input would still point into the original.
struct BigGame {
    MemorySource scripts, pict, pict2, bgm, se, voice;
    GameCheckInput input;
    std::size_t bytes = 0;

    static std::vector<std::uint8_t> Sjis(const std::string& utf8) {
        const std::string s = platform::Sjis(utf8);
        return {s.begin(), s.end()};
    }

    BigGame() {
        scripts.Add("num.csv", Sjis("name,initial,min,max\r\nflag,0,0,1\r\ncount,0,0,99\r\n"));
        scripts.Add("name.csv", Sjis("red,green,blue,name\n255,200,200,ひより\n200,200,255,蓮\n"));
        for (int i = 0; i < 20; ++i) {
            pict.Add("bg" + std::to_string(i) + ".bmp", {});
            pict2.Add("chr" + std::to_string(i) + ".bmp", {});
            bgm.Add(std::to_string(i) + ".ogg", {});
            se.Add("se" + std::to_string(i) + ".wav", {});
        }
        for (int s = 0; s < 40; ++s) {
            std::string text;
            int n = 0;
            // The limit counts UTF-8 bytes, 61440 of them, while the bytes member counts
            // Shift-JIS. A kana or kanji takes 3 bytes in the first and 2 in the second, so the
            // stored script comes out smaller than the limit.
            while (text.size() < 60 * 1024) {
                // k cycles through the 20 pictures and tunes made above, so block 37 uses
                // bg17.bmp. v is unique to a script and block (3_12 for block 12 of script 3), and
                // its voice is added in the same pass that names it.
                const std::string k = std::to_string(n % 20);
                const std::string v = std::to_string(s) + "_" + std::to_string(n);
                voice.Add("v" + v + ".ogg", {});
                text += "[l" + std::to_string(n) + "]\r\n<BgSet bg" + k +
                        ".bmp>\r\n<ChrSet 0, chr" + k +
                        ".bmp>\r\n<UpDate Fade, 500>\r\n<SndPlay bgm01, " + k + ".ogg, LOOP>\r\n";
                text += n % 2 ? "【ひより】\r\n" : "【蓮】\r\n";
                text += "<SndPlay voice01, v" + v + ".ogg>\r\n";
                text +=
                    "「月が、きれいだね。明日もまた、ここで会えるかな？」<KW>\r\n<WinClear>\r\n";
                text +=
                    "<WinRubi 月見, "
                    "つきみ>の夜は、<CR>\r\n静かに更けていく。<KW>\r\n<WinClear>\r\n";
                text += "<Add count, 1>\r\n<If l" + std::to_string(n) +
                        ", (count>=99), &, flag==1>\r\n";
                // Blocks 9, 19, 29 and so on get a choice and a jump. l0 and l1 exist by then, and
                // the modulo sends script 39 to s0.txt instead of a missing s40.txt.
                if (n % 10 == 9) {
                    text += "<SltAdd 0, l0, 行く>\r\n<SltAdd 1, l1, 行かない>\r\n<SltRun>\r\n";
                    text += "<Jump l0, s" + std::to_string((s + 1) % 40) + ".txt>\r\n";
                }
                ++n;
            }
            text += "#\r\n";
            const std::vector<std::uint8_t> b = Sjis(text);
            bytes += b.size();
            scripts.Add("s" + std::to_string(s) + ".txt", b);
        }
        input.scripts = &scripts;
        for (const auto& m : scripts.members) input.scriptNames.push_back(m.first);
        input.pictures = &pict;
        input.pictures2 = &pict2;
        input.bgm = &bgm;
        input.se = &se;
        input.voice = &voice;
        input.layoutPage = MessageWindowPageLayout();
    }
};

void BM_CheckTwoMegabytes(benchmark::State& state) {
    // Static because the library may call this function several times while it settles on an
    // iteration count; the game is built once, before the timed loop.
    static BigGame game;
    int findings = 0;
    for (auto _ : state) {
        const GameCheckResult r = CheckGame(game.input);
        findings = static_cast<int>(r.findings.size());
        benchmark::DoNotOptimize(findings);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(game.bytes));
    state.counters["MB"] = static_cast<double>(game.bytes) / (1024.0 * 1024.0);
    state.counters["findings"] = findings;
    if (findings > 0) {
        // The loop's results are gone by now, so the check runs once more, untimed, to get the
        // first finding's text. SkipWithError then marks the run as failed.
        const GameCheckResult r = CheckGame(game.input);
        state.SkipWithError(
            ("the generated game should check clean: " + r.findings[0].Line()).c_str());
    }
}
BENCHMARK(BM_CheckTwoMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
