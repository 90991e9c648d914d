/*
 * Draws the individual screen transitions: fades, band wipes, a masked blend, zoom, wave
 * distortion, twist, noise and scrolling. Setup checks the pictures, fixes the timing and prepares
 * work surfaces, masks or geometry that Frame then relies on, so Frame must not run unless Setup
 * returned 1. Frame turns the elapsed time into a progress value and composes the destination from
 * it. DrawFinal also serves a skipped run, so it must leave the end picture however far Frame got.
 * The wipe carries its picture from frame to frame in a work surface, while the raster and noise
 * kinds move through phases by restarting the clock.
 */
#include "scene/TransitionKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <cstring>

#include "core/ErrorLog.h"
#include "gfx/EffectTables.h"
#include "scene/TransitionPixels.h"

namespace tp = transition_pixels;

namespace {

// Both pictures present and drawable onto the destination.
bool NeedPictures(const char* who, const CDirectDrawSurface* dest, const CDirectDrawSurface* before,
                  const CDirectDrawSurface* after) {
    // Both pointers are tested before they are dereferenced. The destination is not tested,
    // because Start requires it.
    if (before && after && tp::Compatible(*dest, *before) && tp::Compatible(*dest, *after)) return true;
    ErrorLog().Printf("%s: before or after picture missing or of another format", who);
    return false;
}

}  // namespace

// ------------------------------------------------------------------ Cross

int CTransitionCross::Setup(const TransitionParams& p) {
    if (!NeedPictures("CTransitionCross::Start", m_Dest, m_Before, m_After)) return 0;
    SetDuration(p.Value(2));
    // 256 steps let the progress serve directly as an alpha from 0 to 255. Integer timing makes
    // the real length differ from the duration: 1000 ms gives 3 ms per step, so 255 is reached at
    // 765 ms; 100 ms gives 1 ms per step with step size 2, so it is reached at 128 ms.
    SetSteps(256);
    return 1;
}

bool CTransitionCross::Frame(std::uint32_t t) {
    if (StepCount(t) == 0) {
        ShowBefore();
        return false;
    }
    const int alpha = Progress(t, 255);
    // Nothing is drawn at the end value, since DrawFinal puts the plain after picture there when
    // the run ends.
    if (alpha >= 255) return true;
    m_Dest->CrossFade(*m_Before, m_X, m_Y, m_W, m_H, *m_After, m_X, m_Y, alpha);
    return false;
}

// Copies only the run's rectangle, so the rest of the destination keeps its content when a partial
// area is faded.
void CTransitionCross::DrawFinal() { m_Dest->Blit(m_X, m_Y, m_W, m_H, *m_After, m_X, m_Y, 0); }

// ------------------------------------------------------------------ Cross2

int CTransitionCross2::Setup(const TransitionParams& p) {
    if (!NeedPictures("CTransitionCross2::Start", m_Dest, m_Before, m_After)) return 0;
    SetDuration(p.Value(2));
    SetSteps(256);
    return 1;
}

bool CTransitionCross2::Frame(std::uint32_t t) {
    if (StepCount(t) == 0) {
        ShowBefore();
        return false;
    }
    const int level = Progress(t, 255);
    if (level >= 255) return true;
    m_Dest->AddBrightness(*m_After, level);
    m_Dest->MarkAllDirty();
    return false;
}

// The end state is the brightening at full level, not a copy of the after picture as in Cross.
void CTransitionCross2::DrawFinal() {
    m_Dest->AddBrightness(*m_After, 255);
    m_Dest->MarkAllDirty();
}

// ------------------------------------------------------------------ Waip / Blind

