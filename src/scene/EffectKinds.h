// The five screen effects (see Effect.h for their parameters).
#pragma once
#include "scene/Effect.h"

class CRipple;

// Water: the source rippled onto the destination with a fixed strength
// every frame until more than dur ms have passed.
class CEffectWater : public CEffect {
public:
    explicit CEffectWater(const CRipple& ripple) : CEffect("Water", "CEffectWater"), m_Ripple(ripple) {}
    int Strength() const { return m_Strength; }

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;

private:
    const CRipple& m_Ripple;
    int m_Strength = 0;
};

// Rotate: a full turn in 1024 steps over a copy of the screen taken at the
// start; "WatchR" turns the other way. Ends on the unrotated source.
class CEffectRotate : public CEffect {
public:
    CEffectRotate() : CEffect("Rotate", "CEffectRotate") {}
    // The angle index drawn at progress P.
    int AngleAt(int progress) const { return m_Reverse ? (1024 - progress) & 1023 : progress; }

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;

private:
    CDirectDrawSurface m_Background;
    bool m_Reverse = false;
};

// Shake: cycles of 17 steps of 45 ms; step s moves the picture by the
// offset table (20, 20, 15, 15, 10, 10, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0),
// even steps up or left, odd steps down or right; the uncovered strip is
// black. "Y" vertical, "X" horizontal, anything else both (a random left or
// right each step).
class CEffectShake : public CEffect {
public:
    static constexpr int kStepMs = 45;
    static constexpr int kSteps = 17;
    static constexpr int kOffset[kSteps] = {20, 20, 15, 15, 10, 10, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0};
    CEffectShake() : CEffect("Shake", "CEffectShake") {}
    int Cycles() const { return m_Cycles; }

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;

private:
    enum Mode { kVertical, kHorizontal, kBoth };
    Mode m_Mode = kBoth;
    int m_Cycles = 1;
    long long m_LastStep = -1;
    int m_Side = 1;  // the random horizontal direction of the combined mode
};

// Blur: the zoom runs from p3 to p4 (one unit per dur / |end - start| ms, at
// least one per step); each frame the source drawn at the current zoom (and
// turned by zoom & 1023 with "on") is mixed with the previous result, which
// keeps weight p5. Equal zooms: not started.
class CEffectBlur : public CEffect {
public:
    CEffectBlur() : CEffect("Blur", "CEffectBlur") {}

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;

private:
    bool Covers(int angle, double zoom) const;
    CDirectDrawSurface m_Work[3];  // previous result, zoomed picture, new result (rotating)
    int m_Prev = 0;
    double m_Start = 0, m_End = 0;
    int m_Units = 0;
    int m_Weight = 0;
    bool m_Spin = false;
};

// Blur2: the duration is taken ten times; the offset e grows by the step
// timing of size steps (size = height, or width with "x") and the effect
// ends when e reaches size / 10. Each frame the previous result is mixed
// with itself shifted by e pixels, with weight p3, so the picture smears.
class CEffectBlur2 : public CEffect {
public:
    CEffectBlur2() : CEffect("Blur2", "CEffectBlur2") {}
    int EndOffset() const { return m_EndOffset; }

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;

private:
    CDirectDrawSurface m_Work[3];
    int m_Prev = 0;
    bool m_Horizontal = false;
    int m_Weight = 0;
    int m_EndOffset = 1;
};
