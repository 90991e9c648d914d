/*
 * Turns the character entries of a window page, or the rows of a choice, into UTF-8 text.
 * PageTextUtf8 collects Shift-JIS bytes into a run and converts it only where a reading has to go
 * in and once more at the end. TextHookPage puts the speaker in front of that result, while
 * TextHookChoice works on its rows alone.
 */
#include "text/PageText.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Encoding.h"
#include "res/IconTable.h"
#include "script/SjisText.h"

std::string PageTextUtf8(const WindowTextRecord& rec, const IconTable* icons, bool withRuby) {
    const int count = std::clamp(rec.charCount, 0, kWindowChars);
    // Readings that close after character i, in source order.
    std::vector<std::vector<int>> closing(static_cast<std::size_t>(count));
    if (withRuby) {
        const int sources = std::clamp(rec.rubySourceCount, 0, kWindowRubySources);
        for (int k = 0; k < sources; ++k) {
            const RubySource& rs = rec.rubySources[k];
            if (rs.firstChar < 0 || rs.firstChar >= count) continue;
            // The base runs over baseBytes bytes of text; icons inside it do not count.
            int last = rs.firstChar;
            // With firstChar 5, baseBytes 4 and two-byte characters, bytes is 2 after entry 5 and
            // 4 after entry 6, so the reading closes after entry 6. If the page ends first, it
            // closes after the last character.
            int bytes = 0;
            for (int i = rs.firstChar; i < count; ++i) {
                last = i;
                const CharEntry& c = rec.chars[i];
                if (!c.iconFlag) bytes += static_cast<int>(strnlen(c.glyph, 3));
                if (bytes >= rs.baseBytes) break;
            }
            closing[static_cast<std::size_t>(last)].push_back(k);
        }
    }
    std::string out;
    std::string sjis;  // the run not yet converted
    for (int i = 0; i < count; ++i) {
        const CharEntry& c = rec.chars[i];
        if (c.iconFlag) {
            sjis += '{';
            if (icons && c.iconNumber < icons->Count())
                sjis += script::FieldText(icons->Row(c.iconNumber).iconName);
            sjis += '}';
        } else {
            sjis.append(c.glyph, strnlen(c.glyph, 3));
        }
        for (int k : closing[static_cast<std::size_t>(i)]) {
            // The pending run goes out first, or the reading would land ahead of its own base. A
            // second reading closing at the same character finds the run empty and follows
            // directly.
            out += platform::ToUtf8(sjis);
            sjis.clear();
            out += "《";
            out += platform::ToUtf8(std::string(script::FieldText(rec.rubySources[k].text)));
            out += "》";
        }
    }
    out += platform::ToUtf8(sjis);
    return out;
}

std::string TextHookPage(const WindowTextRecord& rec, const IconTable* icons) {
    std::string out;
    const std::string_view speaker = script::FieldText(rec.speakerName);
    if (!speaker.empty()) out += "【" + platform::ToUtf8(std::string(speaker)) + "】";
    for (char ch : PageTextUtf8(rec, icons, true))
        if (ch != '\r') out += ch;
    // A page of nothing but carriage returns also ends here, since they were dropped above.
    if (out.empty()) return out;
    if (out.empty() || out.back() != '\n') out += '\n';
    out += '\n';
    return out;
}

std::string TextHookChoice(const ChoiceEntry* rows, int count) {
    std::string out = "［選択肢］\n";
    // Null rows skip the loop, which leaves the heading line and the empty line.
    for (int k = 0; rows && k < count; ++k) {
        const std::string_view text = script::FieldText(rows[k].text);
        if (text.empty()) continue;
        if (!rows[k].headingFlag) out += "・";
        out += platform::ToUtf8(text);
        out += '\n';
    }
    out += '\n';
    return out;
}
