/*
 * Checks the sound path from encoded bytes to mixed samples. The decoders and header parsers are
 * tested alone first, then CSoundBuffer in its static and streaming forms. Inputs are made at run
 * time by encoding sine waves, so their lengths are known; for Ogg streams the expected samples
 * come from a separate decode of the same bytes. The fixture opens the audio device in manual
 * mode, so sound advances when a test pulls it with Mix or Frame. Recording tests put timers and
 * audio on a virtual clock, while one test runs the refill against the real clock.
 */
#include "sound/SoundBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/ErrorLog.h"
#include "platform/AudioDevice.h"
#include "kit/AudioEncoders.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "sound/Mp3.h"
#include "sound/OggVorbis.h"
#include "sound/SoundManager.h"
#include "sound/WaveFile.h"
#include "sound/SoundTestData.h"

namespace {

using namespace soundtest;

// Copies instead of casting the pointer, which avoids alignment and aliasing trouble. A last odd
// byte is dropped by the division. The bytes are taken in the machine's own order, so a
// little-endian host is assumed for WAVE data.
std::vector<std::int16_t> AsSamples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// ---------------------------------------------------------------------------
// Decoders

TEST(OggVorbisDecoder, DecodesTheExactLengthInEveryFormat) {
    struct Case {
        int channels, rate;
        std::size_t frames;
    } cases[] = {{2, 44100, 22050}, {1, 22050, 5000}, {2, 48000, 12345}};
    for (const Case& c : cases) {
        auto ogg = Ogg(Sine(c.frames, c.channels, c.rate), c.channels, c.rate);
        ASSERT_FALSE(ogg.empty());
        COggVorbis dec;
        ASSERT_TRUE(dec.Open(ogg.data(), ogg.size(), false));
        EXPECT_EQ(dec.Format().channels, c.channels);
        EXPECT_EQ(dec.Format().rate, c.rate);
        // Two bytes per sample: the first case gives 22050 * 2 * 2 = 88200 bytes.
        EXPECT_EQ(dec.TotalBytes(), c.frames * c.channels * 2);
        std::vector<std::uint8_t> pcm;
        ASSERT_TRUE(dec.DecodeAll(pcm, 1 << 24));
        EXPECT_EQ(pcm.size(), c.frames * c.channels * 2) << c.rate;
    }
}

TEST(OggVorbisDecoder, LoopingReadWrapsWithoutGapAndPlainReadEndsInSilence) {
    auto ogg = Ogg(Sine(10000, 2, 44100), 2, 44100);
    COggVorbis dec;
    ASSERT_TRUE(dec.Open(ogg.data(), ogg.size(), true));
    std::vector<std::uint8_t> whole;
    ASSERT_TRUE(dec.DecodeAll(whole, 1 << 24));
    // DecodeAll has used up the source, so the reads below must start from the beginning again.
    dec.Rewind();

    // Odd request sizes exercise the carry.
    std::vector<std::uint8_t> looped;
    std::uint8_t chunk[3000];
    // One pass is 40000 bytes, so the first join falls 1000 bytes into the fourteenth chunk. The
    // loop goes on past the second join as well.
    while (looped.size() < whole.size() * 2 + 5000) {
        int r = dec.Read(chunk, sizeof chunk, 1);
        ASSERT_NE(r, 99);
        looped.insert(looped.end(), chunk, chunk + sizeof chunk);
    }
    for (std::size_t i = 0; i < whole.size() * 2 + 5000; ++i)
        ASSERT_EQ(looped[i], whole[i % whole.size()]) << "byte " << i;

    dec.Rewind();
    // The filler is neither zero nor silence, so zeros after the end prove that Read wrote them
    // itself.
    std::vector<std::uint8_t> once(whole.size() + 4000, 0xAA);
    EXPECT_EQ(dec.Read(once.data(), static_cast<std::uint32_t>(once.size()), 0), 99);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), once.begin()));
    EXPECT_TRUE(
        std::all_of(once.begin() + whole.size(), once.end(), [](auto b) { return b == 0; }));
}

TEST(OggVorbisDecoder, RefusesWhatIsNotOgg) {
    COggVorbis dec;
    std::vector<std::uint8_t> junk(500, 0x41);
    EXPECT_FALSE(dec.Open(junk.data(), junk.size(), false));
    std::memcpy(junk.data(), "OggS", 4);  // right magic, nothing behind it
    EXPECT_FALSE(dec.Open(junk.data(), junk.size(), false));
    EXPECT_FALSE(dec.IsOpen());
}

TEST(MpegDecoder, DecodesGaplessToTheEncodedLength) {
    // One second of stereo. An MP3 encoder adds delay and padding around the sound, so getting
    // exactly 44100 frames back shows that the decoder trims both.
    auto mp3 = Mp3(Sine(44100, 2, 44100), 2, 44100);
    ASSERT_GT(mp3.size(), 1000u);
    MpegFrameInfo info;
    ASSERT_EQ(MpegTest(mp3.data(), mp3.size(), info), kMpegOk);
    EXPECT_EQ(info.layer, 3);
    EXPECT_EQ(info.rate, 44100);
    std::vector<std::uint8_t> pcm;
    platform::AudioFormat f;
    // Passes just the range that MpegTest found, which leaves out tags before the first frame and
    // after the last.
    ASSERT_EQ(DecodeWholeMpeg(mp3.data() + info.start, info.end - info.start, pcm, f), 0);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.rate, 44100);
    EXPECT_EQ(pcm.size(), 44100u * 4);
}

std::vector<std::uint8_t> Header(std::initializer_list<int> bytes, std::size_t size) {
    // The filler 0x55 can't be mistaken for the 0xFF that begins a frame sync. The size must be at
    // least the number of header bytes, as the copy below doesn't check it.
    std::vector<std::uint8_t> v(size, 0x55);
    std::size_t i = 0;
    for (int b : bytes) v[i++] = static_cast<std::uint8_t>(b);
    return v;
}

