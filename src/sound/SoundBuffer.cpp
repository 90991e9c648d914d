/*
 * Turns the bytes of a sound file into a device buffer and keeps streamed sounds fed while they
 * play. A static buffer is decoded and copied once; a streaming one keeps its decoder open and is
 * filled as a ring at creation and again by Stop. Play arms a one-shot timer, and OnTimer calls
 * ReadStream to overwrite the part already played, then arms the next one. Methods ending in
 * Locked expect m_Cs to be held. OnTimer calls ReadStream and Play calls RestoreIfLost while
 * holding it, so one thread must be able to enter m_Cs repeatedly.
 */
#include "sound/SoundBuffer.h"

#include <cstring>
#include <vector>

#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "sound/SoundManager.h"
#include "sound/WaveFile.h"

// The waiting kill comes after Release has let go of m_Cs: a running OnTimer needs that lock to
// finish, so waiting with it held would deadlock. m_LastTimerId is used because Release has
// already cleared m_TimerId.
CSoundBuffer::~CSoundBuffer() {
    Release();
    // A refill that was already running on the timer thread must be over
    // before the members go away.
    platform::AudioTimerKill(m_LastTimerId, true);
}

// Returns to the "none" state but keeps m_Volume, m_Mute and m_Manager, so a rebuilt buffer comes
// up with the volume set earlier. The timer goes first, so that no later refill is accepted.
void CSoundBuffer::ReleaseLocked() {
    KillTimerLocked();
    if (m_Dsb) m_Dsb->Stop();
    m_Dsb.reset();
    m_Mp3.Close();
    m_Ogg.Close();
    m_Kind = 0;
    m_Paused = 0;
    m_WriteOffset = 0;
    m_StreamSize = 0;
    m_SilentRefills = 0;
    m_FillHitEnd = false;
}

void CSoundBuffer::Release() {
    // The manager is called before m_Cs is taken, so this buffer's lock is not held during
    // Unregister. Both create methods keep the same order.
    if (m_Manager) m_Manager->Unregister(this);
    CriticalSectionLock lock(m_Cs);
    ReleaseLocked();
}

namespace {

// Creates the device buffer; a second attempt before giving up.
int CreateDeviceBuffer(const platform::AudioFormat& format, std::uint32_t bytes,
                       std::unique_ptr<platform::AudioBuffer>* out) {
    if (platform::CreateAudioBuffer(format, bytes, out) == platform::kAudioOk) return 0;
    return platform::CreateAudioBuffer(format, bytes, out);
}

}  // namespace

