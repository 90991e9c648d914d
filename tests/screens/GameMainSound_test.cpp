// The game main task's sound commands with the real channels: what a voice
// SndPlay does while skipping.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/TaskManager.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/ScriptedInput.h"
#include "platform/Window.h"
#include "save/SystemData.h"
#include "screens/GameMain.h"
#include "script/ScenarioSystem.h"
#include "sound/SoundChannels.h"
#include "sound/SoundManager.h"
#include "sound/SoundTestData.h"
#include "support/FakeScreenHost.h"
#include "support/MemoryArchive.h"

namespace {

// Runs small scripts kept in memory through the game main task with its sound manager and channels
// attached, but with no stage and no page view. SetUp ties the scenario, task list, listeners and
// settings to m_Game, registers its commands and points the scenario's hooks back at it, all
// before StartNewGame is called. Each test then adds main.txt, starts the game, sends window
// messages through m_Listeners and steps Frames. The outcome is read from the channels and from
// the scenario's list of current voices.
class GameMainSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetHeadless(true);
        ASSERT_TRUE(platform::AudioOpenManual());
        ASSERT_EQ(m_Manager.Initialise(nullptr), 0);
        platform::SetVirtualClock(true);
        m_System = std::make_unique<SystemData>();
        std::memset(m_System.get(), 0, sizeof(SystemData));
        m_System->m_TextSpeed = 3;
        m_System->m_SkipUnread = 1;  // skipping runs over every page
        m_Scripts.Add("num.csv", Sjis("name,initial,min,max\nn,0,0,100\n"));
        m_Scenario.SetScriptSource(&m_Scripts);
        ASSERT_TRUE(m_Scenario.LoadVariables());
        ScreenServices services;
        services.scenario = &m_Scenario;
        services.tasks = &m_Tasks;
        services.listeners = &m_Listeners;
        services.system = m_System.get();
        services.channels = &m_Channels;
        services.host = &m_Host;
        m_Game.Init(services, nullptr, nullptr);
        m_Game.RegisterCommands(m_Scenario.Commands());
        ScenarioHooks hooks;
        // game is a local of SetUp, so the hooks copy the pointer; capturing it by reference would
        // leave them with a dead variable once SetUp returns.
        CGameMain* game = &m_Game;
        hooks.clickWait = [game](ScenarioState& st) { game->OnClickWait(st); };
        hooks.sound = [game](ScenarioState& st, int channel, const ParsedCommand& c) {
            return game->OnSound(st, channel, c);
        };
        m_Scenario.SetHooks(hooks);
    }
    void TearDown() override {
        m_Channels.StopAll();
        platform::SetVirtualClock(false);
    }
    // The tasks run before the clock moves, so the first of the n frames still sees the time at
    // the call.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            m_Tasks.RunFrame();
            platform::AdvanceFrame();
        }
    }
    int Next() const { return m_Scenario.State().nextStatement; }

    CSoundManager m_Manager;
    CTaskManager m_Tasks;
    ListenerList m_Listeners;
    // Takes pointers to the manager and the task list, so it has to stay declared after both:
    // members are destroyed in reverse order and the channels must go first.
    CSoundChannels m_Channels{&m_Manager, &m_Tasks};
    MemoryArchive m_Scripts;
    ScenarioSystem m_Scenario;
    std::unique_ptr<SystemData> m_System;
    FakeScreenHost m_Host;
    CGameMain m_Game;
};

TEST_F(GameMainSoundTest, VoicesWhileSkippingAreOnlyNotedAndCostNoFrame) {
    m_Scripts.Add(
        "main.txt",
        Sjis("<SndPlay voice01, a.ogg>\n<SndPlay voice02, b.ogg>\n<SndPlay voice08, c.ogg>\n"
             "頁<KW>\n#\n"));
    ASSERT_TRUE(m_Game.StartNewGame("main.txt"));
    m_Game.Start();
    m_Listeners.Dispatch(nullptr, WM_KEYDOWN, VK_CONTROL, 0);
    Frames(1);  // skip comes on
    ASSERT_TRUE(m_Game.Skipping());
    // This makes two frames in all: if each voice took up a frame, three of them could not be
    // passed by now.
    Frames(1);
    // All three voices passed in one frame: the run went on to the page's wait.
    EXPECT_TRUE(m_Game.PageWaiting()) << "stopped at statement " << Next();
    const auto& voices = m_Scenario.m_CurrentVoiceList;
    // The list counts from 0 and the channel names from voice01, so voice08 is entry 7.
    EXPECT_STREQ(voices[0], "a.ogg");
    EXPECT_STREQ(voices[1], "b.ogg");
    EXPECT_STREQ(voices[7], "c.ogg");
    for (int i = kFirstVoiceChannel; i < kSoundChannelCount; ++i)
        EXPECT_FALSE(m_Channels.At(i)->IsPlaying()) << CSoundChannels::ChannelName(i);
}

