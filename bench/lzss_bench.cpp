// Speed of LZSS decoding on a 20 MB mix of 24-bit pictures and Shift-JIS
// script text, against a textbook ring-buffer decoder, the library's own
// byte-by-byte reference decoder and memcpy of the same output. Bytes per
// second are output bytes; the ratios are printed after the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "MedianReporter.h"
#include "res/Lzss.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A character sprite: colour-key green around a figure of shaded areas.
Bytes Sprite(int w, int h, std::mt19937& rng) {
    Bytes px;
    px.reserve(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        // The figure's edges wander from row to row, so neighbouring rows do not line up exactly:
        // with w = 400, row 0 spans 100 to 300 and row 40 spans 103 to 283.
        int left = w / 4 + (y % 37), right = 3 * w / 4 - (y % 23);
        for (int x = 0; x < w; ++x) {
            if (x < left || x >= right) {
                px.insert(px.end(), {0, 255, 0});
            } else {
                // Bands 12 pixels wide and 16 rows high cycle through five shades: 30 pixels in on
                // row 20 gives (2 + 1) % 5 = 3, so the first byte is 210 to 212 with the noise.
                int shade = ((x - left) / 12 + y / 16) % 5;
                std::uint8_t n = static_cast<std::uint8_t>(rng() % 3);
                px.insert(px.end(), {static_cast<std::uint8_t>(180 + shade * 10 + n),
                                     static_cast<std::uint8_t>(150 + shade * 8),
                                     static_cast<std::uint8_t>(140 + shade * 6)});
            }
        }
    }
    return px;
}

// A background: gradients with fine noise (compresses poorly, mostly literals).
Bytes Background(int w, int h, std::mt19937& rng) {
    Bytes px;
    px.reserve(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t n = static_cast<std::uint8_t>(rng() % 4);
            // At 800 x 600 the largest values are 199 + 3, 199 + 3 and 1398 / 6 = 233, so the
            // casts lose nothing. A bigger picture could pass 255 and wrap.
            px.insert(px.end(),
                      {static_cast<std::uint8_t>(x / 4 + n), static_cast<std::uint8_t>(y / 3 + n),
                       static_cast<std::uint8_t>((x + y) / 6)});
        }
    return px;
}

Bytes ScriptText(std::size_t size, std::mt19937& rng) {
    // Shift-JIS lines of a scenario: speaker names, text, commands.
    const char* lines[] = {
        "\x81\x79\x8e\xe5\x90\x6c\x8c\xf6\x81\x7a\r\n",
        "\x81\x75\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41\x8d\xa1\x93\xfa\x82\xe0\x82\xa2"
        "\x82\xa2\x93\x56\x8b\x43\x82\xbe\x82\xcb\x81\x76\r\n",
        "KW\r\n",
        "BG(bg012a,0,0)\r\n",
        "CH(2,ch03_smile,400,0)\r\n",
        "VOICE(voice01,v_0123)\r\n",
        "\x94\xde\x8f\x97\x82\xcd\x8f\xad\x82\xb5\x8d\xa2\x82\xc1\x82\xbd\x82\xe6\x82\xa4\x82\xc9"
        "\x8f\xce\x82\xc1\x82\xbd\x81\x42\r\n",
        "UpDate(1,500)\r\n"};
    Bytes out;
    while (out.size() < size) {
        // The 8 has to equal the number of entries in lines.
        const char* l = lines[rng() % 8];
        out.insert(out.end(), l, l + std::strlen(l));
    }
    out.resize(size);
    return out;
}