TEST(MpegTest, ChecksHeaderTagsAndLength) {
    MpegFrameInfo info;
    // The temporary vector lives until the end of the full expression, so its data pointer stays
    // valid during the call. The cases that follow spoil one header field at a time: the sync, the
    // version, the layer, the bit rate and the sample rate.
    EXPECT_EQ(MpegTest(Header({0xFF, 0xFB, 0x90, 0x64}, 128).data(), 128, info), kMpegTooShort);
    EXPECT_EQ(MpegTest(Header({0xFE, 0xFB, 0x90, 0x64}, 400).data(), 400, info), kMpegNoSync);
    EXPECT_EQ(MpegTest(Header({0xFF, 0xF3, 0x90, 0x64}, 400).data(), 400, info), kMpegNotMpeg1);
    EXPECT_EQ(MpegTest(Header({0xFF, 0xF9, 0x90, 0x64}, 400).data(), 400, info), kMpegBadHeader);
    EXPECT_EQ(MpegTest(Header({0xFF, 0xFB, 0x00, 0x64}, 400).data(), 400, info), kMpegBadHeader);
    EXPECT_EQ(MpegTest(Header({0xFF, 0xFB, 0x9C, 0x64}, 400).data(), 400, info), kMpegBadHeader);

    auto ok = Header({0xFF, 0xFB, 0x90, 0xC4}, 400);
    ASSERT_EQ(MpegTest(ok.data(), ok.size(), info), kMpegOk);
    EXPECT_EQ(info.layer, 3);
    EXPECT_EQ(info.bitrate, 128);
    EXPECT_EQ(info.rate, 44100);
    EXPECT_EQ(info.channels, 1);
    // A Layer III frame takes 144 * bitrate / rate bytes: 144 * 128000 / 44100 is 417.9, cut to
    // 417.
    EXPECT_EQ(info.blockSize, 417);
    EXPECT_EQ(info.end, 400u);
    // An ID3v1 tag fills the last 128 bytes, so the audio must end at 400 - 128 = 272.
    std::memcpy(ok.data() + 400 - 128, "TAG", 3);
    ASSERT_EQ(MpegTest(ok.data(), ok.size(), info), kMpegOk);
    EXPECT_EQ(info.end, 272u);

    // ID3v2 of 10 + 100 bytes (synchsafe 0x64) then the frame.
    auto tagged = Header({'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0x64}, 400);
    tagged[110] = 0xFF;
    tagged[111] = 0xFB;
    tagged[112] = 0x90;
    tagged[113] = 0x64;
    ASSERT_EQ(MpegTest(tagged.data(), tagged.size(), info), kMpegOk);
    EXPECT_EQ(info.start, 110u);
    EXPECT_EQ(info.channels, 2);
    // A tag reaching to within 128 bytes of the end.
    tagged[9] = 0x7F;
    // Synchsafe bytes carry seven bits each, so 0x01 0x7F is 128 + 127 = 255. The audio would then
    // start at 265, where the filler is found in place of a sync; the length check itself has
    // passed.
    tagged[8] = 0x01;  // 10 + 255 bytes: 135 left, still enough
    EXPECT_EQ(MpegTest(tagged.data(), tagged.size(), info), kMpegNoSync);
    // 2 * 128 + 127 = 383, which puts the start at 393 and leaves 7 bytes.
    tagged[8] = 0x02;  // 10 + 383 bytes
    EXPECT_EQ(MpegTest(tagged.data(), tagged.size(), info), kMpegId3TooLong);
    tagged[6] = 0x7F;  // far past the end
    EXPECT_EQ(MpegTest(tagged.data(), tagged.size(), info), kMpegId3TooLong);
}

TEST(WaveFile, WalksChunksAndCutsOversizedOnes) {
    auto wav = PcmWave(Sine(100, 2, 44100), 2, 44100, true);
    WaveInfo w;
    ASSERT_EQ(ParseWave(wav.data(), wav.size(), w), kWaveOk);
    EXPECT_EQ(w.dataSize, 400u);
    EXPECT_EQ(w.channels, 2);
    EXPECT_FALSE(w.truncated);
    // The data chunk claims far more than the file holds.
    auto big = wav;
    std::uint32_t huge = 0x7FFFFFF0;
    // The size field is located from the end, just before the 400 bytes of samples, so the
    // position holds whatever chunks stand before the data.
    std::memcpy(big.data() + big.size() - 400 - 4, &huge, 4);
    ASSERT_EQ(ParseWave(big.data(), big.size(), w), kWaveOk);
    EXPECT_EQ(w.dataSize, 400u);
    EXPECT_TRUE(w.truncated);
    // The RIFF size claims less than the file: chunks after it are not seen.
    auto cut = wav;
    // 4 bytes for "WAVE" and 24 for the fmt chunk with its header. The walk ends right there, and
    // the data chunk behind it counts as absent.
    std::uint32_t small = 4 + 24;
    std::memcpy(cut.data() + 4, &small, 4);
    EXPECT_EQ(ParseWave(cut.data(), cut.size(), w), kWaveNoData);
}

// ---------------------------------------------------------------------------
// Buffers

class SoundBufferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // In manual mode the samples move when a test asks for them. A failed assertion here makes
        // GoogleTest skip the test body.
        ASSERT_TRUE(platform::AudioOpenManual());
        ASSERT_EQ(m_Manager.Initialise(nullptr), 0);
    }
    void TearDown() override {
        // A test that fails half way returns before StopRecording, so the recording is closed
        // here. The clock setting lives outside the fixture and would otherwise carry over into
        // the next test.
        if (m_Recording) platform::AudioStopRecording();
        platform::SetVirtualClock(false);
    }
    int Static(CSoundBuffer& b, const std::vector<std::uint8_t>& bytes) {
        return b.CreateStaticSoundBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    int Stream(CSoundBuffer& b, const std::vector<std::uint8_t>& bytes) {
        return b.CreateStreamSoundBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    std::vector<std::int16_t> Mix(int frames) {
        // The output is interleaved stereo: frame n sits at indexes 2n and 2n + 1. Tests that
        // compare with source samples count in this way.
        std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
        platform::AudioMix(out.data(), frames);
        return out;
    }
    // Virtual-clock frames with the mix recorded; returns the samples.
    void StartRecording() {
        m_Path = ::testing::TempDir() + "velunar_sound_test.wav";
        ASSERT_TRUE(platform::AudioStartRecording(m_Path));
        m_Recording = true;
        platform::SetVirtualClock(true);
    }
    void Frame() {
        // The time is taken before the clock moves, and the mix is then pulled for exactly the
        // milliseconds that passed. This keeps the refill timer and the play position in step.
        std::uint32_t before = platform::NowMs();
        platform::AdvanceFrame();
        platform::AudioPump(platform::NowMs() - before);
    }
    std::vector<std::int16_t> StopRecording() {
        // The recording must be closed before the file is read. Clearing the flag keeps TearDown
        // from stopping it a second time.
        platform::AudioStopRecording();
        m_Recording = false;
        std::vector<std::uint8_t> file;
        // EXPECT is used because ASSERT needs a function returning void. A file shorter than its
        // 44-byte header gives an empty result.
        EXPECT_TRUE(platform::ReadWholeFile(m_Path, file));
        EXPECT_TRUE(platform::RemoveFile(m_Path));
        if (file.size() < 44) return {};
        return AsSamples(std::vector<std::uint8_t>(file.begin() + 44, file.end()));
    }

    // The test bodies hold their buffers as locals, so these are destroyed before the manager goes
    // away with the fixture.
    CSoundManager m_Manager;
    std::string m_Path;
    bool m_Recording = false;
};

TEST_F(SoundBufferTest, StaticBuffersFromEveryKindOfFile) {
    auto pcm = Sine(4410, 2, 44100);
    std::vector<std::uint8_t> ima, ms;
    // The flag picks the ADPCM variant: false writes IMA, true writes Microsoft.
    ASSERT_TRUE(testkit::EncodeAdpcmWave(pcm.data(), 4410, 2, 44100, false, ima));
    ASSERT_TRUE(testkit::EncodeAdpcmWave(pcm.data(), 4410, 2, 44100, true, ms));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t bytesOut;
        int rate, channels;
        std::uint32_t padding = 0;  // ADPCM may end in part of a block of silence
    } cases[] = {
        {"pcm", PcmWave(pcm, 2, 44100, true), 4410 * 4, 44100, 2},
        {"pcm mono 22k", PcmWave(Sine(2205, 1, 22050), 1, 22050), 2205 * 2, 22050, 1},
        {"ogg", Ogg(pcm, 2, 44100), 4410 * 4, 44100, 2},
        {"mp3", Mp3(Sine(44100, 2, 44100), 2, 44100), 44100 * 4, 44100, 2},
        {"ima adpcm", ima, 4410 * 4, 44100, 2, 2048 * 4},
        {"ms adpcm", ms, 4410 * 4, 44100, 2, 2048 * 4},
    };
    for (auto& c : cases) {
        CSoundBuffer b;
        ASSERT_EQ(Static(b, c.bytes), 0) << c.what;
        EXPECT_EQ(b.Kind(), 1);
        // ADPCM is stored in whole blocks, so its decoded length is checked as a range. For the
        // other formats the padding is 0 and both bounds meet, for example at 4410 * 4 = 17640.
        EXPECT_GE(b.BufferBytes(), c.bytesOut) << c.what;
        EXPECT_LE(b.BufferBytes(), c.bytesOut + c.padding) << c.what;
        ASSERT_NE(b.Format(), nullptr);
        EXPECT_EQ(b.Format()->rate, c.rate) << c.what;
        EXPECT_EQ(b.Format()->channels, c.channels) << c.what;
    }
}

TEST_F(SoundBufferTest, DamagedFilesAreRefusedWithTheirCodes) {
    // The header is 44 bytes here, and the edits below rely on its layout: the fmt id at 12, the
    // format tag at 20, the bits per sample at 34, the data id at 36 and its size at 40.
    auto wav = PcmWave(Sine(100, 2, 44100), 2, 44100);
    auto noFmt = wav;
    std::memcpy(noFmt.data() + 12, "fmx ", 4);
    auto noData = wav;
    std::memcpy(noData.data() + 36, "dat ", 4);
    auto bits24 = wav;
    bits24[34] = 24;
    auto tag = wav;
    tag[20] = 0x34;  // an unknown format tag
    std::vector<std::uint8_t> tiny(100, 0x20);
    auto ogg = Ogg(Sine(20000, 2, 44100), 2, 44100);
    // An Ogg file cut this short can't be opened as Ogg and ends up in the MPEG check, so the
    // codes expected for it are MPEG ones: too short at 60 bytes, no sync at 200.
    std::vector<std::uint8_t> oggHead(ogg.begin(), ogg.begin() + 60);
    std::vector<std::uint8_t> oggHead200(ogg.begin(), ogg.begin() + 200);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int code;
    } cases[] = {
        {"empty", {}, kSbNoMemoryFile},
        {"no fmt", noFmt, kSbNoFmt},
        {"no data", noData, kSbNoData},
        {"24-bit pcm", bits24, kSbUnsupportedWave},
        {"unknown tag", tag, kSbUnsupportedWave},
        {"100 bytes", tiny, kMpegTooShort},
        {"ogg cut to 60 bytes", oggHead, kMpegTooShort},
        {"ogg cut to 200 bytes", oggHead200, kMpegNoSync},
    };
    for (auto& c : cases) {
        CSoundBuffer b;
        EXPECT_EQ(Static(b, c.bytes), c.code) << c.what;
        // A refused file leaves the object empty: kind 0, and Play answers 1 as it does on a
        // buffer that was never created.
        EXPECT_EQ(b.Kind(), 0);
        EXPECT_EQ(b.Play(0), 1) << c.what;
    }
    // The log keeps the message of the last case, the Ogg file cut to 200 bytes, so adding or
    // moving cases changes what is expected here.
    EXPECT_STREQ(ErrorLog().LastMessage(),
                 "CSoundBuffer::CreateStaticSoundBuffer : Waveファイルでない");
}

