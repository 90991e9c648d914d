// Weather over the game screen: rain, snow and falling leaves.
//
// Each effect is a task at 0x90000000 that owns a nested task list of
// particles (priority 0x80000000 inside it). The particles live in a small
// world, 10 units on each side around the origin, seen through a camera: a
// world point is moved by the negated camera position, turned about y by -b,
// about x by -a and about z by -c (the camera direction in radians, sines
// from the shared sine table), and projected with focal length 400 onto the
// centre of the destination (screen x = 400 + s x, screen y = 300 - s y,
// s = 400 / z; a point with z <= 0 is behind the camera).
//
// Every frame, while the effect is on and not hidden (PlayState's weather
// hidden flag: the backlog), the view is recomputed; when the move interval
// has passed since the last move (rain 64 ms, snow and leaves 32 ms) every
// particle moves once; then every particle is drawn over the destination (the
// game screen copies its screen surface to the back buffer first while any
// effect is on). Particles at or beyond the depth threshold (view z) are
// drawn through the weather mask: rain only where the mask is 0, snow and
// leaves not where it is 255.
//
// Start(count) does nothing when the count is 0 or less or the effect is on.
// Stop frees the pictures and the particles. SetParticleCount(n): n <= 0
// stops; more particles are created at once; fewer are removed at the end of
// later frames, only particles that were not visible, so that nothing visible
// vanishes.
//
// Randomness comes from the environment's generator (the run's seeded one),
// so runs with the same seed give the same frames.
//
// Commands (CWeatherSet, the second step of the weather commands): WeatherMask,
// Rain, RainPow, Snow, SnowPow, SnowSpeed, Leaf, LeafPow, CameraPosition,
// CameraDirection, WindDirection. Each keeps its part of the weather records of
// the scenario state, from which RestartFromRecords starts the effects again
// after a load. Camera and wind parameters may carry fractions ("0.002").
//
// Trace:
//     F<frame> WEATHER rain|snow|leaf ON <count>     an effect started
//     F<frame> WEATHER rain|snow|leaf OFF            a running effect stopped
//     F<frame> WEATHER rain|snow|leaf COUNT <n>      its particle count changed
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/TaskManager.h"
#include "gfx/DirectDrawSurface.h"

class AlphaMap;
class CommandTable;
class IResourceSource;
class ParsedCommand;
class PlayState;
class VariableStore;
struct ScenarioState;

struct WeatherVec {
    float x = 0, y = 0, z = 0;
};

// What the weather tasks use and do not own. tasks and dest are required.
struct WeatherEnv {
    CTaskManager* tasks = nullptr;         // the application's task list
    CDirectDrawSurface* dest = nullptr;    // the back buffer
    CDirectDrawSurface* mask = nullptr;    // its alpha plane is the weather mask
    IResourceSource* pictures = nullptr;   // particle and mask pictures
    const PlayState* play = nullptr;       // weather hidden (backlog), fast skip
    std::function<int()> random;           // null: platform::Random
    std::function<std::uint32_t()> clock;  // milliseconds; null: Now()

    int Random15() const;  // 0 .. 32767
    std::uint32_t Now() const;
};

// The camera of one frame: world -> view space -> screen.
class WeatherView {
  public:
    static constexpr float kFocal = 400.0f;
    // position in world units, angles in radians.
    void Set(const WeatherVec& position, const WeatherVec& radians);
    WeatherVec ToView(const WeatherVec& world) const;
    // Screen position and scale of a view point centred on (cx, cy); false
    // when the point is not in front of the camera.
    static bool Project(const WeatherVec& view, int cx, int cy, float& sx, float& sy, float& s);
    // sin and cos of an angle through the sine table.
    static void SinCos(float radians, float& s, float& c);

  private:
    WeatherVec m_Pos;
    float m_Sin[3] = {0, 0, 0}, m_Cos[3] = {1, 1, 1};  // x, y, z turns (already negated)
};

class CWeatherEffect : public CTask {
  public:
    static constexpr std::uint32_t kPriority = 0x90000000u;
    static constexpr std::uint32_t kParticlePriority = 0x80000000u;
    static constexpr float kWorldSize = 10.0f;
    // More particles than this are not made (a corrupt save or script).
    static constexpr int kMaxParticles = 5000;

    CWeatherEffect(const char* traceName, const char* taskName, int defaultInterval);
    ~CWeatherEffect() override;

    void Bind(const WeatherEnv* env) { m_Env = env; }

    // 1 started; 0 nothing happened (count <= 0, already on, no task list).
    int Start(int count, float threshold);
    void Stop();
    void SetParticleCount(int n);
    void SetMoveInterval(int ms) { m_Interval = ms < 0 ? 0 : ms; }
    void ResetMoveInterval() { m_Interval = m_DefaultInterval; }
    void SetCameraPosition(const WeatherVec& p);
    void SetCameraDirection(const WeatherVec& degrees);  // kept in radians
    void SetWind(const WeatherVec& w);

