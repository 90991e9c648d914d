// What every screen works with, built once by the application and handed to
// each screen: the task list and listeners, the archives, the back buffer,
// the transitions, the sound channels, the scenario and its records, the
// state of the game in progress, the other screens, and the application's
// own services (menu bar, quit question, pointer, movies, frame rate).
//
// Adding a screen: a class in screens/ that takes `const ScreenServices&`,
// implements IScreen where other screens or the application reach it, and is
// registered once in the application (ScreenDirectory::Register). Message
// boxes and trace lines go through platform/Window.h and platform/Trace.h.
//
// Pointers are not owned. Tests leave out what a screen does not use; each
// screen's header says which members it needs.
#pragma once
#include <string>

#include "core/PlayState.h"

class CTaskManager;
class ListenerList;
class IResourceSource;
class CDirectDrawSurface;
class TransitionSet;
class CSoundChannels;
class ScenarioSystem;
class VariableStore;
class ReadTextTracker;
struct SystemData;
struct SoundSettings;
struct TaskLink;

// The application's side, implemented once by the application object.
class IScreenHost {
public:
    virtual ~IScreenHost() = default;
    // Menu bar (ids in core/MenuCommands.h).
    virtual void SetMenuItemEnabled(int id, bool enabled) = 0;
    virtual void SetMenuItemText(int id, const char* textUtf8) = 0;
    // The quit question; 1 when it was asked.
    virtual int AskQuit() = 0;
    // 30 frames per second, or 0 for no limit (skipping).
    virtual void SetFrameRate(int rate) = 0;
    // Puts the pointer on a point of the client area (keyboard use of menus).
    virtual void SetCursorPos(int x, int y) = 0;
    // Plays "Movie/" + file with the movie task of the presentation mode.
    // 1: started, the waiter is released when it ends; 0: not started, and
    // the waiter is left as it was.
    virtual int PlayMovie(const std::string& file, TaskLink* waiter) = 0;
    // The movie-skip setting of the settings file (1: movies may be skipped
    // by a click even the first time).
    virtual int MovieSkip() const = 0;
    // A new game with this script (game screen reset and started); false when
    // it could not start.
    virtual bool StartGame(const char* script) = 0;
    // The game screen ended; how: CGameMain::kEndedByScenario or kEndedToMenu.
    virtual void GameEnded(int how) = 0;
    // The volume and mute choices of the system data, as the channels take them.
    virtual SoundSettings CurrentSoundSettings() const = 0;
    // Uniform non-negative numbers from the run's seeded generator.
    virtual int Random() = 0;
    // A cross-fade of ms milliseconds from `before` to `after` on the back
    // buffer; the waiter is released when it ends (at once when none runs).
    virtual void CrossFade(CDirectDrawSurface& before, CDirectDrawSurface& after, int ms, TaskLink* waiter) = 0;
    // The screens' own sounds, on the game's channels: a voice (no loop, no
    // restart), music (looped, not restarted when already playing), the
    // sound effects stopped, the music faded out.
    virtual void PlayVoice(const char* name) = 0;
    virtual void PlayBgm(const char* name) = 0;
    virtual void StopSe() = 0;
    virtual void FadeOutBgm() = 0;
};

// What a screen offers to the application and to the other screens.
class IScreen {
public:
    virtual ~IScreen() = default;
    // Opens the screen over what is shown; the waiter is released when it
    // closes. mode: the screen's own (save or load, ...). False when it
    // cannot open now.
    virtual bool Open(int mode, TaskLink* waiter) { return false; }
    // Draws what the screen will show, for a fade into it; false when it has
    // no picture of its own.
    virtual bool DrawPreview(CDirectDrawSurface& into) { return false; }
    // The return-to-title request of F2 and the menu bar: 0 unless the screen
    // is up; otherwise it asks the player itself, acts on a yes in its next
    // frame, and reports 1.
    virtual int RequestReturnToTitle() { return 0; }
    // In the task list and not finished: a play task (F6 and the menu's
    // Save and Load act only while one is).
    virtual bool IsActive() const { return false; }
};

// Modes of the save/load screen's Open.
constexpr int kSaveLoadModeSave = 0;
constexpr int kSaveLoadModeLoad = 1;

enum class ScreenId { kGame, kTitle, kSaveLoad, kSystemMenu, kExtras, kBacklog, kDate, kTraining, kChoice, kOptions, kCount };

// The screens by id; a screen not built is absent (null).
class ScreenDirectory {
public:
    void Register(ScreenId id, IScreen* screen) { m_Screens[static_cast<int>(id)] = screen; }
    IScreen* Get(ScreenId id) const { return m_Screens[static_cast<int>(id)]; }
    bool AnyActive() const {
        for (IScreen* s : m_Screens)
            if (s && s->IsActive()) return true;
        return false;
    }

private:
    IScreen* m_Screens[static_cast<int>(ScreenId::kCount)] = {};
};

struct ScreenServices {
    CTaskManager* tasks = nullptr;
    ListenerList* listeners = nullptr;
    IResourceSource* scripts = nullptr;    // Script.arc: scripts and tables
    IResourceSource* pictures = nullptr;   // Pict.arc
    IResourceSource* pictures2 = nullptr;  // Pict2.arc
    CDirectDrawSurface* backBuffer = nullptr;
    TransitionSet* transitions = nullptr;
    CSoundChannels* channels = nullptr;
    ScenarioSystem* scenario = nullptr;
    VariableStore* variables = nullptr;
    SystemData* system = nullptr;
    ReadTextTracker* readText = nullptr;
    PlayState* play = nullptr;
    ScreenDirectory* screens = nullptr;
    IScreenHost* host = nullptr;
};
