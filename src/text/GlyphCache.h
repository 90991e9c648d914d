// Styled glyph maps: what anti-aliasing or outlining makes of one glyph in
// one style, kept so that drawing the glyph again only blends its map into
// the destination. A map holds no colour, position or pixel format; those
// are applied when it is drawn.
//
// A map has one code per destination pixel of the character cell:
//   0            the pixel is not drawn;
//   high nibble  the coverage count J (1..8) of the anti-aliased styles, or 1
//                for the styles that draw at full alpha;
//   low nibble   the pixel's colour: kTextColour, or for the outlined styles
//                the mix of its 2x2 block of samples (MixIndex of the number
//                of glyph samples and of rim samples).
//
// The cache is keyed by the font service's glyph (its address, valid within
// one font-service generation) and the style. It holds at most kByteCap
// bytes (codes and bookkeeping); when a new map would pass the cap every
// map is dropped and the cache starts again. Main thread only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform {
struct GlyphBitmap;
}

namespace text {

constexpr std::uint8_t kTextColour = 15;
constexpr int kMixCount = 15;

// Index of a 2x2 block with g glyph and r rim samples (g + r <= 4), 0..14.
constexpr int MixIndex(int g, int r) {
    constexpr int kFirst[5] = {0, 5, 9, 12, 14};
    return kFirst[g] + r;
}

struct GlyphMap {
    int x0 = 0, y0 = 0;  // cell pixel of the first code
    int width = 0, height = 0;
    std::vector<std::uint8_t> codes;

    // Covers cell pixels [x0, x1] x [y0, y1]; empty when either range is.
    void Resize(int x0_, int y0_, int x1, int y1) {
        x0 = x0_, y0 = y0_;
        width = x1 >= x0_ ? x1 - x0_ + 1 : 0;
        height = y1 >= y0_ ? y1 - y0_ + 1 : 0;
        if (width == 0 || height == 0) width = height = 0;
        codes.assign(static_cast<std::size_t>(width) * height, 0);
    }
    std::uint8_t* Row(int j) { return codes.data() + static_cast<std::size_t>(j) * width; }
    const std::uint8_t* Row(int j) const {
        return codes.data() + static_cast<std::size_t>(j) * width;
    }
};

class GlyphMapCache {
  public:
    static constexpr std::size_t kByteCap = std::size_t{4} << 20;
    // Bookkeeping counted per map beside its codes (hash node, key, vector).
    static constexpr std::size_t kEntryBytes = 96;

    // The map of glyph in style, or null. A generation other than the one
    // the maps were made in drops them all first.
    const GlyphMap* Find(const platform::GlyphBitmap* glyph, int style, std::uint64_t generation);
    // Keeps map for glyph in style (made in the generation of the last Find).
    const GlyphMap& Insert(const platform::GlyphBitmap* glyph, int style, GlyphMap map);
    void Clear();

    std::size_t Count() const { return m_Maps.size(); }
    std::size_t Bytes() const { return m_Bytes; }

  private:
    struct Key {
        const platform::GlyphBitmap* glyph;
        int style;
        bool operator==(const Key& o) const { return glyph == o.glyph && style == o.style; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            const auto p = reinterpret_cast<std::uintptr_t>(k.glyph);
            return static_cast<std::size_t>((p >> 4) * 0x9E3779B97F4A7C15ull) ^
                   static_cast<std::size_t>(k.style);
        }
    };
    std::unordered_map<Key, GlyphMap, KeyHash> m_Maps;
    std::uint64_t m_Generation = 0;
    std::size_t m_Bytes = 0;
};

// ceil(2^32 / n) for n = 1..255 (0 for n = 0).
constexpr std::array<std::uint64_t, 256> MakeReciprocals() {
    std::array<std::uint64_t, 256> r{};
    for (std::uint64_t n = 1; n < 256; ++n) r[n] = ((std::uint64_t{1} << 32) + n - 1) / n;
    return r;
}
inline constexpr std::array<std::uint64_t, 256> kReciprocals = MakeReciprocals();

// x / n for 0 <= x < 2^24 and 1 <= n <= 255 (the quotients of the alpha
// composite) by a multiply with the rounded-up reciprocal: the product
// overshoots x * 2^32 / n by x * e / n with e < n, which stays below 2^32 / n
// for such x, so the integer part is the exact quotient.
inline std::uint32_t DivideSmall(std::uint32_t x, std::uint32_t n) {
    return static_cast<std::uint32_t>((x * kReciprocals[n & 255]) >> 32);
}

}  // namespace text
