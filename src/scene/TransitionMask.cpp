/*
 * Runs four transitions that mix the before and after pictures through an 8-bit mask. Setup reads
 * the parameters, checks both pictures, sets the timing, loads a grey picture and prepares a
 * screen-size mask; 0 from it means not started. Frame turns the elapsed time into a step, builds
 * the mask for that step and gives it to RuleBlend, and returns true once the last step is
 * reached. DrawFinal copies the whole after picture, so the end result does not depend on the
 * mask. Three kinds remember the last step in m_Last to avoid rebuilding an unchanged mask; AlphaC
 * rebuilds on each frame it draws.
 */
#include "scene/TransitionMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ErrorLog.h"
#include "gfx/EffectTables.h"
#include "gfx/PixelTables.h"
#include "scene/TransitionPixels.h"

namespace tp = transition_pixels;

namespace {

// The null tests come first because Compatible takes references. dest is dereferenced untested, so
// it must not be null once both pictures are given.
bool NeedPictures(const char* who, const CDirectDrawSurface* dest, const CDirectDrawSurface* before,
                  const CDirectDrawSurface* after) {
    if (before && after && tp::Compatible(*dest, *before) && tp::Compatible(*dest, *after)) return true;
    ErrorLog().Printf("%s: before or after picture missing or of another format", who);
    return false;
}

// A screen-size mask, created once and reused; filled with 0.
bool ScreenMask(AlphaMap& mask, const CDirectDrawSurface& dest) {
    // The mask outlives a run, so it is allocated again only when the screen size differs or it
    // has no pixels yet.
    if (mask.Width() != dest.Width() || mask.Height() != dest.Height() || !mask.Exists()) {
        mask.Release();
        if (mask.Create(dest.Width(), dest.Height()) != 0) return false;
    }
    mask.Fill(0);
    return true;
}

}  // namespace

// ------------------------------------------------------------------ AlphaC

int CTransitionAlphaC::Setup(const TransitionParams& p) {
    m_Start = static_cast<double>(p.Value(3));
    m_End = static_cast<double>(p.Value(4));
    // Equal scales: nothing to animate.
    if (m_Start == m_End) return 0;
    if (!NeedPictures("CTransitionAlphaC::Start", m_Dest, m_Before, m_After)) return 0;
    m_Rotate = p.Is(5, "on");
    SetDuration(p.Value(6));
    // One step per scale unit: 0 to 1024 gives 1024 steps. The cap keeps the distance between two
    // extreme scales within the range of int.
    m_Units = static_cast<int>(std::min(std::fabs(m_End - m_Start), 2.0e9));
    SetSteps(m_Units);
    // The load result is not tested here: DrawMask leaves the mask at 0 when there is no picture,
    // and the timing still runs.
    LoadGreyPicture(p.Text(2), 0, 0, m_Picture, m_Env->pictures);
    return ScreenMask(m_Mask, *m_Dest) ? 1 : 0;
}

