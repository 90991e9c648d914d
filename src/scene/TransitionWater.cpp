/*
 * Cross-fades the before picture to the after picture while rings of water distort the mix.
 * CRipple computes its wave, shift and ring tables once; Draw then needs only lookups and copies
 * of 2 x 2 blocks. For each step CTransitionWater mixes into m_Work and lets Draw write the
 * distorted result to the destination, with a strength that rises and falls again.
 */
#include "scene/TransitionWater.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ErrorLog.h"
#include "scene/TransitionPixels.h"

namespace tp = transition_pixels;

CRipple::CRipple(int width, int height) : m_Width(std::max(width, 1)), m_Height(std::max(height, 1)) {
    // One sine period over 1024 entries, mapped to 0..254: entry 0 is 127, 256 is 254 and 768 is
    // 0.
    for (int i = 0; i < 1024; ++i)
        m_Wave[i] = static_cast<std::uint8_t>((std::sin(i * 0.006135923151542565) + 1.0) * 127.0);
    // The shift in pixels is 0 at strength 0 and lies between -128 and 127 at strength 255.
    for (int k = 0; k < 256; ++k)
        for (int s = 0; s < 256; ++s) m_Shift[k][s] = static_cast<std::int16_t>(s * (k - 128) / 255);
    // The ripple reads the ring only at the top-left pixel of each 2 x 2
    // block, so only those entries are kept.
    m_BlocksW = (m_Width + 1) / 2;
    m_Ring.resize(static_cast<std::size_t>(m_BlocksW) * ((m_Height + 1) / 2));
    for (int y = 0; y < m_Height; y += 2)
        for (int x = 0; x < m_Width; x += 2)
            m_Ring[static_cast<std::size_t>(y / 2) * m_BlocksW + x / 2] = static_cast<std::uint16_t>(Ring(x, y));
}

int CRipple::Ring(int x, int y) const {
    const double dy = y - m_Height / 2, dx = m_Width / 2 - x;
    // Half the distance, rounded down, times 32: 64 pixels from the centre give 1024, one full
    // wave. The corner of an 800 x 600 screen gives 250 * 32 = 8000, well within 16 bits.
    return 32 * static_cast<int>(0.5 * std::sqrt(dy * dy + dx * dx));
}

void CRipple::Draw(CDirectDrawSurface& dest, const CDirectDrawSurface& src, int strength, int phase) const {
    if (!tp::Compatible(dest, src)) return;
    const int w = std::min({dest.Width(), src.Width(), m_Width});
    const int h = std::min({dest.Height(), src.Height(), m_Height});
    dest.MarkAllDirty();
    // With fewer than 2 columns the upper clamp bound w - 2 in Rows would be negative.
    if (w < 2 || h < 1) return;
    const int s = std::clamp(strength, 0, 255);
    // The shift of each wave position at this strength, once per frame.
    std::int16_t shift[1024];
    for (int i = 0; i < 1024; ++i) shift[i] = m_Shift[m_Wave[i]][s];
    switch (tp::Bpp(dest)) {
    case 4: Rows<4>(dest, src, w, h, shift, phase); break;
    case 3: Rows<3>(dest, src, w, h, shift, phase); break;
    default: Rows<2>(dest, src, w, h, shift, phase); break;
    }
}

template <int Bpp>
void CRipple::Rows(CDirectDrawSurface& dest, const CDirectDrawSurface& src, int w, int h, const std::int16_t* shift,
                   int phase) const {
    for (int y = 0; y < h; y += 2) {
        const std::uint16_t* ring = m_Ring.data() + static_cast<std::size_t>(y / 2) * m_BlocksW;
        std::uint8_t* d0 = dest.PixelRow(y);
        const std::uint8_t* s0 = src.PixelRow(y);
        // For an odd last row the second pair of pointers repeats the first, so the loop copies
        // the same row twice and stays inside the surface.
        const bool two = y + 1 < h;
        std::uint8_t* d1 = two ? dest.PixelRow(y + 1) : d0;
        const std::uint8_t* s1 = two ? src.PixelRow(y + 1) : s0;
        int x = 0;
        for (; x + 1 < w; x += 2) {
            // The mask wraps the wave position to 0..1023. The limit w - 2 keeps both copied
            // pixels inside the source row.
            const int xs = std::clamp(x + shift[(ring[x >> 1] + phase) & 1023], 0, w - 2);
            std::memcpy(d0 + static_cast<std::size_t>(x) * Bpp, s0 + static_cast<std::size_t>(xs) * Bpp, 2 * Bpp);
            std::memcpy(d1 + static_cast<std::size_t>(x) * Bpp, s1 + static_cast<std::size_t>(xs) * Bpp, 2 * Bpp);
        }
        if (x < w) {  // an odd last column
            const int xs = std::clamp(x + shift[(ring[x >> 1] + phase) & 1023], 0, w - 2);
            std::memcpy(d0 + static_cast<std::size_t>(x) * Bpp, s0 + static_cast<std::size_t>(xs) * Bpp, Bpp);
            std::memcpy(d1 + static_cast<std::size_t>(x) * Bpp, s1 + static_cast<std::size_t>(xs) * Bpp, Bpp);
        }
    }
}

int CTransitionWater::Setup(const TransitionParams& p) {
    if (!m_Before || !m_After || !tp::Compatible(*m_Dest, *m_Before) || !tp::Compatible(*m_Dest, *m_After)) {
        ErrorLog().Printf("CTransitionWater::Start: before or after picture missing or of another format");
        return 0;
    }
    SetDuration(p.Value(2));
    SetSteps(256);
    return EnsureWork(m_Work) ? 1 : 0;
}

bool CTransitionWater::Frame(std::uint32_t t) {
    const int p = Progress(t, 255);
    if (p == 0) return false;
    if (p >= 255) return true;
    // The mix goes to a work surface because Draw reads shifted pixels, which must not yet be
    // overwritten by its own output.
    m_Work.CrossFade(*m_Before, 0, 0, m_Work.Width(), m_Work.Height(), *m_After, 0, 0, p);
    // Strength is 128 at p = 64, peaks at 254 for p = 127 and 128, and is 2 at p = 254, so the
    // rings fade out before the final picture.
    const int strength = std::min(255, p < 128 ? 2 * p : 2 * (255 - p));
    m_Ripple.Draw(*m_Dest, m_Work, strength, CRipple::PhaseAt(t));
    return false;
}

void CTransitionWater::DrawFinal() { CopyWhole(m_Dest, m_After); }
