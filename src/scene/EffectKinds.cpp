/*
 * Draws the five effects frame by frame: Setup reads the parameters, sets the timing and prepares
 * any work pictures, then Frame draws the state for elapsed time t and returns true once the
 * effect is over. Water, Rotate and Shake start each frame from unchanged pictures, while Blur and
 * Blur2 feed each result into the next frame through three work surfaces that change roles by way
 * of m_Prev. Setup must have succeeded before Frame runs, because Frame uses the source without
 * testing it.
 */
#include "scene/EffectKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gfx/EffectTables.h"
#include "platform/System.h"
#include "scene/TransitionWater.h"

// ------------------------------------------------------------------ Water

int CEffectWater::Setup(const TransitionParams& p) {
    if (!NeedSource("CEffectWater::Start")) return 0;
    // Strengths outside the shift table are limited to it.
    m_Strength = std::clamp(p.Value(2), 0, 255);
    SetDuration(p.Value(3));
    return 1;
}

bool CEffectWater::Frame(std::uint32_t t) {
    // The end is strictly after the duration, so a frame at exactly t == Duration() is still
    // drawn.
    if (t > Duration()) return true;
    m_Ripple.Draw(*m_Dest, *Source(), m_Strength, CRipple::PhaseAt(t));
    return false;
}

// ------------------------------------------------------------------ Rotate

int CEffectRotate::Setup(const TransitionParams& p) {
    if (!NeedSource("CEffectRotate::Start")) return 0;
    m_Reverse = p.Is(2, "WatchR");
    SetDuration(p.Value(3));
    SetSteps(1024);
    if (!EnsureWork(m_Background)) return 0;
    CopyWhole(&m_Background, m_Dest);
    return 1;
}

bool CEffectRotate::Frame(std::uint32_t t) {
    // Progress 0 to 1022 is drawn and 1023 ends the turn. AngleAt maps progress 1 to angle 1, or
    // to 1023 with "WatchR"; progress 0 gives 0 both ways.
    const int p = Progress(t, 1023);
    if (p >= 1023) return true;
    // The background is laid down afresh each frame, because a turned picture leaves corners
    // uncovered that would still show the previous angle.
    CopyWhole(m_Dest, &m_Background);
    const CDirectDrawSurface& src = *Source();
    const int c = src.Width() / 2, d = src.Height() / 2;
    m_Dest->RotateZoom(m_Dest->Width() / 2 - c, m_Dest->Height() / 2 - d, c, d, src, AngleAt(p), 1024.0f);
    return false;
}

void CEffectRotate::DrawFinal() { CopyWhole(m_Dest, Source()); }

// ------------------------------------------------------------------ Shake

int CEffectShake::Setup(const TransitionParams& p) {
    if (!NeedSource("CEffectShake::Start")) return 0;
    m_Mode = p.Is(2, "Y") ? kVertical : p.Is(2, "X") ? kHorizontal : kBoth;
    m_Cycles = p.Value(3);
    if (m_Divisor > 1) m_Cycles /= m_Divisor;
    if (m_Cycles < 1) m_Cycles = 1;
    // One cycle lasts 17 x 45 = 765 ms, so 4 cycles give 3060 ms. The product is formed in 64 bits
    // and capped, so a huge cycle count cannot overflow.
    SetDurationMs(static_cast<std::uint32_t>(std::min<long long>(1LL * kSteps * kStepMs * m_Cycles, 0x7FFFFFFF)));
    m_LastStep = -1;
    return 1;
}

bool CEffectShake::Frame(std::uint32_t t) {
    const long long step = t / kStepMs;
    if (step >= 1LL * kSteps * m_Cycles) return true;
    const int s = static_cast<int>(step % kSteps);
    // The random side is drawn once per step, not per frame; several frames within the same 45 ms
    // keep the same direction.
    if (step != m_LastStep) {
        m_LastStep = step;
        m_Side = (platform::Random() & 1) ? 1 : -1;
    }
    // At t = 100 the step is 2, so off is -15 and the picture moves up or left; at t = 50 step 1
    // gives +20. The last step of a cycle has offset 0, which brings the picture back to rest.
    const int off = kOffset[s] * ((s & 1) ? 1 : -1);
    int ox = 0, oy = 0;
    switch (m_Mode) {
    case kVertical: oy = off; break;
    case kHorizontal: ox = off; break;
    case kBoth:
        oy = off;
        ox = kOffset[s] * m_Side;
        break;
    }
    const int w = m_Dest->Width(), h = m_Dest->Height();
    const CDirectDrawSurface& src = *Source();
    // The strips the moved picture leaves uncovered are black.
    if (oy > 0) m_Dest->Fill(0, 0, w, oy, 0, 0, 0);
    if (oy < 0) m_Dest->Fill(0, h + oy, w, -oy, 0, 0, 0);
    if (ox > 0) m_Dest->Fill(0, 0, ox, h, 0, 0, 0);
    if (ox < 0) m_Dest->Fill(w + ox, 0, -ox, h, 0, 0, 0);
    m_Dest->Blit(ox, oy, w, h, src, 0, 0, 0);
    return false;
}

// ------------------------------------------------------------------ Blur

int CEffectBlur::Setup(const TransitionParams& p) {
    m_Start = static_cast<double>(p.Value(3));
    m_End = static_cast<double>(p.Value(4));
    // Equal zooms: nothing to animate.
    if (m_Start == m_End) return 0;
    if (!NeedSource("CEffectBlur::Start")) return 0;
    m_Spin = p.Is(2, "on");
    m_Weight = std::clamp(p.Value(5), 0, 255);
    SetDuration(p.Value(6));
    // The zooms are doubles, so their difference cannot overflow, and the cap keeps the cast
    // within int. From 1000 to 400 there are 600 units.
    m_Units = static_cast<int>(std::min(std::fabs(m_End - m_Start), 2.0e9));
    SetSteps(m_Units);
    for (CDirectDrawSurface& w : m_Work)
        if (!EnsureWork(w)) return 0;
    // The plain source serves as the previous result of the first frame.
    m_Prev = 0;
    CopyWhole(&m_Work[0], Source());
    return 1;
}

