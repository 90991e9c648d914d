/*
 * Checks the platform's audio mixer: buffers, gain, format conversion, WAV recording, timers and
 * start-up. Most tests open it with AudioOpenManual, where the test itself asks for frames through
 * AudioMix or AudioPump, so samples and play positions can be compared exactly. The mixer is
 * shared by the whole process, so tests that close it open it manually again before they end. The
 * timer tests use the virtual and the real clock, and the last two tests deal with real output
 * devices and the choice of SDL driver.
 */
#include "platform/AudioDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"

namespace {

using platform::AudioBuffer;
using platform::AudioFormat;

// Opens the mixer before each test and leaves it open afterwards. The helpers assume that frames
// are 16-bit stereo, 4 bytes each, which is how the tests use a default AudioFormat.
class AudioMixerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(platform::AudioOpenManual()); }

    // A fatal ASSERT cannot be used in a function that returns a value, so a failure here is
    // recorded and the test goes on.
    static std::unique_ptr<AudioBuffer> Make(const AudioFormat& f, std::uint32_t bytes) {
        std::unique_ptr<AudioBuffer> b;
        EXPECT_EQ(platform::CreateAudioBuffer(f, bytes, &b), platform::kAudioOk);
        return b;
    }
    // Writes 16-bit stereo frames through Lock/Unlock.
    static void Fill(AudioBuffer& b, const std::vector<std::int16_t>& samples) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        std::uint32_t n1 = 0, n2 = 0;
        ASSERT_EQ(b.Lock(0, 0, &p1, &n1, &p2, &n2, platform::kAudioLockEntireBuffer), 0);
        ASSERT_EQ(n1, samples.size() * 2);
        std::memcpy(p1, samples.data(), n1);
        ASSERT_EQ(b.Unlock(p1, n1, p2, n2), 0);
    }
    // Returns two values per frame, left then right, and moves the playing buffers on by that many
    // frames.
    static std::vector<std::int16_t> Mix(int frames) {
        std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
        platform::AudioMix(out.data(), frames);
        return out;
    }
    // Left rises and right falls, so a lost frame or swapped channels show up in a comparison. At
    // the default scale the values fit 16 bits up to 328 frames.
    static std::vector<std::int16_t> Ramp(int frames, int scale = 100) {
        std::vector<std::int16_t> s;
        for (int i = 0; i < frames; ++i) {
            s.push_back(static_cast<std::int16_t>(i * scale));
            s.push_back(static_cast<std::int16_t>(-i * scale));
        }
        return s;
    }
};

// The gain is 10^(volume/2000), so -600 gives 10^-0.3 = 0.50119. Volumes above 0 are held at 1,
// and -10000 or less is silence, although the formula would still give 0.00001 there.
TEST(AudioGain, HundredthsOfDecibelToLinear) {
    struct Case {
        int volume;
        float gain;
    } cases[] = {{0, 1.0f},      {-600, 0.50119f}, {-2000, 0.1f},  {-6000, 0.001f},
                 {-10000, 0.0f}, {5, 1.0f},        {-20000, 0.0f}, {-9999, 1.00115e-5f}};
    for (const Case& c : cases) {
        // The tolerance is mostly relative, 0.1 percent, so that the tiny gain at -9999 is still
        // told apart from zero.
        EXPECT_NEAR(platform::AudioVolumeToGain(c.volume), c.gain, c.gain * 1e-3 + 1e-9)
            << c.volume;
    }
    // Silence has to be exactly zero; the loop above would let 1e-9 pass.
    EXPECT_EQ(platform::AudioVolumeToGain(-10000), 0.0f);
}

TEST_F(AudioMixerTest, RefusesBadBuffersAndNeedsAnOpenMixer) {
    std::unique_ptr<AudioBuffer> b;
    EXPECT_EQ(platform::CreateAudioBuffer(AudioFormat{3, 44100, 16}, 400, &b),
              platform::kAudioErrBadFormat);
    EXPECT_EQ(platform::CreateAudioBuffer(AudioFormat{2, 44100, 24}, 400, &b),
              platform::kAudioErrBadFormat);
    EXPECT_EQ(platform::CreateAudioBuffer(AudioFormat{2, 44100, 16}, 402, &b),
              platform::kAudioErrInvalidParam);  // not whole frames
    EXPECT_EQ(platform::CreateAudioBuffer(AudioFormat{2, 44100, 16}, 0, &b),
              platform::kAudioErrInvalidParam);
    platform::AudioClose();
    EXPECT_EQ(platform::CreateAudioBuffer(AudioFormat{}, 400, &b), platform::kAudioErrNoDevice);
    // None of the refused calls may have left a buffer behind.
    EXPECT_FALSE(b);
    ASSERT_TRUE(platform::AudioOpenManual());
}

