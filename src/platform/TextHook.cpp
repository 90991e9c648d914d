/*
 * Keeps one output stream behind a mutex; opening replaces the former stream, and text written
 * while none is open is dropped.
 */
#include "platform/TextHook.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::FILE* g_Hook = nullptr;
bool g_HookIsStdout = false;
std::mutex g_HookLock;

// The caller must hold g_HookLock, which cannot be locked twice. Standard output is only let go,
// as the rest of the process still uses it.
void CloseLocked() {
    if (g_Hook && !g_HookIsStdout) std::fclose(g_Hook);
    g_Hook = nullptr;
    g_HookIsStdout = false;
}
}  // namespace

bool OpenTextHook(const std::string& target) {
    std::lock_guard<std::mutex> guard(g_HookLock);
    CloseLocked();
    if (target == "stdout") {
        g_Hook = stdout;
        g_HookIsStdout = true;
    } else {
        g_Hook = std::fopen(target.c_str(), "w");
    }
    return g_Hook != nullptr;
}

void CloseTextHook() {
    std::lock_guard<std::mutex> guard(g_HookLock);
    if (g_Hook) std::fflush(g_Hook);
    CloseLocked();
}

bool TextHookEnabled() { return g_Hook != nullptr; }

void TextHookWrite(const std::string& utf8) {
    std::lock_guard<std::mutex> guard(g_HookLock);
    if (!g_Hook) return;
    std::fwrite(utf8.data(), 1, utf8.size(), g_Hook);
    std::fflush(g_Hook);
}

}  // namespace platform
