// A cross-fade a screen waits for. Start hands it to the application (the
// back buffer goes from `from` to `to` over ms milliseconds); without a host,
// or when told to be instant, `to` is copied at once and nothing is waited
// for. Running() is polled each pass and turns false once the fade's link
// has been signalled.
#pragma once
#include "core/TaskLink.h"
#include "gfx/DirectDrawSurface.h"
#include "screens/ScreenServices.h"

class FadeWait {
  public:
    void Start(const ScreenServices& sv, CDirectDrawSurface& from, CDirectDrawSurface& to, int ms,
               bool instant = false) {
        if (instant || !sv.host) {
            sv.backBuffer->Blit(0, 0, 800, 600, to, 0, 0, 0);
            sv.backBuffer->MarkAllDirty();
            return;
        }
        m_Link.Clear();
        m_On = true;
        sv.host->CrossFade(from, to, ms, &m_Link);
    }
    bool Running() {
        if (!m_On) return false;
        if (!m_Link.IsReset()) return true;
        Stop();
        return false;
    }
    // Forgets the fade (a screen that is closed or reset waits for nothing).
    void Stop() {
        m_Link.Clear();
        m_On = false;
    }
    bool On() const { return m_On; }

  private:
    TaskLink m_Link;
    bool m_On = false;
};