// plain[i] and packed[i] belong together, and i % 4 tells the kind: 0 background, 1 and 2 sprites,
// 3 text. BM_LzssDecode picks its inputs by that rule, so a change to the cycle has to be made in
// both places.
struct Corpus {
    std::vector<Bytes> plain;
    std::vector<Bytes> packed;
    std::size_t total = 0;
    Corpus() {
        std::mt19937 rng(2024);
        // One round of four adds 1440000 + 720000 + 450000 + 300000 = 2910000 bytes. Six rounds
        // make 17460000, and three more pieces reach 20070000, so the corpus ends with 27 entries.
        while (total < 20u * 1000 * 1000) {
            Bytes b;
            switch (plain.size() % 4) {
                case 0:
                    b = Background(800, 600, rng);
                    break;
                case 1:
                    b = Sprite(400, 600, rng);
                    break;
                case 2:
                    b = Sprite(300, 500, rng);
                    break;
                default:
                    b = ScriptText(300 * 1000, rng);
                    break;
            }
            // The size and the encoding are taken before the move, which leaves b without its
            // data.
            total += b.size();
            packed.push_back(lzss::Encode(b.data(), b.size()));
            plain.push_back(std::move(b));
        }
    }
};

const Corpus& Data() {
    static Corpus c;
    return c;
}

// Argument: 0 = the whole mix, 1 = backgrounds, 2 = sprites, 3 = text only.
void BM_LzssDecode(benchmark::State& state) {
    const Corpus& c = Data();
    const int kind = static_cast<int>(state.range(0));
    auto used = [&](std::size_t i) {
        if (kind == 0) return true;
        std::size_t k = i % 4;
        return kind == 1 ? k == 0 : kind == 2 ? (k == 1 || k == 2) : k == 3;
    };
    std::vector<Bytes> out;
    std::size_t total = 0, packed = 0;
    for (std::size_t i = 0; i < c.plain.size(); ++i) {
        // out gets a buffer for each index, used or not, so that it lines up with plain and
        // packed; the totals count just the chosen kind. Allocation stays outside the timing.
        out.emplace_back(c.plain[i].size());
        if (used(i)) {
            total += c.plain[i].size();
            packed += c.packed[i].size();
        }
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < c.plain.size(); ++i)
            if (used(i))
                lzss::Decode(c.packed[i].data(), c.packed[i].size(), out[i].data(), out[i].size());
        benchmark::ClobberMemory();
    }
    for (std::size_t i = 0; i < c.plain.size(); ++i)
        if (used(i) && out[i] != c.plain[i]) state.SkipWithError("decoded data differs");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(total));
    state.counters["ratio"] = double(packed) / double(total);
}

void BM_LzssDecodeReference(benchmark::State& state) {
    const Corpus& c = Data();
    std::vector<Bytes> out;
    for (const auto& p : c.plain) out.emplace_back(p.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < c.plain.size(); ++i)
            lzss::DecodeReference(c.packed[i].data(), c.packed[i].size(), out[i].data(),
                                  out[i].size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(c.total));
}

// The decoder as textbooks give it: a 4096-byte ring written as the output
// is produced, matches read back from the ring one byte at a time, the flag
// byte's bits counted with a marker in bit 8.
std::size_t TextbookDecode(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out,
                           std::size_t outSize) {
    // F is the longest match: a length nibble of 15 plus Threshold gives 17, and the k <= j loop
    // copies 18. The shortest is 3. Writing starts at N - F = 4078, and a match pointing at a part
    // of the ring not yet written reads zeros.
    constexpr unsigned N = 4096, F = 18, Threshold = 2;
    std::uint8_t text[N];
    std::memset(text, 0, N);
    unsigned r = N - F, flags = 0;
    std::size_t i = 0, o = 0;
    for (;;) {
        // The ones in bits 8 to 15 count the flags. Bit 0 is used right after loading, and seven
        // shifts still bring a 1 to bit 8; the eighth brings a 0, which loads the next flag byte.
        // Starting from flags = 0 loads one at once.
        if (((flags >>= 1) & 256) == 0) {
            if (i >= inSize) break;
            flags = in[i++] | 0xff00;
        }
        if (flags & 1) {
            if (i >= inSize || o >= outSize) break;
            const std::uint8_t c = in[i++];
            out[o++] = c;
            text[r++] = c;
            r &= N - 1;
        } else {
            if (i + 2 > inSize) break;
            unsigned p = in[i++];
            unsigned j = in[i++];
            // p is a position in the ring, not a distance back: the first byte holds its low 8
            // bits, the high nibble of the second its top 4. Bytes 0x34 0x52 give p = 0x534 and j
            // = 4, a copy of 5 bytes.
            p |= (j & 0xf0) << 4;
            j = (j & 0x0f) + Threshold;
            for (unsigned k = 0; k <= j; ++k) {
                if (o >= outSize) return o;
                // Reading after each write lets a match run into the bytes it is producing, so one
                // that starts at the last written byte repeats it.
                const std::uint8_t c = text[(p + k) & (N - 1)];
                out[o++] = c;
                text[r++] = c;
                r &= N - 1;
            }
        }
    }
    return o;
}

