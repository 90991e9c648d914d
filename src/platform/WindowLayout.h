// Geometry of the SDL window: where the 800 x 600 picture sits inside the
// window (scaled, or letterboxed in full screen), how pointer positions map
// back to client coordinates, and the full-screen menu bar that slides in
// from the top edge. Plain arithmetic, no SDL, so it can be checked alone.
#pragma once
#include "platform/WinTypes.h"

namespace platform {

// The rectangle the picture is drawn to, in window pixels.
struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest rectangle of the game's aspect ratio that fits the area
// (areaX, areaY, areaW, areaH), centred in it. An empty area gives w = h = 0.
PictureRect FitPicture(int areaX, int areaY, int areaW, int areaH, int gameW, int gameH);

// Window pixel -> client coordinate, clamped to 0 .. gameW-1 / gameH-1.
POINT WindowToClient(int windowX, int windowY, const PictureRect& picture, int gameW, int gameH);
// Client coordinate -> the window pixel at the centre of that client pixel
// (for moving the real pointer). Inverse of WindowToClient when the picture is
// not smaller than the game size.
POINT ClientToWindow(int clientX, int clientY, const PictureRect& picture, int gameW, int gameH);

// The menu bar over the full-screen picture: hidden until the pointer touches
// the top strip, then shown until the pointer goes back into the picture below
// the bar (while none of its popups is open). Shown and hidden with a short
// slide.
class MenuSlide {
  public:
    static constexpr int kRevealStrip = 4;  // pixels at the top edge that reveal the bar
    static constexpr int kSlideMs = 120;    // time of a full slide

    // Pointer moved to window row y. Returns true when the shown state changed.
    bool OnPointer(int y, int barHeight, bool popupOpen);
    void Hide();           // hidden at once, no slide (leaving full screen)
    void Advance(int ms);  // animation step
    bool Shown() const { return m_Shown; }
    // Top edge of the bar in window pixels: -barHeight when hidden, 0 when shown.
    int BarTop(int barHeight) const;
    // True while any part of the bar is on screen.
    bool Visible() const { return m_Progress > 0; }
    // True while the bar slides in or out.
    bool Moving() const { return m_Shown ? m_Progress < kSlideMs : m_Progress > 0; }

  private:
    bool m_Shown = false;
    int m_Progress = 0;  // 0 .. kSlideMs
};

}  // namespace platform
