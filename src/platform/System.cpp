/*
 * Thin wrappers over the C library for random numbers, time, the environment and allocator setup.
 */
#include "platform/System.h"

#include <cstdlib>
#include <ctime>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void SeedRandom(unsigned seed) { std::srand(seed); }

int Random() { return std::rand(); }

std::int64_t WallClockSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string LocalTimeText(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[128];
    // strftime returns 0 when the text does not fit the buffer, which gives an empty string.
    std::size_t n = std::strftime(text, sizeof(text), format, &tm);
    return std::string(text, n);
}

std::optional<std::string> EnvironmentVariable(const char* name) {
    // A variable set to nothing gives an empty string, not nullopt.
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

void TuneMemory() {
#if defined(__GLIBC__)
    // Setting the bound also switches off its growth.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace platform
