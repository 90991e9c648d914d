/*
 * Builds a small archive in memory, opens it and checks that the lookup made from it turns a file
 * name into its position in the index, ignoring case, and gives -1 for an unknown or null name.
 */
#include "scene/PictureEntries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "res/ArcArchive.h"

namespace {

// A stored (uncompressed) archive without scrambling.
std::vector<std::uint8_t> Archive(const std::vector<std::string>& names) {
    const std::size_t n = names.size();
    // An 8-byte head is followed by 44 bytes per entry: the name at 0, two sizes at 32 and 36, the
    // data offset at 40. The zero fill ends the shorter names.
    std::vector<std::uint8_t> file(8 + 44 * n, 0);
    file[0] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = 8 + 44 * i;
        std::memcpy(&file[at], names[i].data(), names[i].size());
        // Taken before the data byte is appended, so it points at that byte: with three names 8 +
        // 3 * 44 = 140, then 141 and 142.
        const std::uint32_t size = 1, offset = static_cast<std::uint32_t>(file.size());
        std::memcpy(&file[at + 32], &size, 4);
        std::memcpy(&file[at + 36], &size, 4);
        std::memcpy(&file[at + 40], &offset, 4);
        file.push_back(static_cast<std::uint8_t>(i));
    }
    return file;
}

TEST(PictureEntries, NumbersAreIndexPositionsUnderFoldedNames) {
    ArcArchive arc;
    arc.SetKey("");
    ASSERT_EQ(arc.OpenMemory(Archive({"logo.bmp", "BG_01.BMP", "ev_a.bmp"})), 1);
    const auto lookup = PictureEntryLookup(arc);
    EXPECT_EQ(lookup("logo.bmp"), 0);
    EXPECT_EQ(lookup("bg_01.bmp"), 1);
    EXPECT_EQ(lookup("EV_A.BMP"), 2);
    EXPECT_EQ(lookup("none.bmp"), -1);
    EXPECT_EQ(lookup(nullptr), -1);
}

}  // namespace
