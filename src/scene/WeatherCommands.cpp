// The weather commands of the script and the restart from the records.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ErrorLog.h"
#include "save/ScenarioState.h"
#include "scene/Weather.h"
#include "script/CommandTable.h"
#include "script/ParsedCommand.h"
#include "script/SjisText.h"
#include "script/VariableStore.h"

namespace {

enum WeatherCommand {
    kMask,
    kRain,
    kRainPow,
    kSnow,
    kSnowPow,
    kSnowSpeed,
    kLeaf,
    kLeafPow,
    kCameraPosition,
    kCameraDirection,
    kWindDirection,
};

struct NamedCommand {
    const char* name;
    WeatherCommand command;
};

// Both RegisterCommands and FindCommand read this table, so a new command needs a row here, an
// enumerator above and a case in Execute.
constexpr NamedCommand kWeatherCommands[] = {
    {"WeatherMask", kMask},
    {"Rain", kRain},
    {"RainPow", kRainPow},
    {"Snow", kSnow},
    {"SnowPow", kSnowPow},
    {"SnowSpeed", kSnowSpeed},
    {"Leaf", kLeaf},
    {"LeafPow", kLeafPow},
    {"CameraPosition", kCameraPosition},
    {"CameraDirection", kCameraDirection},
    {"WindDirection", kWindDirection},
};

const NamedCommand* FindCommand(std::string_view name) {
    for (const NamedCommand& c : kWeatherCommands)
        if (script::EqualNoCase(name, c.name)) return &c;
    return nullptr;
}

// A decimal number as written ("0.002", "-3"), else the operand's value
// (a variable, or -1).
float Number(const ParsedCommand& cmd, const VariableStore& vars, int k) {
    // The parameter is copied into a string because strtod needs a terminated text.
    const std::string text(cmd.Param(k));
    if (!text.empty()) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // The number must take up the whole text: "0.002" gives 0.002, while "12abc" stops at 'a'
        // and goes to Evaluate. strtod also accepts "inf" and "nan", which the isfinite test turns
        // away.
        if (end && *end == '\0' && std::isfinite(v)) return static_cast<float>(v);
    }
    return static_cast<float>(vars.Evaluate(text));
}

// Keeps at most 31 bytes and zeroes the rest, so the field always ends in a zero and carries
// nothing over from a longer earlier name.
void SetName(char (&field)[32], const std::string& name) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, name.c_str(), sizeof field - 1);
}

// strnlen stops at 32, so a field without a closing zero is still read within its bounds.
std::string NameOf(const char (&field)[32]) {
    return std::string(field, strnlen(field, sizeof field));
}

WeatherVec Vec(const float (&v)[3]) { return {v[0], v[1], v[2]}; }

}  // namespace

CWeatherSet::CWeatherSet() = default;

CWeatherSet::~CWeatherSet() = default;

// The effects get the address of the set's own copy, so the env object passed in need not outlive
// the call.
void CWeatherSet::Bind(const WeatherEnv& env) {
    m_Env = env;
    m_Rain.Bind(&m_Env);
    m_Snow.Bind(&m_Env);
    m_Leaf.Bind(&m_Env);
}

// A record number other than snow or leaf yields the rain effect, so callers must pass a valid
// record.
CWeatherEffect& CWeatherSet::Effect(int record) {
    switch (record) {
        case kWeatherSnow:
            return m_Snow;
        case kWeatherLeaf:
            return m_Leaf;
        default:
            return m_Rain;
    }
}

bool CWeatherSet::AnyOn() const { return m_Rain.IsOn() || m_Snow.IsOn() || m_Leaf.IsOn(); }

void CWeatherSet::StopAll() {
    m_Rain.Stop();
    m_Snow.Stop();
    m_Leaf.Stop();
}

