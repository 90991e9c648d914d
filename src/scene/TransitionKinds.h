// The transition kinds that work from the before and after pictures alone:
// Cross, Cross2, Waip and Blind, Circle, Zoom and ZoomR, Raster, Whirl,
// NoiseC, Scroll and Scroll2. Parameters are those of the UpDate statement
// (index 1 is the kind); "dur" is a duration in ms before the divisor.
#pragma once
#include <array>
#include <vector>

#include "scene/Transition.h"

// Cross: p2 dur. 256 steps; before and after mixed with alpha P over the
// rectangle; at 255 (and on a skip) the after picture is copied over it.
class CTransitionCross : public CTransition {
public:
    CTransitionCross() : CTransition("Cross", "CTransitionCross") {}

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;
};

// Cross2: p2 dur. The after picture brightened by P (0..255, saturating);
// the final picture (also on a skip) is the after picture plus 255.
class CTransitionCross2 : public CTransition {
public:
    CTransitionCross2() : CTransition("Cross2", "CTransitionCross2") {}

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;
};

// Waip and Blind (one task): p2 "x" for a horizontal sweep (left to right),
// anything else vertical (top to bottom); p3 dur. Bands of 16 pixels,
// S = (size + 256) / 16. Waip fills the 16 bands behind the front line by
// line (a comb); Blind mixes them with alpha 16 j + 15 (a soft edge).
class CTransitionWipe : public CTransition {
public:
    static constexpr int kBand = 16;
    CTransitionWipe() : CTransition("Waip", "CTransitionWipe") {}
    int Steps() const { return m_Steps; }

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;

private:
    void DrawBand(int band, int j);
    CDirectDrawSurface m_Work;
    bool m_Blind = false;
    bool m_Horizontal = false;
    int m_Steps = 1;
    int m_Front = -1;  // the last front band drawn
};

// Circle: p2 "Inside" or other, p3 dur. A 4 x 4-block mask from the radial
// table (Inside: a disc opening from the centre, dur long) or the direction
// table (a sweep around the centre, about 1.5 dur long), shown by RuleBlend.
class CTransitionCircle : public CTransition {
public:
    CTransitionCircle() : CTransition("Circle", "CTransitionCircle") {}
    const AlphaMap& Mask() const { return m_Mask; }

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;

private:
    void BuildMask(int q);
    AlphaMap m_Mask;
    bool m_Inside = false;
    const CEffectTables* m_Tables = nullptr;
};

// Zoom and ZoomR: p2 start zoom, p3 end zoom (1024 = natural size), p4 dur.
// Over a copy of the screen taken at the start the after picture is drawn
// with RotateZoom about the centre at the current zoom (ZoomR also turns it
// by the angle index zoom & 1023). One zoom unit per dur / |end - start| ms
// (at least 1 ms), at least one unit per step. Equal zooms: not started.
class CTransitionZoom : public CTransition {
public:
    explicit CTransitionZoom(bool rotate)
        : CTransition(rotate ? "ZoomR" : "Zoom", rotate ? "CTransitionZoomR" : "CTransitionZoom"),
          m_Rotate(rotate) {}

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;

private:
    void DrawAt(double zoom);
    CDirectDrawSurface m_Background;
    bool m_Rotate;
    double m_StartZoom = 0, m_EndZoom = 0;
    int m_Units = 0;
};

// Raster: p2 dur. Three phases of dur / 3 with 256 steps each: the before
// picture distorted with rising strength, a cross-fade at full strength, the
// after picture with falling strength. Row y is turned sideways by
// T[s][(c + y) mod 256] pixels, T[s][j] = trunc(s sin(j 0.0245436728)).
class CTransitionRaster : public CTransition {
public:
    CTransitionRaster();
    int Table(int s, int j) const { return m_Table[s][j]; }
    int Phase() const { return m_Phase; }

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;

private:
    void Distort(const CDirectDrawSurface& src, int strength, std::uint32_t count);
    std::int16_t m_Table[256][256];
    CDirectDrawSurface m_Work;
    int m_Phase = 0;
};

// Whirl: p2 dur. b = 1024 t / dur; the before picture is twisted about the
// centre by an angle growing with the distance and with b (2 x 2 blocks)
// and cross-faded to the after picture with alpha min(255, b / 4).
class CTransitionWhirl : public CTransition {
public:
    // Tables for a screen of width x height (the distances from its centre).
    CTransitionWhirl(int width, int height);
    // floor of the distance of (x, y) from the centre of the screen.
    std::uint16_t Distance(int x, int y) const;

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;

private:
    void Twist(int b);
    int m_TableW, m_TableH;
    int m_BlocksW = 1;
    std::vector<std::uint16_t> m_Distance;  // per 2 x 2 block
    std::vector<std::array<std::int32_t, 2>> m_Turn;  // per distance: sine, cosine of this frame
    CDirectDrawSurface m_Work;
};

// NoiseC: p2 dur. Two phases of dur / 2 with 256 steps each: the before
// picture mixed toward fresh grey noise, then the noise toward the after
// picture.
class CTransitionNoise : public CTransition {
public:
    CTransitionNoise() : CTransition("NoiseC", "CTransitionNoiseC") {}

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;

private:
    CDirectDrawSurface m_Noise;
    int m_Phase = 0;
};

// Scroll: p2 start x, p3 start y, p4 end x, p5 end y, p6 dur; the window of
// the wide picture slides along the line in L = floor(sqrt(dx^2 + dy^2))
// steps. At the end the committed view offset becomes the end point (the
// setView hook). Scroll2 adds p7 a character picture (second picture
// archive) drawn at (p8, p9) of the moving view.
class CTransitionScroll : public CTransition {
public:
    explicit CTransitionScroll(bool withCharacter)
        : CTransition(withCharacter ? "Scroll2" : "Scroll", withCharacter ? "CTransitionScroll2" : "CTransitionScroll"),
          m_WithCharacter(withCharacter) {}

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;
    void FreeTemporary() override;

private:
    void DrawAt(int step);
    bool m_WithCharacter;
    const CDirectDrawSurface* m_Wide = nullptr;
    CDirectDrawSurface m_Character;
    int m_StartX = 0, m_StartY = 0, m_EndX = 0, m_EndY = 0;
    int m_Length = 0;
    double m_Cos = 1, m_Sin = 0;
    int m_CharX = 0, m_CharY = 0;
};
