// The application clock: milliseconds, unsigned; differences are taken in
// unsigned arithmetic so the wrap after 49 days is harmless.
#pragma once
#include <cstdint>

#include "platform/Clock.h"

inline std::uint32_t Now() { return platform::NowMs(); }
