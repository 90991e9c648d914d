/*
 * Holds one atomic flag, so threads can set and read it without a lock.
 */
#include "res/ArchivesReady.h"

#include <atomic>

namespace {
std::atomic<bool> g_Ready{false};
}

void SetArchivesReady(bool ready) { g_Ready.store(ready); }
bool ArchivesReady() { return g_Ready.load(); }
