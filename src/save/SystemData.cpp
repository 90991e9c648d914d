/*
 * Keeps the settings that outlive a single game, among them text, sound and window options, seen
 * pictures, system variables and speaker names, in one fixed-size record stored as sys/system.dat.
 * Load copies the file over the object and hands the system variables to the caller's script
 * variables; if the file is missing or unusable, SetDefaults builds the record instead. Save goes
 * the other way: it first collects the current system variables into the record, then writes the
 * record out. Which variables count as system ones is decided by a callback, which
 * SystemVariablesByName can build from the variable names.
 */
#include "save/SystemData.h"

#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "core/ErrorLog.h"
#include "core/ResourceSource.h"
#include "platform/Files.h"

// The record is written as it lies in memory.
static_assert(std::endian::native == std::endian::little, "system.dat is little-endian");

namespace {

// "ＭＳ ゴシック" in Shift-JIS.
const char kDefaultFontFace[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

// Shared by FilePath and Save, so the folder Save creates is the one the file goes into.
std::string SysFolder(const std::string& installDir) {
    return platform::JoinPath(installDir, "sys");
}

}  // namespace

// True for "G_count" and "g_", false for "Gold", null and the empty string. The tests run left to
// right, so the second character is read only when the first is a letter G.
bool IsSystemVariableName(const char* name) {
    return name && (name[0] == 'G' || name[0] == 'g') && name[1] == '_';
}

// The returned function owns the name list, so it stays valid after the caller's list is gone. A
// name's position is its variable index: with "G_a" and "b", index 0 gives true, while 1, 2 and -1
// give false.
std::function<bool(int index)> SystemVariablesByName(std::vector<std::string> names) {
    return [names = std::move(names)](int index) {
        return index >= 0 && static_cast<size_t>(index) < names.size() &&
               IsSystemVariableName(names[static_cast<size_t>(index)].c_str());
    };
}

std::string SystemData::FilePath(const std::string& installDir) {
    return platform::JoinPath(SysFolder(installDir), "system.dat");
}

// With keepGallery false, the gallery and the variables are wiped too. User settings such as
// volumes and colours go back to their defaults in both cases.
void SystemData::SetDefaults(bool keepGallery, IResourceSource& script) {
    if (keepGallery) {
        // The gallery, the TitleReturn mark and the variables survive; every
        // other byte is rebuilt from zero like a fresh record.
        std::vector<std::int32_t> seen(m_SeenPictures, m_SeenPictures + kSeenPictureCount);
        // The copies must live outside the object, because the memset below clears all of it.
        std::vector<std::int32_t> vars(m_Variables, m_Variables + kVariableCount);
        std::int32_t titleReturn = m_TitleReturn;
        std::memset(this, 0, sizeof(*this));
        std::memcpy(m_SeenPictures, seen.data(), sizeof(m_SeenPictures));
        std::memcpy(m_Variables, vars.data(), sizeof(m_Variables));
        m_TitleReturn = titleReturn;
    } else {
        std::memset(this, 0, sizeof(*this));
    }

    // The copy below takes its length from m_TextLayout, so this list must have exactly as many
    // entries as that field.
    static const std::int32_t kLayout[8] = {446, 324, 24, 18, 50, 300, 600, 200};
    m_FullScreen = 0;
    std::memcpy(m_TextLayout, kLayout, sizeof(m_TextLayout));
    m_SpeakerColorOn = 0;
    std::memset(m_FontFace, 0, sizeof(m_FontFace));
    // Copies the name without its NUL; the memset above has already supplied the terminator.
    std::memcpy(m_FontFace, kDefaultFontFace, sizeof(kDefaultFontFace) - 1);
    m_AntiAlias = 1;
    m_Bold = 0;
    m_Shadow = 0;
    m_Outline = 0;
    m_TextColor[0] = m_TextColor[1] = m_TextColor[2] = 255;
    m_TextSpeed = 3;
    m_AutoMode = 0;
    m_AutoWaitPage = 7;
    m_AutoWaitVoice = 7;
    m_ReadTextColorOn = 0;
    m_ReadTextColor[0] = 0;
    m_ReadTextColor[1] = 255;
    m_ReadTextColor[2] = 255;
    m_HideFrame = 0;
    m_WindowColor[0] = m_WindowColor[1] = m_WindowColor[2] = 0;
    m_WindowAlpha = 160;
    m_SeVolume = m_BgmVolume = m_BgmDuckStep = 0;
    std::memset(m_VoiceVolume, 0, sizeof(m_VoiceVolume));
    m_SeMute = m_BgmMute = m_VoiceMute = 0;
    m_Reserved10752 = 0;
    m_AllMute = 0;
    m_BgmDuck = 1;
    m_VoiceReplayLoop = 0;
    m_Reserved10768 = 1;
    m_NoScreenTransition = 0;
    m_SkipUnread = 0;
    m_Reserved10780[0] = m_Reserved10780[1] = 0;
    m_LastSaveSlot = 0;
    m_Reserved34796 = 1;
    m_SystemIcons = 1;
    m_Reserved34804 = 1;
    m_KeepSkipAfterChoice = 1;
    m_ScreenEffects = 1;

    // Has to follow the memset, which would wipe the names again. The result is not checked:
    // without name.csv the user sees a message box and the speaker table stays empty, but the
    // other defaults stand.
    m_Speakers.LoadFromCsv(script);
}

// Returns 1 only when the file was used. When it returns 0 the record holds defaults and
// setByIndex has not been called, so the script variables are untouched.
int SystemData::Load(const std::string& installDir, IResourceSource& script,
                     const SystemVariableAccess& vars) {
    const std::string path = FilePath(installDir);
    // No file, as on a first start, is a normal case: nothing is logged or renamed here.
    if (!platform::FileExists(path)) {
        SetDefaults(false, script);
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    // The size is checked before anything is read: a huge file costs nothing.
    const platform::ReadStatus status = platform::ReadFileUpTo(path, kFileSize, bytes);
    const bool read = status == platform::ReadStatus::Ok;
    if (!read || bytes.size() != kFileSize) {
        // Not a record of ours (or not readable): keep it aside for a look and
        // start from the defaults; the next save writes a good file.
        const std::string bad = path + ".bad";
        bool kept = platform::RenameFile(path, bad);
        // Runs after the rename, so when the file could not be read its size is looked up under
        // the name it has now.
        ErrorLog().Printf(
            "SystemData::Load %s %s (%lld bytes, expected %zu), defaults used%s", path.c_str(),
            read ? "has the wrong size" : platform::ReadStatusText(status),
            static_cast<long long>(read ? static_cast<std::int64_t>(bytes.size())
                                        : platform::FileSize(kept ? bad : path)),
            kFileSize, kept ? ", kept as system.dat.bad" : ", could not be set aside");
        SetDefaults(false, script);
        return 0;
    }
    // The speaker table comes from the file as well; name.csv is not read on this path.
    std::memcpy(this, bytes.data(), kFileSize);
    // The texts are used as C strings; a file whose fields lack their end
    // must not send a reader into the next field.
    m_FontFace[kFontFaceSize - 1] = '\0';
    for (auto& name : m_Speakers.m_Names) name[SpeakerTable::kNameSize - 1] = '\0';
    RestoreSystemVariables(vars);
    return 1;
}

// Must run after the record is loaded, since it reads m_Variables. Other variables are skipped, so
// their current values survive; if either callback is empty, nothing happens.
void SystemData::RestoreSystemVariables(const SystemVariableAccess& vars) const {
    if (!vars.isSystem || !vars.setByIndex) return;
    for (int i = 0; i < kVariableCount; ++i) {
        if (vars.isSystem(i)) vars.setByIndex(i, m_Variables[i]);
    }
}

// Entries that are not system variables keep what the record held before. The array reference lets
// the compiler reject an array of any other length.
void SystemData::StoreSystemVariables(const std::int32_t (&values)[kVariableCount],
                                      const std::function<bool(int index)>& isSystem) {
    if (!isSystem) return;
    for (int i = 0; i < kVariableCount; ++i) {
        if (isSystem(i)) m_Variables[i] = values[i];
    }
}

// The record in memory takes the new values before any file work, so they stay in it even when 0
// is returned, and a later call can write them.
int SystemData::Save(const std::string& installDir, const std::int32_t (&values)[kVariableCount],
                     const std::function<bool(int index)>& isSystem) {
    StoreSystemVariables(values, isSystem);
    const std::string folder = SysFolder(installDir);
    if (!platform::MakeDirectories(folder)) {
        ErrorLog().Printf("SystemData::Save cannot create %s", folder.c_str());
        return 0;
    }
    const std::string path = FilePath(installDir);
    if (!platform::WriteFileAtomic(path, this, kFileSize)) {
        ErrorLog().Printf("SystemData::Save cannot write %s", path.c_str());
        return 0;
    }
    return 1;
}