int CTransitionWipe::Setup(const TransitionParams& p) {
    if (!NeedPictures("CTransitionWipe::Start", m_Dest, m_Before, m_After)) return 0;
    // One class serves both kinds; the name is set again on every start because the same object
    // may run as either.
    m_Blind = p.Is(1, "Blind");
    m_KindName = m_Blind ? "Blind" : "Waip";
    m_Horizontal = p.Is(2, "x");
    SetDuration(p.Value(3));
    const int size = m_Horizontal ? m_Dest->Width() : m_Dest->Height();
    // The extra 256 pixels add fronts beyond the far edge, so the last visible bands have time to
    // complete. With 16-pixel bands, a size of 640 has 40 bands but gets 56 steps.
    m_Steps = std::max(1, (size + 256) / kBand);
    SetSteps(m_Steps);
    if (!EnsureWork(m_Work)) return 0;
    // The work surface starts as the before picture and gains finished bands over the run. Frame
    // copies it whole, so it also provides the picture shown before the first step.
    m_Work.Blit(0, 0, m_Work.Width(), m_Work.Height(), *m_Before, 0, 0, 0);
    // -1 means that no front has been drawn yet, so band 0 is included in the first update.
    m_Front = -1;
    return 1;
}

// Brings one band to state j, from 0 to kBand - 1. Blind fades the whole band, with alpha 15 at j
// = 0 and 255 at j = 15; Waip uncovers its first j + 1 lines. Both draw from the source pictures
// and not from the band's earlier state, so states may be skipped without harm.
void CTransitionWipe::DrawBand(int band, int j) {
    const int at = band * kBand;
    const int w = m_Work.Width(), h = m_Work.Height();
    if (m_Horizontal) {
        // Fronts run past the edge of the picture, so bands out there are expected and ignored.
        if (at >= w) return;
        if (m_Blind)
            m_Work.CrossFade(*m_Before, at, 0, kBand, h, *m_After, at, 0, 16 * j + 15);
        else
            m_Work.Blit(at, 0, j + 1, h, *m_After, at, 0, 0);
    } else {
        if (at >= h) return;
        if (m_Blind)
            m_Work.CrossFade(*m_Before, 0, at, w, kBand, *m_After, 0, at, 16 * j + 15);
        else
            m_Work.Blit(0, at, w, j + 1, *m_After, 0, at, 0);
    }
}

bool CTransitionWipe::Frame(std::uint32_t t) {
    if (StepCount(t) != 0) {
        const int front = Progress(t, m_Steps);
        // Bands already complete at the old front are left alone. With 16-pixel bands and a front
        // moving from 20 to 23, the loop starts at band 6, which was at j = 14; band 5 had already
        // reached 15.
        if (front > m_Front) {
            // Every band the fronts since the last frame passed over gets the
            // state of the newest front: j grows with the distance behind it.
            for (int band = std::max(0, m_Front + 1 - (kBand - 1)); band <= front; ++band)
                DrawBand(band, std::min(kBand - 1, front - band));
            m_Front = front;
        }
    }
    CopyWhole(m_Dest, &m_Work);
    return m_Front >= m_Steps;
}

void CTransitionWipe::DrawFinal() { CopyWhole(m_Dest, m_After); }

// ------------------------------------------------------------------ Circle

int CTransitionCircle::Setup(const TransitionParams& p) {
    if (!NeedPictures("CTransitionCircle::Start", m_Dest, m_Before, m_After)) return 0;
    m_Inside = p.Is(2, "Inside");
    SetDuration(p.Value(3));
    SetSteps(1024);
    // The environment's tables take precedence over the shared ones. If the chosen tables are not
    // built, the pointer is cleared and Frame skips the mask building, but the run still keeps its
    // timing and ends normally.
    m_Tables = m_Env->tables ? m_Env->tables : &EffectTables();
    if (!m_Tables->IsBuilt()) {
        ErrorLog().Printf("CTransitionCircle::Start: effect tables not built; the mask stays empty");
        m_Tables = nullptr;
    }
    const int w = m_Dest->Width(), h = m_Dest->Height();
    // The mask is kept between runs and is created again only when the destination size changed.
    if (m_Mask.Width() != w || m_Mask.Height() != h) {
        m_Mask.Release();
        if (m_Mask.Create(w, h) != 0) return 0;
    }
    // BuildMask covers only the area the tables and the mask share, so anything outside it keeps
    // this 0.
    m_Mask.Fill(0);
    return 1;
}

