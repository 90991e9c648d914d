// Appending text to a window page and laying it out into lines.
#include "text/MessageLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/Encoding.h"
#include "res/IconTable.h"
#include "save/SpeakerTable.h"

namespace {

class LayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rec = std::make_unique<WindowTextRecord>();
        std::memset(rec.get(), 0, sizeof(*rec));
        rec->speakerIndex = -1;
        std::memset(&style, 0, sizeof(style));
        style.r = style.g = style.b = 255;
        style.cellWidth = style.cellHeight = 22;
        const std::string csv = "no,icon,picture\r\n0,heart," + std::string("icon_heart.bmp") + "\r\n1,star,icon_star.bmp\r\n";
        icons.Parse(reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size());
    }
    void Append(const std::string& utf8) {
        text::AppendChars(*rec, style, Sjis(utf8), &icons, nullptr);
        text::LayoutPage(*rec, style, text::kLineGapWindow);
    }
    static std::string Repeat(const char* utf8, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += utf8;
        return s;
    }
    const CharEntry& C(int i) const { return rec->chars[i]; }

    std::unique_ptr<WindowTextRecord> rec;
    WindowStyle style{};
    IconTable icons;
};

TEST_F(LayoutTest, CharactersRunWithOnePixelBetween) {
    Append("あaい");
    ASSERT_EQ(rec->charCount, 3);
    EXPECT_EQ(C(0).x, 0);
    EXPECT_EQ(C(1).x, 23);
    EXPECT_EQ(C(1).width, 11);
    EXPECT_EQ(C(2).x, 35);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(C(i).y, 9);  // the gap above the first line
    EXPECT_EQ(rec->right, 35 + 22);
    EXPECT_EQ(rec->bottom, 9 + 22);
}

TEST_F(LayoutTest, LinesBreakAfterTwentyFourCharacters) {
    Append(Repeat("あ", 30));
    EXPECT_EQ(C(23).y, 9);
    EXPECT_EQ(C(23).x, 23 * 23);
    EXPECT_EQ(C(24).x, 0);
    EXPECT_EQ(C(24).y, 22 + 18);
}

// A full line and "\n" give one break, not an empty line.
TEST_F(LayoutTest, NewlineAfterAFullLineIsAbsorbed) {
    Append(Repeat("あ", 24) + "\nい");
    ASSERT_EQ(rec->charCount, 26);
    EXPECT_EQ(C(24).width, 0);
    EXPECT_EQ(C(25).x, 0);
    EXPECT_EQ(C(25).y, 22 + 18);
    // An ordinary "\n" ends its line; a second one makes an empty line.
    SetUp();
    Append("あ\n\nい");
    EXPECT_EQ(C(3).y, 2 * 22 + 3 * 9);
}

TEST_F(LayoutTest, ClosingMarkStaysAsTwentyFifthCharacter) {
    const struct {
        const char* last;
        bool sameLine;
    } cases[] = {{"。", true}, {"、", true}, {"」", true}, {"！", true}, {"】", true},
                 {"{heart}", true}, {"あ", false}, {"a", false}};
    for (auto c : cases) {
        SetUp();
        Append(Repeat("あ", 24) + c.last + "う");
        EXPECT_EQ(C(24).y == C(0).y, c.sameLine) << c.last;
        // The line ends after the 25th character, or before it.
        EXPECT_EQ(c.sameLine ? C(25).x : C(24).x, 0) << c.last;
    }
    // Closing mark at the very end of the text stays too.
    SetUp();
    Append(Repeat("あ", 24));
    EXPECT_EQ(C(23).y, 9);
}

TEST_F(LayoutTest, AtMostEighteenLines) {
    Append(Repeat("あ\n", 20));
    EXPECT_EQ(C(2 * 17).y, 17 * 22 + 18 * 9);
    EXPECT_GE(C(2 * 18).y, text::kOffPage);
    EXPECT_GE(C(2 * 19).y, text::kOffPage);
    EXPECT_EQ(rec->bottom, 17 * 22 + 18 * 9 + 22);
}

TEST_F(LayoutTest, FontSizeSetsWidths) {
    style.cellWidth = style.cellHeight = 26;  // WinFontSize 4, 4
    Append("あa");
    EXPECT_EQ(C(0).width, 26);
    EXPECT_EQ(C(1).width, 13);
    EXPECT_EQ(C(1).height, 26);
}

TEST_F(LayoutTest, TrailBytesAreNotDelimiters) {
    // ボ is 83 7B and マ 83 7D: their trail bytes are "{" and "}".
    Append("ボマソ{star}表");
    ASSERT_EQ(rec->charCount, 5);
    EXPECT_EQ(std::string(C(0).glyph), Sjis("ボ"));
    EXPECT_EQ(C(0).iconFlag, 0);
    EXPECT_EQ(std::string(C(2).glyph), Sjis("ソ"));
    EXPECT_EQ(C(3).iconFlag, 1);
    EXPECT_EQ(C(3).iconNumber, 1);
    EXPECT_EQ(std::string(C(4).glyph), Sjis("表"));
}

