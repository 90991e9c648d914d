#include "app/Entry.h"

#include <cstdio>
#include <memory>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "core/ErrorLog.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Trace.h"
#include "platform/Window.h"

int VelunarMain(int argc, char** argv) {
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
        std::printf("velunar %s\n", VELUNAR_VERSION_TEXT);
        return 0;
    }
    if (!options.installDir.empty()) return WriteInstallEntries(options.installDir) ? 0 : 1;

    platform::SetHeadless(options.headless);
    platform::SetVirtualClock(options.virtualClock);
    if (!options.traceFile.empty() && !platform::OpenTrace(options.traceFile)) {
        std::fprintf(stderr, "velunar: cannot write trace %s\n", options.traceFile.c_str());
        return 2;
    }
    if (options.log) {
        ErrorLog().SetEnabled(1);
        ErrorLog().SetEcho(true);
    }

    // The application object lives for the whole run of the entry.
    auto app = std::make_unique<CGameApp>();
    app->SetOptions(options);
    if (app->CheckSingleInstance() && app->ReadInstallPaths()) {
        app->Create(800, 600, 2048, options.useDib ? 1 : 0);
    }
    app.reset();
    platform::AudioClose();
    platform::Trace("EXIT %d", 0);
    platform::CloseTrace();
    return 0;
}