// Fills the mask in 4 x 4 blocks, taking one table entry per block. Adding q to the entry moves
// the blend along: an entry of 300 gives 0 at q = -512 and 800 at q = 500.
void CTransitionCircle::BuildMask(int q) {
    const int w = std::min(m_Mask.Width(), m_Tables->Width());
    const int h = std::min(m_Mask.Height(), m_Tables->Height());
    const std::int16_t* table = m_Inside ? m_Tables->RadialTable() : m_Tables->DirectionTable();
    const std::uint8_t* level = m_Tables->LevelTable();
    const int tw = m_Tables->Width();
    for (int r = 0; r < h; r += 4) {
        const std::int16_t* trow = table + static_cast<std::size_t>(r) * tw;
        std::uint8_t* row = m_Mask.Row(r);
        for (int c = 0; c < w; c += 4) {
            // The clamp keeps the index within the 1024 rows of the level table, of which the
            // first entry is read; q itself may be as low as -512.
            const int e = std::clamp(trow[c] + q, 0, 1023);
            const std::uint8_t v = level[static_cast<std::size_t>(e) << 10];
            // Blocks at the right edge are cut to the columns that remain, for widths that are not
            // a multiple of 4.
            const int n = std::min(4, w - c);
            for (int i = 0; i < n; ++i) row[c + i] = v;
        }
        const int rows = std::min(4, h - r);
        // The remaining rows of the block are copies of its first, again cut at the bottom edge.
        for (int i = 1; i < rows; ++i) std::copy(row, row + w, m_Mask.Row(r + i));
    }
}

bool CTransitionCircle::Frame(std::uint32_t t) {
    // Widened to 64 bits because t * 1024 would overflow 32 bits after about 70 minutes.
    const long long b = static_cast<long long>(t) * 1024 / Duration();
    int q;
    if (m_Inside)
        q = b >= 1024 ? 1023 : static_cast<int>(b);
    else
        q = b >= 1536 ? 1023 : static_cast<int>(b) - 512;
    if (m_Tables) BuildMask(q);
    m_Dest->RuleBlend(*m_Before, *m_After, m_Mask);
    return q == 1023;
}

void CTransitionCircle::DrawFinal() { CopyWhole(m_Dest, m_After); }

// ------------------------------------------------------------------ Zoom / ZoomR

int CTransitionZoom::Setup(const TransitionParams& p) {
    // Held as doubles so that the difference of two extreme int values cannot overflow.
    m_StartZoom = static_cast<double>(p.Value(2));
    m_EndZoom = static_cast<double>(p.Value(3));
    // Equal zooms: nothing to animate.
    if (m_StartZoom == m_EndZoom) return 0;
    if (!m_After || !tp::Compatible(*m_Dest, *m_After)) {
        ErrorLog().Printf("CTransitionZoom::Start: after picture missing or of another format");
        return 0;
    }
    SetDuration(p.Value(4));
    const double units = std::fabs(m_EndZoom - m_StartZoom);
    // The difference can exceed the int range, so it is capped before the cast. DrawFinal uses the
    // end zoom itself, so the cap does not alter the final picture.
    m_Units = static_cast<int>(std::min(units, 2.0e9));
    SetSteps(m_Units);
    if (!EnsureWork(m_Background)) return 0;
    // What the destination shows at the start becomes the background; the before picture is not
    // used by this kind.
    CopyWhole(&m_Background, m_Dest);
    return 1;
}

void CTransitionZoom::DrawAt(double zoom) {
    // Restoring the background first removes the previous frame's picture, which would otherwise
    // show around a shrinking or turning one.
    CopyWhole(m_Dest, &m_Background);
    // A zoom of zero or less leaves just the background.
    if (!(zoom > 0)) return;
    const int z = static_cast<int>(zoom);
    // The angle follows the zoom value and wraps at 1024, so zoom 1500 gives angle 476.
    const int angle = m_Rotate ? (z & 1023) : 0;
    const int c = m_After->Width() / 2, d = m_After->Height() / 2;
    m_Dest->RotateZoom(m_Dest->Width() / 2 - c, m_Dest->Height() / 2 - d, c, d, *m_After, angle,
                       static_cast<float>(zoom));
}