int CSoundBuffer::CreateStaticSoundBuffer(const std::uint8_t* data, std::uint32_t size) {
    if (m_Manager) m_Manager->Unregister(this);
    CriticalSectionLock lock(m_Cs);
    ReleaseLocked();
    if (!data || size == 0) {
        ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBuffer : mmioOpenの失敗");
        return kSbNoMemoryFile;
    }
    platform::AudioFormat format;
    std::vector<std::uint8_t> decoded;
    // Stays null when the sound was decoded into the vector; otherwise it points into the caller's
    // bytes, which are needed only until the copy into the device buffer.
    const std::uint8_t* pcm = nullptr;
    std::size_t pcmBytes = 0;

    WaveInfo w;
    int wr = ParseWave(data, size, w);
    if (wr == kWaveNoFmt) {
        ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBuffer : fmtチャンクが指定できない");
        return kSbNoFmt;
    }
    if (wr == kWaveNoData) {
        ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBuffer : データチャンクなさげ");
        return kSbNoData;
    }
    if (wr == kWaveOk) {
        if (w.truncated) {
            ErrorLog().Printf(
                "CSoundBuffer::CreateStaticSoundBuffer : チャンクの長さがファイルを越えている");
        }
        if (const char* fault = WaveFormatFault(w)) {
            ErrorLog().Printf("CSoundBuffer::非対応のWAVE FORMAT (%s)", fault);
            return kSbUnsupportedWave;
        }
        // Only 8-bit and 16-bit PCM is copied as it stands. Other sample sizes, such as 24-bit
        // PCM, go through DecodeWholeWave like the compressed formats.
        if (w.formatTag == kWaveFormatPcm && (w.bits == 8 || w.bits == 16)) {
            if (!IsPlayablePcm(w)) {
                ErrorLog().Printf("CSoundBuffer::非対応のWAVE FORMAT");
                return kSbUnsupportedWave;
            }
            format = platform::AudioFormat{w.channels, static_cast<int>(w.rate), w.bits};
            pcm = w.data;
            // Cuts a partial last frame: 1003 bytes with a block align of 4 become 1000.
            pcmBytes = w.dataSize - w.dataSize % w.blockAlign;
        } else {
            int r = DecodeWholeWave(data, size, decoded, format);
            if (r == 6) {
                ErrorLog().Printf("CSoundBuffer::非対応のWAVE FORMAT");
                return kSbUnsupportedWave;
            }
            if (r != 0) {
                ErrorLog().Printf("CSoundBuffer::Acmでの変換に失敗");
                return kSbConvertFailed;
            }
        }
    } else {
        MpegFrameInfo info;
        int mr = MpegTest(data, size, info);
        // Holds what is returned if no decoder takes the data: the MPEG test's result, or
        // DecodeWholeMpeg's 2 when the test passed but the decoder refused. These numbers overlap
        // with SoundBufferResult, so 7 can also mean a missing MPEG sync byte.
        int code = mr;
        bool done = false;
        if (mr == kMpegOk) {
            int r = DecodeWholeMpeg(data + info.start, info.end - info.start, decoded, format);
            if (r == 9) {
                ErrorLog().Printf("CSoundBuffer::Acmでの変換に失敗");
                return kSbConvertFailed;
            }
            done = (r == 0);
            code = r;
        }
        // Ogg is tried after MPEG here. The stream is opened without a copy because it is decoded
        // and closed before this call returns, while the caller's bytes are still there.
        if (!done && COggVorbis::Test(data, size) && m_Ogg.Open(data, size, false)) {
            format = m_Ogg.Format();
            bool ok = m_Ogg.DecodeAll(decoded, kMaxStaticPcmBytes);
            m_Ogg.Close();
            if (!ok) {
                ErrorLog().Printf("CSoundBuffer::Acmでの変換に失敗");
                return kSbConvertFailed;
            }
            done = true;
        }
        if (!done) {
            ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBuffer : Waveファイルでない");
            return code;
        }
    }
    if (!pcm) {
        pcm = decoded.data();
        pcmBytes = decoded.size() - decoded.size() % format.BlockAlign();
    }
    if (CreateDeviceBuffer(format, static_cast<std::uint32_t>(pcmBytes), &m_Dsb) != 0) {
        ErrorLog().Printf("CSoundBuffer::CreateStatocSoundBufferのCreateSoundBuffer()で失敗");
        m_Dsb.reset();
        return kSbCreateFailed;
    }
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    if (m_Dsb->Lock(0, 0, &p1, &n1, &p2, &n2, platform::kAudioLockEntireBuffer) != 0) {
        ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBufferのLock()に失敗");
        m_Dsb.reset();
        return kSbLockFailed;
    }
    std::memcpy(p1, pcm, n1);
    if (m_Dsb->Unlock(p1, n1, p2, n2) != 0) {
        ErrorLog().Printf("CSoundBuffer::CreateStaticSoundBufferのUnlock()に失敗");
        m_Dsb.reset();
        return kSbUnlockFailed;
    }
    m_BytesPerSecond = static_cast<std::uint32_t>(format.BytesPerSecond());
    // The kind is set only after every step has succeeded, so a failed creation leaves it at 0.
    m_Kind = 1;
    m_Dsb->SetVolume(m_Mute ? platform::kAudioVolumeMin : m_Volume);
    return kSbOk;
}

