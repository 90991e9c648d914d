// The thirteen script channels and the game-wide sound operations: volumes
// from the options, ducking of the music while a voice speaks, voice repeat,
// the restore after a load, the application's BGM/voice helpers and the
// script's sound commands.
//
//   index  name             group  archives (in order)      load kind
//   0-1    bgm01, bgm02     BGM    BGM                      streaming
//   2-4    se01 .. se03     SE     SE, then voice           streaming
//   5-12   voice01..voice08 VOICE  voice                    streaming
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ResourceSource.h"
#include "sound/SoundChannel.h"
#include "save/ScenarioRecords.h"

class CSoundManager;
class CTaskManager;

constexpr int kSoundChannelCount = 13;
constexpr int kFirstSeChannel = 2;
constexpr int kFirstVoiceChannel = 5;
constexpr int kVoiceChannelCount = 8;

enum class SoundGroup { Bgm, Se, Voice };

// The sound settings of the system data, as plain values. Steps are
// attenuation steps 0..100 (0 loudest); flags are 0/1.
struct SoundSettings {
    int seStep = 0;
    int bgmStep = 0;
    int duckStep = 0;  // how far the music goes down while a voice plays
    int voiceSteps[kVoiceChannelCount] = {};
    int seMute = 0;
    int bgmMute = 0;
    int voiceMute = 0;
    int allMute = 0;
    int duckOn = 1;
    int loopVoices = 0;
};

// One channel's entry in the saved scenario state: SoundChannelRecord of
// save/ScenarioRecords.h.

// The voice names SndPlay recorded for voice repeat (32-byte fields).
using CurrentVoiceList = char[kVoiceChannelCount][32];

class CSoundChannels {
  public:
    CSoundChannels(CSoundManager* manager, CTaskManager* tasks);

    // Binds the archives once they are open (any may be null).
    void BindArchives(IResourceSource* bgm, IResourceSource* se, IResourceSource* voice);

    static const char* ChannelName(int index);
    static SoundGroup GroupOf(int index);
    // Index of a channel name (case-insensitive), -1 when unknown.
    static int IndexOf(const char* name);
    SoundChannel* At(int index);
    SoundChannel* Find(const char* name);

    // The channel's volume from the options (step x -70) and its mute.
    static int OptionVolume(int index, const SoundSettings& s);
    static int OptionMute(int index, const SoundSettings& s);

    void ApplySoundSettings(const SoundSettings& s);
    // Once per frame of the game main task.
    void DuckStep(const SoundSettings& s);
    bool IsDucked() const { return m_Ducked; }
    // DuckStep would change the music's volume now.
    bool DuckPending(const SoundSettings& s) const;
    bool AnyVoicePlaying() const;

    // Plays the recorded voices again; false when the list is all empty.
    bool RepeatVoices(const CurrentVoiceList& voices, int loop);
    void ReplayVoicesOnce(const CurrentVoiceList& voices);
    // After a game was loaded.
    void RestoreAfterLoad(const SoundChannelRecord (&records)[kSoundChannelCount]);
    void StopAll();

    // Application helpers for the screens.
    void PlayBgm(const char* name, int loop, int restart);
    void StopBgm();
    void FadeOutBgm();
    int IsBgmPlaying() const;
    void PlayVoice(const char* name, int loop, int restart);
    void StopVoice();
    // The end of a page: every voice channel (voice01-voice08) stops.
    void StopPageVoices();
    void StopSe();
    // The system menu's volume samples, on a channel of their own ("sample",
    // static, no loop): a file of the SE archive (voice false) or of the
    // voice archive, at volume (hundredths of a decibel, 0 loudest). A
    // missing file plays nothing.
    void PlaySample(bool voice, const char* name, int volume);
    SoundChannel& SampleChannel() { return *m_Sample; }

    // Script commands; words as the script splits them, word 0 being the
    // command name. The option settings give the volume applied afterwards.
    void SndLoad(const std::vector<std::string>& words,
                 SoundChannelRecord (&records)[kSoundChannelCount], const SoundSettings& s);
    // Returns the milliseconds the page must wait ("FADES"), else 0.
    std::uint32_t SndPlay(const std::vector<std::string>& words,
                          SoundChannelRecord (&records)[kSoundChannelCount],
                          CurrentVoiceList& voices, bool skipping, const SoundSettings& s);
    std::uint32_t SndStop(const std::vector<std::string>& words,
                          SoundChannelRecord (&records)[kSoundChannelCount], bool skipping,
                          const SoundSettings& s);

  private:
    void ApplyOptionVolume(int index, const SoundSettings& s);

    std::unique_ptr<SoundChannel> m_Channels[kSoundChannelCount];
    std::unique_ptr<SoundChannel> m_Sample;
    IResourceSource* m_SeArchive = nullptr;
    IResourceSource* m_VoiceArchive = nullptr;
    bool m_Ducked = false;
    std::string m_ScreenBgm;
    std::string m_ScreenVoice;
};
