// The system data: everything that outlives a single game (settings, speaker
// table, seen pictures, the values of the system variables). It is held in
// memory for the whole run and stored byte for byte as "sys/system.dat" under
// the installation folder: exactly 34816 bytes, little-endian, no header.
//
// The record is a plain packed struct so that the bytes on disk and in memory
// are the same; its operations are non-virtual and do not change the layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "save/SpeakerTable.h"

class IResourceSource;

// Which variable indexes are system variables ("G_" names, any case) and how
// a restored value goes back into the variable store (which clamps it).
struct SystemVariableAccess {
    std::function<bool(int index)> isSystem;
    std::function<void(int index, std::int32_t value)> setByIndex;
};

// True for a system variable's name: it begins with "G_" or "g_".
bool IsSystemVariableName(const char* name);
// Predicate over the variable names by index (index past the list: false).
std::function<bool(int index)> SystemVariablesByName(std::vector<std::string> names);

#pragma pack(push, 1)
struct SystemData {
    static constexpr std::size_t kFileSize = 34816;
    static constexpr int kVariableCount = 2000;
    static constexpr int kSeenPictureCount = 4000;
    static constexpr int kFontFaceSize = 32;

    std::int32_t m_FullScreen;       // 1 full screen, 0 window
    std::int32_t m_TextLayout[8];    // settings-dialog layout values, carried unchanged
    std::uint8_t m_SpeakerColorOn;   // 1: a speaker's text takes the speaker table colour
    char m_FontFace[kFontFaceSize];  // message text face, NUL-terminated Shift-JIS
    std::uint8_t m_Pad69[3];
    std::int32_t m_AntiAlias;
    std::int32_t m_Bold;
    std::int32_t m_Shadow;
    std::int32_t m_Outline;
    std::uint8_t m_TextColor[3];  // red, green, blue
    std::uint8_t m_Pad91;
    std::int32_t m_TextSpeed;  // delay per character in 20 ms units, 0 no wait
    std::int32_t m_AutoMode;
    std::int32_t m_AutoWaitPage;     // (value + 1) x 500 ms after a page
    std::int32_t m_AutoWaitVoice;    // in 500 ms units after the voices ended
    std::uint8_t m_ReadTextColorOn;  // show read text in its own colour
    std::uint8_t m_Pad109[3];
    std::uint8_t m_ReadTextColor[3];  // red, green, blue
    std::uint8_t m_Pad115;
    SpeakerTable m_Speakers;        // 40 colours, then 40 names of 260 bytes
    std::int32_t m_HideFrame;       // hide the message-window frame
    std::int32_t m_WindowColor[3];  // message-window colour red, green, blue
    std::int32_t m_WindowAlpha;     // message-window opacity 0-255
    std::int32_t m_SeVolume;        // attenuation steps 0 (loudest) to 100
    std::int32_t m_BgmVolume;
    std::int32_t m_BgmDuckStep;     // music lowering while a voice plays
    std::int32_t m_VoiceVolume[8];  // voice channels 1 to 8
    std::int32_t m_SeMute;
    std::int32_t m_BgmMute;
    std::int32_t m_VoiceMute;
    std::int32_t m_Reserved10752;  // carried unchanged
    std::int32_t m_AllMute;
    std::int32_t m_BgmDuck;  // lower the music while a voice plays
    std::int32_t m_VoiceReplayLoop;
    std::int32_t m_Reserved10768;       // carried unchanged
    std::int32_t m_NoScreenTransition;  // date display and training screen appear at once
    std::int32_t m_SkipUnread;          // skip also unread text
    std::int32_t m_Reserved10780[2];    // carried unchanged
    std::int32_t m_LastSaveSlot;
    std::int32_t m_TitleReturn;                      // set by TitleReturn
    std::int32_t m_SeenPictures[kSeenPictureCount];  // by picture-archive entry number
    std::int32_t m_Variables[kVariableCount];        // by variable index; system ones meaningful
    std::int32_t m_Reserved34796;                    // carried unchanged (menu check mark)
    std::int32_t m_SystemIcons;                      // message-window system icons enabled
    std::int32_t m_Reserved34804;                    // carried unchanged
    std::int32_t m_KeepSkipAfterChoice;              // keep skip and auto mode after a choice
    std::int32_t m_ScreenEffects;                    // 0 none, 1 normal, 2 fast

    // All fields get their defaults, then the speaker table is read from
    // "name.csv". Without keepGallery the whole record is zeroed first; with
    // it the seen-picture table, the TitleReturn field and the variable values
    // are kept.
    void SetDefaults(bool keepGallery, IResourceSource& script);