void BM_LzssDecodeTextbook(benchmark::State& state) {
    const Corpus& c = Data();
    std::vector<Bytes> out;
    for (const auto& p : c.plain) out.emplace_back(p.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < c.plain.size(); ++i)
            TextbookDecode(c.packed[i].data(), c.packed[i].size(), out[i].data(), out[i].size());
        benchmark::ClobberMemory();
    }
    for (std::size_t i = 0; i < c.plain.size(); ++i)
        if (out[i] != c.plain[i]) state.SkipWithError("decoded data differs");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(c.total));
}

void BM_MemcpySameOutput(benchmark::State& state) {
    const Corpus& c = Data();
    std::vector<Bytes> out;
    for (const auto& p : c.plain) out.emplace_back(p.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < c.plain.size(); ++i)
            std::memcpy(out[i].data(), c.plain[i].data(), out[i].size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(c.total));
}

void BM_LzssEncode(benchmark::State& state) {
    const Corpus& c = Data();
    for (auto _ : state) {
        for (const auto& p : c.plain) benchmark::DoNotOptimize(lzss::Encode(p.data(), p.size()));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(c.total));
}

}  // namespace

// main reads these times as milliseconds and looks the whole mix up as BM_LzssDecode/0, so the
// units and Arg(0) have to stay.
BENCHMARK(BM_LzssDecode)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssDecodeReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssDecodeTextbook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySameOutput)->Unit(benchmark::kMillisecond);
// Iterations(1) fixes this at one pass over the corpus instead of letting the library repeat it up
// to its minimum time.
BENCHMARK(BM_LzssEncode)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double mb = double(Data().total) / 1e6;
    const double ours = reporter.Cpu("BM_LzssDecode/0"),
                 textbook = reporter.Cpu("BM_LzssDecodeTextbook");
    const double reference = reporter.Cpu("BM_LzssDecodeReference"),
                 copy = reporter.Cpu("BM_MemcpySameOutput");
    std::printf("\nDecoding the %.1f MB mix (CPU time, %s):\n", mb, reporter.Source());
    auto row = [&](const char* what, double ms) {
        // mb counts 1000000 bytes, so 20.07 MB in 10 ms is 2007 MB/s. A benchmark that did not run
        // has 0 and gets no row.
        if (ms > 0) std::printf("  %-34s %8.2f ms  %8.0f MB/s\n", what, ms, mb / (ms / 1e3));
    };
    row("ours", ours);
    row("textbook ring decoder", textbook);
    row("the library's reference decoder", reference);
    row("memcpy of the same output", copy);
    // A bigger number is better here: 50 ms for the textbook decoder against 10 ms for ours prints
    // 5.00. The memcpy line below divides the other way round.
    if (ours > 0 && textbook > 0)
        std::printf("  ours is %.2f x as fast as the textbook decoder\n", textbook / ours);
    if (ours > 0 && copy > 0) std::printf("  ours takes %.1f x the time of memcpy\n", ours / copy);
    benchmark::Shutdown();
    return 0;
}
