// Text helpers shared by the ImGui windows (menu bar, message boxes, the
// option dialog): the Japanese face they draw with, and the glyphs a text
// needs in the font atlas.
#pragma once
#include <imgui.h>

#include <string>

namespace platform {

// The font service's match for IPAGothic when it really is an IPA face, else
// the packaged file, else whatever the service offers; empty when none.
std::string FindJapaneseUiFont();

// Adds the code points U+0020..U+FFFF of a UTF-8 text to set (malformed
// bytes count as U+FFFD); true when one was not there yet.
bool AddTextGlyphs(ImFontGlyphRangesBuilder& set, const std::string& text);

}  // namespace platform