bool CTransitionZoom::Frame(std::uint32_t t) {
    const int u = Progress(t, m_Units);
    // Progress counts units away from the start zoom in either direction: from 200 to 50, progress
    // 30 gives 170.
    const double zoom = m_StartZoom + (m_EndZoom > m_StartZoom ? u : -u);
    if (u >= m_Units) return true;
    DrawAt(zoom);
    return false;
}

void CTransitionZoom::DrawFinal() { DrawAt(m_EndZoom); }

// ------------------------------------------------------------------ Raster

CTransitionRaster::CTransitionRaster() : CTransition("Raster", "CTransitionRaster") {
    // The single-precision constant for about 2 pi / 256.
    const double step = static_cast<double>(0.0245436728f);
    // Row s holds one sine wave of amplitude s over 256 entries. The cast cuts towards zero, so
    // strength 100 gives 99 at the crest.
    for (int s = 0; s < 256; ++s)
        for (int j = 0; j < 256; ++j) m_Table[s][j] = static_cast<std::int16_t>(s * std::sin(j * step));
}

int CTransitionRaster::Setup(const TransitionParams& p) {
    if (!NeedPictures("CTransitionRaster::Start", m_Dest, m_Before, m_After)) return 0;
    SetDuration(p.Value(2));
    // The steps are spread over a third of the duration, because each of the three phases runs its
    // own progress from 0 to 255. The lower limit covers durations below 3 ms.
    SetSteps(256, std::max<std::uint32_t>(1, Duration() / 3));
    if (!EnsureWork(m_Work)) return 0;
    m_Phase = 0;
    return 1;
}

// Shifts each row sideways by a wave entry. Adding count to the row number makes the wave travel
// by one row per elapsed step, and the mask wraps it every 256 rows.
void CTransitionRaster::Distort(const CDirectDrawSurface& src, int strength, std::uint32_t count) {
    const int w = std::min(m_Dest->Width(), src.Width()), h = std::min(m_Dest->Height(), src.Height());
    const int bpp = tp::Bpp(*m_Dest);
    const std::int16_t* t = m_Table[std::clamp(strength, 0, 255)];
    for (int y = 0; y < h; ++y)
        tp::ShiftRow(m_Dest->PixelRow(y), src.PixelRow(y), w, bpp, t[(count + static_cast<std::uint32_t>(y)) & 255]);
    // The rows are written straight through pixel pointers, so the change has to be reported
    // separately.
    m_Dest->MarkAllDirty();
}

bool CTransitionRaster::Frame(std::uint32_t t) {
    const int p = Progress(t, 255);
    const std::uint32_t count = StepCount(t);
    // Phase 0 raises the wave on the before picture, phase 1 cross-fades the pictures under the
    // full wave, and phase 2 lowers it on the after picture. Restarting the clock makes the next
    // frame's progress begin at 0 again; without it the next phase would end at once.
    switch (m_Phase) {
    case 0:
        Distort(*m_Before, p, count);
        if (p >= 255) {
            m_Phase = 1;
            RestartClock();
        }
        return false;
    case 1:
        if (p == 0)
            CopyWhole(&m_Work, m_Before);
        else
            m_Work.CrossFade(*m_Before, 0, 0, m_Work.Width(), m_Work.Height(), *m_After, 0, 0, p);
        Distort(m_Work, 255, count);
        if (p >= 255) {
            m_Phase = 2;
            RestartClock();
        }
        return false;
    default:
        Distort(*m_After, 255 - p, count);
        return p >= 255;
    }
}

void CTransitionRaster::DrawFinal() { CopyWhole(m_Dest, m_After); }

// ------------------------------------------------------------------ Whirl

CTransitionWhirl::CTransitionWhirl(int width, int height)
    : CTransition("Whirl", "CTransitionWhirl"), m_TableW(std::max(width, 1)), m_TableH(std::max(height, 1)) {
    // The twist reads the distance only at the top-left pixel of each 2 x 2
    // block, so only those entries are kept.
    m_BlocksW = (m_TableW + 1) / 2;
    const int blocksH = (m_TableH + 1) / 2;
    m_Distance.resize(static_cast<std::size_t>(m_BlocksW) * blocksH);
    for (int y = 0; y < m_TableH; y += 2)
        for (int x = 0; x < m_TableW; x += 2)
            m_Distance[static_cast<std::size_t>(y / 2) * m_BlocksW + x / 2] = Distance(x, y);
    // Sized above the largest distance, which lies at the top-left corner, so every stored
    // distance is a valid index. For 640 x 480 the corners give 400 and 398, hence 800 entries.
    m_Turn.resize(static_cast<std::size_t>(Distance(0, 0)) + Distance(m_TableW - 1, m_TableH - 1) + 2);
}

