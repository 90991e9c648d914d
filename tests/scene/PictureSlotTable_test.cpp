/*
 * Fills, shares, frees and stores the numbered picture slots and checks that numbers, reference
 * counts, names and pixels stay consistent. A load or colour fill takes the lowest free slot with
 * one reference, AddRef and Release change the count, and the slot becomes free at zero. A slot
 * can be in use without having pixels, so a valid number does not mean that Get returns a surface.
 */
#include "scene/PictureSlotTable.h"

#include <gtest/gtest.h>

#include "gfx/DirectDrawManager.h"
#include "gfx/GfxTestUtil.h"
#include "platform/Encoding.h"

namespace {

class PictureSlotTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DirectDrawManager().SetFormat(gfx::kFormat8888);
        source.members["a.bmp"] =
            gfxtest::MakeBmp(4, 3, 24, false, [](int, int) { return 0x00112233u; });
        // Starts like a bitmap but is too short to hold a header, so loading it fails after the
        // file has been found.
        source.members["bad.bmp"] = {'B', 'M', 1, 2, 3};
    }
    gfxtest::MemorySource source;
    PictureSlotTable table;
};

TEST_F(PictureSlotTableTest, LoadTakesLowestFreeSlotAndCountsReferences) {
    EXPECT_EQ(table.LoadPicture("a.bmp", &source, false), 0);
    EXPECT_EQ(table.LoadPicture("a.bmp", &source, false), 1) << "every load makes a new slot";
    EXPECT_EQ(table.CreateColorFill(5, 6, 1, 2, 3), 2);
    ASSERT_NE(table.Get(0), nullptr);
    EXPECT_EQ(table.At(0)->width, 4);
    EXPECT_EQ(table.At(0)->height, 3);
    EXPECT_EQ(table.Get(0)->GetPixel(3, 2), 0x112233u);
    EXPECT_EQ(table.Get(2)->GetPixel(4, 5), 0x010203u);
    EXPECT_EQ(std::string(table.At(2)->name), Sjis("指定無し"));
    // Four characters of two bytes each in Shift-JIS.
    EXPECT_EQ(std::string(table.At(2)->name).size(), 8u);

    // The load counted as the first reference, so this makes two and the first Release below must
    // not free the picture.
    table.AddRef(0);
    table.Release(0);
    EXPECT_NE(table.Get(0), nullptr) << "one reference left";
    table.Release(0);
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(table.RefCount(0), 0);
    EXPECT_EQ(table.At(0)->name[0], '\0');
    // The freed slot is the lowest free one again.
    EXPECT_EQ(table.CreateColorFill(1, 1, 0, 0, 0), 0);
}

TEST_F(PictureSlotTableTest, AllSlotsInUseGivesMinusOne) {
    // The numbers are handed out in ascending order, 0 to 99, and the table is full after that.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(table.CreateColorFill(1, 1, 0, 0, 0), i);
    EXPECT_EQ(table.LoadPicture("a.bmp", &source, false), -1);
    EXPECT_EQ(table.CreateColorFill(1, 1, 0, 0, 0), -1);
    EXPECT_EQ(table.InUse(), 100);
    // Frees one slot in the middle, the only one the next load can take.
    table.Release(57);
    EXPECT_EQ(table.LoadPicture("a.bmp", &source, false), 57);
    table.FreeAll();
    EXPECT_EQ(table.InUse(), 0);
}

TEST_F(PictureSlotTableTest, OutOfRangeNumbersAreHarmless) {
    // The first two lie directly outside 0 to 99, the others far outside.
    for (int n : {-1, 100, 1 << 30, -12345}) {
        EXPECT_EQ(table.Get(n), nullptr);
        table.AddRef(n);
        table.Release(n);
        EXPECT_FALSE(table.FillColor(n, 1, 2, 2, 0, 0, 0));
        EXPECT_EQ(table.RefCount(n), 0);
    }
    EXPECT_EQ(table.InUse(), 0);
}

TEST_F(PictureSlotTableTest, UnreadablePicturesKeepTheirSlotWithoutPixels) {
    for (const char* name : {"bad.bmp", "missing.bmp"}) {
        const int n = table.LoadPicture(name, &source, false);
        ASSERT_GE(n, 0);
        // The slot still counts as used and has to be released, although Get returns null for it.
        EXPECT_EQ(table.RefCount(n), 1);
        EXPECT_STREQ(table.At(n)->name, name);
        EXPECT_EQ(table.Get(n), nullptr);
    }
    // A colour fill of an impossible size also keeps its slot, empty.
    for (const auto& size : {std::pair{-5, 0}, std::pair{100000, 100000}, std::pair{800, 3000}}) {
        const int n = table.CreateColorFill(size.first, size.second, 1, 1, 1);
        ASSERT_GE(n, 0);
        EXPECT_EQ(table.RefCount(n), 1);
        EXPECT_EQ(table.Get(n), nullptr);
    }
}