TEST_F(LayoutTest, IconsTakeOneCell) {
    Append("a{heart}{nothing}{open");
    EXPECT_EQ(C(1).iconFlag, 1);
    EXPECT_EQ(C(1).iconNumber, 0);
    EXPECT_EQ(C(1).width, 22);
    EXPECT_EQ(std::string(C(1).glyph), Sjis("■"));
    EXPECT_EQ(C(2).iconFlag, 1);
    EXPECT_EQ(C(2).iconNumber, text::kNoIcon);
    // An unclosed "{" is an ordinary character.
    EXPECT_EQ(C(3).iconFlag, 0);
    EXPECT_EQ(rec->charCount, 3 + 5);
}

TEST_F(LayoutTest, SpeakerColourFromTheTable) {
    auto speakers = std::make_unique<SpeakerTable>();
    speakers->Clear();
    speakers->m_Colors[2] = 0x30201F;  // blue 0x30, green 0x20, red 0x1F
    rec->speakerIndex = 2;
    text::AppendChars(*rec, style, Sjis("あ"), nullptr, speakers.get());
    EXPECT_EQ(C(0).r, 0x1F);
    EXPECT_EQ(C(0).g, 0x20);
    EXPECT_EQ(C(0).b, 0x30);
    rec->speakerIndex = -1;
    style.r = 1, style.g = 2, style.b = 3;
    text::AppendChars(*rec, style, Sjis("い"), nullptr, speakers.get());
    EXPECT_EQ(C(1).r, 1);
    EXPECT_EQ(C(1).b, 3);
}

TEST_F(LayoutTest, PageHoldsAtMost581Characters) {
    Append(Repeat("a", 600));
    EXPECT_EQ(rec->charCount, kWindowChars);
    Append("b");
    EXPECT_EQ(rec->charCount, kWindowChars);
    rec->charCount = 100000;  // a corrupt count is not trusted
    text::LayoutPage(*rec, style, 9);
    Append("c");
    EXPECT_EQ(rec->charCount, 1);
}

// Two ruby characters over a four-character base spread over the base span.
TEST_F(LayoutTest, RubySpreadAndCentred) {
    Append("ああ");
    RubySource& rs = rec->rubySources[rec->rubySourceCount++];
    rs.firstChar = rec->charCount;
    std::strcpy(rs.text, Sjis("るび").c_str());
    rs.baseBytes = 8;
    Append("漢字漢字");
    ASSERT_EQ(rec->rubyGlyphCount, 2);
    const int xi = C(2).x;  // 46
    // o = 23 * 4 - 1 = 91, u = 14, s = 77 - 7 = 70, g = 70
    EXPECT_EQ(rec->rubyGlyphs[0].x, xi + 45 - 42);
    EXPECT_EQ(rec->rubyGlyphs[1].x, xi + 77 + 45 - 42);
    EXPECT_EQ(rec->rubyGlyphs[0].y, 0);
    EXPECT_EQ(rec->rubyGlyphs[0].width, 7);
    EXPECT_EQ(std::string(rec->rubyGlyphs[1].glyph), Sjis("び"));
    // Centred over the base: the middle of the ruby span is the base's.
    const int mid = (rec->rubyGlyphs[0].x + rec->rubyGlyphs[1].x + 7) / 2;
    EXPECT_NEAR(mid, xi + 91 / 2, 1);

    // One ruby character over one base character: centred, no spread.
    SetUp();
    RubySource& one = rec->rubySources[rec->rubySourceCount++];
    one.firstChar = 0;
    std::strcpy(one.text, Sjis("か").c_str());
    one.baseBytes = 2;
    Append(Repeat("あ", 25) + "漢");
    // o = 22, u = 7: x = 11 + 0 - 3
    EXPECT_EQ(rec->rubyGlyphs[0].x, 8);
}

TEST_F(LayoutTest, RubyOnALaterLineSitsInItsGap) {
    Append(Repeat("あ", 24));
    RubySource& rs = rec->rubySources[rec->rubySourceCount++];
    rs.firstChar = rec->charCount;
    std::strcpy(rs.text, Sjis("か").c_str());
    rs.baseBytes = 2;
    Append("漢");
    EXPECT_EQ(C(24).y, 22 + 18);
    EXPECT_EQ(rec->rubyGlyphs[0].y, 22 + 9);
}

TEST_F(LayoutTest, RubyGlyphsAreCapped) {
    for (int k = 0; k < kWindowRubySources; ++k) {
        RubySource& rs = rec->rubySources[rec->rubySourceCount++];
        rs.firstChar = k;
        std::strcpy(rs.text, Sjis("かかかかかかか").c_str());  // 7 each, 112 in all
        rs.baseBytes = 2;
    }
    Append(Repeat("あ", 20));
    EXPECT_EQ(rec->rubyGlyphCount, kWindowRubyGlyphs);
    rec->rubySourceCount = 999;  // corrupt: clamped, no overrun
    text::LayoutPage(*rec, style, 9);
    EXPECT_EQ(rec->rubyGlyphCount, kWindowRubyGlyphs);
}

TEST_F(LayoutTest, BacklogGapIsSeven) {
    text::AppendChars(*rec, style, Sjis("あ\nい"), nullptr, nullptr);
    text::LayoutPage(*rec, style, text::kLineGapBacklog);
    EXPECT_EQ(C(0).y, 7);
    EXPECT_EQ(C(2).y, 22 + 14);
}

}  // namespace
