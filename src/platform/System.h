// Process-wide services the engine takes from here rather than from the C
// library directly (the boundary check enforces it): the random source, the
// wall clock and the environment.
//
// The random source is the C library's generator, seeded once at start-up, so
// a run given the same seed (--seed) draws the same numbers every time.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Seeds the random source.
void SeedRandom(unsigned seed);
// The next number of the random source, 0 .. 32767 or more.
int Random();

// Seconds since the epoch (wall clock, not the frame clock of Clock.h).
std::int64_t WallClockSeconds();
// The current local time formatted with strftime's format.
std::string LocalTimeText(const char* format);

// The value of an environment variable; nothing when it is unset.
std::optional<std::string> EnvironmentVariable(const char* name);

}  // namespace platform