TEST_F(PictureSlotTableTest, FastSkipKeepsTheNameOnly) {
    // The last argument is the fast skip flag: the slot and the name are taken, but the file is
    // not read, so the size stays 0.
    const int n = table.LoadPicture("a.bmp", &source, true);
    ASSERT_EQ(n, 0);
    EXPECT_STREQ(table.At(n)->name, "a.bmp");
    EXPECT_EQ(table.At(n)->width, 0);
    EXPECT_EQ(table.Get(n), nullptr);
}

TEST_F(PictureSlotTableTest, RecordsCarryCountsNamesColoursAndSizes) {
    // The second argument is the starting reference count, here 2; with a given slot number no
    // free slot is searched.
    table.FillPicture(4, 2, "a.bmp", &source, false);
    table.FillColor(9, 1, 480, 23, 200, 201, 202);
    PictureSlotRecord records[kPictureSlots];
    // A pattern instead of zeros, so that a field StoreRecords leaves unwritten shows. Records of
    // unused slots must be written too, with count 0 and an empty name.
    std::memset(records, 0xAB, sizeof records);
    table.StoreRecords(records);
    EXPECT_EQ(records[4].refCount, 2);
    EXPECT_STREQ(records[4].name, "a.bmp");
    EXPECT_EQ(records[4].width, 4);
    EXPECT_EQ(records[9].refCount, 1);
    EXPECT_TRUE(PictureSlotTable::IsColorFillName(records[9].name));
    EXPECT_EQ(records[9].r, 200);
    EXPECT_EQ(records[9].b, 202);
    EXPECT_EQ(records[9].height, 23);
    EXPECT_EQ(records[0].refCount, 0);
    EXPECT_EQ(records[0].name[0], '\0');
}

TEST_F(PictureSlotTableTest, LongNamesAreCutInsideTheField) {
    const std::string longName = Sjis("とても長い名前の絵のファイルですよ本当に.bmp");
    ASSERT_GT(longName.size(), 31u);
    const int n = table.LoadPicture(longName.c_str(), &source, true);
    const std::string kept(table.At(n)->name);
    EXPECT_LE(kept.size(), 31u);
    // The name has 20 two-byte characters before ".bmp". Byte 31 would be the first half of the
    // 16th character, so a cut that respects characters leaves an even length, at most 30.
    EXPECT_EQ(kept.size() % 2, 0u) << "cut at a character boundary";
    EXPECT_EQ(longName.compare(0, kept.size(), kept), 0);
}

}  // namespace

namespace {

// Reserved colour fills are mostly never drawn: a fill holds no pixels until
// its surface is first asked for, and its record is whole all the same.
TEST_F(PictureSlotTableTest, ColourFillsAreMadeOnFirstUse) {
    ASSERT_TRUE(table.FillColor(7, 2, 800, 600, 10, 20, 30));
    const PictureSlotTable::Slot* s = table.At(7);
    EXPECT_FALSE(s->surface.HasPixels()) << "nothing made before use";
    EXPECT_EQ(s->width, 800);
    EXPECT_EQ(s->height, 600);
    PictureSlotRecord records[kPictureSlots] = {};
    // Storing must work from the slot's own size and colour, as no surface exists yet, and it must
    // not need one to be made.
    table.StoreRecords(records);
    EXPECT_EQ(records[7].width, 800);
    EXPECT_EQ(records[7].refCount, 2);
    EXPECT_EQ(records[7].g, 20);

    CDirectDrawSurface* pic = table.Get(7);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->Width(), 800);
    EXPECT_EQ(pic->GetPixel(799, 599), 0x0A141Eu);
    EXPECT_EQ(pic->Alpha().At(0, 0), 0);
    EXPECT_FALSE(pic->HasDirty());
    // Changes one pixel so that the next Get shows whether it returns the same surface: one made
    // anew would have the fill colour there again.
    pic->Fill(0, 0, 1, 1, 255, 255, 255);
    EXPECT_EQ(table.Get(7)->GetPixel(0, 0), 0xFFFFFFu) << "made once, then kept";

    // Freed before use: nothing is made.
    ASSERT_TRUE(table.FillColor(8, 1, 64, 64, 1, 1, 1));
    table.Release(8);
    EXPECT_EQ(table.Get(8), nullptr);
    // A size that cannot be true stays refused at use.
    ASSERT_TRUE(table.FillColor(9, 1, 100000, 4, 1, 1, 1));
    EXPECT_EQ(table.Get(9), nullptr);
    EXPECT_EQ(table.At(9)->width, 0);
}

}  // namespace