// The stored handlers capture this set and vars by reference, so both must live as long as the
// table can call them. The ScenarioState comes with each call instead.
void CWeatherSet::RegisterCommands(CommandTable& table, const VariableStore& vars,
                                   std::function<void()> redraw) {
    m_Redraw = std::move(redraw);
    for (const NamedCommand& c : kWeatherCommands) {
        const bool set =
            table.SetStep2(c.name, [this, &vars](ScenarioState& state, const ParsedCommand& cmd) {
                Execute(state, cmd, vars);
            });
        // A name the table refuses is logged, and the remaining commands are still registered.
        if (!set)
            ErrorLog().Printf("CWeatherSet::RegisterCommands %s is not in the command table",
                              c.name);
    }
}

// Clears the mask before trying the picture, so a name that fails to load leaves a mask of zeros
// and not the previous one. An empty or null name is the way to clear it and counts as success.
bool CWeatherSet::LoadMask(const char* name) {
    CDirectDrawSurface* mask = m_Env.mask;
    if (!mask) return false;
    // The mask surface is made on first use. Nonzero from CreateInMemory and from Load means
    // failure.
    if (!mask->HasPixels() && mask->CreateInMemory(800, 600) != 0) {
        ErrorLog().Printf("CWeatherSet::LoadMask no mask surface");
        return false;
    }
    ::AlphaMap& plane = mask->Alpha();
    if (!plane.Exists()) return false;
    plane.Fill(0);
    if (!name || !*name) return true;
    CDirectDrawSurface picture;
    if (picture.Load(name, m_Env.pictures) != 0) {
        ErrorLog().Printf("CWeatherSet::LoadMask %s not loaded, no mask", name);
        return false;
    }
    // A picture without an alpha plane still counts as loaded; the mask then stays at 0.
    if (picture.Alpha().Exists())
        (void)plane.Copy(0, 0, picture.Width(), picture.Height(), picture.Alpha(), 0, 0, 0);
    return true;
}

// Changes the running effect and its record in state together, so that RestartFromRecords can
// bring the same weather back. Returns false for a name that is not a weather command.
bool CWeatherSet::Execute(ScenarioState& state, const ParsedCommand& cmd,
                          const VariableStore& vars) {
    const NamedCommand* c = FindCommand(cmd.Name());
    if (!c) return false;
    // Anything but "ON", a missing parameter included, switches the effect off.
    auto on = [&cmd] { return script::EqualNoCase(cmd.Param(1), "ON"); };
    auto count = [&](int record) {
        const int n = vars.Evaluate(cmd.Param(1));
        WeatherRecord& r = state.weather[record];
        r.count = n;
        CWeatherEffect& e = Effect(record);
        e.SetParticleCount(n);
        // A count that stopped the effect leaves it off after a load too.
        if (!e.IsOn()) r.on = 0;
    };
    auto vec = [&] {
        return WeatherVec{Number(cmd, vars, 1), Number(cmd, vars, 2), Number(cmd, vars, 3)};
    };
    bool redraw = false;
    switch (c->command) {
        case kMask: {
            const std::string name(cmd.Param(1));
            // The record gets the name whether or not LoadMask succeeds, so a restart tries the
            // same picture again.
            if (script::EqualNoCase(name, "OFF")) {
                std::memset(state.weatherMask, 0, sizeof state.weatherMask);
                (void)LoadMask("");
            } else {
                SetName(state.weatherMask, name);
                (void)LoadMask(name.c_str());
            }
            redraw = true;
            break;
        }
        case kRain:
            if (on()) {
                m_Rain.Start(kStartCount, 0.0f);
                state.weather[kWeatherRain].on = 1;
            } else {
                m_Rain.Stop();
                state.weather[kWeatherRain].on = 0;
            }
            redraw = true;
            break;
        case kSnow:
            if (on()) {
                std::string picture(cmd.Param(2));
                if (picture.empty()) picture = "yuki.bmp";
                SetName(state.weather[kWeatherSnow].picture, picture);
                if (!m_Snow.IsOn()) m_Snow.SetPicture(picture);
                m_Snow.Start(kStartCount, 0.0f);
                state.weather[kWeatherSnow].on = 1;
            } else {
                m_Snow.Stop();
                state.weather[kWeatherSnow].on = 0;
            }
            redraw = true;
            break;
        case kLeaf:
            if (on()) {
                // Falling leaves keep their kind: a new one is taken only while the effect is off.
                // The record is therefore filled from m_Leaf.Kind() and not from the parameter, so
                // it names the kind in use.
                if (!m_Leaf.IsOn()) m_Leaf.SetKind(vars.Evaluate(cmd.Param(3)));
                SetName(state.weather[kWeatherLeaf].picture,
                        CLeafEffect::Geometry(3 * m_Leaf.Kind()).picture);
                m_Leaf.Start(kStartCount, static_cast<float>(vars.Evaluate(cmd.Param(2))));
                state.weather[kWeatherLeaf].on = 1;
            } else {
                m_Leaf.Stop();
                state.weather[kWeatherLeaf].on = 0;
            }
            redraw = true;
            break;
        case kRainPow:
            count(kWeatherRain);
            break;
        case kSnowPow:
            count(kWeatherSnow);
            break;
        case kLeafPow:
            count(kWeatherLeaf);
            break;
        case kSnowSpeed: {
            const int ms = vars.Evaluate(cmd.Param(1));
            state.weather[kWeatherSnow].interval = ms;
            m_Snow.SetMoveInterval(ms);
            break;
        }
        case kCameraPosition:
        case kCameraDirection:
        case kWindDirection: {
            const WeatherVec v = vec();
            // The camera and the wind are common to the weather, so the vector goes into each
            // record, whichever effects are on. Rain's record gets the wind too, although the rain
            // effect is not told of it.
            for (int i = 0; i < kWeatherRecords; ++i) {
                WeatherRecord& r = state.weather[i];
                float* field = c->command == kCameraPosition    ? r.cameraPos
                               : c->command == kCameraDirection ? r.cameraDir
                                                                : r.wind;
                field[0] = v.x;
                field[1] = v.y;
                field[2] = v.z;
                CWeatherEffect& e = Effect(i);
                if (c->command == kCameraPosition)
                    e.SetCameraPosition(v);
                else if (c->command == kCameraDirection)
                    e.SetCameraDirection(v);
                else if (i != kWeatherRain)  // rain falls straight
                    e.SetWind(v);
            }
            break;
        }
    }
    // Only the mask and the three on/off commands ask for a redraw; counts, speed and vectors do
    // not. The callback may be empty.
    if (redraw && m_Redraw) m_Redraw();
    return true;
}