TEST_F(SoundBufferTest, TruncatedCompressedFilesPlayWhatIsThereAndNeverOverread) {
    auto ogg = Ogg(Sine(44100, 2, 44100), 2, 44100);
    auto mp3 = Mp3(Sine(44100, 2, 44100), 2, 44100);
    auto wav = PcmWave(Sine(1000, 2, 44100), 2, 44100);
    for (auto* full : {&ogg, &mp3, &wav}) {
        // Cuts in the middle, just before the end, and soon after the headers.
        for (std::size_t keep : {full->size() / 2, full->size() - 7, std::size_t{300}}) {
            // An exact-size heap copy so that a read past the end is caught by sanitizers.
            std::vector<std::uint8_t> cut(full->begin(), full->begin() + keep);
            CSoundBuffer s, t;
            // Either refused, or what decodes is no longer than the whole file.
            if (Static(s, cut) == 0) {
                // The longest source is one second of 16-bit stereo, 176400 bytes, which bounds
                // the result for the whole set.
                EXPECT_LE(s.BufferBytes(), 44100u * 4);
            } else {
                EXPECT_EQ(s.Play(0), 1);
            }
            if (Stream(t, cut) == 0) {
                EXPECT_EQ(t.Play(1), 0);
                t.Stop();
            }
        }
    }
    // A PCM WAVE whose data size claims more than the file holds plays what it has.
    auto big = wav;
    std::uint32_t huge = 0x7FFFFFF0;
    // Offset 40 is the size field of the data chunk. The 1000 frames present make 4000 bytes, and
    // that is what the buffer must report.
    std::memcpy(big.data() + 40, &huge, 4);
    CSoundBuffer b;
    ASSERT_EQ(Static(b, big), 0);
    EXPECT_EQ(b.BufferBytes(), 4000u);
}