std::uint16_t CTransitionWhirl::Distance(int x, int y) const {
    const double dx = m_TableW / 2 - x, dy = y - m_TableH / 2;
    return static_cast<std::uint16_t>(std::sqrt(dx * dx + dy * dy));
}

int CTransitionWhirl::Setup(const TransitionParams& p) {
    if (!NeedPictures("CTransitionWhirl::Start", m_Dest, m_Before, m_After)) return 0;
    SetDuration(p.Value(2));
    SetSteps(1024);
    return EnsureWork(m_Work) ? 1 : 0;
}

namespace {

// One twisted row pair of the whirl, columns x0 to x1 (at most 64 pixels):
// the 2 x 2 block at (x, y) takes the block at (u, v) of the source. The
// source offsets are worked out first and the copies done after, so the
// reads of a segment are all in flight together.
template <int Bpp>
void WhirlRows(CDirectDrawSurface& work, const CDirectDrawSurface& src, const std::uint16_t* dist, int y, int x0,
               int x1, int w, int h, int cx, int cy, const std::array<std::int32_t, 2>* turn) {
    const std::size_t pitch = static_cast<std::size_t>(src.Pitch());
    const std::uint8_t* base = src.PixelPtr();
    std::size_t off[32];
    int n = 0;
    const int Y = y - cy;
    // dist is indexed by x >> 1, so x0 must be even. The bound on n protects off, which holds the
    // 32 blocks of a 64-pixel segment.
    for (int x = x0; x < x1 && n < 32; x += 2, ++n) {
        const int X = x - cx;
        const int sn = turn[dist[x >> 1]][0], cs = turn[dist[x >> 1]][1];
        // Rotates the offset from the centre back into the source; dividing by 1024 removes the
        // scale of the sine and cosine entries.
        int u = cx + Y * sn / 1024 + X * cs / 1024;
        int v = Y * cs / 1024 + cy - X * sn / 1024;
        // Coordinates outside the picture wrap once to the opposite side, and the clamp catches
        // those still outside. With w = 640, -10 becomes 628, while -700 becomes -62 and then 0.
        // The limit is w - 2, and likewise h - 2, because a 2 x 2 block is read from there.
        if (u <= 0)
            u += w - 2;
        else if (u >= w - 2)
            u -= w - 2;
        if (v <= 0)
            v += h - 2;
        else if (v >= h - 2)
            v -= h - 2;
        u = std::clamp(u, 0, w - 2);
        v = std::clamp(v, 0, h - 2);
        off[n] = static_cast<std::size_t>(v) * pitch + static_cast<std::size_t>(u) * Bpp;
    }
    std::uint8_t* d0 = work.PixelRow(y) + static_cast<std::size_t>(x0) * Bpp;
    // An odd height has no second row for its last block.
    std::uint8_t* d1 = y + 1 < h ? work.PixelRow(y + 1) + static_cast<std::size_t>(x0) * Bpp : nullptr;
    // At an odd width the last block has one column in the destination, so it is copied apart; a
    // full copy would write past the row.
    const bool oddEnd = x1 == w && (w & 1);
    const int full = oddEnd ? n - 1 : n;
    for (int i = 0; i < full; ++i) std::memcpy(d0 + i * 2 * Bpp, base + off[i], 2 * Bpp);
    if (d1)
        for (int i = 0; i < full; ++i) std::memcpy(d1 + i * 2 * Bpp, base + off[i] + pitch, 2 * Bpp);
    if (oddEnd) {  // the last column of an odd width
        std::memcpy(d0 + full * 2 * Bpp, base + off[full], Bpp);
        if (d1) std::memcpy(d1 + full * 2 * Bpp, base + off[full] + pitch, Bpp);
    }
}

}  // namespace

