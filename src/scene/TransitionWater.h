// The water ripple, shared by the Water transition and the Water screen
// effect, and the Water transition itself.
#pragma once
#include <cstdint>
#include <vector>

#include "scene/Transition.h"

// Tables built once for a screen of width x height:
//   wave  W[i] = floor((sin(i * 0.006135923151542565) + 1) * 127), i < 1024
//   shift D[k][s] = s * (k - 128) / 255 (truncated toward zero), k, s < 256
//   ring  R[y][x] = 32 * floor(0.5 * sqrt((y - h/2)^2 + (w/2 - x)^2))
// A ripple of strength s at phase a moves each 2 x 2 block sideways by
// D[W[(R[y][x] + a) mod 1024]][s] pixels (limited to the picture), so the
// rings travel outward as a falls (a = trunc(-0.1 t)).
class CRipple {
public:
    CRipple(int width, int height);

    int Wave(int i) const { return m_Wave[i & 1023]; }
    int Shift(int k, int s) const { return m_Shift[k & 255][s & 255]; }
    int Ring(int x, int y) const;
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

    // dest := src rippled with strength (limited to 0..255) at phase. Both of
    // one format; the area drawn is the common size within the tables; the
    // whole destination is marked changed.
    void Draw(CDirectDrawSurface& dest, const CDirectDrawSurface& src, int strength, int phase) const;
    // The phase at elapsed t ms: -0.1 t truncated toward zero.
    static int PhaseAt(std::uint32_t t) { return -static_cast<int>(t / 10); }

private:
    template <int Bpp>
    void Rows(CDirectDrawSurface& dest, const CDirectDrawSurface& src, int w, int h, const std::int16_t* shift,
              int phase) const;
    int m_Width, m_Height;
    int m_BlocksW = 1;
    std::uint8_t m_Wave[1024];
    std::int16_t m_Shift[256][256];
    std::vector<std::uint16_t> m_Ring;  // per 2 x 2 block
};

// Water: p2 dur. One phase of dur with 256 steps: before and after
// cross-faded with alpha P, rippled with strength 2P rising to the middle
// and 2(255 - P) after it; nothing is drawn while P is 0.
class CTransitionWater : public CTransition {
public:
    explicit CTransitionWater(const CRipple& ripple) : CTransition("Water", "CTransitionWater"), m_Ripple(ripple) {}

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;

private:
    const CRipple& m_Ripple;
    CDirectDrawSurface m_Work;
};