int CSoundBuffer::CreateStreamSoundBuffer(const std::uint8_t* data, std::uint32_t size) {
    if (m_Manager) m_Manager->Unregister(this);
    CriticalSectionLock lock(m_Cs);
    ReleaseLocked();
    platform::AudioFormat format;
    // The stream outlives this call, so the decoder takes its own copy of the bytes.
    if (COggVorbis::Test(data, size) && m_Ogg.Open(data, size, true)) {
        format = m_Ogg.Format();
    } else {
        int r = m_Mp3.Open(data, size);
        if (r != 0) {
            ErrorLog().Printf("CSoundBuffer::CreateStreamSoundBuffer m_Mp3.Open error\n");
            // The codes of CMp3::Open (1, 2, 4, 5) match kSbStreamNoDecoder, kSbNoMemoryFile,
            // kSbNoFmt and kSbNoData, so they pass through unchanged.
            return r;
        }
        format = m_Mp3.Format();
    }
    // One second of sound, for example 44100 Hz x 4 bytes = 176400 for 16-bit stereo.
    std::uint32_t bytes = static_cast<std::uint32_t>(format.BytesPerSecond());
    if (CreateDeviceBuffer(format, bytes, &m_Dsb) != 0) {
        ErrorLog().Printf("CSoundBuffer::CreateStreamSoundBufferのCreateSoundBuffer()で失敗");
        // Unlike the static case a decoder is already open here, so a failure must release
        // everything and not just the device buffer.
        ReleaseLocked();
        return kSbCreateFailed;
    }
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    if (m_Dsb->Lock(0, 0, &p1, &n1, &p2, &n2, platform::kAudioLockEntireBuffer) != 0) {
        ErrorLog().Printf("CSoundBuffer::CreateStreamSoundBufferのLock()に失敗");
        ReleaseLocked();
        return kSbLockFailed;
    }
    // Whether the sound will loop is known only at Play, so the first fill does not loop.
    // m_FillHitEnd records that the source ran out, which lets Play fill the ring again if needed.
    m_FillHitEnd = FillFromDecoder(static_cast<std::uint8_t*>(p1), n1, 0) == kSbEndOfSource;
    if (m_Dsb->Unlock(p1, n1, p2, n2) != 0) {
        ErrorLog().Printf("CSoundBuffer::CreateSteramSoundBufferのUnlock()に失敗");
        ReleaseLocked();
        return kSbUnlockFailed;
    }
    m_BytesPerSecond = bytes;
    m_StreamSize = bytes;
    m_WriteOffset = 0;
    m_Kind = 2;
    m_Dsb->SetVolume(m_Mute ? platform::kAudioVolumeMin : m_Volume);
    return kSbOk;
}

// The create methods leave at most one decoder open. Both decoders report the end as 99, the value
// of kSbEndOfSource, so callers need not know which one is in use.
int CSoundBuffer::FillFromDecoder(std::uint8_t* dst, std::uint32_t n, int loop) {
    if (m_Mp3.IsOpen()) return m_Mp3.CopyPcm(dst, n, loop);
    if (m_Ogg.IsOpen()) return m_Ogg.Read(dst, n, loop);
    // The silent value depends on the sample size: unsigned 8-bit PCM rests at 128, 16-bit PCM at
    // 0.
    std::memset(dst, m_Dsb ? SilenceByte(m_Dsb->Format().bits) : 0, n);
    return kSbEndOfSource;
}

int CSoundBuffer::Play(int loop) {
    CriticalSectionLock lock(m_Cs);
    if (!m_Dsb) return 1;
    std::uint32_t status = 0;
    m_Dsb->GetStatus(&status);
    if (!m_Paused && (status & platform::kAudioStatusPlaying)) return 2;
    // A resumed buffer keeps its play position and ring contents; any other start goes back to
    // position 0.
    if (m_Paused) {
        m_Paused = 0;
    } else {
        m_Dsb->SetCurrentPosition(0);
        if (m_Kind == 2 && loop && m_FillHitEnd) RefillLoopedLocked();
    }
    m_Dsb->SetVolume(m_Mute ? platform::kAudioVolumeMin : m_Volume);
    m_Loop = loop;
    // A stream's device buffer must always loop, because it is a ring. Whether the source itself
    // repeats is decided by m_Loop, which ReadStream passes to the decoder.
    std::uint32_t flags = (loop || m_Kind == 2) ? platform::kAudioPlayLooping : 0;
    int hr = m_Dsb->Play(flags);
    if (hr == platform::kAudioErrBufferLost) return RestoreIfLost();
    m_StartTime = Now();
    if (m_Kind == 2) ArmTimerLocked();
    return 0;
}

int CSoundBuffer::Pause() {
    CriticalSectionLock lock(m_Cs);
    if (!m_Dsb) return 1;
    std::uint32_t status = 0;
    m_Dsb->GetStatus(&status);
    if (!(status & platform::kAudioStatusPlaying)) return 1;
    // The refill timer is left running. While m_Paused is set, ReadStream returns before touching
    // the ring and OnTimer just arms the next timer.
    m_Paused = 1;
    m_Dsb->Stop();
    m_PauseTime = Now();
    return 0;
}

void CSoundBuffer::Stop() {
    CriticalSectionLock lock(m_Cs);
    StopLocked();
}

