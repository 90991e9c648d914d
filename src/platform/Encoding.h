// Shift-JIS (code page 932) <-> UTF-8.
//
// Game data stays Shift-JIS in memory; texts cross to UTF-8 only where they
// leave the engine (message boxes, the menu bar, the trace, file names shown to
// the user). Literals in our UTF-8 sources that must match game data are
// converted once with Sjis().
#pragma once
#include <string>
#include <string_view>

namespace platform {

// True for a Shift-JIS lead byte (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsSjisLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// UTF-8 -> Shift-JIS. Characters with no CP932 form become '?'.
std::string Sjis(std::string_view utf8);
// Shift-JIS -> UTF-8. Invalid sequences become U+FFFD.
std::string ToUtf8(std::string_view sjis);

}  // namespace platform

using platform::Sjis;
