// Precomputed trigonometric and distance tables shared by the rotating
// surface operations, the transitions, the screen effects and the weather.
// Every entry is computed in double precision and truncated toward zero.
#pragma once
#include <cstdint>
#include <vector>

namespace gfx {

// The 1024-step circle: sine and cosine scaled by 1024. Built on first use.
struct AngleTable {
    std::int16_t sine[1024];
    std::int16_t cosine[1024];
};
const AngleTable& Angles();

}  // namespace gfx

class CEffectTables;
// The process-wide tables, built once at start-up.
CEffectTables& EffectTables();

class CEffectTables {
  public:
    static constexpr int kSineEntries = 5120;
    static constexpr int kAngleEntries = 1024;
    static constexpr int kLevelBytes = 1 << 20;

    // Sets the tables up for a screen of width x height (800 x 600 in the
    // game). The per-pixel tables and the level ramp, which only the circle
    // transition reads, are filled on their first use (on the game thread).
    void Build(int width, int height);
    bool IsBuilt() const { return m_Width > 0; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

    // 4096 entries per turn; entry i + 1024 is the cosine of entry i.
    float Sine(int i) const { return m_Sine[i]; }
    // Index of an angle in radians into the sine table (mask 4095).
    static int SineIndex(double radians) {
        return static_cast<int>(radians * 651.898782528094) & 4095;
    }
    std::int16_t AngleSine(int j) const { return m_AngleSine[j & 1023]; }
    std::int16_t AngleCosine(int j) const { return m_AngleCosine[j & 1023]; }
    // Per screen pixel, row-major; callers index within width x height.
    std::int16_t Direction(int column, int row) const {
        return DirectionTable()[static_cast<std::size_t>(row) * m_Width + column];
    }
    std::int16_t Radial(int column, int row) const {
        return RadialTable()[static_cast<std::size_t>(row) * m_Width + column];
    }
    std::uint8_t Level(int index) const { return LevelTable()[index]; }

    const float* SineTable() const { return m_Sine.data(); }
    const std::int16_t* DirectionTable() const {
        FillPixelTables();
        return m_Direction.data();
    }
    const std::int16_t* RadialTable() const {
        FillPixelTables();
        return m_Radial.data();
    }
    const std::uint8_t* LevelTable() const {
        FillPixelTables();
        return m_Level.data();
    }

  private:
    void FillPixelTables() const;

    int m_Width = 0;
    int m_Height = 0;
    std::vector<float> m_Sine;
    std::int16_t m_AngleSine[kAngleEntries] = {};
    std::int16_t m_AngleCosine[kAngleEntries] = {};
    mutable bool m_PixelTablesFilled = false;
    mutable std::vector<std::int16_t> m_Direction;
    mutable std::vector<std::int16_t> m_Radial;
    mutable std::vector<std::uint8_t> m_Level;
};
