/*
 * Checks the layer between the controls of the options dialog and OptionDialogModel.
 * ApplyOptionControl turns one control event into a change of the model's work copy, Apply writes
 * that copy to the SystemData record, and OptionDialogValues turns the work copy back into what
 * the controls show. Begin has to come first, since it loads the work copy from the current
 * settings. The font list and the sample picture, which also depend on those settings, are tested
 * at the end.
 */
#include "screens/OptionDialogScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/Encoding.h"
#include "save/SystemData.h"
#include "support/MemorySource.h"
#include "text/TextRenderer.h"

namespace {

using platform::OptionsControl;
using platform::OptionsDialogEvent;

// The source holds an empty name.csv, so the defaults are built without any content from that
// file. The record runs past 10 KB, as the offsets below show, and is kept on the heap.
std::unique_ptr<SystemData> Settings() {
    auto d = std::make_unique<SystemData>();
    MemorySource script;
    script.members["name.csv"] = {};
    d->SetDefaults(false, script);
    return d;
}

// Reads by byte offset so the tests can pin the record's layout, not just its member names. memcpy
// avoids alignment and aliasing trouble; the offset must leave four bytes inside the record.
std::int32_t At(const SystemData& d, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&d) + offset, sizeof v);
    return v;
}

// Each control of the three pages, one change each: the record's value at
// the control's offset after "更新", and the control showing it again when
// the dialog opens next.
TEST(OptionDialogScreen, EachControlStoresItsSettingAndShowsIt) {
    // Sliders for sound run opposite to the stored value: position 30 stores 100 - 30 = 70, and
    // position 0 stores 100. Typed transparency is limited to 255, so "300" stores 255. A control
    // that writes several fields has a row for each one checked: the auto wait at 100 and 104, the
    // voice slider at the first and the eighth volume, 7 * 4 bytes further on.
    struct Case {
        OptionsDialogEvent event;
        // Plain numbers fix the byte position itself, while the offsetof rows follow the member if
        // it moves.
        std::size_t offset;
        std::int32_t stored;
    } cases[] = {
        {{OptionsControl::kAntiAlias, 0}, 72, 0},
        {{OptionsControl::kBold, 1}, 76, 1},
        {{OptionsControl::kShadow, 1}, 80, 1},
        {{OptionsControl::kOutline, 1}, 84, 1},
        {{OptionsControl::kTextSpeed, 10}, 92, 10},
        {{OptionsControl::kAutoWait, 2}, 100, 2},
        {{OptionsControl::kAutoWait, 2}, 104, 2},
        {{OptionsControl::kReadColor, 1}, 108, 1},
        {{OptionsControl::kHideFrame, 1}, 10676, 1},
        {{OptionsControl::kTransparency, 200}, 10692, 200},
        {{OptionsControl::kTransparencyText, 0, "300"}, 10692, 255},
        {{OptionsControl::kTransparencyText, 0, "12"}, 10692, 12},
        {{OptionsControl::kBgm, 30}, offsetof(SystemData, m_BgmVolume), 70},
        {{OptionsControl::kSe, 0}, offsetof(SystemData, m_SeVolume), 100},
        {{OptionsControl::kVoice, 45}, offsetof(SystemData, m_VoiceVolume), 55},
        {{OptionsControl::kVoice, 45}, offsetof(SystemData, m_VoiceVolume) + 7 * 4, 55},
        {{OptionsControl::kBgmDuckVolume, 80}, offsetof(SystemData, m_BgmDuckStep), 20},
        {{OptionsControl::kMuteSe, 1}, offsetof(SystemData, m_SeMute), 1},
        {{OptionsControl::kMuteAll, 1}, offsetof(SystemData, m_VoiceMute), 1},
        {{OptionsControl::kBgmDuck, 0}, offsetof(SystemData, m_BgmDuck), 0},
        {{OptionsControl::kLoopVoices, 1}, offsetof(SystemData, m_VoiceReplayLoop), 1},
    };
    for (const Case& c : cases) {
        // Adds the control and offset to any failure message, since all rows share the same
        // checks.
        SCOPED_TRACE(testing::Message()
                     << "control " << static_cast<int>(c.event.control) << " offset " << c.offset);
        auto current = Settings();
        // Ducking is switched on first so that the row storing 0 has a real change to make.
        current->m_BgmDuck = 1;
        OptionDialogModel dialog;
        dialog.Begin(*current, 1);
        const std::int32_t before = At(*current, c.offset);
        ApplyOptionControl(dialog, c.event, {});
        EXPECT_EQ(At(*current, c.offset), before);  // the work copy only
        (void)dialog.Apply(*current);
        EXPECT_EQ(At(*current, c.offset), c.stored);

        // Opened again, the control shows what was stored.
        dialog.Begin(*current, 2);
        // The face list is left empty because no row here looks at the selected face.
        const platform::OptionsDialogValues v = OptionDialogValues(dialog, {});
        EXPECT_EQ(v.tab, 2);
        switch (c.event.control) {
            case OptionsControl::kTransparencyText:
                // Compared with the stored number because the event carries text and its value is
                // 0: typing "300" must show 255.
                EXPECT_EQ(v.transparency, c.stored);
                break;
            case OptionsControl::kTextSpeed:
                EXPECT_EQ(v.textSpeed, c.event.value);
                break;
            case OptionsControl::kBgm:
                // Shows that the reversal is undone on the way back: position 30 is stored as 70
                // and shown as 30 again.
                EXPECT_EQ(v.bgm, c.event.value);
                break;
            case OptionsControl::kVoice:
                EXPECT_EQ(v.voice, c.event.value);
                break;
            case OptionsControl::kMuteAll:
                // The table checks only the voice flag for this control, so the other mutes are
                // covered here.
                EXPECT_TRUE(v.muteAll && v.muteBgm && v.muteSe && v.muteVoice);
                break;
            case OptionsControl::kBold:
                EXPECT_TRUE(v.bold);
                break;
            default:
                break;
        }
    }
}

