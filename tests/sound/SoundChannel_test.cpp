/*
 * Drives the named sound channels headless through the script commands, settings and helper calls,
 * then checks channel state, buffer volume, records, trace text and recorded samples. The fixture
 * feeds in-memory music, effect and voice sources to the channels and opens the audio device so
 * that the tests themselves pump the mixer. Time passes only when a test calls Frame, so fades can
 * be compared with exact values at a given millisecond. Commands act on the channels at once, but
 * fades and streams that run out need further frames, and ducking needs DuckStep calls.
 */
#include "sound/SoundChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/TaskManager.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Trace.h"
#include "sound/SoundChannels.h"
#include "sound/SoundManager.h"
#include "sound/SoundTestData.h"

namespace {

using namespace soundtest;
using Words = std::vector<std::string>;

class SoundChannelTest : public ::testing::Test {
  protected:
    // If an ASSERT here fails, gtest skips the test body but still runs TearDown.
    void SetUp() override {
        ASSERT_TRUE(platform::AudioOpenManual());
        ASSERT_EQ(m_Manager.Initialise(nullptr), 0);
        platform::SetVirtualClock(true);
        // Three seconds of mono sound, long enough for most checks; tests that run longer pass
        // "loop".
        auto music = Ogg(Sine(22050 * 3, 1, 22050, 220), 1, 22050);
        m_Bgm.Add("a.ogg", music);
        m_Bgm.Add("b.ogg", music);
        m_Se.Add("hit.ogg", Ogg(Sine(11025, 1, 22050, 880), 1, 22050));
        m_Voice.Add("v1.ogg", Ogg(Sine(6615, 1, 22050, 330), 1, 22050));  // 0.3 s
        m_Voice.Add("only_voice.ogg", Ogg(Sine(11025, 1, 22050, 500), 1, 22050));
        // Offset 12 lies just past RIFF, the size and WAVE, where the id of the first chunk
        // stands. Overwriting it leaves a file that still begins like a wave file but has no
        // readable format chunk.
        std::vector<std::uint8_t> broken = PcmWave(Sine(100, 1, 22050), 1, 22050);
        std::memcpy(broken.data() + 12, "junk", 4);
        m_Bgm.Add("broken.wav", broken);
        m_Channels.BindArchives(&m_Bgm, &m_Se, &m_Voice);
        m_Channels.ApplySoundSettings(m_Settings);
        // The records and the voice list are plain arrays without initialisers, so they must be
        // cleared before a command or a comparison uses them.
        std::memset(m_Records, 0, sizeof m_Records);
        std::memset(m_VoiceList, 0, sizeof m_VoiceList);
    }
    // The virtual clock is process-wide state and has to be switched off again, or it would leak
    // into tests that run later.
    void TearDown() override {
        m_Channels.StopAll();
        m_Tasks.RemoveAll();
        platform::SetVirtualClock(false);
    }
    // One frame of the game: time moves, the mixer and timers run, then the tasks.
    void Frame() {
        // The mixer is given exactly the time the clock moved, so that positions in the sound and
        // times read from the clock stay in step.
        std::uint32_t before = platform::NowMs();
        platform::AdvanceFrame();
        platform::AudioPump(platform::NowMs() - before);
        m_Tasks.RunFrame();
    }
    // The result of Find is dereferenced unchecked, so pass only existing channel names.
    SoundChannel& Ch(const char* name) { return *m_Channels.Find(name); }
    // Words go by position: command, channel, file, "loop", "LEFT", fade kind, fade time. Unused
    // ones in between are passed as "" to keep the later ones in place. The result is how many
    // milliseconds the page has to wait, for instance 700 for "FADES", "700".
    std::uint32_t Play(const Words& w, bool skipping = false) {
        return m_Channels.SndPlay(w, m_Records, m_VoiceList, skipping, m_Settings);
    }
    std::uint32_t Stop(const Words& w) {
        return m_Channels.SndStop(w, m_Records, false, m_Settings);
    }

