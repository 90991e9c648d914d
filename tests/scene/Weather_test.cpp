/*
 * Runs the weather effects without a window: script statements go in as text, frames are stepped
 * by hand on an in-memory 800 x 600 surface, and the outcome is read back as particle counts,
 * record fields and lit pixels. The fixture owns the task manager, surfaces, pictures, clock and
 * random source and hands them over in one environment struct. Each statement changes both the
 * running effect and its record in the shared ScenarioState, so the tests check the two side by
 * side. Time and random numbers come from two plain fields; resetting both after a full stop makes
 * two runs comparable pixel by pixel.
 */
#include "scene/Weather.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/PlayState.h"
#include "gfx/DirectDrawManager.h"
#include "gfx/GfxTestUtil.h"
#include "platform/Trace.h"
#include "save/ScenarioState.h"
#include "script/CommandTable.h"
#include "script/ParsedCommand.h"
#include "script/VariableStore.h"
#include "support/MemorySource.h"

namespace {

std::vector<std::uint8_t> Solid(int w, int h, std::uint32_t rgb) {
    return gfxtest::MakeBmp(w, h, 24, false, [rgb](int, int) { return rgb; });
}

// 800 x 600, alpha 255 over the lower half (y >= 300), 0 above.
std::vector<std::uint8_t> LowerHalfMask() {
    return gfxtest::MakeBmp(800, 600, 24, true,
                            [](int, int y) { return y >= 300 ? 0xFF000000u : 0u; });
}

// The effects work through the pointers and callbacks in env, which lead back to members of this
// fixture. Since weather is declared last it is destroyed first, while the surfaces, pictures and
// task manager still exist. Keep it last when adding members.
class WeatherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DirectDrawManager().SetFormat(gfx::kFormat8888);
        ASSERT_EQ(back.CreateInMemory(800, 600), 0);
        ASSERT_EQ(mask.CreateInMemory(800, 600), 0);
        pict.members["yuki.bmp"] = Solid(8, 8, 0x808080);
        pict.members["wmask.bmp"] = LowerHalfMask();
        // A leaf picture is a strip with its frames side by side, so its width is the frame width
        // times the frame count: 4 frames of 16 pixels would need 64.
        for (int i = 0; i < CLeafEffect::kPictures; ++i) {
            const CLeafEffect::FrameGeometry& g = CLeafEffect::Geometry(i);
            pict.members[g.picture] = Solid(g.width * g.frames, g.height, 0xC06080);
        }
        // With the records at zero, a nonzero field seen later in a test was put there by a
        // statement.
        std::memset(state.get(), 0, sizeof(ScenarioState));
        env.tasks = &tasks;
        env.dest = &back;
        env.mask = &mask;
        env.pictures = &pict;
        env.play = &play;
        // A repeatable generator: the product wraps at 32 bits and bits 16 to 30 are returned, so
        // results lie in 0..32767. From seed 7 the state becomes 3429651764 and the first number
        // is 19564.
        env.random = [this] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) & 0x7FFF);
        };
        env.clock = [this] { return now; };
        // Bound last, when every pointer and callback of env has been filled in.
        weather.Bind(env);
    }
    // Ends whatever a test left on before the members it draws with are destroyed.
    void TearDown() override { weather.StopAll(); }

    // A failed ASSERT leaves only this helper, not the test that called it, so later checks still
    // run; the statement text in the message tells which step went wrong first.
    void Run(const char* statement) {
        ParsedCommand cmd;
        ASSERT_EQ(cmd.Parse(statement), 0) << statement;
        ASSERT_TRUE(weather.Execute(*state, cmd, vars)) << statement;
    }
    // One frame over a black screen (what the game screen's copy gives here).
    void Frame(std::uint32_t ms = 34) {
        back.Fill(0, 0, 800, 600, 0, 0, 0);
        tasks.RunFrame();
        // The clock moves after the tasks have run: the first frame sees 1000, the next 1034. The
        // default step of 34 ms is longer than the usual 32 ms move interval.
        now += ms;
    }
    void Frames(int n, std::uint32_t ms = 34) {
        for (int i = 0; i < n; ++i) Frame(ms);
    }
    // Lit pixels above and below y = 300.
    void CountLit(int& upper, int& lower) const {
        upper = lower = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (back.GetPixel(x, y) != 0) ++(y < 300 ? upper : lower);
    }
    // A snapshot of the whole screen, row by row (480000 values), for comparing two runs.
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> v;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) v.push_back(back.GetPixel(x, y));
        return v;
    }

    CTaskManager tasks;
    CDirectDrawSurface back, mask;
    MemorySource pict;
    PlayState play;
    VariableStore vars;
    std::unique_ptr<ScenarioState> state = std::make_unique<ScenarioState>();
    std::uint32_t seed = 7, now = 1000;
    WeatherEnv env;
    CWeatherSet weather;
};

