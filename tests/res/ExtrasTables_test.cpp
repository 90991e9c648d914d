/*
 * Feeds key=value text to the gallery, replay and music tables and checks the records that come
 * out. In each table a count line says how many records there are, and numbered keys such as cg0,
 * mem0 or bgm0 fill them. A gallery record lists picture names, and each name may in turn be a key
 * that holds that picture's numbers, so parsing a gallery takes two lookups. Most tests call the
 * Parse methods on text directly; the last one uses Load, which reads the tables as members of a
 * source and so sets the archives-ready flag first.
 */
#include "res/ExtrasTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/Window.h"
#include "res/ArchivesReady.h"
#include "support/MemorySource.h"

namespace {

std::vector<std::string> Names(const ExtrasGalleryRecord& r) {
    std::vector<std::string> out;
    for (int i = 0; i < r.count; ++i) out.emplace_back(r.pictures[i].name);
    return out;
}

TEST(ExtrasTables, GalleryRecordsAndTheirPictures) {
    ExtrasTables t;
    t.ParseGallery(
        "// the gallery\r\n"
        " count = 4 \r\n"
        "cg0 = 1 , ev_a , x , ev_b\r\n"
        "cg1=2,wide\r\n"
        "cg2=3,x\r\n"
        "// cg3=4,commented\r\n"
        "cg3=4,first\r\n"
        "cg3=5,second\r\n"
        "ev_b = 1, 10, 20, 30, 40, 5000\r\n"
        "wide=1,0,0,800\r\n");
    // Spaces around keys, values and fields are dropped, so " count = 4 " is read as 4 and "cg0 =
    // 1 , ev_a" yields the name "ev_a".
    ASSERT_EQ(t.GalleryCount(), 4);
    // First field dropped; "x" is a picture like any other.
    EXPECT_EQ(Names(*t.Gallery(0)), (std::vector<std::string>{"ev_a", "x", "ev_b"}));
    // ev_a has no line of its own, so it gets the defaults: zeros and a duration of 1000.
    const ExtrasPicture& a = t.Gallery(0)->pictures[0];
    EXPECT_EQ((std::vector<int>{a.kind, a.x, a.y, a.x2, a.y2, a.duration}),
              (std::vector<int>{0, 0, 0, 0, 0, 1000}))
        << "a picture without its own key";
    const ExtrasPicture& b = t.Gallery(0)->pictures[2];
    EXPECT_EQ((std::vector<int>{b.kind, b.x, b.y, b.x2, b.y2, b.duration}),
              (std::vector<int>{1, 10, 20, 30, 40, 5000}));
    // "wide=1,0,0,800" sets kind, x, y and x2; the duration is then 0, not the default 1000,
    // because the key exists.
    const ExtrasPicture& w = t.Gallery(1)->pictures[0];
    EXPECT_EQ((std::vector<int>{w.kind, w.x2, w.duration}), (std::vector<int>{1, 800, 0}))
        << "fields missing from a listed key read as 0";
    // Three lines mention cg3: the commented one is ignored, the next is used and the last is a
    // duplicate without effect.
    EXPECT_EQ(Names(*t.Gallery(3)), std::vector<std::string>{"first"}) << "the first key wins";
    EXPECT_EQ(t.Gallery(4), nullptr);
    EXPECT_EQ(t.Gallery(-1), nullptr);
}

TEST(ExtrasTables, RecordsStayInsideTheirFields) {
    std::string many = "count=2\r\ncg0=0";
    // 40 pictures are listed, but a record holds 30, so p29 is the last one kept.
    for (int i = 0; i < 40; ++i) many += ",p" + std::to_string(i);
    const std::string longName(40, 'n');
    // 16 characters of two bytes. A name field keeps at most 31 bytes, and cutting there would
    // split the last character, so 15 characters, 30 bytes, remain.
    const std::string sjisName = platform::Sjis("あいうえおかきくけこさしすせそた");  // 32 bytes
    many += "\r\ncg1=0," + longName + "," + sjisName + "\r\n";
    ExtrasTables t;
    t.ParseGallery(many);
    ASSERT_EQ(t.Gallery(0)->count, ExtrasGalleryRecord::kMaxPictures);
    EXPECT_STREQ(t.Gallery(0)->pictures[29].name, "p29");
    EXPECT_EQ(std::string(t.Gallery(1)->pictures[0].name), longName.substr(0, 31));
    EXPECT_EQ(std::string(t.Gallery(1)->pictures[1].name), sjisName.substr(0, 30))
        << "cut at a whole character";

    t.ParseReplay("count=1\r\nmem0=" + std::string(50, 's') + "," + std::string(30, 'f') + "\r\n");
    // The script field keeps 32 of the 50 letters and the flag 16 of the 30.
    EXPECT_EQ(std::string(t.Replay(0)->script), std::string(32, 's'));
    EXPECT_EQ(std::string(t.Replay(0)->flag), std::string(16, 'f'));

    // Counts beyond the screen's reach or below zero.
    t.ParseGallery("count=100000\r\n");
    EXPECT_EQ(t.GalleryCount(), ExtrasTables::kMaxGallery);
    EXPECT_EQ(t.Gallery(ExtrasTables::kMaxGallery), nullptr);
    EXPECT_EQ(t.Gallery(ExtrasTables::kMaxGallery - 1)->count, 0) << "an unlisted record is empty";
    // A negative count is taken as 0, so the bgm0 line that follows creates no track.
    t.ParseMusic("count=-3\r\nbgm0=01\r\n");
    EXPECT_EQ(t.TrackCount(), 0);
    EXPECT_EQ(t.Track(0), nullptr);
    t.ParseMusic("count=31\r\nbgm0=01\r\nbgm30=late\r\n");
    EXPECT_EQ(t.TrackCount(), ExtrasTables::kMaxTracks);
    EXPECT_STREQ(t.Track(0)->name, "01");
    // bgm30 is listed in the text, but with the count held at kMaxTracks the index 30 is already
    // out of range.
    EXPECT_EQ(t.Track(30), nullptr);
}

TEST(ExtrasTables, ReplayMarkers) {
    // Three leading signs give markers 1 to 3 and are removed from the script name. The diamond is
    // also a double-byte character but no marker, so it stays in the name; "x" checks a name
    // shorter than such a sign.
    const struct {
        const char* field;  // UTF-8
        int marker;
        const char* script;
    } cases[] = {
        {"plain", 0, "plain"},      {"□scene_a", 1, "scene_a"},  {"○scene_b", 2, "scene_b"},
        {"×scene_c", 3, "scene_c"}, {"◇scene_d", 0, "◇scene_d"}, {"x", 0, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ExtrasTables t;
        // The literals here are UTF-8 while the table works on Shift-JIS bytes, so the text is
        // converted first, and the expected script name likewise.
        t.ParseReplay(
            platform::Sjis(std::string("count=1\r\nmem0 = ") + c.field + " , g_FLAG\r\n"));
        ASSERT_EQ(t.ReplayCount(), 1);
        EXPECT_EQ(t.Replay(0)->Marker(), c.marker);
        EXPECT_EQ(std::string(t.Replay(0)->ScriptName()), platform::Sjis(c.script));
        EXPECT_STREQ(t.Replay(0)->flag, "g_FLAG");
    }
}

TEST(ExtrasTables, LoadFromTheScriptArchive) {
    platform::SetHeadless(true);
    SetArchivesReady(true);
    TextMemorySource src;
    src.members["extra_cg.csv"] = "count=1\r\ncg0=0,ev\r\n";
    src.members["extra_mem.csv"] = "count=1\nmem0=scene,g_F\n";
    ExtrasTables t;
    testing::internal::CaptureStderr();
    // One missing table makes the result 0, yet the other two are still filled, as the counts
    // below show.
    EXPECT_EQ(t.Load(src), 0) << "one table missing";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ERROR: extra_bgm.csvのサイズ取得が出来ませんでした。"), std::string::npos)
        << err;
    EXPECT_EQ(t.GalleryCount(), 1);
    EXPECT_EQ(t.ReplayCount(), 1);
    EXPECT_EQ(t.TrackCount(), 0);

    src.members["extra_bgm.csv"] = "count=1\r\nbgm0=01\r\n";
    // Loading again into the same object works once the third member exists.
    EXPECT_EQ(t.Load(src), 1);
    EXPECT_EQ(t.TrackCount(), 1);
    // Reset by hand, since there is no fixture here to restore the shared flag for later tests.
    SetArchivesReady(false);
}

}  // namespace
