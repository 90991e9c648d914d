// The application's side of the screens, for tests: each call is noted in
// `log` (or answered by the members a test sets), nothing else happens.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "screens/ScreenServices.h"
#include "sound/SoundChannels.h"

// Lets a test drive a screen without the application and afterwards check what the screen asked
// for. Requests such as movies, fades and voices add a line to `log`, so their relative order can
// be compared; menu, pointer and frame rate calls go to members of their own. Answers come from
// values or hooks the test sets before the screen runs.
class FakeScreenHost : public IScreenHost {
public:
    // An id missing from `menu` was never set, which differs from 0, disabled; a repeated call
    // overwrites.
    void SetMenuItemEnabled(int id, bool enabled) override { menu[id] = enabled ? 1 : 0; }
    void SetMenuItemText(int id, const char* text) override { menuText[id].push_back(text); }
    int AskQuit() override {
        log.push_back("quit?");
        return 1;
    }
    void SetFrameRate(int rate) override { frameRate = rate; }
    void SetCursorPos(int x, int y) override {
        pointer = {x, y};
        // `pointer` is already updated here, so the hook can read the new position.
        if (onCursor) onCursor(x, y);
    }
    int PlayMovie(const std::string& file, TaskLink* waiter) override {
        log.push_back("movie");
        // Without a hook the result is 0 and `waiter` is left untouched; a hook has to deal with
        // it itself.
        return playMovie ? playMovie(file, waiter) : 0;
    }
    int MovieSkip() const override { return movieSkip; }
    bool StartGame(const char* script) override {
        log.push_back(std::string("game ") + script);
        return startGameResult;
    }
    void GameEnded(int how) override { ended.push_back(how); }
    SoundSettings CurrentSoundSettings() const override { return sound; }
    // Repeats the same number until the test changes `random`, which keeps runs repeatable.
    int Random() override { return random; }
    void CrossFade(CDirectDrawSurface& before, CDirectDrawSurface& after, int ms, TaskLink* waiter) override {
        log.push_back("fade " + std::to_string(ms));
        if (crossFade) crossFade(before, after, ms, waiter);
    }
    void PlayVoice(const char* name) override { log.push_back(std::string("voice ") + name); }
    void PlayBgm(const char* name) override { log.push_back(std::string("bgm ") + name); }
    void StopSe() override {}
    void FadeOutBgm() override { log.push_back("bgm fade out"); }

    std::vector<std::string> log;
    std::map<int, int> menu;
    std::map<int, std::vector<std::string>> menuText;
    std::pair<int, int> pointer{-1, -1};
    std::function<void(int, int)> onCursor;
    std::function<int(const std::string&, TaskLink*)> playMovie;
    std::function<void(CDirectDrawSurface&, CDirectDrawSurface&, int, TaskLink*)> crossFade;
    int frameRate = -1;
    int movieSkip = 0;
    int random = 0;
    bool startGameResult = true;
    std::vector<int> ended;
    SoundSettings sound;
};
