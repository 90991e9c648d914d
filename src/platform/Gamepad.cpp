/*
 * Converts between button values and short names through one table indexed by the enumerator; an
 * out-of-range value gives "?".
 */
#include "platform/Gamepad.h"

#include <cctype>

namespace platform {
namespace {
// The order must follow PadButton's enumerators, since both lookups use the value as the index;
// the assert below checks only the count, so swapped entries would still build.
constexpr const char* kNames[] = {"A",  "B",  "X",  "Y",    "START", "BACK",
                                  "LB", "RB", "UP", "DOWN", "LEFT",  "RIGHT"};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<int>(PadButton::kCount));
}  // namespace

const char* PadButtonName(PadButton button) {
    const int i = static_cast<int>(button);
    return i >= 0 && i < static_cast<int>(PadButton::kCount) ? kNames[i] : "?";
}

PadButton PadButtonFromName(const std::string& raw) {
    std::string name = raw;
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "LEFTSHOULDER") return PadButton::kLeftShoulder;
    if (name == "RIGHTSHOULDER") return PadButton::kRightShoulder;
    for (int i = 0; i < static_cast<int>(PadButton::kCount); ++i)
        if (name == kNames[i]) return static_cast<PadButton>(i);
    return PadButton::kCount;
}

}  // namespace platform
