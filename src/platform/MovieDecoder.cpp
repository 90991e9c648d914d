/*
 * Loads the movie module on demand and forwards the decoder's calls to a backend object the module
 * creates. One record for the whole process, guarded by a mutex, keeps the chosen path, the entry
 * points and the outcome of the single load attempt. Each decoder gets its backend at its first
 * successful load and reuses it for later movies; before that, the forwarding calls answer with
 * fixed values.
 */
#include "platform/MovieDecoder.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

#include "platform/Files.h"

#ifndef VELUNAR_MOVIE_MODULE_DIR_FROM_BIN
#define VELUNAR_MOVIE_MODULE_DIR_FROM_BIN "../lib/velunar"
#endif

namespace platform {

namespace {

using InterfaceFn = int (*)();
using CreateFn = MovieBackend* (*)();
using VersionsFn = const char* (*)();

// Shared by all decoders; the functions here touch the other fields only while holding lock.
struct MovieModule {
    std::mutex lock;
    std::string setPath;
    bool tried = false;
    CreateFn create = nullptr;
    VersionsFn versions = nullptr;
    std::string error;  // why the module is not there, once tried
};

MovieModule& Module() {
    static MovieModule m;
    return m;
}

// Opens one candidate; empty on success, else what went wrong with it.
std::string TryLoad(MovieModule& m, const std::string& path) {
    if (FileSize(path) < 0) return path + ": not found";
    // The module stays loaded for the rest of the run: backends made by it
    // may outlive any one player.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves the module's functions during the load, so a missing one shows up here and
    // not in the middle of a movie.
    if (!handle) {
        const char* why = ::dlerror();
        return why ? why : path + ": cannot be loaded";
    }
    auto iface = reinterpret_cast<InterfaceFn>(::dlsym(handle, kMovieInterfaceSymbol));
    auto create = reinterpret_cast<CreateFn>(::dlsym(handle, kMovieCreateSymbol));
    auto versions = reinterpret_cast<VersionsFn>(::dlsym(handle, kMovieVersionsSymbol));
    if (!iface || !create || !versions) {
        ::dlclose(handle);
        return path + ": not a movie module";
    }
    // Checked before create is kept: with another class layout, virtual calls would land on the
    // wrong methods.
    if (iface() != kMovieInterfaceVersion) {
        ::dlclose(handle);
        return path + ": made for another build of the program";
    }
    // Stored only after the checks, so a non-null create also serves as the sign of success in
    // EnsureLoaded.
    m.create = create;
    m.versions = versions;
    return {};
}

// Loads the module once; false (with m.error) when no candidate works.
bool EnsureLoaded(MovieModule& m) {
    if (m.tried) return m.create != nullptr;
    // Set before trying, so a failure is remembered too and later calls get the same error without
    // searching again.
    m.tried = true;
    std::vector<std::string> candidates;
    if (!m.setPath.empty()) candidates.push_back(m.setPath);
    const std::string bin = ExecutableDirectory();
    candidates.push_back(JoinPath(bin, kMovieModuleName));
    candidates.push_back(
        JoinPath(JoinPath(bin, VELUNAR_MOVIE_MODULE_DIR_FROM_BIN), kMovieModuleName));
    std::string why;
    for (const std::string& path : candidates) {
        const std::string e = TryLoad(m, path);
        if (e.empty()) return true;
        // Collects one reason per candidate, as in "a: not found; b: not found", for the message
        // below.
        if (!why.empty()) why += "; ";
        why += e;
    }
    m.error = "movie support is not available (" + why + ")";
    return false;
}

}  // namespace

void SetMovieModulePath(const std::string& path) {
    MovieModule& m = Module();
    std::lock_guard<std::mutex> hold(m.lock);
    // Has no effect once a load was tried, because EnsureLoaded then returns before reading the
    // path.
    m.setPath = path;
}

std::string MovieLibraryVersions() {
    MovieModule& m = Module();
    std::lock_guard<std::mutex> hold(m.lock);
    if (!EnsureLoaded(m)) return "FFmpeg " + m.error + "\n";
    return m.versions();
}

MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::Open(const std::string& path, int targetWidth, int targetHeight) {
    // Ends the previous movie but keeps the backend object, which the new movie reuses.
    Close();
    m_Error.clear();
    // The backend checks the size and the file itself.
    if (!m_Backend) {
        MovieModule& m = Module();
        std::lock_guard<std::mutex> hold(m.lock);
        if (!EnsureLoaded(m)) {
            m_Error = m.error;
            return false;
        }
        // The backend's destructor is module code, so the module must still be loaded when
        // m_Backend deletes it.
        m_Backend.reset(m.create());
        if (!m_Backend) {
            m_Error = "out of memory";
            return false;
        }
    }
    if (m_Backend->Open(path, targetWidth, targetHeight)) return true;
    m_Error = m_Backend->LastError();
    return false;
}

void MovieDecoder::Close() {
    if (m_Backend) m_Backend->Close();
}

const std::vector<std::uint32_t>& MovieDecoder::Picture() const {
    // The method returns a reference, so the empty picture needs an object that outlives the call.
    static const std::vector<std::uint32_t> kNone;
    return m_Backend ? m_Backend->Picture() : kNone;
}

int MovieDecoder::Width() const { return m_Backend ? m_Backend->Width() : 0; }
int MovieDecoder::Height() const { return m_Backend ? m_Backend->Height() : 0; }
double MovieDecoder::FrameRate() const { return m_Backend ? m_Backend->FrameRate() : 0; }
std::uint32_t MovieDecoder::FramePeriodMs() const {
    // Without a backend this is 40 ms, or 25 pictures a second, and not 0.
    return m_Backend ? m_Backend->FramePeriodMs() : 40;
}
std::uint32_t MovieDecoder::DurationMs() const { return m_Backend ? m_Backend->DurationMs() : 0; }
bool MovieDecoder::HasAudio() const { return m_Backend && m_Backend->HasAudio(); }

void MovieDecoder::DisableAudio() {
    if (m_Backend) m_Backend->DisableAudio();
}

bool MovieDecoder::AdvanceTo(std::uint32_t ms) { return m_Backend && m_Backend->AdvanceTo(ms); }
bool MovieDecoder::NextFrame() { return m_Backend && m_Backend->NextFrame(); }

int MovieDecoder::ReadAudio(std::vector<std::int16_t>& out, int maxFrames) {
    return m_Backend ? m_Backend->ReadAudio(out, maxFrames) : 0;
}

// No backend counts as ended, so a caller waiting for the end of the sound does not wait forever.
bool MovieDecoder::AudioEnded() const { return !m_Backend || m_Backend->AudioEnded(); }

}  // namespace platform