// Rebuilds the mask and the effects from the saved records. Each effect is stopped first, so one
// whose record is off does not keep running from before, and its settings are in place before
// Start.
void CWeatherSet::RestartFromRecords(const ScenarioState& state) {
    (void)LoadMask(NameOf(state.weatherMask).c_str());
    for (int i = 0; i < kWeatherRecords; ++i) {
        const WeatherRecord& r = state.weather[i];
        CWeatherEffect& e = Effect(i);
        e.Stop();
        if (!r.on) continue;
        // An interval of 0 or less means none was recorded; the reset also drops a value left in
        // the effect by earlier play.
        if (r.interval > 0)
            e.SetMoveInterval(r.interval);
        else
            e.ResetMoveInterval();
        e.SetCameraPosition(Vec(r.cameraPos));
        e.SetCameraDirection(Vec(r.cameraDir));
        if (i != kWeatherRain) e.SetWind(Vec(r.wind));
        const std::string picture = NameOf(r.picture);
        if (i == kWeatherSnow) m_Snow.SetPicture(picture.empty() ? "yuki.bmp" : picture);
        if (i == kWeatherLeaf) {
            int kind = 0;
            // The record holds the leaf's picture, not its kind, so the kind is found by comparing
            // names at index 3 * k, the same index Execute used to store it. An unknown name gives
            // kind 0.
            for (int k = 0; k < CLeafEffect::kKinds; ++k)
                if (script::EqualNoCase(picture, CLeafEffect::Geometry(3 * k).picture)) kind = k;
            m_Leaf.SetKind(kind);
        }
        // A record without a positive count starts with kStartCount, as the ON commands do.
        e.Start(r.count > 0 ? r.count : kStartCount, 0.0f);
    }
}