TEST_F(SoundBufferTest, StreamingCreationAcceptsOggWaveAndMp3) {
    CSoundBuffer b;
    // The same object is created again several times with no Release between, so creation must
    // also replace what the buffer held before.
    ASSERT_EQ(Stream(b, Ogg(Sine(22050, 1, 22050), 1, 22050)), 0);
    EXPECT_EQ(b.Kind(), 2);
    EXPECT_EQ(b.BufferBytes(), 22050u * 2);  // one second of the source format
    ASSERT_EQ(Stream(b, PcmWave(Sine(1000, 2, 44100), 2, 44100)), 0);
    // The ring has one second of the format whatever the source length: 176400 bytes, although
    // 1000 frames fill just 4000.
    EXPECT_EQ(b.BufferBytes(), 44100u * 4);
    // An MP3 far shorter than its PCM reserve (32 chunks of 10 frames) streams too.
    EXPECT_EQ(Stream(b, Mp3(Sine(44100, 2, 44100), 2, 44100)), 0);
    EXPECT_EQ(b.Kind(), 2);
    std::vector<std::uint8_t> junk(1000, 0x11);
    // The static path reports an MPEG code for bytes it can't identify, while the streaming path
    // has a code of its own.
    EXPECT_EQ(Stream(b, junk), kSbStreamNoDecoder);
    auto noData = PcmWave(Sine(100, 2, 44100), 2, 44100);
    std::memcpy(noData.data() + 36, "dat ", 4);
    EXPECT_EQ(Stream(b, noData), kSbNoData);
    EXPECT_EQ(Stream(b, {}), kSbNoMemoryFile);
}

TEST_F(SoundBufferTest, LongMp3StreamsAndLoopsGapless) {
    // 40 s at the highest bit rate is just above the 32-chunk reserve.
    auto pcm = Sine(44100 * 40, 2, 44100, 441);
    auto mp3 = Mp3(pcm, 2, 44100, 0.0);
    // A chunk is 10 frames of 1152 samples at 4 bytes, 46080 bytes, so 32 chunks come to 1474560.
    // The file must be larger than that, or the test would fall into the same case as the short
    // MP3 below.
    ASSERT_GT(mp3.size(), 32u * 46080u);
    CMp3 dec;
    ASSERT_EQ(dec.Open(mp3.data(), mp3.size()), 0);
    EXPECT_EQ(dec.ChunkBytes(), 46080u);
    // 40 seconds of PCM and 8000 bytes more, so that a read crosses the end by 2000 frames.
    std::vector<std::uint8_t> all(44100u * 4 * 40 + 8000);
    // Without loop: exactly the encoded length, then silence and 99.
    EXPECT_EQ(dec.CopyPcm(all.data(), static_cast<std::uint32_t>(all.size()), 0), 99);
    EXPECT_TRUE(std::all_of(all.end() - 8000, all.end(), [](auto b) { return b == 0; }));
    // Something must still sound in the 100 bytes before the expected end. Together with the check
    // above this pins the end from both sides, so an early stop would show too.
    EXPECT_FALSE(std::all_of(all.end() - 8100, all.end() - 8000, [](auto b) { return b == 0; }));
    // With loop: the first samples follow the last ones directly.
    dec.Rewind();
    std::vector<std::uint8_t> looped(all.size());
    EXPECT_EQ(dec.CopyPcm(looped.data(), static_cast<std::uint32_t>(looped.size()), 1), 0);
    EXPECT_TRUE(std::equal(looped.begin(), looped.end() - 8000, all.begin()));
    // The extra 8000 bytes now hold the start of the sound instead of silence.
    EXPECT_TRUE(std::equal(looped.end() - 8000, looped.end(), all.begin()));

    CSoundBuffer b;
    EXPECT_EQ(Stream(b, mp3), 0);
}