// A click that ends a page stops every voice channel, not only the first, and
// the next page after a WinClear starts with no voices of its own.
TEST_F(GameMainSoundTest, APageEndStopsEveryVoiceAndAClearedPageHasNone) {
    soundtest::MemorySource voices;
    // Four seconds of sound outlast the test's 23 frames, which are under a second of clock time,
    // so a silent channel was stopped and did not run out.
    const auto longVoice = soundtest::Ogg(soundtest::Sine(44100 * 4, 1, 44100), 1, 44100);
    voices.Add("a.ogg", longVoice);
    voices.Add("b.ogg", longVoice);
    m_Channels.BindArchives(nullptr, nullptr, &voices);
    m_System->m_SkipUnread = 0;
    m_Scripts.Add("main.txt", Sjis("<SndPlay voice01, a.ogg>\n<SndPlay voice03, b.ogg>\n頁<KW>\n"
                                   "<WinClear>\n次<KW>\n#\n"));
    ASSERT_TRUE(m_Game.StartNewGame("main.txt"));
    m_Game.Start();
    Frames(20);
    ASSERT_TRUE(m_Game.PageWaiting());
    ASSERT_TRUE(m_Channels.At(kFirstVoiceChannel)->IsPlaying());
    ASSERT_TRUE(m_Channels.At(kFirstVoiceChannel + 2)->IsPlaying());
    EXPECT_STREQ(m_Scenario.m_CurrentVoiceList[2], "b.ogg");
    // The three frames after the click also carry the script over <WinClear>, which the check of
    // the voice list below relies on.
    m_Listeners.Dispatch(nullptr, WM_LBUTTONUP, 0, 0);
    Frames(3);
    for (int i = kFirstVoiceChannel; i < kSoundChannelCount; ++i)
        EXPECT_FALSE(m_Channels.At(i)->IsPlaying()) << CSoundChannels::ChannelName(i);
    for (const auto& name : m_Scenario.m_CurrentVoiceList) EXPECT_STREQ(name, "");
}

// The voices being replayed (command 16) go on when the option dialog stores
// settings without touching the loop setting, and stop when it changed it.
TEST_F(GameMainSoundTest, ReplayedVoicesStopWhenTheLoopSettingChanges) {
    soundtest::MemorySource voices;
    voices.Add("a.ogg", soundtest::Ogg(soundtest::Sine(44100 * 4, 1, 44100), 1, 44100));
    m_Channels.BindArchives(nullptr, nullptr, &voices);
    m_Scripts.Add("main.txt", Sjis("<SndPlay voice01, a.ogg>\n頁<KW>\n#\n"));
    ASSERT_TRUE(m_Game.StartNewGame("main.txt"));
    m_Game.Start();
    Frames(20);
    ASSERT_TRUE(m_Game.PageWaiting());
    // Silences the voice the script started, so that sound on this channel later can only come
    // from the replay.
    m_Channels.At(kFirstVoiceChannel)->Stop();
    m_Listeners.Dispatch(nullptr, platform::kMsgGameCommand, CGameMain::kCmdVoiceReplay, 0);
    Frames(2);
    ASSERT_TRUE(m_Game.ButtonLook().voiceReplaying);
    ASSERT_TRUE(m_Channels.At(kFirstVoiceChannel)->IsPlaying());
    // The argument says whether the loop setting changed. No frame runs after either call, so the
    // replay has to stop inside SettingsApplied itself.
    m_Game.SettingsApplied(false);
    EXPECT_TRUE(m_Game.ButtonLook().voiceReplaying);
    EXPECT_TRUE(m_Channels.At(kFirstVoiceChannel)->IsPlaying());
    m_Game.SettingsApplied(true);
    EXPECT_FALSE(m_Game.ButtonLook().voiceReplaying);
    EXPECT_FALSE(m_Channels.At(kFirstVoiceChannel)->IsPlaying());
}

}  // namespace
