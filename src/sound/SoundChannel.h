// One named sound channel of the script ("bgm01" ... "voice08"): a sound
// buffer, the archives its files come from, its volume setting, and timed
// fades that run as a task in the game band while they last.
//
// Volumes are hundredths of a decibel (0 loudest, -10000 silence); a volume
// setting of the options is an attenuation step 0..100 turned into
// step x -70. Fades run between -5000 (the fade floor) and the channel's
// volume V; with R = 5000 - V and duration d (ms, at least 1):
//   ms per step = max(1, d / R), units per step = max(1, R / d)
// (integer divisions), and each frame u = (elapsed / ms per step) x units.
// Fade in: volume = u - 5000 until it reaches V. Fade out: V - u down to
// -5000, then the channel stops.
//
// Trace lines (--trace), file names in UTF-8:
//   SOUND <channel> LOAD <file>
//   SOUND <channel> PLAY <file> loop=<0|1> vol=<volume>
//   SOUND <channel> STOP <file>            (the file that was loaded, may be empty)
//   SOUND <channel> FADEIN <file> ms=<duration> vol=<V>
//   SOUND <channel> FADEOUT <file> ms=<duration> vol=<V>
#pragma once
#include <cstdint>
#include <string>

#include "core/MessageListener.h"
#include "core/ResourceSource.h"
#include "core/Task.h"
#include "core/TaskLink.h"
#include "sound/SoundBuffer.h"

class CSoundManager;
class CTaskManager;

constexpr int kFadeFloor = -5000;

class SoundChannel : public CTask, public CMessageListener {
  public:
    SoundChannel(CSoundManager* manager, CTaskManager* tasks, const char* name);
    ~SoundChannel() override;

    void SetArchive(IResourceSource* reader) { m_Archive = reader; }
    void SetFallbackArchive(IResourceSource* reader) { m_Fallback = reader; }

    // Loads without playing (kind kSoundStatic or kSoundStream). A file in
    // neither archive leaves the channel as it was.
    void Load(int kind, const char* name);
    // 0 (also when the file was not found); -2 buffer not built; -3 play failed.
    int LoadAndPlay(int kind, const char* name, int loop);
    // Plays the loaded buffer again (a paused one resumes). 0 or -1.
    int Replay(int loop);
    // Forgets the file name and pauses the buffer.
    void Stop();
    // name null or empty: replay what is loaded.
    void FadeIn(int kind, const char* name, int loop, std::uint32_t duration);
    // signal: tell the object waiting on m_Link when the fade has finished.
    void FadeOut(int signal, std::uint32_t duration);
    void SetVolumeSetting(int v);
    // Volume setting and V := v, applied to the buffer at once.
    void ApplyVolume(int v);
    int VolumeSetting() const { return m_VolumeSetting; }
    int IsPlaying() const { return m_Buffer.IsPlaying(); }
    bool IsFading() const;

    const std::string& Name() const { return m_ChannelName; }
    const std::string& FileName() const { return m_FileName; }
    int LoadKind() const { return m_LoadKind; }
    int LoopFlag() const { return m_Loop; }
    CSoundBuffer& Buffer() { return m_Buffer; }
    const CSoundBuffer& Buffer() const { return m_Buffer; }
    // The fade's step values (for tests and diagnostics).
    std::uint32_t FadeMsPerStep() const { return m_MsPerStep; }
    int FadeUnitsPerStep() const { return m_UnitsPerStep; }

    int EventProc(HWND, UINT, WPARAM, LPARAM) override { return 0; }

    TaskLink m_Link;

  private:
    int Pass0();
    bool ReadFile(const char* name, std::vector<std::uint8_t>& bytes);
    int LoadAndPlayInner(int kind, const char* name, int loop);
    void StartFadeTask(int kind, int signal, std::uint32_t duration);
    void EndFade();
    void ReapplyVolume();
    void TraceEvent(const char* what, const std::string& file, const char* extra);

    CSoundManager* m_Manager;
    CTaskManager* m_Tasks;
    std::string m_ChannelName;
    std::string m_FileName;
    int m_LoadKind = 0;
    int m_Loop = 0;
    IResourceSource* m_Archive = nullptr;
    IResourceSource* m_Fallback = nullptr;
    int m_FadeKind = 0;  // 0 in, 1 out
    int m_Signal = 0;
    std::uint32_t m_Duration = 1;
    std::uint32_t m_FadeStart = 0;
    std::uint32_t m_MsPerStep = 1;
    int m_UnitsPerStep = 1;
    int m_V = 0;
    int m_R = 5000;
    int m_VolumeSetting = 0;
    CSoundBuffer m_Buffer;
};