TEST_F(SoundBufferTest, ShortMp3StreamsAndLoopsWithinOneReserve) {
    // One second of sound: the reserve of 32 chunks holds it many times over.
    auto mp3 = Mp3(Sine(44100, 2, 44100, 441), 2, 44100, 0.0);
    ASSERT_LT(mp3.size(), 32u * 46080u);
    CMp3 dec;
    ASSERT_EQ(dec.Open(mp3.data(), mp3.size()), 0);
    std::vector<std::uint8_t> once(44100u * 4 * 3);
    EXPECT_EQ(dec.CopyPcm(once.data(), static_cast<std::uint32_t>(once.size()), 0), 99);
    // The decoded length: what is not silence at the end of the three seconds.
    std::size_t length = once.size();
    while (length > 0 && once[length - 1] == 0) --length;
    // The backward scan may stop inside a frame whose last bytes are zero, so the length is
    // rounded up to whole 4-byte frames: 176398 becomes 176400.
    length = (length + 3) / 4 * 4;
    // A rough check that the scan measured the sound itself, between 0.9 and 1.2 seconds, before
    // the loop test relies on it.
    ASSERT_GT(length, 44100u * 4 * 9 / 10);
    ASSERT_LT(length, 44100u * 4 * 12 / 10);
    dec.Rewind();
    std::vector<std::uint8_t> looped(length * 3);
    EXPECT_EQ(dec.CopyPcm(looped.data(), static_cast<std::uint32_t>(looped.size()), 1), 0);
    // A gap or a missing frame at either join would shift the passes after it, and the comparison
    // at multiples of the length would fail.
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(std::equal(looped.begin() + k * length, looped.begin() + (k + 1) * length, once.begin()))
            << "pass " << k;
}

TEST_F(SoundBufferTest, VolumeMutePlayPauseStop) {
    CSoundBuffer b;
    EXPECT_EQ(b.Play(0), 1);
    EXPECT_EQ(b.Pause(), 1);
    auto pcm = Sine(4410, 2, 44100);
    ASSERT_EQ(Static(b, PcmWave(pcm, 2, 44100)), 0);

    // Volume runs from -10000 to 0. A value outside is refused with 1 and leaves the old volume in
    // place, here still 0.
    EXPECT_EQ(b.SetVolume(1), 1);
    EXPECT_EQ(b.SetVolume(-10001), 1);
    EXPECT_EQ(b.Volume(), 0);
    EXPECT_EQ(b.SetVolume(-500), 0);
    EXPECT_EQ(b.DeviceVolume(), -500);
    b.SetMute(1);
    EXPECT_EQ(b.DeviceVolume(), -10000);
    // While muted, the new volume is stored but doesn't reach the device. Unmuting then applies
    // -700, not the -500 that was set before the mute.
    b.SetVolume(-700);
    EXPECT_EQ(b.DeviceVolume(), -10000);
    b.SetMute(0);
    EXPECT_EQ(b.DeviceVolume(), -700);
    // Back to full volume, so that the mixed samples equal the source samples below.
    b.SetVolume(0);

    ASSERT_EQ(b.Play(0), 0);
    // 2 means that the buffer is already playing.
    EXPECT_EQ(b.Play(0), 2);
    EXPECT_TRUE(b.IsPlaying());
    auto out = Mix(1000);
    EXPECT_EQ(out[0], pcm[0]);
    EXPECT_EQ(b.Pause(), 0);
    EXPECT_FALSE(b.IsPlaying());
    // Resumes where it paused.
    ASSERT_EQ(b.Play(0), 0);
    out = Mix(1);
    // 1000 frames were mixed before the pause, so playback goes on at frame 1000, which is sample
    // 2000 in interleaved stereo.
    EXPECT_EQ(out[0], pcm[2000]);
    EXPECT_EQ(out[1], pcm[2001]);
    // Stop, then Play starts at the beginning.
    b.Stop();
    EXPECT_FALSE(b.IsPlaying());
    ASSERT_EQ(b.Play(0), 0);
    out = Mix(1);
    EXPECT_EQ(out[0], pcm[0]);
    // A one-shot static buffer ends by itself.
    Mix(5000);
    EXPECT_FALSE(b.IsPlaying());
}

TEST_F(SoundBufferTest, RefillResultCodes) {
    CSoundBuffer b;
    EXPECT_EQ(b.ReadStream(), kSbNoBuffer);
    // Four seconds of sound, far more than the one-second ring, so the source can't be at its end
    // when the refill below is expected to succeed.
    ASSERT_EQ(Stream(b, Ogg(Sine(88200 * 2, 2, 44100), 2, 44100)), 0);
    EXPECT_EQ(b.ReadStream(), kSbCursorsAtZero);  // stopped at the start
    ASSERT_EQ(b.Play(0), 0);
    // Moves the play position off zero by a tenth of a second, which gives the refill room to
    // write.
    Mix(4410);
    EXPECT_EQ(b.ReadStream(), 1);
    b.Pause();
    EXPECT_EQ(b.ReadStream(), kSbPaused);
}

