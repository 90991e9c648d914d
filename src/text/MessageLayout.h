// Filling and laying out a message window's page (WindowTextRecord).
//
// Append: every character of Shift-JIS text becomes one entry; "{name}" (a
// single-byte "{", an icon name, the next "}") becomes one "■" entry with the
// icon flag and the icon table row (255 when the name is not in the table:
// the cell stays empty). Width = cell width x bytes / 2 (an icon counts two
// bytes, "\n" is 0 wide), height = cell height, colour = the speaker's table
// colour when the page has a speaker, else the style's colour. A page holds
// at most 581 characters; the rest is refused with a log line.
//
// Layout: characters run from the text origin with one pixel between them; a
// line ends after its 24th character, or after its 25th when that one is a
// closing mark (、。」！？）〕］｝〉》』】) or an icon; "\n" ends a line, except
// as the first character of a line that began by an automatic break, where it
// is absorbed. Each line sits "gap" pixels below the one above (9 in the
// window, 7 in the backlog), the gap holding its ruby; at most 18 lines are
// laid out, later characters are left off the page (y far below any canvas).
// Ruby of k characters over a base span o: spread s = o - 7k (less 7 when
// above 7) when o > 7k and k > 1, glyph gap s / (k - 1); glyph j at
// x = j (g + 7) + o / 2 + x(base) - (7k + s) / 2, in the gap above the line,
// 7 x 7. At most 64 ruby glyphs; more are refused with a log line.
#pragma once
#include <string_view>

#include "save/ScenarioRecords.h"

class IconTable;
struct SpeakerTable;

namespace text {

constexpr int kLineGapWindow = 9;
constexpr int kLineGapBacklog = 7;
constexpr int kMaxLines = 18;
constexpr int kRubySize = 7;
constexpr std::uint8_t kNoIcon = 255;
// y given to characters past the last laid-out line.
constexpr int kOffPage = 1 << 20;

// Appends the text's characters (no layout). icons/speakers may be null.
// Returns the number of characters added.
int AppendChars(WindowTextRecord& rec, const WindowStyle& style, std::string_view sjis, const IconTable* icons,
                const SpeakerTable* speakers);

// Positions every character and ruby glyph of the page, from its first.
void LayoutPage(WindowTextRecord& rec, const WindowStyle& style, int lineGap);

// True for the closing marks that may end a line as its 25th character.
bool IsClosingMark(const char* glyph);

// The page's text with "\n" kept, icons as "{}" (for traces and tests).
std::string PageText(const WindowTextRecord& rec);

}  // namespace text