void CTransitionWhirl::Twist(int b) {
    const int w = std::min({m_Work.Width(), m_Before->Width(), m_TableW});
    const int h = std::min({m_Work.Height(), m_Before->Height(), m_TableH});
    // The wrap by w - 2 and h - 2 needs some room, so tiny pictures are copied without a twist.
    if (w < 4 || h < 4) {
        CopyWhole(&m_Work, m_Before);
        return;
    }
    const int bpp = tp::Bpp(m_Work);
    const int cx = m_TableW / 2, cy = m_TableH / 2;
    // The turn depends on the distance alone: its sine and cosine per distance
    // for this frame (angle index floor(b * distance / 256) mod 1024).
    const gfx::AngleTable& ang = gfx::Angles();
    for (std::size_t d = 0; d < m_Turn.size(); ++d) {
        // The angle grows with the distance, which leaves the centre still and turns the edges
        // most: b = 512 at distance 100 gives index 200.
        const int k = static_cast<int>((static_cast<long long>(b) * static_cast<long long>(d) >> 8) & 1023);
        m_Turn[d][0] = ang.sine[k];
        m_Turn[d][1] = ang.cosine[k];
    }
    const std::array<std::int32_t, 2>* turn = m_Turn.data();
    // Tile by tile: neighbouring blocks of a tile read neighbouring source
    // pixels (the twist turns a tile as a whole), which keeps the reads in cache.
    constexpr int kTile = 64;
    for (int ty = 0; ty < h; ty += kTile)
        for (int tx = 0; tx < w; tx += kTile) {
            const int x1 = std::min(w, tx + kTile);
            // Tiles begin at multiples of 64 and rows advance by 2, so y and tx stay even, as the
            // per-block distance table requires.
            for (int y = ty; y < std::min(h, ty + kTile); y += 2) {
                const std::uint16_t* dist = m_Distance.data() + static_cast<std::size_t>(y / 2) * m_BlocksW;
                switch (bpp) {
                case 4: WhirlRows<4>(m_Work, *m_Before, dist, y, tx, x1, w, h, cx, cy, turn); break;
                case 3: WhirlRows<3>(m_Work, *m_Before, dist, y, tx, x1, w, h, cx, cy, turn); break;
                default: WhirlRows<2>(m_Work, *m_Before, dist, y, tx, x1, w, h, cx, cy, turn); break;
                }
            }
        }
}

bool CTransitionWhirl::Frame(std::uint32_t t) {
    // The cap keeps the value within int when a frame comes very late.
    const long long b = std::min<long long>(static_cast<long long>(t) * 1024 / Duration(), 1 << 20);
    // The fade is complete at b = 1020, just before the nominal end: with 1000 ms that is at 997
    // ms.
    const int alpha = static_cast<int>(std::min<long long>(255, b / 4));
    Twist(static_cast<int>(b));
    if (alpha == 0)
        CopyWhole(m_Dest, &m_Work);
    else
        m_Dest->CrossFade(m_Work, 0, 0, m_Dest->Width(), m_Dest->Height(), *m_After, 0, 0, alpha);
    return alpha == 255;
}

void CTransitionWhirl::DrawFinal() { CopyWhole(m_Dest, m_After); }

// ------------------------------------------------------------------ NoiseC

int CTransitionNoise::Setup(const TransitionParams& p) {
    if (!NeedPictures("CTransitionNoise::Start", m_Dest, m_Before, m_After)) return 0;
    SetDuration(p.Value(2));
    // Each of the two fades gets half the duration and its own progress from 0 to 255.
    SetSteps(256, std::max<std::uint32_t>(1, Duration() / 2));
    m_Phase = 0;
    return EnsureWork(m_Noise) ? 1 : 0;
}