    bool IsOn() const { return m_On != 0; }
    // The particle count asked for, and the particles still in the list (more
    // while surplus ones wait to fall out of view).
    int ParticleCount() const { return m_Count; }
    int LiveParticles() const { return m_Live; }
    int PendingRemovals() const { return m_ToRemove; }
    int MoveInterval() const { return m_Interval; }
    float Threshold() const { return m_Threshold; }
    const WeatherVec& Wind() const { return m_Wind; }
    const WeatherVec& CameraPosition() const { return m_CameraPos; }
    const WeatherVec& CameraRadians() const { return m_CameraDir; }
    const WeatherView& View() const { return m_View; }
    const WeatherEnv& Env() const { return *m_Env; }
    CTaskManager& Particles() { return m_Particles; }
    // The particle drawn with the mask: view z at or beyond the threshold.
    bool Distant(float viewZ) const { return viewZ >= m_Threshold; }
    const ::AlphaMap* Mask() const;
    float Uniform(float half) const;  // (r - 16383) / 16384 * half

    // One frame: move when due, draw, remove surplus particles.
    int Frame();

  protected:
    virtual CTask* NewParticle() = 0;
    virtual void LoadPictures() {}
    virtual void FreePictures() {}
    void AddParticles(int n);
    int Limit(int n) const;

  private:
    bool Hidden() const;
    void RemoveInvisible();

    const WeatherEnv* m_Env = nullptr;
    const char* m_TraceName;
    int m_DefaultInterval;
    int m_On = 0;
    int m_Count = 0;
    int m_ToRemove = 0;
    int m_Live = 0;
    int m_Interval;
    float m_Threshold = 0;
    std::uint32_t m_LastMove = 0;
    WeatherVec m_CameraPos, m_CameraDir, m_Wind;
    WeatherView m_View;
    CTaskManager m_Particles;
};

class CRainEffect : public CWeatherEffect {
  public:
    CRainEffect() : CWeatherEffect("rain", "CRainEffect", 64) {}

  protected:
    CTask* NewParticle() override;
};

class CSnowEffect : public CWeatherEffect {
  public:
    CSnowEffect() : CWeatherEffect("snow", "CSnowEffect", 32) {}
    // The picture loaded by the next Start ("yuki.bmp" by default).
    void SetPicture(const std::string& name) { m_PictureName = name; }
    const std::string& PictureName() const { return m_PictureName; }
    // Null while the picture is missing (the flakes are then not drawn).
    const CDirectDrawSurface* Picture() const {
        return m_Picture.HasPixels() ? &m_Picture : nullptr;
    }

  protected:
    CSnowEffect(const char* traceName, const char* taskName)
        : CWeatherEffect(traceName, taskName, 32) {}
    CTask* NewParticle() override;
    void LoadPictures() override;
    void FreePictures() override;

  private:
    std::string m_PictureName = "yuki.bmp";
    CDirectDrawSurface m_Picture;
};

// The leaves: a snow effect with its own particles and nine pictures, three
// per kind (0 cherry petals, 1 green leaves, 2 brown leaves).
class CLeafEffect : public CSnowEffect {
  public:
    static constexpr int kKinds = 3;
    static constexpr int kPictures = 9;
    struct FrameGeometry {
        const char* picture;
        int width, height, frames, movesPerFrame;
    };
    static const FrameGeometry& Geometry(int index);

    CLeafEffect() : CSnowEffect("leaf", "CLeafEffect") {}
    void SetKind(int kind);  // clamped to 0-2
    int Kind() const { return m_Kind; }
    const CDirectDrawSurface* LeafPicture(int index) const;

  protected:
    CTask* NewParticle() override;
    void LoadPictures() override;
    void FreePictures() override;

  private:
    int m_Kind = 0;
    CDirectDrawSurface m_Leaves[kPictures];
};

// The three effects and the weather commands.
class CWeatherSet {
  public:
    static constexpr int kStartCount = 120;

    CWeatherSet();
    ~CWeatherSet();
    CWeatherSet(const CWeatherSet&) = delete;
    CWeatherSet& operator=(const CWeatherSet&) = delete;

    void Bind(const WeatherEnv& env);
    WeatherEnv& Env() { return m_Env; }

    // Second steps of the weather commands; redraw is asked for after the
    // commands that change what is shown.
    void RegisterCommands(CommandTable& table, const VariableStore& vars,
                          std::function<void()> redraw);
    // Performs a weather command; false when the name is not one of them.
    bool Execute(ScenarioState& state, const ParsedCommand& cmd, const VariableStore& vars);

    // After a load (and at the start of a scenario): the mask from its name
    // (or cleared), every effect stopped and, when its record is on, started
    // again with the record's count, interval, camera and wind.
    void RestartFromRecords(const ScenarioState& state);
    // The mask picture's alpha plane into the mask, or 0 everywhere for an
    // empty name. False when the picture could not be read.
    bool LoadMask(const char* name);
    void StopAll();
    bool AnyOn() const;

    CRainEffect& Rain() { return m_Rain; }
    CSnowEffect& Snow() { return m_Snow; }
    CLeafEffect& Leaf() { return m_Leaf; }
    CWeatherEffect& Effect(int record);

  private:
    WeatherEnv m_Env;
    CRainEffect m_Rain;
    CSnowEffect m_Snow;
    CLeafEffect m_Leaf;
    std::function<void()> m_Redraw;
};
