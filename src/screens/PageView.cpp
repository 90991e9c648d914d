#include "screens/PageView.h"

#include <algorithm>

#include "script/ScenarioSystem.h"

void CPageView::BeginPage(int window, int intervalMs, std::uint32_t now, bool read) {
    const ScenarioState& state = m_Scenario.State();
    if (window < 0 || window >= kWindowCount) return;
    const WindowTextRecord& rec = state.windows[window];
    // A page that was cleared (or a new one) starts from its first character.
    int first = std::max(rec.firstChar, 0);
    int shown = m_Shown[window];
    // A cleared window's page types out from its first character again.
    if (m_SeenClear[window] != m_Window.ClearCount(window)) shown = first;
    m_SeenClear[window] = m_Window.ClearCount(window);
    if (shown < first || shown > rec.charCount) shown = first;
    m_PageWindow = window;
    // The name plate shows the page's speaker (hidden when there is none).
    m_Window.ShowSpeaker(m_Scenario.State(), window);
    m_Window.StartReveal(state, window, shown, intervalMs, now, read);
    m_Shown[window] = rec.charCount;
    // Speed 0 (the option or MessageSpeed NOWAIT): the page at once.
    if (intervalMs <= 0) m_Window.RevealAll();
    Changed();
}

void CPageView::RevealAll() {
    m_Window.RevealAll();
    if (m_PageWindow >= 0) m_Shown[m_PageWindow] = m_Scenario.State().windows[m_PageWindow].charCount;
    Changed();
}