void CSoundBuffer::StopLocked() {
    if (!m_Dsb) return;
    std::uint32_t status = 0;
    m_Dsb->GetStatus(&status);
    // A buffer that is neither playing nor paused is left alone, which saves rewinding and
    // decoding a ring that is already prepared.
    if (!(status & platform::kAudioStatusPlaying) && !m_Paused) return;
    // The decoder must be back at its start before the refill below, or the ring would begin with
    // sound from the middle of the source.
    if (m_Mp3.IsOpen()) m_Mp3.Rewind();
    if (m_Ogg.IsOpen()) m_Ogg.Rewind();
    m_WriteOffset = 0;
    m_SilentRefills = 0;
    KillTimerLocked();
    m_Dsb->Stop();
    m_Dsb->SetCurrentPosition(0);
    m_Paused = 0;
    m_StartTime = m_PauseTime = 0;
    // A stream is filled again from its start so that the next Play starts at once.
    if (m_Kind == 2) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        std::uint32_t n1 = 0, n2 = 0;
        if (m_Dsb->Lock(0, 0, &p1, &n1, &p2, &n2, platform::kAudioLockEntireBuffer) == 0) {
            m_FillHitEnd = FillFromDecoder(static_cast<std::uint8_t*>(p1), n1, 0) == kSbEndOfSource;
            m_Dsb->Unlock(p1, n1, p2, n2);
        }
    }
}

// A 0.4 s source in a 176400-byte ring gives 70560 bytes of sound and 105840 of silence; filled
// with loop set, it repeats through the whole ring.
void CSoundBuffer::RefillLoopedLocked() {
    // The ring was filled without loop and a source shorter than the ring
    // left silence after its end; a looping play wants the source again there.
    if (m_Mp3.IsOpen()) m_Mp3.Rewind();
    if (m_Ogg.IsOpen()) m_Ogg.Rewind();
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    if (m_Dsb->Lock(0, 0, &p1, &n1, &p2, &n2, platform::kAudioLockEntireBuffer) == 0) {
        FillFromDecoder(static_cast<std::uint8_t*>(p1), n1, 1);
        m_Dsb->Unlock(p1, n1, p2, n2);
    }
    m_WriteOffset = 0;
    m_FillHitEnd = false;
}

int CSoundBuffer::SetVolume(int volume) {
    if (volume > platform::kAudioVolumeMax || volume < platform::kAudioVolumeMin) return 1;
    CriticalSectionLock lock(m_Cs);
    m_Volume = volume;
    // While muted the new volume is only stored; SetMute(0) applies it later.
    if (!m_Mute && m_Dsb) m_Dsb->SetVolume(volume);
    return 0;
}

void CSoundBuffer::SetMute(int flag) {
    CriticalSectionLock lock(m_Cs);
    m_Mute = flag;
    if (m_Dsb) m_Dsb->SetVolume(flag ? platform::kAudioVolumeMin : m_Volume);
}

int CSoundBuffer::IsPlaying() const {
    CriticalSectionLock lock(m_Cs);
    if (!m_Dsb) return 0;
    std::uint32_t status = 0;
    m_Dsb->GetStatus(&status);
    // Asks the device, so a paused buffer counts as not playing, while a stream still counts
    // during the silence after its source has ended.
    return (status & platform::kAudioStatusPlaying) ? 1 : 0;
}

int CSoundBuffer::RestoreIfLost() {
    CriticalSectionLock lock(m_Cs);
    if (!m_Dsb) return 1;
    std::uint32_t status = 0;
    if (m_Dsb->GetStatus(&status) != 0) return 2;
    if (!(status & platform::kAudioStatusBufferLost)) return 0;
    while (m_Dsb->Restore() == platform::kAudioErrBufferLost) platform::SleepMs(10);
    return 0;
}

int CSoundBuffer::DeviceVolume() const {
    CriticalSectionLock lock(m_Cs);
    int v = platform::kAudioVolumeMin;
    if (m_Dsb) m_Dsb->GetVolume(&v);
    return v;
}

std::uint32_t CSoundBuffer::BufferBytes() const {
    CriticalSectionLock lock(m_Cs);
    return m_Dsb ? m_Dsb->Size() : 0;
}

// The pointer refers to the device buffer's own format and the lock ends on return, so it must not
// be used after a Release or another create call.
const platform::AudioFormat* CSoundBuffer::Format() const {
    CriticalSectionLock lock(m_Cs);
    return m_Dsb ? &m_Dsb->Format() : nullptr;
}