// In a buffer of 400 bytes, a lock of 200 at offset 300 gets 100 bytes up to the end and 100 more
// from the start.
TEST_F(AudioMixerTest, LockAcrossTheEndGivesTwoParts) {
    auto b = Make(AudioFormat{}, 400);
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(300, 200, &p1, &n1, &p2, &n2, 0), 0);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 100u);
    // The first part starts at byte 300, so a difference of 300 proves that the second starts at
    // byte 0.
    EXPECT_EQ(static_cast<std::uint8_t*>(p1) - static_cast<std::uint8_t*>(p2), 300);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), 0);
    // Fits before the end: one part.
    ASSERT_EQ(b->Lock(100, 200, &p1, &n1, &p2, &n2, 0), 0);
    EXPECT_EQ(n1, 200u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    // Out of range.
    EXPECT_NE(b->Lock(400, 4, &p1, &n1, &p2, &n2, 0), 0);
    EXPECT_NE(b->Lock(0, 404, &p1, &n1, &p2, &n2, 0), 0);
    // A length of 0 is refused without the whole-buffer flag, even though Fill passes the same
    // zeros with it.
    EXPECT_NE(b->Lock(0, 0, &p1, &n1, &p2, &n2, 0), 0);
    // Unlock with a pointer that is not the buffer's.
    std::uint8_t other[8];
    EXPECT_NE(b->Unlock(other, 8, nullptr, 0), 0);
}

// Plays 100 frames in two mixes of 60: the second gets the 40 that are left, then 20 of silence,
// and the buffer ends up stopped at position 0.
TEST_F(AudioMixerTest, OneShotPlaysOnceThenStopsAndRewinds) {
    auto b = Make(AudioFormat{}, 100 * 4);
    auto src = Ramp(100);
    Fill(*b, src);
    ASSERT_EQ(b->Play(0), 0);
    std::uint32_t status = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status, platform::kAudioStatusPlaying);

    auto out = Mix(60);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), src.begin()));
    std::uint32_t play = 0, write = 0;
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 60u * 4);
    // While playing, the write position leads by 441 frames (10 ms) and wraps: (240 + 1764) % 400
    // = 4. Once stopped, both positions are 0.
    EXPECT_EQ(write, (60u * 4 + 441 * 4) % 400);

    out = Mix(60);
    for (int i = 0; i < 40 * 2; ++i) ASSERT_EQ(out[i], src[60 * 2 + i]) << i;
    for (int i = 40 * 2; i < 60 * 2; ++i) ASSERT_EQ(out[i], 0) << i;
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
}

// 250 frames from a 100-frame loop are two and a half rounds, so the position ends at frame 50,
// byte 200.
TEST_F(AudioMixerTest, LoopingWrapsWithoutGapAndStopKeepsPosition) {
    auto b = Make(AudioFormat{}, 100 * 4);
    auto src = Ramp(100);
    Fill(*b, src);
    b->Play(platform::kAudioPlayLooping);
    auto out = Mix(250);
    for (int i = 0; i < 250; ++i) {
        ASSERT_EQ(out[2 * i], src[2 * (i % 100)]) << i;
        ASSERT_EQ(out[2 * i + 1], src[2 * (i % 100) + 1]) << i;
    }
    std::uint32_t status = 0, play = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status, platform::kAudioStatusPlaying | platform::kAudioStatusLooping);
    // An explicit Stop keeps the position, unlike a one-shot that reaches its end and rewinds.
    b->Stop();
    b->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 50u * 4);
    out = Mix(10);
    for (auto s : out) ASSERT_EQ(s, 0);
    // Byte 8 is frame 2, whose left sample is src[4].
    b->SetCurrentPosition(8);
    b->Play(0);
    out = Mix(1);
    EXPECT_EQ(out[0], src[4]);
}