// Unchecking one mute also clears all-mute, as the page shows it; the tab
// control remembers the page; the buttons leave the work copy alone.
TEST(OptionDialogScreen, MuteRuleTabAndButtons) {
    auto current = Settings();
    OptionDialogModel dialog;
    dialog.Begin(*current, 3);
    ApplyOptionControl(dialog, {OptionsControl::kMuteAll, 1}, {});
    ApplyOptionControl(dialog, {OptionsControl::kMuteBgm, 0}, {});
    platform::OptionsDialogValues v = OptionDialogValues(dialog, {});
    EXPECT_FALSE(v.muteAll);
    EXPECT_FALSE(v.muteBgm);
    EXPECT_TRUE(v.muteSe && v.muteVoice);
    ApplyOptionControl(dialog, {OptionsControl::kTab, 1}, {});
    EXPECT_EQ(dialog.TabShown(), 1);
    // There is no page 9, and the first page must stay in view.
    ApplyOptionControl(dialog, {OptionsControl::kTab, 9}, {});
    EXPECT_EQ(dialog.TabShown(), 1);
    // A byte comparison with this copy also catches changes to fields the test does not name.
    // Applying, cancelling and restoring defaults are separate methods of the model, so passing on
    // these button events must change nothing.
    const auto before = std::make_unique<SystemData>(dialog.Work());
    for (OptionsControl b :
         {OptionsControl::kApply, OptionsControl::kCancel, OptionsControl::kDefaults})
        ApplyOptionControl(dialog, {b, 0}, {});
    EXPECT_EQ(std::memcmp(before.get(), &dialog.Work(), sizeof(SystemData)), 0);
}

