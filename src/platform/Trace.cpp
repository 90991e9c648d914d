/*
 * Formats trace lines and writes them to one mutex-guarded file; TraceSjis converts its text and
 * goes through Trace.
 */
#include "platform/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Encoding.h"

namespace platform {
namespace {
std::FILE* g_Trace = nullptr;
std::mutex g_TraceLock;
}  // namespace

bool OpenTrace(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_TraceLock);
    if (g_Trace) std::fclose(g_Trace);
    g_Trace = std::fopen(path.c_str(), "w");
    return g_Trace != nullptr;
}

void CloseTrace() {
    std::lock_guard<std::mutex> guard(g_TraceLock);
    if (g_Trace) std::fclose(g_Trace);
    g_Trace = nullptr;
}

bool TraceEnabled() { return g_Trace != nullptr; }

void Trace(const char* fmt, ...) {
    if (!g_Trace) return;
    // Each call formats into its own buffer before taking the lock; text beyond 2047 bytes is cut
    // off.
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    std::lock_guard<std::mutex> guard(g_TraceLock);
    // Tested again because CloseTrace may have run before the lock was taken.
    if (!g_Trace) return;
    std::fprintf(g_Trace, "F%u %s\n", FrameNumber(), buf);
    std::fflush(g_Trace);
}

void TraceSjis(const char* what, const std::string& sjisText) {
    // Tested here too, so that no text is converted while tracing is off.
    if (!g_Trace) return;
    Trace("%s %s", what, ToUtf8(sjisText).c_str());
}

}  // namespace platform