TEST_F(AudioMixerTest, VolumeScalesAndMinimumIsSilence) {
    auto b = Make(AudioFormat{}, 100 * 4);
    std::vector<std::int16_t> src(200, 20000);
    Fill(*b, src);
    // Volumes outside -10000 to 0 are refused and must leave the old value, still 0 here, in
    // place.
    EXPECT_EQ(b->SetVolume(1), platform::kAudioErrInvalidParam);
    EXPECT_EQ(b->SetVolume(-10001), platform::kAudioErrInvalidParam);
    int v = 1;
    b->GetVolume(&v);
    EXPECT_EQ(v, 0);

    b->SetVolume(-600);
    b->Play(platform::kAudioPlayLooping);
    auto out = Mix(4);
    EXPECT_NEAR(out[0], 20000 * 0.50119, 1.0);
    // Set while the buffer plays; the very next mix must already be silent.
    b->SetVolume(-10000);
    out = Mix(4);
    for (auto s : out) EXPECT_EQ(s, 0);
}

// Left adds up to 40000 and must stop at 32767; a plain 16-bit wrap would give -25536. Right does
// the same at the negative end.
TEST_F(AudioMixerTest, MixSaturatesInsteadOfWrapping) {
    auto a = Make(AudioFormat{}, 10 * 4);
    auto c = Make(AudioFormat{}, 10 * 4);
    std::vector<std::int16_t> hi, lo;
    for (int i = 0; i < 10; ++i) {
        hi.push_back(30000);
        hi.push_back(-30000);
        lo.push_back(10000);
        lo.push_back(-10000);
    }
    Fill(*a, hi);
    Fill(*c, lo);
    a->Play(platform::kAudioPlayLooping);
    c->Play(platform::kAudioPlayLooping);
    auto out = Mix(10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(out[2 * i], 32767);
        EXPECT_EQ(out[2 * i + 1], -32768);
    }
}

TEST_F(AudioMixerTest, ConvertsRateChannelsAndBits) {
    // 22.05 kHz mono: every source frame lasts two output frames, the odd
    // ones interpolated, left and right equal.
    auto b = Make(AudioFormat{1, 22050, 16}, 100 * 2);
    void* p1 = nullptr;
    std::uint32_t n1 = 0;
    // A whole-buffer lock has a single part, so null is passed for the second one.
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, platform::kAudioLockEntireBuffer), 0);
    auto* s = static_cast<std::int16_t*>(p1);
    for (int i = 0; i < 100; ++i) s[i] = static_cast<std::int16_t>(i * 200);
    b->Unlock(p1, n1, nullptr, 0);
    b->Play(0);
    auto out = Mix(300);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 100);  // halfway between 0 and 200
    EXPECT_EQ(out[4], 200);
    EXPECT_EQ(out[5], 200);
    // Plays exactly 200 output frames, then stops.
    EXPECT_EQ(out[2 * 198], 19800);
    EXPECT_EQ(out[2 * 199], 19800);  // the last frame holds (no next sample)
    for (int i = 200; i < 300; ++i) ASSERT_EQ(out[2 * i], 0) << i;
    std::uint32_t status = 1;
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);

    // 48 kHz: 480 source frames play as 441 output frames.
    auto c = Make(AudioFormat{2, 48000, 16}, 480 * 4);
    std::vector<std::int16_t> ones(960, 1000);
    Fill(*c, ones);
    c->Play(0);
    out = Mix(450);
    // 480 * 44100 / 48000 = 441 frames, so 440 is the last index that sounds. Index 441, right on
    // the edge, is not checked.
    EXPECT_EQ(out[2 * 440], 1000);
    EXPECT_EQ(out[2 * 442], 0);

    // 8-bit unsigned: 0x80 is silence, 0xC0 is +16384.
    auto d = Make(AudioFormat{2, 44100, 8}, 2 * 2);
    ASSERT_EQ(d->Lock(0, 0, &p1, &n1, nullptr, nullptr, platform::kAudioLockEntireBuffer), 0);
    auto* u = static_cast<std::uint8_t*>(p1);
    // Samples are centred on 0x80 and scaled by 256: (0xC0 - 0x80) * 256 = 16384, and 0x40 gives
    // the same below zero.
    u[0] = 0xC0;
    u[1] = 0x40;
    u[2] = 0x80;
    u[3] = 0x80;
    d->Unlock(p1, n1, nullptr, 0);
    d->Play(0);
    out = Mix(2);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], -16384);
    EXPECT_EQ(out[2], 0);
}

