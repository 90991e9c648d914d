/*
 * Plays one sound buffer with files taken from two archives, and moves its volume in timed fades.
 * Every public call that loads, plays, stops or fades goes through EndFade first, so at most one
 * fade is alive. StartFadeTask fixes the step sizes and lists the channel as a task; Pass0 then
 * derives the volume from the elapsed time each frame and calls EndFade at the end.
 * m_VolumeSetting is the lasting volume, m_V the copy that fades work with.
 */
#include "sound/SoundChannel.h"

#include <algorithm>
#include <cstdio>

#include "core/Clock.h"
#include "core/TaskManager.h"
#include "platform/Encoding.h"
#include "platform/Trace.h"
#include "sound/SoundManager.h"

SoundChannel::SoundChannel(CSoundManager* manager, CTaskManager* tasks, const char* name)
    : m_Manager(manager), m_Tasks(tasks), m_ChannelName(name ? name : "") {
    m_Name = "SoundChannel";
    m_ListenerName = "SoundChannel";
    m_Link.Clear();
    // Starts as done, so IsFading is false until StartFadeTask clears the flag.
    m_Link.SetDone(1);
    SetHandler(0, static_cast<Handler>(&SoundChannel::Pass0));
}

SoundChannel::~SoundChannel() {
    // The task manager would otherwise keep a pointer to a destroyed channel.
    if (m_Tasks && m_Tasks->Contains(this)) m_Tasks->Unlink(this);
}

void SoundChannel::TraceEvent(const char* what, const std::string& file, const char* extra) {
    if (!platform::TraceEnabled()) return;
    platform::Trace("SOUND %s %s %s%s%s", m_ChannelName.c_str(), what,
                    platform::ToUtf8(file).c_str(), extra && *extra ? " " : "", extra ? extra : "");
}

bool SoundChannel::ReadFile(const char* name, std::vector<std::uint8_t>& bytes) {
    if (!name || !*name) return false;
    // Names are used as given (member name with extension), at most 259 bytes.
    std::string n(name, std::min<std::size_t>(std::char_traits<char>::length(name), 259));
    if (m_Archive && m_Archive->ReadAll(n.c_str(), bytes)) return true;
    if (m_Fallback && m_Fallback->ReadAll(n.c_str(), bytes)) return true;
    bytes.clear();
    return false;
}

bool SoundChannel::IsFading() const {
    return m_Tasks && m_Tasks->Contains(this) && !m_Killed && !m_Link.IsDone();
}

// Puts the buffer back to V after EndFade has cut a fade short: the task may still be listed then,
// with the volume left somewhere in between.
void SoundChannel::ReapplyVolume() {
    if (m_Tasks && m_Tasks->Contains(this)) m_Buffer.SetVolume(m_V);
}

void SoundChannel::EndFade() {
    if (!IsFading()) return;
    // IsFading turns false below, so a second EndFade cannot signal the waiter twice.
    if (m_Signal) m_Link.SignalWaiter();
    m_Killed = 1;
    m_Link.SetDone(1);
}

void SoundChannel::Load(int kind, const char* name) {
    EndFade();
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(name, bytes)) return;
    m_LoadKind = kind;
    m_FileName = name;
    if (m_Manager) {
        m_Manager->CreateBuffer(&m_Buffer, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                kind);
    }
    ReapplyVolume();
    TraceEvent("LOAD", m_FileName, nullptr);
}

// Leaves ending the fade to the caller. A missing file returns 0 before any member is changed, so
// callers carry on as after a success.
int SoundChannel::LoadAndPlayInner(int kind, const char* name, int loop) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(name, bytes)) return 0;
    m_LoadKind = kind;
    m_Loop = loop;
    m_FileName = name;
    if (!m_Manager || m_Manager->CreateBuffer(&m_Buffer, bytes.data(),
                                              static_cast<std::uint32_t>(bytes.size()), kind) != 0)
        return -2;
    if (m_Buffer.Play(loop) != 0) return -3;
    ReapplyVolume();
    char extra[64];
    std::snprintf(extra, sizeof extra, "loop=%d vol=%d", loop,
                  m_Buffer.IsMuted() ? -10000 : m_Buffer.Volume());
    TraceEvent("PLAY", m_FileName, extra);
    return 0;
}

int SoundChannel::LoadAndPlay(int kind, const char* name, int loop) {
    EndFade();
    return LoadAndPlayInner(kind, name, loop);
}

int SoundChannel::Replay(int loop) {
    EndFade();
    m_Loop = loop;
    if (m_Buffer.Play(loop) != 0) return -1;
    ReapplyVolume();
    char extra[64];
    std::snprintf(extra, sizeof extra, "loop=%d vol=%d", loop,
                  m_Buffer.IsMuted() ? -10000 : m_Buffer.Volume());
    TraceEvent("PLAY", m_FileName, extra);
    return 0;
}

