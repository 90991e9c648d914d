#include "app/Entry.h"

#include <csignal>
#include <cstdio>
#include <memory>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "app/GameCheckRun.h"
#include "app/InstallPaths.h"
#include "core/ErrorLog.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/NamedMutex.h"
#include "platform/System.h"
#include "platform/TextHook.h"
#include "platform/Trace.h"
#include "platform/Versions.h"
#include "platform/Window.h"

namespace {

volatile std::sig_atomic_t g_QuitSignal = 0;
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnQuitSignal(int sig) {
    if (g_QuitSignal) {
        // Asked twice: the shutdown is not wanted any more.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_QuitSignal = sig;
}

// Installs the handlers for the length of the run (before the window layer
// starts, so that it leaves them alone) and puts the old ones back.
class QuitSignals {
  public:
    QuitSignals() {
        g_QuitSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = OnQuitSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int i = 0; i < 3; ++i) sigaction(kQuitSignals[i], &sa, &m_Old[i]);
    }
    ~QuitSignals() {
        for (int i = 0; i < 3; ++i) sigaction(kQuitSignals[i], &m_Old[i], nullptr);
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

  private:
    struct sigaction m_Old[3];
};

}  // namespace

bool QuitSignalled() { return g_QuitSignal != 0; }

int VelunarMain(int argc, char** argv) {
    platform::TuneMemory();
    CommandLine options;
    std::string error;
    if (!options.Parse(argc, argv, error)) {
        std::fprintf(stderr, "velunar: %s\n%s", error.c_str(), CommandLine::Usage());
        return 2;
    }
    if (options.help) {
        std::fputs(CommandLine::Usage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("velunar %s\n%s", VELUNAR_VERSION_TEXT, platform::LibraryVersions().c_str());
        return 0;
    }
    if (options.check) {
        platform::SetHeadless(true);
        return RunGameCheck(options);
    }
    if (!options.installDir.empty()) return WriteInstallEntries(options.installDir) ? 0 : 1;

    platform::SetHeadless(options.headless);
    platform::SetVirtualClock(options.virtualClock);
    if (!options.traceFile.empty() && !platform::OpenTrace(options.traceFile)) {
        std::fprintf(stderr, "velunar: cannot write trace %s\n", options.traceFile.c_str());
        return 2;
    }
    if (!options.textHook.empty() && !platform::OpenTextHook(options.textHook)) {
        std::fprintf(stderr, "velunar: cannot write text hook %s\n", options.textHook.c_str());
        return 2;
    }
    if (options.log) {
        ErrorLog().SetEnabled(1);
        ErrorLog().SetEcho(true);
    }

    QuitSignals signals;
    // The application object lives for the whole run of the entry.
    auto app = std::make_unique<CGameApp>();
    app->SetOptions(options);
    bool secondInstance = false;
    if (!app->CheckSingleInstance()) {
        // A second start while the game runs ends silently, and is no failure.
        secondInstance = !platform::NamedMutexExists(kLauncherMutexName);
    } else if (app->ReadInstallPaths()) {
        app->Create(800, 600, 2048, options.useDib ? 1 : 0);
    }
    // Every other way of not getting to play (launcher running, not
    // installed, archives missing, no display) has said why; the status
    // says it too.
    const int status = app->StartedUp() || secondInstance ? 0 : 1;
    if (g_QuitSignal)
        ErrorLog().Printf("VelunarMain: ended by signal %d", static_cast<int>(g_QuitSignal));
    app.reset();
    platform::AudioClose();
    platform::Trace("EXIT %d", status);
    platform::CloseTrace();
    platform::CloseTextHook();
    return status;
}
