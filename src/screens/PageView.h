// The game main task's page display, carried out by the message window: a
// page starts revealing from the first character the player has not seen yet.
#pragma once
#include <functional>

#include "core/PlayState.h"
#include "screens/GameMain.h"
#include "text/MessageWindow.h"

class ScenarioSystem;

class CPageView : public IPageView {
public:
    // changed: the window's picture changed and the screen must be drawn
    // again. Whether the window is hidden is the play state's (the game
    // screen sets it).
    CPageView(CMessageWindow& window, ScenarioSystem& scenario, const PlayState& play, std::function<void()> changed)
        : m_Window(window), m_Scenario(scenario), m_Play(play), m_Changed(std::move(changed)) {}
    void BeginPage(int window, int intervalMs, std::uint32_t now, bool read) override;
    void StepReveal(std::uint32_t now) override {
        m_Window.StepReveal(now);
        Changed();
    }
    void RevealAll() override;
    bool PageComplete() const override { return m_Window.PageComplete(); }
    void SetWindowShown(bool) override { Changed(); }
    bool Hidden() const { return m_Play.WindowHidden(); }

private:
    void Changed() {
        if (m_Changed) m_Changed();
    }
    CMessageWindow& m_Window;
    ScenarioSystem& m_Scenario;
    const PlayState& m_Play;
    int m_PageWindow = -1;
    int m_Shown[kWindowCount] = {};
    unsigned m_SeenClear[kWindowCount] = {};  // the window's clear count m_Shown belongs to
    std::function<void()> m_Changed;
};
