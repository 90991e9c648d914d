// Small Shift-JIS helpers of the script system. Every scan steps whole
// characters, so a trail byte (which may look like '[', '|', '\\' or a letter)
// is never taken for an ASCII delimiter, and case folding touches only
// single-byte characters.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Encoding.h"

namespace script {

// Length of the character at text[pos]: 2 for a lead byte with a following
// byte, else 1. A lead byte as the very last byte counts as one byte.
inline std::size_t CharLen(std::string_view text, std::size_t pos) {
    return (platform::IsSjisLead(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size())
               ? 2
               : 1;
}

inline char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whole-text compare without regard to ASCII case; two-byte characters
// compare as bytes.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    std::size_t i = 0;
    while (i < a.size()) {
        std::size_t n = CharLen(a, i);
        if (n == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
        i += n;
    }
    return true;
}

// True when text begins with prefix (ASCII case folded).
inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    // Do not cut a two-byte character of text in half.
    std::size_t i = 0;
    while (i < prefix.size()) i += CharLen(text, i);
    if (i != prefix.size()) return false;
    return EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// Longest prefix of text that fits in maxBytes without splitting a character.
inline std::size_t FitBytes(std::string_view text, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = CharLen(text, i);
        if (i + n > maxBytes) break;
        i += n;
    }
    return i;
}

// Copies text into a NUL-terminated field of N bytes, cut at a character
// boundary. Returns false when the text had to be cut.
template <std::size_t N>
bool CopyField(char (&field)[N], std::string_view text) {
    std::size_t n = FitBytes(text, N - 1);
    std::memset(field, 0, N);
    if (n != 0) std::memcpy(field, text.data(), n);  // an empty view may have no data at all
    return n == text.size();
}

// The text of a NUL-terminated field (never reads past the field).
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != 0) ++n;
    return std::string_view(field, n);
}

}  // namespace script