// Maps backwards: each mask pixel in the reachable square looks up its source pixel, so an
// enlarged picture has no holes.
void CTransitionAlphaC::DrawMask(double scale, int angle) {
    // The mask is cleared every frame (the one per-frame clear of this kind).
    m_Mask.Fill(0);
    // A scale below 1 would make the step k huge or divide by zero; the negated test also rejects
    // a NaN.
    if (!m_Picture.Exists() || !(scale >= 1.0)) return;
    const int W = m_Mask.Width(), H = m_Mask.Height();
    const int pw = m_Picture.Width(), ph = m_Picture.Height();
    const int cx = W / 2, cy = H / 2;
    const double l = gfx::Angles().cosine[angle & 1023], h = gfx::Angles().sine[angle & 1023];
    // Destination square that can receive the picture.
    const double radius = 0.5 * std::sqrt(double(pw) * pw + double(ph) * ph) * scale / 1024.0 + 2.0;
    // The half diagonal bounds the picture at any angle. A 300 x 400 picture at scale 1024 gives a
    // radius of 250 + 2, and the square is then clipped to the mask.
    const int x0 = std::max(0, static_cast<int>(cx - radius)), x1 = std::min(W, static_cast<int>(cx + radius) + 1);
    const int y0 = std::max(0, static_cast<int>(cy - radius)), y1 = std::min(H, static_cast<int>(cy + radius) + 1);
    if (x0 >= x1 || y0 >= y1) return;
    // Source positions are 16.16 fixed point. A table value of 1024 at scale 1024 gives a step of
    // 65536, one source pixel per mask pixel; twice the scale halves the step.
    const double k = 65536.0 / scale;
    const std::int64_t stepXx = static_cast<std::int64_t>(l * k), stepXy = static_cast<std::int64_t>(-h * k);
    for (int y = y0; y < y1; ++y) {
        const double dx = x0 - cx, dy = y - cy;
        // The start is computed anew for each row, so the truncation of the steps adds up over one
        // row at most.
        std::int64_t fx = static_cast<std::int64_t>((pw / 2) * 65536.0 + (dx * l + dy * h) * k);
        std::int64_t fy = static_cast<std::int64_t>((ph / 2) * 65536.0 + (dy * l - dx * h) * k);
        std::uint8_t* row = m_Mask.Row(y);
        for (int x = x0; x < x1; ++x, fx += stepXx, fy += stepXy) {
            // The shift rounds down, so a position just left of the picture becomes -1 and is
            // skipped; a division would give 0 and widen the edge.
            const std::int64_t sx = fx >> 16, sy = fy >> 16;
            if (sx < 0 || sy < 0 || sx >= pw || sy >= ph) continue;
            row[x] = m_Picture.At(static_cast<int>(sx), static_cast<int>(sy));
        }
    }
}

bool CTransitionAlphaC::Frame(std::uint32_t t) {
    const int u = Progress(t, m_Units);
    if (u >= m_Units) return true;
    // With u = 256, a run from 0 to 1024 is at scale 256 and a run from 1024 to 0 is at 768.
    const double scale = m_Start + (m_End > m_Start ? u : -u);
    // The angle follows the time, not the scale, so the turning speed is the same for every
    // duration.
    DrawMask(scale, m_Rotate ? static_cast<int>(t & 1023) : 0);
    // When shrinking, the pictures change places: the mask empties toward the end, and where it is
    // 0 the after picture must show.
    if (m_End > m_Start)
        m_Dest->RuleBlend(*m_Before, *m_After, m_Mask);
    else
        m_Dest->RuleBlend(*m_After, *m_Before, m_Mask);
    return false;
}

void CTransitionAlphaC::DrawFinal() { CopyWhole(m_Dest, m_After); }

// ------------------------------------------------------------------ ImageCross

int CTransitionImageCross::Weight(int progress, int r) {
    const gfx::BlendTables& t = gfx::Tables();
    // The first half ends with the weight equal to r itself, so a pixel with rule value 0 has not
    // begun to change by then.
    if (progress <= 255) return t.mul[std::clamp(progress, 0, 255)][r & 255];
    // The second half starts again with a = 0 and lifts r toward 255. By the formula in the
    // header, r = 128 has weight 128 at both 255 and 256, so there is no jump, and 128 + 127 - 63
    // = 192 at 383.
    const int a = std::min(progress - 256, 255);
    return a + t.inv[a][r & 255];
}

int CTransitionImageCross::Setup(const TransitionParams& p) {
    if (!NeedPictures("CTransitionImageCross::Start", m_Dest, m_Before, m_After)) return 0;
    SetDuration(p.Value(2));
    SetSteps(512);
    // The screen size is passed because Frame walks rule and mask with one index, which needs
    // equal dimensions.
    LoadGreyPicture(p.Text(3), m_Dest->Width(), m_Dest->Height(), m_Rule, m_Env->pictures);
    // The task is reused, so a step left from an earlier run could match and keep the freshly
    // cleared mask from being built.
    m_Last = -1;
    return ScreenMask(m_Mask, *m_Dest) && m_Rule.Exists() ? 1 : 0;
}