TEST_F(SoundBufferTest, StreamWithoutLoopStopsItselfAfterItsEnd) {
    const std::size_t frames = 26460;  // 0.6 s
    auto ogg = Ogg(Sine(frames, 2, 44100), 2, 44100);
    // Vorbis is lossy, so the output can't be compared with the sine itself. A second decoder run
    // over the same bytes gives the samples to expect.
    COggVorbis ref;
    ASSERT_TRUE(ref.Open(ogg.data(), ogg.size(), false));
    std::vector<std::uint8_t> decoded;
    ASSERT_TRUE(ref.DecodeAll(decoded, 1 << 24));
    auto expect = AsSamples(decoded);

    StartRecording();
    CSoundBuffer b;
    // Created through the manager and not through the Stream helper, because the registration
    // count is part of this test.
    ASSERT_EQ(m_Manager.CreateBuffer(&b, ogg.data(), static_cast<std::uint32_t>(ogg.size()),
                                     kSoundStream),
              0);
    EXPECT_EQ(m_Manager.RegisteredCount(), 1);
    std::uint32_t start = platform::NowMs();
    ASSERT_EQ(b.Play(0), 0);
    std::uint32_t stoppedAt = 0;
    // stoppedAt also serves as the stop flag, with 0 meaning still playing. The limit of 300
    // frames keeps a buffer that doesn't stop from hanging the test.
    for (int i = 0; i < 300 && !stoppedAt; ++i) {
        Frame();
        if (!b.IsPlaying()) stoppedAt = platform::NowMs() - start;
    }
    auto rec = StopRecording();
    // Play fills the whole one-second ring: the 0.6 s of sound, then silence
    // (the source has ended). The refill timer fires every 500 ms; the refills
    // at 500 and 1000 ms find the source ended and are counted, the one at
    // 1500 ms stops the buffer. On the virtual clock that is the frame that
    // starts at exactly 1500 ms.
    EXPECT_EQ(stoppedAt, 1500u);
    ASSERT_GE(rec.size(), expect.size());
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), rec.begin()));
    EXPECT_TRUE(std::all_of(rec.begin() + expect.size(), rec.end(), [](auto s) { return s == 0; }));
    // Release must also take the buffer off the manager's list.
    b.Release();
    EXPECT_EQ(m_Manager.RegisteredCount(), 0);
}

TEST_F(SoundBufferTest, LoopingStreamRepeatsSampleExactly) {
    // Longer and shorter than the one-second ring.
    for (std::size_t frames : {std::size_t{66150}, std::size_t{17640}}) {
        // 66150 frames are 1.5 seconds, so the source wraps during later refills. 17640 frames are
        // 0.4 seconds, so it wraps twice while the ring is filled once.
        auto ogg = Ogg(Sine(frames, 2, 44100, 300), 2, 44100);
        COggVorbis ref;
        ASSERT_TRUE(ref.Open(ogg.data(), ogg.size(), false));
        std::vector<std::uint8_t> decoded;
        ASSERT_TRUE(ref.DecodeAll(decoded, 1 << 24));
        auto expect = AsSamples(decoded);

        StartRecording();
        CSoundBuffer b;
        ASSERT_EQ(Stream(b, ogg), 0);
        ASSERT_EQ(b.Play(1), 0);
        // The virtual time passes several refill periods of 500 ms, so the ring is rewritten more
        // than once.
        for (int i = 0; i < 120; ++i) Frame();  // 4 s
        b.Stop();
        auto rec = StopRecording();
        // The margin of 100 samples, 50 frames, allows for time being counted in whole
        // milliseconds.
        ASSERT_GE(rec.size(), 44100u * 2 * 4 - 100);
        for (std::size_t i = 0; i < rec.size(); ++i)
            ASSERT_EQ(rec[i], expect[i % expect.size()]) << "sample " << i << " of " << frames;
    }
}

TEST_F(SoundBufferTest, PauseKeepsTheStreamPositionAndStopRewinds) {
    auto ogg = Ogg(Sine(88200, 2, 44100, 200), 2, 44100);
    COggVorbis ref;
    ASSERT_TRUE(ref.Open(ogg.data(), ogg.size(), false));
    std::vector<std::uint8_t> decoded;
    ASSERT_TRUE(ref.DecodeAll(decoded, 1 << 24));
    auto expect = AsSamples(decoded);

    CSoundBuffer b;
    ASSERT_EQ(Stream(b, ogg), 0);
    // Within the first second of the ring no refill is needed.
    ASSERT_EQ(b.Play(0), 0);
    // 0.3 seconds before the pause and 0.3 after it stay inside the one-second ring, so the
    // comparison depends on the play position alone.
    auto first = Mix(13230);
    ASSERT_EQ(b.Pause(), 0);
    // A paused buffer must add silence and must not move on: the second part has to begin at the
    // sample right after the first.
    auto paused = Mix(4410);
    ASSERT_EQ(b.Play(0), 0);
    auto second = Mix(13230);
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], expect[i]) << i;
    for (auto v : paused) ASSERT_EQ(v, 0);
    for (std::size_t i = 0; i < second.size(); ++i)
        ASSERT_EQ(second[i], expect[first.size() + i]) << i;
    // Stop takes both the ring and the decoder back to the start, so the next Play gives the first
    // samples of the source again.
    b.Stop();
    ASSERT_EQ(b.Play(0), 0);
    auto again = Mix(1000);
    for (std::size_t i = 0; i < again.size(); ++i) ASSERT_EQ(again[i], expect[i]) << i;
}