// Refills the stretch between the end of the last refill and the play cursor, which has already
// been heard. It needs a streaming buffer, since offsets are taken modulo m_StreamSize, which is 0
// for other kinds.
int CSoundBuffer::ReadStream() {
    CriticalSectionLock lock(m_Cs);
    if (!m_Dsb) {
        ErrorLog().Printf("CSoundBuffer::ReadStream m_lpDSB がNULL");
        return kSbNoBuffer;
    }
    if (m_Paused) return kSbPaused;
    std::uint32_t play = 0, write = 0;
    if (m_Dsb->GetCurrentPosition(&play, &write) != 0) {
        ErrorLog().Printf("CSoundBuffer::ReadStream GetCurrentPositionが変");
    }
    // Both cursors at 0 are taken to mean that playback has not moved yet, so there is nothing to
    // replace.
    if (play == 0 && write == 0) return kSbCursorsAtZero;
    if (m_WriteOffset >= m_StreamSize) m_WriteOffset = 0;
    std::uint32_t offset = m_WriteOffset;
    // If the play cursor is not beyond the offset, the stretch wraps. In a 176400-byte ring with
    // offset 132300 and play 44100, the size is 44100 + 44100 = 88200 and the next offset is
    // 220500 % 176400 = 44100, the play cursor itself.
    std::uint32_t size = play > offset ? play - offset : m_StreamSize - offset + play;
    m_WriteOffset = (offset + size) % m_StreamSize;
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    int hr = m_Dsb->Lock(offset, size, &p1, &n1, &p2, &n2, 0);
    if (hr == platform::kAudioErrBufferLost) {
        m_Dsb->Restore();
        hr = m_Dsb->Lock(offset, size, &p1, &n1, &p2, &n2, 0);
    }
    if (hr != 0) {
        ErrorLog().Printf("CSoundBuffer::ReadStreamのLock()に失敗 hr = %d offset %d size %d", hr,
                          static_cast<int>(offset), static_cast<int>(size));
        return kSbLockFailed;
    }
    int r = FillFromDecoder(static_cast<std::uint8_t*>(p1), n1, m_Loop);
    // A wrapped stretch comes back as two regions, filled in playing order because the decoder
    // moves on with each call. An end reported for the first region is kept.
    if (p2 && n2 > 0) {
        int r2 = FillFromDecoder(static_cast<std::uint8_t*>(p2), n2, m_Loop);
        if (r != kSbEndOfSource) r = r2;
    }
    if (m_Dsb->Unlock(p1, n1, p2, n2) != 0) {
        ErrorLog().Printf("CSoundBuffer::ReadStreamのUnlock()に失敗");
        return kSbUnlockFailed;
    }
    return r;
}

// One timer at most is pending: an older one is killed first. The callback holds a bare pointer to
// this object, which is why the destructor waits for the last id.
void CSoundBuffer::ArmTimerLocked() {
    KillTimerLocked();
    m_TimerId = platform::AudioTimerSet(kRefillMs, [this](std::uint32_t id) { OnTimer(id); });
    m_LastTimerId = m_TimerId;
}

void CSoundBuffer::KillTimerLocked() {
    // Does not wait for a running callback, since m_Cs is held here and the callback may be
    // blocked on it. Clearing m_TimerId makes such a callback return without effect.
    if (m_TimerId) platform::AudioTimerKill(m_TimerId, false);
    m_TimerId = 0;
}

void CSoundBuffer::OnTimer(std::uint32_t id) {
    CriticalSectionLock lock(m_Cs);
    if (m_TimerId != id) return;  // killed meanwhile
    // This timer has fired, so its id is cleared before StopLocked or ArmTimerLocked could try to
    // kill it.
    m_TimerId = 0;
    int r = ReadStream();
    if (r == kSbEndOfSource) {
        // The first two end reports raise the count to 2 and the third stops the sound. That is
        // two periods of 500 ms after the first report, about one turn of the ring, so the last
        // decoded sound is heard before the stop.
        if (m_SilentRefills > 1) {
            std::uint32_t play = 0, write = 0;
            if (m_Dsb) m_Dsb->GetCurrentPosition(&play, &write);
            ErrorLog().Printf("CSoundBufferStream SILENCE!! but... a = %d b = %d",
                              static_cast<int>(play), static_cast<int>(write));
            StopLocked();
            return;
        }
        ++m_SilentRefills;
    }
    // Armed after every other result too, including a pause or a failed lock, so refilling goes on
    // by itself.
    ArmTimerLocked();
}
