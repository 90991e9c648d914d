/*
 * Mixes the playing AudioBuffers into one 16-bit stereo stream and runs the one-shot timers. A
 * single global AudioMixer holds the buffer list, which CreateAudioBuffer adds to and the buffer
 * destructor removes from. Either the SDL callback or AudioPump calls AudioMix, which sums the
 * buffers under the mixer lock and then passes the block to the WAV recorder under a second lock.
 * Timers live in a separate service with its own lock, released while a callback runs so that the
 * callback can use buffers and timers itself.
 */
#include "platform/AudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Clock.h"

namespace platform {

// The scale is logarithmic: -2000 gives 10^-1 = 0.1 and -600 about 0.5. Without the first return,
// -10000 would give 0.00001 instead of true silence.
float AudioVolumeToGain(int v) {
    if (v <= kAudioVolumeMin) return 0.0f;
    if (v >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, v / 2000.0));
}

// ---------------------------------------------------------------------------
// WAV recording

namespace {

// Has no locking of its own; callers hold AudioMixer::recordLock. A null m_File means not
// recording and turns Write and Close into no-ops.
class WavRecorder {
  public:
    bool Open(const std::string& path) {
        // Finishes a recording still in progress, so that its header is brought up to date and its
        // handle is not leaked.
        Close();
        m_File = std::fopen(path.c_str(), "wb");
        if (!m_File) return false;
        m_DataBytes = 0;
        m_SinceFix = 0;
        // The counters must be zero by now, because the header sizes come from m_DataBytes. This
        // first header describes an empty file and reserves its 44 bytes.
        WriteHeader();
        return true;
    }
    void Write(const std::int16_t* samples, int frames) {
        if (!m_File) return;
        std::uint32_t bytes = static_cast<std::uint32_t>(frames) * 4;
        // A RIFF file cannot describe more than 4 GiB; stop growing before that.
        if (m_DataBytes + static_cast<std::uint64_t>(bytes) > 0xFFFFFF00ull) return;
        // Samples are little-endian in the file; so they are in memory here.
        std::fwrite(samples, 1, bytes, m_File);
        m_DataBytes += bytes;
        m_SinceFix += bytes;
        // 176400 bytes are one second of output: 44100 frames of 4 bytes.
        if (m_SinceFix >= 176400) {
            m_SinceFix = 0;
            FixHeader();
        }
    }
    void Close() {
        if (!m_File) return;
        FixHeader();
        std::fclose(m_File);
        m_File = nullptr;
    }
    bool IsOpen() const { return m_File != nullptr; }