bool CTransitionImageCross::Frame(std::uint32_t t) {
    if (StepCount(t) == 0) {
        ShowBefore();
        return false;
    }
    const int p = Progress(t, 511);
    if (p >= 511) return true;
    if (p != m_Last) {
        // The weight depends only on the step and the rule value, so 256 results serve all pixels
        // of the mask.
        std::uint8_t lut[256];
        for (int r = 0; r < 256; ++r) lut[r] = static_cast<std::uint8_t>(Weight(p, r));
        const std::size_t n = static_cast<std::size_t>(m_Mask.Width()) * m_Mask.Height();
        const std::uint8_t* rule = m_Rule.Pixels();
        std::uint8_t* mask = m_Mask.Pixels();
        for (std::size_t i = 0; i < n; ++i) mask[i] = lut[rule[i]];
        m_Last = p;
    }
    m_Dest->RuleBlend(*m_Before, *m_After, m_Mask);
    return false;
}

void CTransitionImageCross::DrawFinal() { CopyWhole(m_Dest, m_After); }

// ------------------------------------------------------------------ ImageCross2

int CTransitionImageCross2::Setup(const TransitionParams& p) {
    if (!NeedPictures("CTransitionImageCross2::Start", m_Dest, m_Before, m_After)) return 0;
    m_Direction = p.Is(4, "right") ? kRight : p.Is(4, "top") ? kTop : p.Is(4, "bottom") ? kBottom : kLeft;
    SetDuration(p.Value(2));
    const int size = (m_Direction == kLeft || m_Direction == kRight) ? m_Dest->Width() : m_Dest->Height();
    // At 8 pixels per step a width of 800 gives 300 steps: 100 to slide in, 100 to slide out and
    // 100 with the mask at 255. The minimum of 1 covers sizes below 3.
    m_Steps = std::max(1, 3 * size / 8);
    SetSteps(m_Steps);
    LoadGreyPicture(p.Text(3), m_Dest->Width(), m_Dest->Height(), m_Rule, m_Env->pictures);
    m_Last = -1;
    return ScreenMask(m_Mask, *m_Dest) && m_Rule.Exists() ? 1 : 0;
}

void CTransitionImageCross2::BuildMask(int step) {
    const int W = m_Mask.Width(), H = m_Mask.Height();
    const long long moved = 8LL * step;
    if (m_Direction == kLeft || m_Direction == kRight) {
        // The picture covers columns [o, o + W); passed area on its trailing side.
        const long long o = m_Direction == kLeft ? moved - W : W - moved;
        // Columns split into [0, a), [a, b) and [b, W). With W = 800 and step 50, kLeft has o =
        // -400, a = 0, b = 400: columns 0 to 399 take rule columns 400 to 799 and the rest is 0.
        const int a = static_cast<int>(std::clamp<long long>(o, 0, W));
        const int b = static_cast<int>(std::clamp<long long>(o + W, 0, W));
        for (int y = 0; y < H; ++y) {
            std::uint8_t* row = m_Mask.Row(y);
            const std::uint8_t* rule = m_Rule.Row(y);
            std::memset(row, m_Direction == kLeft ? 255 : 0, static_cast<std::size_t>(a));
            // Once the picture has left the mask, a equals b and a - o would point outside the
            // rule row, hence the test.
            if (b > a) std::memcpy(row + a, rule + (a - o), static_cast<std::size_t>(b - a));
            std::memset(row + b, m_Direction == kLeft ? 0 : 255, static_cast<std::size_t>(W - b));
        }
    } else {
        // Vertically a row is all passed, all unreached or one whole rule row. With H = 600 and
        // step 50, kTop has o = -200, so rows 0 to 399 copy rule rows 200 to 599.
        const long long o = m_Direction == kTop ? moved - H : H - moved;
        for (int y = 0; y < H; ++y) {
            std::uint8_t* row = m_Mask.Row(y);
            if (y < o)
                std::memset(row, m_Direction == kTop ? 255 : 0, static_cast<std::size_t>(W));
            else if (y >= o + H)
                std::memset(row, m_Direction == kTop ? 0 : 255, static_cast<std::size_t>(W));
            else
                std::memcpy(row, m_Rule.Row(static_cast<int>(y - o)), static_cast<std::size_t>(W));
        }
    }
}