// The refill on the real timer thread while the game thread pulls the mix
// at about real speed: the result is still the source, sample for sample.
TEST_F(SoundBufferTest, RealClockRefillKeepsUpWithTheMix) {
    auto ogg = Ogg(Sine(44100 * 3, 2, 44100, 250), 2, 44100);
    COggVorbis ref;
    ASSERT_TRUE(ref.Open(ogg.data(), ogg.size(), false));
    std::vector<std::uint8_t> decoded;
    ASSERT_TRUE(ref.DecodeAll(decoded, 1 << 24));
    auto expect = AsSamples(decoded);

    // The virtual clock stays off here. 2.5 seconds are more than the ring holds, so late refills
    // would show up as wrong samples.
    CSoundBuffer b;
    ASSERT_EQ(Stream(b, ogg), 0);
    ASSERT_EQ(b.Play(1), 0);
    std::vector<std::int16_t> rec;
    // 2.5 s in steps of 20 ms (882 frames), paced by the real clock.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 125; ++i) {
        // Waits for absolute times counted from the start, so a late wake-up is made up on the
        // next step and delays don't add up.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(20 * (i + 1)));
        auto part = Mix(882);
        rec.insert(rec.end(), part.begin(), part.end());
    }
    b.Stop();
    for (std::size_t i = 0; i < rec.size(); ++i)
        ASSERT_EQ(rec[i], expect[i % expect.size()]) << "sample " << i;
}