    CSoundManager m_Manager;
    CTaskManager m_Tasks;
    // Members are built in this order and destroyed in reverse, so the manager and the task list
    // must stay above the channels that point to them. The sources below are destroyed before the
    // channels, which is why TearDown stops all sound first.
    CSoundChannels m_Channels{&m_Manager, &m_Tasks};
    MemorySource m_Bgm, m_Se, m_Voice;
    SoundSettings m_Settings;
    SoundChannelRecord m_Records[kSoundChannelCount];
    CurrentVoiceList m_VoiceList;
};

TEST_F(SoundChannelTest, ChannelNamesAndVolumeSteps) {
    // Indexes run through music, effects and voices in one sequence: se03 is 4 and voice08 is 12,
    // so voice01 is 5. Case is ignored, but the number needs both digits.
    EXPECT_EQ(CSoundChannels::IndexOf("BGM01"), 0);
    EXPECT_EQ(CSoundChannels::IndexOf("Se03"), 4);
    EXPECT_EQ(CSoundChannels::IndexOf("voice08"), 12);
    EXPECT_EQ(CSoundChannels::IndexOf("voice09"), -1);
    EXPECT_EQ(CSoundChannels::IndexOf("bgm1"), -1);

    // A step lowers the volume by 70 units, hundredths of a decibel: step 20 gives -1400, step 100
    // gives -7000, and voice08 with k = 7 has step 70, so -4900.
    m_Settings.bgmStep = 20;
    m_Settings.seStep = 100;
    for (int k = 0; k < kVoiceChannelCount; ++k) m_Settings.voiceSteps[k] = k * 10;
    m_Channels.ApplySoundSettings(m_Settings);
    // The setting can be read on a channel with nothing loaded, as for bgm02 below, but the device
    // volume belongs to a buffer, so bgm01 gets a file first.
    ASSERT_EQ(Ch("bgm01").LoadAndPlay(kSoundStream, "a.ogg", 1), 0);
    EXPECT_EQ(Ch("bgm01").VolumeSetting(), -1400);
    EXPECT_EQ(Ch("bgm02").VolumeSetting(), -1400);
    EXPECT_EQ(Ch("se02").VolumeSetting(), -7000);
    EXPECT_EQ(Ch("voice01").VolumeSetting(), 0);
    EXPECT_EQ(Ch("voice08").VolumeSetting(), -4900);
    EXPECT_EQ(Ch("bgm01").Buffer().DeviceVolume(), -1400);

    // Mute silences at once and unmuting brings the volume back.
    m_Settings.bgmMute = 1;
    m_Channels.ApplySoundSettings(m_Settings);
    EXPECT_EQ(Ch("bgm01").Buffer().DeviceVolume(), -10000);
    m_Settings.bgmMute = 0;
    m_Channels.ApplySoundSettings(m_Settings);
    EXPECT_EQ(Ch("bgm01").Buffer().DeviceVolume(), -1400);
}

TEST_F(SoundChannelTest, FadeInFollowsTheStepArithmetic) {
    // A fade moves by whole units per whole milliseconds, so it can miss the requested time. From
    // -5000 to 0 at 2 units a millisecond takes 2500 ms, not 2000. To -1400 there are 3600 units,
    // which at 3 a millisecond take 1200 ms. One unit every 2 ms takes 10000 ms.
    struct Case {
        int step;
        const char* time;
        std::uint32_t msPerStep;
        int units;
        std::uint32_t reachMs;
    } cases[] = {{0, "2000", 1, 2, 2500}, {20, "2000", 1, 3, 1200}, {0, "10000", 2, 1, 10000}};
    for (const Case& c : cases) {
        m_Settings.bgmStep = c.step;
        m_Channels.ApplySoundSettings(m_Settings);
        const int v = c.step * -70;
        Play({"SndPlay", "bgm01", "a.ogg", "loop", "LEFT", "FADE", c.time});
        SoundChannel& ch = Ch("bgm01");
        ASSERT_TRUE(ch.IsFading());
        EXPECT_TRUE(ch.IsPlaying());
        EXPECT_EQ(ch.FadeMsPerStep(), c.msPerStep);
        EXPECT_EQ(ch.FadeUnitsPerStep(), c.units);
        EXPECT_EQ(ch.Buffer().DeviceVolume(), kFadeFloor);
        const std::uint32_t start = Now();
        std::uint32_t endedAt = 0;
        // 400 frames must cover the slowest case of 10000 ms, so a frame may not be shorter than
        // 25 ms. If the fade never ends, endedAt stays 0 and the check after the loop fails.
        for (int i = 0; i < 400 && !endedAt; ++i) {
            Frame();
            std::uint32_t e = Now() - start;
            // Only completed steps count, and the target caps the result. With 2 ms per step, 33
            // ms make 16 steps, so -4984.
            int expect = std::min<int>(static_cast<int>(e / c.msPerStep) * c.units - 5000, v);
            ASSERT_EQ(ch.Buffer().DeviceVolume(), expect) << "at " << e << " ms";
            if (!ch.IsFading()) endedAt = e;
        }
        // The end is noticed only after a frame has run, so it may be seen late, but never early.
        EXPECT_GE(endedAt, c.reachMs);
        EXPECT_LT(endedAt, c.reachMs + 34);
        EXPECT_EQ(ch.Buffer().DeviceVolume(), v);
        Stop({"SndStop", "bgm01"});
    }
}

TEST_F(SoundChannelTest, FadeOutStopsAtTheFloorAndSignalsItsWaiter) {
    SoundChannel& ch = Ch("bgm01");
    ASSERT_EQ(ch.LoadAndPlay(kSoundStream, "a.ogg", 1), 0);
    TaskLink waiter;
    waiter.Clear();
    // The waiter has to be attached before the fade starts; its m_Reset stays 0 during the fade
    // and turns 1 once the channel has stopped.
    ch.m_Link.SetWaiter(&waiter);
    const std::uint32_t start = Now();
    EXPECT_EQ(Stop({"SndStop", "bgm01", "FADES", "500"}), 500u);
    // The record changes as soon as the command runs, while the music is still audible, so a save
    // made during the fade does not bring the music back.
    EXPECT_EQ(m_Records[0].resume, 0);
    // 5000 units over 500 ms: 10 units a millisecond.
    for (;;) {
        Frame();
        std::uint32_t e = Now() - start;
        // At 500 ms the volume reaches -5000 and the channel stops within that same frame, so the
        // checks for a running fade no longer apply.
        if (e >= 500) break;
        ASSERT_EQ(ch.Buffer().DeviceVolume(), -10 * static_cast<int>(e));
        ASSERT_TRUE(ch.IsPlaying());
        ASSERT_EQ(waiter.m_Reset, 0);
    }
    EXPECT_FALSE(ch.IsPlaying());
    EXPECT_FALSE(ch.IsFading());
    EXPECT_EQ(ch.FileName(), "");
    EXPECT_EQ(ch.Buffer().DeviceVolume(), 0);  // back to V for the next play
    EXPECT_EQ(waiter.m_Reset, 1);
    EXPECT_FALSE(m_Tasks.Contains(&ch));
}

TEST_F(SoundChannelTest, ZeroTimeAndBelowFloorFades) {
    SoundChannel& ch = Ch("bgm01");
    ASSERT_EQ(ch.LoadAndPlay(kSoundStream, "a.ogg", 1), 0);
    Stop({"SndStop", "bgm01", "FADE", "0"});  // a one-millisecond fade
    EXPECT_TRUE(ch.IsFading());
    // Even the shortest fade needs a frame to finish; the command alone leaves the channel fading.
    Frame();
    EXPECT_FALSE(ch.IsPlaying());

    // Step 80: V = -5600 lies below the fade floor; no fade is made.
    m_Settings.bgmStep = 80;
    m_Channels.ApplySoundSettings(m_Settings);
    Play({"SndPlay", "bgm01", "a.ogg", "loop", "LEFT", "FADE", "2000"});
    EXPECT_TRUE(ch.IsPlaying());
    EXPECT_FALSE(ch.IsFading());
    EXPECT_EQ(ch.Buffer().DeviceVolume(), -5600);
    // The same rule holds on the way out: with no room above the floor, the sound stops at once
    // despite the 2000 ms asked for.
    Stop({"SndStop", "bgm01", "FADE", "2000"});
    EXPECT_FALSE(ch.IsPlaying());
    EXPECT_FALSE(ch.IsFading());
}

TEST_F(SoundChannelTest, ArchivesAndFallback) {
    // The name exists only in the voice source. An effect channel falls back to that source, while
    // a music channel does not and stays empty.
    Play({"SndPlay", "se01", "only_voice.ogg"});
    EXPECT_TRUE(Ch("se01").IsPlaying());
    EXPECT_EQ(Ch("se01").FileName(), "only_voice.ogg");
    Play({"SndPlay", "bgm01", "only_voice.ogg"});
    EXPECT_FALSE(Ch("bgm01").IsPlaying());
    EXPECT_EQ(Ch("bgm01").FileName(), "");
    // Unknown channels do nothing.
    Play({"SndPlay", "bgm03", "a.ogg"});
    // A damaged file is refused: nothing plays, the script goes on.
    EXPECT_EQ(Ch("bgm02").LoadAndPlay(kSoundStream, "broken.wav", 0), -2);
    EXPECT_FALSE(Ch("bgm02").IsPlaying());
    // A missing file is not an error to the caller: it returns 0, unlike the damaged one.
    EXPECT_EQ(Ch("bgm02").LoadAndPlay(kSoundStream, "missing.ogg", 0), 0);
}

TEST_F(SoundChannelTest, DuckingLowersTheMusicWhileAVoicePlays) {
    m_Settings.duckStep = 50;
    Play({"SndPlay", "bgm01", "a.ogg", "loop"});
    m_Channels.DuckStep(m_Settings);
    EXPECT_FALSE(m_Channels.IsDucked());
    Play({"SndPlay", "voice02", "v1.ogg"});
    EXPECT_STREQ(m_VoiceList[1], "v1.ogg");
    // The music goes down by duckStep percent of the distance from its own volume to -7000: from 0
    // at 50 that is 3500 units.
    m_Channels.DuckStep(m_Settings);
    EXPECT_TRUE(m_Channels.IsDucked());
    EXPECT_EQ(Ch("bgm01").Buffer().DeviceVolume(), -3500);
    EXPECT_EQ(Ch("bgm01").VolumeSetting(), 0);  // only the buffer goes down
    // Muting and unmuting the music while ducked brings back the ducked level.
    m_Settings.bgmMute = 1;
    m_Channels.ApplySoundSettings(m_Settings);
    EXPECT_EQ(Ch("bgm01").Buffer().DeviceVolume(), -10000);
    m_Settings.bgmMute = 0;
    m_Channels.ApplySoundSettings(m_Settings);
    EXPECT_EQ(Ch("bgm01").Buffer().DeviceVolume(), -3500);
    // The 0.3 s voice stream ends by itself; the music comes back.
    int frames = 0;
    // The frame limit keeps a voice that never ends from hanging the test.
    while (Ch("voice02").IsPlaying() && frames < 120) {
        Frame();
        m_Channels.DuckStep(m_Settings);
        ++frames;
    }
    EXPECT_LT(frames, 120);
    m_Channels.DuckStep(m_Settings);
    EXPECT_FALSE(m_Channels.IsDucked());
    EXPECT_EQ(Ch("bgm01").Buffer().DeviceVolume(), 0);

    // Full ducking from step 20 ends at -7000; switched off, nothing happens.
    m_Settings.bgmStep = 20;
    m_Settings.duckStep = 100;
    Play({"SndPlay", "voice01", "v1.ogg"});
    m_Channels.DuckStep(m_Settings);
    EXPECT_EQ(Ch("bgm01").Buffer().DeviceVolume(), -7000);
    // With duckOn at 0, DuckStep leaves the buffer alone, so the level stays down although the
    // voice has stopped.
    m_Settings.duckOn = 0;
    Ch("voice01").Stop();
    m_Channels.DuckStep(m_Settings);
    EXPECT_EQ(Ch("bgm01").Buffer().DeviceVolume(), -7000);
}

TEST_F(SoundChannelTest, ScriptCommandsKeepTheRecords) {
    // Voices are recorded but not played while skipping.
    EXPECT_EQ(Play({"SndPlay", "voice03", "v1.ogg", "", "", "FADES", "300"}, true), 0u);
    EXPECT_STREQ(m_VoiceList[2], "v1.ogg");
    EXPECT_FALSE(Ch("voice03").IsPlaying());

    // SndLoad then "BUF" plays the loaded file looping from its start.
    m_Channels.SndLoad({"SndLoad", "bgm02", "b.ogg"}, m_Records, m_Settings);
    EXPECT_STREQ(m_Records[1].file, "b.ogg");
    EXPECT_FALSE(Ch("bgm02").IsPlaying());
    EXPECT_EQ(Play({"SndPlay", "bgm02", "BUF", "loop"}), 0u);
    EXPECT_TRUE(Ch("bgm02").IsPlaying());
    EXPECT_EQ(Ch("bgm02").LoopFlag(), 1);
    EXPECT_EQ(m_Records[1].resume, 1);
    EXPECT_EQ(m_Records[1].loop, 1);

    // FADES makes the page wait.
    EXPECT_EQ(Play({"SndPlay", "bgm01", "a.ogg", "loop", "LEFT", "FADES", "700"}), 700u);
    // A plain stop cuts off the fade-in. The record keeps the file name and only clears resume,
    // which the restore below relies on.
    EXPECT_EQ(Stop({"SndStop", "bgm01"}), 0u);
    EXPECT_EQ(m_Records[0].resume, 0);
    EXPECT_STREQ(m_Records[0].file, "a.ogg");

    // A save made now restores bgm01 loaded but silent, bgm02 playing.
    SoundChannelRecord saved[kSoundChannelCount];
    // The copy plays the part of a save. Everything is stopped before the restore, so what is
    // loaded or playing afterwards comes from the saved records alone.
    std::memcpy(saved, m_Records, sizeof saved);
    m_Channels.StopAll();
    m_Channels.RestoreAfterLoad(saved);
    EXPECT_FALSE(Ch("bgm01").IsPlaying());
    EXPECT_EQ(Ch("bgm01").FileName(), "a.ogg");
    EXPECT_TRUE(Ch("bgm02").IsPlaying());
    EXPECT_EQ(Ch("bgm02").FileName(), "b.ogg");
}

TEST_F(SoundChannelTest, VoiceRepeatAndScreenHelpers) {
    CurrentVoiceList empty = {};
    EXPECT_FALSE(m_Channels.RepeatVoices(empty, 0));
    // The list is indexed by voice, not by channel: entry 3 is voice04.
    std::strcpy(m_VoiceList[3], "v1.ogg");
    EXPECT_TRUE(m_Channels.RepeatVoices(m_VoiceList, 1));
    EXPECT_TRUE(Ch("voice04").IsPlaying());
    EXPECT_FALSE(Ch("voice01").IsPlaying());
    m_Channels.ReplayVoicesOnce(m_VoiceList);
    EXPECT_EQ(Ch("voice04").LoopFlag(), 0);

    m_Channels.PlayBgm("a.ogg", 1, 0);
    EXPECT_TRUE(m_Channels.IsBgmPlaying());
    Frame();
    // The same name again without restart keeps playing where it is.
    m_Channels.PlayBgm("A.OGG", 1, 0);
    EXPECT_EQ(Ch("bgm01").Buffer().IsPaused(), 0);
    m_Channels.FadeOutBgm();
    EXPECT_TRUE(Ch("bgm01").IsFading());
    // Stopping ends the running fade at once, without waiting for a frame.
    m_Channels.StopBgm();
    EXPECT_FALSE(m_Channels.IsBgmPlaying());

    m_Channels.PlayVoice("v1.ogg", 0, 0);
    EXPECT_EQ(Ch("voice01").Buffer().Kind(), 1);  // the screens' voice is static
    m_Channels.StopVoice();
    EXPECT_FALSE(Ch("voice01").IsPlaying());
}

TEST_F(SoundChannelTest, TraceLines) {
    std::string path = ::testing::TempDir() + "velunar_sound_trace.txt";
    ASSERT_TRUE(platform::OpenTrace(path));
    Play({"SndPlay", "bgm01", "a.ogg", "loop"});
    Stop({"SndStop", "bgm01"});
    Play({"SndPlay", "se01", "hit.ogg", "", "", "FADE", "100"});
    m_Channels.SndLoad({"SndLoad", "bgm02", "b.ogg"}, m_Records, m_Settings);
    // The trace must be closed before it is read back, so that its lines are complete on disk.
    platform::CloseTrace();
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(path, text));
    EXPECT_TRUE(platform::RemoveFile(path));
    EXPECT_NE(text.find(" SOUND bgm01 PLAY a.ogg loop=1 vol=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" SOUND bgm01 STOP a.ogg\n"), std::string::npos) << text;
    // The traced volume is the one the fade leads to, not the floor it starts from.
    EXPECT_NE(text.find(" SOUND se01 FADEIN hit.ogg ms=100 vol=0\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" SOUND bgm02 LOAD b.ogg\n"), std::string::npos) << text;
}

// The whole road headless: a recorded mix shows the fade-in of the music and
// the music going down while a (silent) voice plays.
TEST_F(SoundChannelTest, RecordedMixShowsFadeInAndDucking) {
    // Half a second of silence still counts as a playing voice, so it ducks the music without
    // adding to the measured level.
    m_Voice.Add("quiet.ogg", Ogg(std::vector<std::int16_t>(22050 / 2, 0), 1, 22050));
    m_Settings.duckStep = 50;
    std::string path = ::testing::TempDir() + "velunar_duck_test.wav";
    // Recording starts before the music and no frame runs before t0 is taken, so a time since t0
    // is also a position in the recording.
    ASSERT_TRUE(platform::AudioStartRecording(path));
    Play({"SndPlay", "bgm01", "a.ogg", "loop", "LEFT", "FADE", "1000"});
    const std::uint32_t t0 = Now();
    std::uint32_t voiceAt = 0, voiceEnd = 0;
    while (Now() - t0 < 4000) {
        // The voice waits until 2000 ms, well after the 1000 ms fade, which leaves a stretch of
        // plain music to measure at 1500. Zero can mark "not yet", as the stored time is at least
        // 2000.
        if (!voiceAt && Now() - t0 >= 2000) {
            Play({"SndPlay", "voice01", "quiet.ogg"});
            voiceAt = Now() - t0;
        }
        Frame();
        m_Channels.DuckStep(m_Settings);
        if (voiceAt && !voiceEnd && !Ch("voice01").IsPlaying()) voiceEnd = Now() - t0;
    }
    platform::AudioStopRecording();
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(platform::ReadWholeFile(path, file));
    EXPECT_TRUE(platform::RemoveFile(path));
    // Also catches a voice that did not finish, since voiceEnd would then still be 0.
    ASSERT_GT(voiceEnd, voiceAt);
    // Level (RMS of the left channel) of 100 ms from a given time.
    auto rms = [&](std::uint32_t ms) {
        double sum = 0;
        // Skips a 44-byte header, then 44.1 frames per millisecond at 4 bytes each for 16-bit
        // stereo. For 1500 ms that is 66150 frames, so byte 264644. Dividing before the
        // multiplication by 4 keeps the offset on a frame boundary.
        std::size_t first = 44 + static_cast<std::size_t>(ms) * 441 / 10 * 4;
        for (std::size_t i = 0; i < 4410; ++i) {
            std::size_t at = first + i * 4;
            // A window running past the end gives -1, which no real level can be.
            if (at + 1 >= file.size()) return -1.0;
            // Samples are little-endian; the cast restores the sign, so bytes 00 80 become -32768.
            double v = static_cast<std::int16_t>(file[at] | (file[at + 1] << 8));
            sum += v * v;
        }
        return std::sqrt(sum / 4410);
    };
    const double full = rms(1500);
    EXPECT_NEAR(full, 8000 / std::sqrt(2.0), 300);  // the sine of the music at volume 0
    // The fade gains 5 units a millisecond, so this window runs from -4500 to -4000, and -4000 is
    // a gain of 0.01.
    EXPECT_LT(rms(100), full * 0.01);               // near the fade floor
    EXPECT_LT(rms(300), rms(600));
    EXPECT_LT(rms(600), rms(900));
    // Ducked by 50 steps of (0 + 7000) / 100: -3500, a gain of 0.0178.
    EXPECT_NEAR(rms(voiceAt + 200) / full, 0.0178, 0.003);
    EXPECT_NEAR(rms(voiceEnd + 200) / full, 1.0, 0.05);
}

}  // namespace
