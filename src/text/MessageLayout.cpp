/*
 * Turns Shift-JIS text into fixed-size character entries and gives those entries their places on
 * the page. AppendChars only adds entries after the ones present; LayoutPage then walks the whole
 * page from its first entry, so it has to run again after each append. It rebuilds the ruby glyphs
 * from the ruby sources on each run and leaves the page's right and bottom extents in the record.
 * Both check the record's counts before they index its arrays.
 */
#include "text/MessageLayout.h"

#include <cstring>
#include <string>

#include "core/ErrorLog.h"
#include "platform/Encoding.h"
#include "res/IconTable.h"
#include "save/SpeakerTable.h"

namespace text {

namespace {

// A lead byte that is the last byte of the text counts as one byte, so callers can take this many
// bytes without passing the end.
std::size_t CharBytes(std::string_view s, std::size_t i) {
    return (platform::IsSjisLead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

bool IsNewline(const CharEntry& c) { return c.glyph[0] == '\n' && c.glyph[1] == 0; }

}  // namespace

bool IsClosingMark(const char* glyph) {
    static const std::string marks = Sjis("、。」！？）〕］｝〉》』】");
    if (!platform::IsSjisLead(static_cast<unsigned char>(glyph[0])) || glyph[1] == 0) return false;
    // Every mark is two bytes, so stepping by two never compares a trail byte with a lead byte.
    for (std::size_t i = 0; i + 1 < marks.size(); i += 2)
        if (marks[i] == glyph[0] && marks[i + 1] == glyph[1]) return true;
    return false;
}

int AppendChars(WindowTextRecord& rec, const WindowStyle& style, std::string_view sjis, const IconTable* icons,
                const SpeakerTable* speakers) {
    static const std::string square = Sjis("■");
    if (rec.charCount < 0 || rec.charCount > kWindowChars) {
        ErrorLog().Printf("MessageWindow::AppendText character count %d out of range, page emptied", rec.charCount);
        rec.charCount = 0;
    }
    std::uint8_t r = style.r, g = style.g, b = style.b;
    if (rec.speakerIndex != -1 && speakers) {
        if (rec.speakerIndex >= 0 && rec.speakerIndex < SpeakerTable::kCount) {
            const std::int32_t c = speakers->m_Colors[rec.speakerIndex];
            // The table colour is packed with red in the low byte: 0x0000FF is pure red.
            r = static_cast<std::uint8_t>(c), g = static_cast<std::uint8_t>(c >> 8),
            b = static_cast<std::uint8_t>(c >> 16);
        }
    }
    int added = 0;
    std::size_t i = 0;
    while (i < sjis.size()) {
        if (rec.charCount >= kWindowChars) {
            ErrorLog().Printf("MessageWindow::AppendText page full (%d characters), rest of the text dropped",
                              kWindowChars);
            break;
        }
        CharEntry& e = rec.chars[rec.charCount];
        // Zeroing leaves a zero after a one-byte character, which IsNewline and the length tests
        // on glyph depend on.
        std::memset(&e, 0, sizeof(e));
        std::size_t n = CharBytes(sjis, i);
        int bytes = static_cast<int>(n);
        if (n == 1 && sjis[i] == '{') {
            std::size_t close = i + 1;
            // Steps by whole characters, since the trail byte of a double-byte character can have
            // the value of "}". With no closing brace the "{" stays an ordinary character.
            while (close < sjis.size() && !(CharBytes(sjis, close) == 1 && sjis[close] == '}'))
                close += CharBytes(sjis, close);
            if (close < sjis.size()) {
                std::string name(sjis.substr(i + 1, close - i - 1));
                std::memcpy(e.glyph, square.data(), 2);
                e.iconFlag = 1;
                const int row = icons ? icons->FindRow(name.c_str()) : -1;
                e.iconNumber = row >= 0 && row < IconTable::kMaxRows ? static_cast<std::uint8_t>(row) : kNoIcon;
                if (row < 0) ErrorLog().Printf("MessageWindow::AppendText icon %s not in the icon table",
                                               platform::ToUtf8(name).c_str());
                // Two counts part here: bytes sets the width of the drawn square, n is the source
                // length to skip. {ab} is 4 source bytes but one full cell.
                bytes = 2;
                n = close + 1 - i;
            }
        }
        if (!e.iconFlag) std::memcpy(e.glyph, sjis.data() + i, n);
        e.width = (IsNewline(e) ? 0 : style.cellWidth * bytes / 2);
        e.height = style.cellHeight;
        e.r = r, e.g = g, e.b = b;
        ++rec.charCount;
        ++added;
        i += n;
    }
    return added;
}

void LayoutPage(WindowTextRecord& rec, const WindowStyle& style, int gap) {
    const int count = rec.charCount < 0 ? 0 : (rec.charCount > kWindowChars ? kWindowChars : rec.charCount);
    int rubySources = rec.rubySourceCount;
    if (rubySources < 0 || rubySources > kWindowRubySources) {
        ErrorLog().Printf("MessageWindow::LayoutPage ruby source count %d out of range", rubySources);
        rubySources = rubySources < 0 ? 0 : kWindowRubySources;
    }
    rec.rubyGlyphCount = 0;
    const int ox = style.originX, oy = style.originY;
    int x = ox, lineTop = oy, n = 0, L = 0, G = 0, tallest = 0, lineStart = 0;
    bool wrapped = false, stopped = false;
    int i = 0;
    for (; i < count; ++i) {
        CharEntry& c = rec.chars[i];
        c.x = x;
        c.y = lineTop;
        int nextX = x + c.width + 1;
        bool brk = false, automatic = false, absorbed = false;
        if (c.height > tallest) tallest = c.height;
        if (IsNewline(c)) {
            c.width = 0;
            // Only the first newline after an automatic break is swallowed; a second one ends an
            // empty line as usual.
            if (n == 0 && wrapped) {
                absorbed = true;
                nextX = ox;
                wrapped = false;
            } else {
                brk = true;
                nextX = ox;
            }
        } else {
            // n counts the characters already on the line, so 23 means this is the 24th. The line
            // runs on for one more only if the next is a closing mark or an icon. The last
            // character of the page leaves the line open, so a later append can still decide.
            if (n >= 23) {
                const bool last = i + 1 >= count;
                if (!last) {
                    const CharEntry& next = rec.chars[i + 1];
                    if (!IsClosingMark(next.glyph) && !next.iconFlag) brk = automatic = true;
                }
            }
            if (n >= 24) brk = automatic = true;
        }
        // Ruby whose base starts here sits in the gap above this line.
        for (int k = 0; k < rubySources; ++k) {
            const RubySource& rs = rec.rubySources[k];
            if (rs.firstChar != i) continue;
            const std::size_t textBytes = strnlen(rs.text, sizeof(rs.text));
            const int kc = static_cast<int>(textBytes / 2);
            const int u = kRubySize * kc;
            const int o = (c.width + 1) * (rs.baseBytes / 2) - 1;
            int s = 0, g = 0;
            // Width 22 with 6 base bytes gives o = 68; five ruby characters give u = 35, s = 33,
            // cut to 26, and g = 6. The first glyph then starts 4 pixels into the base and the
            // last ends at 63.
            if (o > u && kc > 1) {
                s = o - u;
                if (s > 7) s -= 7;
                g = s / (kc - 1);
            }
            for (int j = 0; j < kc; ++j) {
                if (rec.rubyGlyphCount >= kWindowRubyGlyphs) {
                    ErrorLog().Printf("MessageWindow::LayoutPage more than %d ruby glyphs, rest dropped",
                                      kWindowRubyGlyphs);
                    break;
                }
                RubyGlyph& rg = rec.rubyGlyphs[rec.rubyGlyphCount++];
                std::memset(&rg, 0, sizeof(rg));
                rg.glyph[0] = rs.text[2 * j];
                rg.glyph[1] = rs.text[2 * j + 1];
                rg.width = kRubySize;
                rg.height = kRubySize;
                rg.x = j * (g + kRubySize) + o / 2 + c.x - (u + s) / 2;
                rg.y = lineTop + G;
                rg.r = rg.g = rg.b = 255;
            }
        }
        if (brk) {
            ++L;
            G += gap;
            if (L >= kMaxLines + 1) {
                stopped = true;
                break;
            }
            // The gap is added only now, when the line ends, so the ruby above kept the old G and
            // sits in the gap while the characters move below it.
            for (int k = lineStart; k <= i; ++k) rec.chars[k].y = lineTop + G;
            lineTop += tallest;
            tallest = 0;
            n = 0;
            nextX = ox;
            wrapped = automatic;
            lineStart = i + 1;
        } else if (!absorbed) {
            ++n;
        }
        x = nextX;
    }
    if (stopped || L >= kMaxLines) {
        // The 19th line and what follows stay off the page.
        for (int k = lineStart; k < count; ++k) rec.chars[k].y = kOffPage;
    } else {
        // The unfinished last line takes the place it has once it ends.
        for (int k = lineStart; k < count; ++k) rec.chars[k].y = lineTop + G + gap;
    }
    int right = 0, bottom = 0;
    for (int k = 0; k < count; ++k) {
        const CharEntry& c = rec.chars[k];
        // Off-page characters would otherwise stretch the extents to their huge y.
        if (c.y >= kOffPage) continue;
        if (c.x + c.width > right) right = c.x + c.width;
        if (c.y + c.height > bottom) bottom = c.y + c.height;
    }
    rec.right = right;
    rec.bottom = bottom;
}

std::string PageText(const WindowTextRecord& rec) {
    std::string out;
    const int count = rec.charCount < 0 ? 0 : (rec.charCount > kWindowChars ? kWindowChars : rec.charCount);
    for (int i = 0; i < count; ++i) {
        const CharEntry& c = rec.chars[i];
        if (c.iconFlag) {
            out += "{}";
        } else {
            out.append(c.glyph, strnlen(c.glyph, 3));
        }
    }
    return out;
}

}  // namespace text
