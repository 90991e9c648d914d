// The movie tasks: a movie played full-window between scenes, with the normal
// presentation suspended meanwhile.
//
// Two tasks over the same decoder keep the two behaviours of the game:
//  - CDxShowMovieTask (presentation with surfaces): detects the end of the
//    movie itself; Enter (key up) or a left click jumps to the end. At the end
//    the last picture shown is copied into the back buffer, so the next
//    transition starts from it. WM_MOUSEMOVE is swallowed while it plays.
//  - CMciMovieTask (DIB presentation): does not watch for the end; the last
//    frame stays until Enter or a left click. WM_NCACTIVATE is swallowed while
//    the device closes.
//
// Play(path, waiter) returns 1 when the movie started, 0 when the file is
// missing or cannot be played; then the player's message box has been shown,
// a line is in the error log, and the waiter is left untouched: the caller
// goes on at once and must not wait.
//
// Timing: the audio clock while audio is heard on a real device, else the
// application clock (which advances one frame period per frame under the
// virtual clock, so runs are repeatable).
//
// Trace lines: "F<frame> MOVIE <file> START" when play starts,
// "F<frame> MOVIE <file> SKIP" when the player skips, "F<frame> MOVIE <file> END"
// when the task finishes (after a skip too), <file> being the file name.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ScreenTask.h"
#include "platform/MovieDecoder.h"

class CDirectDrawSurface;
namespace platform {
class IWindow;
class AudioBuffer;
}  // namespace platform

// What a movie task needs of the application; every member may be empty.
struct MovieHost {
    platform::IWindow* window = nullptr;        // receives the movie pictures
    CTaskManager* tasks = nullptr;
    ListenerList* listeners = nullptr;
    CDirectDrawSurface* backBuffer = nullptr;   // gets the last picture (surface task)
    std::function<void(int)> suspendPresentation;
    std::function<void(UINT)> swallowMessage;   // 0: swallow nothing
};

// installDir + "Movie/" + file (backslashes in file become slashes).
std::string MoviePath(const std::string& installDir, const std::string& file);

class CMovieTask : public CScreenTask {
public:
    explicit CMovieTask(const MovieHost& host);
    ~CMovieTask() override;

    virtual int Play(const std::string& path, TaskLink* waiter) = 0;
    // Shutdown: ends a running movie (nothing happens when none runs).
    void Stop();
    bool IsPlaying() const { return m_Playing; }
    const platform::MovieDecoder& Decoder() const { return m_Decoder; }
    std::uint32_t MovieTimeMs() const { return m_TimeMs; }

protected:
    // 1 started; 0 failed (missing: missingCaption; else initCaption).
    int Start(const std::string& path, TaskLink* waiter, const char* missingCaption, const char* initCaption);
    void Advance();          // clock, picture, audio of this frame
    void PresentPicture();
    void Finish();
    void CopyPictureToBackBuffer();
    void StopAudio();

    MovieHost m_Host;
    platform::MovieDecoder m_Decoder;
    std::string m_File;
    bool m_Playing = false;
    std::uint32_t m_TimeMs = 0;

private:
    void StartAudio();
    void FeedAudio();

    std::uint32_t m_LastNow = 0;
    std::unique_ptr<platform::AudioBuffer> m_Audio;
    std::uint32_t m_WriteOffset = 0, m_LastPlay = 0;
    std::uint64_t m_Written = 0, m_Played = 0, m_AudioEnd = UINT64_MAX;
};

class CDxShowMovieTask : public CMovieTask {
public:
    explicit CDxShowMovieTask(const MovieHost& host);
    int Play(const std::string& path, TaskLink* waiter) override;
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool Skipped() const { return m_Skipped; }

private:
    int Frame();
    bool m_Skipped = false;
};

class CMciMovieTask : public CMovieTask {
public:
    explicit CMciMovieTask(const MovieHost& host);
    int Play(const std::string& path, TaskLink* waiter) override;
    int EventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int Frame();
    bool m_Finished = false;
};
