/*
 * Checks lookup table entries against their formulas, worked out again here, so a change of step
 * size or rounding fails. Four tests read one 800x600 set shared through Built(), which hands it
 * out as const, so their order does not matter. The last test builds its own object, because it
 * changes the size.
 */
#include "gfx/EffectTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const CEffectTables& Built() {
    static CEffectTables* tables = [] {
        auto* t = new CEffectTables;
        t->Build(800, 600);
        return t;
    }();
    return *tables;
}

TEST(EffectTablesTest, AngleTableQuarterTurnIs256Steps) {
    const CEffectTables& t = Built();
    EXPECT_EQ(t.AngleSine(0), 0);
    EXPECT_EQ(t.AngleCosine(0), 1024);
    EXPECT_EQ(t.AngleSine(256), 1024);
    EXPECT_EQ(t.AngleCosine(256), 0);
    EXPECT_EQ(t.AngleSine(512), 0);
    EXPECT_EQ(t.AngleCosine(512), -1024);
    EXPECT_EQ(t.AngleSine(768), -1024);
    // A turn is 1024 steps and the cast drops the fraction toward zero: step 1 gives 6.28, stored
    // as 6.
    for (int j = 0; j < 1024; ++j) {
        ASSERT_EQ(t.AngleSine(j),
                  static_cast<std::int16_t>(1024.0 * std::sin(j * 0.006135923151542565)));
        ASSERT_EQ(t.AngleCosine(j), gfx::Angles().cosine[j]);
    }
}

TEST(EffectTablesTest, SineTableCarriesCosineAQuarterLater) {
    const CEffectTables& t = Built();
    // The highest index read is 4095 + 1024 = 5119, which lies past one turn of 4096 and must
    // still be valid.
    for (int i = 0; i < 4096; i += 7)
        ASSERT_NEAR(t.Sine(i + 1024), std::cos(i * 0.00153398046875), 1e-6) << i;
    EXPECT_EQ(t.Sine(0), 0.0f);
    EXPECT_EQ(CEffectTables::SineIndex(M_PI / 2), 1024);
    EXPECT_EQ(CEffectTables::SineIndex(2 * M_PI + 0.001), 0);
}

TEST(EffectTablesTest, DirectionAndRadialEntries) {
    const CEffectTables& t = Built();
    struct Case {
        int c, r;
    };
    for (Case k : {Case{0, 0}, Case{400, 300}, Case{401, 300}, Case{400, 0}, Case{799, 599},
                   Case{10, 500}, Case{420, 305}}) {
        const double x = k.c - 400, y = k.r - 300;
        // The sine's argument lies in -1..1, so dir starts within -861..861. At (400, 0) it is
        // -490.9, cut to -490, then raised to 534.
        int dir = static_cast<int>(1024.0 * std::sin(std::atan2(y, x) / M_PI));
        if (dir < 0) dir += 1024;
        EXPECT_EQ(t.Direction(k.c, k.r), dir) << k.c << "," << k.r;
        double d = std::hypot(x, y) * 0.6366197723675814;
        // This floor avoids dividing by zero at the centre; pixels within about 9.8 of it all get
        // 1024 * sin(1), cut to 861.
        if (d < 6.283185307179586) d = 6.283185307179586;
        EXPECT_EQ(t.Radial(k.c, k.r), static_cast<int>(1024.0 * std::sin(6.283185307179586 / d)));
    }
    EXPECT_EQ(t.Radial(400, 300), 861);
    EXPECT_EQ(t.Radial(403, 302), 861);
    for (int i = 0; i < 800 * 600; i += 997) {
        ASSERT_GE(t.DirectionTable()[i], 0);
        ASSERT_LT(t.DirectionTable()[i], 1024);
    }
}

TEST(EffectTablesTest, LevelTable) {
    const CEffectTables& t = Built();
    for (int e = 0; e < 512; ++e) ASSERT_EQ(t.Level(1024 * e), 0);
    for (int e = 512; e < 1024; ++e) ASSERT_EQ(t.Level(1024 * e), (e - 512) / 2);
    EXPECT_EQ(t.Level(1024 * 1023), 255);
    EXPECT_EQ(t.Level(524287), 0);
    EXPECT_EQ(t.Level(524288 + 2047), 0);
    EXPECT_EQ(t.Level(524288 + 2048), 1);
    EXPECT_EQ(t.Level((1 << 20) - 1), 255);
}

}  // namespace

// The per-pixel tables are filled on first use, for the size last built.
TEST(EffectTablesTest, PixelTablesFollowTheLastBuild) {
    CEffectTables t;
    t.Build(8, 6);
    // This read fills the tables for 8x6, so the second Build has old contents to replace.
    EXPECT_EQ(t.Radial(4, 3), 861);
    t.Build(800, 600);
    EXPECT_EQ(t.Radial(400, 300), 861);
    // Entries past the first size's end: the tables were filled anew.
    EXPECT_EQ(t.Direction(799, 300), 0);
    EXPECT_EQ(t.Direction(400, 599), 490);
    EXPECT_EQ(t.Level(CEffectTables::kLevelBytes - 1), (CEffectTables::kLevelBytes / 2 - 1) / 2048);
}