bool CTransitionImageCross2::Frame(std::uint32_t t) {
    if (StepCount(t) == 0) {
        ShowBefore();
        return false;
    }
    const int p = Progress(t, m_Steps);
    if (p >= m_Steps) return true;
    if (p != m_Last) {
        BuildMask(p);
        m_Last = p;
    }
    m_Dest->RuleBlend(*m_Before, *m_After, m_Mask);
    return false;
}

void CTransitionImageCross2::DrawFinal() { CopyWhole(m_Dest, m_After); }

// ------------------------------------------------------------------ Pattern

int CTransitionPattern::Setup(const TransitionParams& p) {
    m_Frames = p.Value(4);
    // No frames: nothing to animate.
    if (m_Frames <= 0) return 0;
    if (!NeedPictures("CTransitionPattern::Start", m_Dest, m_Before, m_After)) return 0;
    // A tile is at least one pixel: more tiles than the screen has pixels
    // show nothing more, and would only cost time while the mask is built.
    m_Across = std::clamp(p.Value(5), 1, m_Dest->Width());
    m_Down = std::clamp(p.Value(6), 1, m_Dest->Height());
    // Rounding can overshoot the screen: 800 / 3 gives 267, three tiles need 801 columns, and
    // BuildMask cuts the last one.
    m_TileW = std::max(1, static_cast<int>(std::floor(static_cast<double>(m_Dest->Width()) / m_Across + 0.5)));
    m_TileH = std::max(1, static_cast<int>(std::floor(static_cast<double>(m_Dest->Height()) / m_Down + 0.5)));
    SetDuration(p.Value(2));
    SetSteps(m_Frames);
    LoadGreyPicture(p.Text(3), 0, 0, m_Picture, m_Env->pictures);
    m_Last = -1;
    return ScreenMask(m_Mask, *m_Dest) ? 1 : 0;
}

void CTransitionPattern::BuildMask(int frame) {
    m_Mask.Fill(0);
    if (!m_Picture.Exists()) return;
    const int W = m_Mask.Width(), H = m_Mask.Height();
    const long long sx0 = static_cast<long long>(frame) * m_TileW;
    // A frame beyond the right edge of the picture leaves the mask at 0, which is why the clear
    // comes first.
    if (sx0 >= m_Picture.Width()) return;
    // With tiles 100 wide and a picture of 250, frame 2 starts at column 200 and has only 50
    // columns to copy.
    const int sw = static_cast<int>(std::min<long long>(m_TileW, m_Picture.Width() - sx0));
    const int sh = std::min(m_TileH, m_Picture.Height());
    for (int ty = 0; ty < m_Down; ++ty)
        for (int j = 0; j < sh; ++j) {
            const long long y = static_cast<long long>(ty) * m_TileH + j;
            if (y >= H) break;
            const std::uint8_t* src = m_Picture.Row(j) + sx0;
            std::uint8_t* row = m_Mask.Row(static_cast<int>(y));
            for (int tx = 0; tx < m_Across; ++tx) {
                const long long x = static_cast<long long>(tx) * m_TileW;
                if (x >= W) break;
                std::memcpy(row + x, src, static_cast<std::size_t>(std::min<long long>(sw, W - x)));
            }
        }
}

bool CTransitionPattern::Frame(std::uint32_t t) {
    // Step P shows frame P for one step: the first step shows the before
    // picture (where frame 0 would be), the last frame is on screen for a
    // whole step, and the transition ends when P reaches the frame count.
    const int step = Progress(t, m_Frames);
    if (step >= m_Frames) return true;
    if (step == 0) {
        if (m_Last != 0) ShowBefore();
        m_Last = 0;
        return false;
    }
    // Here the blend also waits for a new step, so each step writes the destination once.
    if (step != m_Last) {
        BuildMask(step);
        m_Last = step;
        m_Dest->RuleBlend(*m_Before, *m_After, m_Mask);
    }
    return false;
}

void CTransitionPattern::DrawFinal() { CopyWhole(m_Dest, m_After); }
