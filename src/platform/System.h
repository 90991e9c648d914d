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

// Sets the allocator up for a program of big, short-lived picture buffers:
// blocks of 128 KiB and more are mapped on their own and handed back to the
// system when freed. (Left alone, the C library raises that bound to the
// largest block freed so far, after which freed pictures stay in the heap and
// the resident size only grows.) Call once, first thing.
void TuneMemory();

}  // namespace platform
