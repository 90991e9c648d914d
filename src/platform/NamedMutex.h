// Named mutexes shared between processes (the game, its launcher, the fix tool).
//
// A mutex is an advisory lock on $XDG_RUNTIME_DIR/NAME.lock, or
// /tmp/<uid>-NAME.lock when that variable is not set or names no folder we
// can write in. It exists while some
// process holds the lock; a lock file left behind by a process that ended does
// not count. Probing never creates the file.
#pragma once
#include <string>

namespace platform {

std::string NamedMutexPath(const std::string& name);
// True when another holder has the mutex.
bool NamedMutexExists(const std::string& name);

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex() { Release(); }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates and holds the mutex. False when someone else holds it, or when
    // no lock could be made at all (then Unavailable() is true).
    bool Create(const std::string& name);
    void Release();
    bool IsHeld() const { return m_Fd >= 0; }
    bool Unavailable() const { return m_Unavailable; }

  private:
    int m_Fd = -1;
    bool m_Unavailable = false;
};

}  // namespace platform
