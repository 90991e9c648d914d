/*
 * Build computes the sine and angle tables at once but only empties the per-pixel ones. Their
 * accessors call FillPixelTables, which fills them for the current size on the first read and
 * returns early afterwards. A second Build therefore makes the next read compute them anew.
 */
#include "gfx/EffectTables.h"

#include <cmath>

namespace gfx {

namespace {
constexpr double kAngleStep = 0.006135923151542565;  // 2 pi / 1024
}

const AngleTable& Angles() {
    static const AngleTable table = [] {
        AngleTable t{};
        for (int j = 0; j < 1024; ++j) {
            // Entry 128, an eighth of a turn, is 724.08 cut to 724.
            t.sine[j] = static_cast<std::int16_t>(1024.0 * std::sin(j * kAngleStep));
            t.cosine[j] = static_cast<std::int16_t>(1024.0 * std::cos(j * kAngleStep));
        }
        return t;
    }();
    return table;
}

}  // namespace gfx

void CEffectTables::Build(int width, int height) {
    if (width <= 0 || height <= 0) return;
    m_Width = width;
    m_Height = height;

    // The 1024 entries beyond one turn let a cosine be read at i + 1024 for i up to 4095 without
    // wrapping.
    m_Sine.resize(kSineEntries);
    for (int i = 0; i < kSineEntries; ++i)
        m_Sine[i] = static_cast<float>(std::sin(i * 0.00153398046875));

    const gfx::AngleTable& angles = gfx::Angles();
    for (int j = 0; j < kAngleEntries; ++j) {
        m_AngleSine[j] = angles.sine[j];
        m_AngleCosine[j] = angles.cosine[j];
    }

    m_PixelTablesFilled = false;
    m_Direction.clear();
    m_Radial.clear();
    m_Level.clear();
}

void CEffectTables::FillPixelTables() const {
    if (m_PixelTablesFilled) return;
    m_PixelTablesFilled = true;
    const int width = m_Width, height = m_Height;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    m_Direction.resize(pixels);
    m_Radial.resize(pixels);
    const int halfW = width / 2, halfH = height / 2;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const double x = c - halfW, y = r - halfH;
            const std::size_t i = static_cast<std::size_t>(r) * width + c;
            int v = static_cast<int>(1024.0 * std::sin(std::atan2(y, x) / M_PI));
            // Angles above the centre come out negative and are moved into 0 to 1023: straight up
            // gives -490, stored as 534.
            if (v < 0) v += 1024;
            m_Direction[i] = static_cast<std::int16_t>(v);
            double d = std::hypot(x, y) * 0.6366197723675814;
            // The floor avoids a division by zero at the centre and keeps the sine's argument at 1
            // or less, so pixels nearer than about 9.87 all get 861.
            if (d < 6.283185307179586) d = 6.283185307179586;
            m_Radial[i] = static_cast<std::int16_t>(1024.0 * std::sin(6.283185307179586 / d));
        }
    }

    m_Level.assign(kLevelBytes, 0);
    // The lower half stays 0; the upper climbs by one every 2048 entries, from 0 to 255.
    for (int k = 0; k < kLevelBytes / 2; ++k)
        m_Level[kLevelBytes / 2 + k] = static_cast<std::uint8_t>(k / 2048);
}

CEffectTables& EffectTables() {
    static CEffectTables tables;
    return tables;
}