TEST_F(AudioMixerTest, RecordsTheMixToAWavFile) {
    std::string path = ::testing::TempDir() + "velunar_mix_test.wav";
    ASSERT_TRUE(platform::AudioStartRecording(path));
    auto b = Make(AudioFormat{}, 100 * 4);
    std::vector<std::int16_t> src(200, 1234);
    Fill(*b, src);
    // The buffer holds only 100 frames, so it has to loop to fill the whole recording.
    b->Play(platform::kAudioPlayLooping);
    platform::AudioPump(1000);  // one second without a device
    // Pumped time becomes frames at 44.1 kHz: 1000 ms give 44100 and 10 ms give 441, together the
    // 44541 expected below.
    platform::AudioPump(10);
    // Recording is stopped before the file is read, as the sizes in its header depend on the final
    // length.
    platform::AudioStopRecording();
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(platform::ReadWholeFile(path, file));
    // A 44-byte header, then 4 bytes per frame.
    ASSERT_EQ(file.size(), 44u + 44541u * 4);
    auto le32 = [&](std::size_t at) {
        return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (file[at + 3] << 24);
    };
    EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
    // The RIFF size leaves out the first 8 bytes, the tag and the size field itself.
    EXPECT_EQ(le32(4), static_cast<int>(file.size() - 8));
    EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(le32(24), 44100);
    EXPECT_EQ(std::memcmp(file.data() + 36, "data", 4), 0);
    EXPECT_EQ(le32(40), 44541 * 4);
    EXPECT_EQ(file[44] | (file[45] << 8), 1234);
    EXPECT_TRUE(platform::RemoveFile(path));
}

// Under the virtual clock the callbacks run inside AudioPump, on the calling thread, so fired
// needs no lock.
TEST(AudioTimer, VirtualClockTimersFireInsidePump) {
    platform::SetVirtualClock(true);
    const std::uint32_t start = platform::NowMs();
    int fired = 0;
    std::uint32_t seen = 0;
    std::uint32_t id = platform::AudioTimerSet(100, [&](std::uint32_t i) {
        ++fired;
        seen = i;
    });
    // Had this timer survived the kill it would add 100, so the final count of exactly 1 also
    // proves that it never ran.
    std::uint32_t killed = platform::AudioTimerSet(100, [&](std::uint32_t) { fired += 100; });
    platform::AudioTimerKill(killed, true);
    EXPECT_NE(id, 0u);
    // Nothing fires before the virtual time has moved 100 ms.
    for (;;) {
        platform::AdvanceFrame();
        platform::AudioPump(0);
        // Leaves before the assertion, because the pump just made is the one in which the timer is
        // due.
        if (platform::NowMs() - start >= 100) break;
        ASSERT_EQ(fired, 0) << platform::NowMs() - start;
    }
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(seen, id);
    platform::AdvanceFrame();
    platform::AudioPump(0);
    EXPECT_EQ(fired, 1);  // one-shot
    // The clock mode is process-wide, so it is put back for the tests that follow.
    platform::SetVirtualClock(false);
}