void SoundChannel::Stop() {
    EndFade();
    if (m_Buffer.Kind() != 0) {
        // Traced before the name is cleared. The buffer is paused, not freed, so Replay can resume
        // it.
        TraceEvent("STOP", m_FileName, nullptr);
        m_FileName.clear();
        m_Buffer.Pause();
    }
    ReapplyVolume();
}

void SoundChannel::SetVolumeSetting(int v) {
    m_VolumeSetting = v;
    // Pass0 reads m_V each frame, so a running fade follows the new volume, but with the step
    // sizes of its start.
    if (IsFading()) m_V = v;
}

void SoundChannel::ApplyVolume(int v) {
    m_VolumeSetting = v;
    m_V = v;
    m_Buffer.SetVolume(v);
}

void SoundChannel::StartFadeTask(int kind, int signal, std::uint32_t duration) {
    m_FadeKind = kind;
    m_Signal = signal;
    m_FadeStart = Now();
    m_Duration = duration == 0 ? 1 : duration;
    m_R = 5000 - m_V;
    // One of the two step values is always 1. V = 0 gives R = 5000: a duration of 1000 makes steps
    // of 1 ms and 5 units, one of 20000 makes steps of 4 ms and 1 unit.
    m_MsPerStep = std::max<std::uint32_t>(1, m_Duration / static_cast<std::uint32_t>(m_R));
    m_UnitsPerStep = std::max(1, static_cast<int>(static_cast<std::uint32_t>(m_R) / m_Duration));
    if (m_Tasks) {
        // A fade ended earlier in this pass may still be listed: revive it.
        m_Killed = 0;
        m_Tasks->Insert(this, kPriorityGame);
    }
    m_Link.SetDone(0);
    m_Link.SetReset(0);
    char extra[64];
    std::snprintf(extra, sizeof extra, "ms=%u vol=%d", m_Duration, m_V);
    TraceEvent(kind == 0 ? "FADEIN" : "FADEOUT", m_FileName, extra);
}

void SoundChannel::FadeIn(int kind, const char* name, int loop, std::uint32_t duration) {
    EndFade();
    m_V = m_VolumeSetting;
    bool named = name && *name;
    // With option steps of -70, step 71 (-4970) still fades while step 72 (-5040) plays at once,
    // unless the buffer is muted.
    if (m_V >= -4999 || m_Buffer.IsMuted()) {
        m_Buffer.SetVolume(kFadeFloor);
        int r = named ? LoadAndPlayInner(kind, name, loop) : Replay(loop);
        if (r != 0) {
            m_Buffer.SetVolume(m_V);
            return;
        }
        StartFadeTask(0, 0, duration);
        // Set again because ReapplyVolume, inside the play call, may have raised the buffer to V.
        m_Buffer.SetVolume(kFadeFloor);
    } else {
        // Below the fade floor there is nothing to fade: play at the volume.
        if (named)
            LoadAndPlayInner(kind, name, loop);
        else
            Replay(loop);
    }
}

void SoundChannel::FadeOut(int signal, std::uint32_t duration) {
    EndFade();
    m_V = m_VolumeSetting;
    if (m_V >= -4999 || m_Buffer.IsMuted()) {
        StartFadeTask(1, signal, duration);
    } else {
        Stop();
    }
}

int SoundChannel::Pass0() {
    if (m_Link.Idle()) return 0;
    if (m_Buffer.Kind() == 0) return 0;
    std::uint32_t elapsed = Now() - m_FadeStart;
    std::uint64_t steps = elapsed / m_MsPerStep;
    if (steps == 0) return 0;
    std::uint64_t u = steps * static_cast<std::uint64_t>(m_UnitsPerStep);
    if (m_FadeKind == 0) {
        // Past V (possible when V < 0 and a frame covers several steps) is V.
        int volume =
            u >= static_cast<std::uint64_t>(m_R) ? m_V : std::min(static_cast<int>(u) - 5000, m_V);
        m_Buffer.SetVolume(volume);
        if (volume >= m_V) EndFade();
    } else {
        // V = -700 over 500 ms has R = 5700 and 11 units per ms: after 100 ms the volume is -700 -
        // 1100 = -1800.
        std::int64_t v = static_cast<std::int64_t>(m_V) - static_cast<std::int64_t>(u);
        int volume = static_cast<int>(std::max<std::int64_t>(v, kFadeFloor));
        m_Buffer.SetVolume(volume);
        if (volume <= kFadeFloor) {
            TraceEvent("STOP", m_FileName, nullptr);
            m_FileName.clear();
            m_Buffer.Pause();
            // Restored after the pause, so that a later Replay starts at V. EndFade comes last:
            // the waiter is signalled once the channel has stopped.
            m_Buffer.SetVolume(m_V);
            EndFade();
        }
    }
    return 0;
}
