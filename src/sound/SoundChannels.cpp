/*
 * Turns script commands, screen requests and option settings into calls on a fixed table of
 * channels, plus one separate channel for samples. The table index decides a channel's group, and
 * the group its archives, volume and mute. The script commands also write the scenario records and
 * the voice list, from which RestoreAfterLoad and RepeatVoices later start sounds again. Ducking
 * writes straight to the music buffers and remembers its state in m_Ducked, so the channels' own
 * volume settings stay unducked. BindArchives must run before a file can be found.
 */
#include "sound/SoundChannels.h"

#include <algorithm>
#include <cstring>

#include "sound/SoundManager.h"

namespace {

// The order is part of the design: GroupOf splits the table by index, and the saved records and
// voice steps are indexed the same way.
const char* const kNames[kSoundChannelCount] = {
    "bgm01",   "bgm02",   "se01",    "se02",    "se03",    "voice01", "voice02",
    "voice03", "voice04", "voice05", "voice06", "voice07", "voice08"};

// Folds only the ASCII letters A to Z, byte by byte and independent of the locale; other bytes
// must match exactly.
bool EqualNoCase(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Lets the commands read optional words without checking the count. The empty string is static
// because a reference to it is returned.
const std::string& Word(const std::vector<std::string>& words, std::size_t i) {
    static const std::string empty;
    return i < words.size() ? words[i] : empty;
}

// A non-negative millisecond count; anything unreadable is 0.
std::uint32_t Millis(const std::string& w) {
    // Reading stops at the first character that is not a digit: "250ms" gives 250, "-5" gives 0.
    // The cap is applied at every digit, so even a very long number cannot overflow the 64-bit
    // value.
    std::uint64_t v = 0;
    for (char c : w) {
        if (c < '0' || c > '9') break;
        v = std::min<std::uint64_t>(v * 10 + static_cast<unsigned>(c - '0'), 0x7FFFFFFF);
    }
    return static_cast<std::uint32_t>(v);
}

// Keeps at most 31 bytes and zeroes the rest, so the field is always terminated and nothing of a
// longer earlier name remains. An empty source clears the field.
void CopyName(char (&dst)[32], const std::string& src) {
    std::size_t n = std::min<std::size_t>(src.size(), sizeof dst - 1);
    std::memcpy(dst, src.data(), n);
    std::memset(dst + n, 0, sizeof dst - n);
}

// The length is bounded by the field, so a name filling all 32 bytes without a terminator is not
// read past its end.
std::string NameOf(const char (&field)[32]) { return std::string(field, strnlen(field, 32)); }

}  // namespace

CSoundChannels::CSoundChannels(CSoundManager* manager, CTaskManager* tasks) {
    for (int i = 0; i < kSoundChannelCount; ++i)
        m_Channels[i] = std::make_unique<SoundChannel>(manager, tasks, kNames[i]);
    m_Sample = std::make_unique<SoundChannel>(manager, tasks, "sample");
}

// The sample channel is not in m_Channels, so StopAll, ApplySoundSettings and the ducking leave it
// alone. The archive is chosen anew on each call, and the volume comes from the caller instead of
// the settings.
void CSoundChannels::PlaySample(bool voice, const char* name, int volume) {
    m_Sample->Stop();
    m_Sample->SetArchive(voice ? m_VoiceArchive : m_SeArchive);
    if (m_Sample->LoadAndPlay(kSoundStatic, name, 0) != 0) return;
    m_Sample->ApplyVolume(volume);
}

void CSoundChannels::BindArchives(IResourceSource* bgm, IResourceSource* se,
                                  IResourceSource* voice) {
    // Kept for PlaySample, which switches its channel between the two. The pointers are not owned,
    // so the archives must outlive their use here.
    m_SeArchive = se;
    m_VoiceArchive = voice;
    for (int i = 0; i < kSoundChannelCount; ++i) {
        switch (GroupOf(i)) {
            case SoundGroup::Bgm:
                m_Channels[i]->SetArchive(bgm);
                break;
            case SoundGroup::Se:
                m_Channels[i]->SetArchive(se);
                m_Channels[i]->SetFallbackArchive(voice);
                break;
            case SoundGroup::Voice:
                m_Channels[i]->SetArchive(voice);
                break;
        }
    }
}

const char* CSoundChannels::ChannelName(int index) {
    return index >= 0 && index < kSoundChannelCount ? kNames[index] : "";
}

// Does no range check: a negative index counts as Bgm and one past the table as Voice.
SoundGroup CSoundChannels::GroupOf(int index) {
    if (index < kFirstSeChannel) return SoundGroup::Bgm;
    if (index < kFirstVoiceChannel) return SoundGroup::Se;
    return SoundGroup::Voice;
}

int CSoundChannels::IndexOf(const char* name) {
    if (!name) return -1;
    std::string n(name);
    for (int i = 0; i < kSoundChannelCount; ++i)
        if (EqualNoCase(n, kNames[i])) return i;
    return -1;
}

SoundChannel* CSoundChannels::At(int index) {
    return index >= 0 && index < kSoundChannelCount ? m_Channels[index].get() : nullptr;
}

// An unknown or null name becomes index -1, for which At returns null.
SoundChannel* CSoundChannels::Find(const char* name) { return At(IndexOf(name)); }

static int ClampStep(int step) { return std::clamp(step, 0, 100); }

// The index must lie within the table, because a voice index is used directly: voice03 is index 7
// and reads voiceSteps[2]. Step 30 gives -2100; a step of 150 is clamped to 100 and gives -7000.
int CSoundChannels::OptionVolume(int index, const SoundSettings& s) {
    switch (GroupOf(index)) {
        case SoundGroup::Bgm:
            return ClampStep(s.bgmStep) * -70;
        case SoundGroup::Se:
            return ClampStep(s.seStep) * -70;
        case SoundGroup::Voice:
        default:
            return ClampStep(s.voiceSteps[index - kFirstVoiceChannel]) * -70;
    }
}

int CSoundChannels::OptionMute(int index, const SoundSettings& s) {
    switch (GroupOf(index)) {
        case SoundGroup::Bgm:
            return s.bgmMute;
        case SoundGroup::Se:
            return s.seMute;
        case SoundGroup::Voice:
        default:
            return s.voiceMute;
    }
}

void CSoundChannels::ApplyOptionVolume(int index, const SoundSettings& s) {
    m_Channels[index]->ApplyVolume(OptionVolume(index, s));
}

// Lowers the music by duckStep hundredths of the distance between its option volume and -7000.
// With bgmStep 20 the base is -1400 and each duck step is worth 5600 / 100 = 56, so duckStep 50
// gives -1400 - 2800 = -4200.
static int DuckedVolume(const SoundSettings& s) {
    const int base = -70 * std::clamp(s.bgmStep, 0, 100);
    return base - ((base + 7000) / 100) * std::clamp(s.duckStep, 0, 100);
}

void CSoundChannels::ApplySoundSettings(const SoundSettings& s) {
    for (int i = 0; i < kSoundChannelCount; ++i) {
        SoundChannel* ch = m_Channels[i].get();
        ch->Buffer().SetMute(OptionMute(i, s));
        int v = OptionVolume(i, s);
        // The setting takes the plain option volume, which later fades use; only the buffer gets
        // the ducked one below.
        ch->SetVolumeSetting(v);
        // Music that is ducked while a voice speaks stays ducked (at the new level).
        if (GroupOf(i) == SoundGroup::Bgm && m_Ducked) v = DuckedVolume(s);
        ch->Buffer().SetVolume(v);
    }
}

bool CSoundChannels::AnyVoicePlaying() const {
    for (int i = kFirstVoiceChannel; i < kSoundChannelCount; ++i)
        if (m_Channels[i]->IsPlaying()) return true;
    return false;
}

// Acts only when the voices start or fall silent, not on every frame; m_Ducked holds which side
// was applied last. While no music plays it changes neither the volume nor the flag.
void CSoundChannels::DuckStep(const SoundSettings& s) {
    if (s.duckOn != 1) return;
    if (!m_Channels[0]->IsPlaying() && !m_Channels[1]->IsPlaying()) return;
    const int base = -70 * ClampStep(s.bgmStep);
    const bool voice = AnyVoicePlaying();
    if (voice && !m_Ducked) {
        int ducked = DuckedVolume(s);
        // Both music channels are set even if only one plays, so that m_Ducked holds for the pair.
        m_Channels[0]->Buffer().SetVolume(ducked);
        m_Channels[1]->Buffer().SetVolume(ducked);
        m_Ducked = true;
    } else if (!voice && m_Ducked) {
        m_Channels[0]->Buffer().SetVolume(base);
        m_Channels[1]->Buffer().SetVolume(base);
        m_Ducked = false;
    }
}

// Repeats the conditions of DuckStep without its effects, so the two must be changed together.
bool CSoundChannels::DuckPending(const SoundSettings& s) const {
    if (s.duckOn != 1) return false;
    if (!m_Channels[0]->IsPlaying() && !m_Channels[1]->IsPlaying()) return false;
    return AnyVoicePlaying() != m_Ducked;
}

bool CSoundChannels::RepeatVoices(const CurrentVoiceList& voices, int loop) {
    bool any = false;
    // Checked before anything is stopped: with an all-empty list the voices now playing go on.
    // Otherwise a channel with an empty name is silenced too.
    for (int k = 0; k < kVoiceChannelCount; ++k)
        if (voices[k][0] != 0) any = true;
    if (!any) return false;
    for (int k = 0; k < kVoiceChannelCount; ++k) {
        SoundChannel* ch = m_Channels[kFirstVoiceChannel + k].get();
        if (ch->IsPlaying()) ch->Stop();
        std::string name = NameOf(voices[k]);
        if (!name.empty()) ch->LoadAndPlay(kSoundStream, name.c_str(), loop);
    }
    return true;
}

// Unlike RepeatVoices it has no check for an empty list, which therefore just stops the voices
// that are playing.
void CSoundChannels::ReplayVoicesOnce(const CurrentVoiceList& voices) {
    for (int k = 0; k < kVoiceChannelCount; ++k) {
        SoundChannel* ch = m_Channels[kFirstVoiceChannel + k].get();
        if (ch->IsPlaying()) ch->Stop();
        std::string name = NameOf(voices[k]);
        if (!name.empty()) ch->LoadAndPlay(kSoundStream, name.c_str(), 0);
    }
}

// An empty record only stops its channel. SndPlay sets resume for looped sounds and SndStop clears
// it; a record without it is loaded but stays silent, ready for a later play of "BUF".
void CSoundChannels::RestoreAfterLoad(const SoundChannelRecord (&records)[kSoundChannelCount]) {
    for (int i = 0; i < kSoundChannelCount; ++i) {
        SoundChannel* ch = m_Channels[i].get();
        if (ch->IsPlaying()) ch->Stop();
        std::string name = NameOf(records[i].file);
        if (name.empty()) continue;
        if (records[i].resume == 1)
            ch->LoadAndPlay(kSoundStream, name.c_str(), records[i].loop);
        else
            ch->Load(kSoundStream, name.c_str());
    }
}

void CSoundChannels::StopAll() {
    for (auto& ch : m_Channels) ch->Stop();
}

void CSoundChannels::PlayBgm(const char* name, int loop, int restart) {
    SoundChannel* ch = m_Channels[0].get();
    if (!name) return;
    // The same music asked for again plays on without a break unless restart is set. The name
    // alone is not enough, as the music may have ended since.
    if (ch->IsPlaying() && EqualNoCase(m_ScreenBgm, name)) {
        if (!restart) return;
        ch->Stop();
    }
    ch->LoadAndPlay(kSoundStream, name, loop);
    m_ScreenBgm = name;
}

void CSoundChannels::StopBgm() {
    m_Channels[0]->Stop();
    m_ScreenBgm.clear();
}

// Signal 0 means that no waiter on m_Link is told when the fade ends. m_ScreenBgm is kept, unlike
// in StopBgm.
void CSoundChannels::FadeOutBgm() { m_Channels[0]->FadeOut(0, 1000); }

int CSoundChannels::IsBgmPlaying() const { return m_Channels[0]->IsPlaying(); }

// Follows the rules of PlayBgm on the first voice channel, but with a static buffer instead of a
// stream.
void CSoundChannels::PlayVoice(const char* name, int loop, int restart) {
    SoundChannel* ch = m_Channels[kFirstVoiceChannel].get();
    if (!name) return;
    if (ch->IsPlaying() && EqualNoCase(m_ScreenVoice, name)) {
        if (!restart) return;
        ch->Stop();
    }
    ch->LoadAndPlay(kSoundStatic, name, loop);
    m_ScreenVoice = name;
}

void CSoundChannels::StopVoice() {
    m_Channels[kFirstVoiceChannel]->Stop();
    m_ScreenVoice.clear();
}

void CSoundChannels::StopPageVoices() {
    for (int i = 0; i < kVoiceChannelCount; ++i) m_Channels[kFirstVoiceChannel + i]->Stop();
    // The screen voice shares voice01 with the page, so its name goes too.
    m_ScreenVoice.clear();
}

void CSoundChannels::StopSe() {
    m_Channels[kFirstSeChannel]->Stop();
    m_ScreenVoice.clear();
}

void CSoundChannels::SndLoad(const std::vector<std::string>& words,
                             SoundChannelRecord (&records)[kSoundChannelCount],
                             const SoundSettings& s) {
    int index = IndexOf(Word(words, 1).c_str());
    if (index < 0) return;
    SoundChannel* ch = m_Channels[index].get();
    ch->Stop();
    // Recorded so that RestoreAfterLoad can load the file again; loop and resume keep their
    // values.
    CopyName(records[index].file, Word(words, 2));
    ch->Load(kSoundStream, Word(words, 2).c_str());
    ApplyOptionVolume(index, s);
}

// Word 1 is the channel, word 2 the file or "BUF", word 3 "loop", word 5 the fade word and word 6
// its time. With "FADES" and 1500 the result is 1500, or 0 while skipping.
std::uint32_t CSoundChannels::SndPlay(const std::vector<std::string>& words,
                                      SoundChannelRecord (&records)[kSoundChannelCount],
                                      CurrentVoiceList& voices, bool skipping,
                                      const SoundSettings& s) {
    int index = IndexOf(Word(words, 1).c_str());
    if (index < 0) return 0;
    SoundChannel* ch = m_Channels[index].get();
    const std::string& file = Word(words, 2);
    if (GroupOf(index) == SoundGroup::Voice) {
        // Noted even while skipping, so that the voice can be repeated later. The return below
        // comes before the scenario records are touched.
        CopyName(voices[index - kFirstVoiceChannel], file);
        if (skipping) return 0;  // voices are not played while skipping
    }
    const int loop = EqualNoCase(Word(words, 3), "loop") ? 1 : 0;
    records[index].loop = loop;
    if (loop) records[index].resume = 1;
    const std::string& fadeWord = Word(words, 5);
    const bool fade = EqualNoCase(fadeWord, "FADE") || EqualNoCase(fadeWord, "FADES");
    const std::uint32_t time = Millis(Word(words, 6));
    const std::uint32_t wait = (EqualNoCase(fadeWord, "FADES") && !skipping) ? time : 0;
    // Handled before the file name is recorded, so the record keeps the name of the real file.
    // Fade words have no effect here.
    if (EqualNoCase(file, "BUF")) {
        ch->Replay(loop);
        return 0;
    }
    CopyName(records[index].file, file);
    if (!fade) {
        if (ch->IsPlaying()) ch->Stop();
        ch->LoadAndPlay(kSoundStream, file.c_str(), loop);
        ApplyOptionVolume(index, s);
        return 0;
    }
    if (ch->IsPlaying()) ch->Stop();
    // The option volume is not applied on this path: it would lift the buffer off the fade floor.
    // FadeIn aims at the channel's own volume setting.
    ch->FadeIn(kSoundStream, file.c_str(), loop, time);
    return wait;
}

std::uint32_t CSoundChannels::SndStop(const std::vector<std::string>& words,
                                      SoundChannelRecord (&records)[kSoundChannelCount],
                                      bool skipping, const SoundSettings& s) {
    int index = IndexOf(Word(words, 1).c_str());
    if (index < 0) return 0;
    SoundChannel* ch = m_Channels[index].get();
    // Keeps the sound from starting again after a load; the recorded file name stays, so it is
    // still loaded.
    records[index].resume = 0;
    const std::string& fadeWord = Word(words, 2);
    const bool fade = EqualNoCase(fadeWord, "FADE") || EqualNoCase(fadeWord, "FADES");
    if (!fade) {
        ch->Stop();
        // Stopping may have cut a fade short, so the volume is set afresh for the next play.
        ApplyOptionVolume(index, s);
        return 0;
    }
    const std::uint32_t time = Millis(Word(words, 3));
    // Without a time word Millis gives 0, which StartFadeTask raises to 1 ms.
    ch->FadeOut(1, time);
    return (EqualNoCase(fadeWord, "FADES") && !skipping) ? time : 0;
}