// Here the callback runs on another thread, so fired is guarded by the mutex.
TEST(AudioTimer, RealClockTimerFiresOnItsThread) {
    std::mutex m;
    std::condition_variable cv;
    bool fired = false;
    platform::AudioTimerSet(5, [&](std::uint32_t) {
        std::lock_guard<std::mutex> g(m);
        fired = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> g(m);
    // The predicate covers a timer that fired before the wait began. Five seconds is only the
    // upper limit; the wait ends as soon as fired is set.
    EXPECT_TRUE(cv.wait_for(g, std::chrono::seconds(5), [&] { return fired; }));
}

}  // namespace

namespace {

TEST(AudioSdlDevice, DevicePullsTheMixWhenOneOpens) {
    // Runs with SDL's dummy driver in the test environment; elsewhere there
    // may be no device at all, which is allowed (the game runs silent).
    platform::AudioClose();
    if (!platform::AudioOpenDevice()) {
        ASSERT_TRUE(platform::AudioOpenManual());
        GTEST_SKIP() << "no audio device";
    }
    EXPECT_TRUE(platform::AudioHasDevice());
    std::unique_ptr<platform::AudioBuffer> b;
    // One second of sound that is never filled, since only the movement of the play position
    // matters.
    ASSERT_EQ(platform::CreateAudioBuffer(platform::AudioFormat{}, 44100 * 4, &b), 0);
    b->Play(platform::kAudioPlayLooping);
    std::uint32_t play = 0;
    // The device pulls frames at its own pace, so this polls for up to 2 seconds (200 * 10 ms) and
    // stops at the first movement.
    for (int i = 0; i < 200 && play == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        b->GetCurrentPosition(&play, nullptr);
    }
    EXPECT_GT(play, 0u);
    b.reset();
    platform::AudioClose();
    EXPECT_FALSE(platform::AudioHasDevice());
    ASSERT_TRUE(platform::AudioOpenManual());
}

}  // namespace

namespace {

// Whatever the output, the mixer runs: a one-shot buffer of 100 ms played at
// start-up has played out after 100 ms of frames pumped, heard or not,
// recorded or not. Only a window without a usable device is reported.
TEST(AudioStartup, MixerAlwaysRunsAndOnlyASilentWindowIsReported) {
    // The result is true for headless runs although no device opens, because silence is expected
    // there. In a window, the dummy driver counts as unusable just like a missing one, and the
    // reason must name the driver.
    struct Case {
        const char* name;
        bool headless;
        bool record;
        const char* driver;  // SDL_AUDIODRIVER for the case
        bool heard;          // AudioStartup's result
        const char* why;     // part of the reason when not heard
    } cases[] = {
        {"headless", true, false, "dummy", true, ""},
        {"headless recording", true, true, "dummy", true, ""},
        {"window, dummy driver", false, false, "dummy", false, "dummy"},
        {"window, dummy driver, recording", false, true, "dummy", false, "dummy"},
        {"window, driver missing", false, false, "no-such-driver", false, "no-such-driver"},
    };
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    const std::string path = ::testing::TempDir() + "velunar_startup_test.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::AudioClose();
        // Set while the mixer is closed, so that the AudioStartup below sees this case's driver.
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        // Starts non-empty, so the later check shows that AudioStartup clears the reason when it
        // succeeds.
        std::string why = "unset";
        EXPECT_EQ(platform::AudioStartup(c.headless, c.record ? path : "", &why), c.heard);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(why.empty(), c.heard) << why;
        EXPECT_TRUE(platform::AudioIsOpen());
        EXPECT_FALSE(platform::AudioHasDevice());
        EXPECT_EQ(platform::AudioIsRecording(), c.record);

        std::unique_ptr<AudioBuffer> b;
        // 4410 frames last 100 ms. The first 50 ms pumped must reach frame 2205, and the second 50
        // ms must end the buffer exactly, with no further pump needed to stop it.
        ASSERT_EQ(platform::CreateAudioBuffer(AudioFormat{}, 4410 * 4, &b), platform::kAudioOk);
        ASSERT_EQ(b->Play(0), platform::kAudioOk);
        std::uint32_t status = 0, play = 0;
        platform::AudioPump(50);
        b->GetStatus(&status);
        b->GetCurrentPosition(&play, nullptr);
        EXPECT_EQ(status & platform::kAudioStatusPlaying, platform::kAudioStatusPlaying);
        EXPECT_EQ(play, 2205u * 4);
        platform::AudioPump(50);
        b->GetStatus(&status);
        EXPECT_EQ(status & platform::kAudioStatusPlaying, 0u) << "played out";
    }
    // Ends the last case's mixer before the recorded file is removed.
    platform::AudioClose();
    (void)platform::RemoveFile(path);
    // A variable that was not set before is removed again, which differs from leaving it empty.
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(platform::AudioOpenManual());
}

}  // namespace
