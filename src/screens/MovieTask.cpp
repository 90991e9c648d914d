/*
 * Plays a movie from a file through two tasks that share one decoder, one clock and one looping
 * sound buffer. Start opens the file, starts the task and has the host suspend its presentation;
 * the frame handler then calls Advance, which tops up the sound, moves the movie time on and shows
 * a picture when the decoder reports a new one. Message handlers do not end a movie themselves:
 * they set a flag that the next Frame acts on. Finish undoes what Start did, and closes the
 * decoder, so the last picture must be taken before it.
 */
#include "screens/MovieTask.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "gfx/DirectDrawSurface.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Trace.h"
#include "platform/Window.h"

namespace {

constexpr UINT kWmActivate = 0x0006;  // wParam low word 0: deactivated
// 44100 frames of 4 bytes are 176400 bytes. Cursor positions are known only within one turn of the
// ring, so FeedAudio has to run more than once a second to count right.
constexpr std::uint32_t kAudioRingBytes = 44100 * 4;  // one second
constexpr std::uint64_t kAudioLeadFrames = 44100 / 2;  // keep half a second queued

const char* const kMissingText = "ムービーファイルが見当たりません。";
const char* const kInitErrorText = "ムービー再生で初期化エラーが発生しました。";

std::string BaseName(const std::string& path) {
    const std::size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace

std::string MoviePath(const std::string& installDir, const std::string& file) {
    std::string name = file;
    std::replace(name.begin(), name.end(), '\\', '/');
    return platform::WithSlash(installDir) + "Movie/" + name;
}

CMovieTask::CMovieTask(const MovieHost& host) : m_Host(host) {}

// Releases the sound buffer only. Giving the presentation back is the work of Finish, so call Stop
// first while a movie runs.
CMovieTask::~CMovieTask() { StopAudio(); }

int CMovieTask::Start(const std::string& path, TaskLink* waiter, const char* missingCaption,
                      const char* initCaption) {
    // The old movie is ended before the new file is tried, so it is over even when the new one
    // fails to open.
    if (m_Playing) Finish();
    m_File = BaseName(path);
    const bool missing = platform::FileSize(path) < 0;
    if (missing || !m_Decoder.Open(path, 800, 600)) {
        ErrorLog().Printf("CMovieTask::Play %s: %s", path.c_str(),
                          missing ? "file not found" : m_Decoder.LastError().c_str());
        platform::ShowMessageBox(missing ? kMissingText : kInitErrorText, missing ? missingCaption : initCaption,
                                 MB_OK | MB_ICONERROR);
        // Nothing started, so nothing is signalled: the caller goes on at
        // once, and a signal left behind would release whatever it waits for
        // next (a transition, the next movie) on its first frame.
        return 0;
    }
    // One task object can play many movies, so the flags and the link of the last run are reset
    // before the task starts again.
    m_Killed = 0;
    m_RemoveRequested = 0;
    m_SkipAllowed = 1;
    m_Link.Clear();
    if (m_Host.tasks) StartTask(*m_Host.tasks, m_Host.listeners, kPriorityGame, waiter);
    else if (waiter) m_Link.SetWaiter(waiter);
    if (m_Host.suspendPresentation) m_Host.suspendPresentation(1);
    m_Playing = true;
    m_TimeMs = 0;
    // Read after the decoder has opened, so the time spent opening is not counted as movie time by
    // the first Advance.
    m_LastNow = Now();
    StartAudio();
    platform::Trace("MOVIE %s START", m_File.c_str());
    return 1;
}

void CMovieTask::StartAudio() {
    StopAudio();
    if (!m_Decoder.HasAudio()) return;
    platform::AudioFormat fmt;  // 44.1 kHz, 16-bit stereo
    // Without a working buffer the movie still plays, silently: m_Audio stays empty and Advance
    // falls back to the application clock.
    if (!platform::AudioIsOpen() || platform::CreateAudioBuffer(fmt, kAudioRingBytes, &m_Audio) != platform::kAudioOk) {
        m_Audio.reset();
        m_Decoder.DisableAudio();
        return;
    }
    m_WriteOffset = m_LastPlay = 0;
    m_Written = m_Played = 0;
    // The largest value means the end of the sound is not known yet; FeedAudio replaces it once
    // with a frame count.
    m_AudioEnd = UINT64_MAX;
    // Fills the ring before playback begins, so that the first half second is not empty.
    FeedAudio();
    m_Audio->Play(platform::kAudioPlayLooping);
}

void CMovieTask::StopAudio() {
    if (m_Audio) m_Audio->Stop();
    m_Audio.reset();
}

// Keeps half a second of sound queued ahead of the play cursor. m_Played and m_Written are running
// totals in frames, while the cursors and m_WriteOffset are byte offsets that wrap within the
// ring.
void CMovieTask::FeedAudio() {
    if (!m_Audio) return;
    std::uint32_t play = 0, write = 0;
    m_Audio->GetCurrentPosition(&play, &write);
    // Adding the ring size first keeps the unsigned difference from going below zero when the
    // cursor wraps: from 176000 to 400 gives 800 bytes, or 200 frames.
    m_Played += ((play + kAudioRingBytes - m_LastPlay) % kAudioRingBytes) / 4;
    m_LastPlay = play;
    if (m_Played > m_Written) {
        // Underrun: go on from the write cursor.
        m_WriteOffset = write;
        // The stretch between the two cursors counts as written although it was not filled, which
        // keeps the total in step with m_WriteOffset. With play at 1000 and write at 5000,
        // m_Written ends 1000 frames above m_Played.
        m_Written = m_Played + ((write + kAudioRingBytes - play) % kAudioRingBytes) / 4;
    }
    const std::uint64_t queued = m_Written - m_Played;
    if (queued >= kAudioLeadFrames) return;
    // With 15000 frames queued, 7050 are wanted to reach 22050.
    const int want = static_cast<int>(kAudioLeadFrames - queued);
    std::vector<std::int16_t> pcm;
    const int got = m_Decoder.ReadAudio(pcm, want);
    // Marks where real sound ends, before the padding below: 300 frames got with m_Written at
    // 100000 gives 100300. Advance leaves the audio clock once m_Played gets there.
    if (got < want && m_Decoder.AudioEnded() && m_AudioEnd == UINT64_MAX) m_AudioEnd = m_Written + got;
    // Two samples per frame. The buffer loops, so without the silence it would repeat old sound
    // after the end.
    pcm.resize(static_cast<std::size_t>(want) * 2, 0);  // silence after the end
    void *p1 = nullptr, *p2 = nullptr;
    std::uint32_t s1 = 0, s2 = 0;
    const std::uint32_t bytes = static_cast<std::uint32_t>(want) * 4;
    if (m_Audio->Lock(m_WriteOffset, bytes, &p1, &s1, &p2, &s2, 0) != platform::kAudioOk) return;
    // A region that crosses the end of the ring comes back in two parts: 88200 bytes at offset
    // 158760 split into 17640 there and 70560 at the start.
    std::memcpy(p1, pcm.data(), s1);
    if (p2) std::memcpy(p2, reinterpret_cast<const std::uint8_t*>(pcm.data()) + s1, s2);
    m_Audio->Unlock(p1, s1, p2, s2);
    m_WriteOffset = (m_WriteOffset + bytes) % kAudioRingBytes;
    m_Written += static_cast<std::uint64_t>(want);
}

void CMovieTask::Advance() {
    const std::uint32_t now = Now();
    // Unsigned subtraction gives the right step even across a wrap of the 32-bit counter.
    const std::uint32_t delta = now - m_LastNow;
    m_LastNow = now;
    FeedAudio();
    // FeedAudio must run first, because it updates the m_Played tested and used here. Past
    // m_AudioEnd the clock goes on by delta, so pictures that outlast the sound are still shown.
    const bool audioClock = m_Audio && platform::AudioHasDevice() && !platform::IsVirtualClock() &&
                            m_Played < m_AudioEnd;
    if (audioClock)
        m_TimeMs = std::max(m_TimeMs, static_cast<std::uint32_t>(m_Played * 1000 / 44100));
    else
        m_TimeMs += delta;
    if (m_Decoder.AdvanceTo(m_TimeMs)) PresentPicture();
}

void CMovieTask::PresentPicture() {
    if (m_Host.window && m_Decoder.IsOpen())
        m_Host.window->Present(m_Decoder.Picture().data(), m_Decoder.TargetWidth(), m_Decoder.TargetHeight(),
                               m_Decoder.TargetWidth());
}

void CMovieTask::CopyPictureToBackBuffer() {
    CDirectDrawSurface* bb = m_Host.backBuffer;
    if (!bb || !bb->HasPixels() || !m_Decoder.IsOpen()) return;
    // Copies just the area both pictures share, starting at the top left corner; rows of the
    // source are still stepped by the full decoder width.
    const int w = std::min(bb->Width(), m_Decoder.TargetWidth());
    const int h = std::min(bb->Height(), m_Decoder.TargetHeight());
    const auto& pic = m_Decoder.Picture();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bb->SetPixel(x, y, pic[static_cast<std::size_t>(y) * m_Decoder.TargetWidth() + x]);
    bb->MarkAllDirty();
}

void CMovieTask::Finish() {
    if (!m_Playing) return;
    // Cleared first, so a second call does nothing. StopTask comes last, when the presentation is
    // back and the decoder closed.
    m_Playing = false;
    StopAudio();
    if (m_Host.suspendPresentation) m_Host.suspendPresentation(0);
    if (m_Host.swallowMessage) m_Host.swallowMessage(0);
    platform::Trace("MOVIE %s END", m_File.c_str());
    m_Decoder.Close();
    StopTask();
}

void CMovieTask::Stop() { Finish(); }

// --- the surface presentation's task ---

CDxShowMovieTask::CDxShowMovieTask(const MovieHost& host) : CMovieTask(host) {
    m_Name = "DxShowMovieTask";
    m_ListenerName = "DxShowMovieTask";
    SetHandler(0, static_cast<Handler>(&CDxShowMovieTask::Frame));
}

int CDxShowMovieTask::Play(const std::string& path, TaskLink* waiter) {
    m_Skipped = false;
    if (!Start(path, waiter, "ERROR", "ERROR.DxShow")) return 0;
    // Set after a successful Start only, so a movie that fails leaves mouse moves working; Finish
    // sets it back to 0.
    if (m_Host.swallowMessage) m_Host.swallowMessage(WM_MOUSEMOVE);
    return 1;
}

int CDxShowMovieTask::Frame() {
    if (m_Link.Idle() || !m_Playing) return 0;
    if (!m_Skipped) Advance();
    PresentPicture();
    // The last picture keeps its full frame period: one at 9960 ms with a period of 40 ms ends the
    // movie at 10000 ms. A skip ends it at once, on the picture reached so far.
    const bool ended =
        m_Decoder.VideoEnded() && m_TimeMs >= m_Decoder.PictureTimeMs() + m_Decoder.FramePeriodMs();
    if (!ended && !m_Skipped) return 0;
    // The next transition starts from the last picture of the movie.
    CopyPictureToBackBuffer();
    Finish();
    return 0;
}

int CDxShowMovieTask::EventProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (!m_Playing || m_Link.IsDone()) return 0;
    switch (message) {
    case WM_SYSCOLORCHANGE:
    case WM_DEVMODECHANGE:
    case WM_DISPLAYCHANGE:
    case WM_QUERYNEWPALETTE:
    case WM_PALETTEISCHANGING:
    case WM_PALETTECHANGED:
        // Shows the current picture again after a display or palette change, without moving the
        // movie time.
        PresentPicture();
        break;
    case WM_KEYUP:
    case WM_LBUTTONUP:
        if (m_SkipAllowed == 1 && !m_Skipped && (message == WM_LBUTTONUP || wParam == VK_RETURN)) {
            m_Skipped = true;
            platform::Trace("MOVIE %s SKIP", m_File.c_str());
        }
        break;
    default:
        break;
    }
    return 0;
}

// --- the DIB presentation's task ---

CMciMovieTask::CMciMovieTask(const MovieHost& host) : CMovieTask(host) {
    m_Name = "MciMovieTask";
    m_ListenerName = "MciMovieTask";
    SetHandler(0, static_cast<Handler>(&CMciMovieTask::Frame));
}

int CMciMovieTask::Play(const std::string& path, TaskLink* waiter) {
    m_Finished = false;
    return Start(path, waiter, "ERROR.Mci", "ERROR.Mci.0x00");
}

int CMciMovieTask::Frame() {
    if (m_Link.Idle() || !m_Playing) return 0;
    if (!m_Finished) {
        // No end detection: after the last frame the picture stays.
        Advance();
        return 0;
    }
    // Closing the device: the activation message it causes is swallowed.
    if (m_Host.swallowMessage) m_Host.swallowMessage(WM_NCACTIVATE);
    // Stopped here so that it falls within the swallowed stretch; the second StopAudio inside
    // Finish then finds no buffer and does nothing.
    StopAudio();
    if (m_Host.swallowMessage) m_Host.swallowMessage(0);
    m_Finished = false;
    Finish();
    return 0;
}

int CMciMovieTask::EventProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (!m_Playing || m_Link.IsDone()) return 0;
    // A nonzero low word means the window became active. Frame presents new pictures only, so the
    // still last frame has to be redrawn here.
    if (message == kWmActivate && LOWORD(wParam) != 0) PresentPicture();
    if (m_SkipAllowed == 1 && !m_Finished &&
        ((message == WM_KEYUP && wParam == VK_RETURN) || message == WM_LBUTTONUP)) {
        m_Finished = true;
        platform::Trace("MOVIE %s SKIP", m_File.c_str());
    }
    return 0;
}
