/*
 * Holds the settings being edited in an options dialog as a working copy, apart from the live
 * ones. Begin must come first: it fills the copy, which is all zeroes until then. The setters
 * bring values into range and change the copy alone, and the getters read from it. Apply writes
 * the copy back as a whole, while Cancel leaves the live settings as they were.
 */
#include "screens/OptionDialog.h"

#include <algorithm>
#include <cstring>

#include "platform/Trace.h"
#include "core/ResourceSource.h"
#include "screens/SettingsTrace.h"

namespace {

int Clamp(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

// Every member empty: the defaults take no table from it.
class EmptySource : public IResourceSource {
  public:
    int GetSize(const char*, std::uint32_t& out) override {
        out = 0;
        return 1;
    }
    int Read(const char*, void*) override { return 1; }
};

}  // namespace

OptionDialogModel::OptionDialogModel() : m_Work(std::make_unique<SystemData>()) {
    std::memset(m_Work.get(), 0, sizeof(SystemData));
}

void OptionDialogModel::Begin(const SystemData& current, int tab) {
    *m_Work = current;
    // A tab outside 1 to 3 opens the font tab instead.
    m_Tab = tab >= 1 && tab <= 3 ? tab : kTabFont;
    // Kept so that Apply can tell whether the voice loop setting changed while the dialog was
    // open.
    m_LoopAtOpen = current.m_VoiceReplayLoop;
    m_Open = true;
    platform::Trace("SCREEN options OPEN %d", m_Tab);
}

void OptionDialogModel::SetFace(const std::string& sjis) {
    // Clearing the whole field removes the tail of a longer old name, and copying at most one byte
    // less than its size leaves a terminating zero.
    std::memset(m_Work->m_FontFace, 0, sizeof m_Work->m_FontFace);
    std::memcpy(m_Work->m_FontFace, sjis.data(),
                std::min<std::size_t>(sjis.size(), SystemData::kFontFaceSize - 1));
}

std::string OptionDialogModel::Face() const {
    // The length is bounded by the field, so a name that fills it without a terminator is not read
    // past its end.
    return std::string(m_Work->m_FontFace, strnlen(m_Work->m_FontFace, SystemData::kFontFaceSize));
}

void OptionDialogModel::SetCheck(Check which, bool on) {
    const std::int32_t v = on ? 1 : 0;
    switch (which) {
        case kAntiAlias:
            m_Work->m_AntiAlias = v;
            break;
        case kShadow:
            m_Work->m_Shadow = v;
            break;
        case kBold:
            m_Work->m_Bold = v;
            break;
        case kOutline:
            m_Work->m_Outline = v;
            break;
    }
}

bool OptionDialogModel::CheckOn(Check which) const {
    switch (which) {
        case kAntiAlias:
            return m_Work->m_AntiAlias != 0;
        case kShadow:
            return m_Work->m_Shadow != 0;
        case kBold:
            return m_Work->m_Bold != 0;
        case kOutline:
            return m_Work->m_Outline != 0;
    }
    return false;
}

void OptionDialogModel::SetTextSpeed(int v) { m_Work->m_TextSpeed = Clamp(v, 0, 10); }

void OptionDialogModel::SetAutoWait(int v) {
    // One control drives both waits, so any difference between them is lost once it is set.
    m_Work->m_AutoWaitPage = m_Work->m_AutoWaitVoice = Clamp(v, 0, 10);
}

void OptionDialogModel::SetReadColor(bool on) { m_Work->m_ReadTextColorOn = on ? 1 : 0; }

void OptionDialogModel::SetHideFrame(bool on) { m_Work->m_HideFrame = on ? 1 : 0; }

void OptionDialogModel::SetTransparency(int v) { m_Work->m_WindowAlpha = Clamp(v, 0, 255); }

// Reads leading spaces, a minus sign and digits, and stops at the first other character: "12a"
// gives 12, "300" gives 255, "-5" and an empty text give 0. The value returned is the one stored,
// for the caller to show.
int OptionDialogModel::TypeTransparency(const std::string& text) {
    long long v = 0;
    bool negative = false;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && text[i] == '-') negative = true, ++i;
    // The cap keeps a long row of digits from overflowing, and is far enough above 255 not to
    // alter the clamped result.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min(v * 10 + (text[i] - '0'), 100000LL);
    SetTransparency(negative ? 0 : static_cast<int>(v));
    return m_Work->m_WindowAlpha;
}

