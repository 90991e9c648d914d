/*
 * Exercises OptionDialogModel without any window. Begin copies the settings into a work copy, the
 * setters change and clamp only that copy, and then either Apply writes it back or Cancel drops
 * it. The tests compare the original record before and after to show that nothing reaches it
 * early. The result of Apply does not say whether anything was stored; it reports whether the
 * voice loop setting changed.
 */
#include "screens/OptionDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "support/MemorySource.h"

namespace {

// Each call builds a fresh record, so changes made by one test cannot reach another.
std::unique_ptr<SystemData> Settings() {
    auto d = std::make_unique<SystemData>();
    MemorySource script;
    script.members["name.csv"] = {};
    d->SetDefaults(false, script);
    return d;
}

// "初期値" resets the work copy only; "取り消し" afterwards keeps the old
// settings, and "更新" after it would store the defaults.
TEST(OptionDialog, DefaultsThenCancelKeepsTheOldSettings) {
    // Speed 9 and volume 55 differ from the defaults of 3 and 0, so a reset is visible. The
    // variable and the seen picture stand for progress data, which a reset must not touch.
    auto current = Settings();
    current->m_TextSpeed = 9;
    current->m_BgmVolume = 55;
    current->m_Variables[3] = 42;
    current->m_SeenPictures[7] = 1;
    const auto old = std::make_unique<SystemData>(*current);
    OptionDialogModel dialog;
    dialog.Begin(*current, OptionDialogModel::kTabMessage);
    EXPECT_EQ(dialog.TabShown(), 2);
    dialog.Defaults(nullptr);
    EXPECT_EQ(dialog.Work().m_TextSpeed, 3);
    EXPECT_EQ(dialog.Work().m_BgmVolume, 0);
    EXPECT_EQ(dialog.Work().m_Variables[3], 42);  // system variables kept
    EXPECT_EQ(dialog.Work().m_SeenPictures[7], 1);
    // Comparing the whole record also catches a stray write to a field not named here.
    EXPECT_EQ(std::memcmp(current.get(), old.get(), sizeof(SystemData)), 0);
    dialog.Cancel();
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(std::memcmp(current.get(), old.get(), sizeof(SystemData)), 0);

    dialog.Begin(*current, 7);  // an unknown tab shows the first
    EXPECT_EQ(dialog.TabShown(), 1);
    dialog.Defaults(nullptr);
    // False although the defaults were stored, because the loop setting is the same as before.
    EXPECT_FALSE(dialog.Apply(*current));
    EXPECT_EQ(current->m_TextSpeed, 3);
    EXPECT_EQ(current->m_Variables[3], 42);
}

TEST(OptionDialog, MessagePageClampsAndSetsBothAutoWaits) {
    auto current = Settings();
    OptionDialogModel dialog;
    dialog.Begin(*current, 2);
    dialog.SetTextSpeed(5);
    // 12 is above the limit and becomes 10. One control writes both waits, after a page and after
    // a voice.
    dialog.SetAutoWait(12);
    EXPECT_EQ(dialog.Work().m_AutoWaitPage, 10);
    EXPECT_EQ(dialog.Work().m_AutoWaitVoice, 10);
    dialog.SetAutoWait(4);
    EXPECT_EQ(dialog.Work().m_AutoWaitVoice, 4);
    struct Case {
        const char* typed;
        int shown;
    };
    // "99999999999" does not fit in 32 bits and must still end at 255, not wrap round. Leading
    // blanks are skipped and reading stops at the first character that is not a digit, so " 7x"
    // gives 7; empty text counts as 0.
    for (const Case& c : {Case{"128", 128}, Case{"300", 255}, Case{"-5", 0}, Case{"", 0},
                          Case{"99999999999", 255}, Case{" 7x", 7}})
        EXPECT_EQ(dialog.TypeTransparency(c.typed), c.shown) << c.typed;
    dialog.SetTransparency(-1);
    EXPECT_EQ(dialog.Work().m_WindowAlpha, 0);
    dialog.SetReadColor(true);
    dialog.SetHideFrame(true);
    EXPECT_FALSE(dialog.Apply(*current));
    EXPECT_EQ(current->m_TextSpeed, 5);
    EXPECT_EQ(current->m_ReadTextColorOn, 1);
    EXPECT_EQ(current->m_HideFrame, 1);
}

TEST(OptionDialog, SoundPageSlidersMutesAndTheLoopRule) {
    auto current = Settings();
    OptionDialogModel dialog;
    dialog.Begin(*current, 3);
    // The slider shows 100 minus the stored value, so the default of 0 appears at 100.
    EXPECT_EQ(dialog.SliderPosition(OptionDialogModel::kBgm), 100);
    dialog.SetSliderPosition(OptionDialogModel::kBgm, 30);
    // 140 is cut to 100 before it is reversed, which stores 0 and not -40.
    dialog.SetSliderPosition(OptionDialogModel::kSe, 140);  // clamped
    dialog.SetSliderPosition(OptionDialogModel::kVoice, 60);
    dialog.SetSliderPosition(OptionDialogModel::kBgmDuck, 75);
    EXPECT_EQ(dialog.Work().m_BgmVolume, 70);
    EXPECT_EQ(dialog.Work().m_SeVolume, 0);
    // The single voice slider sets all eight voice volumes: 100 - 60 = 40.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(dialog.Work().m_VoiceVolume[k], 40);
    EXPECT_EQ(dialog.Work().m_BgmDuckStep, 25);
    EXPECT_EQ(dialog.SliderPosition(OptionDialogModel::kVoice), 60);

    // All-mute sets the three; unchecking one clears all-mute only.
    dialog.SetMute(OptionDialogModel::kMuteAll, true);
    EXPECT_TRUE(dialog.MuteOn(OptionDialogModel::kMuteBgm));
    EXPECT_TRUE(dialog.MuteOn(OptionDialogModel::kMuteSe));
    EXPECT_TRUE(dialog.MuteOn(OptionDialogModel::kMuteVoice));
    dialog.SetMute(OptionDialogModel::kMuteSe, false);
    EXPECT_FALSE(dialog.MuteOn(OptionDialogModel::kMuteAll));
    EXPECT_TRUE(dialog.MuteOn(OptionDialogModel::kMuteBgm));
    EXPECT_FALSE(dialog.MuteOn(OptionDialogModel::kMuteSe));
    dialog.SetMute(OptionDialogModel::kMuteSe, true);  // checking one leaves all-mute as it is
    EXPECT_FALSE(dialog.MuteOn(OptionDialogModel::kMuteAll));
    // All-mute is already off at this point, yet clearing it must still clear the three single
    // mutes.
    dialog.SetMute(OptionDialogModel::kMuteAll, false);
    EXPECT_FALSE(dialog.MuteOn(OptionDialogModel::kMuteBgm));

    dialog.SetLoopVoices(true);
    EXPECT_TRUE(dialog.Apply(*current));  // the loop value changed
    // Begin now starts from settings that already loop, so setting the same value again is no
    // change and Apply returns false.
    dialog.Begin(*current, 3);
    dialog.SetLoopVoices(true);
    EXPECT_FALSE(dialog.Apply(*current));
}

TEST(OptionDialog, FontPageStoresTheFaceCutToItsField) {
    auto current = Settings();
    OptionDialogModel dialog;
    dialog.Begin(*current, 1);
    dialog.SetFace(std::string(40, 'A'));
    // The field has 32 bytes and the last is kept for the terminator, so 40 characters are cut to
    // 31.
    EXPECT_EQ(dialog.Face(), std::string(31, 'A'));
    dialog.SetCheck(OptionDialogModel::kBold, true);
    dialog.SetCheck(OptionDialogModel::kAntiAlias, false);
    EXPECT_TRUE(dialog.CheckOn(OptionDialogModel::kBold));
    EXPECT_FALSE(dialog.CheckOn(OptionDialogModel::kAntiAlias));
    EXPECT_NE(current->m_Bold, 1);  // nothing stored before "更新"
    (void)dialog.Apply(*current);
    EXPECT_EQ(current->m_Bold, 1);
    EXPECT_EQ(current->m_AntiAlias, 0);
    // A face of the greatest length fills bytes 0 to 30, and byte 31 must stay zero for code that
    // reads it as a C string.
    EXPECT_EQ(current->m_FontFace[31], 0);
}

}  // namespace