  private:
    static void Put32(std::uint8_t* p, std::uint32_t v) {
        p[0] = v & 0xFF;
        p[1] = (v >> 8) & 0xFF;
        p[2] = (v >> 16) & 0xFF;
        p[3] = (v >> 24) & 0xFF;
    }
    // Fields not set here stay 0, among them the high bytes of 16-bit fields whose values fit in
    // one byte. Leaves the file position just behind the header, which FixHeader has to undo.
    void WriteHeader() {
        std::uint8_t h[44] = {};
        std::memcpy(h, "RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the
        // samples.
        Put32(h + 4, static_cast<std::uint32_t>(36 + m_DataBytes));
        std::memcpy(h + 8, "WAVEfmt ", 8);
        Put32(h + 16, 16);
        h[20] = 1;  // PCM
        h[22] = kAudioOutputChannels;
        Put32(h + 24, kAudioOutputRate);
        Put32(h + 28, kAudioOutputRate * 4);
        h[32] = 4;
        h[34] = 16;
        std::memcpy(h + 36, "data", 4);
        Put32(h + 40, static_cast<std::uint32_t>(m_DataBytes));
        std::fseek(m_File, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, m_File);
    }
    // Goes back to the old end after the rewrite; otherwise the next samples would overwrite the
    // first ones.
    void FixHeader() {
        long end = std::ftell(m_File);
        WriteHeader();
        std::fseek(m_File, end, SEEK_SET);
        std::fflush(m_File);
    }

    std::FILE* m_File = nullptr;
    std::uint64_t m_DataBytes = 0;
    std::uint32_t m_SinceFix = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// The mixer

struct AudioMixer {
    std::mutex lock;  // buffer list and every buffer's mixer state
    // Not owned; a buffer takes itself out in its destructor.
    std::vector<AudioBuffer*> buffers;
    bool open = false;
    SDL_AudioDeviceID device = 0;
    // Separate from lock, so that a slow file write does not hold up Play or Stop.
    std::mutex recordLock;
    WavRecorder recorder;
    std::uint64_t pumpRemainder = 0;  // ms * rate not yet turned into frames
    // Interleaved left/right sums, kept as a member so that the memory is reused from block to
    // block.
    std::vector<float> acc;

    // Locked in a name means that the caller already holds lock, which is not recursive.
    void MixLocked(std::int16_t* out, int frames);
    void StopAllLocked() {
        for (AudioBuffer* b : buffers) b->m_Playing = false;
    }
    // A member rather than a free function, because AudioBuffer opens its private state to this
    // struct as a friend.
    static void MixOne(AudioBuffer* b, float* acc, int frames);
};

namespace {
AudioMixer g_Mixer;
}

// Reads one source frame as left/right values in the 16-bit range.
static inline void FetchFrame(const AudioBuffer* b, const std::uint8_t* data, std::uint32_t index,
                              float& l, float& r) {
    const AudioFormat& f = b->Format();
    if (f.bits == 16) {
        const std::uint8_t* p = data + static_cast<std::size_t>(index) * f.BlockAlign();
        // Put together byte by byte, so neither byte order nor alignment matters; the cast
        // restores the sign, FF FF giving -1.
        std::int16_t s0 = static_cast<std::int16_t>(p[0] | (p[1] << 8));
        l = s0;
        r = (f.channels == 2) ? static_cast<float>(static_cast<std::int16_t>(p[2] | (p[3] << 8)))
                              : l;
    } else {
        const std::uint8_t* p = data + static_cast<std::size_t>(index) * f.channels;
        // 8-bit samples are unsigned with silence at 128: 0 becomes -32768 and 255 becomes 32512.
        l = (static_cast<int>(p[0]) - 128) * 256.0f;
        r = (f.channels == 2) ? (static_cast<int>(p[1]) - 128) * 256.0f : l;
    }
}

// Adds one buffer onto out. The upper 32 bits of m_Pos are the source frame, the lower 32 the
// fraction: a 22050 Hz buffer steps by 0.5, so successive output frames read positions 0, 0.5 and
// 1. The position must be below the end on entry; SetCurrentPosition and the wrap below keep it
// there.
void AudioMixer::MixOne(AudioBuffer* b, float* out, int frames) {
    const std::uint32_t total = b->m_Size / static_cast<std::uint32_t>(b->m_Format.BlockAlign());
    if (total == 0) {
        b->m_Playing = false;
        return;
    }
    const std::uint8_t* data = b->m_Data.get();
    const float gain = b->m_Gain;
    const std::uint64_t end = static_cast<std::uint64_t>(total) << 32;
    for (int i = 0; i < frames; ++i) {
        std::uint32_t idx = static_cast<std::uint32_t>(b->m_Pos >> 32);
        std::uint32_t frac = static_cast<std::uint32_t>(b->m_Pos & 0xFFFFFFFFu);
        float l, r;
        FetchFrame(b, data, idx, l, r);
        if (frac != 0) {
            std::uint32_t next = idx + 1;
            // When looping, the last frame blends into the first, which keeps the seam smooth; a
            // one-shot buffer blends its last frame with itself.
            if (next >= total) next = b->m_Looping ? 0 : idx;
            float l2, r2;
            FetchFrame(b, data, next, l2, r2);
            float t = static_cast<float>(frac) * (1.0f / 4294967296.0f);
            l += (l2 - l) * t;
            r += (r2 - r) * t;
        }
        out[2 * i] += l * gain;
        out[2 * i + 1] += r * gain;
        b->m_Pos += b->m_Step;
        if (b->m_Pos >= end) {
            if (b->m_Looping) {
                // The remainder keeps the distance past the end, so a loop does not drift. It also
                // copes with a step longer than the buffer: at 192 kHz a step is about 4.35
                // frames, more than a one-frame buffer holds.
                b->m_Pos %= end;
            } else {
                // A one-shot buffer stops at its end and rewinds.
                b->m_Pos = 0;
                b->m_Playing = false;
                return;
            }
        }
    }
}

void AudioMixer::MixLocked(std::int16_t* out, int frames) {
    acc.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
    for (AudioBuffer* b : buffers) {
        if (b->m_Playing) MixOne(b, acc.data(), frames);
    }
    for (int i = 0; i < frames * 2; ++i) {
        float v = acc[i];
        // Round half away from zero, then saturate.
        v = v < 0 ? v - 0.5f : v + 0.5f;
        // The cast drops the fraction, so 2.5, raised to 3.0 above, ends as 3. Two buffers at
        // 30000 sum to 60000, which the clamp holds at 32767 instead of letting it wrap.
        int s = static_cast<int>(v);
        out[i] = static_cast<std::int16_t>(std::clamp(s, -32768, 32767));
    }
}

// Runs on SDL's audio thread or on the thread that calls it directly. The two locks are taken one
// after the other, never together, so they cannot deadlock against each other.
void AudioMix(std::int16_t* out, int frames) {
    if (frames <= 0) return;
    {
        std::lock_guard<std::mutex> guard(g_Mixer.lock);
        g_Mixer.MixLocked(out, frames);
    }
    std::lock_guard<std::mutex> guard(g_Mixer.recordLock);
    g_Mixer.recorder.Write(out, frames);
}

// len counts bytes and a frame takes 4, so 4096 bytes ask for 1024 frames.
static void SdlAudioCallback(void*, Uint8* stream, int len) {
    AudioMix(reinterpret_cast<std::int16_t*>(stream), len / 4);
}

// ---------------------------------------------------------------------------
// Buffers

AudioBuffer::AudioBuffer(const AudioFormat& format, std::uint32_t size)
    : m_Format(format), m_Size(size), m_Data(new std::uint8_t[size]) {
    std::memset(m_Data.get(), format.bits == 8 ? 0x80 : 0, size);
    // 44100 Hz gives exactly 1 << 32, so the fraction stays 0 and MixOne skips interpolation;
    // 22050 Hz gives half of that.
    m_Step = (static_cast<std::uint64_t>(format.rate) << 32) / kAudioOutputRate;
}

// Waits for a mix in progress. The samples are freed only after this body, when the mixer can no
// longer reach them.
AudioBuffer::~AudioBuffer() {
    std::lock_guard<std::mutex> guard(g_Mixer.lock);
    auto& v = g_Mixer.buffers;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

int CreateAudioBuffer(const AudioFormat& format, std::uint32_t bytes,
                      std::unique_ptr<AudioBuffer>* out) {
    if (!out) return kAudioErrInvalidParam;
    out->reset();
    if (!g_Mixer.open) return kAudioErrNoDevice;
    // Has to come before BlockAlign is used as a divisor, since an invalid format could make it 0.
    if (!format.IsValid()) return kAudioErrBadFormat;
    const std::uint32_t align = static_cast<std::uint32_t>(format.BlockAlign());
    if (bytes < 4 || bytes % align != 0 || bytes > 64u * 1024 * 1024) return kAudioErrInvalidParam;
    std::unique_ptr<AudioBuffer> b(new (std::nothrow) AudioBuffer(format, bytes));
    if (!b || !b->m_Data) return kAudioErrOutOfMemory;
    {
        std::lock_guard<std::mutex> guard(g_Mixer.lock);
        // Listed only once fully built, because the mixer may read it as soon as the lock is
        // released.
        g_Mixer.buffers.push_back(b.get());
    }
    *out = std::move(b);
    return kAudioOk;
}

// Hands out pointers straight into the ring and keeps no mutex held after returning, so it does
// not stop the mixer from reading.
int AudioBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** part1, std::uint32_t* size1,
                      void** part2, std::uint32_t* size2, std::uint32_t flags) {
    if (!part1 || !size1) return kAudioErrInvalidParam;
    *part1 = nullptr;
    *size1 = 0;
    if (part2) *part2 = nullptr;
    if (size2) *size2 = 0;
    // This flag wins when both are set, and the offset and size passed in are then ignored.
    if (flags & kAudioLockEntireBuffer) {
        offset = 0;
        bytes = m_Size;
    } else if (flags & kAudioLockFromWriteCursor) {
        std::uint32_t play = 0;
        // Takes the mixer lock itself, so that lock must not be held here.
        GetCurrentPosition(&play, &offset);
    }
    if (offset >= m_Size || bytes == 0 || bytes > m_Size) return kAudioErrInvalidParam;
    // With m_Size 1000, offset 900 and bytes 300, the first part is the last 100 bytes and the
    // second the first 200.
    std::uint32_t first = std::min(bytes, m_Size - offset);
    std::uint32_t second = bytes - first;
    if (second > 0 && (!part2 || !size2)) return kAudioErrInvalidParam;
    *part1 = m_Data.get() + offset;
    *size1 = first;
    if (second > 0) {
        *part2 = m_Data.get();
        *size2 = second;
    }
    return kAudioOk;
}

// The caller wrote directly into the ring, so nothing is copied back; only the bounds are checked.
// A null part must have size 0, as Lock leaves it for an unused second part.
int AudioBuffer::Unlock(void* part1, std::uint32_t size1, void* part2, std::uint32_t size2) {
    auto inside = [this](void* p, std::uint32_t n) {
        if (!p) return n == 0;
        auto* b = static_cast<std::uint8_t*>(p);
        return b >= m_Data.get() && b + n <= m_Data.get() + m_Size;
    };
    if (!inside(part1, size1) || !inside(part2, size2)) return kAudioErrInvalidParam;
    return kAudioOk;
}

// Leaves m_Pos alone: a stopped buffer resumes where it was, and a playing one only has its loop
// flag changed.
int AudioBuffer::Play(std::uint32_t flags) {
    std::lock_guard<std::mutex> guard(g_Mixer.lock);
    m_Looping = (flags & kAudioPlayLooping) != 0;
    m_Playing = true;
    return kAudioOk;
}

int AudioBuffer::Stop() {
    std::lock_guard<std::mutex> guard(g_Mixer.lock);
    m_Playing = false;
    return kAudioOk;
}

int AudioBuffer::GetStatus(std::uint32_t* status) const {
    if (!status) return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> guard(g_Mixer.lock);
    *status = 0;
    if (m_Playing) *status |= kAudioStatusPlaying | (m_Looping ? kAudioStatusLooping : 0);
    return kAudioOk;
}

int AudioBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) const {
    std::lock_guard<std::mutex> guard(g_Mixer.lock);
    const std::uint32_t align = static_cast<std::uint32_t>(m_Format.BlockAlign());
    std::uint32_t p = static_cast<std::uint32_t>(m_Pos >> 32) * align;
    if (p >= m_Size) p = 0;
    std::uint32_t w = p;
    if (m_Playing) {
        // 10 ms in whole frames: 44100 Hz 16-bit stereo gives 441 * 4 = 1764 bytes. The sum wraps,
        // so the write cursor can be smaller than the play cursor.
        std::uint32_t lead = static_cast<std::uint32_t>(m_Format.rate / 100) * align;
        w = static_cast<std::uint32_t>((static_cast<std::uint64_t>(p) + lead) % m_Size);
    }
    if (play) *play = p;
    if (write) *write = w;
    return kAudioOk;
}

int AudioBuffer::SetCurrentPosition(std::uint32_t offset) {
    std::lock_guard<std::mutex> guard(g_Mixer.lock);
    if (offset >= m_Size) return kAudioErrInvalidParam;
    // Rounds down to a whole frame and clears the fraction: offset 7 with 4-byte frames becomes
    // frame 1.
    m_Pos = static_cast<std::uint64_t>(offset / m_Format.BlockAlign()) << 32;
    return kAudioOk;
}

int AudioBuffer::SetVolume(int v) {
    if (v > kAudioVolumeMax || v < kAudioVolumeMin) return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> guard(g_Mixer.lock);
    m_Volume = v;
    // Worked out once here, so the mixer need not call pow.
    m_Gain = AudioVolumeToGain(v);
    return kAudioOk;
}

int AudioBuffer::GetVolume(int* v) const {
    if (!v) return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> guard(g_Mixer.lock);
    *v = m_Volume;
    return kAudioOk;
}

// ---------------------------------------------------------------------------
// Device

bool AudioOpenDevice(std::string* why, bool audibleOnly) {
    if (g_Mixer.open) return true;
    if (why) why->clear();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (audibleOnly && driver && SDL_strcasecmp(driver, "dummy") == 0) {
        if (why) *why = "the dummy audio driver";
        // Balances the SDL_InitSubSystem above, which SDL counts; after a successful open
        // AudioClose does this.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioOutputRate;
    want.format = AUDIO_S16LSB;
    want.channels = kAudioOutputChannels;
    want.samples = 1024;
    want.callback = SdlAudioCallback;
    g_Mixer.open = true;  // the callback may start as soon as the device opens
    // The last 0 allows no format changes, so SDL converts for the hardware and the callback gets
    // the 4-byte frames it counts on.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
        if (why) *why = SDL_GetError();
        g_Mixer.open = false;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    g_Mixer.device = dev;
    SDL_PauseAudioDevice(dev, 0);
    return true;
}

bool AudioOpenManual() {
    if (g_Mixer.open) return true;
    g_Mixer.open = true;
    // A fraction left from an earlier run would shift the frame counts of this one.
    g_Mixer.pumpRemainder = 0;
    return true;
}

bool AudioStartup(bool headless, const std::string& recordPath, std::string* why) {
    std::string reason;
    // A headless run does not try the device and does not count as silent.
    const bool silentWindow = !headless && !AudioOpenDevice(&reason, true);
    if (!AudioIsOpen()) AudioOpenManual();  // the same mix, pulled by the frame loop
    if (!recordPath.empty() && !AudioStartRecording(recordPath)) {
        std::fprintf(stderr, "cannot write the audio recording %s\n", recordPath.c_str());
    }
    if (why) *why = !silentWindow ? std::string() : (reason.empty() ? "no audio device" : reason);
    return !silentWindow;
}

// The device is closed without holding the mixer lock: SDL waits for a running callback, which
// needs that lock, so holding it would deadlock. The recording ends last, when the device can no
// longer add to it.
void AudioClose() {
    if (g_Mixer.device) {
        SDL_CloseAudioDevice(g_Mixer.device);
        g_Mixer.device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    {
        std::lock_guard<std::mutex> guard(g_Mixer.lock);
        g_Mixer.StopAllLocked();
        g_Mixer.open = false;
    }
    AudioStopRecording();
}

bool AudioIsOpen() { return g_Mixer.open; }
bool AudioHasDevice() { return g_Mixer.device != 0; }

bool AudioStartRecording(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_Mixer.recordLock);
    return g_Mixer.recorder.Open(path);
}

void AudioStopRecording() {
    std::lock_guard<std::mutex> guard(g_Mixer.recordLock);
    g_Mixer.recorder.Close();
}

bool AudioIsRecording() {
    std::lock_guard<std::mutex> guard(g_Mixer.recordLock);
    return g_Mixer.recorder.IsOpen();
}

// ---------------------------------------------------------------------------
// Timers

namespace {

struct TimerEntry {
    std::uint32_t due;  // ms of the clock the timer was armed on
    bool isVirtual;
    AudioTimerFn fn;
};

// Loop runs real-clock timers on the worker thread, PollVirtual runs virtual ones on the thread of
// AudioPump. Both share the pending map and fire through RunOne.
struct TimerService {
    std::mutex lock;
    std::condition_variable wake;      // new timer or shutdown
    std::condition_variable finished;  // a callback returned
    std::map<std::uint32_t, TimerEntry> pending;
    std::uint32_t nextId = 1;
    std::uint32_t runningId = 0;
    std::thread::id runningThread;
    std::thread worker;
    bool started = false;

    ~TimerService() {
        {
            std::lock_guard<std::mutex> g(lock);
            pending.clear();
            // Set under the lock, so the worker cannot miss it between its test and its sleep. The
            // join comes after the release, because the worker needs the lock to wake up.
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
    }
    bool stopping = false;

    // Counts from the first call and wraps after about 49.7 days, so times are compared by signed
    // difference.
    static std::uint32_t RealNow() {
        static const auto start = std::chrono::steady_clock::now();
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count());
    }

    // Runs the callback of `id` with the lock released.
    void RunOne(std::unique_lock<std::mutex>& held, std::uint32_t id) {
        // The id must still be pending. Its entry is erased before the call, so it fires once and
        // the callback may set or kill timers freely.
        auto it = pending.find(id);
        AudioTimerFn fn = std::move(it->second.fn);
        pending.erase(it);
        runningId = id;
        runningThread = std::this_thread::get_id();
        held.unlock();
        fn(id);
        held.lock();
        runningId = 0;
        runningThread = std::thread::id();
        finished.notify_all();
    }

    // Runs the earliest real-clock timer if it is due, else sleeps until then or until woken. It
    // scans again after each callback, because the map may have changed while the lock was
    // released.
    void Loop() {
        std::unique_lock<std::mutex> held(lock);
        while (!stopping) {
            std::uint32_t now = RealNow();
            std::uint32_t bestId = 0;
            std::int32_t bestWait = 1000;
            for (auto& [id, e] : pending) {
                if (e.isVirtual) continue;
                // Stays right across the 32-bit wrap: due 5 with now 0xFFFFFFFB leaves 10 ms to
                // wait.
                std::int32_t wait = static_cast<std::int32_t>(e.due - now);
                if (bestId == 0 || wait < bestWait) {
                    bestId = id;
                    bestWait = wait;
                }
            }
            if (bestId != 0 && bestWait <= 0) {
                RunOne(held, bestId);
                continue;
            }
            wake.wait_for(held, std::chrono::milliseconds(bestId ? bestWait : 1000));
        }
    }

    // Fires the most overdue timer first: at time 100, one due at 80 runs before one due at 95.
    // Ties go to the lower id.
    void PollVirtual() {
        std::unique_lock<std::mutex> held(lock);
        // Read once, so a callback that arms itself again with a positive delay waits for a later
        // poll.
        std::uint32_t now = NowMs();
        for (;;) {
            std::uint32_t bestId = 0;
            std::int32_t bestLate = -1;
            for (auto& [id, e] : pending) {
                if (!e.isVirtual) continue;
                std::int32_t late = static_cast<std::int32_t>(now - e.due);
                if (late >= 0 && late > bestLate) {
                    bestId = id;
                    bestLate = late;
                }
            }
            if (bestId == 0) return;
            RunOne(held, bestId);
        }
    }
};

TimerService& Timers() {
    static TimerService service;
    return service;
}

}  // namespace

std::uint32_t AudioTimerSet(std::uint32_t ms, AudioTimerFn fn) {
    TimerService& t = Timers();
    std::lock_guard<std::mutex> guard(t.lock);
    bool isVirtual = IsVirtualClock();
    std::uint32_t id = t.nextId++;
    // Keeps 0 free to mean no timer, even after the counter wraps.
    if (t.nextId == 0) t.nextId = 1;
    std::uint32_t now = isVirtual ? NowMs() : TimerService::RealNow();
    t.pending[id] = TimerEntry{now + ms, isVirtual, std::move(fn)};
    if (!isVirtual && !t.started) {
        t.started = true;
        t.worker = std::thread([&t] { t.Loop(); });
    }
    // The worker may be sleeping towards a later timer and has to work out its wait again.
    t.wake.notify_all();
    return id;
}

void AudioTimerKill(std::uint32_t id, bool wait) {
    if (id == 0) return;
    TimerService& t = Timers();
    std::unique_lock<std::mutex> held(t.lock);
    t.pending.erase(id);
    if (wait) {
        t.finished.wait(held, [&] {
            // The second test lets a callback kill timers with wait set; waiting for itself would
            // never end.
            return t.runningId == 0 || t.runningThread == std::this_thread::get_id();
        });
    }
}

void AudioPump(std::uint32_t ms) {
    // Timers go first, so that the data they refill is in place before this frame is mixed.
    if (IsVirtualClock()) Timers().PollVirtual();
    if (!g_Mixer.open || g_Mixer.device != 0) return;
    // 16 ms is 705.6 frames: the first call mixes 705 and carries 600, the next has 705600 + 600 =
    // 706200, mixes 706 and carries 200.
    std::uint64_t total = static_cast<std::uint64_t>(ms) * kAudioOutputRate + g_Mixer.pumpRemainder;
    int frames = static_cast<int>(total / 1000);
    g_Mixer.pumpRemainder = total % 1000;
    std::int16_t chunk[2 * 1024];
    while (frames > 0) {
        int n = std::min(frames, 1024);
        AudioMix(chunk, n);
        frames -= n;
    }
}

}  // namespace platform