// The face list keeps what a Shift-JIS face field can hold; choosing an
// entry stores its Shift-JIS name, and the entry equal to the face is the
// one shown selected.
TEST(OptionDialogScreen, FaceListAndChoosingAFace) {
    // The two lists run in parallel: the same index gives the UTF-8 name to show and the Shift-JIS
    // name to store.
    std::vector<std::string> utf8, sjis;
    OptionFaceList({"ＭＳ ゴシック", "IPAGothic", "IPAGothic", "한국어 글꼴", std::string(40, 'F'),
                    "Noto Sans CJK JP"},
                   utf8, sjis);
    // Six names go in and three come out, in their original order. The repeated name is kept once,
    // the Korean one has no Shift-JIS form, and 40 characters do not fit the face field.
    ASSERT_EQ(utf8, (std::vector<std::string>{"ＭＳ ゴシック", "IPAGothic", "Noto Sans CJK JP"}));
    EXPECT_EQ(sjis[0], Sjis("ＭＳ ゴシック"));

    auto current = Settings();  // the default face is "ＭＳ ゴシック"
    OptionDialogModel dialog;
    dialog.Begin(*current, 1);
    EXPECT_EQ(OptionDialogValues(dialog, utf8).face, 0);
    // The index picks from the Shift-JIS list, so both lists must come from the same
    // OptionFaceList call.
    ApplyOptionControl(dialog, {OptionsControl::kFace, 2}, sjis);
    EXPECT_EQ(dialog.Face(), "Noto Sans CJK JP");
    EXPECT_EQ(OptionDialogValues(dialog, utf8).face, 2);
    ApplyOptionControl(dialog, {OptionsControl::kFace, 7}, sjis);  // no such entry
    EXPECT_EQ(dialog.Face(), "Noto Sans CJK JP");
    dialog.SetFace(Sjis("どこにもない書体"));
    // A stored face that is not installed gives -1, no selection, rather than a wrong entry.
    EXPECT_EQ(OptionDialogValues(dialog, utf8).face, -1);
}

// The sample: a grey one-pixel margin round the window colour, white text
// in the band from y 60, and with shadow black pixels below and right of it.
TEST(OptionDialogScreen, SampleIsDrawnByTheTextRendererOnTheWindowColour) {
    CTextRenderer text;
    ASSERT_EQ(text.Init(), 1);
    auto work = Settings();
    work->m_WindowColor[0] = 0;
    work->m_WindowColor[1] = 0;
    work->m_WindowColor[2] = 200;
    // Shadow is off for the first picture so that any black pixel found there would be an error.
    work->m_Shadow = 0;
    const int w = 240, h = 100;
    // Counts exact matches in rows y0 up to but not including y1, leaving out the margin columns.
    // Blended pixels at glyph edges do not count, so the text checks use lower bounds instead of
    // exact totals.
    auto count = [&](const std::vector<std::uint32_t>& px, std::uint32_t colour, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 1; x < w - 1; ++x) n += px[static_cast<std::size_t>(y) * w + x] == colour;
        return n;
    };
    const std::vector<std::uint32_t> plain = DrawOptionSample(text, *work, w, h);
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(w * h));
    EXPECT_EQ(plain[0], 0x808080u);
    // The last pixel, index 99 * 240 + 239 = 23999, is the corner opposite the first.
    EXPECT_EQ(plain[static_cast<std::size_t>(h - 1) * w + w - 1], 0x808080u);
    // 200 is 0xC8, so the third colour component ends up in the low byte, as blue.
    EXPECT_EQ(plain[static_cast<std::size_t>(5) * w + 5], 0x0000C8u);
    EXPECT_EQ(count(plain, 0xFFFFFFu, 1, 58), 0);
    EXPECT_GT(count(plain, 0xFFFFFFu, 60, 85), 100);
    EXPECT_EQ(count(plain, 0x000000u, 1, h - 1), 0);

    work->m_Shadow = 1;
    const std::vector<std::uint32_t> shadowed = DrawOptionSample(text, *work, w, h);
    // The range ends three rows lower than for the white text because the shadow falls below it.
    EXPECT_GT(count(shadowed, 0x000000u, 60, 88), 20);
    work->m_Bold = 1;
    // Shadow stays on in both pictures, so the difference can only come from the bold setting.
    EXPECT_NE(DrawOptionSample(text, *work, w, h), shadowed);
}

}  // namespace
