// The game main task's page display, carried out by the message window: a
// page starts revealing from the first character the player has not seen yet.
#pragma once
#include <functional>

#include "script/GameMain.h"
#include "text/MessageWindow.h"

class ScenarioSystem;

class CPageView : public IPageView {
public:
    // changed: the window's picture changed and the screen must be drawn again.
    CPageView(CMessageWindow& window, ScenarioSystem& scenario, std::function<void()> changed)
        : m_Window(window), m_Scenario(scenario), m_Changed(std::move(changed)) {}
    void BeginPage(int window, int intervalMs, std::uint32_t now) override;
    void StepReveal(std::uint32_t now) override {
        m_Window.StepReveal(now);
        Changed();
    }
    void RevealAll() override;
    bool PageComplete() const override { return m_Window.PageComplete(); }
    void SetWindowShown(bool shown) override {
        m_Hidden = !shown;
        Changed();
    }
    bool Hidden() const { return m_Hidden; }

private:
    void Changed() {
        if (m_Changed) m_Changed();
    }
    CMessageWindow& m_Window;
    ScenarioSystem& m_Scenario;
    int m_PageWindow = -1;
    int m_Shown[kWindowCount] = {};
    bool m_Hidden = false;
    std::function<void()> m_Changed;
};
