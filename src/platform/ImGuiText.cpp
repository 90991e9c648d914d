/*
 * Finds the font file the ImGui windows draw with and collects the characters a text needs. Text
 * is decoded one code point at a time, and each point in range sets one bit in a glyph set owned
 * by the caller.
 */
#include "platform/ImGuiText.h"

#include "platform/Files.h"
#include "platform/Font.h"

namespace platform {
namespace {

constexpr const char* kFallbackFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// Next code point of a UTF-8 string; malformed bytes give U+FFFD.
unsigned NextCodePoint(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte: 0x3F >> 2 is 0x0F for three bytes, so E3 82 BB
    // gives 3, then 0xC2, then 0x30BB.
    unsigned cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so the next call decodes it as a
        // start of its own.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

std::string FindJapaneseUiFont() {
    std::string family;
    const std::string matched = FontService::Instance().ResolveFile("IPAGothic", 400, &family);
    const bool isIpa = family.find("IPA") != std::string::npos;
    if (isIpa && !matched.empty() && FileExists(matched)) return matched;
    if (FileExists(kFallbackFont)) return kFallbackFont;
    if (!matched.empty() && FileExists(matched)) return matched;
    return {};
}

bool AddTextGlyphs(ImFontGlyphRangesBuilder& set, const std::string& text) {
    bool added = false;
    for (size_t i = 0; i < text.size();) {
        const unsigned cp = NextCodePoint(text, i);
        if (cp < 0x20 || cp > 0xFFFF) continue;
        if (!set.GetBit(cp)) {
            set.SetBit(cp);
            added = true;
        }
    }
    return added;
}

}  // namespace platform
