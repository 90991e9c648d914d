// The page text of the trace and the text hook: ruby placed after its whole
// base (icons inside a base not counted), icons by name, the speaker in 【】.
#include "text/PageText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/Encoding.h"
#include "res/IconTable.h"

namespace {

// Checks the text that PageTextUtf8, TextHookPage and TextHookChoice build from window records and
// choice rows. Each test fills a zeroed record through Add and Ruby, which encode their UTF-8
// input as Shift-JIS the way the record holds it, and compares the UTF-8 result as a whole string.
// SetUp gives every test an empty record and a two-row icon table. Reset swaps in a fresh record,
// so a test that loops over cases must call it before each one.
class PageTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Reset();
        const std::string csv =
            "no,icon,picture\r\n0,heart,icon_heart.bmp\r\n1,star,icon_star.bmp\r\n";
        ASSERT_EQ(icons.Parse(reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size()), 2);
    }
    void Reset() {
        rec = std::make_unique<WindowTextRecord>();
        std::memset(rec.get(), 0, sizeof(WindowTextRecord));
    }
    // Appends each character of a UTF-8 text; "{n}" (one digit) is icon row n.
    void Add(const std::string& utf8) {
        const std::string sjis = Sjis(utf8);
        for (std::size_t i = 0; i < sjis.size();) {
            CharEntry& c = rec->chars[rec->charCount++];
            if (sjis[i] == '{') {
                // An icon fills one character entry of its own, so it takes up an index that
                // firstChar has to count.
                c.iconFlag = 1;
                c.iconNumber = static_cast<std::uint8_t>(sjis[i + 1] - '0');
                i += 3;
                continue;
            }
            // Stepping by whole characters matters because a two-byte character may have the code
            // of "{" as its second byte.
            const std::size_t n = platform::IsSjisLead(static_cast<unsigned char>(sjis[i])) ? 2 : 1;
            std::memcpy(c.glyph, sjis.data() + i, n);
            i += n;
        }
    }
    void Ruby(int firstChar, int baseBytes, const std::string& utf8) {
        RubySource& r = rec->rubySources[rec->rubySourceCount++];
        r.firstChar = firstChar;
        r.baseBytes = baseBytes;
        // The copy stops one byte short of the field, and the zeroed record supplies the end of
        // the string.
        std::strncpy(r.text, Sjis(utf8).c_str(), sizeof(r.text) - 1);
    }
    std::unique_ptr<WindowTextRecord> rec;
    IconTable icons;
};

TEST_F(PageTextTest, RubyFollowsItsWholeBaseAndIconsKeepTheirNames) {
    Add("「今夜は十五夜。{0}月見\r\n団子」");
    // Indices count entries from 0, with the icon, CR and LF as one each, so 十 is 4, 月 is 9 and 団
    // is 13. Lengths are in Shift-JIS bytes, so three kanji make 6.
    Ruby(4, 6, "じゅうごや");  // 十五夜
    Ruby(9, 4, "つきみ");      // 月見, right after the icon
    Ruby(13, 4, "だんご");     // 団子, after the line break
    EXPECT_EQ(PageTextUtf8(*rec, &icons, false), "「今夜は十五夜。{heart}月見\r\n団子」");
    EXPECT_EQ(PageTextUtf8(*rec, &icons, true),
              "「今夜は十五夜《じゅうごや》。{heart}月見《つきみ》\r\n団子《だんご》」");
}

TEST_F(PageTextTest, OddRubySourcesStayInsideThePage) {
    struct Case {
        const char* what;
        int firstChar, baseBytes;
        const char* expected;
    } cases[] = {
        {"an icon inside the base is not counted", 1, 4, "あい{star}う《よみ》え"},
        {"a base longer than the page ends with it", 3, 40, "あい{star}うえ《よみ》"},
        {"an empty base closes after its first character", 0, 0, "あ《よみ》い{star}うえ"},
        {"a first character past the page is dropped", 9, 2, "あい{star}うえ"},
        {"a negative first character is dropped", -1, 2, "あい{star}うえ"},
    };
    for (const Case& c : cases) {
        Reset();
        Add("あい{1}うえ");
        Ruby(c.firstChar, c.baseBytes, "よみ");
        EXPECT_EQ(PageTextUtf8(*rec, &icons, true), c.expected) << c.what;
    }
    // An icon row the table does not have, and no table at all.
    Reset();
    Add("あ{7}");
    EXPECT_EQ(PageTextUtf8(*rec, &icons, false), "あ{}");
    EXPECT_EQ(PageTextUtf8(*rec, nullptr, false), "あ{}");
}

TEST_F(PageTextTest, HookPageHasTheSpeakerAndEndsWithAnEmptyLineAndAnEmptyPageIsLeftOut) {
    Add("「行こう」\r\n");
    std::strcpy(rec->speakerName, Sjis("ひより").c_str());
    EXPECT_EQ(TextHookPage(*rec, &icons), "【ひより】「行こう」\n\n");
    rec->speakerName[0] = 0;
    // Only the count goes back to 0. The old entries are overwritten, which works here because
    // both texts have five two-byte characters in those places.
    rec->charCount = 0;
    Add("静かな夜。");
    EXPECT_EQ(TextHookPage(*rec, &icons), "静かな夜。\n\n");
    rec->charCount = 0;
    EXPECT_EQ(TextHookPage(*rec, &icons), "");
}

TEST_F(PageTextTest, HookChoiceMarksTheRowsThatCanBeChosen) {
    // Zeroed rows leave rows[2] without text, and the expected output has no line for it.
    ChoiceEntry rows[4] = {};
    std::strcpy(rows[0].text, Sjis("――道――").c_str());
    rows[0].headingFlag = 1;
    std::strcpy(rows[1].text, Sjis("左の道").c_str());
    std::strcpy(rows[3].text, Sjis("右の道").c_str());  // a gap before it
    EXPECT_EQ(TextHookChoice(rows, 4), "［選択肢］\n――道――\n・左の道\n・右の道\n\n");
}

}  // namespace