// Divides by zoom, so the caller must rule out zoom <= 0 first. With a source 640 wide, each
// corner has to land between 1 and 638 horizontally.
bool CEffectBlur::Covers(int angle, double zoom) const {
    // The corners of the destination mapped into the source the way
    // RotateZoom maps them; inside (with a pixel to spare) means the zoomed
    // picture covers every destination pixel.
    const CDirectDrawSurface& src = *Source();
    const double l = gfx::Angles().cosine[angle & 1023], h = gfx::Angles().sine[angle & 1023];
    const double cx = m_Dest->Width() / 2, cy = m_Dest->Height() / 2;
    const double c = src.Width() / 2, d = src.Height() / 2;
    for (int corner = 0; corner < 4; ++corner) {
        const double X = (corner & 1) ? m_Dest->Width() - 1 : 0, Y = (corner & 2) ? m_Dest->Height() - 1 : 0;
        const double sx = c + ((X - cx) * l + (Y - cy) * h) / zoom;
        const double sy = d + ((Y - cy) * l - (X - cx) * h) / zoom;
        if (sx < 1 || sy < 1 || sx > src.Width() - 2 || sy > src.Height() - 2) return false;
    }
    return true;
}

bool CEffectBlur::Frame(std::uint32_t t) {
    const int u = Progress(t, m_Units);
    // With start 1000, end 400 and u = 150 the zoom is 850. When spinning, the angle is the same
    // number wrapped to 1024 steps, so zoom 1500 turns to 476.
    const double zoom = m_Start + (m_End > m_Start ? u : -u);
    const CDirectDrawSurface& src = *Source();
    CDirectDrawSurface& prev = m_Work[m_Prev];
    CDirectDrawSurface& zoomed = m_Work[(m_Prev + 1) % 3];
    CDirectDrawSurface& result = m_Work[(m_Prev + 2) % 3];
    const int angle = m_Spin ? (static_cast<int>(zoom) & 1023) : 0;
    // Where the zoomed picture leaves pixels uncovered the previous result stays.
    if (!(zoom > 0) || !Covers(angle, zoom)) CopyWhole(&zoomed, &prev);
    if (zoom > 0) {
        const int c = src.Width() / 2, d = src.Height() / 2;
        zoomed.RotateZoom(zoomed.Width() / 2 - c, zoomed.Height() / 2 - d, c, d, src, angle, static_cast<float>(zoom));
    }
    CDirectDrawSurface* shown = &zoomed;
    if (m_Weight != 0) {
        // The previous result enters with m_Weight; at weight 0 the mix is skipped and the zoomed
        // picture is shown directly.
        result.CrossFade(zoomed, 0, 0, result.Width(), result.Height(), prev, 0, 0, m_Weight);
        shown = &result;
    }
    CopyWhole(m_Dest, shown);
    // The surface just shown becomes the next frame's previous result: from m_Prev 0 that is 2
    // after a mix and 1 without one.
    m_Prev = shown == &result ? (m_Prev + 2) % 3 : (m_Prev + 1) % 3;
    // Tested after drawing, so the frame that reaches the last unit is still shown.
    return u >= m_Units;
}

// ------------------------------------------------------------------ Blur2

int CEffectBlur2::Setup(const TransitionParams& p) {
    if (!NeedSource("CEffectBlur2::Start")) return 0;
    m_Horizontal = p.Is(2, "x");
    m_Weight = std::clamp(p.Value(3), 0, 255);
    SetDuration(p.Value(4));
    SetDurationMs(static_cast<std::uint32_t>(std::min<unsigned long long>(Duration() * 10ULL, 0x7FFFFFFF)));
    const int size = m_Horizontal ? m_Dest->Width() : m_Dest->Height();
    // Steps are counted over the whole size, but the effect ends at a tenth of it: a height of 600
    // gives 600 steps and an end offset of 60. The minimum of 1 keeps sizes below 10 from ending
    // at offset 0.
    SetSteps(size);
    m_EndOffset = std::max(1, size / 10);
    for (CDirectDrawSurface& w : m_Work)
        if (!EnsureWork(w)) return 0;
    m_Prev = 0;
    CopyWhole(&m_Work[0], Source());
    return 1;
}

bool CEffectBlur2::Frame(std::uint32_t t) {
    const int e = Progress(t, m_EndOffset);
    CDirectDrawSurface& prev = m_Work[m_Prev];
    CDirectDrawSurface& shifted = m_Work[(m_Prev + 1) % 3];
    CDirectDrawSurface& result = m_Work[(m_Prev + 2) % 3];
    const int w = prev.Width(), h = prev.Height();
    // The shifted copy below does not reach the first e columns or rows; this fills them with the
    // unshifted picture instead of stale pixels.
    CopyWhole(&shifted, &prev);
    if (e > 0) {
        if (m_Horizontal)
            shifted.Blit(e, 0, w - e, h, prev, 0, 0, 0);
        else
            shifted.Blit(0, e, w, h - e, prev, 0, 0, 0);
    }
    if (m_Weight == 0)
        CopyWhole(&result, &prev);
    else
        result.CrossFade(prev, 0, 0, w, h, shifted, 0, 0, m_Weight);
    CopyWhole(m_Dest, &result);
    // The result is the next frame's input, so the shifts add up from frame to frame.
    m_Prev = (m_Prev + 2) % 3;
    return e >= m_EndOffset;
}