void OptionDialogModel::SetSliderPosition(Slider which, int position) {
    // Positions run opposite to the stored steps: position 0 is step 100, and position 30 is step
    // 70. SliderPosition turns them back the same way.
    const int step = 100 - Clamp(position, 0, 100);
    switch (which) {
        case kBgm:
            m_Work->m_BgmVolume = step;
            break;
        case kSe:
            m_Work->m_SeVolume = step;
            break;
        case kVoice:
            // The one voice slider sets all voice volumes. Reading it back takes the first, so
            // unequal volumes show as that one until the slider is moved.
            for (std::int32_t& s : m_Work->m_VoiceVolume) s = step;
            break;
        case kBgmDuck:
            m_Work->m_BgmDuckStep = step;
            break;
    }
}

int OptionDialogModel::SliderPosition(Slider which) const {
    int step = 0;
    switch (which) {
        case kBgm:
            step = m_Work->m_BgmVolume;
            break;
        case kSe:
            step = m_Work->m_SeVolume;
            break;
        case kVoice:
            step = m_Work->m_VoiceVolume[0];
            break;
        case kBgmDuck:
            step = m_Work->m_BgmDuckStep;
            break;
    }
    // A stored step out of range still gives a valid position: 130 reads as position 0.
    return 100 - Clamp(step, 0, 100);
}

void OptionDialogModel::SetMute(Mute which, bool on) {
    const std::int32_t v = on ? 1 : 0;
    switch (which) {
        case kMuteAll:
            // The master switch overwrites the three single mutes, so switching it off does not
            // bring back an earlier mix of them.
            m_Work->m_AllMute = m_Work->m_BgmMute = m_Work->m_SeMute = m_Work->m_VoiceMute = v;
            return;
        case kMuteBgm:
            m_Work->m_BgmMute = v;
            break;
        case kMuteSe:
            m_Work->m_SeMute = v;
            break;
        case kMuteVoice:
            m_Work->m_VoiceMute = v;
            break;
    }
    // The master mute cannot stay on once one sound is audible: with all four on, unmuting the
    // effects leaves music and voice muted. Muting the three one by one does not switch it on.
    if (!on) m_Work->m_AllMute = 0;
}

bool OptionDialogModel::MuteOn(Mute which) const {
    switch (which) {
        case kMuteBgm:
            return m_Work->m_BgmMute != 0;
        case kMuteSe:
            return m_Work->m_SeMute != 0;
        case kMuteVoice:
            return m_Work->m_VoiceMute != 0;
        case kMuteAll:
            return m_Work->m_AllMute != 0;
    }
    return false;
}

void OptionDialogModel::SetBgmDuck(bool on) { m_Work->m_BgmDuck = on ? 1 : 0; }

void OptionDialogModel::SetLoopVoices(bool on) { m_Work->m_VoiceReplayLoop = on ? 1 : 0; }

// Resets the working copy only; the live settings change when Apply is called.
void OptionDialogModel::Defaults(IResourceSource* script) {
    platform::Trace("SCREEN options DEFAULTS");
    if (script) {
        m_Work->SetDefaults(true, *script);
        return;
    }
    // Without the script archive the speaker table stays as it is.
    const SpeakerTable speakers = m_Work->m_Speakers;
    // SetDefaults takes its source by reference, so an empty one stands in, and the saved speaker
    // table is put back over whatever results.
    EmptySource none;
    m_Work->SetDefaults(true, none);
    m_Work->m_Speakers = speakers;
}

// Replaces the whole record, so a value changed in it since Begin goes back to the copy's. The
// result is true when the voice loop setting differs from the one at opening, which lets the
// caller act on that change.
bool OptionDialogModel::Apply(SystemData& into) {
    platform::Trace("SCREEN options APPLY");
    // The old values are copied before they are overwritten, because the trace compares both sets.
    const SystemData before = into;
    into = *m_Work;
    TraceSettingChanges(before, into);
    m_Open = false;
    return into.m_VoiceReplayLoop != m_LoopAtOpen;
}

void OptionDialogModel::Cancel() {
    platform::Trace("SCREEN options CANCEL");
    m_Open = false;
}
