// The transition kinds that mix before and after through an 8-bit mask built
// from a picture of the picture archive: AlphaC, ImageCross, ImageCross2 and
// Pattern. The pictures are grey (the blue byte of each pixel is used). A
// picture that cannot be read leaves its mask empty (0) and the transition
// still runs its time and ends on the after picture.
#pragma once
#include "scene/Transition.h"

// AlphaC: p2 mask picture, p3 start scale, p4 end scale (1024 = natural
// size), p5 "on" to rotate, p6 dur. The picture is drawn centred into a
// screen-size mask at the current scale (turned by the elapsed ms mod 1024
// with "on"); growing reveals the after picture where the mask is set,
// shrinking the before picture. One scale unit per dur / |end - start| ms.
// Equal scales: not started.
class CTransitionAlphaC : public CTransition {
public:
    CTransitionAlphaC() : CTransition("AlphaC", "CTransitionAlphaC") {}
    const AlphaMap& Mask() const { return m_Mask; }

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;
    void FreeTemporary() override { m_Picture.Release(); }

private:
    void DrawMask(double scale, int angle);
    AlphaMap m_Picture;
    AlphaMap m_Mask;
    double m_Start = 0, m_End = 0;
    int m_Units = 0;
    bool m_Rotate = false;
};

// ImageCross: p2 dur, p3 rule picture. 512 steps: for P <= 255 the weight of
// a pixel with rule value r is floor(P r / 255) (bright pixels lead); above,
// with a = P - 256, r + a - floor(a r / 255), rising to 255 everywhere.
class CTransitionImageCross : public CTransition {
public:
    CTransitionImageCross() : CTransition("ImageCross", "CTransitionImageCross") {}
    const AlphaMap& Mask() const { return m_Mask; }
    // The weight of rule value r at progress P (0..511).
    static int Weight(int progress, int r);

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;
    void FreeTemporary() override { m_Rule.Release(); }

private:
    AlphaMap m_Rule;
    AlphaMap m_Mask;
    int m_Last = -1;
};

// ImageCross2: p2 dur, p3 rule picture (screen size), p4 "right", "top",
// "bottom" or other (left). The rule picture slides 8 pixels per step across
// the mask: passed area 255 (after), area not reached 0 (before), rule values
// under it. floor(3 size / 8) steps, so the last third shows the after picture.
class CTransitionImageCross2 : public CTransition {
public:
    enum Direction { kLeft, kRight, kTop, kBottom };
    CTransitionImageCross2() : CTransition("ImageCross2", "CTransitionImageCross2") {}
    const AlphaMap& Mask() const { return m_Mask; }
    int Steps() const { return m_Steps; }

protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;
    void FreeTemporary() override { m_Rule.Release(); }

private:
    void BuildMask(int step);
    AlphaMap m_Rule;
    AlphaMap m_Mask;
    Direction m_Direction = kLeft;
    int m_Steps = 1;
    int m_Last = -1;
};

// Pattern: p2 dur, p3 pattern picture (frames side by side), p4 frame count,
// p5 tiles across, p6 tiles down. Frame P is repeated over the tiles of
// size floor(width / across + 0.5) x floor(height / down + 0.5); the mask is
// rebuilt only when the frame changes. Step P of the step timing shows frame
// P; the first step shows the before picture, as every kind does, and the
// transition ends when P reaches the frame count, after the last frame has
// been on screen for its step. Tile counts are limited to one tile per pixel.
// A frame count of 0 or less: not started.
class CTransitionPattern : public CTransition {
public:
    CTransitionPattern() : CTransition("Pattern", "CTransitionPattern") {}
    const AlphaMap& Mask() const { return m_Mask; }
    // Tile counts in use: the given ones, at most one tile per pixel.
    int TilesAcross() const { return m_Across; }
    int TilesDown() const { return m_Down; }

  protected:
    int Setup(const TransitionParams& p) override;
    bool Frame(std::uint32_t t) override;
    void DrawFinal() override;
    void FreeTemporary() override { m_Picture.Release(); }

private:
    void BuildMask(int frame);
    AlphaMap m_Picture;
    AlphaMap m_Mask;
    int m_Frames = 0, m_Across = 1, m_Down = 1, m_TileW = 1, m_TileH = 1;
    int m_Last = -1;
};