// Wraps ready-made compressed data in a RIFF file whose fmt chunk has the 30-byte MP3 layout. The
// RIFF size counts "WAVE", the fmt chunk with its header, the data header and the body, but not
// the first 8 bytes.
std::vector<std::uint8_t> WaveAround(std::uint16_t tag, int channels, int rate,
                                     const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> v;
    PutId(v, "RIFF");
    Put32(v, static_cast<std::uint32_t>(4 + 8 + 30 + 8 + body.size()));
    PutId(v, "WAVE");
    PutId(v, "fmt ");
    Put32(v, 30);  // MPEGLAYER3WAVEFORMAT
    Put16(v, tag);
    Put16(v, channels);
    Put32(v, rate);
    Put32(v, 16000);
    Put16(v, 1);
    Put16(v, 0);
    // The count of extra bytes that follow in the fmt chunk: 2 + 4 + 2 + 2 + 2 = 12. It must
    // change together with the fields below and the chunk size of 30.
    Put16(v, 12);
    Put16(v, 1);
    Put32(v, 2);
    Put16(v, 417);
    Put16(v, 1);
    Put16(v, 1393);
    PutId(v, "data");
    Put32(v, static_cast<std::uint32_t>(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

TEST_F(SoundBufferTest, WaveWithMpegOrAdpcmInsidePlaysStaticAndStreaming) {
    auto pcm = Sine(44100, 2, 44100);
    auto mpegWave = WaveAround(kWaveFormatMpegLayer3, 2, 44100, Mp3(pcm, 2, 44100));
    std::vector<std::uint8_t> ima;
    ASSERT_TRUE(testkit::EncodeAdpcmWave(pcm.data(), 44100, 2, 44100, false, ima));
    for (auto* file : {&mpegWave, &ima}) {
        CSoundBuffer s;
        ASSERT_EQ(Static(s, *file), 0);
        EXPECT_GE(s.BufferBytes(), 44100u * 4);
        // The margin allows for a last ADPCM block that is filled up with silence.
        EXPECT_LE(s.BufferBytes(), 44100u * 4 + 2048 * 4);

        // Streaming: the whole second in the ring, then silence and the end.
        CSoundBuffer t;
        ASSERT_EQ(Stream(t, *file), 0);
        EXPECT_EQ(t.BufferBytes(), 44100u * 4);
        ASSERT_EQ(t.Play(0), 0);
        // Half a second is mixed, yet the source is already used up, because Play filled the ring
        // with the whole second.
        auto out = Mix(22050);
        EXPECT_EQ(t.ReadStream(), kSbEndOfSource);  // a one-second source is all in the ring
        EXPECT_FALSE(std::all_of(out.begin(), out.end(), [](auto v) { return v == 0; }));
    }
}

// Damaged copies of every kind of file (bytes changed in the headers, cut
// anywhere): each is either refused or gives a playable buffer; nothing
// reads past the bytes (the sanitizer build checks that part).
TEST_F(SoundBufferTest, MutatedFilesAreRefusedOrPlayable) {
    auto pcm = Sine(8000, 2, 44100);
    std::vector<std::uint8_t> ima;
    ASSERT_TRUE(testkit::EncodeAdpcmWave(pcm.data(), 8000, 2, 44100, false, ima));
    std::vector<std::vector<std::uint8_t>> bases = {PcmWave(pcm, 2, 44100, true),
                                                    Ogg(pcm, 2, 44100), Mp3(pcm, 2, 44100), ima};
    std::uint32_t seed = 12345;
    // A fixed seed makes each run produce the same files, so a failure can be repeated. The low 8
    // bits are dropped because they have very short periods in this kind of generator.
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int accepted = 0, refused = 0;
    for (const auto& base : bases) {
        for (int n = 0; n < 60; ++n) {
            // Keeps between 1 byte and the full file, so an empty input doesn't occur here.
            std::vector<std::uint8_t> m(base.begin(), base.begin() + 1 + rnd() % base.size());
            int flips = 1 + static_cast<int>(rnd() % 4);
            for (int f = 0; f < flips; ++f) {
                // Changes stay within the first 96 bytes, or within what is left of a shorter
                // file, since that is where the headers are.
                std::size_t at = rnd() % std::min<std::size_t>(m.size(), 96);
                m[at] = static_cast<std::uint8_t>(rnd());
            }
            CSoundBuffer s, t;
            if (Static(s, m) == 0) {
                ++accepted;
                EXPECT_GT(s.BufferBytes(), 0u);
                EXPECT_EQ(s.Play(0), 0);
                Mix(64);
                s.Stop();
            } else {
                ++refused;
                // A refused file must leave a buffer that can't be played, not one that is half
                // built.
                EXPECT_EQ(s.Play(0), 1);
            }
            if (Stream(t, m) == 0) {
                EXPECT_EQ(t.Play(1), 0);
                Mix(64);
                // The result is ignored, as several codes are right depending on what the damage
                // left. What counts is that the call copes with it.
                t.ReadStream();
                t.Stop();
            }
        }
    }
    // The sweep must reach both outcomes to mean anything.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

// Unsigned 8-bit PCM WAVE of the given bytes; fmt fields may be overridden.
std::vector<std::uint8_t> Pcm8Wave(const std::vector<std::uint8_t>& bytes, int channels, int rate) {
    // Starts from the 44-byte header of an empty 16-bit file and patches the fields that differ
    // for 8 bits. The RIFF size is written last because it depends on the appended data.
    auto v = PcmWave({}, channels, rate);
    v[32] = static_cast<std::uint8_t>(channels);  // block align
    v[34] = 8;                                    // bits
    std::uint32_t byteRate = static_cast<std::uint32_t>(rate * channels);
    std::memcpy(v.data() + 28, &byteRate, 4);
    std::uint32_t dataSize = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(v.data() + 40, &dataSize, 4);
    v.insert(v.end(), bytes.begin(), bytes.end());
    std::uint32_t riff = static_cast<std::uint32_t>(v.size() - 8);
    std::memcpy(v.data() + 4, &riff, 4);
    return v;
}

TEST_F(SoundBufferTest, EightBitStreamEndsInItsOwnSilence) {
    std::vector<std::uint8_t> ramp(2000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::uint8_t>(0x60 + i % 64);
    auto wav = Pcm8Wave(ramp, 1, 22050);
    // CMp3 also reads plain PCM out of a WAVE file, which is the way the streaming buffer gets at
    // it.
    CMp3 dec;
    ASSERT_EQ(dec.Open(wav.data(), wav.size()), 0);
    ASSERT_EQ(dec.Format().bits, 8);
    // The filler 0x11 lies outside the ramp, whose values run from 0x60 to 0x9F, so bytes left
    // unwritten can't pass as sound or as silence.
    std::vector<std::uint8_t> out(6000, 0x11);
    EXPECT_EQ(dec.CopyPcm(out.data(), static_cast<std::uint32_t>(out.size()), 0), 99);
    EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), out.begin()));
    // What follows the end is 0x80 (silence), never 0 (full negative scale).
    EXPECT_TRUE(
        std::all_of(out.begin() + 2000, out.end(), [](std::uint8_t b) { return b == 0x80; }));
    // A second read starts past the end, and it must give silence for its whole length too.
    std::vector<std::uint8_t> more(500, 0x11);
    dec.CopyPcm(more.data(), 500, 0);
    EXPECT_TRUE(std::all_of(more.begin(), more.end(), [](std::uint8_t b) { return b == 0x80; }));

    // Through the streaming buffer: the mix after the end of a non-looping
    // 8-bit stream carries no DC.
    CSoundBuffer b;
    ASSERT_EQ(Stream(b, wav), 0);
    ASSERT_EQ(b.Play(0), 0);
    // The ring holds one second; the ramp ends after 4000 output frames.
    auto mixed = Mix(40000);
    // 2000 frames at 22050 Hz become 4000 at the output, or 8000 samples. The silence check starts
    // at 10000 to leave the rate conversion 1000 frames to settle.
    EXPECT_TRUE(
        std::any_of(mixed.begin(), mixed.begin() + 8000, [](std::int16_t v) { return v != 0; }));
    EXPECT_TRUE(
        std::all_of(mixed.begin() + 10000, mixed.end(), [](std::int16_t v) { return v == 0; }));
}

TEST_F(SoundBufferTest, WaveHeadersThatCannotBeTrueAreRefused) {
    auto good = PcmWave(Sine(400, 2, 44100), 2, 44100);
    // Returns a changed copy of the valid file, so the cases can't affect one another. The offsets
    // used are 22 for channels, 28 for the byte rate, 32 for the block align and 34 for the bits.
    auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        auto v = good;
        std::copy(bytes.begin(), bytes.end(), v.begin() + at);
        return v;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"12 bits", with(32, {3, 0, 12, 0})},
        {"ADPCM labelled as PCM (4 bits)", with(32, {1, 0, 4, 0})},
        {"block align too large", with(32, {8, 0})},
        {"byte rate off", with(28, {0x10, 0, 0, 0})},
        {"no channels", with(22, {0, 0})},
        {"24 bits with a 16-bit align", with(34, {24, 0})},
    };
    for (auto& c : cases) {
        CSoundBuffer s, t;
        EXPECT_EQ(Static(s, c.bytes), kSbUnsupportedWave) << c.what;
        // Read before the Stream call below, which may log a message of its own. The search is for
        // the fixed start of the text, as the rest may differ between cases.
        EXPECT_NE(std::string(ErrorLog().LastMessage()).find("非対応のWAVE FORMAT ("),
                  std::string::npos)
            << c.what;
        EXPECT_EQ(Stream(t, c.bytes), kSbUnsupportedWave) << c.what;
        EXPECT_EQ(t.Kind(), 0) << c.what;
    }
    // True 8-bit PCM plays in both kinds of buffer.
    auto eight = Pcm8Wave(std::vector<std::uint8_t>(1000, 0x90), 1, 22050);
    // The counterpart to the refusals: 8 bits with a matching block align and byte rate must still
    // be accepted, so the checks above can't simply refuse whatever isn't 16-bit.
    CSoundBuffer s, t;
    EXPECT_EQ(Static(s, eight), 0);
    EXPECT_EQ(Stream(t, eight), 0);
}

}  // namespace
