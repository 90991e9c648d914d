/*
 * Encodes small movies of known colours, sizes and lengths, decodes them again and compares
 * pictures, times and sound with what went in. Each test writes its file into a folder of its own,
 * opens it with a decoder and then pulls frames with NextFrame or AdvanceTo and sound with
 * ReadAudio until these report the end. Damaged input is covered too: files that are no movie must
 * fail to open with a reason, and a cut one must still come to an end.
 */
#include "platform/MovieDecoder.h"

#include "kit/TestMovie.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own under the system's temporary directory and deletes it with
// its contents afterwards. The test's name is part of the folder name, so tests running in
// parallel processes do not overwrite each other's files.
class MovieDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velunar_movie_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// Channel-wise closeness: MPEG quantisation and YUV round trips move colours a little.
bool Near(std::uint32_t a, std::uint32_t b, int tol) {
    // Compares the three colour bytes at shifts 0, 8 and 16. The top byte gets no tolerance: it
    // must be zero in both values. With tol 24, a channel of 0xFF accepts 0xE7 (difference 24) but
    // not 0xE6.
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (std::abs(ca - cb) > tol) return false;
    }
    return (a >> 24) == 0 && (b >> 24) == 0;
}

const std::vector<std::uint32_t> kColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

TEST_F(MovieDecoderTest, DecodesEveryFrameWithItsColourSizeAndTiming) {
    const std::string file = Path("solid.mpg");
    // After the path come the frame count, width, height, the colours to cycle through, the frame
    // rate and whether to add sound.
    ASSERT_TRUE(testkit::EncodeTestMovie(file, 20, 800, 600, kColours, 25, true));

    platform::MovieDecoder dec;
    ASSERT_TRUE(dec.Open(file, 800, 600)) << dec.LastError();
    EXPECT_EQ(dec.Width(), 800);
    EXPECT_EQ(dec.Height(), 600);
    EXPECT_NEAR(dec.FrameRate(), 25.0, 0.01);
    EXPECT_EQ(dec.FramePeriodMs(), 40u);
    EXPECT_TRUE(dec.HasAudio());
    // 20 frames at 25 per second: 800 ms (the audio's last MP2 frame may reach a little further).
    EXPECT_GE(dec.DurationMs(), 780u);
    EXPECT_LE(dec.DurationMs(), 860u);
    // 800 x 600 is shown 1:1.
    EXPECT_EQ(dec.DestX(), 0);
    EXPECT_EQ(dec.DestY(), 0);
    EXPECT_EQ(dec.DestWidth(), 800);
    EXPECT_EQ(dec.DestHeight(), 600);

    int frames = 0;
    std::uint32_t lastMs = 0;
    while (dec.NextFrame()) {
        const auto& pic = dec.Picture();
        ASSERT_EQ(pic.size(), 800u * 600u);
        // The colours repeat every four frames: frame 6 takes entry 6 % 4 = 2, which is 0x0000FF.
        const std::uint32_t want = kColours[frames % kColours.size()];
        // Indices are row * 800 + column: both ends of the first row, row 400 column 300, and the
        // very last pixel. A wrong row length or a cropped edge would show up here.
        for (int idx : {0, 799, 400 * 800 + 300, 599 * 800 + 799})
            EXPECT_TRUE(Near(pic[idx], want, 24)) << "frame " << frames << " pixel " << idx << " = " << std::hex
                                                   << pic[idx] << " want " << want;
        // The first frame has no predecessor, and its time may equal the initial 0, so the strict
        // comparison starts with the second.
        if (frames > 0) {
            EXPECT_GT(dec.PictureTimeMs(), lastMs);
        }
        lastMs = dec.PictureTimeMs();
        ++frames;
    }
    EXPECT_EQ(frames, 20);
    EXPECT_TRUE(dec.VideoEnded());
    EXPECT_NEAR(static_cast<double>(lastMs), 760.0, 1.0);  // frame 19 at 19 * 40 ms
}