TEST(WeatherViewTest, TurnsMoveAndProject) {
    float s, c;
    WeatherView::SinCos(3.14159265f / 6, s, c);
    EXPECT_NEAR(s, 0.5f, 0.002f);
    EXPECT_NEAR(c, 0.866f, 0.002f);
    WeatherView::SinCos(-3.14159265f / 2, s, c);  // negative angles wrap round the table
    EXPECT_NEAR(s, -1.0f, 0.002f);
    EXPECT_NEAR(c, 0.0f, 0.002f);

    struct Case {
        // The camera position is subtracted from the world point: (1, 2, 3) - (1, -2, -5) = (0, 4,
        // 8) in the second case. In view space +z is the direction the camera looks.
        WeatherVec pos, degrees, world, view;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        {{1, -2, -5}, {0, 0, 0}, {1, 2, 3}, {0, 4, 8}},
        // Looking 90 degrees to the right (about y): +x comes in front.
        {{0, 0, 0}, {0, 90, 0}, {1, 0, 0}, {0, 0, 1}},
        // Turned 90 degrees about x: -y comes in front.
        {{0, 0, 0}, {90, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        // Rolled 90 degrees (about z): +x goes down.
        {{0, 0, 0}, {0, 0, 90}, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& k : cases) {
        WeatherView v;
        const float r = 3.14159265f / 180;
        // Set takes radians, while the table is written in degrees as the script commands are.
        v.Set(k.pos, {k.degrees.x * r, k.degrees.y * r, k.degrees.z * r});
        const WeatherVec got = v.ToView(k.world);
        EXPECT_NEAR(got.x, k.view.x, 0.01f);
        EXPECT_NEAR(got.y, k.view.y, 0.01f);
        EXPECT_NEAR(got.z, k.view.z, 0.01f);
    }

    float sx, sy;
    // Depth 2 gives a scale of 400 / 2 = 200, returned in s. The point then lands at x = 400 + 1 *
    // 200 and y = 300 - 1 * 200, because y grows upwards in the world and downwards on the screen.
    ASSERT_TRUE(WeatherView::Project({1, 1, 2}, 400, 300, sx, sy, s));
    EXPECT_FLOAT_EQ(s, 200);
    EXPECT_FLOAT_EQ(sx, 600);
    EXPECT_FLOAT_EQ(sy, 100);
    // A point behind the camera or exactly level with it (z = 0, where the scale would divide by
    // zero) is refused by the return value.
    EXPECT_FALSE(WeatherView::Project({1, 1, -2}, 400, 300, sx, sy, s));
    EXPECT_FALSE(WeatherView::Project({1, 1, 0}, 400, 300, sx, sy, s));
}

TEST_F(WeatherTest, StartAndStopRulesWithTraceLines) {
    const std::string path = ::testing::TempDir() + "weather_trace.txt";
    // Opened before the first statement, since the comparison at the end expects every line from
    // the first start on.
    ASSERT_TRUE(platform::OpenTrace(path));
    Run("<Rain ON>");
    Run("<rain on>");  // already on: still one set of 120
    EXPECT_TRUE(weather.Rain().IsOn());
    EXPECT_EQ(weather.Rain().LiveParticles(), 120);
    EXPECT_EQ(state->weather[kWeatherRain].on, 1);
    EXPECT_TRUE(tasks.Contains(&weather.Rain()));
    EXPECT_TRUE(weather.AnyOn());
    Run("<RainPow 300>");  // 180 more at once
    EXPECT_EQ(weather.Rain().LiveParticles(), 300);
    EXPECT_EQ(state->weather[kWeatherRain].count, 300);
    Run("<RainPow 300>");  // the same count: nothing
    Run("<Rain OFF>");
    Run("<Rain OFF>");
    EXPECT_FALSE(weather.Rain().IsOn());
    EXPECT_EQ(weather.Rain().LiveParticles(), 0);
    EXPECT_EQ(state->weather[kWeatherRain].on, 0);
    EXPECT_FALSE(tasks.Contains(&weather.Rain()));
    EXPECT_FALSE(weather.AnyOn());
    Run("<RainPow 50>");  // off: only the record takes it
    EXPECT_FALSE(weather.Rain().IsOn());
    EXPECT_EQ(state->weather[kWeatherRain].count, 50);

    Run("<Snow ON>");
    EXPECT_EQ(weather.Snow().PictureName(), "yuki.bmp");
    EXPECT_STREQ(state->weather[kWeatherSnow].picture, "yuki.bmp");
    // Stopping by count must leave the same traces as an OFF: the effect is off, the record is 0
    // and the log says OFF, not COUNT 0.
    Run("<SnowPow 0>");  // a count of 0 stops, and the record says so
    EXPECT_FALSE(weather.Snow().IsOn());
    EXPECT_EQ(state->weather[kWeatherSnow].on, 0);
    // A direct start with zero or a negative count is refused with 0 and must not add a line to
    // the trace either.
    EXPECT_EQ(weather.Snow().Start(0, 0), 0);
    EXPECT_EQ(weather.Snow().Start(-3, 0), 0);
    EXPECT_FALSE(weather.Snow().IsOn());
    // The trace has to be closed before it is read back, so that all its lines are in the file.
    platform::CloseTrace();

    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::string> lines;
    // Drops the leading field up to the first space. In a line without a space, find gives npos,
    // npos + 1 wraps to 0 and the line is kept whole.
    for (std::string line; std::getline(ss, line);)
        lines.push_back(line.substr(line.find(' ') + 1));
    // Only real changes are logged. The second ON, the second OFF, the repeated count of 300 and
    // the count of 50 set while the rain was off leave no line.
    const std::vector<std::string> expected = {"WEATHER rain ON 120", "WEATHER rain COUNT 300",
                                               "WEATHER rain OFF", "WEATHER snow ON 120",
                                               "WEATHER snow OFF"};
    EXPECT_EQ(lines, expected);
}

TEST_F(WeatherTest, FewerParticlesLeaveOnlyWhenOutOfView) {
    // From far back every drop is on the screen.
    Run("<CameraPosition 0, -5, -100>");
    Run("<Rain ON>");
    Run("<RainPow 300>");
    Frame();
    Run("<RainPow 50>");
    // ParticleCount is the number asked for, LiveParticles what still exists, and PendingRemovals
    // the difference: 300 live = 50 wanted + 250 waiting to go.
    EXPECT_EQ(weather.Rain().ParticleCount(), 50);
    EXPECT_EQ(weather.Rain().PendingRemovals(), 250);
    Frames(10);
    EXPECT_EQ(weather.Rain().LiveParticles(), 300) << "a visible drop was removed";
    // Turned round, nothing is in view: the surplus goes at the end of the frame.
    Run("<CameraDirection 0, 180, 0>");
    Frame();
    EXPECT_EQ(weather.Rain().LiveParticles(), 50);
    EXPECT_EQ(weather.Rain().PendingRemovals(), 0);
    // Asking for more cancels what is still pending and adds the rest.
    Run("<CameraDirection 0, 0, 0>");
    Frame();
    // From 50 live drops this leaves 30 pending. No frame runs before the next statement, so
    // asking for 70 takes those 30 back and creates only 20 new drops.
    Run("<RainPow 20>");
    Run("<RainPow 70>");
    EXPECT_EQ(weather.Rain().LiveParticles(), 70);
    EXPECT_EQ(weather.Rain().PendingRemovals(), 0);
}

TEST_F(WeatherTest, SnowSpeedSixteenFallsTwiceAsFast) {
    // 16 ms frames: the default 32 ms interval moves every other frame, 16 every frame.
    auto run = [this](int interval, int frames) {
        weather.StopAll();
        seed = 7;
        now = 1000;
        Run("<CameraPosition 0, 0, -60>");
        Run("<Snow ON>");
        Run("<SnowPow 40>");
        if (interval) Run(interval == 16 ? "<SnowSpeed 16>" : "<SnowSpeed 32>");
        Frames(frames, 16);
        return Pixels();
    };
    // 400 frames of 16 ms are 6400 ms, or 200 moves at 32 ms; 200 frames at an interval of 16 ms
    // are also 200 moves. Equal moves from an equal start must give equal pixels.
    const auto slow = run(32, 400);
    const auto fast = run(16, 200);
    // Checked before the next run, which sets the interval back to 32.
    EXPECT_EQ(weather.Snow().MoveInterval(), 16);
    EXPECT_EQ(state->weather[kWeatherSnow].interval, 16);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole screens of values.
    EXPECT_TRUE(slow == fast) << "200 frames at 16 ms should show what 400 frames at 32 ms show";
    // The counter-check: 200 slow frames make only 100 moves and must look different. Otherwise
    // the equality above would also hold for snow that never moves.
    const auto slowHalf = run(32, 200);
    EXPECT_FALSE(slowHalf == fast);
}

TEST_F(WeatherTest, MaskHidesDistantParticlesOnly) {
    Run("<WeatherMask wmask.bmp>");
    EXPECT_STREQ(state->weatherMask, "wmask.bmp");
    EXPECT_EQ(mask.Alpha().At(10, 299), 0);
    EXPECT_EQ(mask.Alpha().At(10, 300), 255);
    // The world seen from far back straddles y = 300 on the screen.
    Run("<CameraPosition 0, 5, -60>");
    struct Case {
        const char* on;
        const char* off;
        bool lowerDrawn;
    } cases[] = {
        {"<Rain ON>", "<Rain OFF>", false},
        {"<Snow ON>", "<Snow OFF>", false},
        {"<Leaf ON, 0, 1>", "<Leaf OFF>", false},    // threshold 0: every leaf is distant
        {"<Leaf ON, 1000, 2>", "<Leaf OFF>", true},  // all nearer than the threshold
    };
    for (const Case& k : cases) {
        Run(k.on);
        int upper = 0, lower = 0, upperSeen = 0, lowerSeen = 0;
        // The lit pixels are summed over 30 samples, at frames 3, 7, ... 119, because a single
        // frame may happen to have no particle in one of the halves.
        for (int i = 0; i < 120; ++i) {
            Frame();
            if (i % 4 != 3) continue;  // a particle stays in a half for many frames
            CountLit(upper, lower);
            upperSeen += upper;
            lowerSeen += lower;
        }
        // The upper half has no mask and must show particles in each case, so an effect that draws
        // nothing at all cannot pass as correctly hidden.
        EXPECT_GT(upperSeen, 0) << k.on;
        EXPECT_EQ(lowerSeen > 0, k.lowerDrawn) << k.on << " lit below: " << lowerSeen;
        Run(k.off);
    }
    // Switching the mask off empties the name in the record and sets the alpha back to 0, also
    // where it was 255.
    Run("<WeatherMask OFF>");
    EXPECT_STREQ(state->weatherMask, "");
    EXPECT_EQ(mask.Alpha().At(10, 300), 0);
}

TEST_F(WeatherTest, HiddenWhileTheBacklogIsOpen) {
    // The flakes neither show nor move while hidden: after it the next frame
    // is the one that would have followed the last shown frame.
    auto run = [this](int hiddenFrames) {
        weather.StopAll();
        seed = 7;
        now = 1000;
        Run("<CameraPosition 0, 5, -60>");
        Run("<Snow ON>");
        Frames(60);
        // During 30 hidden frames the clock still runs on by 1020 ms. The pictures can match only
        // if this time is not made up for with extra moves when the snow shows again.
        play.SetWeatherHidden(true);
        for (int i = 0; i < hiddenFrames; ++i) {
            Frame();
            int upper, lower;
            CountLit(upper, lower);
            EXPECT_EQ(upper + lower, 0) << "drawn while hidden";
        }
        play.SetWeatherHidden(false);
        Frame();
        return Pixels();
    };
    const auto plain = run(0);
    const auto afterBacklog = run(30);
    int upper, lower;
    // The surface still holds the last frame of the second run. This makes sure that the
    // comparison below is not between two black screens.
    CountLit(upper, lower);
    EXPECT_GT(upper + lower, 0);
    EXPECT_TRUE(plain == afterBacklog);
}

TEST_F(WeatherTest, RestartFromTheRecordsAfterALoad) {
    Run("<WeatherMask wmask.bmp>");
    Run("<Snow ON, yuki.bmp>");
    Run("<SnowPow 200>");
    Run("<SnowSpeed 16>");
    Run("<CameraPosition 1, 2.5, -30>");
    Run("<CameraDirection 10, 0, 0>");
    Run("<WindDirection 0.002, 0, -0.001>");
    Run("<Leaf ON, 3, 2>");
    Run("<Rain ON>");
    Run("<Rain OFF>");
    // Camera settings go into the rain record as well, although the rain was not running when they
    // were given.
    EXPECT_FLOAT_EQ(state->weather[kWeatherRain].cameraPos[1], 2.5f);
    EXPECT_FLOAT_EQ(state->weather[kWeatherLeaf].wind[0], 0.002f);
    // A plain byte copy stands in for a saved game, so ScenarioState must stay copyable with
    // memcpy.
    auto saved = std::make_unique<ScenarioState>();
    std::memcpy(saved.get(), state.get(), sizeof(ScenarioState));

    // Another game ran meanwhile.
    weather.StopAll();
    // Mask, speed and rain are changed on purpose: what is found after the restart must come from
    // the saved records and not be left over. The rain is on here and off in the record, so the
    // restart also has to stop it.
    Run("<WeatherMask OFF>");
    Run("<SnowSpeed 100>");
    Run("<Rain ON>");
    weather.RestartFromRecords(*saved);

    EXPECT_FALSE(weather.Rain().IsOn());
    EXPECT_EQ(mask.Alpha().At(10, 300), 255);
    CSnowEffect& snow = weather.Snow();
    ASSERT_TRUE(snow.IsOn());
    EXPECT_EQ(snow.LiveParticles(), 200);
    EXPECT_EQ(snow.MoveInterval(), 16);
    EXPECT_FLOAT_EQ(snow.CameraPosition().y, 2.5f);
    // The command takes degrees and the effect holds radians: 10 becomes about 0.1745.
    EXPECT_NEAR(snow.CameraRadians().x, 10 * 3.14159265f / 180, 1e-5f);
    EXPECT_FLOAT_EQ(snow.Wind().x, 0.002f);
    EXPECT_FLOAT_EQ(snow.Wind().z, -0.001f);
    CLeafEffect& leaf = weather.Leaf();
    ASSERT_TRUE(leaf.IsOn());
    EXPECT_EQ(leaf.LiveParticles(), CWeatherSet::kStartCount);  // no count set
    EXPECT_EQ(leaf.Kind(), 2);
    // No speed was ever set for the leaves, so their default interval applies and not the snow's
    // 16.
    EXPECT_EQ(leaf.MoveInterval(), 32);
    EXPECT_EQ(weather.Rain().CameraPosition().x, 1.0f);

    // A damaged record: no infinities in the camera, no runaway counts.
    saved->weather[kWeatherRain].on = 1;
    // A count of 1073741824 is cut to the particle limit, and each camera value that is not finite
    // becomes 0 on its own.
    saved->weather[kWeatherRain].count = 1 << 30;
    saved->weather[kWeatherRain].cameraPos[0] = std::nanf("");
    saved->weather[kWeatherRain].cameraDir[1] = INFINITY;
    weather.RestartFromRecords(*saved);
    EXPECT_EQ(weather.Rain().LiveParticles(), CWeatherEffect::kMaxParticles);
    EXPECT_EQ(weather.Rain().CameraPosition().x, 0.0f);
    EXPECT_EQ(weather.Rain().CameraRadians().y, 0.0f);
    // One frame must also run through with the repaired values.
    Frame();
}

TEST_F(WeatherTest, MissingPicturesLeaveTheParticlesUndrawn) {
    // Removes the usual pictures too, so nothing can be drawn from a default picture. The effects
    // still count as on.
    pict.members.clear();
    Run("<CameraPosition 0, 5, -60>");
    Run("<WeatherMask nosuch.bmp>");
    Run("<Snow ON, nosuch.bmp>");
    Run("<Leaf ON, 0, 7>");  // an unknown kind is taken as 0
    EXPECT_TRUE(weather.Snow().IsOn());
    EXPECT_EQ(weather.Leaf().Kind(), 0);
    Frames(60);
    int upper, lower;
    CountLit(upper, lower);
    EXPECT_EQ(upper + lower, 0);
}

TEST_F(WeatherTest, CommandsRegisterAsSecondSteps) {
    CommandTable table;
    bool redrawn = false;
    // The callback reports a redraw request: starting the rain raises it, a change of wind does
    // not. The flag is cleared between the two commands for that reason.
    weather.RegisterCommands(table, vars, [&] { redrawn = true; });
    for (const char* name :
         {"WeatherMask", "Rain", "RainPow", "Snow", "SnowPow", "SnowSpeed", "Leaf", "LeafPow",
          "CameraPosition", "CameraDirection", "WindDirection"}) {
        const int i = table.Find(name);
        ASSERT_GE(i, 0) << name;
        EXPECT_TRUE(table.At(i).step2) << name;
    }
    ParsedCommand cmd;
    ASSERT_EQ(cmd.Parse("<Rain ON>"), 0);
    // Calls the registered step directly, the way a command table user would, instead of going
    // through Execute.
    table.At(table.Find("Rain")).step2(*state, cmd);
    EXPECT_TRUE(weather.Rain().IsOn());
    EXPECT_TRUE(redrawn);
    redrawn = false;
    ASSERT_EQ(cmd.Parse("<WindDirection 1, 0, 0>"), 0);
    table.At(table.Find("WindDirection")).step2(*state, cmd);
    EXPECT_FALSE(redrawn);
    EXPECT_EQ(weather.Rain().Wind().x, 0.0f);  // rain has no wind
    EXPECT_EQ(weather.Snow().Wind().x, 1.0f);
}

}  // namespace