bool CTransitionNoise::Frame(std::uint32_t t) {
    const int p = Progress(t, 255);
    if (m_Phase == 0 && StepCount(t) == 0) {
        ShowBefore();
        return false;
    }
    // The noise surface is refilled on every frame that gets here, so both fades work with a
    // changing picture.
    m_Noise.Noise();
    const int w = m_Dest->Width(), h = m_Dest->Height();
    if (m_Phase == 0) {
        m_Dest->CrossFade(*m_Before, 0, 0, w, h, m_Noise, 0, 0, p);
        if (p >= 255) {
            m_Phase = 1;
            // The second fade, from noise to the after picture, needs its elapsed time counted
            // from 0.
            RestartClock();
        }
        return false;
    }
    if (p == 0)
        CopyWhole(m_Dest, &m_Noise);
    else
        m_Dest->CrossFade(m_Noise, 0, 0, w, h, *m_After, 0, 0, p);
    return p >= 255;
}

void CTransitionNoise::DrawFinal() { CopyWhole(m_Dest, m_After); }

// ------------------------------------------------------------------ Scroll / Scroll2

int CTransitionScroll::Setup(const TransitionParams& p) {
    m_Wide = p.scroll ? p.scroll : m_After;
    if (!m_Wide || !tp::Compatible(*m_Dest, *m_Wide)) {
        ErrorLog().Printf("CTransitionScroll::Start: no wide picture");
        return 0;
    }
    m_StartX = p.Value(2);
    m_StartY = p.Value(3);
    m_EndX = p.Value(4);
    m_EndY = p.Value(5);
    SetDuration(p.Value(6));
    const double dx = static_cast<double>(m_EndX) - m_StartX, dy = static_cast<double>(m_EndY) - m_StartY;
    // Whole pixels along the path, capped because the distance between extreme coordinates does
    // not fit an int.
    m_Length = static_cast<int>(std::min(std::floor(std::sqrt(dx * dx + dy * dy)), 1.0e9));
    const double a = std::atan2(dy, dx);
    m_Cos = std::cos(a);
    m_Sin = std::sin(a);
    // SetSteps needs at least one step. With equal start and end the length stays 0, so the run
    // still starts, ends on its first frame and reports the view offset.
    SetSteps(std::max(m_Length, 1));
    m_Character.Release();
    if (m_WithCharacter) {
        m_CharX = p.Value(8);
        m_CharY = p.Value(9);
        const std::string& name = p.Text(7);
        // A character picture that cannot be read is logged and dropped; the scroll goes on
        // without it.
        if (name.empty() || !m_Env->pictures2 ||
            m_Character.LoadPicture(name.c_str(), CDirectDrawSurface::kCapsSystemMemory, m_Dest->Format(),
                                    m_Env->pictures2) != 0) {
            ErrorLog().Printf("CTransitionScroll::Start: character picture %s not read", name.c_str());
            m_Character.Release();
        }
    }
    return 1;
}

void CTransitionScroll::DrawAt(int step) {
    int x, y;
    // The end point is taken as given, since length and positions are rounded down and could miss
    // it by a pixel.
    if (step >= m_Length) {
        x = m_EndX;
        y = m_EndY;
    } else {
        // For a path from (0, 0) to (300, 400) the length is 500, and step 101 gives (60, 80).
        x = m_StartX + static_cast<int>(std::floor(step * m_Cos));
        y = m_StartY + static_cast<int>(std::floor(step * m_Sin));
    }
    m_Dest->Blit(0, 0, m_Dest->Width(), m_Dest->Height(), *m_Wide, x, y, 0);
    // Drawn after the background at a fixed place, so the character stands still while the picture
    // moves behind it.
    if (m_Character.HasPixels())
        m_Dest->Blit(m_CharX, m_CharY, m_Character.Width(), m_Character.Height(), m_Character, 0, 0,
                     m_Character.HasAlpha() ? 2 : 1);
}

bool CTransitionScroll::Frame(std::uint32_t t) {
    const int step = Progress(t, m_Length);
    if (step >= m_Length) return true;
    DrawAt(step);
    return false;
}

void CTransitionScroll::DrawFinal() {
    DrawAt(m_Length);
    // Reported after a skip as well, so the scene's view offset matches the picture left on the
    // screen.
    if (m_Env->setView) m_Env->setView(m_EndX, m_EndY);
}

// Must come after DrawFinal, which still draws the character.
void CTransitionScroll::FreeTemporary() { m_Character.Release(); }
