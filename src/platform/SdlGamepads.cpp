/*
 * Translates SDL game controller events into pad button messages and turns the left stick into
 * pointer movement. HandleEvent keeps the set of open controllers and the last stick position, and
 * StickMotion, called repeatedly with a millisecond clock, converts that position into whole
 * pixels. All controllers share one stick position, so the latest axis event wins. Open must
 * succeed before controllers are accepted.
 */
#include "platform/SdlGamepads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {
// Stick values inside the dead zone are the stick at rest.
constexpr int kDeadZone = 8000;
// Client pixels per second at full tilt.
constexpr float kPointerSpeed = 900.0f;
}  // namespace

void SdlGamepads::Open() {
    if (m_Open) return;
    // On failure m_Open stays false, so HandleEvent opens no controller and Close does not quit a
    // subsystem that never started.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "velunar: no gamepad support (%s)\n", SDL_GetError());
        return;
    }
    m_Open = true;
    // Controllers already plugged in arrive as device-added events.
}

void SdlGamepads::Close() {
    // Controllers are closed while the subsystem still runs. Resetting the axes keeps an old tilt
    // from moving the pointer after a later Open.
    for (auto& [id, pad] : m_Pads) SDL_GameControllerClose(pad);
    m_Pads.clear();
    m_AxisX = m_AxisY = 0;
    m_Moving = false;
    if (m_Open) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_Open = false;
}

PadButton SdlGamepads::FromSdl(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::kA;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::kB;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::kX;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::kY;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::kStart;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::kBack;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::kLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::kRightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::kUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::kDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::kLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::kRight;
        default:
            // kCount stands for a button with no counterpart here; HandleEvent sends nothing for
            // it.
            return PadButton::kCount;
    }
}

// True means the event was a controller event, even if nothing came of it; false leaves it to the
// caller.
bool SdlGamepads::HandleEvent(const SDL_Event& e,
                              const std::function<void(UINT, WPARAM, LPARAM)>& push) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            if (!m_Open || !SDL_IsGameController(e.cdevice.which)) return true;
            SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
            if (!pad) return true;
            // An added event carries a device index, but a removed event carries an instance id,
            // so the map is keyed by the instance id.
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (m_Pads.count(id)) {
                // SDL counts opens of one device, so this close only takes back the extra one and
                // the stored pointer stays valid.
                SDL_GameControllerClose(pad);  // the same device reported twice
            } else {
                m_Pads[id] = pad;
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = m_Pads.find(e.cdevice.which);
            if (it != m_Pads.end()) {
                SDL_GameControllerClose(it->second);
                m_Pads.erase(it);
            }
            // An unplugged stick sends no return to centre, so without this the pointer would keep
            // drifting.
            if (m_Pads.empty()) m_AxisX = m_AxisY = 0;
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const PadButton b = FromSdl(e.cbutton.button);
            if (b != PadButton::kCount)
                push(WM_PADBUTTON, static_cast<WPARAM>(b),
                     e.type == SDL_CONTROLLERBUTTONDOWN ? 1 : 0);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) m_AxisX = e.caxis.value;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) m_AxisY = e.caxis.value;
            return true;
        default:
            return false;
    }
}

bool SdlGamepads::StickMotion(std::uint32_t nowMs, int& dx, int& dy) {
    dx = dy = 0;
    // Maps a raw value to -1..1, starting from 0 at the edge of the dead zone so that motion sets
    // in without a jump: 20000 gives 12000 / 24767, about 0.48. The cap is for -32768, which would
    // come out just above 1.
    auto tilt = [](int v) {
        if (std::abs(v) <= kDeadZone) return 0.0f;
        const float t = (static_cast<float>(std::abs(v)) - kDeadZone) / (32767.0f - kDeadZone);
        return std::copysign(std::min(t, 1.0f), static_cast<float>(v));
    };
    const float tx = tilt(m_AxisX), ty = tilt(m_AxisY);
    if (tx == 0 && ty == 0) {
        // Forgetting the motion here makes the next tilt restart the clock, so time at rest is not
        // counted as movement.
        m_Moving = false;
        m_RestX = m_RestY = 0;
        return false;
    }
    if (!m_Moving) {
        // The first tilt starts the clock; motion follows from the next call.
        m_Moving = true;
        m_LastMotion = nowMs;
        return false;
    }
    // The cap limits the jump after a long pause to 90 pixels at full tilt. The unsigned
    // difference stays right when the clock wraps.
    const float seconds = std::min(static_cast<float>(nowMs - m_LastMotion), 100.0f) / 1000.0f;
    m_LastMotion = nowMs;
    // A squared response: fine moves near the centre, speed at the edge.
    m_RestX += std::copysign(tx * tx, tx) * kPointerSpeed * seconds;
    // Squaring loses the sign, so copysign puts it back. Half tilt gives a quarter of the speed,
    // 225 pixels per second.
    m_RestY += std::copysign(ty * ty, ty) * kPointerSpeed * seconds;
    dx = static_cast<int>(m_RestX);
    dy = static_cast<int>(m_RestY);
    // The fraction is carried over so slow motion is not lost: at full tilt and 16 ms a call, 14.4
    // pixels move 14 and leave 0.4, and the third call moves 15.
    m_RestX -= static_cast<float>(dx);
    m_RestY -= static_cast<float>(dy);
    return dx != 0 || dy != 0;
}

}  // namespace platform
