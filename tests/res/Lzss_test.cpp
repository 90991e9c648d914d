#include "res/Lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes DecodeFast(const Bytes& stream, std::size_t size, bool* complete = nullptr) {
    Bytes out(size, 0xEE);
    lzss::DecodeResult r = lzss::Decode(stream.data(), stream.size(), out.data(), size);
    if (complete) *complete = r.complete;
    return out;
}

Bytes DecodeRef(const Bytes& stream, std::size_t size, bool* complete = nullptr) {
    Bytes out(size, 0xEE);
    lzss::DecodeResult r = lzss::DecodeReference(stream.data(), stream.size(), out.data(), size);
    if (complete) *complete = r.complete;
    return out;
}

// A 24-bit picture-like block: smooth gradients with some noise.
Bytes PictureLike(std::size_t w, std::size_t h, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes px;
    px.reserve(w * h * 3);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            px.push_back(static_cast<std::uint8_t>(x + (rng() & 3)));
            px.push_back(static_cast<std::uint8_t>(y * 2));
            px.push_back(static_cast<std::uint8_t>((x ^ y) & 0xF0));
        }
    return px;
}

Bytes TextLike(std::size_t size) {
    const std::string words[] = {
        "\x82\xa0\x82\xa2", "KW\r\n",           "\x81\x75\x93\xfa\x96\x7b\x81\x76",
        "BG(bg01,0)\r\n",   "\x82\xcd\x82\xa2", "voice01_0034.ogg"};
    Bytes out;
    std::mt19937 rng(7);
    while (out.size() < size) {
        const std::string& w = words[rng() % 6];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(size);
    return out;
}

TEST(Lzss, RoundTripsAllKindsOfData) {
    std::mt19937 rng(1);
    Bytes random(5000);
    for (auto& b : random) b = static_cast<std::uint8_t>(rng());
    Bytes zeros(20000, 0);
    Bytes zerosThenData(9000, 0);
    zerosThenData.insert(zerosThenData.end(), random.begin(), random.begin() + 100);
    Bytes runs;
    for (int i = 0; i < 300; ++i)
        runs.insert(runs.end(), static_cast<std::size_t>(i % 40 + 1),
                    static_cast<std::uint8_t>('a' + i % 3));
    Bytes period4096;  // repeats exactly one ring length apart
    for (int i = 0; i < 3; ++i)
        period4096.insert(period4096.end(), random.begin(), random.begin() + 4096);

    const struct {
        const char* what;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", {0, 0}},
        {"random", random},
        {"zeros", zeros},
        {"zeros then data", zerosThenData},
        {"runs (overlapping matches)", runs},
        {"text", TextLike(30000)},
        {"picture", PictureLike(120, 80, 3)},
        {"period of 4096", period4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stream = lzss::Encode(c.data.data(), c.data.size());
        bool complete = false;
        EXPECT_EQ(DecodeFast(stream, c.data.size(), &complete), c.data);
        EXPECT_TRUE(complete);
        EXPECT_EQ(DecodeRef(stream, c.data.size()), c.data);
    }
    // The encoder actually finds matches.
    Bytes text = TextLike(30000);
    EXPECT_LT(lzss::Encode(text.data(), text.size()).size(), text.size() / 3);
    EXPECT_LT(lzss::Encode(zeros.data(), zeros.size()).size(), zeros.size() / 8);
}

TEST(Lzss, RingStartsZeroedAt4078) {
    // First item a match at ring position 0, length 18: bytes before 4078
    // have never been written, so they are zeros.
    Bytes s1 = {0x00, 0x00, 0x0F};
    EXPECT_EQ(DecodeFast(s1, 18), Bytes(18, 0));
    EXPECT_EQ(DecodeRef(s1, 18), Bytes(18, 0));

    // Literal 'A' lands at 4078 (0xFEE); a match at 0xFEE of length 5 repeats it.
    Bytes s2 = {0x01, 'A', 0xEE, 0xF2};
    Bytes want(6, 'A');
    EXPECT_EQ(DecodeFast(s2, 6), want);
    EXPECT_EQ(DecodeRef(s2, 6), want);

    // A match that starts in never-written ring bytes and runs into the first
    // output: position 0xFED (4077) reads one zero, then the 'Q' at 4078.
    Bytes s3 = {0x01, 'Q', 0xED, 0xF0};
    Bytes want3 = {'Q', 0, 'Q', 0};
    EXPECT_EQ(DecodeFast(s3, 4), want3);
    EXPECT_EQ(DecodeRef(s3, 4), want3);
}

TEST(Lzss, MatchOverlappingItsOutputRepeatsLastByte) {
    // 'x' then a match one byte behind the write position, length 18.
    Bytes s = {0x01, 'x', 0xEE, 0xFF};
    EXPECT_EQ(DecodeFast(s, 19), Bytes(19, 'x'));
    // "ab" then a match two back: "abababab..."
    Bytes s2 = {0x03, 'a', 'b', 0xEE, 0xF5};
    Bytes want = {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'};
    EXPECT_EQ(DecodeFast(s2, 10), want);
    EXPECT_EQ(DecodeRef(s2, 10), want);
}

TEST(Lzss, StopsAtOutputSizeAndAtEndOfInput) {
    // Output full in the middle of a match: nothing written past it.
    Bytes s = {0x01, 'x', 0xEE, 0xFF};
    Bytes out(12, 0xEE);
    lzss::DecodeResult r = lzss::Decode(s.data(), s.size(), out.data(), 8);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.written, 8u);
    EXPECT_EQ(Bytes(out.begin() + 8, out.end()), Bytes(4, 0xEE));

    // Input ends in the middle of a match: the rest of the buffer is untouched.
    Bytes cut = {0x01, 'x', 0xEE};
    bool complete = true;
    Bytes got = DecodeFast(cut, 10, &complete);
    EXPECT_FALSE(complete);
    Bytes want(10, 0xEE);
    want[0] = 'x';
    EXPECT_EQ(got, want);
    EXPECT_EQ(DecodeRef(cut, 10, &complete), want);
    EXPECT_FALSE(complete);

    // Nothing at all.
    EXPECT_FALSE(lzss::Decode(nullptr, 0, out.data(), 4).complete);
    EXPECT_TRUE(lzss::Decode(nullptr, 0, out.data(), 0).complete);
}

// Real streams cut short at every position near their start, then every few
// bytes: the fast decoder's wide copies may run ahead of the output, yet the
// bytes after what it reports written must stay as they were, and the output
// and counts must equal the reference decoder's.
TEST(Lzss, StreamsCutShortLeaveTheRestUntouched) {
    const Bytes sources[] = {PictureLike(60, 40, 5), TextLike(6000)};
    for (const Bytes& data : sources) {
        const Bytes stream = lzss::Encode(data.data(), data.size());
        for (std::size_t cut = 0; cut <= stream.size(); cut += cut < 300 ? 1 : 7) {
            Bytes a(data.size(), 0xEE), b(data.size(), 0xEE);
            const lzss::DecodeResult ra = lzss::Decode(stream.data(), cut, a.data(), a.size());
            const lzss::DecodeResult rb =
                lzss::DecodeReference(stream.data(), cut, b.data(), b.size());
            ASSERT_EQ(ra.written, rb.written) << "cut " << cut;
            ASSERT_EQ(ra.consumed, rb.consumed) << "cut " << cut;
            ASSERT_EQ(ra.complete, rb.complete) << "cut " << cut;
            ASSERT_EQ(a, b) << "cut " << cut;
            ASSERT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(ra.written),
                                   data.begin()))
                << "cut " << cut;
        }
    }
}

TEST(Lzss, FastDecoderEqualsReferenceOnArbitraryStreams) {
    std::mt19937 rng(42);
    for (int round = 0; round < 300; ++round) {
        std::size_t streamSize = rng() % 3000;
        Bytes stream(streamSize);
        // Bias flags towards literals now and then so both paths get exercised.
        for (auto& b : stream) b = static_cast<std::uint8_t>(rng());
        if (round % 3 == 0)
            for (std::size_t i = 0; i < stream.size(); i += 9) stream[i] = 0xFF;
        std::size_t size = rng() % 9000;
        bool c1 = false, c2 = false;
        Bytes a = DecodeFast(stream, size, &c1);
        Bytes b = DecodeRef(stream, size, &c2);
        ASSERT_EQ(a, b) << "round " << round;
        ASSERT_EQ(c1, c2) << "round " << round;
    }
}

}  // namespace
