// The sound device: one output stream (44.1 kHz, 16-bit, stereo) fed by our
// own mixer of secondary buffers.
//
// A secondary buffer is a ring of PCM bytes in its own format (8 or 16 bits,
// mono or stereo, any rate from 1 kHz to 192 kHz). The owner writes into it
// through Lock/Unlock, the mixer reads it at the play cursor, converting the
// rate by linear interpolation (a buffer at 44.1 kHz is copied sample for
// sample), scaling by the buffer's volume and adding all buffers with
// saturation into the output.
//
// Volume is in hundredths of a decibel: 0 is full scale, -10000 is silence;
// gain = 10^(v / 2000).
//
// Cursors: the play cursor is the byte offset of the next sample the mixer
// reads; the write cursor lies a little ahead (10 ms of the buffer's own
// data while it plays, equal to the play cursor while stopped). Bytes between
// the two may already be in the output and must not be rewritten.
//
// Output: the mixer either runs on the SDL audio device (the device pulls it)
// or is opened without a device (headless, no usable device), in which case
// the frame loop pulls it with AudioPump, once per frame, with the frame
// period, and the mix is thrown away unless it is recorded. The mix can be
// recorded to a WAV file in both cases.
//
// Timers: the streaming sound buffers refill themselves from one-shot timers.
// With the real clock they fire on a timer thread; with the virtual clock
// (--virtual-clock) they fire inside AudioPump once the virtual time has
// reached them, so a recorded run is the same every time.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

constexpr int kAudioOutputRate = 44100;
constexpr int kAudioOutputChannels = 2;

// Results of the buffer operations.
constexpr int kAudioOk = 0;
constexpr int kAudioErrInvalidParam = -1;
constexpr int kAudioErrNoDevice = -2;
constexpr int kAudioErrBadFormat = -3;
constexpr int kAudioErrOutOfMemory = -4;
// Never produced by our mixer (its memory cannot be taken away), kept so the
// callers' recovery paths stay meaningful.
constexpr int kAudioErrBufferLost = -5;

// GetStatus bits.
constexpr std::uint32_t kAudioStatusPlaying = 0x1;
constexpr std::uint32_t kAudioStatusBufferLost = 0x2;
constexpr std::uint32_t kAudioStatusLooping = 0x4;

// Play flags.
constexpr std::uint32_t kAudioPlayLooping = 0x1;
// Lock flags.
constexpr std::uint32_t kAudioLockFromWriteCursor = 0x1;
constexpr std::uint32_t kAudioLockEntireBuffer = 0x2;

constexpr int kAudioVolumeMin = -10000;
constexpr int kAudioVolumeMax = 0;

// PCM format of a buffer.
struct AudioFormat {
    int channels = 2;
    int rate = kAudioOutputRate;
    int bits = 16;
    int BlockAlign() const { return channels * bits / 8; }
    int BytesPerSecond() const { return BlockAlign() * rate; }
    bool IsValid() const {
        return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= 1000 &&
               rate <= 192000;
    }
};

// Linear gain of a volume in hundredths of a decibel (clamped to -10000..0);
// exactly 0 at -10000 and 1 at 0.
float AudioVolumeToGain(int hundredthsDb);

class AudioBuffer {
  public:
    ~AudioBuffer();  // takes the buffer out of the mix
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    std::uint32_t Size() const { return m_Size; }
    const AudioFormat& Format() const { return m_Format; }

    // Region of `bytes` bytes from `offset` (or from the write cursor, or the
    // whole buffer), in one part or, across the end of the ring, two parts.
    int Lock(std::uint32_t offset, std::uint32_t bytes, void** part1, std::uint32_t* size1,
             void** part2, std::uint32_t* size2, std::uint32_t flags);
    // The pointers must be those Lock handed out.
    int Unlock(void* part1, std::uint32_t size1, void* part2, std::uint32_t size2);

    int Play(std::uint32_t flags);
    int Stop();  // keeps the position
    int GetStatus(std::uint32_t* status) const;
    int GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) const;
    int SetCurrentPosition(std::uint32_t offset);
    int SetVolume(int hundredthsDb);  // kAudioErrInvalidParam outside -10000..0
    int GetVolume(int* hundredthsDb) const;
    int Restore() { return kAudioOk; }

  private:
    friend int CreateAudioBuffer(const AudioFormat&, std::uint32_t, std::unique_ptr<AudioBuffer>*);
    friend struct AudioMixer;
    AudioBuffer(const AudioFormat& format, std::uint32_t size);

    AudioFormat m_Format;
    std::uint32_t m_Size;
    std::unique_ptr<std::uint8_t[]> m_Data;
    // Mixer state, guarded by the mixer lock.
    std::uint64_t m_Pos = 0;   // play position in frames, 32.32 fixed point
    std::uint64_t m_Step = 0;  // source frames per output frame, 32.32
    bool m_Playing = false;
    bool m_Looping = false;
    int m_Volume = 0;
    float m_Gain = 1.0f;
};

// A buffer of `bytes` bytes (at least 4, whole frames, at most 64 MiB) in the
// given format, silent, stopped at position 0, volume 0. kAudioErrNoDevice
// when the mixer is not open.
int CreateAudioBuffer(const AudioFormat& format, std::uint32_t bytes,
                      std::unique_ptr<AudioBuffer>* out);

// Opens the mixer on the SDL audio device. False (mixer stays closed) when
// there is no device; `why` then says why. With audibleOnly, a driver nothing
// can be heard from (SDL's "dummy") counts as no device.
bool AudioOpenDevice(std::string* why = nullptr, bool audibleOnly = false);
// Opens the mixer without a device: nothing is heard, the frame loop pulls
// the mix with AudioPump (headless runs, recording, tests).
bool AudioOpenManual();
// The start-up choice of the application. The mixer always runs, so sounds
// load, play, loop, fade and stop with the same timing whatever the output:
// on the SDL device when a window is shown and a usable device opens,
// otherwise without one (pulled by AudioPump, the mix discarded unless it is
// recorded). Starts the recording when recordPath is not empty. Returns
// false when a window was meant to be heard but has no usable device; `why`
// then says why (the caller logs that sound is silent).
bool AudioStartup(bool headless, const std::string& recordPath, std::string* why = nullptr);
// Closes the device and the recording. Buffers still alive stop being mixed.
void AudioClose();
bool AudioIsOpen();
bool AudioHasDevice();

// Starts writing the mix to a 16-bit stereo 44.1 kHz WAV file. The header is
// brought up to date every second and when the recording stops, so the file
// is valid even after a crash.
bool AudioStartRecording(const std::string& path);
void AudioStopRecording();
bool AudioIsRecording();

// Called once per frame with the frame period: fires the timers the virtual
// clock has reached, then, when no device runs, mixes that many milliseconds
// (fractions carried over) into the recording.
void AudioPump(std::uint32_t ms);
// Mixes `frames` stereo frames into out, advancing every playing buffer.
// Without a device this is what AudioPump calls; tests call it directly.
void AudioMix(std::int16_t* out, int frames);

// One-shot timer: fn(id) runs once, `ms` milliseconds from now, on the timer
// thread (real clock) or inside AudioPump (virtual clock). Returns the id
// (never 0).
using AudioTimerFn = std::function<void(std::uint32_t id)>;
std::uint32_t AudioTimerSet(std::uint32_t ms, AudioTimerFn fn);
// Cancels a pending timer. With wait, also waits until no timer callback is
// running on another thread any more (call it holding no lock a callback
// takes): after that, no callback of a killed timer can still touch its owner.
void AudioTimerKill(std::uint32_t id, bool wait);

}  // namespace platform
