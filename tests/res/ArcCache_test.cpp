#include "res/ArcCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"

namespace {

std::vector<std::string> Names(const ArcCache& c) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < c.Count(); ++i) out.push_back(c.ItemAt(i).name);
    return out;
}

class ArcCacheTest : public ::testing::Test {
  protected:
    // Distinct insertion times: the virtual clock moves one frame per call.
    void SetUp() override { platform::SetVirtualClock(true); }
    void TearDown() override { platform::SetVirtualClock(false); }
    void Tick() { platform::AdvanceFrame(); }
};

TEST_F(ArcCacheTest, ReordersByHitsThenAgeAndEvictsFromTheEnd) {
    ArcCache cache;
    cache.SetLimit(100);
    std::vector<std::uint8_t> data(40, 7);
    EXPECT_EQ(cache.Insert("a", data.data(), 40), 0);
    Tick();
    EXPECT_EQ(cache.Insert("b", data.data(), 40), 0);
    Tick();
    EXPECT_EQ(Names(cache), (std::vector<std::string>{"a", "b"}));
    // 120 bytes > 100: re-ordered newest first, the oldest ("a") is dropped,
    // then "c" is appended.
    EXPECT_EQ(cache.Insert("c", data.data(), 40), 0);
    EXPECT_EQ(Names(cache), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(cache.Total(), 80u);
    Tick();

    // A hit moves "c" to the front, so "b" is the one evicted next.
    std::vector<std::uint8_t> out(40, 0);
    int item = cache.Find("C");
    ASSERT_EQ(item, 2);
    cache.CopyOut(item - 1, out.data(), 40);
    EXPECT_EQ(out, data);
    EXPECT_EQ(Names(cache), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(cache.Insert("d", data.data(), 40), 0);
    EXPECT_EQ(Names(cache), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(cache.Find("b"), 0);

    // Already cached (letter case ignored).
    EXPECT_EQ(cache.Insert("D", data.data(), 40), 1);
    EXPECT_EQ(cache.Count(), 2u);

    // An item larger than the limit pushes everything else out but is kept.
    std::vector<std::uint8_t> big(150, 1);
    EXPECT_EQ(cache.Insert("big", big.data(), 150), 0);
    EXPECT_EQ(Names(cache), (std::vector<std::string>{"big"}));

    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Total(), 0u);
}

TEST_F(ArcCacheTest, LimitZeroSwitchesItOff) {
    ArcCache cache;
    EXPECT_EQ(cache.Limit(), 20000000u);
    cache.SetLimit(0);
    std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(cache.Insert("a", data, 4), 0);
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Find("a"), 0);
}

TEST_F(ArcCacheTest, CopyOutNeverCopiesMoreThanTheItem) {
    ArcCache cache;
    std::uint8_t data[4] = {1, 2, 3, 4};
    cache.Insert("a", data, 4);
    std::uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    cache.CopyOut(0, out, 8);
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(out[4], 9);
    cache.CopyOut(5, out, 8);  // out of range: nothing happens
    EXPECT_EQ(cache.ItemAt(0).hits, 1u);
}

}  // namespace