TEST_F(MovieDecoderTest, AudioComesOutAt44100StereoForTheMovieLength) {
    const std::string file = Path("tone.mpg");
    ASSERT_TRUE(testkit::EncodeTestMovie(file, 25, 64, 48, {0x808080}, 25, true));
    platform::MovieDecoder dec;
    ASSERT_TRUE(dec.Open(file, 800, 600)) << dec.LastError();
    std::vector<std::int16_t> pcm;
    int total = 0;
    // The result counts stereo pairs, while pcm holds single samples and keeps the earlier chunks.
    // That is why its size must be twice the total. The loop ends at the first read that yields
    // nothing.
    for (int got; (got = dec.ReadAudio(pcm, 1000)) > 0;) total += got;
    EXPECT_TRUE(dec.AudioEnded());
    EXPECT_EQ(pcm.size(), static_cast<std::size_t>(total) * 2);
    // One second of tone, padded up to whole MP2 frames (1152 samples) and
    // shifted by the codec's delay: within two frames of 44100.
    EXPECT_GE(total, 44100 - 2 * 1152);
    EXPECT_LE(total, 44100 + 2 * 1152);
    // A real tone, not silence: the peak is near the encoded amplitude of 8000.
    int peak = 0;
    for (std::int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 6000);
    EXPECT_LT(peak, 10000);
    // Reading audio first leaves the video intact (its packets were queued).
    int frames = 0;
    while (dec.NextFrame()) ++frames;
    EXPECT_EQ(frames, 25);
}

TEST_F(MovieDecoderTest, OtherSizesAreScaledToFitWithTheirAspectKept) {
    struct Case {
        int w, h;
        int dx, dy, dw, dh;
    };
    // The expected scale is the smaller of 800 / w and 600 / h. For 320 x 120 that is min(2.5, 5)
    // = 2.5, giving 800 x 300 with (600 - 300) / 2 = 150 rows above. For 240 x 360 it is 600 /
    // 360, giving 400 x 600 with 200 columns at each side.
    const Case cases[] = {
        {640, 480, 0, 0, 800, 600},    // same aspect: fills the window
        {320, 120, 0, 150, 800, 300},  // wide: bars above and below
        {240, 360, 200, 0, 400, 600},  // tall: bars left and right
    };
    for (const Case& c : cases) {
        // Every case reuses this file name; the decoder is local to the loop body, so the previous
        // one is gone before the file is written again.
        const std::string file = Path("size.mpg");
        ASSERT_TRUE(testkit::EncodeTestMovie(file, 3, c.w, c.h, {0xFFFFFF}, 25, false));
        platform::MovieDecoder dec;
        ASSERT_TRUE(dec.Open(file, 800, 600)) << dec.LastError();
        EXPECT_FALSE(dec.HasAudio());
        EXPECT_EQ(dec.DestX(), c.dx) << c.w << "x" << c.h;
        EXPECT_EQ(dec.DestY(), c.dy) << c.w << "x" << c.h;
        EXPECT_EQ(dec.DestWidth(), c.dw) << c.w << "x" << c.h;
        EXPECT_EQ(dec.DestHeight(), c.dh) << c.w << "x" << c.h;
        ASSERT_TRUE(dec.NextFrame());
        const auto& pic = dec.Picture();
        // Inside the movie white, in the bars black.
        EXPECT_TRUE(Near(pic[(c.dy + c.dh / 2) * 800 + c.dx + c.dw / 2], 0xFFFFFF, 24));
        if (c.dy > 0) {
            // Samples the middle of the top bar, row 75 for the wide case. Bars must be exactly
            // black, with no tolerance as for the movie area.
            EXPECT_EQ(pic[(c.dy / 2) * 800 + 400], 0u);
        }
        if (c.dx > 0) {
            EXPECT_EQ(pic[300 * 800 + c.dx / 2], 0u);
        }
    }
}

