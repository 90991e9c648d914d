#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::string NamedMutexPath(const std::string& name) {
    // The runtime folder only when it is there and ours to write in: a
    // variable that names a missing folder must not cost the lock.
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt) {
        std::string dir(rt);
        struct stat st;
        if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            ::access(dir.c_str(), W_OK | X_OK) == 0) {
            if (dir.back() != '/') dir += '/';
            return dir + name + ".lock";
        }
    }
    return "/tmp/" + std::to_string(::getuid()) + "-" + name + ".lock";
}

bool NamedMutexExists(const std::string& name) {
    int fd = ::open(NamedMutexPath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    bool held = false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        held = (errno == EWOULDBLOCK);
    } else {
        ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return held;
}

bool NamedMutex::Create(const std::string& name) {
    Release();
    m_Unavailable = false;
    int fd = ::open(NamedMutexPath(name).c_str(),
                    O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_Unavailable = true;
        return false;
    }
    // A probe may hold a shared lock for an instant; try a few times.
    for (int i = 0; i < 20; ++i) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_Fd = fd;
            return true;
        }
        if (errno != EWOULDBLOCK) {
            m_Unavailable = true;  // a file system without locks
            break;
        }
        if (NamedMutexExists(name)) break;
        ::usleep(1000);
    }
    ::close(fd);
    return false;
}

void NamedMutex::Release() {
    if (m_Fd >= 0) {
        ::flock(m_Fd, LOCK_UN);
        ::close(m_Fd);
        m_Fd = -1;
    }
}

}  // namespace platform
