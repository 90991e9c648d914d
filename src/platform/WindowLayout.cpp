/*
 * Fits the game picture into an area and converts pointer positions both ways through the
 * resulting rectangle, so both conversions need the game size it was fitted with. Products are
 * 64-bit to avoid overflow. For the sliding bar, OnPointer picks the direction, Advance moves the
 * progress and BarTop turns it into a position.
 */
#include "platform/WindowLayout.h"

#include <algorithm>
#include <cstdint>

namespace platform {

PictureRect FitPicture(int areaX, int areaY, int areaW, int areaH, int gameW, int gameH) {
    PictureRect r;
    if (areaW <= 0 || areaH <= 0 || gameW <= 0 || gameH <= 0) return r;
    // Compare aspect ratios in integers: width-limited when areaW/areaH <= gameW/gameH.
    if (static_cast<std::int64_t>(areaW) * gameH <= static_cast<std::int64_t>(areaH) * gameW) {
        r.w = areaW;
        r.h = static_cast<int>((static_cast<std::int64_t>(areaW) * gameH + gameW / 2) / gameW);
    } else {
        // An 800 x 600 game in 1920 x 1080 lands here: h = 1080, w = 1440, x = 240.
        r.h = areaH;
        r.w = static_cast<int>((static_cast<std::int64_t>(areaH) * gameW + gameH / 2) / gameH);
    }
    // Rounding can reach 0 in a very thin area; the picture keeps at least one pixel.
    r.w = std::clamp(r.w, 1, areaW);
    r.h = std::clamp(r.h, 1, areaH);
    r.x = areaX + (areaW - r.w) / 2;
    r.y = areaY + (areaH - r.h) / 2;
    return r;
}

static int MapAxis(int v, int origin, int size, int game) {
    if (size <= 0 || game <= 0) return 0;
    std::int64_t d = static_cast<std::int64_t>(v) - origin;
    if (d < 0) return 0;
    std::int64_t c = d * game / size;
    return static_cast<int>(std::min<std::int64_t>(c, game - 1));
}

POINT WindowToClient(int windowX, int windowY, const PictureRect& picture, int gameW, int gameH) {
    return POINT{MapAxis(windowX, picture.x, picture.w, gameW),
                 MapAxis(windowY, picture.y, picture.h, gameH)};
}

static int UnmapAxis(int c, int origin, int size, int game) {
    if (game <= 0) return origin;
    c = std::clamp(c, 0, game - 1);
    // Window pixels whose left edge falls in client pixel c: lo .. hi; take the middle one.
    auto ceilDiv = [](std::int64_t a, std::int64_t b) { return (a + b - 1) / b; };
    // Size 1600 for 800 client pixels, c = 5: lo = 10, hi = 11, result 10, which MapAxis turns
    // back into 5.
    std::int64_t lo = ceilDiv(static_cast<std::int64_t>(c) * size, game);
    std::int64_t hi = ceilDiv(static_cast<std::int64_t>(c + 1) * size, game) - 1;
    if (hi < lo) hi = lo;  // picture smaller than the game: several client pixels share one
    return origin + static_cast<int>((lo + hi) / 2);
}

POINT ClientToWindow(int clientX, int clientY, const PictureRect& picture, int gameW, int gameH) {
    return POINT{UnmapAxis(clientX, picture.x, picture.w, gameW),
                 UnmapAxis(clientY, picture.y, picture.h, gameH)};
}

bool MenuSlide::OnPointer(int y, int barHeight, bool popupOpen) {
    if (!m_Shown && y < kRevealStrip) {
        m_Shown = true;
        return true;
    }
    // Rows between the strip and the bar's bottom change nothing, which prevents flicker.
    if (m_Shown && y >= barHeight && !popupOpen) {
        m_Shown = false;
        return true;
    }
    return false;
}

void MenuSlide::Hide() {
    m_Shown = false;
    m_Progress = 0;
}

void MenuSlide::Advance(int ms) {
    if (ms < 0) ms = 0;
    // A reversal mid-slide continues from the current progress.
    m_Progress = m_Shown ? std::min(kSlideMs, m_Progress + ms) : std::max(0, m_Progress - ms);
}

int MenuSlide::BarTop(int barHeight) const {
    // Multiplying first keeps the fraction: height 24 at 60 ms gives -12.
    return -barHeight + barHeight * m_Progress / kSlideMs;
}

}  // namespace platform
