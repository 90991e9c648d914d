// One playing sound: the bytes of a sound file turned into a device buffer.
//
// Static: the whole file is decoded into one buffer (short sounds).
// Streaming: a one-second ring refilled every 500 ms from the decoder on a
// timer (every script channel). Sources: RIFF WAVE (PCM directly, other
// formats decoded), raw MPEG audio, Ogg Vorbis.
//
// Threads: the refill runs on the timer thread while the game thread plays,
// pauses, stops and rebuilds; everything that touches the device buffer, the
// write offset or a decoder holds m_Cs, and each decoder also locks itself.
// The destructor waits for a refill already running on the timer thread.
// The manager that registered a buffer must outlive it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/CriticalSection.h"
#include "platform/AudioDevice.h"
#include "sound/Mp3.h"
#include "sound/OggVorbis.h"

class CSoundManager;

// Results of the create operations and of the refill (0 = success).
enum SoundBufferResult : int {
    kSbOk = 0,
    kSbStreamNoDecoder = 1,
    kSbNoMemoryFile = 2,
    kSbNoFmt = 4,
    kSbNoData = 5,
    kSbUnsupportedWave = 6,
    kSbCreateFailed = 7,
    kSbLockFailed = 8,
    kSbConvertFailed = 9,
    kSbUnlockFailed = 10,
    kSbPaused = 13,
    kSbNoBuffer = 15,
    kSbCursorsAtZero = 16,
    kSbEndOfSource = 99,
};

// The one-shot refill timer of a buffer.
class CMmTimer {
  public:
    CMmTimer() = default;
    virtual ~CMmTimer() = default;

  protected:
    std::uint32_t m_TimerId = 0;  // pending timer, 0 = none
    std::uint32_t m_LastTimerId = 0;
};

class CSoundBuffer : public CMmTimer {
  public:
    static constexpr std::uint32_t kRefillMs = 500;

    CSoundBuffer() = default;
    ~CSoundBuffer() override;
    CSoundBuffer(const CSoundBuffer&) = delete;
    CSoundBuffer& operator=(const CSoundBuffer&) = delete;

    // 0 or a SoundBufferResult (for a file that is neither WAVE, MPEG nor Ogg,
    // the MPEG test's code). Both first return the buffer to "none".
    int CreateStaticSoundBuffer(const std::uint8_t* data, std::uint32_t size);
    int CreateStreamSoundBuffer(const std::uint8_t* data, std::uint32_t size);

    // 0 playing; 1 no buffer; 2 already playing. A paused buffer resumes.
    int Play(int loop);
    // 0 when a playing buffer was paused, else 1.
    int Pause();
    // Back to the start, refilled, ready to play at once.
    void Stop();
    // 1 (and nothing changes) outside -10000..0.
    int SetVolume(int volume);
    void SetMute(int flag);
    int IsPlaying() const;
    void Release();
    // 1 no buffer; 0 nothing lost (our device never loses buffers).
    int RestoreIfLost();

    // The refill of a streaming buffer (called by the timer; public for tests).
    int ReadStream();

    // Which manager registered the buffer (set by CSoundManager::CreateBuffer).
    void SetManager(CSoundManager* manager) { m_Manager = manager; }
    int Kind() const { return m_Kind; }
    int Volume() const { return m_Volume; }
    int IsMuted() const { return m_Mute; }
    int IsPaused() const { return m_Paused; }
    // The volume the device buffer has now; kAudioVolumeMin without a buffer.
    int DeviceVolume() const;
    std::uint32_t BufferBytes() const;
    const platform::AudioFormat* Format() const;

  private:
    void ReleaseLocked();
    void StopLocked();
    void RefillLoopedLocked();
    int FillFromDecoder(std::uint8_t* dst, std::uint32_t n, int loop);
    void ArmTimerLocked();
    void KillTimerLocked();
    void OnTimer(std::uint32_t id);

    std::uint32_t m_WriteOffset = 0;
    std::uint32_t m_BytesPerSecond = 0;
    std::uint32_t m_StartTime = 0;
    int m_Paused = 0;
    std::uint32_t m_PauseTime = 0;
    std::uint32_t m_StreamSize = 0;
    mutable CriticalSection m_Cs;
    std::unique_ptr<platform::AudioBuffer> m_Dsb;
    int m_Mute = 0;
    int m_Volume = 0;
    int m_SilentRefills = 0;
    int m_Kind = 0;  // 0 none, 1 static, 2 streaming
    CMp3 m_Mp3;
    COggVorbis m_Ogg;
    int m_Loop = 0;
    // The last whole-ring fill (create or Stop) reached the end of the source.
    bool m_FillHitEnd = false;
    CSoundManager* m_Manager = nullptr;
};
