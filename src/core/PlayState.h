// The few facts of the game in progress that many parts ask about and one
// part owns. Skip mode and the hidden message window belong to the game
// screen; the transition-running flag to the transition tasks (and the
// window cross-fade). Everyone else only reads them here, so no copy can
// drift out of step.
#pragma once

class PlayState {
public:
    // Skip mode: no transitions, motions or timed waits. Fast skip (a
    // stronger kind, only while skipping): nothing is loaded, composed or drawn.
    bool Skipping() const { return m_Skipping; }
    bool FastSkip() const { return m_FastSkip; }
    // The message window is hidden by the player (Space, the middle button,
    // the hide icon): the scene is shown without it.
    bool WindowHidden() const { return m_WindowHidden; }
    // The weather is not drawn (the backlog is open; the backlog sets it).
    bool WeatherHidden() const { return m_WeatherHidden; }
    // A transition or screen effect task is running (F2 is ignored meanwhile).
    bool TransitionRunning() const { return m_TransitionRunning; }

    void SetSkipping(bool skipping, bool fast) {
        m_Skipping = skipping;
        m_FastSkip = skipping && fast;
    }
    void SetWindowHidden(bool hidden) { m_WindowHidden = hidden; }
    void SetTransitionRunning(bool running) { m_TransitionRunning = running; }
    void SetWeatherHidden(bool hidden) { m_WeatherHidden = hidden; }
    // A new game, or the end of one: nothing of the last game stays.
    void ResetGame() {
        m_Skipping = m_FastSkip = m_WindowHidden = m_WeatherHidden = false;
    }

private:
    bool m_Skipping = false;
    bool m_FastSkip = false;
    bool m_WindowHidden = false;
    bool m_TransitionRunning = false;
    bool m_WeatherHidden = false;
};