    // Start-up, after the variables are defined. Reads "sys/system.dat" under
    // installDir. Missing: defaults (no message). Of the wrong size or
    // unreadable: defaults, the file kept as "system.dat.bad", a log line.
    // After a good read the text fields are cut to their size (a file
    // without their NULs) and the system variables are restored through vars.
    // Returns 1 when the file was read, 0 when defaults were taken.
    int Load(const std::string& installDir, IResourceSource& script,
             const SystemVariableAccess& vars);

    // Exit. Copies the system variables' values into the record (other value
    // slots keep what they held), creates "sys/" when missing and writes the
    // 34816 bytes atomically. A failure is logged, never shown. 1 when written.
    int Save(const std::string& installDir, const std::int32_t (&values)[kVariableCount],
             const std::function<bool(int index)>& isSystem);

    // Stored value -> store, for every system variable index.
    void RestoreSystemVariables(const SystemVariableAccess& vars) const;
    // Store -> record, for every system variable index; the rest untouched.
    void StoreSystemVariables(const std::int32_t (&values)[kVariableCount],
                              const std::function<bool(int index)>& isSystem);

    static std::string FilePath(const std::string& installDir);
};
#pragma pack(pop)

static_assert(sizeof(SystemData) == SystemData::kFileSize, "system.dat is 34816 bytes");
static_assert(offsetof(SystemData, m_FullScreen) == 0);
static_assert(offsetof(SystemData, m_TextLayout) == 4);
static_assert(offsetof(SystemData, m_TextLayout) + 4 * 7 == 32);
static_assert(offsetof(SystemData, m_SpeakerColorOn) == 36);
static_assert(offsetof(SystemData, m_FontFace) == 37);
static_assert(offsetof(SystemData, m_AntiAlias) == 72);
static_assert(offsetof(SystemData, m_Bold) == 76);
static_assert(offsetof(SystemData, m_Shadow) == 80);
static_assert(offsetof(SystemData, m_Outline) == 84);
static_assert(offsetof(SystemData, m_TextColor) == 88);
static_assert(offsetof(SystemData, m_TextSpeed) == 92);
static_assert(offsetof(SystemData, m_AutoMode) == 96);
static_assert(offsetof(SystemData, m_AutoWaitPage) == 100);
static_assert(offsetof(SystemData, m_AutoWaitVoice) == 104);
static_assert(offsetof(SystemData, m_ReadTextColorOn) == 108);
static_assert(offsetof(SystemData, m_ReadTextColor) == 112);
static_assert(offsetof(SystemData, m_Speakers) == 116);
static_assert(offsetof(SystemData, m_Speakers) + offsetof(SpeakerTable, m_Names) == 276);
static_assert(offsetof(SystemData, m_HideFrame) == 10676);
static_assert(offsetof(SystemData, m_WindowColor) == 10680);
static_assert(offsetof(SystemData, m_WindowAlpha) == 10692);
static_assert(offsetof(SystemData, m_SeVolume) == 10696);
static_assert(offsetof(SystemData, m_BgmVolume) == 10700);
static_assert(offsetof(SystemData, m_BgmDuckStep) == 10704);
static_assert(offsetof(SystemData, m_VoiceVolume) == 10708);
static_assert(offsetof(SystemData, m_SeMute) == 10740);
static_assert(offsetof(SystemData, m_BgmMute) == 10744);
static_assert(offsetof(SystemData, m_VoiceMute) == 10748);
static_assert(offsetof(SystemData, m_Reserved10752) == 10752);
static_assert(offsetof(SystemData, m_AllMute) == 10756);
static_assert(offsetof(SystemData, m_BgmDuck) == 10760);
static_assert(offsetof(SystemData, m_VoiceReplayLoop) == 10764);
static_assert(offsetof(SystemData, m_Reserved10768) == 10768);
static_assert(offsetof(SystemData, m_NoScreenTransition) == 10772);
static_assert(offsetof(SystemData, m_SkipUnread) == 10776);
static_assert(offsetof(SystemData, m_Reserved10780) == 10780);
static_assert(offsetof(SystemData, m_LastSaveSlot) == 10788);
static_assert(offsetof(SystemData, m_TitleReturn) == 10792);
static_assert(offsetof(SystemData, m_SeenPictures) == 10796);
static_assert(offsetof(SystemData, m_Variables) == 26796);
static_assert(offsetof(SystemData, m_Reserved34796) == 34796);
static_assert(offsetof(SystemData, m_SystemIcons) == 34800);
static_assert(offsetof(SystemData, m_Reserved34804) == 34804);
static_assert(offsetof(SystemData, m_KeepSkipAfterChoice) == 34808);
static_assert(offsetof(SystemData, m_ScreenEffects) == 34812);