TEST_F(MovieDecoderTest, AdvanceToShowsTheLastDueFrame) {
    const std::string file = Path("advance.mpg");
    // Two colours alternate, so even frames are red and odd ones blue.
    ASSERT_TRUE(testkit::EncodeTestMovie(file, 10, 64, 48, {0xFF0000, 0x0000FF}, 25, false));
    platform::MovieDecoder dec;
    ASSERT_TRUE(dec.Open(file, 64, 48)) << dec.LastError();
    EXPECT_TRUE(dec.AdvanceTo(0));  // the first frame at once
    EXPECT_EQ(dec.FramesShown(), 1);
    EXPECT_FALSE(dec.AdvanceTo(39));  // frame 1 is due at 40 ms
    EXPECT_TRUE(dec.AdvanceTo(125));  // frames 1..3 due; frame 3 (blue) shown
    EXPECT_EQ(dec.PictureTimeMs(), 120u);
    EXPECT_TRUE(Near(dec.Picture()[0], 0x0000FF, 24));
    // Far past the end, the last of the ten frames is shown: frame 9 at 9 * 40 = 360 ms. The
    // result tells whether the picture changed, so the later call at 200000 returns false.
    EXPECT_TRUE(dec.AdvanceTo(100000));
    EXPECT_EQ(dec.PictureTimeMs(), 360u);
    EXPECT_TRUE(dec.VideoEnded());
    EXPECT_FALSE(dec.AdvanceTo(200000));
}

TEST_F(MovieDecoderTest, MissingAndGarbageFilesFailToOpenWithAReason) {
    platform::MovieDecoder dec;
    EXPECT_FALSE(dec.Open(Path("absent.mpg")));
    EXPECT_NE(dec.LastError().find("not found"), std::string::npos) << dec.LastError();
    EXPECT_FALSE(dec.IsOpen());

    // An empty file, a run of one repeated byte, and a bare 12-byte RIFF/AVI header. The header
    // needs its explicit length, as the string would otherwise stop at the first zero byte.
    for (const std::string& content : {std::string(), std::string(5000, '\x5a'), std::string("RIFF\0\0\0\0AVI ", 12)}) {
        const std::string file = Path("garbage.mpg");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Open reads it.
        std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        EXPECT_FALSE(dec.Open(file)) << "content of " << content.size() << " bytes";
        EXPECT_FALSE(dec.LastError().empty());
        EXPECT_FALSE(dec.NextFrame());
        std::vector<std::int16_t> pcm;
        EXPECT_EQ(dec.ReadAudio(pcm, 100), 0);
    }
}

TEST_F(MovieDecoderTest, TruncatedMovieDecodesWhatItHoldsAndEnds) {
    const std::string file = Path("whole.mpg");
    ASSERT_TRUE(
        testkit::EncodeTestMovie(file, 30, 160, 120, {0xFF0000, 0x00FF00, 0x0000FF}, 25, true));
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guarantees room for the damage below: more than 4000 bytes leave a half of at least 2000,
    // and the 500 bytes written from its middle then end inside it.
    ASSERT_GT(bytes.size(), 4000u);
    // Cut in the middle, and also corrupt a stretch of the remainder.
    std::string cut = bytes.substr(0, bytes.size() / 2);
    // The pattern depends only on the position, so a given file is damaged the same way on each
    // run.
    for (std::size_t i = cut.size() / 2; i < cut.size() / 2 + 500; ++i) cut[i] = static_cast<char>(i * 37);
    const std::string broken = Path("broken.mpg");
    std::ofstream(broken, std::ios::binary).write(cut.data(), static_cast<std::streamsize>(cut.size()));

    platform::MovieDecoder dec;
    ASSERT_TRUE(dec.Open(broken)) << dec.LastError();
    // The limit of 1000 in the loop turns a decoder that never ends into a failed check instead of
    // a hang.
    int frames = 0;
    while (dec.NextFrame() && frames < 1000) ++frames;
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 30);
    EXPECT_TRUE(dec.VideoEnded());
    std::vector<std::int16_t> pcm;
    // Counts the reads that returned sound; reaching 1000 stops the loop and fails the check after
    // it.
    int guard = 0;
    while (dec.ReadAudio(pcm, 4096) > 0 && ++guard < 1000) {
    }
    EXPECT_LT(guard, 1000);
    EXPECT_TRUE(dec.AudioEnded());
}

}  // namespace
